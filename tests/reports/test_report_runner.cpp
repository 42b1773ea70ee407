#include "FakeHistory.h"
#include "ReportRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

namespace {

bool WaitUntil(const std::function<bool()>& done, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

} // namespace

TEST(ReportRunner, AsksOffTheCallersThreadAndDropsAnOlderAnswer)
{
    TFakeHistory history;
    history.OperatorRows = {OperatorRow{}};
    TReportRunner runner;
    std::vector<int> applied;
    int finished = 0;
    QObject::connect(&runner, &TReportRunner::finished, [&](int, uint64_t, bool) { ++finished; });
    Qt::HANDLE worker = nullptr;
    // The first question is slow, the second quick: the first's answer comes last and is dropped.
    runner.Start(0, [&]() -> std::function<void()> {
        QThread::msleep(300);
        history.Operators({});
        return [&] { applied.push_back(1); };
    });
    runner.Start(0, [&]() -> std::function<void()> {
        worker = QThread::currentThreadId();
        return [&] { applied.push_back(2); };
    });
    // Another channel is not touched by the first's requests.
    runner.Start(1, []() -> std::function<void()> { return [] {}; });
    EXPECT_TRUE(runner.Busy(0));
    ASSERT_TRUE(WaitUntil([&] { return finished == 3; }));
    EXPECT_EQ(applied, std::vector<int>{2});
    EXPECT_NE(worker, QThread::currentThreadId());
    EXPECT_FALSE(history.AskedOnThread(QThread::currentThreadId()));
    EXPECT_FALSE(runner.Busy(0));

    // Cancel drops what runs.
    runner.Start(0, [&]() -> std::function<void()> { return [&] { applied.push_back(3); }; });
    runner.Cancel(0);
    ASSERT_TRUE(WaitUntil([&] { return finished == 4; }));
    EXPECT_EQ(applied, std::vector<int>{2});
}

TEST(ReportRunner, ItsEndWaitsForTheQuestionStillRunning)
{
    std::atomic<bool> done{false};
    {
        TReportRunner runner;
        runner.Start(0, [&]() -> std::function<void()> {
            QThread::msleep(200);
            done = true;
            return {};
        });
    }
    EXPECT_TRUE(done);
    // The answer posted to the runner that is gone is never delivered.
    QCoreApplication::processEvents();
}
