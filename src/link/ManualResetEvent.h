#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// An event that stays signalled until it is reset, so any number of waiters see it. The transport
// component keeps its "connected" and "data available" states in two of these. Setting and
// resetting touch no lock unless someone waits: the receive queue flips "data available" on
// almost every message.
class ManualResetEvent {
public:
    void Set();
    void Reset();
    bool IsSet() const { return m_set.load(); }
    // True when the event is (or becomes) signalled within the time.
    bool Wait(std::chrono::milliseconds timeout) const;

private:
    // Sequentially consistent on purpose: a setter that sees no waiter knows that any later waiter
    // will see the flag (a waiter registers before it looks).
    std::atomic<bool> m_set{false};
    mutable std::atomic<int> m_waiters{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
};
