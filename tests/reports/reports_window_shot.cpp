// Pictures of the reports window over a month of a floor of 127 operators, one per tab, for a
// person to look at: reports_window_shot DIR WIDTH HEIGHT.
#include "FakeHistory.h"
#include "PeriodPicker.h"
#include "ReportsWindow.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    InitMessageTable();
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    const int width = argc > 2 ? atoi(argv[2]) : 1024;
    const int height = argc > 3 ? atoi(argv[3]) : 768;
    // Declared before the window, so it is destroyed after it and the pointer given to
    // SetQueries() outlives the window.
    TFakeHistory history;
    TFakeHistory::FillFloor(history, 127, QDate(2026, 12, 1), 31);
    // 42 days reach 11 January, the end of the period set for the reviews tab; change both
    // together.
    TFakeHistory::FillReviews(history, 127, QDate(2026, 12, 1), 42);
    TReportsWindow window;
    window.resize(width, height);
    window.show();
    QTest::qWait(300);
    // Taken before any history is set, to show the window without data.
    window.grab().save(QStringLiteral("%1/reports-none-%2.png").arg(dir).arg(width));
    window.Picker()->SetPeriod(TReportPeriod::Days(QDate(2026, 12, 1), QDate(2026, 12, 31)));
    window.SetQueries(&history);
    // Indexed by tab number, so it needs a name for each tab, in tab order.
    const char* names[] = {"operators", "hours", "day", "audit", "reviews"};
    for (int tab = 0; tab < TReportsWindow::kTabCount; ++tab) {
        // Only operator 1001 has detailed rows from FillFloor().
        if (tab == TReportsWindow::TabDay) {
            window.Picker()->SetPeriod(TReportPeriod::Day(QDate(2026, 12, 3)));
            window.Picker()->SetOperator(1001);
        }
        if (tab == TReportsWindow::TabReviews) {
            // Zero means every operator again; without it the choice of 1001 would carry over from
            // the day tab.
            window.Picker()->SetOperator(0);
            window.Picker()->SetPeriod(TReportPeriod::Days(QDate(2026, 12, 1), QDate(2027, 1, 11)));
        }
        window.Tabs()->setCurrentIndex(tab);
        // Runs the event loop, so that answers can arrive and be painted before the picture is
        // taken.
        QTest::qWait(800);
        window.grab().save(QStringLiteral("%1/reports-%2-%3.png").arg(dir, QLatin1String(names[tab])).arg(width));
    }
    // The calls' table, and the chart of two operators chosen in the weekly table.
    window.ReviewTables()->setCurrentIndex(TReportsWindow::ReviewCalls);
    window.ReviewCallsView()->selectRow(3);
    QTest::qWait(300);
    window.grab().save(QStringLiteral("%1/reports-reviews-calls-%2.png").arg(dir).arg(width));
    // The sheet of that call, with the example form.
    window.SetFormsFolder(QStringLiteral(ZOL_FORMS_FOLDER));
    // The chooser and the overwrite prompt are answered in code, so the export runs with nobody at
    // the screen, also over files of an earlier run.
    window.SetFileChooser(
        [&](const QString&, TReportsWindow::Format) { return QStringLiteral("%1/sheet-%2.pdf").arg(dir).arg(width); });
    window.SetOverwritePrompt([](const QString&) { return true; });
    window.ExportSheet(3);
    window.ReviewTables()->setCurrentIndex(TReportsWindow::ReviewWeeks);
    window.ReviewWeeksView()->selectRow(0);
    // Adds row 9 to the selection; a second selectRow() would replace row 0.
    window.ReviewWeeksView()->selectionModel()->select(window.ReviewWeeksView()->model()->index(9, 0),
                                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::qWait(300);
    window.grab().save(QStringLiteral("%1/reports-reviews-chosen-%2.png").arg(dir).arg(width));
    return 0;
}
