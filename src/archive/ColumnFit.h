#pragma once

#include <vector>

// The archive list's column widths: the widths wanted (built in, from the settings, or dragged by
// the supervisor) and the narrowest each column may be shown. Fit gives widths that fill no more
// than the room there is, taking first from the columns with the most to spare above their
// narrowest and never going below it; a column narrower than its narrowest is widened to it,
// whatever was wanted (so the length column always holds "01:00:00.000").
class TColumnFit
{
public:
    explicit TColumnFit(std::vector<int> wanted);

    const std::vector<int>& Wanted() const { return m_wanted; }
    void SetWanted(int column, int width);
    void SetMinimum(std::vector<int> minimum);
    std::vector<int> Fit(int available) const;

private:
    std::vector<int> m_wanted;
    std::vector<int> m_minimum;
};
