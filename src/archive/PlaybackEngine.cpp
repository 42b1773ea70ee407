/*
 * Reads a recording from a chosen place and delivers it at the set tempo, either straight from the
 * source or through SoundTouch. Start seeks and chooses the path, Fill then delivers frames until
 * the end, and PositionMs converts played frames back to recording time.
 */
#include "PlaybackEngine.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>

namespace {
constexpr int64_t kChunkFrames = 1024;
}

TPlaybackEngine::TPlaybackEngine(std::unique_ptr<TAudioSource> source) : m_source(std::move(source))
{
    m_length = m_source->LengthMs();
}

TPlaybackEngine::~TPlaybackEngine() = default;

void TPlaybackEngine::Start(int64_t ms)
{
    m_startMs = std::clamp<int64_t>(ms, 0, m_length);
    // Milliseconds become a frame number: 1500 ms at 8000 Hz is frame 12000.
    m_source->Seek(m_startMs * m_source->SampleRate() / 1000);
    m_flushed = false;
    m_atEnd = false;
    if (m_tempo == 1.0) {
        m_stretch.reset();
        return;
    }
    // A fresh stretcher for every start: what the old one still held belongs to another place.
    m_stretch = std::make_unique<soundtouch::SoundTouch>();
    m_stretch->setSampleRate(uint(m_source->SampleRate()));
    m_stretch->setChannels(uint(m_source->Channels()));
    m_stretch->setTempo(m_tempo);
    // Speech settings: short sequences keep syllables apart at higher speeds.
    m_stretch->setSetting(SETTING_SEQUENCE_MS, 40);
    m_stretch->setSetting(SETTING_SEEKWINDOW_MS, 15);
    m_stretch->setSetting(SETTING_OVERLAP_MS, 8);
}

void TPlaybackEngine::SetTempo(double tempo)
{
    // Only stored here; the stretcher receives it in Start, so a Start must follow for Fill to use
    // it.
    m_tempo = std::clamp(tempo, kMinTempo, kMaxTempo);
}

int64_t TPlaybackEngine::Fill(int16_t* out, int64_t frames)
{
    if (m_atEnd || frames <= 0)
        return 0;
    const int channels = m_source->Channels();
    if (!m_stretch) {
        const int64_t n = m_source->Read(out, frames);
        // A short read is not the end; only a read of 0 frames is.
        if (n == 0)
            m_atEnd = true;
        return n;
    }
    int64_t given = 0;
    while (given < frames) {
        const int64_t want = std::min<int64_t>(frames - given, kChunkFrames);
        m_floats.resize(size_t(want * channels));
        const int64_t got = m_stretch->receiveSamples(m_floats.data(), uint(want));
        // Clamping comes before scaling, so peaks beyond full scale do not overflow int16_t.
        for (int64_t i = 0; i < got * channels; ++i)
            out[given * channels + i] = int16_t(std::lrint(std::clamp(m_floats[size_t(i)], -1.0f, 1.0f) * 32767.0f));
        given += got;
        if (got > 0)
            continue;
        if (m_flushed) {
            // A last partial portion is returned first; the next call finds nothing and sets the
            // end.
            if (given == 0)
                m_atEnd = true;
            break;
        }
        m_in.resize(size_t(kChunkFrames * channels));
        const int64_t read = m_source->Read(m_in.data(), kChunkFrames);
        if (read == 0) {
            // The flush pushes out the tail the stretcher still holds, and the loop goes round
            // again to collect it.
            m_stretch->flush();
            m_flushed = true;
            continue;
        }
        m_floats.resize(size_t(read * channels));
        for (int64_t i = 0; i < read * channels; ++i)
            m_floats[size_t(i)] = float(m_in[size_t(i)]) / 32768.0f;
        m_stretch->putSamples(m_floats.data(), uint(read));
    }
    return given;
}

int64_t TPlaybackEngine::PositionMs(int64_t playedFrames) const
{
    const int rate = m_source->SampleRate();
    const double heard = rate > 0 ? double(playedFrames) * 1000.0 / rate : 0;
    // From 10000 ms at tempo 1.5, 8000 frames at 8000 Hz are 1000 ms heard, giving 11500 ms.
    return std::clamp<int64_t>(m_startMs + int64_t(std::llround(heard * m_tempo)), 0, m_length);
}
