#pragma once

#include <QByteArray>

#include <array>
#include <cstdint>

// One picture of a workstation's screen as the screen link gives it: eight bits per pixel into a
// palette of 256 colours, rows top-down and tightly packed (Width bytes each).
struct TScreenFrame
{
    int32_t Width = 0;
    int32_t Height = 0;
    std::array<uint32_t, 256> Palette{}; // 0x00RRGGBB; the top byte is ignored
    QByteArray Indexes;                  // Width × Height bytes
    int64_t TimeMs = 0;                  // UTC, milliseconds since 1970; 0: stamped on arrival

    // The sizes are in range and Indexes holds exactly one byte per pixel.
    bool IsValid() const;
    // The same picture (palette and pixels; the time is not compared).
    bool SamePicture(const TScreenFrame& other) const;
};

// The largest picture recorded; a screen link's pictures are never larger.
constexpr int32_t kMaxScreenFrameSide = 8192;
