// The screen link's pictures as a recording takes them.
#include "ScreenLinkFrame.h"

#include <gtest/gtest.h>

namespace {

// Three pixels a row in lines padded to four bytes, the padding marked 0xEE.
screen::TScreenPicture Padded()
{
    // PixelFormat is left at its default, which the conversion has to accept as indexed; the
    // refusal cases set it to something else.
    screen::TScreenPicture p;
    p.Width = 3;
    p.Height = 2;
    p.BytesPerLine = 4;
    // Two lines of 4 bytes, 8 in all. Copying the first 6 bytes straight through would put 0xEE in
    // as the first pixel of the second row.
    p.Bits = QByteArray("\x01\x02\x03\xEE\x04\x05\x06\xEE", 8);
    // Pixels 3 to 6 have no entry here, and the picture is still taken.
    p.ColorTable = {0xff000000, 0xff112233, 0x80445566};
    return p;
}

TEST(ScreenLinkFrame, IndexedRowsArePackedAndTheAlphaDropped)
{
    TScreenFrame f;
    ASSERT_TRUE(ScreenFrameFromPicture(Padded(), 1234, f));
    EXPECT_TRUE(f.IsValid());
    EXPECT_EQ(f.Width, 3);
    EXPECT_EQ(f.Height, 2);
    EXPECT_EQ(f.TimeMs, 1234);
    EXPECT_EQ(f.Indexes, QByteArray("\x01\x02\x03\x04\x05\x06", 6));
    EXPECT_EQ(f.Palette[1], 0x112233u);
    // The half-transparent entry keeps its red, green and blue as they are: 0x80445566 gives
    // 0x445566, not blended or scaled by the alpha.
    EXPECT_EQ(f.Palette[2], 0x445566u);
    EXPECT_EQ(f.Palette[3], 0u); // beyond the colour table: black

    // The last line needs no padding after it.
    screen::TScreenPicture unpaddedEnd = Padded();
    // Leaves 7 bytes, just what is needed: one full line of 4 plus the 3 pixels of the last row.
    // One byte less is the refused case BitsShortOfTheLastRow.
    unpaddedEnd.Bits.chop(1);
    ASSERT_TRUE(ScreenFrameFromPicture(unpaddedEnd, 0, f));
    EXPECT_EQ(f.Indexes, QByteArray("\x01\x02\x03\x04\x05\x06", 6));
}

TEST(ScreenLinkFrame, ReusedFrameTakesTheNewPictureWhole)
{
    TScreenFrame f;
    // Stale colours and 100 stale indexes would show if the conversion wrote only the parts the
    // picture covers.
    f.Palette.fill(0xabcdef);
    f.Indexes = QByteArray(100, '\x7f');
    ASSERT_TRUE(ScreenFrameFromPicture(Padded(), 5, f));
    EXPECT_EQ(f.Indexes.size(), 6);
    EXPECT_EQ(f.Palette[200], 0u);
}

struct Refused
{
    const char* name;
    // A plain function pointer, so the lambdas given for it can capture nothing.
    void (*spoil)(screen::TScreenPicture&);
};

class ScreenLinkFrameRefuses : public testing::TestWithParam<Refused>
{
};

TEST_P(ScreenLinkFrameRefuses, PictureItCannotTake)
{
    screen::TScreenPicture p = Padded();
    // The first test shows the unspoilt picture is taken, so a refusal here comes from this one
    // change.
    GetParam().spoil(p);
    TScreenFrame f;
    EXPECT_FALSE(ScreenFrameFromPicture(p, 0, f));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenLinkFrameRefuses,
    testing::Values(
        Refused{"BitsShortOfTheLastRow", [](screen::TScreenPicture& p) { p.Bits.chop(2); }},
        Refused{"NotIndexed", [](screen::TScreenPicture& p) { p.PixelFormat = screen::TScreenPicture::Format::Rgb32; }},
        Refused{"Grey", [](screen::TScreenPicture& p) { p.PixelFormat = screen::TScreenPicture::Format::Grey8; }},
        Refused{"LinesNarrowerThanTheWidth", [](screen::TScreenPicture& p) { p.BytesPerLine = 2; }},
        Refused{"NoWidth", [](screen::TScreenPicture& p) { p.Width = 0; }},
        Refused{"NegativeHeight", [](screen::TScreenPicture& p) { p.Height = -2; }},
        Refused{"WiderThanAnyScreen",
                [](screen::TScreenPicture& p) {
                    // Height, line length and bits are made to fit the new width, which leaves the
                    // width, one past the limit, as the only reason to refuse.
                    p.Width = kMaxScreenFrameSide + 1;
                    p.Height = 1;
                    p.BytesPerLine = p.Width;
                    p.Bits = QByteArray(p.Width, '\0');
                }}),
    [](const testing::TestParamInfo<Refused>& i) { return i.param.name; });

} // namespace
