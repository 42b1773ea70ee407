/*
 * Maps each companion file to the rows that use it, and releases it for deletion only when all
 * those rows are gone and no Keep vetoes it.
 */
#include "CompanionFiles.h"

#include <QFile>

#include <algorithm>

void TCompanionFiles::Add(int row, const QByteArray& nativePath)
{
    if (nativePath.isEmpty())
        return;
    auto [it, added] = m_owners.try_emplace(nativePath);
    it->second.insert(row);
    if (added)
        m_order.push_back(nativePath);
}

void TCompanionFiles::Keep(const QByteArray& nativePath)
{
    m_kept.insert(nativePath);
}

std::vector<TRecordingDeletion::TItem> TCompanionFiles::ToDelete(const std::vector<int>& deletedRows) const
{
    const std::set<int> gone(deletedRows.begin(), deletedRows.end());
    std::vector<TRecordingDeletion::TItem> items;
    for (const QByteArray& path : m_order) {
        if (m_kept.count(path))
            continue;
        const std::set<int>& owners = m_owners.at(path);
        // A file of rows 2 and 5 stays when only 2 was deleted. Add puts in a row with each path,
        // so the set is never empty here.
        if (!std::all_of(owners.begin(), owners.end(), [&](int row) { return gone.count(row) > 0; }))
            continue;
        items.push_back(TRecordingDeletion::TItem{-1, path, QFile::decodeName(path.mid(path.lastIndexOf('/') + 1))});
    }
    return items;
}
