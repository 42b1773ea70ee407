/*
 * Keeps the two ends of a repeated stretch, -1 standing for an end not set, and tells where to
 * jump once a position reaches the end.
 */
#include "PlaybackLoop.h"

void TPlaybackLoop::SetStart(int64_t position)
{
    m_start = position < 0 ? 0 : position;
    if (m_end <= m_start)
        m_end = -1;
}

void TPlaybackLoop::SetEnd(int64_t position)
{
    // Without a start the loop runs from the beginning.
    if (m_start < 0)
        m_start = 0;
    // With the start at 5000, an end at 3000 gives the stretch 3000 to 5000. A position equal to
    // the start leaves the end as it was.
    if (position > m_start) {
        m_end = position;
    } else if (position < m_start) {
        m_end = m_start;
        m_start = position < 0 ? 0 : position;
    }
}

void TPlaybackLoop::Clear()
{
    m_start = -1;
    m_end = -1;
}

int64_t TPlaybackLoop::WrapTo(int64_t position) const
{
    return Active() && position >= m_end ? m_start : -1;
}
