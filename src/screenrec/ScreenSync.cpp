#include "ScreenSync.h"

#include <algorithm>
#include <cmath>

void TScreenSync::Follow(int64_t offsetMs, int64_t durationMs)
{
    m_alone = false;
    m_offset = offsetMs;
    m_duration = std::max<int64_t>(0, durationMs);
    m_state = TState::Stopped;
    m_position = 0;
    m_asked.reset();
}

void TScreenSync::Alone(int64_t durationMs)
{
    Follow(0, durationMs);
    m_alone = true;
}

int64_t TScreenSync::Clamp(int64_t ms) const
{
    return std::clamp<int64_t>(ms, 0, m_duration);
}

int64_t TScreenSync::ScreenTime(int64_t audioMs) const
{
    return Clamp(audioMs + m_offset);
}

std::optional<int64_t> TScreenSync::Ask(int64_t screenMs)
{
    if (m_asked && *m_asked == screenMs)
        return std::nullopt;
    m_asked = screenMs;
    return screenMs;
}

std::optional<int64_t> TScreenSync::ForAudio(int64_t audioMs)
{
    return Ask(ScreenTime(audioMs));
}

std::optional<int64_t> TScreenSync::ForClock(int64_t nowMs)
{
    return Ask(Position(nowMs));
}

int64_t TScreenSync::Position(int64_t nowMs) const
{
    if (m_state != TState::Playing)
        return m_position;
    const double moved = double(std::max<int64_t>(0, nowMs - m_since)) * m_speed;
    return Clamp(m_position + int64_t(std::llround(moved)));
}

TScreenSync::TState TScreenSync::State(int64_t nowMs) const
{
    // Played to the end, the clock stops there.
    if (m_state == TState::Playing && Position(nowMs) >= m_duration)
        return TState::Paused;
    return m_state;
}

void TScreenSync::Play(int64_t nowMs)
{
    if (m_state == TState::Playing && State(nowMs) == TState::Playing)
        return;
    m_position = Position(nowMs);
    if (m_position >= m_duration)
        m_position = 0; // played to the end: from the start again
    m_since = nowMs;
    m_state = TState::Playing;
}

void TScreenSync::Pause(int64_t nowMs)
{
    m_position = Position(nowMs);
    m_since = nowMs;
    m_state = TState::Paused;
}

void TScreenSync::Stop()
{
    m_position = 0;
    m_state = TState::Stopped;
}

void TScreenSync::Seek(int64_t positionMs, int64_t nowMs)
{
    m_position = Clamp(positionMs);
    m_since = nowMs;
}

void TScreenSync::SetSpeed(double speed, int64_t nowMs)
{
    if (!(speed > 0))
        return;
    m_position = Position(nowMs);
    m_since = nowMs;
    m_speed = speed;
}
