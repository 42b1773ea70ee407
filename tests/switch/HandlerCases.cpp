#include "HandlerCases.h"

#include "BLKQueue.h"

namespace cases {

namespace {

// Readable in a trace: printable text as it is, anything else as a list of byte values.
std::string Shown(const QByteArray& bytes)
{
    bool printable = true;
    for (const char ch : bytes)
        printable = printable && ch >= 32 && ch < 127;
    if (printable)
        return bytes.toStdString();
    std::string out = "[";
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out += (i ? "," : "") + std::to_string(int(static_cast<uint8_t>(bytes[i])));
    return out + "]";
}

template <typename Op> Action Call(Op op)
{
    return [op](TBLK& blk, int32_t node) {
        auto guard = blk.Lock();
        op(*blk.HandlerOf(node), blk, node);
    };
}

} // namespace

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

Action Message(uint8_t code, const QByteArray& extra)
{
    return [code, extra](TBLK& blk, int32_t node) { blk.HandleHardwareMessage(Hw(code, node, extra)); };
}

Action Tick()
{
    return [](TBLK& blk, int32_t) { blk.Tick(); };
}

Action Reset()
{
    return Call([](TChanelHandler& h, TBLK& blk, int32_t node) { h.ResetNode(blk, node); });
}

Action RunQueue()
{
    return Call([](TChanelHandler& h, TBLK& blk, int32_t node) { h.RunQueue(blk, node); });
}

Action Seize()
{
    return Call([](TChanelHandler& h, TBLK& blk, int32_t node) { h.Seize(blk, node); });
}

Action Dial(const QByteArray& digits, int32_t extra, uint32_t category)
{
    return Call([=](TChanelHandler& h, TBLK& blk, int32_t node) { h.Dial(blk, node, digits, extra, category); });
}

Action RepeatCall()
{
    return Call([](TChanelHandler& h, TBLK& blk, int32_t node) { h.RepeatCall(blk, node); });
}

Action Disconnect()
{
    return Call([](TChanelHandler& h, TBLK& blk, int32_t node) { h.Disconnect(blk, node); });
}

Action ConnectTo(int32_t other)
{
    return Call([other](TChanelHandler& h, TBLK& blk, int32_t node) { h.ConnectTo(blk, node, other); });
}

Action ServiceNotify()
{
    return Call([](TChanelHandler& h, TBLK& blk, int32_t node) { h.ServiceNotify(blk, node); });
}

Action MediaCommand(int32_t length, const QByteArray& data, int32_t value)
{
    return Call([=](TChanelHandler& h, TBLK& blk, int32_t node) { h.MediaCommand(blk, node, length, data, value); });
}

QByteArray Item(uint8_t kind, int32_t node, const QByteArray& args)
{
    return char(kind) + IntBytes(node) + args;
}

QByteArray DialItem(int32_t node, const QByteArray& digits, int32_t extra, uint32_t category)
{
    return Item(6, node, IntBytes(int32_t(category)) + IntBytes(extra) + digits);
}

HandlerTable::HandlerTable()
{
    blk.OnNumber.Assign([this](int32_t node, const QByteArray& text) {
        events.push_back("Number(" + std::to_string(node) + "," + Shown(text) + ")");
    });
    blk.OnModemOperation.Assign([this](int32_t node, int32_t value, int32_t count, const QByteArray& data) {
        events.push_back("Modem(" + std::to_string(node) + "," + std::to_string(value) + "," + std::to_string(count) +
                         "," + Shown(data) + ")");
    });
}

void HandlerTable::Run(const QString& type, const QString& direction)
{
    const Case& c = GetParam();
    AddHeadset(kHeadset);
    blk.Node(kHeadset).Phase = ph::Ready;
    blk.Node(kHeadset).LineState = ls::Ready;
    AddNode(kOther, QStringLiteral("ПА"));
    blk.Node(kOther).Phase = ph::Ready;
    blk.Node(kOther).LineState = ls::Ready;
    AddNode(kNode, type, direction, c.before.options);
    if (c.before.ownHeadset)
        blk.HeadsetNode = kNode;

    TNodeRec& rec = blk.Node(kNode);
    rec.Phase = c.before.phase;
    rec.LineState = c.before.lineState;
    rec.CmdTimeout = c.before.timeout;
    rec.CallDirection = c.before.direction;
    rec.DialStep = c.before.dialStep;
    rec.ReleaseCause = c.before.releaseCause;
    rec.PartnerNode = c.before.partner;
    rec.NodeFlags = c.before.flags;
    if (c.arrange)
        c.arrange(blk);
    events.clear();
    sent.clear();

    c.act(blk, kNode);

    EXPECT_EQ(TakeAllSent(), c.sent);
    EXPECT_EQ(int(rec.Phase), int(c.phase)) << "Phase";
    EXPECT_EQ(int(rec.LineState), int(c.lineState)) << "LineState";
    EXPECT_EQ(rec.CmdTimeout, c.timeout) << "CmdTimeout";
    EXPECT_EQ(events, c.events);
    const std::optional<cmdqueue::Item> first = cmdqueue::PeekFirst(rec.CmdQueue);
    EXPECT_EQ(first ? first->payload : QByteArray(), c.queued) << "first deferred item";
    if (first && !c.queued.isEmpty()) {
        EXPECT_EQ(first->value, c.queuedValue) << "value of the deferred item";
    }
    if (c.direction) {
        EXPECT_EQ(int(rec.CallDirection), int(*c.direction)) << "CallDirection";
    }
    if (c.flags) {
        EXPECT_EQ(rec.NodeFlags, *c.flags) << "NodeFlags";
    }
}

} // namespace cases
