#include "ActiveRMTs.h"

#include "Cp1251.h"
#include "IntBytes.h"

#include <QMutexLocker>
#include <QtGlobal>
#include <atomic>

namespace {

std::atomic<TActiveRMTList*> g_activeRMTs{nullptr};

QString decodeText(QByteArrayView field)
{
    field = field.first(qMin(field.size(), TRMTInfo::TextLimit));
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0)
        field = field.first(zero);
    qsizetype b = 0;
    qsizetype e = field.size();
    while (b < e && uint8_t(field[b]) <= ' ')
        ++b;
    while (e > b && uint8_t(field[e - 1]) <= ' ')
        --e;
    return cp1251::decode(field.sliced(b, e - b));
}

} // namespace

TRMTInfo TRMTInfo::Decode(QByteArrayView record)
{
    Q_ASSERT(record.size() >= Size);
    TRMTInfo r;
    r.Number = ReadIntBytes(record, NumberOffset);
    r.OperatorNumber = ReadIntBytes(record, OperatorNumberOffset);
    r.ServiceType = decodeText(record.sliced(ServiceTypeOffset, ServiceTypeSize));
    r.OperatorName = decodeText(record.sliced(OperatorNameOffset, OperatorNameSize));
    r.Address = decodeText(record.sliced(AddressOffset, AddressSize));
    r.Status = ReadIntBytes(record, StatusOffset);
    r.Recording = uint8_t(record[RecordingOffset]);
    r.IntercomPeer = ReadIntBytes(record, IntercomPeerOffset);
    r.NoIntercom = uint8_t(record[NoIntercomOffset]);
    r.Raw = record.first(Size).toByteArray();
    return r;
}

int32_t TActiveRMTList::Count() const
{
    QMutexLocker locker(&m_lock);
    if (m_size % TRMTInfo::Size != 0)
        return 0;
    return int32_t(m_size / TRMTInfo::Size);
}

qsizetype TActiveRMTList::RecordOffset(int32_t index) const
{
    if (index < 0 || index >= Count())
        return -1;
    return 1 + qsizetype(index) * TRMTInfo::Size;
}

std::optional<TRMTInfo> TActiveRMTList::GetRecord(int32_t index) const
{
    QMutexLocker locker(&m_lock);
    const qsizetype offset = RecordOffset(index);
    if (offset < 0)
        return std::nullopt;
    return TRMTInfo::Decode(QByteArrayView(m_packet).sliced(offset, TRMTInfo::Size));
}

QList<TRMTInfo> TActiveRMTList::Records() const
{
    QMutexLocker locker(&m_lock);
    QList<TRMTInfo> records;
    const int32_t n = Count();
    records.reserve(n);
    for (int32_t i = 0; i < n; ++i)
        records << TRMTInfo::Decode(QByteArrayView(m_packet).sliced(RecordOffset(i), TRMTInfo::Size));
    return records;
}

qsizetype TActiveRMTList::FindOffset(int32_t number) const
{
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const qsizetype offset = RecordOffset(i);
        if (ReadIntBytes(m_packet, offset + TRMTInfo::NumberOffset) == number)
            return offset;
    }
    return -1;
}

std::optional<TRMTInfo> TActiveRMTList::FindByNumber(int32_t number) const
{
    QMutexLocker locker(&m_lock);
    const qsizetype offset = FindOffset(number);
    if (offset < 0)
        return std::nullopt;
    return TRMTInfo::Decode(QByteArrayView(m_packet).sliced(offset, TRMTInfo::Size));
}

void TActiveRMTList::Assign(QByteArray packet)
{
    QMutexLocker locker(&m_lock);
    m_packet.clear();
    m_size = 0;
    if (packet.size() < 2)
        return;
    m_packet = std::move(packet);
    m_size = int32_t(qMin<qsizetype>(m_packet.size() - 1, INT32_MAX));
}

void TActiveRMTList::SetIntercomPeer(int32_t number, int32_t value)
{
    QMutexLocker locker(&m_lock);
    const qsizetype offset = FindOffset(number);
    if (offset < 0)
        return;
    const QByteArray bytes = IntBytes(value);
    std::copy(bytes.cbegin(), bytes.cend(), m_packet.begin() + offset + TRMTInfo::IntercomPeerOffset);
}

int32_t TActiveRMTList::FindByPeer(int64_t peer) const
{
    QMutexLocker locker(&m_lock);
    const int32_t n = Count();
    for (int32_t i = 0; i < n; ++i) {
        const qsizetype offset = RecordOffset(i);
        if (ReadIntBytes(m_packet, offset + TRMTInfo::IntercomPeerOffset) == peer)
            return ReadIntBytes(m_packet, offset + TRMTInfo::NumberOffset);
    }
    return -1;
}

int32_t TActiveRMTList::FindCaller(int32_t number) const
{
    // Widened so that the lowest number has a negation; a caller is marked by a negative peer.
    const int64_t peer = -int64_t(number);
    return peer < 0 ? FindByPeer(peer) : -1;
}

int32_t TActiveRMTList::FindPartner(int32_t number) const
{
    return number > 0 ? FindByPeer(number) : -1;
}

TActiveRMTList& ActiveRMTs()
{
    TActiveRMTList* list = g_activeRMTs.load();
    if (!list)
        qFatal("ActiveRMTs used while no TActiveRMTsScope exists");
    return *list;
}

TActiveRMTsScope::TActiveRMTsScope(std::unique_ptr<TActiveRMTList> list)
    : m_list(std::move(list)), m_previous(g_activeRMTs.exchange(m_list.get()))
{
}

TActiveRMTsScope::~TActiveRMTsScope()
{
    g_activeRMTs.store(m_previous);
}
