/*
 * Drives the real reports window with clicks and picker changes over a fake history, and checks
 * its tables, charts and saved files. Questions run on worker threads and their answers come back
 * through the event loop, so a test acts, waits for the tab's answered signal and then reads the
 * models. The signal spy has to exist before the action that asks. The fixture leaves the window
 * shown but without a history, and Connect() gives it one; the tests of the scores tab extend that
 * fixture with evaluations.
 */
#include "DayStrip.h"
#include "FakeHistory.h"
#include "PeriodPicker.h"
#include "ReportTableModel.h"
#include "ReportsWindow.h"
#include "uTranslatorStrings.h"

#include <QAbstractItemModel>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimeEdit>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// An upper limit only: a wait returns as soon as its condition holds, so a generous limit costs
// time just when a test fails.
constexpr int kWaitMs = 15000;
// The fake floor starts on this day and covers 31 days, so the tests' periods lie in December
// 2026.
const QDate kDecember1(2026, 12, 1);

// Stands in for the user as well as the history: the file dialog and the question about replacing
// a file are answered by lambdas, so no modal dialog can block a test. A test sets m_chosenPath
// and m_replace beforehand and reads m_suggested and m_prompts afterwards.
class ReportsWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TFakeHistory::FillFloor(m_history, 127, kDecember1, 31);
        m_window = std::make_unique<TReportsWindow>();
        m_window->resize(1024, 700);
        // Keeps the name the window proposed and returns the path the test chose. An empty path
        // stands for a cancelled dialog.
        m_window->SetFileChooser([this](const QString& suggestion, TReportsWindow::Format) {
            m_suggested = suggestion;
            return m_chosenPath;
        });
        // Counts the questions, so a test can also show that none was asked. The default answer is
        // to keep the existing file.
        m_window->SetOverwritePrompt([this](const QString&) {
            ++m_prompts;
            return m_replace;
        });
        // Set while there is no history yet, so the first question already asks for 1 December and
        // not for the picker's initial period.
        m_window->Picker()->SetPeriod(TReportPeriod::Day(kDecember1));
        m_window->show();
    }

    // Gives the window its history and waits for the tab's first answer.
    bool Connect(int tab = TReportsWindow::TabOperators)
    {
        // Created before the history is given, since a spy records only what is emitted after its
        // construction.
        QSignalSpy spy(m_window.get(), &TReportsWindow::answered);
        m_window->SetQueries(&m_history);
        return WaitAnswer(spy, tab);
    }
    // Looks through the signals recorded so far for one whose first argument is the tab, so
    // answers for other tabs do not end the wait. Needs a fresh spy for each action: an entry from
    // an earlier answer would satisfy it at once. The wait runs the event loop, without which a
    // worker's answer could not be delivered.
    static bool WaitAnswer(QSignalSpy& spy, int tab)
    {
        return QTest::qWaitFor(
            [&] {
                for (const QList<QVariant>& args : spy)
                    if (args.value(0).toInt() == tab)
                        return true;
                return false;
            },
            kWaitMs);
    }
    // The tab must not be the current one already. Setting the same index again changes nothing in
    // a QTabWidget, and the wait would run out.
    bool Show(int tab)
    {
        QSignalSpy spy(m_window.get(), &TReportsWindow::answered);
        m_window->Tabs()->setCurrentIndex(tab);
        return WaitAnswer(spy, tab);
    }
    // Reads the display text through the view's model, so it follows the order shown. An index
    // outside the model gives an empty string.
    static QString Text(QTableView* view, int row, int column)
    {
        return view->model()->index(row, column).data().toString();
    }
    // Clicks the middle of the section, away from the edges where a drag resizes columns. The
    // position is in viewport coordinates and takes scrolling into account, and the click goes to
    // the viewport because that is the widget receiving a header's mouse events.
    void ClickHeader(QTableView* view, int section)
    {
        QHeaderView* h = view->horizontalHeader();
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
    }

    // Declared before the window and so destroyed after it: the history must outlive the window
    // that asks it from other threads.
    TFakeHistory m_history;
    std::unique_ptr<TReportsWindow> m_window;
    QTemporaryDir m_dir;
    QString m_chosenPath;
    QString m_suggested;
    bool m_replace = false;
    int m_prompts = 0;
};

} // namespace

TEST_F(ReportsWindowTest, WithoutAHistoryItSaysSoAndAnErrorIsShown)
{
    EXPECT_TRUE(m_window->Notice()->isVisible());
    EXPECT_EQ(m_window->Notice()->text(), Message(271));
    EXPECT_TRUE(m_window->StatusText().startsWith(QStringLiteral("История не ведётся")));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Отчёты"));
    EXPECT_EQ(m_window->OperatorsView()->model()->rowCount(), 0);
    m_window->Refresh(); // nothing to ask, nothing breaks
    // Nothing shown, nothing to save.
    EXPECT_FALSE(m_window->ExportButton(TReportsWindow::Format::Csv)->isEnabled());
    m_chosenPath = m_dir.filePath(QStringLiteral("nothing.csv"));
    EXPECT_FALSE(m_window->Export(TReportsWindow::Format::Csv) && QFile::exists(m_chosenPath) &&
                 m_window->ShownTable().Rows.size() > 0);

    m_history.Error = QStringLiteral("database is locked");
    // True for a failed question too: the answered signal comes with an error as well as with
    // rows.
    ASSERT_TRUE(Connect());
    EXPECT_TRUE(m_window->Notice()->isVisible());
    EXPECT_EQ(m_window->Notice()->text(), QStringLiteral("История недоступна: database is locked"));

    m_history.Error.clear();
    // The same history given once more asks again, which is how the error is seen to go away.
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(m_window->Notice()->isVisible());
    // 127 operators and the totals row.
    EXPECT_EQ(m_window->OperatorsView()->model()->rowCount(), 128);

    EXPECT_TRUE(m_window->ExportButton(TReportsWindow::Format::Pdf)->isEnabled());
    // Taking the history away must also clear the rows already shown, or old figures would stand
    // beside the notice.
    m_window->SetQueries(nullptr);
    EXPECT_TRUE(m_window->Notice()->isVisible());
    EXPECT_EQ(m_window->Notice()->text(), Message(271));
    EXPECT_EQ(m_window->OperatorsView()->model()->rowCount(), 0);
    EXPECT_FALSE(m_window->ExportButton(TReportsWindow::Format::Pdf)->isEnabled());
}

TEST_F(ReportsWindowTest, TakingTheHistoryAwayWaitsForItsQuestionStillRunning)
{
    // A history of the test's own instead of the fixture's, because it has to be freed while the
    // window still lives.
    auto history = std::make_unique<TFakeHistory>();
    TFakeHistory::FillFloor(*history, 3, kDecember1, 1);
    history->SleepMs = 400;
    m_window->SetQueries(history.get());
    // Waits until the question has reached the history. Taken away earlier, it might have no
    // question running, and the test would show nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !history->Asked().empty(); }, kWaitMs));
    m_window->SetQueries(nullptr);
    // Freed at once: a question still using it would be caught by the address sanitizer.
    history.reset();
    // Longer than the 400 ms the question sleeps, and it runs the event loop, so a late answer
    // would by now have filled the table again.
    QTest::qWait(600);
    EXPECT_EQ(m_window->OperatorsView()->model()->rowCount(), 0);
    EXPECT_EQ(m_window->Notice()->text(), Message(271));
}

TEST_F(ReportsWindowTest, AHiddenWindowAsksNothingUntilItIsShown)
{
    m_window->hide();
    m_window->SetQueries(&m_history);
    // Gives a wrongly asked question time to reach the history before the list is checked for
    // being empty.
    QTest::qWait(200);
    EXPECT_TRUE(m_history.Asked().empty());
    QSignalSpy spy(m_window.get(), &TReportsWindow::answered);
    m_window->show();
    ASSERT_TRUE(WaitAnswer(spy, TReportsWindow::TabOperators));
    // Exactly one: being given a history while hidden leaves no second question behind to be asked
    // on showing.
    EXPECT_EQ(m_history.Asked().size(), 1u);
    EXPECT_EQ(m_window->OperatorsView()->model()->rowCount(), 128);
}

TEST_F(ReportsWindowTest, AMonthOfA127OperatorFloorAnswersWhileTheWindowStaysResponsive)
{
    m_window->Picker()->SetPeriod(TReportPeriod::Days(kDecember1, QDate(2026, 12, 31)));
    m_history.SleepMs = 700;
    // While the history is busy, the window's own thread keeps serving its events.
    bool served = false;
    // The timer's having run proves little alone, since it could have run after the answer. What
    // the spy holds at that moment shows whether the window was served during the 700 ms.
    bool answeredFirst = false;
    QSignalSpy spy(m_window.get(), &TReportsWindow::answered);
    QTimer::singleShot(50, [&] {
        served = true;
        answeredFirst = spy.count() > 0;
    });
    m_window->SetQueries(&m_history);
    ASSERT_TRUE(WaitAnswer(spy, TReportsWindow::TabOperators));
    EXPECT_TRUE(served);
    EXPECT_FALSE(answeredFirst);
    // Asking on the window's own thread would freeze it for as long as the history takes.
    EXPECT_FALSE(m_history.AskedOnThread(QThread::currentThreadId()));
    // 127 operators and the totals row.
    QTableView* view = m_window->OperatorsView();
    ASSERT_EQ(view->model()->rowCount(), 128);
    EXPECT_EQ(Text(view, 0, 0), QStringLiteral("1001"));
    EXPECT_EQ(Text(view, 127, 0), QStringLiteral("Итого"));
    // The expected total is added up from the fake's own rows, so the check does not depend on the
    // figures it generates.
    int64_t calls = 0;
    for (const OperatorRow& r : m_history.OperatorRows)
        calls += r.Calls;
    EXPECT_EQ(Text(view, 127, 2), QString::number(calls));
    // The month was asked for, whole days in local time.
    const HistoryFilter asked = m_history.Asked().back();
    EXPECT_EQ(asked.From, QDateTime(kDecember1, QTime(0, 0)).toUTC());
    // The end is exclusive: midnight after 31 December.
    EXPECT_EQ(asked.To, QDateTime(QDate(2027, 1, 1), QTime(0, 0)).toUTC());
    EXPECT_EQ(asked.Operator, 0);
    // The operators answered are offered for choosing.
    EXPECT_EQ(m_window->Picker()->OperatorBox()->count(), 128);

    // The hours of a month: summed per hour of the day, drawn as bars.
    m_history.SleepMs = 0;
    ASSERT_TRUE(Show(TReportsWindow::TabHours));
    // 24 hours and the totals row. Row 13 is the hour from 13:00 because the month is summed by
    // hour of the day.
    EXPECT_EQ(m_window->HoursView()->model()->rowCount(), 25);
    EXPECT_EQ(Text(m_window->HoursView(), 13, 0), QStringLiteral("13:00"));
    ASSERT_FALSE(m_window->Chart()->series().isEmpty());
    // Gives null when the first series is of another kind, which the assertion below turns into a
    // failure instead of a crash.
    auto* bars = qobject_cast<QBarSeries*>(m_window->Chart()->series().first());
    ASSERT_TRUE(bars);
    EXPECT_EQ(bars->barSets().first()->count(), 24);
}

TEST_F(ReportsWindowTest, AnAnswerForAChoiceSinceReplacedIsDropped)
{
    // Hours of 1 December carry one call each, of 2 December two.
    m_history.HourRows.clear();
    // The two days differ in their totals, 24 calls against 48, so the table tells which answer it
    // shows; both days together would give 72.
    for (int d = 0; d < 2; ++d)
        for (int h = 0; h < 24; ++h)
            m_history.HourRows.push_back({QDateTime(kDecember1.addDays(d), QTime(h, 0)).toUTC(), d + 1, 60});
    ASSERT_TRUE(Connect());
    m_history.SleepMs = 600;
    // Counts runs that ended, including one whose answer is dropped. The answered signal would not
    // tell when the slow question is over.
    int finished = 0;
    QObject::connect(&m_window->Runner(), &TReportRunner::finished,
                     [&](int tab, uint64_t, bool) { finished += tab == TReportsWindow::TabHours; });
    m_window->Tabs()->setCurrentIndex(TReportsWindow::TabHours); // 1 December, slow
    // Lets the slow question begin its 600 ms sleep before the delay is set to 0 for the next one.
    QTest::qWait(100);
    m_history.SleepMs = 0;
    m_window->Picker()->FirstDayEdit()->setDate(kDecember1.addDays(1)); // 2 December, quick
    // Waits for both, so that the older answer has had its chance to overwrite the newer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, kWaitMs));
    ASSERT_EQ(m_window->HoursView()->model()->rowCount(), 25);
    EXPECT_EQ(Text(m_window->HoursView(), 24, 1), QStringLiteral("48"));
}

TEST_F(ReportsWindowTest, HeaderClicksSortAndTheTotalsRowStaysLast)
{
    ASSERT_TRUE(Connect());
    QTableView* view = m_window->OperatorsView();
    // Reads the 127 operators' rows and stops before the totals, which would spoil the order. The
    // texts are compared as numbers, since as text "10" sorts before "9".
    auto column = [&](int c) {
        std::vector<int64_t> v;
        for (int r = 0; r < 127; ++r)
            v.push_back(Text(view, r, c).toLongLong());
        return v;
    };
    ClickHeader(view, TOperatorsReport::ColCalls);
    std::vector<int64_t> calls = column(TOperatorsReport::ColCalls);
    EXPECT_TRUE(std::is_sorted(calls.begin(), calls.end()));
    // With equal values throughout, the checks for ascending and descending order would both pass
    // whatever the click did.
    EXPECT_NE(calls.front(), calls.back());
    EXPECT_EQ(Text(view, 127, 0), QStringLiteral("Итого"));
    ClickHeader(view, TOperatorsReport::ColCalls);
    calls = column(TOperatorsReport::ColCalls);
    // Ascending when read from the back, which is descending from the top.
    EXPECT_TRUE(std::is_sorted(calls.rbegin(), calls.rend()));
    EXPECT_EQ(Text(view, 127, 0), QStringLiteral("Итого"));
    // The export takes the order shown.
    EXPECT_EQ(m_window->ShownTable().Rows.front()[2].Text, QString::number(calls.front()));
    // A click on another column starts ascending again, although the last order was descending.
    ClickHeader(view, TOperatorsReport::ColOperator);
    EXPECT_EQ(Text(view, 0, 0), QStringLiteral("1001"));
    EXPECT_EQ(Text(view, 126, 0), QStringLiteral("1127"));
}

TEST_F(ReportsWindowTest, TheChosenPeriodAndOperatorAreWhatIsAsked)
{
    ASSERT_TRUE(Connect());
    TPeriodPicker* picker = m_window->Picker();
    const QDate day(2026, 12, 5);
    // The cases build on each other and must keep their order: the first sets 5 December, the
    // second changes just the kind and the times, the third the kind and the last day. The last
    // day is included, so 5 to 11 December ends at midnight of the 12th.
    const struct
    {
        const char* name;
        std::function<void()> choose;
        QDateTime from;
        QDateTime to;
    } cases[] = {
        {"a day", [&] { picker->SetPeriod(TReportPeriod::Day(day)); }, QDateTime(day, QTime(0, 0)),
         QDateTime(day.addDays(1), QTime(0, 0))},
        {"a night shift into the next morning",
         [&] {
             picker->KindBox()->setCurrentIndex(1);
             picker->FromEdit()->setTime(QTime(22, 0));
             picker->ToEdit()->setTime(QTime(6, 0));
         },
         QDateTime(day, QTime(22, 0)), QDateTime(day.addDays(1), QTime(6, 0))},
        {"a run of days",
         [&] {
             picker->KindBox()->setCurrentIndex(2);
             picker->LastDayEdit()->setDate(day.addDays(6));
         },
         QDateTime(day, QTime(0, 0)), QDateTime(day.addDays(7), QTime(0, 0))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy for each case, or the answer of the case before would end the wait.
        QSignalSpy spy(m_window.get(), &TReportsWindow::answered);
        c.choose();
        ASSERT_TRUE(WaitAnswer(spy, TReportsWindow::TabOperators));
        // A case that changes several fields asks several times, and the wait above may end with
        // an earlier answer. When the channel is no longer busy, the last question has been dealt
        // with too.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_window->Runner().Busy(TReportsWindow::TabOperators); }, kWaitMs));
        // Each field changed asks again; the last question is the whole choice.
        const std::vector<HistoryFilter> asked = m_history.Asked();
        EXPECT_TRUE(std::any_of(asked.begin(), asked.end(), [&](const HistoryFilter& f) {
            return f.From == c.from.toUTC() && f.To == c.to.toUTC();
        }));
        // Called without a zone, the period is taken in local time, like the expected values
        // above.
        EXPECT_EQ(picker->Period().From(), c.from.toUTC());
        EXPECT_EQ(picker->Period().To(), c.to.toUTC());
    }
    // The picker is left on a run of days, where the shift's times have no meaning and the last
    // day does.
    EXPECT_FALSE(picker->FromEdit()->isVisible());
    EXPECT_TRUE(picker->LastDayEdit()->isVisible());

    // One operator: the operators' report asks for that one alone.
    QSignalSpy spy(m_window.get(), &TReportsWindow::answered);
    picker->SetOperator(1005);
    ASSERT_TRUE(WaitAnswer(spy, TReportsWindow::TabOperators));
    EXPECT_EQ(m_history.Asked().back().Operator, 1005);
    // The operator's row and the totals.
    EXPECT_EQ(m_window->OperatorsView()->model()->rowCount(), 2);
}

TEST_F(ReportsWindowTest, TheDayOfOneOperatorDrawsItsLanesAndListsItsHoldings)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Show(TReportsWindow::TabDay));
    // The whole floor chosen: the tab asks for an operator.
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("lDayTitle"))->text(), QStringLiteral("Выберите оператора"));
    EXPECT_EQ(m_window->HoldingsView()->model()->rowCount(), 0);

    // A double click on an operator's row in the operators' tab opens that operator's day.
    m_window->Tabs()->setCurrentIndex(TReportsWindow::TabOperators);
    QSignalSpy spy(m_window.get(), &TReportsWindow::answered);
    QTableView* view = m_window->OperatorsView();
    // The first row is operator 1001, as the table is by number until a header is clicked.
    const QRect first = view->visualRect(view->model()->index(0, 1));
    // An item view takes a double click as the second click of a pair.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, first.center());
    ASSERT_TRUE(WaitAnswer(spy, TReportsWindow::TabDay))
        << m_window->Tabs()->currentIndex() << " " << m_window->Picker()->Operator();
    EXPECT_EQ(m_window->Tabs()->currentIndex(), int(TReportsWindow::TabDay));
    EXPECT_EQ(m_window->Picker()->Operator(), 1001);
    // 40 calls a day less those in the break.
    QTableView* holdings = m_window->HoldingsView();
    const int rows = holdings->model()->rowCount();
    EXPECT_GT(rows, 30);
    // The totals row counts the rows above it, hence one less than the model has.
    EXPECT_EQ(Text(holdings, rows - 1, 0), QStringLiteral("Итого: %1").arg(rows - 1));
    EXPECT_TRUE(Text(holdings, 0, 0).startsWith(QStringLiteral("≤ "))); // its start is a bound
    EXPECT_EQ(Text(holdings, 1, 0), QStringLiteral("08:16:30"));
    // The strip draws the four lanes: some pixels of the presence, holdings, recording, intercom colours.
    const QImage strip = m_window->Strip()->grab().toImage();
    // Searches for one pixel of exactly this colour, leaving the alpha byte out of the comparison.
    // Blended edges do not matter as long as some part of the lane is filled plainly.
    auto has = [&](QRgb colour) {
        for (int y = 0; y < strip.height(); ++y)
            for (int x = 0; x < strip.width(); ++x)
                if ((strip.pixel(x, y) & 0xffffff) == (colour & 0xffffff))
                    return true;
        return false;
    };
    EXPECT_TRUE(has(qRgb(0x8f, 0xc9, 0x8f)));
    EXPECT_TRUE(has(qRgb(0x4a, 0x7e, 0xbb)));
    EXPECT_TRUE(has(qRgb(0xc0, 0x39, 0x2b)));
    EXPECT_TRUE(has(qRgb(0xd9, 0x8c, 0x1e)));
}

TEST_F(ReportsWindowTest, TheAuditIsNarrowedBySupervisorActionAndWorkstation)
{
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Show(TReportsWindow::TabAudit));
    QTableView* view = m_window->AuditView();
    EXPECT_EQ(view->model()->rowCount(), 30);
    QComboBox* action = m_window->AuditActionBox();
    action->setCurrentIndex(action->findText(QStringLiteral("delete")));
    // No wait here: the filter works on the rows already answered and takes effect at once.
    EXPECT_EQ(view->model()->rowCount(), 5);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(Text(view, r, 3), QStringLiteral("delete"));
    EXPECT_EQ(Text(view, 0, 5), QStringLiteral("rec_1001_0830.wav"));
    QComboBox* supervisor = m_window->AuditSupervisorBox();
    supervisor->setCurrentIndex(supervisor->findText(QStringLiteral("26")));
    EXPECT_EQ(view->model()->rowCount(), 5); // the deletions are all supervisor 26's
    // The action filter is still "delete", and both must hold, so nothing is left.
    supervisor->setCurrentIndex(supervisor->findText(QStringLiteral("25")));
    EXPECT_EQ(view->model()->rowCount(), 0);
    // The first entry lifts the condition on the action. The supervisor stays at 25, which the
    // loop below relies on.
    action->setCurrentIndex(0);
    QComboBox* workstation = m_window->AuditWorkstationBox();
    workstation->setCurrentIndex(workstation->findText(QStringLiteral("3")));
    for (int r = 0; r < view->model()->rowCount(); ++r) {
        EXPECT_EQ(Text(view, r, 1), QStringLiteral("25"));
        EXPECT_EQ(Text(view, r, 4), QStringLiteral("3"));
    }
    // The loop would pass on an empty table without checking anything.
    EXPECT_GT(view->model()->rowCount(), 0);
}

TEST_F(ReportsWindowTest, ExportButtonsSaveWhatIsShownAndAskBeforeReplacing)
{
    ASSERT_TRUE(Connect());
    m_chosenPath = m_dir.filePath(QStringLiteral("operators")); // the extension is added
    const QString csv = m_chosenPath + QStringLiteral(".csv");
    m_window->ExportButton(TReportsWindow::Format::Csv)->click();
    // The suggestion is made up of the tab and the day shown, in an order of date that sorts by
    // name.
    EXPECT_EQ(m_suggested, QStringLiteral("zol-operators-2026-12-01.csv"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    f.close();
    // The UTF-8 byte order mark comes first, directly followed by the header line with semicolons
    // between the cells.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"
                                 "Оператор;Имя;Звонки;"));
    // The header, 127 operators and the totals: 1 + 127 + 1 lines, the last one ended as well.
    EXPECT_EQ(bytes.count("\r\n"), 129);
    EXPECT_TRUE(bytes.contains("\r\nИтого;;"));
    // The file did not exist, so there was nothing to ask.
    EXPECT_EQ(m_prompts, 0);
    EXPECT_TRUE(m_window->StatusText().startsWith(QStringLiteral("Сохранено: ")));

    // Again: asked, refused, the file kept.
    ClickHeader(m_window->OperatorsView(), TOperatorsReport::ColCalls);
    m_replace = false;
    m_window->ExportButton(TReportsWindow::Format::Csv)->click();
    EXPECT_EQ(m_prompts, 1);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    f.close();
    m_replace = true;
    m_window->ExportButton(TReportsWindow::Format::Csv)->click();
    EXPECT_EQ(m_prompts, 2);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), bytes);
    f.close();

    // Cancelled in the file dialog: nothing asked, nothing written.
    m_chosenPath.clear();
    EXPECT_FALSE(m_window->Export(TReportsWindow::Format::Xlsx));

    m_chosenPath = m_dir.filePath(QStringLiteral("operators.xlsx"));
    m_window->ExportButton(TReportsWindow::Format::Xlsx)->click();
    QFile x(m_chosenPath);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    // An xlsx file is a zip archive, which begins with these two letters.
    EXPECT_TRUE(x.readAll().startsWith("PK"));
}

TEST_F(ReportsWindowTest, ThePdfHoldsTheChartAndTheFiguresShown)
{
    // The text can be checked only by an outside program. Where it is missing, the test is skipped
    // instead of failing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (scripts/setup installs poppler-utils)";
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Show(TReportsWindow::TabHours));
    // The last "-" sends the text to standard output, and -layout keeps the cells of a row on one
    // line. If the program fails, the text is empty or short and the checks below fail.
    auto text = [](const QString& pdf) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    m_chosenPath = m_dir.filePath(QStringLiteral("hours.pdf"));
    m_window->ExportButton(TReportsWindow::Format::Pdf)->click();
    ASSERT_TRUE(QFile::exists(m_chosenPath));
    QString t = text(m_chosenPath);
    EXPECT_TRUE(t.contains(QStringLiteral("По часам"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("01.12.2026")));
    const TReportTable shown = m_window->ShownTable();
    EXPECT_TRUE(t.contains(shown.Totals[1].Text)) << shown.Totals[1].Text.toStdString();
    EXPECT_TRUE(t.contains(shown.Rows[13][1].Text));
    // The chart's legend and axis are part of the page.
    EXPECT_GE(t.count(QStringLiteral("Звонки")), 2);
    EXPECT_TRUE(t.contains(QStringLiteral("Разговоры, мин"))) << t.toStdString();

    // The operators of the day over more than one page, the totals at the end.
    m_window->Tabs()->setCurrentIndex(TReportsWindow::TabOperators);
    m_chosenPath = m_dir.filePath(QStringLiteral("operators.pdf"));
    m_window->ExportButton(TReportsWindow::Format::Pdf)->click();
    t = text(m_chosenPath);
    EXPECT_TRUE(t.contains(QStringLiteral("1127")));
    EXPECT_TRUE(t.contains(QStringLiteral("Итого")));
    EXPECT_TRUE(t.contains(m_window->ShownTable().Totals[3].Text));
    // pdftotext ends a page with a form feed, so two of them mean at least two pages.
    EXPECT_GE(t.count(QLatin1Char('\f')), 2);
}

namespace {

// "Оценки" over December with 127 operators evaluated.
class ScoresTabTest : public ReportsWindowTest
{
protected:
    // Evaluations, period and tab are in place before a history is given, so the first question is
    // already the one for this tab. The tests therefore call Connect() with the reviews tab
    // instead of the default.
    void SetUp() override
    {
        TFakeHistory::FillReviews(m_history, 127, kDecember1, 31);
        ReportsWindowTest::SetUp();
        m_window->Picker()->SetPeriod(TReportPeriod::Days(kDecember1, QDate(2026, 12, 31)));
        m_window->Tabs()->setCurrentIndex(TReportsWindow::TabReviews);
    }
    // The names in the order the series were added, which puts the floor's line first where there
    // is one.
    QStringList SeriesNames() const
    {
        QStringList names;
        for (QAbstractSeries* s : m_window->ScoresChart()->series())
            names << s->name();
        return names;
    }
    static QString PdfText(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(20000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(ScoresTabTest, WeeksAndCallsOfThePeriodAndAChartOfTheFewWhoNeedHearing)
{
    ASSERT_TRUE(Connect(TReportsWindow::TabReviews));
    const HistoryFilter asked = m_history.Asked().back();
    EXPECT_EQ(asked.From, QDateTime(kDecember1, QTime(0, 0)).toUTC());
    EXPECT_EQ(asked.To, QDateTime(QDate(2027, 1, 1), QTime(0, 0)).toUTC());
    // A reference to the window's own report, not a copy, so it changes with a new answer.
    const TReviewsReport& report = m_window->ReviewsReport();
    // Every third day of 31 for each operator: 10 or 11 calls each.
    EXPECT_GT(report.Calls().size(), 127u * 10);
    // The weekly table ends with a totals row; the table of calls below has none.
    EXPECT_EQ(m_window->ReviewWeeksView()->model()->rowCount(), int(report.Weeks().size()) + 1);
    EXPECT_EQ(m_window->ReviewCallsView()->model()->rowCount(), int(report.Calls().size()));
    EXPECT_EQ(m_window->ReviewCallsView()->model()->headerData(9, Qt::Horizontal).toString(), QStringLiteral("Теги"));

    // Eight lines and the floor's, and a word that there are more.
    EXPECT_EQ(SeriesNames().size(), 9);
    EXPECT_EQ(SeriesNames().first(), QStringLiteral("Все операторы"));
    EXPECT_FALSE(m_window->ScoresNote()->isHidden());
    EXPECT_TRUE(m_window->ScoresNote()->text().startsWith(QStringLiteral("Показаны 8 из 127 операторов")))
        << m_window->ScoresNote()->text().toStdString();

    // Rows chosen in the weekly table: their operators are drawn, and nothing more is said.
    QTableView* weeks = m_window->ReviewWeeksView();
    // An operator has a row for each week, so the next row may still be 1001. Looks for the first
    // row of another operator; there has to be one, as the loop has no other end.
    int second = 0;
    while (report.Weeks()[size_t(second)].OperatorNumber == 1001)
        ++second;
    weeks->selectRow(0);
    // Adds the second row to the selection instead of replacing the first, as selectRow() would.
    weeks->selectionModel()->select(weeks->model()->index(second, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(SeriesNames(),
              (QStringList{QStringLiteral("Все операторы"), QStringLiteral("1001"), QStringLiteral("1002")}));
    EXPECT_TRUE(m_window->ScoresNote()->isHidden());
    const auto* line = qobject_cast<QLineSeries*>(m_window->ScoresChart()->series()[1]);
    ASSERT_NE(line, nullptr);
    // The report holds shares from 0 to 1 and the chart shows percent, so 0.85 is drawn at 85.
    // Index 1 is operator 1001, after the floor's line.
    EXPECT_DOUBLE_EQ(line->at(0).y(), report.Weeks()[0].AverageShare * 100);

    // One operator chosen above the tabs: that operator alone is asked and drawn.
    QSignalSpy spy(m_window.get(), &TReportsWindow::answered);
    m_window->Picker()->SetOperator(1005);
    ASSERT_TRUE(WaitAnswer(spy, TReportsWindow::TabReviews));
    EXPECT_EQ(m_history.Asked().back().Operator, 1005);
    // With a single operator asked there is no floor to compare with, so its line is left out.
    EXPECT_EQ(SeriesNames(), QStringList{QStringLiteral("1005")});
}

TEST_F(ScoresTabTest, ExportsTheTableShownAndTheSheetOfOneEvaluation)
{
    ASSERT_TRUE(Connect(TReportsWindow::TabReviews));
    // Returns an empty string when the file cannot be opened, which then fails the comparison.
    // Trimming takes off the line's end.
    const auto firstLine = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readLine()).trimmed() : QString();
    };
    m_chosenPath = m_dir.filePath(QStringLiteral("weeks.csv"));
    ASSERT_TRUE(m_window->Export(TReportsWindow::Format::Csv));
    EXPECT_EQ(firstLine(m_chosenPath), // the byte order mark is read as none
              QStringLiteral("Оператор;Неделя;Оценок;Средний балл;Худший балл;Критических ошибок"));
    // The export follows the inner table chosen: the weeks before this line, the calls after it.
    m_window->ReviewTables()->setCurrentIndex(TReportsWindow::ReviewCalls);
    m_chosenPath = m_dir.filePath(QStringLiteral("calls.csv"));
    ASSERT_TRUE(m_window->Export(TReportsWindow::Format::Csv));
    EXPECT_TRUE(firstLine(m_chosenPath).endsWith(QStringLiteral(";Критическая ошибка;Теги")));
    m_chosenPath = m_dir.filePath(QStringLiteral("calls.xlsx"));
    ASSERT_TRUE(m_window->Export(TReportsWindow::Format::Xlsx));
    QFile x(m_chosenPath);
    ASSERT_TRUE(x.open(QIODevice::ReadOnly));
    EXPECT_TRUE(x.readAll().startsWith("PK"));

    // The sheet needs a call chosen.
    EXPECT_FALSE(m_window->SheetButton()->isEnabled());
    // Stands in the middle of the test so that the table exports above are checked even without
    // the program.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed (scripts/setup installs poppler-utils)";
    m_window->ReviewCallsView()->selectRow(0);
    ASSERT_TRUE(m_window->SheetButton()->isEnabled());
    m_window->SetFormsFolder(QStringLiteral(ZOL_FORMS_FOLDER));
    m_chosenPath = m_dir.filePath(QStringLiteral("sheet")); // the extension is added
    m_window->SheetButton()->click();
    // The row selected above and this index mean the same call, so the sheet can be compared with
    // its data.
    const TEvaluationRow& call = m_window->ReviewsReport().Calls()[0];
    // The name carries the operator and the call's start: 1 December 2026, 09:12:00.
    EXPECT_EQ(m_suggested, QStringLiteral("zol-evaluation-%1-20261201-091200.pdf").arg(call.OperatorNumber));
    ASSERT_TRUE(QFile::exists(m_chosenPath + QStringLiteral(".pdf")));
    const QString t = PdfText(m_chosenPath + QStringLiteral(".pdf"));
    for (const QString& part :
         {QStringLiteral("Качество обслуживания вызова, версия 1"), call.Recording,
          QString::number(call.OperatorNumber), QStringLiteral("01.12.2026 09:12:00"), QStringLiteral("Суть обращения"),
          QStringLiteral("Адрес и номер записаны и повторены абоненту"), QStringLiteral("критический"),
          QStringLiteral("не применимо"), QStringLiteral("Критическая ошибка"), QStringLiteral("Заметки"),
          QStringLiteral("Не повторил адрес")})
        EXPECT_TRUE(t.contains(part)) << part.toStdString() << "\n" << t.toStdString();

    // A folder without the form: the answers by their ids, and why.
    m_window->SetFormsFolder(m_dir.path());
    m_chosenPath = m_dir.filePath(QStringLiteral("bare.pdf"));
    // A missing form does not stop the export. The sheet is still written, with the ids in place
    // of the questions' wording.
    ASSERT_TRUE(m_window->ExportSheet(0));
    const QString bare = PdfText(m_chosenPath);
    EXPECT_TRUE(bare.contains(QStringLiteral("нет в папке форм"))) << bare.toStdString();
    EXPECT_TRUE(bare.contains(QStringLiteral("answer-time")));
    EXPECT_FALSE(bare.contains(QStringLiteral("Суть обращения")));
}

} // namespace
