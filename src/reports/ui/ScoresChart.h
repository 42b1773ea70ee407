#pragma once

#include "ReviewChart.h"

class QChart;

// The scores of "Оценки" as a chart: a line per operator drawn (points at the weeks evaluated)
// and the floor's average as a thicker dashed line, over the weeks by their Mondays, 0–100 %.
namespace ScoresChart {

// Fills chart (clearing what it held).
void Fill(QChart& chart, const TReviewChart& lines);

} // namespace ScoresChart
