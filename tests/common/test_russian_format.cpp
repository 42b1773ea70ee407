#include "RussianFormat.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// The process's own locale must not show through: the C locale here, as on a bare machine.
class RussianFormatTest : public testing::Test
{
protected:
    void SetUp() override { QLocale::setDefault(QLocale::c()); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(RussianFormatTest, DatesAndTimesAreDayMonthYearAndTwentyFourHours)
{
    EXPECT_EQ(RussianFormat::Date(QDate(2027, 1, 2)), QStringLiteral("02.01.2027"));
    EXPECT_EQ(RussianFormat::Time(QTime(9, 5, 7)), QStringLiteral("09:05:07"));
    EXPECT_EQ(RussianFormat::Time(QTime(23, 59, 59, 999)), QStringLiteral("23:59:59"));
    EXPECT_EQ(RussianFormat::DateTime(QDateTime(QDate(2026, 12, 14), QTime(21, 30, 0))),
              QStringLiteral("14.12.2026 21:30:00"));
}

TEST_F(RussianFormatTest, NumbersAreGroupedByThousandsWithANoBreakSpaceAndHaveADecimalComma)
{
    const struct
    {
        qint64 value;
        const char16_t* text;
    } numbers[] = {
        {0, u"0"},
        {999, u"999"},
        {1562, u"1\u00A0562"},
        {-1234567, u"-1\u00A0234\u00A0567"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(RussianFormat::Number(n.value), QString::fromUtf16(n.text)) << n.value;
    EXPECT_EQ(RussianFormat::Decimal(1.5, 1), QStringLiteral("1,5"));
    EXPECT_EQ(RussianFormat::Decimal(0.75, 2), QStringLiteral("0,75"));
    EXPECT_EQ(RussianFormat::Decimal(1562.25, 2), QString::fromUtf16(u"1\u00A0562,25"));
}

} // namespace
