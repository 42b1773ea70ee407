#pragma once

#include <QByteArray>
#include <cstdint>
#include <vector>

struct TWorkControl;

// The outline of a recording for the playback bar: the loudest sample of each of `buckets`
// equal stretches, 0 to 255. Reads the file once in small blocks through the player's own source
// (so every format the player plays has an outline), and any length costs the same memory.
// Empty when the file cannot be decoded or the work is cancelled.
std::vector<uint8_t> ComputeWaveform(const QByteArray& nativePath, int buckets, const TWorkControl* control = nullptr);
