// Fitting the archive list's columns into the room there is.
#include "ColumnFit.h"

#include <gtest/gtest.h>
#include <numeric>

namespace {

TEST(ColumnFit, ShrinksTheColumnsWithMostToSpareAndNeverBelowTheirNarrowest)
{
    const struct
    {
        const char* what;
        std::vector<int> wanted;
        // A minimum above the wish wins even with room to spare: in the last row 90 becomes 160,
        // and the room left over of the 1000 is not handed out.
        std::vector<int> minimum;
        int available;
        // In the 320 row the wishes total 370, 50 too many, against a spare of 100, so each column
        // gives half its spare: 15, 5 and 30. In the 321 row 51 must go; the halves round down to
        // 15, 5 and 30, and the missing 1 comes from the third column.
        std::vector<int> expected;
    } cases[] = {
        {"room for all", {80, 170, 120}, {50, 160, 60}, 400, {80, 170, 120}},
        {"exactly the room", {80, 170, 120}, {50, 160, 60}, 370, {80, 170, 120}},
        // 100 too wide; spare 30, 10, 60: the third gives 60 % of it.
        {"shared by what is spare", {80, 170, 120}, {50, 160, 60}, 270, {50, 160, 60}},
        {"part of it", {80, 170, 120}, {50, 160, 60}, 320, {65, 165, 90}},
        {"rounding taken from the most spare", {81, 170, 121}, {50, 160, 60}, 321, {66, 165, 90}},
        {"too little room: the narrowest", {80, 170, 120}, {50, 160, 60}, 100, {50, 160, 60}},
        {"a narrow wish is widened", {80, 90, 120}, {50, 160, 60}, 1000, {80, 160, 120}},
    };
    for (const auto& c : cases) {
        TColumnFit fit(c.wanted);
        fit.SetMinimum(c.minimum);
        const std::vector<int> widths = fit.Fit(c.available);
        EXPECT_EQ(widths, c.expected) << c.what;
        EXPECT_EQ(fit.Wanted(), c.wanted) << c.what; // fitting keeps the wish
    }
    TColumnFit fit({80, 170});
    fit.SetWanted(1, 200);
    fit.SetWanted(5, 10); // no such column
    EXPECT_EQ(fit.Wanted(), (std::vector<int>{80, 200}));
}

} // namespace
