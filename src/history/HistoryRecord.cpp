/*
 * Packs a record into bytes and reads it back, refusing bytes that do not fit exactly. Both
 * methods must list the fields in the same order, and the stream version is pinned so that a newer
 * Qt still reads older bytes.
 */
#include "HistoryRecord.h"

#include <QDataStream>
#include <QIODevice>

namespace {

// A changed field list needs a new number, so that bytes of the old layout are refused instead of
// misread.
constexpr quint8 kFormat = 1;

} // namespace

QByteArray THistoryRecord::Serialize() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kFormat << static_cast<quint8>(What) << KeyA << KeyB << qint64(StartMs) << qint64(EndMs)
        << qint64(AnsweredMs) << StartSeen << Operator << OperatorName << Type << Direction << Headset << Caller << Uid
        << Action << Supervisor << Console << Workstation << Detail;
    return bytes;
}

std::optional<THistoryRecord> THistoryRecord::Deserialize(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint8 format = 0;
    quint8 kind = 0;
    in >> format >> kind;
    // A kind added after Alert, 6, must raise this bound or its records are refused.
    if (in.status() != QDataStream::Ok || format != kFormat || kind < 1 || kind > 6)
        return std::nullopt;
    THistoryRecord r;
    r.What = static_cast<Kind>(kind);
    qint64 start = 0, end = 0, answered = 0;
    in >> r.KeyA >> r.KeyB >> start >> end >> answered >> r.StartSeen >> r.Operator >> r.OperatorName >> r.Type >>
        r.Direction >> r.Headset >> r.Caller >> r.Uid >> r.Action >> r.Supervisor >> r.Console >> r.Workstation >>
        r.Detail;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return std::nullopt;
    r.StartMs = start;
    r.EndMs = end;
    r.AnsweredMs = answered;
    return r;
}
