/*
 * Checks what the background analyser promises its caller: every file reported once, progress in
 * order, a Start and Cancel that do not wait for a file, and silence from a run that was cancelled
 * or destroyed. The analysis is replaced by a function that derives its figures from the name, or
 * by a gate that holds workers inside a file. The callbacks come from worker threads, so what they
 * record is kept under a mutex, and the test waits on a condition variable for the end of a run.
 */
#include "BackgroundAnalyser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

namespace {

using namespace std::chrono_literals;

// What the callbacks saw, and a way to wait for it without a fixed sleep.
struct TSeen
{
    std::mutex Lock;
    std::condition_variable Changed;
    // Keyed by the index in the list, because the test names repeat.
    std::map<size_t, std::optional<TRecordingFigures>> Results;
    std::vector<std::pair<size_t, size_t>> Progress;
    int Finished = 0;

    // The three callbacks, for a result, for progress and for the end, keep `this`; a TSeen must
    // therefore outlive the analyser that calls them.
    TBackgroundAnalyser::TCallbacks Callbacks()
    {
        return {[this](size_t i, const std::string&, const std::optional<TRecordingFigures>& f) {
                    std::lock_guard g(Lock);
                    Results[i] = f;
                },
                [this](size_t done, size_t total) {
                    std::lock_guard g(Lock);
                    Progress.emplace_back(done, total);
                },
                [this] {
                    std::lock_guard g(Lock);
                    ++Finished;
                    Changed.notify_all();
                }};
    }
    bool WaitFinished(int count)
    {
        std::unique_lock l(Lock);
        // The count is checked before sleeping, so an end that came before this call is not
        // missed.
        return Changed.wait_for(l, 20s, [&] { return Finished >= count; });
    }
};

// The figures of a file are its name's length, so each result can be checked.
std::optional<TRecordingFigures> ByName(const std::string& path)
{
    if (path.find("bad") != std::string::npos)
        return std::nullopt;
    TRecordingFigures f;
    f.Seconds = double(path.size());
    return f;
}

// Names of one to seven letters, with "bad" added where the index ends in 3. Index 3 gives
// "aaaabad", index 10 gives "aaaa", the same as index 17.
std::vector<std::string> Names(size_t n)
{
    std::vector<std::string> v;
    for (size_t i = 0; i < n; ++i)
        v.push_back(std::string(i % 7 + 1, 'a') + (i % 10 == 3 ? "bad" : ""));
    return v;
}

TEST(BackgroundAnalyser, EveryFileOnceWithProgressUpToTheTotal)
{
    for (int threads : {1, 4}) {
        TSeen seen;
        TBackgroundAnalyser analyser(ByName, threads);
        const auto names = Names(200);
        analyser.Start(names, seen.Callbacks());
        ASSERT_TRUE(seen.WaitFinished(1)) << threads;
        std::lock_guard g(seen.Lock);
        // A file done twice would not show in this map, since it would overwrite its own entry;
        // the number of progress calls below shows it.
        ASSERT_EQ(seen.Results.size(), names.size());
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i].find("bad") != std::string::npos)
                EXPECT_FALSE(seen.Results[i].has_value()) << i;
            else
                EXPECT_EQ(seen.Results[i]->Seconds, double(names[i].size())) << i;
        }
        // Progress counts up by one to the total, whatever the workers' order.
        ASSERT_EQ(seen.Progress.size(), names.size());
        for (size_t i = 0; i < seen.Progress.size(); ++i)
            EXPECT_EQ(seen.Progress[i], std::make_pair(i + 1, names.size()));
        EXPECT_EQ(seen.Finished, 1);
        // Asked with no further wait once the finish callback has been seen, so the run must not
        // be reported as running then.
        EXPECT_FALSE(analyser.Running());
    }
}

// Files that take as long as the test says, to hold workers inside an analysis.
struct TGate
{
    std::mutex Lock;
    std::condition_variable Changed;
    bool Open = false;
    int Inside = 0;

    std::optional<TRecordingFigures> Analyse(const std::string& path)
    {
        // The wait below gives this lock up while it sleeps, which is what lets several workers be
        // inside at once.
        std::unique_lock l(Lock);
        ++Inside;
        Changed.notify_all();
        // The gate stays open after Release(), so later files pass without stopping.
        Changed.wait(l, [&] { return Open; });
        return ByName(path);
    }
    void WaitInside(int n)
    {
        std::unique_lock l(Lock);
        Changed.wait(l, [&] { return Inside >= n; });
    }
    void Release()
    {
        std::lock_guard g(Lock);
        Open = true;
        Changed.notify_all();
    }
};

TEST(BackgroundAnalyser, StartAndCancelNeverWaitForAFileAndACancelledRunIsSilent)
{
    TGate gate;
    // One record per run, so that a late callback of the first cannot be taken for one of the
    // second.
    TSeen first, second;
    TBackgroundAnalyser analyser([&](const std::string& p) { return gate.Analyse(p); }, 2);
    analyser.Start(Names(50), first.Callbacks());
    gate.WaitInside(2); // both workers are stuck in a file
    const auto before = std::chrono::steady_clock::now();
    analyser.Cancel();
    analyser.Start(Names(10), second.Callbacks());
    // Returned while both workers were still inside their files.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    // True for the second run already, though neither worker has left its file of the first.
    EXPECT_TRUE(analyser.Running());
    gate.Release();
    ASSERT_TRUE(second.WaitFinished(1));
    // The files held at the gate were finished after Cancel(), so their results existed and had to
    // be dropped.
    std::lock_guard g(first.Lock);
    EXPECT_TRUE(first.Results.empty());
    EXPECT_TRUE(first.Progress.empty());
    EXPECT_EQ(first.Finished, 0);
    std::lock_guard g2(second.Lock);
    EXPECT_EQ(second.Results.size(), 10u);
}

// At 1 ms a file, three workers need over 3 s for 10000 files, so leaving the block after the
// first ten destroys the analyser in the middle of the run.
TEST(BackgroundAnalyser, DestroyedWhileRunningEndsCleanly)
{
    std::atomic<int> analysed{0};
    // Outside the block, because callbacks may still come until the destructor has returned.
    TSeen seen;
    {
        TBackgroundAnalyser analyser(
            [&](const std::string& p) {
                ++analysed;
                std::this_thread::sleep_for(1ms);
                return ByName(p);
            },
            3);
        analyser.Start(Names(10000), seen.Callbacks());
        while (analysed < 10)
            std::this_thread::yield();
    }
    EXPECT_LT(analysed.load(), 10000);
    EXPECT_EQ(seen.Finished, 0);
}

TEST(BackgroundAnalyser, AnEmptyRunAndAnIdleAnalyser)
{
    TSeen seen;
    TBackgroundAnalyser analyser(ByName);
    EXPECT_FALSE(analyser.Running());
    analyser.Start({}, seen.Callbacks());
    // A run without files is over as soon as Start() returns.
    EXPECT_FALSE(analyser.Running());
    // Cancelling with nothing to cancel must leave the analyser able to take the next run.
    analyser.Cancel();
    analyser.Start(Names(3), seen.Callbacks());
    ASSERT_TRUE(seen.WaitFinished(1));
}

} // namespace
