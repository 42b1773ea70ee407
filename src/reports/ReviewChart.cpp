/*
 * The report's weekly rows are summed per operator and per Monday, then turned into lines over a
 * continuous run of weeks. The sums decide which operators are drawn when no usable choice is
 * given, and they supply the floor's line.
 */
#include "ReviewChart.h"

#include <algorithm>
#include <map>

TReviewChart TReviewChart::Of(const TReviewsReport& report, const std::vector<int32_t>& chosen, int cap)
{
    TReviewChart c;
    const auto& weeks = report.Weeks();
    if (weeks.empty())
        return c;
    QDate first = weeks.front().Monday;
    QDate last = first;
    // Per operator and for the floor: the sum of shares and the number of evaluations.
    std::map<int32_t, std::pair<double, int>> periods;
    std::map<QDate, std::pair<double, int>> floor;
    for (const auto& w : weeks) {
        first = std::min(first, w.Monday);
        last = std::max(last, w.Monday);
        auto& p = periods[w.OperatorNumber];
        // Average times count restores the week's sum of shares, so a week of ten evaluations
        // weighs ten times one with a single evaluation.
        p.first += w.AverageShare * w.Evaluations;
        p.second += w.Evaluations;
        auto& f = floor[w.Monday];
        f.first += w.AverageShare * w.Evaluations;
        f.second += w.Evaluations;
    }
    // Weeks without evaluations stay on the axis, so an index is a true distance in time; lines
    // simply have no point there.
    for (QDate d = first; d <= last; d = d.addDays(7))
        c.Weeks.push_back(d);
    const auto index = [&](const QDate& monday) { return int(first.daysTo(monday) / 7); };
    c.Operators = int(periods.size());

    std::vector<int32_t> drawn;
    // Numbers without evaluations, repeats and those beyond the cap are skipped.
    for (int32_t op : chosen)
        if (periods.count(op) && std::find(drawn.begin(), drawn.end(), op) == drawn.end() && int(drawn.size()) < cap)
            drawn.push_back(op);
    if (drawn.empty()) {
        std::vector<std::pair<double, int32_t>> byAverage;
        for (const auto& [op, p] : periods)
            byAverage.emplace_back(p.first / p.second, op);
        // Lowest average first; equal averages go by operator number.
        std::sort(byAverage.begin(), byAverage.end());
        for (size_t i = 0; i < byAverage.size() && int(i) < cap; ++i)
            drawn.push_back(byAverage[i].second);
        std::sort(drawn.begin(), drawn.end());
    }
    c.Drawn = int(drawn.size());
    // With one operator the floor's line would repeat theirs.
    if (c.Operators > 1) {
        TLine all;
        for (const auto& [monday, f] : floor)
            all.Points.emplace_back(index(monday), f.first / f.second);
        c.Lines.push_back(std::move(all));
    }
    for (int32_t op : drawn) {
        TLine line;
        line.OperatorNumber = op;
        for (const auto& w : weeks)
            if (w.OperatorNumber == op)
                line.Points.emplace_back(index(w.Monday), w.AverageShare);
        std::sort(line.Points.begin(), line.Points.end());
        c.Lines.push_back(std::move(line));
    }
    return c;
}
