#pragma once

#include "RecordingFigures.h"

#include <QByteArray>
#include <optional>

class TAnalysisCache;
class TAudioSource;

// One pass over a recording from where its source stands to its end: length, speech and
// silences (TVoiceActivity on the channels' mean), loudness (TLoudnessMeter), peak and clipping
// over every sample of every channel. A source that stops delivering early is measured as far as
// it went.
namespace analysis {

// A sample at either end of the 16-bit range counts as clipped.
inline constexpr int kClipLevel = 32767;
// More channels than a telephone recording ever has are refused: the buffers grow with them,
// and a damaged header may claim 65535.
inline constexpr int kMaxChannels = 8;

// nullopt for a source with no rate, no channels or more than kMaxChannels.
std::optional<TRecordingFigures> Analyse(TAudioSource& source);

// The figures of the file named by these bytes: from the cache when it holds them for the file
// as it is now (same size and modification time), else opened with the player's reader,
// analysed and kept. nullopt for a file that cannot be opened (kept too, until it changes). What
// the background analyser runs for each file.
std::optional<TRecordingFigures> AnalyseFile(const QByteArray& nativePath, TAnalysisCache* cache = nullptr);

} // namespace analysis
