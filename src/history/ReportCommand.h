#pragma once

#include "HistoryQueries.h"
#include "HistorySettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// zol-report without its process: the command line, the question, the output.
//   zol-report [--settings FILE | --database FILE] KIND [--from T] [--to T] [--operator N]
//              [--workstation N] [--format csv|json]
// KIND: holdings, presence, recordings, intercom, actions, operators, alerts, reviews. T: YYYY-MM-DD or
// YYYY-MM-DDTHH:MM[:SS], local time; a --to of a date alone takes that whole day.
class TReportCommand
{
public:
    static constexpr int kOk = 0;
    static constexpr int kBadUse = 2;

    struct Arguments
    {
        QString Kind;
        QString SettingsFile;
        QString DatabaseFile;
        HistoryFilter Filter;
        bool Json = false;
    };

    // Nothing, with error set, for arguments it does not understand.
    static std::optional<Arguments> Parse(const QStringList& args, QString* error);
    // T as the command line gives it; endOfDay: a date alone means the day's end.
    static QDateTime ParseTime(const QString& text, bool endOfDay);
    // ISO 8601 in local time with the offset, empty for none.
    static QString FormatTime(const QDateTime& t);

    // The text of the answer, or nothing with error set (the database cannot be read).
    static std::optional<QByteArray> Answer(IHistoryQueries& queries, const Arguments& args, QString* error);

    // The whole program: settingsFor(file) gives the history settings of a settings file (an
    // empty name: the program's own). Writes the answer to out, messages to err.
    static int Run(const QStringList& args,
                   const std::function<THistorySettings(const QString& settingsFile)>& settingsFor,
                   const std::function<void(const QByteArray&)>& out, const std::function<void(const QString&)>& err);

    static QString Usage();
};
