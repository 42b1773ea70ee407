/*
 * Opens recordings as streams of 16-bit samples. Open tries OpenWave and falls back to FFmpeg.
 * OpenWave lets a parsed header through Supported before it makes a TWaveSource, whose arithmetic
 * relies on those limits. Read then converts frames from m_position on, and Seek only moves that
 * position.
 */
#include "AudioSource.h"

#include "WaveHeader.h"

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace audio {

int16_t ALawToLinear(uint8_t a)
{
    // A-law is stored with every other bit inverted. 0xD5 becomes 0x80: segment 0, positive,
    // result 8.
    a ^= 0x55;
    int t = (a & 0x0f) << 4;
    const int segment = (a & 0x70) >> 4;
    // Segment 0 has no implied leading bit; the others add it (0x100) with half a step (8), so
    // segment 1 starts at 264.
    if (segment == 0)
        t += 8;
    else
        t = (t + 0x108) << (segment - 1);
    return int16_t((a & 0x80) ? t : -t);
}

int16_t MuLawToLinear(uint8_t u)
{
    // Mu-law is stored inverted, and the bias 0x84 is taken off at the end: 0xFF gives 0, 0x00
    // gives -32124.
    u = uint8_t(~u);
    int t = ((u & 0x0f) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return int16_t((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

namespace {

// Owns the descriptor and closes it.
class TWaveSource : public TAudioSource
{
public:
    TWaveSource(int fd, const wavheader::TWaveLayout& layout) : m_fd(fd), m_layout(layout)
    {
        m_bytesPerSample = layout.BitsPerSample / 8;
        m_frameBytes = m_bytesPerSample * layout.Channels;
        // A partial last frame is not counted: 1001 bytes of 16-bit stereo are 250 frames.
        m_frames = layout.DataBytes / m_frameBytes;
    }
    ~TWaveSource() override { ::close(m_fd); }

    int SampleRate() const override { return int(m_layout.SampleRate); }
    int Channels() const override { return m_layout.Channels; }
    int64_t Frames() const override { return m_frames; }
    int64_t FramePosition() const override { return m_position; }
    void Seek(int64_t frame) override { m_position = std::clamp<int64_t>(frame, 0, m_frames); }

    int64_t Read(int16_t* out, int64_t frames) override
    {
        frames = std::min(frames, m_frames - m_position);
        if (frames <= 0)
            return 0;
        m_buffer.resize(size_t(frames * m_frameBytes));
        // pread takes its offset from m_position, so Seek needs no system call.
        const ssize_t got = ::pread(m_fd, m_buffer.data(), m_buffer.size(),
                                    off_t(m_layout.DataOffset + m_position * m_frameBytes));
        if (got <= 0)
            return 0;
        // After a short read only whole frames count: 10 bytes at 4 per frame give 2, and the
        // other 2 bytes are read again next time.
        frames = got / m_frameBytes;
        const int64_t samples = frames * m_layout.Channels;
        const uint8_t* in = m_buffer.data();
        for (int64_t i = 0; i < samples; ++i, in += m_bytesPerSample)
            out[i] = Sample(in);
        m_position += frames;
        return frames;
    }

private:
    int16_t Sample(const uint8_t* in) const
    {
        switch (m_layout.FormatTag) {
        case wavheader::kALaw:
            return ALawToLinear(*in);
        case wavheader::kMuLaw:
            return MuLawToLinear(*in);
        case wavheader::kFloat: {
            float f;
            std::memcpy(&f, in, 4);
            // Clamped first, since a float beyond full scale would not fit: 1.5 gives 32767.
            return int16_t(std::clamp(f, -1.0f, 1.0f) * 32767.0f);
        }
        default:
            // PCM: 8-bit is unsigned; wider samples keep their top 16 bits (little-endian).
            if (m_bytesPerSample == 1)
                return int16_t((int(*in) - 128) << 8);
            // The 24-bit bytes 56 34 12 (hex) give 0x1234.
            return int16_t(uint16_t(in[m_bytesPerSample - 2] | in[m_bytesPerSample - 1] << 8));
        }
    }

    int m_fd;
    wavheader::TWaveLayout m_layout;
    int m_bytesPerSample = 0;
    int m_frameBytes = 0;
    int64_t m_frames = 0;
    int64_t m_position = 0;
    std::vector<uint8_t> m_buffer;
};

// Keeps the frame size above zero and the widths to those Sample can read, such as the four bytes
// of a float.
bool Supported(const wavheader::TWaveLayout& l)
{
    if (l.Channels < 1 || l.Channels > 8 || l.SampleRate < 1000 || l.SampleRate > 384000)
        return false;
    switch (l.FormatTag) {
    case wavheader::kPcm:
        return l.BitsPerSample == 8 || l.BitsPerSample == 16 || l.BitsPerSample == 24 || l.BitsPerSample == 32;
    case wavheader::kALaw:
    case wavheader::kMuLaw:
        return l.BitsPerSample == 8;
    case wavheader::kFloat:
        return l.BitsPerSample == 32;
    default:
        return false;
    }
}

} // namespace

std::unique_ptr<TAudioSource> OpenWave(const QByteArray& nativePath)
{
    const auto layout = wavheader::FileLayout(nativePath);
    if (!layout || !Supported(*layout))
        return nullptr;
    // O_NONBLOCK keeps the open from waiting for a writer if the path is a FIFO; the fstat below
    // then turns it away.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return nullptr;
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // From here the source closes fd.
    return std::make_unique<TWaveSource>(fd, *layout);
}

std::unique_ptr<TAudioSource> Open(const QByteArray& nativePath)
{
    if (auto wave = OpenWave(nativePath))
        return wave;
    return OpenWithFfmpeg(nativePath);
}

} // namespace audio
