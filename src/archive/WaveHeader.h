#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// The layout of a WAV recording from its RIFF chunks (or the 64-bit RF64 and BW64 forms, whose
// "ds64" chunk holds the sizes that do not fit 32 bits). The reader walks the chunks through the
// file, skipping what it does not need (broadcast-wave "bext", "LIST" and the like), until it has
// the "fmt " chunk and the start of the "data" chunk. Only chunk headers are read on the way, so
// a chunk of any size costs one read; the walk is bounded by kMaxChunks. fileSize bounds the
// data: writers that stream a recording often leave the data size at 0 or 0xFFFFFFFF until they
// finish.
namespace wavheader {

inline constexpr int kMaxChunks = 64;

enum TFormatTag : uint16_t { kPcm = 1, kFloat = 3, kALaw = 6, kMuLaw = 7, kExtensible = 0xFFFE };

struct TWaveLayout
{
    uint16_t FormatTag = 0; // the sub-format's tag for an extensible header
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint32_t BytesPerSecond = 0;
    uint16_t BlockAlign = 0;
    uint16_t BitsPerSample = 0;
    int64_t DataOffset = 0;
    int64_t DataBytes = 0;  // already bounded by the file's size
    int64_t FactFrames = 0; // the "fact" chunk's sample count per channel; 0 when absent

    // Plain samples have their length in their bytes. A compressed format's bytes per second is
    // only a writer's estimate (G.722 is often written with the rate of its 8-bit codes), so the
    // "fact" count, which such files must carry, gives the length when there is one.
    bool IsCompressed() const;
    int64_t DurationMs() const;
};

// Reads up to `count` bytes at `offset` into `to`; returns how many it read (0 at the end).
using TReadAt = std::function<int64_t(int64_t offset, char* to, int64_t count)>;

std::optional<TWaveLayout> ReadLayout(const TReadAt& read, int64_t fileSize);
// Over bytes in memory; a chunk that lies beyond them ends the walk without a result.
std::optional<TWaveLayout> Layout(QByteArrayView head, int64_t fileSize);
std::optional<int64_t> DurationMs(QByteArrayView head, int64_t fileSize);

// From a file named by the bytes the file system gave; nullopt for anything that is no regular
// WAV file (a FIFO is never waited for).
std::optional<TWaveLayout> FileLayout(const QByteArray& nativePath);
std::optional<int64_t> FileDurationMs(const QByteArray& nativePath);
std::optional<int64_t> FileDurationMs(const QString& fullPath);

} // namespace wavheader
