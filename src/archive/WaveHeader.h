#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <optional>

// The length of a WAV recording from the start of its file. The decoder walks the RIFF chunks
// within the bytes given and never reads past them: it needs the "fmt " chunk (for the bytes per
// second) and the header of the "data" chunk. fileSize bounds the data: writers that stream a
// recording often leave the data size at 0 or 0xFFFFFFFF until they finish.
namespace wavheader {

inline constexpr qsizetype kHeadBytes = 512; // what a reader of a file hands to Duration

std::optional<int64_t> DurationMs(QByteArrayView head, int64_t fileSize);

// Reads the first kHeadBytes of the file; nullopt when it cannot be opened or is no WAV file.
std::optional<int64_t> FileDurationMs(const QString& fullPath);

} // namespace wavheader
