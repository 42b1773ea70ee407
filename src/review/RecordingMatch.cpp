#include "RecordingMatch.h"

#include <unordered_map>

namespace recordingmatch {

TMatch Compare(const TRecordingKey& kept, const TRecordingKey& found)
{
    if (kept.Size != found.Size || kept.RecordedAt != found.RecordedAt)
        return TMatch::None;
    if (kept.Name == found.Name)
        return TMatch::Exact;
    // Without a recording time only the name ties the two.
    return kept.RecordedAt.isValid() ? TMatch::Renamed : TMatch::None;
}

int Find(const std::vector<TRecordingKey>& kept, const TRecordingKey& found)
{
    int renamed = -1;
    int renamedCount = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const TMatch m = Compare(kept[i], found);
        if (m == TMatch::Exact)
            return int(i);
        if (m == TMatch::Renamed) {
            renamed = int(i);
            ++renamedCount;
        }
    }
    return renamedCount == 1 ? renamed : -1;
}

std::vector<int> FindEach(const std::vector<TRecordingKey>& kept, const std::vector<TRecordingKey>& found)
{
    // A match of either kind needs the same size, and only kept ones of that size can make a
    // rename ambiguous: each size's group decides alone.
    std::unordered_map<int64_t, std::vector<int>> bySize;
    for (size_t i = 0; i < kept.size(); ++i)
        bySize[kept[i].Size].push_back(int(i));
    std::vector<int> out;
    out.reserve(found.size());
    std::vector<TRecordingKey> group;
    for (const TRecordingKey& f : found) {
        const auto it = bySize.find(f.Size);
        if (it == bySize.end()) {
            out.push_back(-1);
            continue;
        }
        group.clear();
        for (int i : it->second)
            group.push_back(kept[size_t(i)]);
        const int at = Find(group, f);
        out.push_back(at < 0 ? -1 : it->second[size_t(at)]);
    }
    return out;
}

} // namespace recordingmatch
