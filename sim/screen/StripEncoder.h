#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Cuts a screen picture into the 24 strip messages of the screen link. Each message:
//   offset 0   4 bytes  frame number (not read by the receiver)
//   offset 4   4 bytes  strip index 0..23
//   offset 8  40 bytes  BITMAPINFOHEADER of the strip
//   offset 48           colour table (4 bytes per colour: blue, green, red, 0)
//   then                the strip's pixel data (RLE8 data end with the end-of-bitmap code)
// Integers are little-endian. The receiver appends the strips' pixel data in index order and
// reads them as one bitmap 24 strips high, so with rows stored bottom-up (RLE8 and the default
// for uncompressed strips) strip 0 is the bottom band of the screen; with rows top-down it is
// the top band.
namespace talvscreen {

constexpr int kStrips = 24;
constexpr size_t kMaxStripMessage = 65533;

enum class StripFormat {
    Rle8,  // 8 bits per pixel, RLE8, bottom-up
    Raw8,  // 8 bits per pixel, uncompressed, bottom-up
    Rgb24, // 24 bits per pixel, uncompressed, bottom-up
};

// A picture to send, rows top-down. Indexed: one byte per pixel into palette (0x00RRGGBB,
// at most 256 entries). Xrgb32: 0x??RRGGBB per pixel as 32-bit words; for the 8-bit formats
// it is reduced to the fixed 3-3-2 palette of Palette332().
struct Frame
{
    enum class Kind { Indexed, Xrgb32 };
    Kind kind = Kind::Indexed;
    int width = 0;
    int height = 0;
    const uint8_t* pixels = nullptr;
    ptrdiff_t stride = 0; // bytes from one row to the next
    std::vector<uint32_t> palette;
};

// 256 colours: red 3 bits, green 3 bits, blue 2 bits; index = r3 << 5 | g3 << 2 | b2.
const std::vector<uint32_t>& Palette332();
uint8_t Index332(uint32_t rgb);

struct EncodeResult
{
    std::vector<std::vector<uint8_t>> strips; // kStrips messages, or none on error
    std::string error;
};

// The picture's height need not divide by 24: the strips cover ceil(height / 24) rows each and
// the rows below the picture are black (index 0 of the palette). Fails when a strip would not
// fit in kMaxStripMessage bytes (then a smaller picture or RLE8 is needed) or the frame is
// malformed.
EncodeResult EncodeStrips(const Frame& frame, StripFormat format, uint32_t frameNumber = 0);

// RLE8 codes for rows of indexes, each row closed by an end of line, the whole closed by the
// end-of-bitmap code. rows lists the rows in the order they are stored.
void EncodeRle8(const std::vector<const uint8_t*>& rows, int width, std::vector<uint8_t>& out);

} // namespace talvscreen
