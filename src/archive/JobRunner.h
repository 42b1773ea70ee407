#pragma once

#include "WorkControl.h"

#include <functional>
#include <memory>
#include <thread>

// Long work of the archive (a search, a deletion, copies) on a thread of its own, one piece at a
// time. A job runs on the worker and returns what the owner's thread then does with its result;
// that is handed back through `post`, which queues it on the owner's thread. A search asked for
// while work runs is remembered: a new search outdoes one under way, a deletion or a copy
// finishes first, and a look for new recordings gives way to anything the supervisor asks for.
class TJobRunner
{
public:
    using TDone = std::function<void()>;
    using TJob = std::function<TDone(TWorkControl& control)>;
    using TPost = std::function<void(std::function<void()>)>;
    enum class TKind { Search, Refresh, Files };
    enum class TPending { None, Rebuild, Refresh };

    explicit TJobRunner(TPost post);
    ~TJobRunner();
    TJobRunner(const TJobRunner&) = delete;
    TJobRunner& operator=(const TJobRunner&) = delete;

    void Start(TKind kind, TJob job);
    // Whether a search (or a refresh) may start now; if not, it is remembered for when the work
    // in hand is done, and a search under way is cancelled for a new one.
    bool AskSearch(bool refresh);
    // What was asked for while work ran; taken once.
    TPending TakePending();
    // A refresh under way is stopped and made again after what the supervisor asks for.
    void YieldRefresh();
    void Cancel();
    // Cancels, waits for the worker and forgets what was pending; the job's result is dropped.
    void Stop();

    bool Busy() const { return m_work != nullptr || m_pending != TPending::None; }
    bool Running() const { return m_work != nullptr; }
    TKind Kind() const { return m_kind; }
    // The running job's progress; null when none runs.
    const TWorkControl* Control() const { return m_work.get(); }

    // On the owner's thread when a job has ended (not for a stopped one): OnEnded before the job's
    // own ending runs, OnFinished after it (where what was pending is taken).
    std::function<void()> OnEnded;
    std::function<void()> OnFinished;

private:
    void Finish(const std::shared_ptr<TWorkControl>& control, const TDone& done);

    TPost m_post;
    std::shared_ptr<TWorkControl> m_work;
    std::thread m_worker;
    TKind m_kind = TKind::Search;
    TPending m_pending = TPending::None;
};
