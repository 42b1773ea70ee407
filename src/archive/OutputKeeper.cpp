/*
 * Keeps one output fed across pauses, seeks and tempo changes, and translates the frames it has
 * played back into a place in the recording. Play opens the output, which draws its frames through
 * Pull; Pull numbers them and notes a stretch wherever the content jumps or changes to or from
 * silence. PositionMs looks up the heard frame among those stretches, and Pump, called regularly,
 * uses the same count to detect the end or a stall. Frame numbers hold for one output only, so
 * they begin at 0 with each new one.
 */
#include "OutputKeeper.h"

#include "PlaybackFeeder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

TOutputKeeper::TOutputKeeper(std::unique_ptr<TAudioSource> source, TAudioOutputFactory factory)
    : m_rate(source->SampleRate()), m_channels(source->Channels()), m_length(source->LengthMs()),
      m_factory(std::move(factory))
{
    m_feeder = std::make_unique<TPlaybackFeeder>(std::make_unique<TPlaybackEngine>(std::move(source)));
}

// The output goes first: it may still pull from the feeder while it closes.
TOutputKeeper::~TOutputKeeper()
{
    m_output.reset();
    m_feeder.reset();
}

bool TOutputKeeper::Play(int64_t fromMs, int64_t nowMs)
{
    fromMs = std::clamp<int64_t>(fromMs, 0, m_length);
    if (!m_output) {
        m_written = 0;
        m_heard = 0;
        m_lastHeard = 0;
        m_stretches.clear();
        m_suspended = false;
        // The feed and its first stretch must be in place before Start, since the output may pull
        // as soon as it runs.
        Reposition(fromMs);
        if (m_factory)
            m_output = m_factory(m_rate, m_channels);
        ++m_outputsMade;
        if (!m_output || !m_output->Start([this](int16_t* out, int64_t frames) { return Pull(out, frames); })) {
            m_output.reset();
            m_held = fromMs;
            return false;
        }
    } else if (!(m_suspended && !m_moved && fromMs == m_held)) {
        // Skipped only when resuming the exact place paused at with nothing moved, so audio
        // already decoded or buffered carries on.
        Reposition(fromMs);
    }
    if (m_suspended) {
        m_output->Resume();
        m_suspended = false;
    }
    m_moved = false;
    m_playing = true;
    m_lastHeard = HeardFrames();
    // The stall time counts from here; otherwise a pause longer than kStallMs would be taken for a
    // loss.
    m_lastAdvanceAt = nowMs;
    return true;
}

void TOutputKeeper::Pause()
{
    if (!m_playing)
        return;
    // The place is read while m_playing is still set, because afterwards PositionMs returns m_held
    // itself.
    m_held = PositionMs();
    m_output->Suspend();
    m_suspended = true;
    m_playing = false;
}

void TOutputKeeper::Seek(int64_t ms)
{
    ms = std::clamp<int64_t>(ms, 0, m_length);
    if (m_playing) {
        Reposition(ms);
        return;
    }
    m_held = ms;
    // Nothing is fed while paused. The flag makes the next Play reposition even if it asks for
    // exactly m_held.
    m_moved = true;
}

void TOutputKeeper::SetTempo(double tempo)
{
    tempo = std::clamp(tempo, TPlaybackEngine::kMinTempo, TPlaybackEngine::kMaxTempo);
    if (tempo == m_tempo)
        return;
    if (m_playing) {
        const int64_t at = PositionMs();
        m_tempo = tempo;
        Reposition(at);
        return;
    }
    m_tempo = tempo;
    m_moved = true;
}

void TOutputKeeper::Stop()
{
    m_output.reset();
    m_playing = false;
    m_suspended = false;
    m_moved = false;
    m_held = 0;
    m_stretches.clear();
}

void TOutputKeeper::Reposition(int64_t ms)
{
    m_feeder->Start(ms, m_tempo);
    m_contentEnd = -1;
    m_silent = false;
    // At tempo 1.5 and 8000 Hz each output frame covers 1000 * 1.5 / 8000 = 0.1875 ms of the
    // recording.
    m_stretches.push_back(TStretch{m_written, ms, 1000.0 * m_tempo / m_rate});
    m_soughtFrame = m_written;
    m_soughtMs = ms;
}

int64_t TOutputKeeper::Pull(int16_t* out, int64_t frames)
{
    if (frames <= 0)
        return 0;
    const int64_t n = m_feeder->Take(out, frames);
    if (n > 0) {
        if (m_silent) {
            // Sound resumes at the place where the silence held the position, so a gap in decoding
            // does not advance it.
            m_stretches.push_back(TStretch{m_written, PositionAt(m_written), 1000.0 * m_tempo / m_rate});
            m_silent = false;
        }
        m_written += n;
        return n;
    }
    if (m_contentEnd < 0 && m_feeder->Finished())
        m_contentEnd = m_written;
    // Before the end only a little silence at a time, so the sound comes soon once it is decoded.
    const int64_t silence =
        m_contentEnd >= 0 ? frames : std::min<int64_t>(frames, std::max<int64_t>(1, m_rate * kSilenceMs / 1000));
    std::memset(out, 0, size_t(silence * m_channels) * sizeof(int16_t));
    if (!m_silent) {
        // A slope of 0 freezes the position for the whole silence, at the full length once the
        // content has ended. Later silent pulls extend this same stretch.
        m_stretches.push_back(TStretch{m_written, m_contentEnd >= 0 ? m_length : PositionAt(m_written), 0.0});
        m_silent = true;
    }
    m_written += silence;
    return silence;
}

int64_t TOutputKeeper::PositionAt(int64_t frame) const
{
    if (m_stretches.empty())
        return m_held;
    // Finds the first stretch beginning after the frame, then steps back to the one holding it. If
    // several begin at the same frame, the latest counts.
    auto it = std::upper_bound(m_stretches.begin(), m_stretches.end(), frame,
                               [](int64_t f, const TStretch& s) { return f < s.firstFrame; });
    if (it != m_stretches.begin())
        --it;
    // A stretch from frame 16000 at 5000 ms with 0.1875 ms per frame puts frame 24000 at 6500 ms.
    const double ms = double(it->ms) + double(std::max<int64_t>(frame - it->firstFrame, 0)) * it->msPerFrame;
    return std::clamp<int64_t>(int64_t(std::llround(ms)), 0, m_length);
}

int64_t TOutputKeeper::HeardFrames() const
{
    if (m_output && !m_output->Failed()) {
        const int64_t frames = m_output->PlayedUs() * m_rate / 1000000;
        // The count never goes back and never exceeds what was handed over; a failed output leaves
        // the last good value.
        m_heard = std::max(m_heard, std::min(frames, m_written));
    }
    return m_heard;
}

int64_t TOutputKeeper::PositionMs() const
{
    if (!m_playing)
        return m_held;
    const int64_t heard = HeardFrames();
    // The frames of the old place still playing out of the output's buffer are not shown: the
    // place sought is where the supervisor is.
    const int64_t at = heard < m_soughtFrame ? m_soughtMs : PositionAt(heard);
    // The end is said by Pump once everything has been heard, never by the position alone.
    const bool drained = m_contentEnd >= 0 && heard >= m_contentEnd;
    // Until the end is drained, the position stays at least 1 ms short of the length.
    return drained ? at : std::min(at, std::max<int64_t>(m_length - 1, 0));
}

TOutputKeeper::TEvent TOutputKeeper::Lose()
{
    m_held = PositionMs();
    m_output.reset();
    m_playing = false;
    m_suspended = false;
    m_moved = false;
    m_stretches.clear();
    return TEvent::Lost;
}

TOutputKeeper::TEvent TOutputKeeper::Pump(int64_t nowMs)
{
    if (!m_playing || !m_output)
        return TEvent::None;
    if (m_output->Failed())
        return Lose();
    const int64_t heard = HeardFrames();
    if (heard > m_lastHeard) {
        m_lastHeard = heard;
        m_lastAdvanceAt = nowMs;
    }
    // A frame's worth of the server's timing is close enough to say "all heard".
    if (m_contentEnd >= 0 && heard + std::max(1, m_rate / 1000) >= m_contentEnd) {
        // The tolerance is 1 ms of frames, 8 at 8000 Hz. The output is kept suspended so that
        // another Play can reuse it.
        m_held = m_length;
        m_output->Suspend();
        m_suspended = true;
        m_playing = false;
        m_moved = true; // the next Play starts from a place of its own
        return TEvent::Ended;
    }
    // Silence counts as played too, so slow decoding alone does not trip this while the output
    // keeps pulling.
    if (nowMs - m_lastAdvanceAt >= kStallMs)
        return Lose();
    // Stretches that have been heard through are no longer looked up.
    auto it = std::upper_bound(m_stretches.begin(), m_stretches.end(), heard,
                               [](int64_t f, const TStretch& s) { return f < s.firstFrame; });
    // The stretch being heard must stay, since PositionAt still measures from its start.
    if (it - m_stretches.begin() > 1)
        m_stretches.erase(m_stretches.begin(), it - 1);
    return TEvent::None;
}
