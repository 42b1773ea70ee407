// The archive's work beside its window: the runner of background jobs, the deletion that reports
// per file, and the play queue of check-marked recordings.
#include "JobRunner.h"
#include "ListeningKeys.h"
#include "PlayQueue.h"
#include "PlaybackLoop.h"
#include "RecordingDeletion.h"
#include "SilenceSkip.h"
#include "WaveTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

namespace {

// The owner's thread as a queue the test empties itself.
class TOwnerThread
{
public:
    TJobRunner::TPost Post()
    {
        return [this](std::function<void()> f) {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(f));
            m_cv.notify_all();
        };
    }
    // Waits for one posted function and runs it here.
    bool RunOne()
    {
        std::function<void()> f;
        {
            std::unique_lock lock(m_mutex);
            if (!m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return !m_queue.empty(); }))
                return false;
            f = std::move(m_queue.front());
            m_queue.pop_front();
        }
        f();
        return true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
};

// A job that runs until cancelled (or released), then says which it was.
TJobRunner::TJob Waiting(std::atomic<bool>& release, std::vector<std::string>& said, std::string name)
{
    return [&release, &said, name](TWorkControl& control) -> TJobRunner::TDone {
        while (!control.Cancel && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool cancelled = control.Cancel;
        return [&said, name, cancelled] { said.push_back(name + (cancelled ? " cancelled" : " done")); };
    };
}

TEST(JobRunner, TheEndingRunsOnTheOwnersThreadBetweenEndedAndFinished)
{
    TOwnerThread owner;
    std::vector<std::string> said;
    TJobRunner runner(owner.Post());
    runner.OnEnded = [&] { said.push_back("ended"); };
    runner.OnFinished = [&] { said.push_back("finished"); };
    std::atomic<bool> release{true};
    runner.Start(TJobRunner::TKind::Files, Waiting(release, said, "copy"));
    EXPECT_TRUE(runner.Busy());
    ASSERT_TRUE(owner.RunOne());
    EXPECT_EQ(said, (std::vector<std::string>{"ended", "copy done", "finished"}));
    EXPECT_FALSE(runner.Busy());
    EXPECT_EQ(runner.Control(), nullptr);
}

TEST(JobRunner, WhatASearchAskedForDuringWorkDoes)
{
    struct TCase
    {
        const char* name;
        TJobRunner::TKind running;
        std::vector<bool> asked; // true: a refresh
        bool cancelsRunning;
        TJobRunner::TPending pending;
    };
    using K = TJobRunner::TKind;
    using P = TJobRunner::TPending;
    const TCase cases[] = {
        {"a new search outdoes a search", K::Search, {false}, true, P::Rebuild},
        {"a new search outdoes a refresh", K::Refresh, {false}, true, P::Rebuild},
        {"a deletion or copy finishes first", K::Files, {false}, false, P::Rebuild},
        {"a refresh waits for a search", K::Search, {true}, false, P::Refresh},
        {"a refresh waits for a deletion", K::Files, {true}, false, P::Refresh},
        {"a refresh after a search stays a search", K::Files, {false, true}, false, P::Rebuild},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TOwnerThread owner;
        std::vector<std::string> said;
        TJobRunner runner(owner.Post());
        std::atomic<bool> release{false};
        runner.Start(c.running, Waiting(release, said, "job"));
        for (bool refresh : c.asked)
            EXPECT_FALSE(runner.AskSearch(refresh));
        EXPECT_EQ(runner.Control()->Cancel.load(), c.cancelsRunning);
        release = true;
        ASSERT_TRUE(owner.RunOne());
        EXPECT_EQ(said, std::vector<std::string>{c.cancelsRunning ? "job cancelled" : "job done"});
        EXPECT_EQ(runner.TakePending(), c.pending);
        EXPECT_EQ(runner.TakePending(), P::None);
        EXPECT_TRUE(runner.AskSearch(false)) << "idle: a search starts at once";
    }
}

TEST(JobRunner, ARefreshGivesWayAndIsMadeAgainAfter)
{
    TOwnerThread owner;
    std::vector<std::string> said;
    TJobRunner runner(owner.Post());
    std::atomic<bool> release{false};
    runner.Start(TJobRunner::TKind::Refresh, Waiting(release, said, "refresh"));
    runner.YieldRefresh();
    EXPECT_FALSE(runner.Running());
    EXPECT_TRUE(runner.Busy()) << "the refresh is still owed";
    // The stopped refresh's ending was posted, but it is dropped.
    ASSERT_TRUE(owner.RunOne());
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(runner.TakePending(), TJobRunner::TPending::Refresh);

    runner.Start(TJobRunner::TKind::Files, Waiting(release, said, "delete"));
    runner.YieldRefresh();
    EXPECT_TRUE(runner.Running()) << "only a refresh gives way";
    release = true;
    ASSERT_TRUE(owner.RunOne());
    EXPECT_EQ(said, std::vector<std::string>{"delete done"});
}

TEST(JobRunner, StopWaitsAndForgetsWhatWasPending)
{
    TOwnerThread owner;
    std::vector<std::string> said;
    bool finished = false;
    TJobRunner runner(owner.Post());
    runner.OnFinished = [&] { finished = true; };
    std::atomic<bool> release{false};
    runner.Start(TJobRunner::TKind::Search, Waiting(release, said, "search"));
    EXPECT_FALSE(runner.AskSearch(true));
    runner.Stop();
    EXPECT_FALSE(runner.Busy());
    ASSERT_TRUE(owner.RunOne());
    EXPECT_TRUE(said.empty());
    EXPECT_FALSE(finished);
    EXPECT_EQ(runner.TakePending(), TJobRunner::TPending::None);
}

class RecordingDeletionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_native = QFile::encodeName(m_dir.path() + u'/');
    }
    TRecordingDeletion::TItem Item(int row, const QString& name)
    {
        return {row, QFile::encodeName(m_dir.path() + u'/' + name), name};
    }
    QTemporaryDir m_dir;
    QByteArray m_native;
};

TEST_F(RecordingDeletionTest, ReportsEachFileDeletedFailedOrGone)
{
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("a.wav"), 100));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("b.wav"))); // a directory cannot be unlinked
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("d.wav"), 100));
    TRecordingDeletion deletion(m_native, {Item(2, QStringLiteral("a.wav")), Item(5, QStringLiteral("b.wav")),
                                           Item(7, QStringLiteral("c.wav")), Item(9, QStringLiteral("d.wav"))});
    TWorkControl control;
    deletion.Run(control);
    EXPECT_EQ(control.Total, 4);
    EXPECT_EQ(control.Done, 4);
    ASSERT_EQ(deletion.Reports().size(), 4u);
    EXPECT_TRUE(deletion.Reports()[0].Deleted);
    EXPECT_FALSE(deletion.Reports()[1].Deleted);
    EXPECT_NE(deletion.Reports()[1].ErrorCode, 0);
    EXPECT_TRUE(deletion.Reports()[2].Deleted) << "already gone counts as deleted";
    EXPECT_EQ(deletion.DeletedRows(), (std::vector<int>{2, 7, 9}));
    EXPECT_TRUE(deletion.AnyFailed());
    const QStringList lines = deletion.ErrorLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Запись: b.wav"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ошибка удаления: ")));
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/a.wav")));
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/d.wav")));
}

TEST_F(RecordingDeletionTest, CancelledBeforeAFileLeavesItUntried)
{
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("a.wav"), 100));
    TRecordingDeletion deletion(m_native, {Item(0, QStringLiteral("a.wav"))});
    TWorkControl control;
    control.Cancel = true;
    deletion.Run(control);
    EXPECT_FALSE(deletion.Reports()[0].Tried);
    EXPECT_TRUE(deletion.DeletedRows().empty());
    EXPECT_TRUE(deletion.ErrorLines().isEmpty()) << "a file not tried is no failure";
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/a.wav")));
}

class TSetMarks : public TPlayQueue::TMarks
{
public:
    explicit TSetMarks(std::set<int> rows) : Rows(std::move(rows)) {}
    int FirstChecked() const override { return Rows.empty() ? -1 : *Rows.begin(); }
    void Uncheck(int row) override { Rows.erase(row); }
    std::set<int> Rows;
};

TEST(PlayQueue, WhatFollowsTheEndOfARecording)
{
    struct TCase
    {
        const char* name;
        std::set<int> marked;
        int current;
        int next;
        std::set<int> markedAfter;
    };
    const TCase cases[] = {
        {"nothing marked ends the queue", {}, 3, -1, {}},
        {"the first marked starts", {4, 8}, -1, 4, {4, 8}},
        {"the one that played loses its mark", {4, 8}, 4, 8, {8}},
        {"the last marked one ends the queue", {4}, 4, -1, {}},
        {"a marked row above the unmarked one that played comes next", {2, 8}, 5, 2, {2, 8}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPlayQueue queue;
        TSetMarks marks(c.marked);
        EXPECT_EQ(queue.Advance(marks, c.current), c.next);
        EXPECT_EQ(marks.Rows, c.markedAfter);
    }
}

TEST(PlayQueue, StopEndsTheQueueOnceAndUnmarksThePlayingRow)
{
    TPlayQueue queue;
    TSetMarks marks({3, 6});
    queue.Stop(marks, 3);
    EXPECT_TRUE(queue.StopRequested());
    EXPECT_EQ(marks.Rows, (std::set<int>{6}));
    EXPECT_EQ(queue.Advance(marks, -1), -1) << "the ending after Stop starts nothing";
    EXPECT_FALSE(queue.StopRequested());
    EXPECT_EQ(queue.Advance(marks, -1), 6) << "Play afterwards starts the marked ones again";
}

} // namespace

namespace {

TEST(ListeningKeys, WhereAJumpLands)
{
    using A = TListeningAction;
    struct TCase
    {
        A action;
        int64_t position;
        int64_t length;
        int64_t to;
    };
    const TCase cases[] = {
        {A::Back, 12000, 60000, 7000},       {A::Forward, 12000, 60000, 17000},
        {A::BackShort, 12000, 60000, 11000}, {A::ForwardShort, 12000, 60000, 13000},
        {A::Back, 3000, 60000, 0},           {A::Forward, 58000, 60000, 60000},
        {A::ToStart, 12000, 60000, 0},       {A::ToEnd, 12000, 60000, 60000},
        {A::LoopStart, 12000, 60000, 12000}, {A::Forward, 0, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ListeningJump(c.action, c.position, c.length), c.to) << int(c.action) << " from " << c.position;
}

TEST(ListeningKeys, SpeedStepsStopAtTheEnds)
{
    using A = TListeningAction;
    EXPECT_EQ(ListeningSpeedIndex(A::Faster, 1, 5), 2);
    EXPECT_EQ(ListeningSpeedIndex(A::Slower, 1, 5), 0);
    EXPECT_EQ(ListeningSpeedIndex(A::Slower, 0, 5), 0);
    EXPECT_EQ(ListeningSpeedIndex(A::Faster, 4, 5), 4);
}

TEST(ListeningKeys, EveryActionHasAKeyAndNoKeyTwoActions)
{
    std::set<int> actions;
    std::set<int> keys;
    for (const TListeningKey& k : ListeningKeys()) {
        actions.insert(int(k.Action));
        EXPECT_TRUE(keys.insert(k.Key).second) << k.Key;
    }
    EXPECT_EQ(actions.size(), size_t(TListeningAction::Slower) + 1);
}

TEST(PlaybackLoop, EndsSetInEitherOrder)
{
    struct TStep
    {
        char what; // '[' start, ']' end, '\\' clear
        int64_t at;
    };
    struct TCase
    {
        const char* name;
        std::vector<TStep> steps;
        int64_t start;
        int64_t end; // -1: not going round
    };
    const TCase cases[] = {
        {"start then end", {{'[', 2000}, {']', 5000}}, 2000, 5000},
        {"an end alone loops from the beginning", {{']', 5000}}, 0, 5000},
        {"an end before the start swaps them", {{'[', 5000}, {']', 2000}}, 2000, 5000},
        {"a start after the end starts anew", {{'[', 2000}, {']', 5000}, {'[', 6000}}, 6000, -1},
        {"a start moved inside keeps the end", {{'[', 2000}, {']', 5000}, {'[', 3000}}, 3000, 5000},
        {"cleared", {{'[', 2000}, {']', 5000}, {'\\', 0}}, -1, -1},
        {"an end on the start sets nothing", {{'[', 2000}, {']', 2000}}, 2000, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPlaybackLoop loop;
        for (const TStep& s : c.steps) {
            if (s.what == '[')
                loop.SetStart(s.at);
            else if (s.what == ']')
                loop.SetEnd(s.at);
            else
                loop.Clear();
        }
        EXPECT_EQ(loop.Start(), c.start);
        EXPECT_EQ(loop.Active(), c.end >= 0);
        if (c.end >= 0) {
            EXPECT_EQ(loop.End(), c.end);
            EXPECT_EQ(loop.WrapTo(c.end - 1), -1);
            EXPECT_EQ(loop.WrapTo(c.end), c.start);
            EXPECT_EQ(loop.WrapTo(c.end + 150), c.start);
        } else {
            EXPECT_EQ(loop.WrapTo(100000), -1);
        }
    }
}

} // namespace

namespace {

TEST(SilenceSkip, OnlySilencesLongerThanTwoSecondsAreSkipped)
{
    TSilenceSkip skip;
    skip.SetSilences({{0, 1500}, {4000, 9000}, {12000, 14000}, {20000, 22500}});
    const struct
    {
        int64_t at;
        int64_t to;
        int64_t skipped;
    } cases[] = {
        {500, -1, 0},         // 1.5 s at the start: played
        {3900, -1, 0},        // speech
        {4000, 8700, 4700},   // into a 5 s silence: on shortly before the speech comes back
        {6000, 8700, 2700},   //
        {8800, -1, 0},        // within the lead-in: played
        {12500, -1, 0},       // exactly 2 s is not longer than 2 s
        {20100, 22200, 2100}, //
        {30000, -1, 0},       // past them all
    };
    for (const auto& c : cases) {
        int64_t skipped = 0;
        EXPECT_EQ(skip.SkipTo(c.at, &skipped), c.to) << c.at;
        EXPECT_EQ(skipped, c.skipped) << c.at;
    }
}

} // namespace
