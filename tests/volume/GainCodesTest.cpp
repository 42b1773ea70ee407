// The adapter's gain codes against the worked values, and every slider decibel through a code
// and back.
#include "GainCodes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

struct WorkedValue
{
    int32_t db;
    uint16_t mic;
    std::optional<uint16_t> phone; // none: above the telephone's range
};

const WorkedValue kWorked[] = {
    {-44, 0xAAF8, 0xCAA7}, {-20, 0xAAB8, 0xAAA3}, {-6, 0x19F9, 0x1971},
    {0, 0x8787, 0x7870},   {3, 0xA1B1, 0x1B10},   {6, 0xA9F0, std::nullopt},
};

TEST(GainCodes, WorkedValuesInBothDirections)
{
    for (const WorkedValue& w : kWorked) {
        SCOPED_TRACE(w.db);
        EXPECT_EQ(MicrophoneCode(w.db), w.mic);
        EXPECT_EQ(MicrophoneDb(w.mic), w.db);
        if (w.phone) {
            EXPECT_EQ(TelephoneCode(w.db), *w.phone);
            EXPECT_EQ(TelephoneDb(*w.phone), w.db);
        }
    }
}

TEST(GainCodes, EveryWholeDecibelOfEachChannelComesBack)
{
    for (int32_t db = -44; db <= 6; ++db) {
        SCOPED_TRACE(db);
        EXPECT_EQ(MicrophoneDb(MicrophoneCode(db)), db);
    }
    for (int32_t db = -44; db <= 3; ++db) {
        SCOPED_TRACE(db);
        EXPECT_EQ(TelephoneDb(TelephoneCode(db)), db);
    }
}

TEST(GainCodes, DigitsAndDecoding)
{
    struct Case
    {
        double y;
        uint8_t digit;
    } cases[] = {
        {1.0, 0x0},   {-1.0, 0x8}, {0.5, 0x1}, {-0.25, 0xA}, {0.0, 0x7}, // nothing to express: the smallest digit
        {4.0, 0x7},                                                      // k = -2 is outside 0..7
        {-1e-6, 0xF},                                                    // k = 20 is outside 0..7, the sign stays
        {0.7, 0x1},                                                      // -log2 0.7 = 0.51 rounds to 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(GainDigit(c.y), c.digit);
    }
    // d0 = -1, d1 = +1/2, d2 = -1/4, d3 = +1/8: -1 * (1 + 1/2 * (1 - 1/4 * (1 + 1/8))).
    EXPECT_DOUBLE_EQ(DecodeGain(0x3A18), -1.0 * (1.0 + 0.5 * (1.0 - 0.25 * 1.125)));
    EXPECT_DOUBLE_EQ(GainToDb(0.0), -40.0);
    EXPECT_NEAR(GainToDb(-0.1), -20.0, 1e-12);
    EXPECT_NEAR(DbToGain(-20.0), 0.1, 1e-15);
}

TEST(GainCodes, CodesOutsideTheSlidersStillReadAsDecibels)
{
    struct Case
    {
        const char* name;
        bool mic;
        uint16_t code;
        int32_t db;
    } cases[] = {
        // d0 = -1, d2 = -1/2, d3 = +1: the inner factor is 0, the gain -1, plus 1 is nothing.
        {"microphone silent", true, 0x0908, -40},
        // d1 = -1/2, d2 = +1/2, d3 = +1: 1 - 1/2 * 2 = 0.
        {"telephone silent", false, 0x0190, -40},
        {"telephone at 4", false, 0x0000, 12},  // 1 * (1 + 1 * (1 + 1 * 2)) = 4: 12.04 dB
        {"microphone at -3", true, 0x0008, 10}, // -4 + 1 = -3: 9.54 dB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.mic ? MicrophoneDb(c.code) : TelephoneDb(c.code), c.db);
    }
}

} // namespace
