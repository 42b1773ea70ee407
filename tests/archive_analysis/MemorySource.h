/*
 * Serves samples from a vector through the TAudioSource interface, with one position, counted in
 * frames, that Read advances and Seek sets.
 */
#pragma once

#include "AudioSource.h"

#include <algorithm>
#include <vector>

// Interleaved samples in memory as a recording; `stopAfter` frames makes a source that stops
// delivering early, as a damaged file does.
class TMemorySource : public TAudioSource
{
public:
    TMemorySource(std::vector<int16_t> samples, int rate, int channels, int64_t stopAfter = -1)
        : m_s(std::move(samples)), m_rate(rate), m_channels(channels), m_stop(stopAfter)
    {
    }
    int SampleRate() const override { return m_rate; }
    int Channels() const override { return m_channels; }
    // Channels must not be 0; an incomplete last frame is not counted.
    int64_t Frames() const override { return int64_t(m_s.size()) / m_channels; }
    int64_t Read(int16_t* out, int64_t frames) override
    {
        // Frames still reports the full length: with 1000 frames and a stop at 100, reads end at
        // 100.
        const int64_t end = m_stop >= 0 ? std::min(m_stop, Frames()) : Frames();
        // Negative after a Seek past the stop, which the next check turns into 0.
        frames = std::min(frames, end - m_pos);
        if (frames <= 0)
            return 0;
        std::copy(m_s.begin() + m_pos * m_channels, m_s.begin() + (m_pos + frames) * m_channels, out);
        m_pos += frames;
        return frames;
    }
    void Seek(int64_t frame) override { m_pos = std::clamp<int64_t>(frame, 0, Frames()); }
    int64_t FramePosition() const override { return m_pos; }

private:
    std::vector<int16_t> m_s;
    int m_rate;
    int m_channels;
    int64_t m_stop;
    int64_t m_pos = 0;
};
