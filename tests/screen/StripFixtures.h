#pragma once

#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

// Strip messages written field by field from the documented layout, independent of the
// simulator's encoder.
struct StripSpec
{
    int32_t Index = 0;
    uint32_t HeaderSize = 40;
    int32_t Width = 4;
    int32_t Height = 2;
    uint16_t Planes = 1;
    uint16_t Bits = 8;
    uint32_t Compression = 0;
    int64_t SizeImage = -1; // -1: the length of Pixels
    uint32_t ClrUsed = 2;
    std::vector<uint32_t> Palette = {0x000000, 0xffffff}; // written as given, ClrUsed aside
    std::vector<uint8_t> Pixels;
};

std::vector<uint8_t> MakeStrip(const StripSpec& spec);

// Uncompressed 8-bit strip pixels: every pixel of strip `index` and row r is value(index, r, x).
std::vector<uint8_t> Raw8Pixels(int width, int rows, int index);

// Both pictures as 0xffRRGGBB, so that any two formats compare.
bool SamePixels(const QImage& a, const QImage& b, QString* where = nullptr);
