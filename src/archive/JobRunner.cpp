/*
 * Runs one job at a time on a worker thread and hands its result to Finish through m_post. m_work
 * is set while a job is current, and its address tells that job from earlier ones. Searches asked
 * for meanwhile are remembered in m_pending.
 */
#include "JobRunner.h"

#include <utility>

TJobRunner::TJobRunner(TPost post) : m_post(std::move(post)) {}

TJobRunner::~TJobRunner()
{
    Stop();
}

void TJobRunner::Start(TKind kind, TJob job)
{
    if (m_worker.joinable())
        m_worker.join();
    auto control = std::make_shared<TWorkControl>();
    m_work = control;
    m_kind = kind;
    m_worker = std::thread([this, control, job = std::move(job)] {
        TDone done = job(*control);
        // m_post must pass this to another thread: Finish joins the worker, which cannot join
        // itself.
        m_post([this, control, done = std::move(done)] { Finish(control, done); });
    });
}

bool TJobRunner::AskSearch(bool refresh)
{
    if (!m_work) {
        m_pending = TPending::None;
        return true;
    }
    if (refresh) {
        // A Rebuild already pending is not lowered to a Refresh.
        if (m_pending == TPending::None)
            m_pending = TPending::Refresh;
        return false;
    }
    m_pending = TPending::Rebuild;
    // A Files job is left to run to its end; the rebuild waits for it.
    if (m_kind != TKind::Files)
        m_work->Cancel = true;
    return false;
}

TJobRunner::TPending TJobRunner::TakePending()
{
    return std::exchange(m_pending, TPending::None);
}

void TJobRunner::YieldRefresh()
{
    if (m_work && m_kind == TKind::Refresh) {
        Stop();
        // Set after Stop, which clears it.
        m_pending = TPending::Refresh;
    }
}

void TJobRunner::Cancel()
{
    if (m_work)
        m_work->Cancel = true;
}

void TJobRunner::Stop()
{
    Cancel();
    if (m_worker.joinable())
        m_worker.join();
    m_work.reset();
    m_pending = TPending::None;
}

void TJobRunner::Finish(const std::shared_ptr<TWorkControl>& control, const TDone& done)
{
    // A job stopped or replaced may still have posted its result; it is dropped here.
    if (control != m_work)
        return;
    if (m_worker.joinable())
        m_worker.join();
    // Cleared before the callbacks, so they find the runner idle and may start the next job.
    m_work.reset();
    if (OnEnded)
        OnEnded();
    if (done)
        done();
    if (OnFinished)
        OnFinished();
}
