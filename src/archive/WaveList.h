#pragma once

#include "RecordingFigures.h"
#include "WaveFilter.h"
#include "WorkControl.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <optional>
#include <vector>

// Every recording of one archive directory: the full path of each entry whose name ends with
// ".wav" (without regard to case; subdirectories are not searched), sorted by name without
// regard to case, so the list reads the same on every file system. The directory is read once.
// Each entry keeps the bytes the directory gave for its name: every file operation uses those,
// while the text (with replacement characters for a name that is not valid UTF-8) is for showing.
class TWaveList
{
public:
    // dir is the archive directory; a missing final "/" is supplied. A directory that does not
    // exist or cannot be read gives an empty list.
    explicit TWaveList(const QString& dir);
    virtual ~TWaveList() = default;

    const QString& Dir() const { return m_dir; }
    const QStringList& Files() const { return m_files; }
    const QList<QByteArray>& NativeFiles() const { return m_native; }
    const QByteArray& NativeDir() const { return m_nativeDir; }

protected:
    QString m_dir;
    QByteArray m_nativeDir;
    QStringList m_files;
    QList<QByteArray> m_native; // parallel to m_files
};

// Reads the length of a recording in milliseconds; nullopt when its header cannot be read.
using TDurationReader = std::function<std::optional<int64_t>(const QByteArray& nativePath)>;
// A recording's figures for the analysis criteria; without one the file is analysed there.
using TFiguresReader = std::function<std::optional<TRecordingFigures>(const QByteArray& nativePath)>;

// Whether one recording passes the filter. A name without a readable time stamp fails a date or
// time criterion and leaves the reason in *timeError (when given and still empty).
bool MatchesFilter(const TWaveFilter& filter, const QString& fullPath, const QByteArray& nativePath,
                   const TDurationReader& durations, QString* timeError = nullptr, const TFiguresReader& figures = {});

struct TWaveMatch
{
    QString Path;          // for showing
    int Index = 0;         // position of Path in Files()
    QByteArray NativePath; // the entry itself
};

// The columns by which the matches can be ordered; all of them come from the names alone.
enum class TWaveSortKey { Name, Operator, RecordTime, CallerNumber, DialledNumber, Forms };

// The recordings that pass a filter. Without a filter nothing matches.
class TFilteredWaveList : public TWaveList
{
public:
    TFilteredWaveList(const QString& dir, const std::optional<TWaveFilter>& filter, TDurationReader durations = {},
                      TWorkControl* control = nullptr, TFiguresReader figures = {});

    const std::optional<TWaveFilter>& Filter() const { return m_filter; }
    const QList<TWaveMatch>& Matches() const { return m_matches; }
    int MatchCount() const { return int(m_matches.size()); }

    // The first name whose time stamp could not be read while a date or time criterion was on,
    // and why; such names are left out of the matches, the others are listed.
    struct TNameError
    {
        QString FileName; // the whole name, extension included, so "..wav" reads as itself
        QString Text;
    };
    const std::optional<TNameError>& NameError() const { return m_nameError; }

    struct TDeleteResult
    {
        bool Deleted = false;
        int ErrorCode = 0; // errno of the failed deletion
    };
    // Deletes the file of match `position` (a symbolic link is removed itself, never its target).
    // Deleted, or already gone: the match leaves Matches and its entry leaves Files, and the
    // stored indexes above it move down by one. Any other failure changes nothing.
    TDeleteResult DeleteMatch(int position);
    // Removes one directory entry by the bytes of its path, which must name an entry directly in
    // nativeDir. "Already gone" is success: the path is the very entry that was listed, so no
    // other file can be meant. Safe on any thread.
    static TDeleteResult UnlinkEntry(const QByteArray& nativeDir, const QByteArray& nativePath);
    // Drops the matches at the given positions (ascending, no repeats) and their entries from
    // Files in one pass.
    void RemoveMatches(const std::vector<int>& positions);

    // Reorders the matches (stable; name order among equals) and returns, for each new position,
    // the position the match had before.
    std::vector<int> SortMatches(TWaveSortKey key, bool descending);

private:
    std::optional<TWaveFilter> m_filter;
    QList<TWaveMatch> m_matches;
    std::optional<TNameError> m_nameError;
};
