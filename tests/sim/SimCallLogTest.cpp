// The simulator's own record of the calls it made, which the history's tests compare with.
#include "SimCallLog.h"
#include "SimServer.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using namespace talvsim;

namespace {

// Tests the call log first by hand, with made-up calls and fixed times, then through a running
// SimServer whose traffic fills it. By hand, started opens an entry, ended closes the one for the
// same call, and endAll closes what is still open; the result is read from memory and from the CSV
// file. With the server, the test polls copies of the entries taken inside withCore.
SimCall call(int32_t ws, int32_t node, uint64_t serial)
{
    SimCall c;
    c.workstation = ws;
    c.node = node;
    c.serial = serial;
    c.caller = "4951234567";
    return c;
}

// 2027-01-04 07:00:00 UTC
constexpr int64_t T0 = 1799046000000LL;

} // namespace

TEST(SimCallLog, EachCallWithItsStartAndEnd)
{
    QTemporaryDir dir;
    SimCallLog log;
    ASSERT_TRUE(log.openFile(dir.filePath("calls.csv")));
    log.started(call(1, 10, 1), T0);
    log.started(call(2, 11, 2), T0 + 500);
    log.ended(call(1, 10, 1), T0 + 61250);
    // Workstation and node equal those of the first call, so only the serial tells them apart; the
    // first end must stay at 61.25 s, 07:01:01.250.
    log.ended(call(1, 10, 99), T0 + 70000); // never started: nothing
    std::vector<SimCallLog::Entry> all = log.entries();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(SimCallLog::line(all[0]),
              QStringLiteral("1,10,2027-01-04T07:00:00.000Z,2027-01-04T07:01:01.250Z,4951234567"));
    // A call still going on has an empty end field, hence the two commas in a row.
    EXPECT_EQ(SimCallLog::line(all[1]), QStringLiteral("2,11,2027-01-04T07:00:00.500Z,,4951234567"));
    // Closes only the second call, at 90 s or 07:01:30.000; the file below shows the first keeping
    // its earlier end.
    log.endAll(T0 + 90000);
    all = log.entries();
    EXPECT_EQ(all[1].endMs, T0 + 90000);
    QFile file(dir.filePath("calls.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The log is still open here, so the rows must already have reached the file.
    EXPECT_EQ(file.readAll(), QByteArray("workstation,node,start,end,caller\n"
                                         "1,10,2027-01-04T07:00:00.000Z,2027-01-04T07:01:01.250Z,4951234567\n"
                                         "2,11,2027-01-04T07:00:00.500Z,2027-01-04T07:01:30.000Z,4951234567\n"));
}

TEST(SimCallLog, TheTrafficsCallsAreLogged)
{
    QString error;
    auto config = SimConfig::parse(QStringLiteral("serverinfo: 0\n"
                                                  "traffic: 600\n"
                                                  "account: 25, 25, 25, 200\n"
                                                  "operator: 1, 101, A, headset=100\n"
                                                  "operator: 2, 102, B, headset=101\n"
                                                  "node: 100, гарнитура\n"
                                                  "node: 101, гарнитура\n"
                                                  "node: 200, гарнитура\n"
                                                  "node: 10, СЛ, входящ\n"
                                                  "node: 11, СЛ, входящ\n"),
                                   &error);
    ASSERT_TRUE(config) << error.toStdString();
    SimServer server(*config);
    ASSERT_NE(server.start(), 0);
    std::vector<SimCallLog::Entry> entries;
    // Waits up to 10 s, in steps of 100 ms, and stops once both operators' calls are logged.
    for (int i = 0; i < 100 && entries.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.withCore([&](SimCore& core) { entries = core.callLog().entries(); });
    }
    ASSERT_EQ(entries.size(), 2u);
    // The operator's leaving should end the call on workstation 1, which the loop below awaits for
    // up to 5 s.
    server.setOperatorPresent(1, false);
    bool ended = false;
    for (int i = 0; i < 50 && !ended; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.withCore([&](SimCore& core) { entries = core.callLog().entries(); });
        for (const SimCallLog::Entry& e : entries)
            ended = ended || (e.workstation == 1 && e.endMs >= e.startMs);
    }
    EXPECT_TRUE(ended);
}
