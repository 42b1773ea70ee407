/*
 * Shrinks columns to a given room: each starts at the larger of its wanted and minimum width, and
 * the excess is shared out by what each has above its minimum. m_wanted and m_minimum keep the
 * same length, so Fit can index both by column.
 */
#include "ColumnFit.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

TColumnFit::TColumnFit(std::vector<int> wanted) : m_wanted(std::move(wanted)), m_minimum(m_wanted.size(), 0) {}

void TColumnFit::SetWanted(int column, int width)
{
    if (column >= 0 && column < int(m_wanted.size()))
        m_wanted[size_t(column)] = std::max(width, 0);
}

void TColumnFit::SetMinimum(std::vector<int> minimum)
{
    minimum.resize(m_wanted.size(), 0);
    m_minimum = std::move(minimum);
}

std::vector<int> TColumnFit::Fit(int available) const
{
    std::vector<int> widths(m_wanted.size());
    int64_t total = 0;
    int64_t spare = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        widths[c] = std::max(m_wanted[c], m_minimum[c]);
        total += widths[c];
        spare += widths[c] - m_minimum[c];
    }
    const int64_t excess = total - std::max(available, 0);
    // No spare must end it here too, as spare is the divisor below.
    if (excess <= 0 || spare <= 0)
        return widths;
    if (excess >= spare)
        return m_minimum;
    // Each column gives in proportion to what it has to spare; the pixels left by rounding down
    // come from the columns with the most to spare.
    int64_t taken = 0;
    for (size_t c = 0; c < widths.size(); ++c) {
        // Wanted 100, 60 and 50 with minimums of 40 in a room of 170: excess 40, spare 90, so they
        // give 26, 8 and 4; the two pixels still missing come from the first two columns, leaving
        // 73, 51 and 46.
        const int64_t give = (widths[c] - m_minimum[c]) * excess / spare;
        widths[c] -= int(give);
        taken += give;
    }
    std::vector<size_t> order(widths.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return widths[a] - m_minimum[a] > widths[b] - m_minimum[b]; });
    for (size_t i = 0; taken < excess && i < order.size(); ++i) {
        if (widths[order[i]] > m_minimum[order[i]]) {
            --widths[order[i]];
            ++taken;
        }
        if (i + 1 == order.size() && taken < excess)
            i = size_t(-1);
    }
    return widths;
}
