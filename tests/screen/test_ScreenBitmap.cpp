// Strip assembly, hostile strips and the decoded picture against Qt's own bitmap reader.
#include "ScreenBitmap.h"
#include "ScreenImage.h"
#include "StripFixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using screen::TStripAssembler;
using Result = screen::TStripAssembler::Result;

namespace {

// Reads four bytes, lowest first, from offset `at`. Each byte goes through uint8_t before it is
// widened, because a plain char of 0x80 or more may be negative and its sign bits would then fill
// the upper bytes. The caller must make sure that `at + 3` lies inside the array.
uint32_t Le32(const QByteArray& b, qsizetype at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return v;
}

// Feeds the strips as exact-size heap blocks, so that a read past a strip's end is caught.
Result Feed(TStripAssembler& a, const std::vector<uint8_t>& strip)
{
    // The source vector can have spare capacity: after a pop_back the cut byte is still in its
    // block. The fresh copy has no such tail. It also dies when Feed returns, so an assembler that
    // kept the view instead of the bytes would be reading freed memory in the next call.
    const std::vector<uint8_t> copy(strip);
    return a.AddStrip(QByteArrayView(reinterpret_cast<const char*>(copy.data()), qsizetype(copy.size())));
}

// The plain valid strip most tests start from: 8 bits, uncompressed, black and white. With the
// defaults a row is 4 bytes and needs no padding, so the pixels are 2 × 4 = 8 bytes and the
// palette is 8 more.
StripSpec Raw8(int index, int width = 4, int rows = 2)
{
    StripSpec s;
    s.Index = index;
    s.Width = width;
    s.Height = rows;
    s.Pixels = Raw8Pixels(width, rows, index);
    return s;
}

// Two rows of four pixels in RLE8: a run, an end of line, two literals... closed by the strip's
// own end-of-bitmap code.
StripSpec Rle8(int index)
{
    StripSpec s;
    s.Index = index;
    s.Compression = 1;
    s.ClrUsed = 4;
    s.Palette = {0x000000, 0xff0000, 0x00ff00, 0x0000ff};
    // The modulo keeps the index inside the four-colour table, while neighbouring strips still
    // differ.
    const uint8_t c = uint8_t(index % 4);
    // Sixteen bytes in all. The end of line before the closing code matters: when the strips are
    // joined and that closing code is dropped, it is what puts the next strip's codes at the start
    // of a new row.
    s.Pixels = {0x04, c,    0x00, 0x00,                      // row 0: four of c
                0x00, 0x03, 1,    2,    3, 0x00, 0x01, 0x00, // row 1: absolute 1 2 3, then one 0
                0x00, 0x00, 0x00, 0x01};
    return s;
}

// The format is named instead of being detected from the content. A file Qt can't read gives a
// null image, which the caller has to check before comparing.
QImage QtReference(const QByteArray& file)
{
    QBuffer buffer;
    buffer.setData(file);
    QImageReader reader(&buffer, "bmp");
    return reader.read();
}

// Builds the messages of one whole image, which is always 24 strips. The generator receives the
// strip number and must put it into Index itself.
std::vector<std::vector<uint8_t>> Image(const std::function<StripSpec(int)>& strip)
{
    std::vector<std::vector<uint8_t>> strips;
    for (int i = 0; i < 24; ++i)
        strips.push_back(MakeStrip(strip(i)));
    return strips;
}

} // namespace

// ---- assembly -----------------------------------------------------------------------------------

TEST(StripAssembly, TwentyFourStripsInOrderMakeOneBitmapFile)
{
    TStripAssembler a;
    const auto strips = Image([](int i) { return Raw8(i); });
    for (int i = 0; i < 23; ++i) {
        ASSERT_EQ(Feed(a, strips[size_t(i)]), Result::Accepted) << i;
        EXPECT_EQ(a.StripCounter(), i + 1);
    }
    ASSERT_EQ(Feed(a, strips[23]), Result::ImageComplete);
    // Completing the image sets the counter back to 0, ready for another strip 0, while the
    // finished file stays readable through Bitmap().
    EXPECT_EQ(a.StripCounter(), 0);
    const QByteArray& f = a.Bitmap();
    // File header: "BM", 14 + 40 + 4 × 2 colours + strip 0's 8 bytes = 70, two zero words,
    // pixels at 54 + 8 = 62; then strip 0's header with height 2 × 24 and 24 × 8 pixel bytes.
    ASSERT_EQ(f.size(), 62 + 192);
    EXPECT_EQ(f.left(2), QByteArray("BM"));
    EXPECT_EQ(Le32(f, 2), 70u);
    EXPECT_EQ(Le32(f, 6), 0u);
    EXPECT_EQ(Le32(f, 10), 62u);
    EXPECT_EQ(Le32(f, 14), 40u);
    EXPECT_EQ(Le32(f, 18), 4u);
    EXPECT_EQ(Le32(f, 22), 48u);
    EXPECT_EQ(Le32(f, 34), 192u);
    EXPECT_EQ(Le32(f, 54), 0x000000u);
    EXPECT_EQ(Le32(f, 58), 0xffffffu);
    for (int i = 0; i < 24; ++i) {
        const std::vector<uint8_t> px = Raw8Pixels(4, 2, i);
        // Pixel bytes are appended in the order of arrival, whatever the row direction: strip i
        // starts at 62 + 8 × i, so strip 23 covers bytes 246 to 253, the end of the file.
        EXPECT_EQ(f.mid(62 + 8 * i, 8), QByteArray(reinterpret_cast<const char*>(px.data()), 8)) << i;
    }
}

// Strip 0 carries the image's colours; a later strip's colours used only says where its pixels
// start (offset 48 + 4 × colours used), so it may carry no table at all, or another one.
TEST(StripAssembly, LaterStripsMayCarryNoColourTableOrAnotherOne)
{
    const auto reference = Image([](int i) { return Raw8(i); });
    TStripAssembler withTables;
    for (const auto& strip : reference)
        Feed(withTables, strip);
    const QByteArray expected = withTables.Bitmap();
    ASSERT_EQ(expected.size(), 62 + 192);

    // The pixels of the later strips start at 48, 52, 56 and 64 for these four counts. Reading
    // them from strip 0's offset of 56 would fail for all but the count of 2.
    for (const uint32_t laterColours : {0u, 1u, 2u, 4u}) {
        TStripAssembler a;
        // Starts as Invalid so that the check after the loop can't pass without a strip having
        // been fed.
        Result last = Result::Invalid;
        for (int i = 0; i < 24; ++i) {
            StripSpec s = Raw8(i);
            if (i > 0) {
                s.ClrUsed = laterColours;
                // Green appears in neither of strip 0's colours, so a table taken over from a
                // later strip would show in both the file and the picture's colours.
                s.Palette.assign(laterColours, 0x00ff00);
            }
            last = Feed(a, MakeStrip(s));
            ASSERT_NE(last, Result::Invalid) << laterColours << " strip " << i << ": " << a.Error().toStdString();
        }
        ASSERT_EQ(last, Result::ImageComplete) << laterColours;
        EXPECT_EQ(a.Bitmap(), expected) << laterColours;
        std::optional<screen::TScreenPicture> picture = a.TakePicture();
        ASSERT_TRUE(picture);
        // Strip 0's two colours, black and white, whatever the later tables say.
        ASSERT_EQ(picture->ColorTable.size(), 256u);
        EXPECT_EQ(picture->ColorTable[0], 0xff000000u);
        EXPECT_EQ(picture->ColorTable[1], 0xffffffffu);
    }
}

struct OrderCase
{
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // only letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::vector<int> indexes; // fed in this order
    // One result for each fed strip. The whole vectors are compared, so a wrong count in the
    // expected runs fails as well.
    std::vector<Result> results;
};

class StripOrder : public testing::TestWithParam<OrderCase>
{
};

// One assembler takes the whole sequence. Each case ends with a full image, which shows that the
// refused strip left no state behind that would upset the next strip 0.
TEST_P(StripOrder, DiscardsOnAnyStripOutOfOrder)
{
    const OrderCase& c = GetParam();
    TStripAssembler a;
    std::vector<Result> got;
    for (int i : c.indexes)
        got.push_back(Feed(a, MakeStrip(Raw8(i))));
    EXPECT_EQ(got, c.results);
}

constexpr Result A = Result::Accepted;
constexpr Result O = Result::OutOfOrder;
constexpr Result C = Result::ImageComplete;

// Both ends are included: Range(0, 23) is one complete image.
std::vector<int> Range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i)
        v.push_back(i);
    return v;
}
// Expands runs into single results: {{A, 2}, {O, 1}} becomes A, A, O. The size_t cast picks the
// insert overload that takes a count and a value.
std::vector<Result> Results(std::initializer_list<std::pair<Result, int>> runs)
{
    std::vector<Result> v;
    for (auto [r, n] : runs)
        v.insert(v.end(), size_t(n), r);
    return v;
}
std::vector<int> Join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> v;
    for (const auto& p : parts)
        v.insert(v.end(), p.begin(), p.end());
    return v;
}

// After a strip out of order the assembler waits for strip 0 again. For 0, 1, 0, 1 the second 0
// arrives where 2 is due and is refused, and the 1 after it is refused because 0 is now due: two
// accepted, two out of order. For 0 to 22 followed by 24, the 23 strips already accepted are lost
// too.
INSTANTIATE_TEST_SUITE_P(
    Cases, StripOrder,
    testing::Values(
        OrderCase{"strip5WhenStrip3IsExpectedThenANewImage", Join({{0, 1, 2, 5}, Range(0, 23)}),
                  Results({{A, 3}, {O, 1}, {A, 23}, {C, 1}})},
        OrderCase{"imageWithoutStrip0IsIgnored", Join({Range(1, 3), Range(0, 23)}), Results({{O, 3}, {A, 23}, {C, 1}})},
        // A strip 0 in the middle of an image is itself out of order and is dropped with it.
        OrderCase{"strip0InTheMiddleIsDropped", Join({{0, 1, 0, 1}, Range(0, 23)}),
                  Results({{A, 2}, {O, 2}, {A, 23}, {C, 1}})},
        OrderCase{"repeatedStrip", Join({{0, 1, 1}, Range(0, 23)}), Results({{A, 2}, {O, 1}, {A, 23}, {C, 1}})},
        OrderCase{"twoImagesInARow", Join({Range(0, 23), Range(0, 23)}), Results({{A, 23}, {C, 1}, {A, 23}, {C, 1}})},
        OrderCase{"indexBeyond23", Join({Range(0, 22), {24}, Range(0, 23)}),
                  Results({{A, 23}, {O, 1}, {A, 23}, {C, 1}})},
        OrderCase{"negativeIndex", Join({{0, -1}, Range(0, 23)}), Results({{A, 1}, {O, 1}, {A, 23}, {C, 1}})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StripAssembly, Rle8KeepsOneEndOfBitmapCodeAtTheEnd)
{
    TStripAssembler a;
    const auto strips = Image(Rle8);
    Result last = Result::Invalid;
    for (const auto& s : strips)
        last = Feed(a, s);
    ASSERT_EQ(last, Result::ImageComplete) << a.Error().toStdString();
    const QByteArray& f = a.Bitmap();
    // File header, information header and four colours of 4 bytes: the codes start at 70.
    const qsizetype data = 14 + 40 + 16;
    // Each strip has 16 bytes of codes. The first 23 lose their two-byte end-of-bitmap code and
    // the last keeps it, so the codes take 23 × 14 + 16 = 338 bytes and the file 408.
    ASSERT_EQ(f.size(), data + 23 * 14 + 16);
    // The size field of the header must be that of the joined codes, not the 16 bytes strip 0
    // stated.
    EXPECT_EQ(Le32(f, 34), uint32_t(23 * 14 + 16));
    // Every code of these strips is two bytes long and starts at an even offset.
    int endCodes = 0;
    for (qsizetype p = data; p + 1 < f.size(); p += 2) {
        if (f[p] == 0 && f[p + 1] == 1) {
            ++endCodes;
            EXPECT_EQ(p, f.size() - 2);
        }
        // An absolute run is not a pair of bytes but six here: the two of the code, three indexes
        // and a pad byte. Skipping 4 and then the loop's 2 lands on the next code, so that pixel
        // data is not taken for codes.
        if (f[p] == 0 && f[p + 1] == 3)
            p += 4; // the absolute run 1 2 3 and its pad byte
    }
    EXPECT_EQ(endCodes, 1);
}

// ---- the picture --------------------------------------------------------------------------------

struct PictureCase
{
    const char* name;
    // Called with the strip numbers 0 to 23. The strips must agree in size, depth and compression,
    // or the assembler refuses the later ones.
    std::function<StripSpec(int)> strip;
};

class Picture : public testing::TestWithParam<PictureCase>
{
};

TEST_P(Picture, EqualsQtsReadingOfTheAssembledFile)
{
    TStripAssembler a;
    Result last = Result::Invalid;
    for (const auto& s : Image(GetParam().strip))
        last = Feed(a, s);
    ASSERT_EQ(last, Result::ImageComplete) << a.Error().toStdString();
    // Qt reads the assembled file itself, so this also shows that the joined header and data make
    // a bitmap another reader accepts.
    const QImage reference = QtReference(a.Bitmap());
    ASSERT_FALSE(reference.isNull());
    // Both ways to the picture: drawn while the strips came, and decoded from the whole file.
    std::optional<screen::TScreenPicture> drawn = a.TakePicture();
    ASSERT_TRUE(drawn);
    QString where;
    EXPECT_TRUE(SamePixels(ToQImage(std::move(*drawn)), reference, &where)) << "drawn: " << where.toStdString();
    EXPECT_FALSE(a.TakePicture()) << "taken once";
    // Bitmap() is still filled here although the picture has been taken: TakePicture hands over
    // the drawn picture and leaves the file alone.
    screen::TDecodeResult decoded = screen::DecodeBitmapFile(a.Bitmap());
    ASSERT_TRUE(decoded.Picture) << decoded.Error.toStdString();
    EXPECT_TRUE(SamePixels(ToQImage(std::move(*decoded.Picture)), reference, &where))
        << "decoded: " << where.toStdString();
}

// Makes a strip of any uncompressed depth with patterned pixels. A negative row count gives a
// top-down strip with the same amount of data.
StripSpec Colours(int index, uint16_t bits, int width, int rows)
{
    StripSpec s;
    s.Index = index;
    s.Bits = bits;
    s.Width = width;
    s.Height = rows;
    if (bits > 8) {
        s.ClrUsed = 0;
        s.Palette.clear();
    } else {
        // A full table, 2, 16 or 256 entries, so that whatever index the byte pattern produces has
        // a colour.
        s.ClrUsed = 1u << bits;
        s.Palette.clear();
        for (uint32_t i = 0; i < s.ClrUsed; ++i)
            s.Palette.push_back((i * 0x3f1d27u) & 0xffffff);
    }
    // Rows are padded to whole 4-byte units. Five pixels of 24 bits: (120 + 31) / 32 = 4 units,
    // which is 16 bytes for 15 bytes of pixels. Thirteen pixels of 1 bit: 44 / 32 = 1 unit, 4
    // bytes.
    const int stride = (width * bits + 31) / 32 * 4;
    s.Pixels.resize(size_t(stride * std::abs(rows)));
    for (size_t i = 0; i < s.Pixels.size(); ++i)
        s.Pixels[i] = uint8_t(i * 37 + size_t(index) * 11 + 5);
    if (bits == 32)
        for (size_t i = 3; i < s.Pixels.size(); i += 4)
            s.Pixels[i] = 0; // the unused byte
    return s;
}

// The widths are chosen so that rows don't end on a 4-byte boundary, except at 32 bits and in
// RLE8. Thirteen 1-bit pixels and seven 4-bit pixels also leave the last used byte partly filled,
// which checks that a row stops at its width.
INSTANTIATE_TEST_SUITE_P(
    Formats, Picture,
    testing::Values(PictureCase{"raw8BottomUp", [](int i) { return Raw8(i, 5, 3); }},
                    PictureCase{"raw8TopDown",
                                [](int i) {
                                    StripSpec s = Raw8(i, 5, 3);
                                    // The sign is changed only after the pixels have been made,
                                    // since Raw8 takes a count of rows.
                                    s.Height = -3;
                                    return s;
                                }},
                    PictureCase{"onebit", [](int i) { return Colours(i, 1, 13, 2); }},
                    PictureCase{"fourbit", [](int i) { return Colours(i, 4, 7, 2); }},
                    PictureCase{"eightbit", [](int i) { return Colours(i, 8, 6, 2); }},
                    PictureCase{"sixteenbit", [](int i) { return Colours(i, 16, 5, 2); }},
                    PictureCase{"twentyfourbit", [](int i) { return Colours(i, 24, 5, 2); }},
                    PictureCase{"twentyfourbitTopDown", [](int i) { return Colours(i, 24, 5, -2); }},
                    PictureCase{"thirtytwobit", [](int i) { return Colours(i, 32, 3, 2); }}, PictureCase{"rle8", Rle8},
                    PictureCase{"rle8WithDelta",
                                [](int i) {
                                    StripSpec s = Rle8(i);
                                    // row 0: one pixel, a delta two right and one down, one pixel
                                    s.Pixels = {0x01, 0x02, 0x00, 0x02, 0x02, 0x01, 0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
                                    return s;
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// The instantiated suite above is named Formats/Picture, so a plain TEST may use the name Picture
// beside it without mixing two fixture classes in one suite.
TEST(Picture, PositiveHeightPutsStrip0AtTheBottomAndNegativeAtTheTop)
{
    // Each strip is one row filled with its own number, and colour c is c × 10, so a pixel tells
    // which strip it came from: 0 is strip 0 and 230 is strip 23. With a positive height row 23,
    // the bottom one, must show 0 and row 0 must show 230.
    for (const int sign : {1, -1}) {
        TStripAssembler a;
        for (int i = 0; i < 24; ++i) {
            StripSpec s = Raw8(i, 4, 1);
            s.Height = sign;
            s.ClrUsed = 24;
            s.Palette.clear();
            for (uint32_t c = 0; c < 24; ++c)
                s.Palette.push_back(c * 10);
            s.Pixels = {uint8_t(i), uint8_t(i), uint8_t(i), uint8_t(i)};
            Feed(a, MakeStrip(s));
        }
        auto decoded = screen::DecodeBitmapFile(a.Bitmap());
        ASSERT_TRUE(decoded.Picture);
        const QImage image = ToQImage(std::move(*decoded.Picture));
        EXPECT_EQ(image.pixel(0, 23) & 0xffffff, sign > 0 ? 0u : 230u) << sign;
        EXPECT_EQ(image.pixel(0, 0) & 0xffffff, sign > 0 ? 230u : 0u) << sign;
    }
}

TEST(Picture, AnIndexBeyondTheColourTableIsBlack)
{
    TStripAssembler a;
    for (int i = 0; i < 24; ++i) {
        StripSpec s = Raw8(i, 4, 1);
        s.Palette = {0x112233, 0x445566};
        // Only indexes 0 and 1 have colours. 2 is the first one past the table and 255 the last a
        // byte can hold; both must give opaque black. All 24 rows are alike, so row 5 below stands
        // for any of them.
        s.Pixels = {0, 1, 2, 255};
        Feed(a, MakeStrip(s));
    }
    auto decoded = screen::DecodeBitmapFile(a.Bitmap());
    ASSERT_TRUE(decoded.Picture);
    const QImage image = ToQImage(std::move(*decoded.Picture));
    EXPECT_EQ(image.pixel(0, 5), 0xff112233u);
    EXPECT_EQ(image.pixel(1, 5), 0xff445566u);
    EXPECT_EQ(image.pixel(2, 5), 0xff000000u);
    EXPECT_EQ(image.pixel(3, 5), 0xff000000u);
}

// ---- hostile strips -----------------------------------------------------------------------------

struct HostileCase
{
    const char* name;
    // Also the index given to the bad strip, so that it is the one due. The refusal is then
    // Invalid because of its content and not OutOfOrder.
    int validBefore; // valid strips of the image fed first
    std::function<StripSpec(int index)> strip;
    // Cuts the finished message, so the header still states the full sizes.
    bool truncate = false;  // the message is cut 1 byte short
    // Needed where the bad strip is RLE8 and must come late: strips of another compression before
    // it would have it refused for the mismatch before its codes mattered.
    bool rleBefore = false; // the valid strips before it are RLE8
};

class HostileStrip : public testing::TestWithParam<HostileCase>
{
};

// Besides the refusal this checks the way back: the counter is 0, a message is set, and an
// ordinary strip 0 is accepted at once, even when the dropped image had another format.
TEST_P(HostileStrip, DiscardsTheImageAndTheNextStrip0StartsAfresh)
{
    const HostileCase& c = GetParam();
    TStripAssembler a;
    for (int i = 0; i < c.validBefore; ++i)
        ASSERT_EQ(Feed(a, MakeStrip(c.rleBefore ? Rle8(i) : Raw8(i))), Result::Accepted);
    std::vector<uint8_t> bad = MakeStrip(c.strip(c.validBefore));
    if (c.truncate)
        bad.pop_back();
    EXPECT_EQ(Feed(a, bad), Result::Invalid);
    EXPECT_FALSE(a.Error().isEmpty());
    EXPECT_EQ(a.StripCounter(), 0);
    EXPECT_EQ(Feed(a, MakeStrip(Raw8(0))), Result::Accepted);
    EXPECT_EQ(a.StripCounter(), 1);
}

// Applies one change to a valid strip after its pixels and palette have been made, so a changed
// field disagrees with the data unless the change adjusts that too. SizeImage is the exception:
// left at -1 it follows the pixels.
template <class F> std::function<StripSpec(int)> RawWith(F change)
{
    return [change](int i) {
        StripSpec s = Raw8(i);
        change(s);
        return s;
    };
}
template <class F> std::function<StripSpec(int)> RleWith(F change)
{
    return [change](int i) {
        StripSpec s = Rle8(i);
        change(s);
        return s;
    };
}

// Most cases spoil one field of a strip that is otherwise valid, and the limits are tried one step
// beyond: 8193 wide, 2049 high, 257 colours. A count can also point past the message: 200 colours
// put the pixels at 48 + 800 = 848 in a message of 64 bytes.
INSTANTIATE_TEST_SUITE_P(
    Fields, HostileStrip,
    testing::Values(
        HostileCase{"shorterThanItsHeader", 0, RawWith([](StripSpec& s) {
                        // Without colours and pixels the message is 48 bytes, 8 and the 40 of the
                        // information header. The cut leaves 47, so the header itself is
                        // incomplete.
                        s.Palette.clear();
                        s.Pixels.clear();
                    }),
                    true},
        HostileCase{"headerSize41", 0, RawWith([](StripSpec& s) { s.HeaderSize = 41; })},
        HostileCase{"headerSize12", 0, RawWith([](StripSpec& s) { s.HeaderSize = 12; })},
        HostileCase{"width0", 0, RawWith([](StripSpec& s) { s.Width = 0; })},
        HostileCase{"widthNegative", 0, RawWith([](StripSpec& s) { s.Width = -4; })},
        HostileCase{"width8193", 0, RawWith([](StripSpec& s) { s.Width = 8193; })},
        HostileCase{"height0", 0, RawWith([](StripSpec& s) { s.Height = 0; })},
        HostileCase{"height2049", 0, RawWith([](StripSpec& s) { s.Height = 2049; })},
        HostileCase{"heightMinus2049", 0, RawWith([](StripSpec& s) { s.Height = -2049; })},
        HostileCase{"heightHuge", 0, RawWith([](StripSpec& s) { s.Height = int32_t(0x80000000u); })},
        HostileCase{"imageRowsOver16384", 0, RawWith([](StripSpec& s) {
                        // 683 is allowed for one strip, but 24 × 683 = 16392 rows is over the
                        // image's limit of 16384; 682 would give 16368.
                        s.Height = 683;
                        s.Width = 1;
                    })},
        HostileCase{"imageBytesOver64MiB", 0, RawWith([](StripSpec& s) {
                        // Each field is within its own limit, and so are the 2400 rows. Only the
                        // product is too large: 8192 × 4 × 2400 = 78,643,200 bytes against
                        // 67,108,864.
                        s.Width = 8192;
                        s.Height = 100;
                        s.Bits = 32;
                        s.ClrUsed = 0;
                    })},
        HostileCase{"planes0", 0, RawWith([](StripSpec& s) { s.Planes = 0; })},
        HostileCase{"bits2", 0, RawWith([](StripSpec& s) { s.Bits = 2; })},
        HostileCase{"bits0", 0, RawWith([](StripSpec& s) { s.Bits = 0; })},
        HostileCase{"bits64", 0, RawWith([](StripSpec& s) { s.Bits = 64; })},
        HostileCase{"compressionRle4", 0, RawWith([](StripSpec& s) { s.Compression = 2; })},
        HostileCase{"compressionBitfields", 0, RawWith([](StripSpec& s) {
                        s.Compression = 3;
                        // A depth that bit fields can go with, so that the compression is what
                        // gets refused and not its pairing with 8 bits.
                        s.Bits = 32;
                    })},
        HostileCase{"rle8With24Bits", 0, RawWith([](StripSpec& s) {
                        s.Compression = 1;
                        s.Bits = 24;
                    })},
        HostileCase{"colours257", 0, RawWith([](StripSpec& s) { s.ClrUsed = 257; })},
        HostileCase{"threeColoursAtOneBit", 0, RawWith([](StripSpec& s) {
                        // One bit can tell only two colours apart, so a third is more than the
                        // depth can use.
                        s.Bits = 1;
                        s.ClrUsed = 3;
                    })},
        HostileCase{"noColourTableAt8Bits", 0, RawWith([](StripSpec& s) {
                        // The same zero is accepted in a later strip. Strip 0 has to bring a table
                        // because the image's colours are taken from it.
                        s.ClrUsed = 0;
                        s.Palette.clear();
                    })},
        HostileCase{"colourTableBeyondTheMessage", 0, RawWith([](StripSpec& s) { s.ClrUsed = 200; })},
        HostileCase{"imageSizeBeyondTheMessage", 0, RawWith([](StripSpec& s) { s.SizeImage = 9; })},
        HostileCase{"imageSizeHuge", 0, RawWith([](StripSpec& s) { s.SizeImage = 0xffffffff; })},
        HostileCase{"truncatedPixels", 0, RawWith([](StripSpec&) {}), true},
        HostileCase{"uncompressedSizeNotStrideTimesRows", 0, RawWith([](StripSpec& s) { s.Pixels.resize(6); })},
        HostileCase{"uncompressedSizeZero", 0, RawWith([](StripSpec& s) { s.Pixels.clear(); })},
        HostileCase{"laterStripOtherWidth", 5, RawWith([](StripSpec& s) {
                        // The pixels grow to 2 rows of 8 bytes along with the width, so the strip
                        // is consistent in itself and can be refused only for differing from strip
                        // 0. The height and depth cases below keep to their sizes in the same way.
                        s.Width = 8;
                        s.Pixels.resize(16);
                    })},
        HostileCase{"laterStripOtherHeight", 5, RawWith([](StripSpec& s) {
                        s.Height = 1;
                        s.Pixels.resize(4);
                    })},
        HostileCase{"laterStripFlipped", 5, RawWith([](StripSpec& s) { s.Height = -2; })},
        HostileCase{"laterStripOtherBits", 5, RawWith([](StripSpec& s) {
                        s.Bits = 4;
                        s.Pixels.resize(8);
                    })},
        HostileCase{"laterStripMoreColoursThanItsBitsHold", 5, RawWith([](StripSpec& s) {
                        s.Bits = 1;
                        s.ClrUsed = 3;
                        // The third colour is really written, so the table fits the message and
                        // the count is not refused for running past its end.
                        s.Palette.push_back(0x123456);
                    })},
        HostileCase{"laterStripColours257", 5, RawWith([](StripSpec& s) { s.ClrUsed = 257; })},
        HostileCase{"laterStripCompressed", 5, RleWith([](StripSpec& s) {
                        // Cut to two colours, like the raw strips before it, which leaves the
                        // compression as the difference.
                        s.ClrUsed = 2;
                        s.Palette.resize(2);
                    })},
        // RLE8
        HostileCase{"rle8TopDown", 0, RleWith([](StripSpec& s) { s.Height = -2; })},
        HostileCase{"rle8RunPastTheRow", 0, RleWith([](StripSpec& s) { s.Pixels = {0x05, 1, 0, 0, 0, 0, 0, 1}; })},
        HostileCase{"rle8RunAfterTheRowIsFull", 0,
                    RleWith([](StripSpec& s) { s.Pixels = {0x04, 1, 0x01, 1, 0, 0, 0, 1}; })},
        HostileCase{"rle8AbsolutePastTheRow", 0,
                    RleWith([](StripSpec& s) { s.Pixels = {0x02, 1, 0x00, 0x03, 1, 2, 3, 0, 0, 0, 0, 1}; })},
        HostileCase{"rle8AbsoluteCutShort", 0, RleWith([](StripSpec& s) { s.Pixels = {0x00, 0x05, 1, 2, 0, 1}; })},
        HostileCase{"rle8DeltaPastTheRow", 0,
                    RleWith([](StripSpec& s) { s.Pixels = {0x00, 0x02, 0x05, 0x00, 0, 0, 0, 1}; })},
        HostileCase{"rle8DeltaBelowThePicture", 0,
                    RleWith([](StripSpec& s) { s.Pixels = {0x00, 0x02, 0x00, 0x31, 0x01, 0x01, 0, 1}; })},
        HostileCase{"rle8DeltaCutShort", 0, RleWith([](StripSpec& s) {
                        // A delta code needs two bytes after it, right and down, and the data ends
                        // after the first.
                        s.Pixels = {0x00, 0x02, 0x01};
                    })},
        HostileCase{"rle8RunsBelowThePictureInTheLastStrip", 23,
                    RleWith([](StripSpec& s) { s.Pixels = {0x04, 1, 0, 0, 0x04, 1, 0, 0, 0x04, 1, 0, 0, 0, 1}; }),
                    false, true},
        HostileCase{"rle8NoEndOfBitmap", 0, RleWith([](StripSpec& s) {
                        // The row is painted and ended properly, but a strip must close with its
                        // own end-of-bitmap code, the two bytes that are dropped when strips are
                        // joined.
                        s.Pixels = {0x04, 1, 0, 0};
                    })},
        HostileCase{"rle8DataAfterTheEndOfBitmap", 0,
                    RleWith([](StripSpec& s) { s.Pixels = {0x04, 1, 0, 1, 0x04, 1, 0, 0}; })},
        HostileCase{"rle8Empty", 0, RleWith([](StripSpec& s) { s.Pixels.clear(); })},
        HostileCase{"rle8SizeBeyondTheMessage", 0, RleWith([](StripSpec& s) { s.SizeImage = 17; })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HostileStrip, AnErrorIsKeptUntilTheNextOne)
{
    TStripAssembler a;
    EXPECT_TRUE(a.Error().isEmpty());
    StripSpec s = Raw8(0);
    s.Width = 0;
    EXPECT_EQ(Feed(a, MakeStrip(s)), Result::Invalid);
    // Looks for the word in the message, so rewording that error text means changing this test
    // too.
    EXPECT_TRUE(a.Error().contains(QStringLiteral("width"))) << a.Error().toStdString();
}

// ---- whole files, as the decoder sees them ------------------------------------------------------

struct FileCase
{
    const char* name;
    // Damages a valid assembled RLE8 file in place: four colours at 54 to 69, codes from 70 on.
    std::function<void(QByteArray&)> change;
};

class HostileFile : public testing::TestWithParam<FileCase>
{
};

TEST_P(HostileFile, IsRefusedWithoutReadingPastIt)
{
    TStripAssembler a;
    for (const auto& s : Image([](int i) { return Rle8(i); }))
        Feed(a, s);
    QByteArray file = a.Bitmap();
    ASSERT_FALSE(file.isEmpty());
    GetParam().change(file);
    // QByteArray keeps a terminating zero behind its data, which would hide a read one byte too
    // far. The vector's block has no such byte.
    const std::vector<char> exact(file.begin(), file.end());
    const auto decoded = screen::DecodeBitmapFile(QByteArrayView(exact.data(), qsizetype(exact.size())));
    EXPECT_FALSE(decoded.Picture);
    EXPECT_FALSE(decoded.Error.isEmpty());
}

// The counterpart of Le32: writes v lowest byte first and must stay inside the array.
void Set32(QByteArray& f, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        f[at + i] = char(uint8_t(v >> (8 * i)));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileFile,
    testing::Values(FileCase{"cutInTheHeader", [](QByteArray& f) { f.truncate(50); }},
                    FileCase{"notBM", [](QByteArray& f) { f[0] = 'X'; }},
                    FileCase{"pixelOffsetPastTheEnd", [](QByteArray& f) { Set32(f, 10, uint32_t(f.size() + 1)); }},
                    FileCase{"pixelOffsetInsideTheColourTable", [](QByteArray& f) { Set32(f, 10, 60); }},
                    FileCase{"colourTableCut", [](QByteArray& f) { f.truncate(60); }},
                    FileCase{"uncompressedDataCut",
                             [](QByteArray& f) {
                                 // Uncompressed, 4 × 100 bytes would be needed.
                                 Set32(f, 14 + 16, 0);
                                 // The file has 338 bytes of codes. At its own height of 48 rows
                                 // the 192 bytes needed would fit even when uncompressed, so the
                                 // height must rise before the data is too short.
                                 Set32(f, 22, 100);
                             }},
                    FileCase{"runPastThePicture", [](QByteArray& f) { f[70] = char(0x09); }},
                    FileCase{"heightOverTheLimit", [](QByteArray& f) { Set32(f, 22, 16385); }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- grey -------------------------------------------------------------------------------------

struct GreyCase
{
    // The expected grey is the sum divided by 3 and rounded down: 10 + 20 + 31 = 61 gives 20, and
    // 0 + 0 + 2 gives 0.
    uint8_t r, g, b, grey;
};

TEST(Grey, EachFormatGreysBy_BluePlusGreenPlusRed_Over3)
{
    const std::vector<GreyCase> cases = {
        {255, 255, 255, 255}, {0, 0, 0, 0},     {1, 1, 0, 0}, {0, 0, 2, 0},
        {100, 50, 0, 50},     {10, 20, 31, 20}, {3, 3, 3, 3}, {255, 0, 0, 85},
    };
    const int n = int(cases.size());
    // Indexed: the colour table is greyed.
    screen::TScreenPicture indexed;
    indexed.Width = n;
    indexed.Height = 1;
    indexed.BytesPerLine = (n + 3) / 4 * 4;
    indexed.Bits = QByteArray(qsizetype(indexed.BytesPerLine), 0);
    // All 256 entries are filled first, so the entries past the eight cases are opaque black.
    indexed.ColorTable.assign(256, 0xff000000u);
    // 24 and 32 bits per pixel: each pixel is greyed.
    screen::TScreenPicture bgr = indexed;
    bgr.PixelFormat = screen::TScreenPicture::Format::Bgr888;
    bgr.BytesPerLine = (3 * n + 3) / 4 * 4;
    bgr.Bits = QByteArray(qsizetype(bgr.BytesPerLine), 0);
    screen::TScreenPicture rgb32 = indexed;
    rgb32.PixelFormat = screen::TScreenPicture::Format::Rgb32;
    rgb32.BytesPerLine = 4 * n;
    rgb32.Bits = QByteArray(qsizetype(rgb32.BytesPerLine), 0);
    for (int i = 0; i < n; ++i) {
        const GreyCase& c = cases[size_t(i)];
        // Pixel i has index i, so the colour table entry i carries case i. The two other pictures
        // hold the same colours in the pixels themselves, blue first.
        indexed.Bits[i] = char(i);
        indexed.ColorTable[size_t(i)] = 0xff000000u | (c.r << 16) | (c.g << 8) | c.b;
        bgr.Bits[3 * i] = char(c.b);
        bgr.Bits[3 * i + 1] = char(c.g);
        bgr.Bits[3 * i + 2] = char(c.r);
        rgb32.Bits[4 * i] = char(c.b);
        rgb32.Bits[4 * i + 1] = char(c.g);
        rgb32.Bits[4 * i + 2] = char(c.r);
        rgb32.Bits[4 * i + 3] = char(0xff);
    }
    for (screen::TScreenPicture* p : {&indexed, &bgr, &rgb32}) {
        screen::MakeGrey(*p);
        // Moves the picture out, so the three objects can't be used again after this loop.
        const QImage image = ToQImage(std::move(*p));
        for (int i = 0; i < n; ++i) {
            const uint8_t v = cases[size_t(i)].grey;
            EXPECT_EQ(image.pixel(i, 0), 0xff000000u | (v << 16) | (v << 8) | v) << i << " format " << image.format();
        }
    }
}

// Buffers of pictures that stopped coming (a hostile server's huge ones above all) are not kept.
TEST(PictureBuffers, ABufferNotTakenAgainIsFreedAfterItsLife)
{
    const auto now = std::chrono::steady_clock::now();
    // The kept buffers are shared by the whole process and earlier tests may have left some.
    // Trimming as if an hour had passed empties the store, so that the byte counts below are this
    // test's own.
    screen::TrimKeptBuffers(now + std::chrono::hours(1));
    ASSERT_EQ(screen::KeptBufferBytes(), 0);
    screen::RecycleBuffer(QByteArray(1 << 20, 'x'));
    EXPECT_EQ(screen::KeptBufferBytes(), 1 << 20);
    screen::TrimKeptBuffers(std::chrono::steady_clock::now());
    EXPECT_EQ(screen::KeptBufferBytes(), 1 << 20) << "kept while it may still be taken";
    // The time is an argument, so no waiting is needed. The buffer was handed back before this
    // moment, so its age here is at least the full life.
    screen::TrimKeptBuffers(std::chrono::steady_clock::now() + screen::kKeptBufferLife);
    EXPECT_EQ(screen::KeptBufferBytes(), 0);
}

TEST(Grey, WideRowsOf24BitPixelsFollowTheSameRule)
{
    // Long enough rows for any block-wise path, with a tail that is not a whole block.
    screen::TScreenPicture p;
    p.Width = 101;
    p.Height = 3;
    p.PixelFormat = screen::TScreenPicture::Format::Bgr888;
    // 303 bytes of pixels and one pad byte, 304 per row.
    p.BytesPerLine = (3 * 101 + 3) / 4 * 4;
    p.Bits = QByteArray(qsizetype(p.BytesPerLine * 3), 0);
    // A constant seed gives the same bytes in every run, so a failure can be repeated. The
    // unsigned arithmetic wraps by definition.
    uint32_t seed = 12345;
    for (auto& b : p.Bits) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 23 to 30, because the low bits of such a generator repeat after short
        // periods.
        b = char(seed >> 23);
    }
    // Kept from before MakeGrey works in place; the expected values are computed from it.
    const QByteArray source = p.Bits;
    screen::MakeGrey(p);
    const QImage image = ToQImage(std::move(p));
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 101; ++x) {
            const auto* px = reinterpret_cast<const uint8_t*>(source.constData()) + y * ((3 * 101 + 3) / 4 * 4) + 3 * x;
            // Summed in 32 bits: three bytes can reach 765, which a uint8_t could not hold.
            const uint32_t v = (uint32_t(px[0]) + px[1] + px[2]) / 3;
            ASSERT_EQ(image.pixel(x, y), 0xff000000u | (v << 16) | (v << 8) | v) << x << "," << y;
        }
}

// Pixels an RLE8 image leaves unset are index 0 even when the picture's buffer is reused from an
// image that painted them, and clearing them is paid for by the strips' bytes.
TEST(Rle8Clearing, RowsTheCodesSkipAreClearedWithinWhatTheStripCarries)
{
    constexpr int kWidth = 8192;
    constexpr int kRows = 4;
    // Every row painted with index 1: 32 runs of 255 and one of 32, then an end of line.
    std::vector<uint8_t> painted;
    // 32 × 255 + 32 = 8192 pixels, exactly one row. A run's count is one byte, so a row this wide
    // needs 33 runs, or 68 bytes with the end of line.
    for (int r = 0; r < kRows; ++r) {
        for (int i = 0; i < 32; ++i)
            painted.insert(painted.end(), {0xff, 0x01});
        painted.insert(painted.end(), {0x20, 0x01, 0x00, 0x00});
    }
    painted.insert(painted.end(), {0x00, 0x01});
    // Every row left to the end-of-line codes: two bytes for a row of the widest picture.
    const std::vector<uint8_t> blank = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01};
    auto strip = [&](int index, const std::vector<uint8_t>& codes) {
        StripSpec s;
        s.Index = index;
        s.Width = kWidth;
        s.Height = kRows;
        s.Compression = 1;
        s.Pixels = codes;
        return MakeStrip(s);
    };
    screen::TStripAssembler a;
    // Painted and blank images alternate, so a blank one follows a buffer full of ones. The second
    // pair repeats this with a buffer that has already been through both. The assembler stays the
    // same throughout.
    for (const std::vector<uint8_t>* codes :
         std::vector<const std::vector<uint8_t>*>{&painted, &blank, &painted, &blank}) {
        for (int i = 0; i < 23; ++i)
            ASSERT_EQ(Feed(a, strip(i, *codes)), Result::Accepted) << i << " " << a.Error().toStdString();
        ASSERT_EQ(Feed(a, strip(23, *codes)), Result::ImageComplete) << a.Error().toStdString();
        std::optional<screen::TScreenPicture> picture = a.TakePicture();
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->Height, 24 * kRows);
        // Compares addresses, which tells the two code lists apart because the array holds
        // pointers to them.
        const char want = codes == &painted ? 1 : 0;
        // A row of 8192 bytes needs no padding, so every byte of the buffer is a pixel and can be
        // counted.
        const qsizetype wrong =
            std::count_if(picture->Bits.begin(), picture->Bits.end(), [&](char c) { return c != want; });
        EXPECT_EQ(wrong, 0) << (codes == &painted ? "painted" : "blank");
        // Handed back as the window does with a picture it no longer shows.
        screen::RecycleBuffer(std::move(picture->Bits));
    }

    // A delta 255 rows down costs two megabytes of clearing for a strip of 64 bytes.
    const std::vector<uint8_t> far = {0x00, 0x02, 0x00, 0xff, 0x01, 0x01, 0x00, 0x01};
    StripSpec tall;
    tall.Width = kWidth;
    // The tallest strip of this width within 64 MiB: 24 × 341 × 8192 = 67,043,328 bytes, while 342
    // rows would exceed it. The strip therefore passes the size limits and is refused for the
    // clearing its delta asks for, 255 × 8192 = 2,088,960 bytes.
    tall.Height = 341;
    tall.Compression = 1;
    tall.Pixels = far;
    EXPECT_EQ(Feed(a, MakeStrip(tall)), Result::Invalid);
    EXPECT_TRUE(a.Error().contains(QStringLiteral("more picture than it may"))) << a.Error().toStdString();
    // The whole file is another matter: its decoder has all the bytes and clears what is left.
    std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0};
    const std::vector<uint8_t> info = MakeStrip(tall);
    // The first 8 bytes of a strip message stand before its information header and have no place
    // in a bitmap file.
    file.insert(file.end(), info.begin() + 8, info.end());
    const screen::TDecodeResult decoded =
        screen::DecodeBitmapFile(QByteArrayView(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
    ASSERT_TRUE(decoded.Picture) << decoded.Error.toStdString();
    // Stored row 0 is the bottom row, and the delta leads to stored row 255, which is row 340 -
    // 255 = 85 of the top-down picture.
    EXPECT_EQ(decoded.Picture->Bits[qsizetype((340 - 255) * kWidth)], 1);
    EXPECT_EQ(std::count(decoded.Picture->Bits.begin(), decoded.Picture->Bits.end(), 0), 341 * kWidth - 1);
}

// Pixels after a run that an end of line, a delta or the end of the bitmap passes over are index
// 0, however the run was written, in a picture wide enough for runs to be written in pieces.
TEST(Rle8Clearing, PixelsPassedOverAfterARunAreZero)
{
    constexpr int kWidth = 40;
    // Stored row 1 (the top row) is forty runs of one pixel of index 0, so that the codes go on
    // well past each run of stored row 0.
    std::vector<uint8_t> top;
    // Single-pixel runs make this row long in bytes, 80 for 40 pixels, though it paints nothing
    // but 0.
    for (int i = 0; i < kWidth; ++i)
        top.insert(top.end(), {0x01, 0x00});
    top.insert(top.end(), {0x00, 0x01});
    // In runThenDelta the three pixels end at x = 3 and the delta of 10 leads to x = 13, so ten
    // zeros lie between the ones. Absolute runs of 3 and 5 indexes have an odd length and carry a
    // pad byte, which must not appear as a pixel.
    const struct
    {
        const char* name;
        std::vector<uint8_t> bottom; // the codes of stored row 0, up to the row below
        std::vector<uint8_t> want;   // stored row 0's first pixels; the rest are 0
    } cases[] = {
        {"runThenEndOfLine", {0x03, 0x01, 0x00, 0x00}, {1, 1, 1, 0}},
        {"runThenDelta",
         {0x03, 0x01, 0x00, 0x02, 0x0a, 0x00, 0x02, 0x01, 0x00, 0x00},
         {1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0}},
        {"absoluteThenEndOfLine", {0x00, 0x03, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}, {1, 0, 1, 0}},
        // The codes after the end of the bitmap are never drawn.
        {"absoluteThenEndOfBitmap", {0x00, 0x05, 0x01, 0x01, 0x00, 0x01, 0x01, 0x00, 0x00, 0x01}, {1, 1, 0, 1, 1, 0}},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> codes = c.bottom;
        // The top row's codes follow in every case, also behind an end of bitmap. The file decoder
        // stops there and ignores them, whereas a strip with data after that code is refused; this
        // test therefore calls the decoder directly.
        codes.insert(codes.end(), top.begin(), top.end());
        StripSpec s;
        s.Width = kWidth;
        s.Height = 2;
        s.Compression = 1;
        s.Pixels = codes;
        const std::vector<uint8_t> strip = MakeStrip(s);
        // A bitmap file: the file header, then the strip's information header, colours and codes.
        std::vector<uint8_t> file = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 62, 0, 0, 0};
        file.insert(file.end(), strip.begin() + 8, strip.end());
        const screen::TDecodeResult decoded = screen::DecodeBitmapFile(
            QByteArrayView(reinterpret_cast<const char*>(file.data()), qsizetype(file.size())));
        ASSERT_TRUE(decoded.Picture) << c.name << ": " << decoded.Error.toStdString();
        // Rows are kept top-down: stored row 0 is the second.
        const QByteArray bottom = decoded.Picture->Bits.mid(kWidth, kWidth);
        std::vector<uint8_t> want = c.want;
        // Fills the expected row up to 40 pixels with zeros, so everything after the listed ones
        // is checked too.
        want.resize(kWidth, 0);
        EXPECT_EQ(std::vector<uint8_t>(bottom.begin(), bottom.end()), want) << c.name;
        // The top row is zero either way: painted with index 0 or, after an early end of bitmap,
        // never reached.
        EXPECT_EQ(decoded.Picture->Bits.left(kWidth), QByteArray(kWidth, 0)) << c.name;
    }
}
