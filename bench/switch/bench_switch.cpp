// The node table's hot paths: the one-second tick over a fully configured switch, and decoding
// hardware messages (server message 109) as they arrive.
#include "BLK.h"
#include "BLKCNL.h"
#include "Cp1251.h"
#include "IntBytes.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int32_t kOwnId = 7;

QByteArray ConfigFor(int32_t node, int keyIndex)
{
    const QString key = ChannelTypes().KeyAt(keyIndex);
    const qsizetype slash = key.indexOf(QLatin1Char('\\'));
    const QByteArray type = cp1251::encode(key.left(slash));
    const QByteArray direction = cp1251::encode(key.mid(slash + 1));
    QByteArray record(TNodeConfig::kSize, '\0');
    record.replace(0, 4, IntBytes(node));
    record[TNodeConfig::kTypeNameOffset] = char(type.size());
    record.replace(TNodeConfig::kTypeNameOffset + 1, type.size(), type);
    record[TNodeConfig::kDirNameOffset] = char(direction.size());
    record.replace(TNodeConfig::kDirNameOffset + 1, direction.size(), direction);
    return char(14) + record;
}

// Every node configured (types taken round the registry) and held by this workstation.
std::unique_ptr<TBLK> FullSwitch()
{
    auto blk = std::make_unique<TBLK>([](const QByteArray& packet) { benchmark::DoNotOptimize(packet.data()); });
    blk->SetLogSink([](const QString&, const QString&) {});
    blk->OwnWorkstationId = kOwnId;
    const int keys = ChannelTypes().Count();
    for (int32_t node = 0; node < kNodeCount; ++node) {
        blk->HandleNodeConfig(ConfigFor(node, node % keys));
        blk->Node(node).Owner = kOwnId;
    }
    return blk;
}

void TickOverConfiguredNodes(benchmark::State& state)
{
    auto blk = FullSwitch();
    // A tenth of the nodes are waiting for an answer whose time-out never runs out here.
    for (int32_t node = 0; node < kNodeCount; node += 10)
        blk->Node(node).CmdTimeout = 1 << 30;
    for (auto _ : state)
        blk->Tick();
    state.counters["nodes"] = kNodeCount;
}
BENCHMARK(TickOverConfiguredNodes)->Unit(benchmark::kMicrosecond);

QByteArray Hw(uint8_t code, int32_t node, const QByteArray& extra = {})
{
    return QByteArray(1, char(109)) + char(code) + IntBytes(node) + extra;
}

void DecodeHardwareMessages(benchmark::State& state)
{
    auto blk = FullSwitch();
    // A call's life on one node and its partner, repeated over many nodes: numbers, connects,
    // gains, line errors, offline, plus short packets that fail the length check.
    std::vector<QByteArray> packets;
    for (int32_t node = 0; node < 2000; node += 2) {
        packets.push_back(Hw(3, node, IntBytes(5)));
        packets.push_back(Hw(1, node, QByteArray("\x03\x10\x28", 3)));
        packets.push_back(Hw(11, node, QByteArray("\x04\x09\x05", 3)));
        packets.push_back(Hw(9, node, IntBytes(node + 1)));
        packets.push_back(Hw(67, node, QByteArray("\x02\x01\x02\x03\x04", 5)));
        packets.push_back(Hw(5, node));
        packets.push_back(Hw(15, node, QByteArray("\x03", 1)));
        packets.push_back(Hw(0, node));
        packets.push_back(Hw(0, node + 1));
        packets.push_back(QByteArray("\x6D\x09\x01", 3));
    }
    size_t next = 0;
    for (auto _ : state) {
        blk->HandleHardwareMessage(packets[next]);
        if (++next == packets.size())
            next = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(DecodeHardwareMessages);

} // namespace

BENCHMARK_MAIN();
