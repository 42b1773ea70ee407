#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// "Пропускать тишину": playback that reaches a silence longer than kLongerThanMs goes on where
// the speech comes back, a little before it so its first syllable is heard.
class TSilenceSkip
{
public:
    static constexpr int64_t kLongerThanMs = 2000;
    static constexpr int64_t kLeadInMs = 300;

    void SetSilences(std::vector<std::pair<int64_t, int64_t>> silences) { m_silences = std::move(silences); }
    // Where playback at `position` goes on, or -1 where it plays on; a skip made says how long.
    int64_t SkipTo(int64_t position, int64_t* skippedMs = nullptr) const;

private:
    std::vector<std::pair<int64_t, int64_t>> m_silences;
};
