#pragma once

#include "RecordingFigures.h"

class TAudioSource;

// One pass over a recording from where its source stands to its end: length, speech and
// silences (TVoiceActivity on the channels' mean), loudness (TLoudnessMeter), peak and clipping
// over every sample of every channel. A source that stops delivering early is measured as far as
// it went.
namespace analysis {

// A sample at either end of the 16-bit range counts as clipped.
inline constexpr int kClipLevel = 32767;

TRecordingFigures Analyse(TAudioSource& source);

} // namespace analysis
