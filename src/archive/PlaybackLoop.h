#pragma once

#include <cstdint>

// A stretch of a recording played again and again while the supervisor listens to a disputed
// phrase: its start is set with one key and its end with another, and a third clears it. An end
// set before the start makes the two ends change places; a start set after the end starts the
// stretch anew from there.
class TPlaybackLoop
{
public:
    void SetStart(int64_t position);
    void SetEnd(int64_t position);
    void Clear();

    bool HasStart() const { return m_start >= 0; }
    // Both ends set: playback goes round.
    bool Active() const { return m_start >= 0 && m_end > m_start; }
    int64_t Start() const { return m_start; }
    int64_t End() const { return m_end; }
    // Playback at `position` has passed the end: where it goes on, or -1 where it plays on.
    int64_t WrapTo(int64_t position) const;

private:
    int64_t m_start = -1;
    int64_t m_end = -1;
};
