#pragma once

#include "ManualResetEvent.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

// The transport component's receive ring. Records lie back to back: a 16-bit little-endian length
// (message length + 2), then the message. A record may wrap at any byte; when the length itself
// would start at the last byte, its low byte stays there and its high byte goes to byte 0. The ring
// is never allowed to fill completely, so equal read and write positions always mean "empty".
//
// Appends come from the transport's thread, reads from the owner's; one lock serialises them. The
// message semaphore (one count per queued message, so that a reader can block with a time-out) is
// kept under the same lock: a separate semaphore costs a system call per message, the shared lock
// nothing, and only a reader that really waits is woken.
class ReceiveQueue {
public:
    static constexpr uint32_t kCapacity = 1048576;
    static constexpr uint32_t kMaxMessage = 65533; // what a 16-bit record length can describe

    // Result codes of the reads, shared with the transport boundary.
    static constexpr int kOk = 0;
    static constexpr int kBufferTooSmall = 4;
    static constexpr int kNothing = 6;

    // Called with the queue lock held, so that notifications leave in the order the records were
    // queued: for every refused append (appended false), and for an accepted one only when no data
    // notification is outstanding. One is outstanding from the notified append until a reader
    // finds the queue empty; the reader drains it, so a flood costs one notification, not one per
    // message, and none is lost: the empty read and the next append meet under the same lock.
    using Notify = void (*)(void* context, bool appended, uint32_t writePosition);

    explicit ReceiveQueue(uint32_t capacity = kCapacity);
    ReceiveQueue(const ReceiveQueue&) = delete;
    ReceiveQueue& operator=(const ReceiveQueue&) = delete;

    // Queues one message whole or not at all. False when it is longer than kMaxMessage or its
    // record would leave the ring with no free byte.
    bool Append(const void* data, uint32_t size, Notify notify = nullptr, void* context = nullptr);

    // Waits up to timeout for a message and takes the oldest. On entry size is the buffer's
    // capacity; on kOk it is the message's length. On kBufferTooSmall size is the length needed
    // and the message stays first in the queue, still counted. kNothing ends the outstanding data
    // notification: the next append notifies again.
    int Receive(void* buffer, uint32_t& size, std::chrono::milliseconds timeout);

    uint32_t Capacity() const { return m_capacity; }
    const ManualResetEvent& DataAvailable() const { return m_dataAvailable; }
    // Taken and released by the component's ReceiveCapacity setter, which changes nothing else.
    void TouchLock();

    // Positions, for tests that place records at the ring's edges.
    uint32_t ReadPosition() const;
    uint32_t WritePosition() const;

private:
    int TakeLocked(uint8_t* buffer, uint32_t& size);

    const uint32_t m_capacity;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint32_t m_read = 0;
    uint32_t m_write = 0;
    mutable std::mutex m_lock;
    // The message semaphore.
    uint32_t m_messages = 0;
    uint32_t m_waitingReaders = 0;
    bool m_dataNotified = false;
    std::condition_variable m_messageArrived;
    ManualResetEvent m_dataAvailable;
};
