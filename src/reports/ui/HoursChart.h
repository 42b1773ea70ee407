#pragma once

#include "HoursReport.h"

class QChart;

// The hours as a chart: the calls as bars on the left axis, the talk time in minutes as a line
// on the right one. The same chart goes into the window and into the PDF.
namespace HoursChart {

// Fills chart (clearing what it held) from the report.
void Fill(QChart& chart, const THoursReport& report);

} // namespace HoursChart
