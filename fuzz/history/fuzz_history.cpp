// What the history reads from outside: the records of the outbox (bytes in a file the user
// may have damaged) and zol-report's command line.
#include "HistoryRecord.h"
#include "ReportCommand.h"

#include <QByteArray>
#include <QStringList>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto r = THistoryRecord::Deserialize(bytes)) {
        // A record that reads back is written back to the same bytes' meaning.
        const auto again = THistoryRecord::Deserialize(r->Serialize());
        if (!again || again->Serialize() != r->Serialize())
            __builtin_trap();
    }
    QString error;
    const QStringList args = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    (void)TReportCommand::Parse(args, &error);
    for (const QString& a : args) {
        (void)TReportCommand::ParseTime(a, false);
        (void)TReportCommand::ParseTime(a, true);
    }
    return 0;
}
