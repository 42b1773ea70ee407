// The screen servers' strip encoder: its bytes against the documented layout, and its pictures
// read back through the receiver's own assembler and decoder.
#include "ScreenBitmap.h"
#include "ScreenImage.h"
#include "StripEncoder.h"

#include <gtest/gtest.h>

using talvscreen::EncodeStrips;
using talvscreen::Frame;
using talvscreen::StripFormat;

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> list)
{
    std::vector<uint8_t> v;
    for (int b : list)
        v.push_back(uint8_t(b));
    return v;
}

struct RleCase
{
    const char* name;
    std::vector<uint8_t> row;
    std::vector<uint8_t> codes; // the row's codes, its end of line and the end of bitmap
};

} // namespace

class Rle8Row : public testing::TestWithParam<RleCase>
{
};

TEST_P(Rle8Row, EncodesRunsAndLiterals)
{
    const RleCase& c = GetParam();
    std::vector<uint8_t> out;
    talvscreen::EncodeRle8({c.row.data()}, int(c.row.size()), out);
    EXPECT_EQ(out, c.codes);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Rle8Row,
    testing::Values(RleCase{"runThenLiterals", Bytes({5, 5, 5, 5, 1, 2, 3, 7, 7}),
                            Bytes({0x04, 0x05, 0x00, 0x05, 1, 2, 3, 7, 7, 0x00, 0x00, 0x00, 0x00, 0x01})},
                    RleCase{"evenLiteralsNeedNoPad", Bytes({1, 2, 3, 4}), Bytes({0x00, 0x04, 1, 2, 3, 4, 0, 0, 0, 1})},
                    RleCase{"oneOrTwoLiteralsAreRunsOfOne", Bytes({1, 2}), Bytes({0x01, 1, 0x01, 2, 0, 0, 0, 1})},
                    RleCase{"literalBeforeARun", Bytes({1, 2, 2, 2}), Bytes({0x01, 1, 0x03, 2, 0, 0, 0, 1})},
                    RleCase{"runOf300", std::vector<uint8_t>(300, 9), Bytes({0xff, 9, 0x2d, 9, 0, 0, 0, 1})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripEncoder, Strip0HoldsTheDocumentedHeaderAndTheBottomRows)
{
    // 8 × 48 pixels, two colours; row y is all colour (y == 47).
    std::vector<uint8_t> pixels(8 * 48, 0);
    std::fill(pixels.begin() + 47 * 8, pixels.end(), 1);
    Frame f;
    f.width = 8;
    f.height = 48;
    f.pixels = pixels.data();
    f.stride = 8;
    f.palette = {0x000000, 0xff8040};
    const auto r = EncodeStrips(f, StripFormat::Rle8, 7);
    ASSERT_EQ(r.strips.size(), 24u) << r.error;
    const std::vector<uint8_t> expected =
        Bytes({0x07, 0,    0,    0,                                           // frame number
               0x00, 0,    0,    0,                                           // strip 0
               0x28, 0,    0,    0,    0x08, 0,    0,    0,    0x02, 0, 0, 0, // size 40, width 8, height 2
               0x01, 0,    0x08, 0,    0x01, 0,    0,    0,    0x0a, 0, 0, 0, // 1 plane, 8 bits, RLE8, 10 bytes
               0xc4, 0x0e, 0,    0,    0xc4, 0x0e, 0,    0,                   // 96 dots per inch
               0x02, 0,    0,    0,    0x00, 0,    0,    0,                   // 2 colours
               0x00, 0x00, 0x00, 0x00, 0x40, 0x80, 0xff, 0x00,                // black, then blue 40 green 80 red ff
               0x08, 0x01, 0x00, 0x00,                                        // stored row 0 = the bottom row
               0x08, 0x00, 0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(r.strips[0], expected);
    EXPECT_EQ(r.strips[23][4], 23);
}

TEST(StripEncoder, RefusesStripsLargerThanTheLinkTakes)
{
    std::vector<uint8_t> pixels(1280 * 720 * 4, 0x55);
    Frame f;
    f.kind = Frame::Kind::Xrgb32;
    f.width = 1280;
    f.height = 720;
    f.pixels = pixels.data();
    f.stride = 1280 * 4;
    const auto big = EncodeStrips(f, StripFormat::Rgb24);
    EXPECT_TRUE(big.strips.empty());
    EXPECT_FALSE(big.error.empty());
    const auto raw = EncodeStrips(f, StripFormat::Raw8);
    ASSERT_EQ(raw.strips.size(), 24u) << raw.error;
    for (const auto& s : raw.strips)
        EXPECT_LE(s.size(), 65533u);
}

struct RoundTripCase
{
    const char* name;
    StripFormat format;
    Frame::Kind kind;
    int width, height;
};

class StripRoundTrip : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(StripRoundTrip, TheReceiverDecodesThePictureThatWasSent)
{
    const RoundTripCase& c = GetParam();
    const int bpp = c.kind == Frame::Kind::Indexed ? 1 : 4;
    std::vector<uint8_t> pixels(size_t(c.width * c.height * bpp));
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < 256; ++i)
        palette[i] = (i * 0x010307u) & 0xffffff;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            // Bands of runs and noise, so every kind of code appears.
            const uint32_t v = (x / 7 + y) % 3 == 0 ? uint32_t(x * 31 + y * 17) : uint32_t(y * 5);
            if (bpp == 1)
                pixels[size_t(y * c.width + x)] = uint8_t(v);
            else {
                const uint32_t rgb = talvscreen::Palette332()[v & 0xff];
                std::memcpy(&pixels[size_t((y * c.width + x) * 4)], &rgb, 4);
            }
        }
    Frame f;
    f.kind = c.kind;
    f.width = c.width;
    f.height = c.height;
    f.pixels = pixels.data();
    f.stride = c.width * bpp;
    if (c.kind == Frame::Kind::Indexed)
        f.palette = palette;
    const auto r = EncodeStrips(f, c.format);
    ASSERT_EQ(r.strips.size(), 24u) << r.error;

    screen::TStripAssembler a;
    screen::TStripAssembler::Result last{};
    for (const auto& s : r.strips)
        last = a.AddStrip(QByteArrayView(reinterpret_cast<const char*>(s.data()), qsizetype(s.size())));
    ASSERT_EQ(last, screen::TStripAssembler::Result::ImageComplete) << a.Error().toStdString();
    auto decoded = screen::DecodeBitmapFile(a.Bitmap());
    ASSERT_TRUE(decoded.Picture) << decoded.Error.toStdString();
    const QImage image = ToQImage(std::move(*decoded.Picture));
    const int padded = (c.height + 23) / 24 * 24;
    ASSERT_EQ(image.size(), QSize(c.width, padded));
    for (int y = 0; y < padded; ++y)
        for (int x = 0; x < c.width; ++x) {
            uint32_t want = 0;
            if (y < c.height) {
                if (bpp == 1)
                    want = palette[pixels[size_t(y * c.width + x)]];
                else
                    std::memcpy(&want, &pixels[size_t((y * c.width + x) * 4)], 4);
            } else if (bpp == 4 && c.format != StripFormat::Rgb24) {
                want = talvscreen::Palette332()[0];
            }
            ASSERT_EQ(image.pixel(x, y) & 0xffffff, want & 0xffffff) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, StripRoundTrip,
    testing::Values(RoundTripCase{"rle8", StripFormat::Rle8, Frame::Kind::Indexed, 300, 72},
                    RoundTripCase{"rle8HeightNotAMultipleOf24", StripFormat::Rle8, Frame::Kind::Indexed, 33, 50},
                    RoundTripCase{"rle8FromXrgb", StripFormat::Rle8, Frame::Kind::Xrgb32, 64, 48},
                    RoundTripCase{"raw8", StripFormat::Raw8, Frame::Kind::Indexed, 37, 48},
                    RoundTripCase{"rgb24", StripFormat::Rgb24, Frame::Kind::Indexed, 37, 30},
                    RoundTripCase{"rgb24FromXrgb", StripFormat::Rgb24, Frame::Kind::Xrgb32, 20, 24}),
    [](const auto& info) { return std::string(info.param.name); });
