/*
 * Looks for a long silence around the position and gives a point shortly before its end.
 */
#include "SilenceSkip.h"

int64_t TSilenceSkip::SkipTo(int64_t position, int64_t* skippedMs) const
{
    for (const auto& [from, to] : m_silences) {
        if (to - from <= kLongerThanMs || position < from)
            continue;
        const int64_t resume = to - kLeadInMs;
        // A silence from 1000 to 5000 sends 1500 to 4700, a skip of 3200. From 4700 on it plays
        // on, so the same silence causes no second jump.
        if (position < resume) {
            if (skippedMs)
                *skippedMs = resume - position;
            return resume;
        }
    }
    return -1;
}
