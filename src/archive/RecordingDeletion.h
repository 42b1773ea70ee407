#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

struct TWorkControl;

// The deletion of some listed recordings, file by file, on a worker thread, with a report for each
// file: deleted, failed (with its errno) or not tried (cancelled before it). The names come from
// the list alone: no file is looked at for a row that is going.
class TRecordingDeletion
{
public:
    struct TItem
    {
        int Row = -1; // in the list it was chosen from
        QByteArray NativePath;
        QString Name; // as shown and logged
    };
    struct TReport
    {
        TItem Item;
        bool Tried = false;
        bool Deleted = false;
        int ErrorCode = 0;
    };

    TRecordingDeletion(QByteArray nativeDir, std::vector<TItem> items);

    // On the worker: deletes the files one after another until done or cancelled.
    void Run(TWorkControl& control);

    const std::vector<TReport>& Reports() const { return m_reports; }
    // The rows whose files are gone, ascending as chosen.
    std::vector<int> DeletedRows() const;
    // For the window's log: two lines and a blank one for each file that could not be deleted.
    QStringList ErrorLines() const;
    bool AnyFailed() const;

private:
    QByteArray m_dir;
    std::vector<TReport> m_reports;
};
