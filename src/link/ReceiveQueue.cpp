/*
 * Passes messages from an appending thread to readers through a byte ring guarded by one lock.
 * Append writes a length and the message at m_write, counts it and wakes a waiting reader; Receive
 * waits on that count and has TakeLocked copy the record out. The count, both positions and the
 * notification flag change under m_lock, while the data event follows whether the ring is empty.
 */
#include "ReceiveQueue.h"

#include <cstring>

// At least 4 bytes, room for a two-byte length, one byte of message and the byte that stays free.
// m_capacity is declared before m_buffer, so it is set when the buffer is sized.
ReceiveQueue::ReceiveQueue(uint32_t capacity)
    : m_capacity(capacity < 4 ? 4 : capacity), m_buffer(new uint8_t[m_capacity]())
{
}

bool ReceiveQueue::Append(const void* data, uint32_t size, Notify notify, void* context)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    const uint32_t C = m_capacity;
    std::lock_guard lock(m_lock);
    const uint32_t R = m_read;
    const uint32_t W = m_write;
    const uint32_t freeSpace = W >= R ? C - (W - R) : R - W;
    // The first test also keeps size + 2 from overflowing. Using >= leaves a byte free: an empty
    // ring of 16 takes 13 bytes of message, not 14.
    if (size > kMaxMessage || size + 2 >= C || size + 2 >= freeSpace) {
        if (notify)
            notify(context, false, W);
        return false;
    }
    const uint32_t L = size + 2;
    if (R == W)
        m_dataAvailable.Set();

    uint8_t* buf = m_buffer.get();
    const uint8_t low = uint8_t(L);
    const uint8_t high = uint8_t(L >> 8);
    if (W + L < C) {
        buf[W] = low;
        buf[W + 1] = high;
        if (size)
            std::memcpy(buf + W + 2, bytes, size);
        m_write = W + L;
    } else if (W == C - 1) {
        buf[C - 1] = low;
        buf[0] = high;
        if (size)
            std::memcpy(buf + 1, bytes, size);
        m_write = size + 1;
    } else {
        buf[W] = low;
        buf[W + 1] = high;
        // The length ends exactly at the ring's end, so the message starts at byte 0.
        if (W + 2 == C) {
            if (size)
                std::memcpy(buf, bytes, size);
            m_write = size;
        } else {
            // This branch has W + L >= C, so first never exceeds size. With C = 16, W = 12 and
            // size 5, two bytes go to the end, three to the start, and m_write becomes 3.
            const uint32_t first = C - (W + 2);
            std::memcpy(buf + W + 2, bytes, first);
            if (size > first)
                std::memcpy(buf, bytes + first, size - first);
            m_write = size - first;
        }
    }
    ++m_messages;
    if (m_waitingReaders)
        m_messageArrived.notify_one();
    if (notify && !m_dataNotified) {
        m_dataNotified = true;
        notify(context, true, m_write);
    }
    return true;
}

// The caller holds m_lock. Nothing moves until the buffer is known to be large enough, so a
// refused read can be repeated.
int ReceiveQueue::TakeLocked(uint8_t* buffer, uint32_t& size)
{
    const uint32_t C = m_capacity;
    const uint32_t R = m_read;
    if (R == m_write)
        return kNothing;
    const uint8_t* buf = m_buffer.get();
    const uint32_t L = R == C - 1 ? uint32_t(buf[C - 1]) | uint32_t(buf[0]) << 8
                                  : uint32_t(buf[R]) | uint32_t(buf[R + 1]) << 8;
    const uint32_t n = L - 2;
    if (size < n) {
        size = n;
        return kBufferTooSmall;
    }
    if (R == C - 1) {
        if (n)
            std::memcpy(buffer, buf + 1, n);
        m_read = L - 1;
    } else if (R + L < C) {
        if (n)
            std::memcpy(buffer, buf + R + 2, n);
        m_read = R + L;
    } else {
        const uint32_t start = R + 2; // at most C: the length never passes the end here
        const uint32_t first = C - start < n ? C - start : n;
        if (first)
            std::memcpy(buffer, buf + start, first);
        if (n > first)
            std::memcpy(buffer + first, buf, n - first);
        // With C = 16, R = 12 and L = 7 this gives 3, the same place Append left m_write.
        m_read = R + L - C;
    }
    size = n;
    if (m_read == m_write)
        m_dataAvailable.Reset();
    return kOk;
}

int ReceiveQueue::Receive(void* buffer, uint32_t& size, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_lock);
    if (m_messages == 0 && timeout.count() > 0) {
        ++m_waitingReaders;
        m_messageArrived.wait_for(lock, timeout, [this] { return m_messages > 0; });
        --m_waitingReaders;
    }
    if (m_messages == 0) {
        // Cleared under the lock that Append takes, so a later message is sure to notify.
        m_dataNotified = false;
        return kNothing;
    }
    // The count is taken only with the message, so a reader whose buffer is too small leaves both.
    const int result = TakeLocked(static_cast<uint8_t*>(buffer), size);
    if (result == kOk)
        --m_messages;
    return result;
}

void ReceiveQueue::TouchLock()
{
    std::lock_guard lock(m_lock);
}

uint32_t ReceiveQueue::ReadPosition() const
{
    std::lock_guard lock(m_lock);
    return m_read;
}

uint32_t ReceiveQueue::WritePosition() const
{
    std::lock_guard lock(m_lock);
    return m_write;
}
