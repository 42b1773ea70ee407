#pragma once

#include "BoardModel.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// In which order and under which headers the board shows its tiles: a sort, a filter typed by
// the supervisor and the groups of the settings. It only reads the model; the window draws what
// it decides. A new order is taken at most once per kMinInterval of the model's clock, so a busy
// floor does not shuffle the tiles under the supervisor's eyes; a change of sort, filter, groups
// or of the workstations listed takes effect at once.
class TBoardOrder
{
public:
    static constexpr int64_t kMinInterval = 1000;

    enum class Sort { Workstation, LongestCall, LongestIdle, Name };
    // The settings' words for the sorts ([Board] Sort=...), in the order of the choice.
    static QString SortKey(Sort sort);
    static Sort SortFromKey(const QString& key); // unknown: by workstation

    // "Справочная:1-20,45": a name, then workstation numbers and ranges.
    struct GroupSpec
    {
        QString Name;
        std::vector<std::pair<int32_t, int32_t>> Ranges;
        bool Contains(int32_t workstation) const;
    };
    // Nothing for a value without a name or without one valid number or range.
    static std::optional<GroupSpec> ParseGroup(const QString& value);

    // A header and its tiles (indices into the model's tiles, in the order shown). Without
    // groups there is one section with an empty name.
    struct Section
    {
        QString Name;
        bool Others = false; // the workstations of no group
        std::vector<int> Tiles;
        int Present = 0;
        int Holding = 0;
        int Idle = 0; // present without a line
    };

    void SetSort(Sort sort);
    Sort CurrentSort() const { return m_sort; }
    void SetFilter(const QString& text);
    const QString& Filter() const { return m_filter; }
    void SetGroups(std::vector<GroupSpec> groups);
    const std::vector<GroupSpec>& Groups() const { return m_groups; }

    // Orders the tiles again when due or when tilesChanged; true when the order or the sections'
    // figures changed.
    bool Update(const TBoardModel& model, bool tilesChanged);
    const std::vector<Section>& Sections() const { return m_sections; }
    // The tiles shown, in order, across the sections.
    std::vector<int> Shown() const;
    // Whether a tile passes the filter: its number, its operator's number or name contains it.
    static bool Matches(const TBoardModel::Tile& tile, const QString& filter);
    // The sorted order of the given tiles.
    static void SortTiles(const TBoardModel& model, Sort sort, std::vector<int>& tiles);

private:
    void Rebuild(const TBoardModel& model);

    Sort m_sort = Sort::Workstation;
    QString m_filter;
    std::vector<GroupSpec> m_groups;
    std::vector<Section> m_sections;
    bool m_dirty = true;
    bool m_built = false;
    int64_t m_lastBuilt = 0;
};
