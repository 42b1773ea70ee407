/*
 * Checks the report files byte by byte or cell by cell: one small table with awkward texts goes
 * through the CSV and the XLSX writer, and the expected results are spelled out by hand. The XLSX
 * is unpacked with the unzip program and read back as XML, so the check does not lean on the
 * writer's own code. Saving is tested apart from both formats, with a prompt and a writer supplied
 * by the test, to see what is left on disk after each outcome.
 */
#include "CsvExport.h"
#include "ReportFile.h"
#include "XlsxExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

// Names with the separator, quotes, a line break and spaces at the ends: each must survive.
TReportTable SmallTable()
{
    TReportTable t;
    t.Title = QStringLiteral("Операторы");
    t.Columns = {QStringLiteral("Оператор"), QStringLiteral("Имя"), QStringLiteral("Время"),
                 QStringLiteral("Занятость")};
    t.Rows.push_back({TReportCell::Count(7), TReportCell::Of(QStringLiteral("Иванова; ст.")), TReportCell::Duration(65),
                      TReportCell::Share(0.5)});
    // 0.8534 tells the formats apart: CSV shows it rounded as 85,3 %, while the sheet must keep
    // the full value.
    t.Rows.push_back({TReportCell::Count(12), TReportCell::Of(QStringLiteral("Петрова \"Маша\"")),
                      TReportCell::Duration(3600), TReportCell::Share(0.8534)});
    t.Rows.push_back({TReportCell::Count(30), TReportCell::Of(QStringLiteral("две\nстроки")), TReportCell::Duration(0),
                      TReportCell::Share(0)});
    t.Rows.push_back({TReportCell::Count(31), TReportCell::Of(QStringLiteral(" Орлов ")), TReportCell::Duration(1),
                      TReportCell::Share(1)});
    // The time is the true sum, 65 + 3600 + 0 + 1, but the share is neither sum nor mean of the
    // rows, so it shows that totals are written as given.
    t.Totals = {TReportCell::Of(QStringLiteral("Итого")), TReportCell::Of(QString()), TReportCell::Duration(3666),
                TReportCell::Share(0.25)};
    return t;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that can't be opened reads as empty, so a missing file has to be checked with
    // exists() instead.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(CsvExport, BomSemicolonsQuotingAndCrLfAsRussianSpreadsheetsRead)
{
    // Quotes appear only around texts with a semicolon, a quote, a line break or spaces at the
    // ends, and inner quotes are doubled. The break inside a name stays a bare LF while rows end
    // in CR LF. The empty total is simply nothing between two semicolons.
    const QByteArray expected = "\xEF\xBB\xBF"
                                "Оператор;Имя;Время;Занятость\r\n"
                                "7;\"Иванова; ст.\";0:01:05;50,0 %\r\n"
                                "12;\"Петрова \"\"Маша\"\"\";1:00:00;85,3 %\r\n"
                                "30;\"две\nстроки\";0:00:00;0,0 %\r\n"
                                "31;\" Орлов \";0:00:01;100,0 %\r\n"
                                "Итого;;1:01:06;25,0 %\r\n";
    EXPECT_EQ(CsvExport::Bytes(SmallTable()), expected);

    // No rows and no totals: the header alone.
    TReportTable empty;
    empty.Columns = {QStringLiteral("Час")};
    EXPECT_EQ(CsvExport::Bytes(empty), QByteArray("\xEF\xBB\xBF"
                                                  "Час\r\n"));
}

namespace {

// Cells of the first sheet by reference ("B3"): shared strings resolved, numbers as text.
QMap<QString, QString> SheetCells(const QString& xlsx)
{
    // Prints one member of the archive to standard output. If that fails the output is empty, the
    // XML reader stops with an error, and the cells come out missing rather than the helper
    // failing.
    auto unzip = [&](const char* member) {
        QProcess p;
        p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), xlsx, QLatin1String(member)});
        p.waitForFinished(10000);
        return p.readAllStandardOutput();
    };
    // Filled in document order, because cells refer to shared strings by their position, counted
    // from zero.
    QStringList shared;
    QXmlStreamReader s(unzip("xl/sharedStrings.xml"));
    QString current;
    bool inSi = false;
    while (!s.atEnd()) {
        s.readNext();
        // One shared string may be split into several text runs, so the pieces are joined until
        // the item closes.
        if (s.isStartElement() && s.name() == QLatin1String("si"))
            inSi = true, current.clear();
        else if (s.isStartElement() && s.name() == QLatin1String("t") && inSi)
            current += s.readElementText();
        else if (s.isEndElement() && s.name() == QLatin1String("si"))
            shared << current, inSi = false;
    }
    QMap<QString, QString> cells;
    QXmlStreamReader x(unzip("xl/worksheets/sheet1.xml"));
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("c")) {
            // The reference and type are kept for the value element that follows inside the cell.
            ref = x.attributes().value(QLatin1String("r")).toString();
            type = x.attributes().value(QLatin1String("t")).toString();
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            // For type "s" the value is an index into the shared strings: "0" means the first one.
            // An index out of range gives an empty text.
            cells[ref] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
        } else if (x.isStartElement() && x.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
            // Texts may also stand in the cell itself; both forms are accepted, so the test does
            // not tie the writer to either.
            cells[ref] = x.readElementText();
        }
    }
    return cells;
}

} // namespace

TEST(XlsxExport, TheSheetHoldsTheTitleColumnsFiguresAndTotals)
{
    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        GTEST_SKIP() << "unzip is not installed (scripts/setup installs it)";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("operators.xlsx"));
    // An empty string means success; otherwise the returned text is the reason.
    ASSERT_EQ(XlsxExport::Write(path, SmallTable()), QString());
    // An XLSX file is a ZIP archive, which begins with these two letters.
    EXPECT_TRUE(ReadAll(path).startsWith("PK"));
    const QMap<QString, QString> c = SheetCells(path);
    // Row 1 is the title, row 2 the column names, rows 3 to 6 the data and row 7 the totals, so
    // nothing may stand in row 8.
    EXPECT_EQ(c.value(QStringLiteral("A1")), QStringLiteral("Операторы"));
    EXPECT_EQ(c.value(QStringLiteral("A2")), QStringLiteral("Оператор"));
    EXPECT_EQ(c.value(QStringLiteral("D2")), QStringLiteral("Занятость"));
    EXPECT_EQ(c.value(QStringLiteral("A3")), QStringLiteral("7"));
    EXPECT_EQ(c.value(QStringLiteral("B3")), QStringLiteral("Иванова; ст."));
    EXPECT_EQ(c.value(QStringLiteral("B4")), QStringLiteral("Петрова \"Маша\""));
    // Times are fractions of a day, so the spreadsheet sums them: one hour is 1/24.
    EXPECT_NEAR(c.value(QStringLiteral("C4")).toDouble(), 1.0 / 24.0, 1e-12);
    EXPECT_NEAR(c.value(QStringLiteral("C3")).toDouble(), 65.0 / 86400.0, 1e-12);
    // A share is stored as the fraction itself, not as 85.34.
    EXPECT_NEAR(c.value(QStringLiteral("D4")).toDouble(), 0.8534, 1e-12);
    EXPECT_EQ(c.value(QStringLiteral("A7")), QStringLiteral("Итого"));
    EXPECT_NEAR(c.value(QStringLiteral("C7")).toDouble(), 3666.0 / 86400.0, 1e-12);
    EXPECT_FALSE(c.contains(QStringLiteral("B7"))); // an empty text is no cell
    EXPECT_FALSE(c.contains(QStringLiteral("A8")));

    // A folder that does not exist: a reason, no crash.
    EXPECT_NE(XlsxExport::Write(dir.filePath(QStringLiteral("no/such/x.xlsx")), SmallTable()), QString());
}

TEST(ReportFile, ReplacesAnExistingFileOnlyWhenAllowedAndNeverHalfWritten)
{
    // Each case gives the state before, how the prompt and the writer behave, and what must be
    // seen afterwards.
    const struct
    {
        const char* name;
        bool exists;
        bool answer;  // the prompt's answer
        bool writeOk; // the writer succeeds
        ReportFile::Status status;
        bool asked;
        const char* content; // the file's content afterwards; null: no file
    } cases[] = {
        {"a new file is written without asking", false, false, true, ReportFile::Status::Written, false, "new"},
        {"an existing file, the user says no", true, false, true, ReportFile::Status::Declined, true, "old"},
        {"an existing file, the user says yes", true, true, true, ReportFile::Status::Written, true, "new"},
        {"the writer fails over an old file", true, true, false, ReportFile::Status::Failed, true, "old"},
        {"the writer fails, no file before", false, true, false, ReportFile::Status::Failed, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so no file of an earlier case can be taken for an existing
        // one.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("report.csv"));
        if (c.exists) {
            // The inner block closes the file, so "old" is on disk before Save() looks at it.
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old");
        }
        int asked = 0;
        const ReportFile::Result r = ReportFile::Save(
            path,
            [&](const QString& p) {
                ++asked;
                EXPECT_EQ(p, path);
                return c.answer;
            },
            [&](const QString& to) {
                QFile f(to);
                EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                // A failing writer leaves a partial "ne" behind. That the old content survives
                // shows that unfinished output never reaches the target.
                f.write(c.writeOk ? "new" : "ne");
                return c.writeOk ? QString() : QStringLiteral("disk full");
            });
        EXPECT_EQ(r.State, c.status);
        // With no file before, the prompt must stay silent, whatever it would have answered.
        EXPECT_EQ(asked, c.asked ? 1 : 0);
        if (c.content) {
            EXPECT_EQ(ReadAll(path), QByteArray(c.content));
        } else {
            EXPECT_FALSE(QFileInfo::exists(path));
        }
        // No temporary file is left beside it.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), c.content ? 1 : 0);
        if (r.State == ReportFile::Status::Written) {
            // A written report must not be readable by the group or by others.
            EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0);
        }
    }
    // A folder in the way is a failure, never a prompt.
    QTemporaryDir dir;
    int asked = 0;
    // Both callbacks would agree: the prompt counts and says yes, and the writer reports success
    // without writing. The failure can therefore come only from Save() itself.
    const ReportFile::Result r = ReportFile::Save(
        dir.path(), [&](const QString&) { return ++asked, true; }, [](const QString&) { return QString(); });
    EXPECT_EQ(r.State, ReportFile::Status::Failed);
    EXPECT_EQ(asked, 0);
}
