#pragma once

#include "ReviewsReport.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

// What the scores chart of "Оценки" draws: one line per operator over the weeks (the weekly
// average as a share of the maximum) and the floor's weekly average beside them. A floor of a
// hundred operators would be a hundred tangled lines, so at most kMaxLines operators are drawn:
// those chosen (the supervisor's selection in the weekly table), else all when they are few,
// else the ones with the lowest average over the period, who most need hearing.
struct TReviewChart
{
    static constexpr int kMaxLines = 8;

    struct TLine
    {
        int32_t OperatorNumber = 0;                 // 0: the floor's average
        std::vector<std::pair<int, double>> Points; // index into Weeks, share from 0 to 1
    };

    std::vector<QDate> Weeks; // Mondays, one after another, from the first week evaluated to the last
    std::vector<TLine> Lines; // the floor's first (when more than one operator was evaluated)
    int Operators = 0;        // operators evaluated in the period
    int Drawn = 0;            // operators drawn

    static TReviewChart Of(const TReviewsReport& report, const std::vector<int32_t>& chosen = {}, int cap = kMaxLines);
};
