#pragma once

#include "RecordingFigures.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Analyses many recordings on threads of its own. Start and Cancel only hand work over and
// return at once: the caller (the window's thread) never waits for a file. Every callback runs on
// a worker thread, so a window posts what it gets to its own thread. A run that is cancelled, or
// replaced by a new Start, reports nothing more once Cancel or Start has returned (a callback
// already running finishes first; callbacks must be short and must not call back into the
// analyser). Qt-free, so the ThreadSanitizer build holds it.
class TBackgroundAnalyser
{
public:
    // Opens and analyses one file (named by its bytes); nullopt when it cannot be read. Called
    // on the workers, several at once when there are several.
    using TAnalyseOne = std::function<std::optional<TRecordingFigures>(const std::string& path)>;

    struct TCallbacks
    {
        // One per file, in no particular order when there are several workers.
        std::function<void(size_t index, const std::string& path, const std::optional<TRecordingFigures>&)> Result;
        // After each file: how many of the run's files are done.
        std::function<void(size_t done, size_t total)> Progress;
        // Once, after the run's last file (not for a cancelled run).
        std::function<void()> Finished;
    };

    explicit TBackgroundAnalyser(TAnalyseOne analyse, int threads = 1);
    // Cancels and waits for the workers to end (at most the time of the files they are on).
    ~TBackgroundAnalyser();

    // A new run over these files; a run still going is cancelled.
    void Start(std::vector<std::string> paths, TCallbacks callbacks);
    void Cancel();
    bool Running() const;

private:
    void Work();

    TAnalyseOne m_analyse;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stopping = false;
    uint64_t m_run = 0; // the current run's number; a new run or a cancel makes it new
    std::vector<std::string> m_paths;
    size_t m_next = 0;
    size_t m_done = 0;
    TCallbacks m_callbacks;
    // Held while a callback runs, so Cancel can promise that the old run is silent afterwards.
    std::mutex m_reportLock;
    std::vector<std::thread> m_workers;
};
