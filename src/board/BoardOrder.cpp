/*
 * Arranges the model's tiles into sections by group, narrows them by the filter and sorts each
 * section. The setters just store their value and raise a dirty flag; Update decides whether a
 * rebuild is due and reports whether the result differs from the last one. Sections hold indices
 * into the model's tiles, so they fit the tile list as it stood at the last rebuild, and Update
 * has to be told when that list changes.
 */
#include "BoardOrder.h"

#include <algorithm>

namespace {

// Read in both directions, by SortKey and SortFromKey. The first entry is also the word SortKey
// returns for a value the table lacks.
constexpr std::pair<TBoardOrder::Sort, const char*> kSortKeys[] = {
    {TBoardOrder::Sort::Workstation, "workstation"},
    {TBoardOrder::Sort::LongestCall, "longest_call"},
    {TBoardOrder::Sort::LongestIdle, "longest_idle"},
    {TBoardOrder::Sort::Name, "name"},
};

// Names in alphabetical order whatever the case and whatever the locale the program runs in: Ё
// with Е, as in the floor's lists.
QString NameKey(const QString& name)
{
    QString key = name.toCaseFolded();
    // Case folding has already made the letter small, so one replacement covers both cases.
    key.replace(QChar(0x0451), QChar(0x0435));
    return key;
}

} // namespace

QString TBoardOrder::SortKey(Sort sort)
{
    for (const auto& [s, key] : kSortKeys)
        if (s == sort)
            return QString::fromLatin1(key);
    return QString::fromLatin1(kSortKeys[0].second);
}

TBoardOrder::Sort TBoardOrder::SortFromKey(const QString& key)
{
    // Spaces around the word and its case do not matter, so " Name " gives the sort by name.
    for (const auto& [s, k] : kSortKeys)
        if (key.trimmed().compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return s;
    return Sort::Workstation;
}

bool TBoardOrder::GroupSpec::Contains(int32_t workstation) const
{
    // Both ends belong to the range; a single number is stored as a range from itself to itself.
    for (const auto& [from, to] : Ranges)
        if (workstation >= from && workstation <= to)
            return true;
    return false;
}

std::optional<TBoardOrder::GroupSpec> TBoardOrder::ParseGroup(const QString& value)
{
    // The last colon separates, so a name may contain colons: "A:B:1-20, 45" gives the name "A:B"
    // with the ranges 1-20 and 45-45. No colon, or one at the very start, leaves no name.
    const qsizetype colon = value.lastIndexOf(u':');
    if (colon <= 0)
        return std::nullopt;
    GroupSpec g;
    g.Name = value.left(colon).trimmed();
    if (g.Name.isEmpty())
        return std::nullopt;
    // A part that does not parse is skipped and the others still count: in "X:0,7-3,5" the 0 is
    // not positive and 7-3 runs backwards, which leaves 5.
    for (const QString& part : value.mid(colon + 1).split(u',', Qt::SkipEmptyParts)) {
        const QStringList ends = part.trimmed().split(u'-');
        bool ok1 = false;
        bool ok2 = false;
        if (ends.size() == 1) {
            const int n = ends[0].trimmed().toInt(&ok1);
            if (ok1 && n > 0)
                g.Ranges.emplace_back(n, n);
        } else if (ends.size() == 2) {
            const int from = ends[0].trimmed().toInt(&ok1);
            const int to = ends[1].trimmed().toInt(&ok2);
            if (ok1 && ok2 && from > 0 && to >= from)
                g.Ranges.emplace_back(from, to);
        }
    }
    if (g.Ranges.empty())
        return std::nullopt;
    return g;
}

void TBoardOrder::SetSort(Sort sort)
{
    // Or-ed in, so an earlier change that Update has not yet taken is not lost when this one
    // changes nothing.
    m_dirty |= sort != m_sort;
    m_sort = sort;
}

void TBoardOrder::SetFilter(const QString& text)
{
    const QString t = text.trimmed();
    m_dirty |= t != m_filter;
    m_filter = t;
}

void TBoardOrder::SetGroups(std::vector<GroupSpec> groups)
{
    m_groups = std::move(groups);
    // The groups are not compared with the old ones: setting equal groups also leads to a rebuild.
    m_dirty = true;
}

bool TBoardOrder::Matches(const TBoardModel::Tile& tile, const QString& filter)
{
    if (filter.isEmpty())
        return true;
    // Numbers match by any part of their digits, so the filter "12" also finds workstation 112.
    return QString::number(tile.Number).contains(filter) || QString::number(tile.OperatorNumber).contains(filter) ||
           tile.OperatorName.contains(filter, Qt::CaseInsensitive);
}

void TBoardOrder::SortTiles(const TBoardModel& model, Sort sort, std::vector<int>& tiles)
{
    const QList<TBoardModel::Tile>& all = model.Tiles();
    // Keys are read once: the times move while sorting.
    std::vector<int64_t> key(size_t(all.size()), 0);
    // The keys are indexed by tile, not by position in the list being sorted, so the comparison
    // can look them up from the tile index it gets.
    if (sort == Sort::LongestCall || sort == Sort::LongestIdle)
        for (int i : tiles)
            key[size_t(i)] =
                sort == Sort::LongestCall ? model.LongestHeldFor(all[i].Number) : model.IdleFor(all[i].Number);
    auto byNumber = [&](int a, int b) { return all[a].Number < all[b].Number; };
    std::stable_sort(tiles.begin(), tiles.end(), [&](int a, int b) {
        switch (sort) {
        case Sort::Workstation:
            return byNumber(a, b);
        case Sort::LongestCall:
        case Sort::LongestIdle:
            // The longest time comes first; equal times, such as the 0 of all workstations without
            // a call, fall back to the number, which keeps their order steady.
            if (key[size_t(a)] != key[size_t(b)])
                return key[size_t(a)] > key[size_t(b)];
            return byNumber(a, b);
        case Sort::Name: {
            const int c = QString::compare(NameKey(all[a].OperatorName), NameKey(all[b].OperatorName));
            return c != 0 ? c < 0 : byNumber(a, b);
        }
        }
        return byNumber(a, b);
    });
}

bool TBoardOrder::Update(const TBoardModel& model, bool tilesChanged)
{
    const int64_t now = model.Now();
    // Only the times and the groups' figures move by themselves: the rest waits for a change.
    const bool moving = m_sort == Sort::LongestCall || m_sort == Sort::LongestIdle || !m_groups.empty();
    // With the last rebuild at 5000, a sort by time waits at 5600 and runs at 6000. With a sort by
    // number or name and no groups, time alone does not lead to a rebuild.
    if (!m_dirty && !tilesChanged && m_built && (!moving || now - m_lastBuilt < kMinInterval))
        return false;
    const std::vector<Section> old = std::move(m_sections);
    Rebuild(model);
    m_lastBuilt = now;
    m_built = true;
    m_dirty = false;
    auto same = [](const Section& a, const Section& b) {
        // Tiles are compared as indices, so new content in a tile that keeps its place does not
        // count as a change here.
        return a.Name == b.Name && a.Tiles == b.Tiles && a.Present == b.Present && a.Holding == b.Holding &&
               a.Idle == b.Idle;
    };
    return !std::equal(old.begin(), old.end(), m_sections.begin(), m_sections.end(), same);
}

void TBoardOrder::Rebuild(const TBoardModel& model)
{
    const QList<TBoardModel::Tile>& all = model.Tiles();
    m_sections.clear();
    const size_t groups = m_groups.size();
    // One section more than there are groups: the search below ends at index groups when no group
    // contains the workstation, so that section takes the rest, or everything when there are no
    // groups.
    m_sections.resize(groups + 1);
    for (size_t g = 0; g < groups; ++g)
        m_sections[g].Name = m_groups[g].Name;
    m_sections[groups].Others = groups > 0;
    for (int i = 0; i < all.size(); ++i) {
        const TBoardModel::Tile& t = all[i];
        // A workstation named by two groups shows in the first.
        size_t g = 0;
        while (g < groups && !m_groups[g].Contains(t.Number))
            ++g;
        Section& s = m_sections[g];
        // The figures count the whole group; the filter narrows only the tiles shown.
        if (!t.Away) {
            // Present is the sum of Holding and Idle; an away tile may be shown in the section but
            // is in none of the three.
            ++s.Present;
            if (model.Holds(t.Number))
                ++s.Holding;
            else
                ++s.Idle;
        }
        if (Matches(t, m_filter))
            s.Tiles.push_back(i);
    }
    for (Section& s : m_sections)
        SortTiles(model, m_sort, s.Tiles);
    // An empty "others" goes; named groups stay, so their headers do not come and go.
    if (groups > 0 && m_sections.back().Tiles.empty() && m_sections.back().Present == 0)
        m_sections.pop_back();
}

std::vector<int> TBoardOrder::Shown() const
{
    std::vector<int> out;
    // Each tile belongs to one section, so no index appears twice.
    for (const Section& s : m_sections)
        out.insert(out.end(), s.Tiles.begin(), s.Tiles.end());
    return out;
}
