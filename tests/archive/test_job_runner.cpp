// The runner of the archive's background jobs: Qt-free, so the ThreadSanitizer build runs it too.
#include "JobRunner.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The owner's thread as a queue the test empties itself.
class TOwnerThread
{
public:
    // The returned function holds a bare pointer to this object, so the tests declare the owner
    // before the runner, which makes it outlive the runner.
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
            // The limit turns a job that never posts into a failed test instead of a hang. The
            // predicate also covers a function queued before the wait began.
            if (!m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return !m_queue.empty(); }))
                return false;
            f = std::move(m_queue.front());
            m_queue.pop_front();
        }
        // Called after the lock is gone: the function may post again, and taking this
        // non-recursive mutex twice on one thread would be undefined.
        f();
        return true;
    }

private:
    // Guards m_queue, which is filled through Post() and emptied by RunOne().
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<std::function<void()>> m_queue;
};

// A job that runs until cancelled (or released), then says which it was.
TJobRunner::TJob Waiting(std::atomic<bool>& release, std::vector<std::string>& said, std::string name)
{
    // The flag and the list are held by reference and must outlive the job; the name is copied.
    // The list is touched just in the returned ending, which runs inside RunOne() on the test's
    // thread, so it needs no lock.
    return [&release, &said, name](TWorkControl& control) -> TJobRunner::TDone {
        while (!control.Cancel && !release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Read once as the loop ends and kept by value, so the ending tells how the job stopped.
        // Cancel wins if the release is set as well.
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
    // Holds even if the job's work is already over, because its ending still waits in the owner's
    // queue.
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
    // A new search cancels a running search or refresh but lets file work finish; a refresh
    // cancels nothing. What is pending can't be weakened: a refresh asked for after a search
    // leaves Rebuild in place.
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
        // False means the request was put off and the caller must not start a job now.
        for (bool refresh : c.asked)
            EXPECT_FALSE(runner.AskSearch(refresh));
        // Checked before the release and before RunOne(): the control is still there even if a
        // cancelled job has already left its loop.
        EXPECT_EQ(runner.Control()->Cancel.load(), c.cancelsRunning);
        release = true;
        ASSERT_TRUE(owner.RunOne());
        EXPECT_EQ(said, std::vector<std::string>{c.cancelsRunning ? "job cancelled" : "job done"});
        EXPECT_EQ(runner.TakePending(), c.pending);
        // Taking the pending request clears it, so it is acted on once.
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
    // The release is still false, so the refresh can leave its loop just by being cancelled.
    // Running() turns false at once, without waiting for the queued ending.
    runner.YieldRefresh();
    EXPECT_FALSE(runner.Running());
    EXPECT_TRUE(runner.Busy()) << "the refresh is still owed";
    // The stopped refresh's ending was posted, but it is dropped.
    ASSERT_TRUE(owner.RunOne());
    EXPECT_TRUE(said.empty());
    EXPECT_EQ(runner.TakePending(), TJobRunner::TPending::Refresh);

    // The pending refresh was taken above, so the runner is idle again before this job starts.
    runner.Start(TJobRunner::TKind::Files, Waiting(release, said, "delete"));
    runner.YieldRefresh();
    EXPECT_TRUE(runner.Running()) << "only a refresh gives way";
    release = true;
    ASSERT_TRUE(owner.RunOne());
    // One entry shows both that the deletion ran to its end and that the refresh's ending was
    // never called.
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
    // The release is never set here, so Stop() has to cancel the job for its wait to end.
    runner.Stop();
    EXPECT_FALSE(runner.Busy());
    // The ending was queued before Stop() returned and is still run by the owner, but it must then
    // do nothing: neither the job's own ending nor OnFinished is called.
    ASSERT_TRUE(owner.RunOne());
    EXPECT_TRUE(said.empty());
    EXPECT_FALSE(finished);
    EXPECT_EQ(runner.TakePending(), TJobRunner::TPending::None);
}

} // namespace
