#pragma once

#include <QByteArray>
#include <cstdint>
#include <utility>
#include <vector>

struct TWorkControl;

// The outline of a recording for the playback bar: the loudest sample of each of `buckets`
// equal stretches, 0 to 255. Reads the file once in small blocks through the player's own source
// (so every format the player plays has an outline), and any length costs the same memory.
// Empty when the file cannot be decoded or the work is cancelled.
// The outline and, from the voice activity detector over the same pass, the stretches without
// speech of at least kMinSilenceMs (milliseconds from the start, ascending).
struct TOutline
{
    static constexpr int64_t kMinSilenceMs = 500;
    std::vector<uint8_t> Peaks;
    std::vector<std::pair<int64_t, int64_t>> Silences;
};
TOutline ComputeOutline(const QByteArray& nativePath, int buckets, const TWorkControl* control = nullptr);
std::vector<uint8_t> ComputeWaveform(const QByteArray& nativePath, int buckets, const TWorkControl* control = nullptr);
