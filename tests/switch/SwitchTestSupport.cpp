#include "SwitchTestSupport.h"

#include "Cp1251.h"

void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << "[";
    for (qsizetype i = 0; i < bytes.size(); ++i)
        *os << (i ? "," : "") << int(static_cast<uint8_t>(bytes[i]));
    *os << "]";
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(v);
    return out;
}

QByteArray ConfigPacket(int32_t node, const QString& type, const QString& direction, uint32_t lineOptions)
{
    QByteArray record(TNodeConfig::kSize, '\0');
    record.replace(0, 4, IntBytes(node));
    auto putName = [&](int offset, const QString& text) {
        const QByteArray bytes = cp1251::encode(text).left(TNodeConfig::kNameMax);
        record[offset] = char(bytes.size());
        record.replace(offset + 1, bytes.size(), bytes);
    };
    putName(TNodeConfig::kTypeNameOffset, type);
    putName(TNodeConfig::kDirNameOffset, direction);
    record.replace(TNodeConfig::kLineOptionsOffset, 4, IntBytes(int32_t(lineOptions)));
    return char(hw::smNodeConfig) + record;
}

QByteArray Hw(uint8_t code, int32_t node, const QByteArray& extra)
{
    return Bytes({hw::smHardwareMessage, code}) + IntBytes(node) + extra;
}

BlkFixture::BlkFixture()
{
    blk.OwnWorkstationId = kOwnId;
    blk.SetSendFunction([this](const QByteArray& packet) { sent.push_back(packet); });
    blk.SetLogSink(
        [this](const QString& text, const QString& prefix) { logLines << prefix + QLatin1Char('|') + text; });
    uint32_t now = 1000;
    blk.SetTickSource([now]() mutable { return now += 10; });

    auto trace = [this](const char* name) {
        return [this, name](auto... args) {
            std::string line = name;
            line += "(";
            bool first = true;
            ((line += (first ? "" : ","), line += std::to_string(args), first = false), ...);
            events.push_back(line + ")");
        };
    };
    blk.OnLineState.Subscribe(trace("LineState"));
    blk.OnHeadsetLink.Subscribe(trace("HeadsetLink"));
    blk.OnLineError.Subscribe(trace("LineError"));
    blk.OnTakeResult.Subscribe(trace("TakeResult"));
    blk.OnDigit.Subscribe(trace("Digit"));
    blk.OnSignal.Subscribe(trace("Signal"));
    blk.OnBusy.Subscribe(trace("Busy"));
    blk.OnFree.Subscribe(trace("Free"));
    blk.OnAnswer.Subscribe(trace("Answer"));
    blk.OnNoTransit.Subscribe(trace("NoTransit"));
    blk.OnIncomingCall.Subscribe(trace("IncomingCall"));
}

void BlkFixture::AddNode(int32_t node, const QString& type, const QString& direction, uint32_t lineOptions)
{
    blk.HandleNodeConfig(ConfigPacket(node, type, direction, lineOptions));
    blk.Node(node).Owner = kOwnId;
}

void BlkFixture::AddHeadset(int32_t node)
{
    AddNode(node, QStringLiteral("гарнитура"));
    blk.HeadsetNode = node;
    blk.BlkLost = false;
}

QByteArray BlkFixture::TakeSent()
{
    if (sent.empty())
        return {};
    QByteArray first = sent.front();
    sent.erase(sent.begin());
    return first;
}

std::vector<QByteArray> BlkFixture::TakeAllSent()
{
    std::vector<QByteArray> all;
    all.swap(sent);
    return all;
}
