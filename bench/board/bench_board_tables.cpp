// Owner tables that move thousands of nodes at once: one workstation is given every node, the
// next table gives them all to another, the one after frees them. The board's model must take
// each such table in a few milliseconds, not in time that grows with the square of the nodes.
#include "BoardModel.h"

#include <QElapsedTimer>

#include <cstdio>
#include <vector>

namespace {

constexpr int kTables = 60;
constexpr double kAimMs = 100.0; // per table, met by the sanitizers' debug build too

QByteArray OwnerTable(int32_t owner)
{
    QByteArray m(4 + 4 * TBoardModel::kNodeCount, '\0');
    m[0] = char(111);
    for (int32_t node = 0; node < TBoardModel::kNodeCount; ++node)
        for (int i = 0; i < 4; ++i)
            m[4 + 4 * node + i] = char((uint32_t(owner) >> (8 * i)) & 0xFF);
    return m;
}

} // namespace

int main()
{
    const std::vector<QByteArray> tables{OwnerTable(5), OwnerTable(6), OwnerTable(-1)};
    TFloorTracker tracker;
    TBoardModel model(tracker);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kTables; ++i) {
        tracker.ApplyServerMessage(tables[size_t(i) % tables.size()]);
        (void)model.TakeChanges();
    }
    const double perTable = double(timer.nsecsElapsed()) / 1e6 / kTables;
    std::printf("owner tables moving every node: %.2f ms a table (aim at most %.0f ms)\n", perTable, kAimMs);
    return perTable <= kAimMs ? 0 : 1;
}
