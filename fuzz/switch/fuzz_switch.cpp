// Feeds the node table the server messages that carry node data (14, 107, 109, 111, 112), ticks,
// the operations the windows call and the channel handlers' own operations, in any order. Each step starts with a byte
// that chooses the entry point; node numbers come from a small range (so messages meet configured nodes) plus the edges
// of the table and far outside it.
#include "BLK.h"
#include "BLKCNL.h"
#include "Cp1251.h"
#include "IntBytes.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

namespace {

class Input
{
public:
    Input(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    QByteArray Bytes(size_t count)
    {
        count = std::min(count, m_size - std::min(m_pos, m_size));
        QByteArray out(reinterpret_cast<const char*>(m_data + m_pos), qsizetype(count));
        m_pos += count;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

constexpr int32_t kOwnId = 7;

int32_t NodeFrom(uint8_t b)
{
    switch (b) {
    case 250:
        return -1;
    case 251:
        return kNodeCount - 1;
    case 252:
        return kNodeCount;
    case 253:
        return -2;
    case 254:
        return 100000;
    case 255:
        return INT32_MIN;
    default:
        return b % 32;
    }
}

int32_t OwnerFrom(uint8_t b)
{
    switch (b % 5) {
    case 0:
        return kOwnId;
    case 1:
        return -1;
    case 2:
        return 12;
    case 3:
        return 0x4000 | kOwnId;
    default:
        return int8_t(b);
    }
}

QByteArray ConfigMessage(Input& in)
{
    const int32_t node = NodeFrom(in.Byte());
    const uint8_t keyIndex = in.Byte();
    const uint8_t options = in.Byte();
    QByteArray record(TNodeConfig::kSize, '\0');
    record.replace(0, 4, IntBytes(node));
    QByteArray type;
    QByteArray direction;
    const TChannelTypes& registry = ChannelTypes();
    if (keyIndex < registry.Count()) {
        const QString key = registry.KeyAt(keyIndex);
        const qsizetype slash = key.indexOf(QLatin1Char('\\'));
        type = cp1251::encode(key.left(slash));
        direction = cp1251::encode(key.mid(slash + 1));
    } else {
        // Unknown types, names longer than their field allows, blanks around them.
        type = in.Bytes(in.Byte() % 16);
        direction = in.Bytes(in.Byte() % 16);
    }
    record[TNodeConfig::kTypeNameOffset] = char(type.size());
    record.replace(TNodeConfig::kTypeNameOffset + 1, std::min<qsizetype>(type.size(), 10), type.left(10));
    record[TNodeConfig::kDirNameOffset] = char(direction.size());
    record.replace(TNodeConfig::kDirNameOffset + 1, std::min<qsizetype>(direction.size(), 10), direction.left(10));
    record.replace(TNodeConfig::kLineOptionsOffset, 4, IntBytes(options));
    return char(14) + record;
}

QByteArray TakeResultMessage(Input& in)
{
    TTakeRecord record;
    record.node = NodeFrom(in.Byte());
    record.mode = in.Byte() % 8;
    record.owner = OwnerFrom(in.Byte());
    record.cause = int8_t(in.Byte());
    record.info = 1;
    record.paramA = in.Byte();
    record.paramB = 2;
    const QByteArray packed = record.Pack();
    return char(107) + ((in.Byte() & 1) ? packed.left(TTakeRecord::kShortSize + (in.Byte() % 18)) : packed);
}

QByteArray HardwareMessage(Input& in)
{
    QByteArray packet;
    packet += char(109);
    const uint8_t code = in.Byte();
    packet += char(code);
    if (code == 18 || code == 16)
        packet += char(in.Byte()); // operation byte, or the conference's low byte
    packet += IntBytes(NodeFrom(in.Byte()));
    const uint8_t extra = in.Byte();
    if (extra & 0x80) {
        // Node numbers of a partner or of conference members.
        for (int i = 0; i < (extra & 0x07); ++i)
            packet += IntBytes(NodeFrom(in.Byte()));
    } else {
        packet += in.Bytes(extra & 0x1F);
    }
    return packet;
}

QByteArray OwnerTable(Input& in)
{
    QByteArray packet = QByteArray(1, char(111)) + QByteArray(3, '\0');
    const uint8_t count = in.Byte() % 40;
    for (int32_t node = 0; node < kNodeCount; ++node)
        packet += IntBytes(node < count ? OwnerFrom(in.Byte()) : -1);
    if (in.Byte() == 0)
        packet.chop(1);
    return packet;
}

// The handler operations the windows and the queue call, on a configured node, so every line
// type's own operations run, not only those the switch's messages reach.
void HandlerOperation(TBLK& blk, Input& in)
{
    const uint8_t which = in.Byte();
    const int32_t node = NodeFrom(in.Byte());
    const int32_t other = NodeFrom(in.Byte());
    auto guard = blk.Lock();
    TChanelHandler* h = blk.HandlerOf(node);
    if (!h)
        return;
    const QByteArray text = in.Bytes(in.Byte() % 12);
    switch (which % 16) {
    case 0:
        h->Seize(blk, node);
        break;
    case 1:
        h->Dial(blk, node, text, int8_t(in.Byte()), in.Byte());
        break;
    case 2:
        h->RepeatCall(blk, node);
        break;
    case 3:
        h->Disconnect(blk, node);
        break;
    case 4:
        h->DisconnectCause(blk, node, in.Byte());
        break;
    case 5:
        h->ConnectTo(blk, node, other);
        break;
    case 6:
        h->ConnectToKeep(blk, node, other);
        break;
    case 7:
        h->ReleaseToHold(blk, node);
        break;
    case 8:
        h->VoiceCommand(blk, node, text, in.Byte() & 1);
        break;
    case 9:
        h->SeizeAndDial(blk, node, other, text, int8_t(in.Byte()), in.Byte());
        break;
    case 10:
        h->SendDigits(blk, node, text);
        break;
    case 11:
        h->MediaCommand(blk, node, int8_t(in.Byte()), text, in.Byte());
        break;
    case 12:
        h->ServiceNotify(blk, node);
        break;
    case 13:
        h->DialAndConnect(blk, node, text, other);
        break;
    case 14:
        h->RunQueue(blk, node);
        break;
    default:
        h->ResetNode(blk, node);
        break;
    }
}

void Operation(TBLK& blk, Input& in)
{
    const uint8_t which = in.Byte();
    const int32_t a = NodeFrom(in.Byte());
    const int32_t b = NodeFrom(in.Byte());
    switch (which % 6) {
    case 0:
        blk.StopListening();
        break;
    case 1:
        blk.ListenTo(a, b, which >> 7);
        break;
    case 2:
        blk.OperConnect(a, which & 0x80);
        break;
    case 3:
        blk.TakeNode(a, (which >> 3) % 5, int8_t(in.Byte()));
        break;
    case 4:
        blk.HeadsetNode = a;
        break;
    default:
        blk.SetSpeechGain(a, uint16_t(b), uint16_t(which));
        break;
    }
}

// One table for the whole run: a fresh one per input costs megabytes of new pages, which under
// the sanitizers slows the run tenfold. Every input starts from the same state: all records as
// created, the configurations fuzzing can reach emptied, the table's own fields as created.
TBLK& Table(uint32_t& now, size_t& packets)
{
    static TBLK* blk = [&] {
        auto* table = new TBLK([&packets](const QByteArray&) { ++packets; });
        table->SetLogSink([](const QString&, const QString&) {});
        table->SetTickSource([&now] { return now; });
        return table;
    }();
    for (int32_t node = 0; node < kNodeCount; ++node)
        blk->Node(node) = TNodeRec{};
    for (int32_t node : {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                         11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                         22, 23, 24, 25, 26, 27, 28, 29, 30, 31, kNodeCount - 1})
        blk->HandleNodeConfig(QByteArray(1, char(14)) + IntBytes(node) + QByteArray(TNodeConfig::kSize - 4, '\0'));
    blk->ListenConference = -1;
    blk->ListenStep = 0;
    blk->ConfMembers.clear();
    blk->ConfMine.clear();
    blk->BlkLost = true;
    blk->ListenNodeA = blk->ListenNodeB = -1;
    blk->ListenMode = 0;
    blk->PendingListenA = blk->PendingListenB = -1;
    blk->PendingListenMode = 0;
    blk->SetNextConfTag(1);
    return *blk;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static uint32_t now = 0;
    static size_t packets = 0;
    now = 0;
    TBLK& blk = Table(now, packets);
    Input in(data, size);
    blk.OwnWorkstationId = kOwnId;
    blk.HeadsetNode = NodeFrom(in.Byte());
    blk.SetPercentCategory(in.Byte() & 1);

    for (int step = 0; step < 256 && !in.Empty(); ++step) {
        switch (in.Byte() % 10) {
        case 0:
            blk.HandleServerMessage(ConfigMessage(in));
            break;
        case 1:
            blk.HandleServerMessage(TakeResultMessage(in));
            break;
        case 2:
            blk.HandleServerMessage(HardwareMessage(in));
            break;
        case 3:
            blk.HandleServerMessage(OwnerTable(in));
            break;
        case 4:
            blk.HandleServerMessage(QByteArray(1, char(112)) + in.Bytes(in.Byte() % 3));
            break;
        case 5:
            for (int ticks = in.Byte() % 8 + 1; ticks > 0; --ticks) {
                now += 1000;
                blk.Tick();
            }
            break;
        case 6:
            // Raw packets of any code and length.
            blk.HandleServerMessage(in.Bytes(in.Byte()));
            break;
        case 7:
            Operation(blk, in);
            break;
        case 9:
            HandlerOperation(blk, in);
            break;
        default:
            blk.HandleServerMessage(char(109) + in.Bytes(in.Byte() % 24));
            break;
        }
    }
    return 0;
}
