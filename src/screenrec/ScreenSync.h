#pragma once

#include <cstdint>
#include <optional>

// Which picture of a screen file to show. Going with a recording, the picture follows the audio:
// the screen's time is the audio position plus the offset between their starts, whatever the
// audio does (play, pause, seek, another speed, a loop back), read afresh on every tick. Alone
// (a screen file without its recording) it keeps a clock of its own: a position and the moment it
// was taken, moved on at the speed while playing, held at the end.
//
// Times are milliseconds; "now" is any steady clock's, given by the caller.
class TScreenSync
{
public:
    enum class TState { Stopped, Playing, Paused };

    // The screen goes with a recording: screen time = audio position + offsetMs.
    void Follow(int64_t offsetMs, int64_t durationMs);
    // The screen plays by itself, stopped at its start.
    void Alone(int64_t durationMs);
    bool IsAlone() const { return m_alone; }
    int64_t DurationMs() const { return m_duration; }
    int64_t OffsetMs() const { return m_offset; }

    // The screen's time for an audio position, within the file.
    int64_t ScreenTime(int64_t audioMs) const;
    // Going with audio: the screen time to ask for now, nothing when it is the one asked last.
    std::optional<int64_t> ForAudio(int64_t audioMs);
    // Alone: the same from the screen's own clock.
    std::optional<int64_t> ForClock(int64_t nowMs);
    // A picture asked for may be asked again (a new file was opened, its answer was lost).
    void Forget() { m_asked.reset(); }

    // The own clock, used alone.
    void Play(int64_t nowMs);
    void Pause(int64_t nowMs);
    void Stop();
    void Seek(int64_t positionMs, int64_t nowMs);
    void SetSpeed(double speed, int64_t nowMs);
    double Speed() const { return m_speed; }
    TState State(int64_t nowMs) const;
    int64_t Position(int64_t nowMs) const;

private:
    std::optional<int64_t> Ask(int64_t screenMs);
    int64_t Clamp(int64_t ms) const;

    bool m_alone = false;
    int64_t m_offset = 0;
    int64_t m_duration = 0;
    std::optional<int64_t> m_asked;
    // The own clock: at m_since the position was m_position, and moves on while playing.
    TState m_state = TState::Stopped;
    int64_t m_position = 0;
    int64_t m_since = 0;
    double m_speed = 1.0;
};
