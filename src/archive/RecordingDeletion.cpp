/*
 * Makes one report for each chosen item and fills the reports in as Run unlinks the files in their
 * order. The remaining methods derive rows, log lines and the failure flag from those reports. No
 * lock guards them, so they are to be read once Run has returned.
 */
#include "RecordingDeletion.h"

#include "ArchiveErrorText.h"
#include "WaveList.h"

#include <utility>

TRecordingDeletion::TRecordingDeletion(QByteArray nativeDir, std::vector<TItem> items) : m_dir(std::move(nativeDir))
{
    m_reports.reserve(items.size());
    // Starts as not tried, which is how files stay that a cancelled run does not reach.
    for (TItem& item : items)
        m_reports.push_back(TReport{std::move(item), false, false, 0});
}

void TRecordingDeletion::Run(TWorkControl& control)
{
    control.Total = int64_t(m_reports.size());
    int64_t done = 0;
    for (TReport& r : m_reports) {
        // Looked at between files, so a deletion already begun is completed and reported.
        if (control.Cancel)
            break;
        const TFilteredWaveList::TDeleteResult result = TFilteredWaveList::UnlinkEntry(m_dir, r.Item.NativePath);
        r.Tried = true;
        r.Deleted = result.Deleted;
        r.ErrorCode = result.ErrorCode;
        control.Done = ++done;
    }
}

std::vector<int> TRecordingDeletion::DeletedRows() const
{
    std::vector<int> rows;
    for (const TReport& r : m_reports)
        if (r.Deleted)
            rows.push_back(r.Item.Row);
    return rows;
}

QStringList TRecordingDeletion::ErrorLines() const
{
    QStringList lines;
    // Files that were not tried are left out, as a cancelled run is not an error.
    for (const TReport& r : m_reports)
        if (r.Tried && !r.Deleted)
            lines << QStringLiteral("Запись: ") + r.Item.Name
                  << QStringLiteral("Ошибка удаления: ") + ArchiveErrorText(r.ErrorCode) << QString();
    return lines;
}

bool TRecordingDeletion::AnyFailed() const
{
    for (const TReport& r : m_reports)
        if (r.Tried && !r.Deleted)
            return true;
    return false;
}
