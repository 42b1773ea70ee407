// The reports window over a month of a floor of 127 operators (and 50,000 supervisors' actions):
// how late its own thread gets while each tab's question runs (it should not wait at all) and
// while the answer is put into the tables, the chart and the time line.
#include "FakeHistory.h"
#include "PeriodPicker.h"
#include "ReportsWindow.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kTickMs = 5;
constexpr int kQuestionMs = 300; // a database answering a month's question
constexpr double kLatenessAimMs = 50.0;
constexpr int kActions = 50000;

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitMessageTable();

    const QDate first(2026, 12, 1);
    TFakeHistory history;
    TFakeHistory::FillFloor(history, 127, first, 31);
    const std::vector<ActionRow> day = history.ActionRows;
    history.ActionRows.clear();
    for (int i = 0; history.ActionRows.size() < size_t(kActions); ++i) {
        ActionRow a = day[size_t(i) % day.size()];
        a.Time = QDateTime(first, QTime(0, 0)).toUTC().addSecs(qint64(i) * 31 * 86400 / kActions);
        a.Supervisor = 25 + i % 7;
        history.ActionRows.push_back(a);
    }
    history.SleepMs = kQuestionMs;

    TReportsWindow window;
    window.resize(1280, 900);
    window.show();
    window.Picker()->SetPeriod(TReportPeriod::Days(first, first.addDays(30)));

    // The window thread's lateness: a timer every few milliseconds, its worst delay.
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double worst = 0;
    QTimer tick;
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (last)
            worst = std::max(worst, double(now - last) / 1e6 - kTickMs);
        last = now;
    });
    tick.start();

    const char* const names[] = {"operators", "hours", "day", "audit"};
    bool ok = true;
    for (int tab = 0; tab < 4; ++tab) {
        if (tab == TReportsWindow::TabDay)
            window.Picker()->SetOperator(1001);
        bool answered = false;
        const auto c = QObject::connect(&window, &TReportsWindow::answered, [&](int t) { answered |= t == tab; });
        worst = 0;
        last = 0;
        QElapsedTimer took;
        took.start();
        if (tab == 0)
            window.SetQueries(&history);
        else
            window.Tabs()->setCurrentIndex(tab);
        while (!answered && took.elapsed() < 30000)
            app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        // The repaint of what arrived belongs to the answer.
        for (int i = 0; i < 5; ++i)
            app.processEvents();
        QObject::disconnect(c);
        const bool met = answered && worst <= kLatenessAimMs;
        ok = ok && met;
        std::printf("reports %-9s: answered in %4lld ms (the history %d ms), window thread at most %.1f ms late "
                    "(aim <= %.0f ms) %s\n",
                    names[tab], (long long)took.elapsed(), kQuestionMs, worst, kLatenessAimMs, met ? "met" : "MISSED");
    }
    std::printf("reports: %zu operators, %zu hours, %zu holdings of one operator, %d actions\n",
                history.OperatorRows.size(), history.HourRows.size(), history.HoldingRows.size(), kActions);
    return ok ? 0 : 1;
}
