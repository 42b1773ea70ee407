// The analysis cache's file, read back at start-up from the user's folder: whatever its bytes,
// Parse answers without reading past them, and what it accepts serialises back to the same bytes.
#include "AnalysisCache.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto records = TAnalysisCache::Parse(bytes);
    if (!records)
        return 0;
    TAnalysisCache cache(int(records->size()) + 1);
    bool distinct = true;
    QHash<QByteArray, int> seen;
    for (const auto& r : *records) {
        distinct = distinct && !seen.contains(r.Key.Name);
        seen.insert(r.Key.Name, 1);
        cache.Insert(r.Key, r.Figures);
    }
    // Names given twice keep only their later record, so only distinct files round-trip whole.
    if (distinct && cache.Serialise() != bytes.toByteArray())
        std::abort();
    return 0;
}
