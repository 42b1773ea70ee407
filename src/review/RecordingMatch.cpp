#include "RecordingMatch.h"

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

} // namespace recordingmatch
