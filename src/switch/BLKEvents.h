#pragma once

#include <array>
#include <functional>

// The node table's notifications. A list holds up to five subscribers; a raise calls each in slot
// order, and a subscriber that throws is skipped so the others still hear the event (they run on
// the node table's lock, mid-operation, where an escaping exception would leave a node half
// updated).
template <typename... Args> class TNotifyList
{
public:
    static constexpr int kSlots = 5;
    using Subscriber = std::function<void(Args...)>;

    // The slot taken, or -1 when all five are in use.
    int Subscribe(Subscriber subscriber)
    {
        for (int i = 0; i < kSlots; ++i) {
            if (!m_slots[i]) {
                m_slots[i] = std::move(subscriber);
                return i;
            }
        }
        return -1;
    }

    void Unsubscribe(int slot)
    {
        if (slot >= 0 && slot < kSlots)
            m_slots[slot] = nullptr;
    }

    void Clear() { m_slots = {}; }

    void Raise(Args... args) const
    {
        for (int i = 0; i < kSlots; ++i) {
            // A copy, so a subscriber may unsubscribe itself while it runs.
            const Subscriber subscriber = m_slots[i];
            if (!subscriber)
                continue;
            try {
                subscriber(args...);
            } catch (...) {
            }
        }
    }

private:
    std::array<Subscriber, kSlots> m_slots;
};

// A single event: one handler or none, raised under the same guard as the lists.
template <typename... Args> class TSingleEvent
{
public:
    using Handler = std::function<void(Args...)>;

    void Assign(Handler handler) { m_handler = std::move(handler); }
    void Clear() { m_handler = nullptr; }
    bool Assigned() const { return bool(m_handler); }

    void Raise(Args... args) const
    {
        const Handler handler = m_handler;
        if (!handler)
            return;
        try {
            handler(args...);
        } catch (...) {
        }
    }

private:
    Handler m_handler;
};
