#pragma once

#include "ReviewRecords.h"

#include <vector>

// How a recording on disk finds what was kept about it. Exact: the same name bytes, size and
// recording time. Renamed: the name differs but size and recording time are the same, and no
// other kept recording has that size and time (with two such, which one was renamed cannot be
// told, so neither is taken). Anything else is another recording.
namespace recordingmatch {

enum class TMatch { None, Renamed, Exact };

TMatch Compare(const TRecordingKey& kept, const TRecordingKey& found);

// The index in `kept` of the recording `found` is, or -1: an exact match first, else the one
// renamed match. The kept keys are distinct.
int Find(const std::vector<TRecordingKey>& kept, const TRecordingKey& found);

// Find for each of many recordings at once (the archive's list against every kept one): the
// same answers, without comparing every pair.
std::vector<int> FindEach(const std::vector<TRecordingKey>& kept, const std::vector<TRecordingKey>& found);

} // namespace recordingmatch
