#pragma once

#include "RecordingDeletion.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <set>
#include <vector>

// Files that go with recordings (their screens): each with the rows of the recordings it goes
// with, and whether a recording that is not going needs it too. Only such a file whose every
// recording has gone is deleted with them, so a screen is never lost while a recording of it stays.
class TCompanionFiles
{
public:
    // The file at nativePath goes with the recording at row (one of those to delete).
    void Add(int row, const QByteArray& nativePath);
    // A recording that stays goes with the file too.
    void Keep(const QByteArray& nativePath);
    bool Empty() const { return m_owners.empty(); }
    // The files listed, once each, in the order first added.
    std::vector<QByteArray> Files() const { return m_order; }
    // The files to delete once the recordings at deletedRows are gone, each named for the log by
    // its file name (the bytes decoded).
    std::vector<TRecordingDeletion::TItem> ToDelete(const std::vector<int>& deletedRows) const;

private:
    std::map<QByteArray, std::set<int>> m_owners;
    std::set<QByteArray> m_kept;
    std::vector<QByteArray> m_order;
};
