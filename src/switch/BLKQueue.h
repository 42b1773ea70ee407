#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

// A node's deferred commands: items of [L][value: 4][payload], L = 4 + payload length, with
// single 0xFF bytes between items as barriers. The first payload byte is the item's kind.
namespace cmdqueue {

constexpr uint8_t kBarrier = 0xFF;
// L is one byte and 0xFF must stay unambiguous as a barrier, so L tops out at 254.
constexpr int kMaxPayload = 250;

// Kinds with a meaning inside the queue itself.
constexpr uint8_t kTakeRequest = 0xFE;
constexpr uint8_t kRequeueStatus = 0xFD;
constexpr uint8_t kOperConnect = 10;
constexpr uint8_t kDial = 6;

struct Item
{
    QByteArray payload;
    int32_t value = 0;
    uint8_t kind() const { return payload.isEmpty() ? 0 : static_cast<uint8_t>(payload[0]); }
};

// Returns false (and leaves the queue as it was) for an empty or oversized payload.
bool Append(QByteArray& queue, QByteArrayView payload, int32_t value);
bool Prepend(QByteArray& queue, QByteArrayView payload, int32_t value);
void AppendBarrier(QByteArray& queue);
// Nothing when the queue is empty; a leading run of barriers is removed and nothing returned.
std::optional<Item> TakeFirst(QByteArray& queue);
// The first item without removing it; nothing when empty or a barrier leads.
std::optional<Item> PeekFirst(const QByteArray& queue);
// Removes items up to and including the first run of barriers (everything when there is none).
void DropToBarrier(QByteArray& queue);
// Keeps a waiting take request (it becomes the whole queue) or a waiting operator connection
// (kept with everything after it); anything in front of them is discarded.
void KeepTakeRequest(QByteArray& queue);
// The same scan, looking for kind instead of a take request.
void KeepKind(QByteArray& queue, uint8_t kind);

} // namespace cmdqueue
