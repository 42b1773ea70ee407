#pragma once

#include <QByteArray>
#include <cstdint>
#include <memory>

// The decoded samples of one recording: signed 16-bit, channels interleaved, at the file's own
// rate. Read and Seek count frames (one sample of every channel).
class TAudioSource
{
public:
    virtual ~TAudioSource() = default;
    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;
    virtual int64_t Frames() const = 0;
    // Up to `frames` frames into `out`; 0 only at the end (or when the file can no longer be read).
    // Slow work (decoding, reading the disk) happens here, so it is called off the window's thread.
    virtual int64_t Read(int16_t* out, int64_t frames) = 0;
    virtual void Seek(int64_t frame) = 0; // clamped to 0..Frames()
    virtual int64_t FramePosition() const = 0;

    int64_t LengthMs() const { return SampleRate() > 0 ? Frames() * 1000 / SampleRate() : 0; }
};

namespace audio {

// G.711 expansion to linear 16-bit.
int16_t ALawToLinear(uint8_t a);
int16_t MuLawToLinear(uint8_t u);

// The telephone formats read directly: WAV with 8-bit or 16-bit PCM (24 and 32-bit PCM and 32-bit
// float are narrowed to 16 bits), A-law or mu-law. Null for anything else.
std::unique_ptr<TAudioSource> OpenWave(const QByteArray& nativePath);

// Any other file the FFmpeg libraries can decode, decoded as it is read: opening reads the header
// and the first frame, so any length opens at once and plays whole. Frames() is the container's
// length (the "fact" count, or the size and the bit rate), which Read may pass by a few frames.
// Null when it cannot be decoded.
std::unique_ptr<TAudioSource> OpenWithFfmpeg(const QByteArray& nativePath);

// The WAV reader first, FFmpeg for the rest.
std::unique_ptr<TAudioSource> Open(const QByteArray& nativePath);

} // namespace audio
