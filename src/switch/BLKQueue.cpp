#include "BLKQueue.h"

#include "IntBytes.h"

namespace cmdqueue {
namespace {

QByteArray MakeItem(QByteArrayView payload, int32_t value)
{
    QByteArray item;
    item.reserve(5 + payload.size());
    item += char(4 + payload.size());
    item += IntBytes(value);
    item += payload;
    return item;
}

bool Fits(QByteArrayView payload)
{
    return !payload.isEmpty() && payload.size() <= kMaxPayload;
}

// Size of the item at pos, or 0 when the bytes there do not form a whole item (a queue is only
// ever written by this file, so that means it is damaged and the rest is unusable).
qsizetype ItemSize(const QByteArray& queue, qsizetype pos)
{
    const int length = static_cast<unsigned char>(queue[pos]);
    if (length < 5 || length == kBarrier || pos + 1 + length > queue.size())
        return 0;
    return 1 + length;
}

Item ReadItem(const QByteArray& queue, qsizetype pos, qsizetype size)
{
    return Item{queue.mid(pos + 5, size - 5), ReadIntBytes(queue, pos + 1)};
}

// Shared scan of KeepTakeRequest and KeepKind: a found item of `whole` becomes the whole queue,
// an operator connection stays with what follows it.
void KeepScan(QByteArray& queue, uint8_t whole)
{
    qsizetype pos = 0;
    while (pos < queue.size()) {
        if (static_cast<unsigned char>(queue[pos]) == kBarrier) {
            ++pos;
            continue;
        }
        const qsizetype size = ItemSize(queue, pos);
        if (size == 0)
            break;
        const auto kind = static_cast<uint8_t>(queue[pos + 5]);
        if (kind == whole) {
            queue = queue.mid(pos, size);
            return;
        }
        if (kind == kOperConnect) {
            queue = queue.mid(pos);
            return;
        }
        pos += size;
    }
    queue.clear();
}

} // namespace

bool Append(QByteArray& queue, QByteArrayView payload, int32_t value)
{
    if (!Fits(payload))
        return false;
    queue += MakeItem(payload, value);
    return true;
}

bool Prepend(QByteArray& queue, QByteArrayView payload, int32_t value)
{
    if (!Fits(payload))
        return false;
    queue.prepend(MakeItem(payload, value));
    return true;
}

void AppendBarrier(QByteArray& queue)
{
    queue += char(kBarrier);
}

std::optional<Item> TakeFirst(QByteArray& queue)
{
    if (queue.isEmpty())
        return std::nullopt;
    if (static_cast<unsigned char>(queue[0]) == kBarrier) {
        qsizetype run = 0;
        while (run < queue.size() && static_cast<unsigned char>(queue[run]) == kBarrier)
            ++run;
        queue.remove(0, run);
        return std::nullopt;
    }
    const qsizetype size = ItemSize(queue, 0);
    if (size == 0) {
        queue.clear();
        return std::nullopt;
    }
    Item item = ReadItem(queue, 0, size);
    queue.remove(0, size);
    return item;
}

std::optional<Item> PeekFirst(const QByteArray& queue)
{
    if (queue.isEmpty() || static_cast<unsigned char>(queue[0]) == kBarrier)
        return std::nullopt;
    const qsizetype size = ItemSize(queue, 0);
    if (size == 0)
        return std::nullopt;
    return ReadItem(queue, 0, size);
}

void DropToBarrier(QByteArray& queue)
{
    qsizetype pos = 0;
    while (pos < queue.size() && static_cast<unsigned char>(queue[pos]) != kBarrier) {
        const qsizetype size = ItemSize(queue, pos);
        if (size == 0) {
            queue.clear();
            return;
        }
        pos += size;
    }
    while (pos < queue.size() && static_cast<unsigned char>(queue[pos]) == kBarrier)
        ++pos;
    queue.remove(0, pos);
}

void KeepTakeRequest(QByteArray& queue)
{
    KeepScan(queue, kTakeRequest);
}

void KeepKind(QByteArray& queue, uint8_t kind)
{
    KeepScan(queue, kind);
}

} // namespace cmdqueue
