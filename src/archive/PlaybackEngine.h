#pragma once

#include "AudioSource.h"

#include <memory>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

// What the audio output plays of one recording: the source's samples from a start position, at
// a tempo (the pitch kept). The output thread pulls frames with Fill; the position of what has
// been heard is worked out from how many output frames the output has played since the start.
class TPlaybackEngine
{
public:
    static constexpr double kMinTempo = 0.5;
    static constexpr double kMaxTempo = 2.0;

    explicit TPlaybackEngine(std::unique_ptr<TAudioSource> source);
    ~TPlaybackEngine();

    int SampleRate() const { return m_source->SampleRate(); }
    int Channels() const { return m_source->Channels(); }
    int64_t LengthMs() const { return m_length; }

    // Both start the output afresh from `ms` (clamped to the recording).
    void Start(int64_t ms);
    void SetTempo(double tempo);
    double Tempo() const { return m_tempo; }
    int64_t StartMs() const { return m_startMs; }

    // Up to `frames` output frames; 0 once everything from the start position has been given.
    int64_t Fill(int16_t* out, int64_t frames);
    bool AtEnd() const { return m_atEnd; }

    // The recording's position once `playedFrames` output frames have been heard since Start.
    int64_t PositionMs(int64_t playedFrames) const;

private:
    std::unique_ptr<TAudioSource> m_source;
    std::unique_ptr<soundtouch::SoundTouch> m_stretch;
    std::vector<int16_t> m_in;
    std::vector<float> m_floats;
    int64_t m_length = 0;
    int64_t m_startMs = 0;
    double m_tempo = 1.0;
    bool m_flushed = false;
    bool m_atEnd = false;
};
