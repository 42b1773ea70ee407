#include "ManualResetEvent.h"

void ManualResetEvent::Set()
{
    m_set.store(true);
    if (m_waiters.load() > 0) {
        // Taking the lock orders this wake-up after a waiter's check of the flag.
        std::lock_guard lock(m_mutex);
        m_changed.notify_all();
    }
}

void ManualResetEvent::Reset()
{
    m_set.store(false);
}

bool ManualResetEvent::Wait(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    m_waiters.fetch_add(1);
    const bool set = m_changed.wait_for(lock, timeout, [this] { return m_set.load(); });
    m_waiters.fetch_sub(1);
    return set;
}
