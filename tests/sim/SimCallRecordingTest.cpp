// Recordings of the simulated call traffic: a recorded operator's call becomes one file named
// after the call and as long as the part of it that was recorded.

#include "SimCore.h"
#include "SimRecorder.h"
#include "SimTraffic.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <optional>

using namespace talvsim;

namespace {

const QDateTime kNoon(QDate(2026, 3, 14), QTime(12, 0, 0, 0));

QStringList wavFiles(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
}

qint64 fileSize(const QString& dir, const QString& name)
{
    return QFileInfo(QDir(dir).filePath(name)).size();
}

// What happens to workstation 1 around one call of 30 s on line 10. The call begins at second 1;
// each change takes effect just before the given second's tick; -1: never.
struct CallCase
{
    const char* what;
    bool recordedAtStart;
    int recordingStartsAt;
    int recordingStopsAt;
    int operatorLeavesAt;
    int switchForgetsAt;
    const char* file; // expected file name, nullptr: none
    int seconds;      // expected length of the file
};

const CallCase kCallCases[] = {
    {"recorded the whole call", true, -1, -1, -1, -1, "101_20260314120001000_1_a5551234_o012.wav", 30},
    {"never recorded", false, -1, -1, -1, -1, nullptr, 0},
    {"recording stops after 10 s", true, -1, 11, -1, -1, "101_20260314120001000_1_a5551234_o012.wav", 10},
    {"recording stops as the call ends", true, -1, 31, -1, -1, "101_20260314120001000_1_a5551234_o012.wav", 30},
    {"recording begins 10 s into the call", false, 11, -1, -1, -1, "101_20260314120011000_1_a5551234_o012.wav", 20},
    {"operator leaves after 12 s", true, -1, -1, 13, -1, "101_20260314120001000_1_a5551234_o012.wav", 12},
    {"switch forgets the call after 10 s", true, -1, -1, -1, 12, "101_20260314120001000_1_a5551234_o012.wav", 10},
};

TEST(SimCallRecording, ARecordedCallBecomesOneFileOfTheRecordedLength)
{
    for (const CallCase& k : kCallCases) {
        SCOPED_TRACE(k.what);
        QTemporaryDir dir;
        // Conversations of the recorder's own would be 2 s long: a file of another length, or a
        // second file, shows that one slipped in.
        SimRecorder recorder(dir.path(), 2, 2, 7);
        SimOperator op;
        op.workstation = 1;
        op.operatorNumber = 101;
        op.recording = k.recordedAtStart;
        std::vector<SimOperator> ops{op};
        SimCall call;
        call.workstation = 1;
        call.node = 10;
        call.seconds = 30;
        call.caller = "5551234";
        call.dialled = "012";
        call.serial = 1;
        bool live = false;
        for (int second = 0; second <= 40; ++second) {
            if (second == k.recordingStartsAt)
                ops[0].recording = true;
            if (second == k.recordingStopsAt)
                ops[0].recording = false;
            if (second == k.operatorLeavesAt)
                ops[0].present = false;
            // The traffic's second, as the simulated switch counts it.
            std::vector<SimCall> ended;
            if (second == 1)
                live = true;
            else if (live && ++call.elapsed >= call.seconds)
                live = false, ended.push_back(call);
            else if (live && !ops[0].present)
                live = false, ended.push_back(call);
            if (second == k.switchForgetsAt)
                live = false;
            std::vector<SimCall> calls;
            if (live)
                calls.push_back(call);
            recorder.callsEnded(ended);
            recorder.tick(ops, calls, kNoon.addSecs(second));
        }
        const QStringList files = wavFiles(dir.path());
        if (!k.file) {
            EXPECT_TRUE(files.isEmpty()) << files.join(u' ').toStdString();
            continue;
        }
        ASSERT_EQ(files, QStringList{QString::fromLatin1(k.file)});
        EXPECT_EQ(fileSize(dir.path(), files[0]), 44 + 8000 * k.seconds);
    }
}

TEST(SimCallRecording, TrafficCutsAConversationOfTheRecordersOwnAndCallsFollowEachOther)
{
    QTemporaryDir dir;
    SimRecorder recorder(dir.path(), 60, 60, 7);
    SimOperator op;
    op.workstation = 2;
    op.operatorNumber = 102;
    op.recording = true;
    const std::vector<SimOperator> ops{op};
    // Without traffic the operator talks on its own for 3 s...
    for (int second = 0; second < 4; ++second)
        recorder.tick(ops, kNoon.addSecs(second));
    EXPECT_TRUE(wavFiles(dir.path()).isEmpty());
    // ...then a call comes, and right after it another on the same line.
    SimCall first;
    first.workstation = 2;
    first.node = 10;
    first.seconds = 5;
    first.caller = "1112233";
    first.serial = 1;
    recorder.tick(ops, {first}, kNoon.addSecs(4));
    ASSERT_EQ(wavFiles(dir.path()).size(), 1u) << "the conversation ends when the call begins";
    for (first.elapsed = 1; first.elapsed < 5; ++first.elapsed)
        recorder.tick(ops, {first}, kNoon.addSecs(4 + first.elapsed));
    SimCall second = first;
    second.elapsed = 0;
    second.caller = "4445566";
    second.serial = 2;
    recorder.callsEnded({first});
    recorder.tick(ops, {second}, kNoon.addSecs(9));
    second.elapsed = 1;
    recorder.callsEnded({second});
    recorder.tick(ops, {}, kNoon.addSecs(10));
    for (int s = 11; s < 20; ++s)
        recorder.tick(ops, {}, kNoon.addSecs(s));

    const QStringList files = wavFiles(dir.path());
    ASSERT_EQ(files.size(), 3) << files.join(u' ').toStdString();
    const std::map<QString, qint64> expected{
        {QStringLiteral("102_20260314120004000_2_a1112233.wav"), 44 + 5 * 8000},
        {QStringLiteral("102_20260314120009000_2_a4445566.wav"), 44 + 1 * 8000},
    };
    for (const auto& [name, size] : expected) {
        EXPECT_TRUE(files.contains(name)) << name.toStdString();
        EXPECT_EQ(fileSize(dir.path(), name), size) << name.toStdString();
    }
    // The cut conversation: begun at noon, 3 s recorded.
    const QStringList own = files.filter(QStringLiteral("102_20260314120000000_2"));
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(fileSize(dir.path(), own[0]), 44 + 3 * 8000);
}

// The simulated switch itself: its traffic and its recorder together.
TEST(SimCallRecording, TheSwitchRecordsTheCallsOfRecordedOperatorsOnly)
{
    QTemporaryDir dir;
    QString error;
    auto config = SimConfig::parse(QStringLiteral("serverinfo: 0\n"
                                                  "traffic: 60\n"
                                                  "conversation: 1, 1\n"
                                                  "operator: 1, 101, A, recording\n"
                                                  "operator: 2, 102, B\n"
                                                  "node: 10, СЛ, входящ\n"
                                                  "node: 11, СЛ, входящ\n"
                                                  "archive: \"%1\"\n")
                                       .arg(dir.path()),
                                   &error);
    ASSERT_TRUE(config) << error.toStdString();
    SimCore core(*config, {});
    // Ticks until workstation 1's first call has ended, keeping the call as it was seen.
    std::optional<SimCall> seen;
    QDateTime before;
    QDateTime after;
    for (int second = 0; second < 200; ++second) {
        const QDateTime tickStart = QDateTime::currentDateTime();
        core.tick();
        const SimCall* now = core.traffic().callOf(1);
        if (!seen && now) {
            seen = *now;
            before = tickStart;
            after = QDateTime::currentDateTime();
        } else if (seen && (!now || now->serial != seen->serial)) {
            break;
        } else if (now) {
            seen = *now;
        }
    }
    ASSERT_TRUE(seen) << "workstation 1 never had a call";
    // Seen last one second before it reached its planned length.
    EXPECT_EQ(seen->elapsed, seen->seconds - 1);
    ASSERT_FALSE(seen->caller.isEmpty());
    ASSERT_FALSE(seen->dialled.isEmpty());

    const QStringList files = wavFiles(dir.path());
    ASSERT_EQ(files.size(), 1) << files.join(u' ').toStdString();
    const QStringList fields = files[0].chopped(4).split(u'_');
    ASSERT_EQ(fields.size(), 5) << files[0].toStdString();
    EXPECT_EQ(fields[0], QStringLiteral("101"));
    const QDateTime start = QDateTime::fromString(fields[1], QStringLiteral("yyyyMMddHHmmsszzz"));
    ASSERT_TRUE(start.isValid()) << fields[1].toStdString();
    EXPECT_GE(start, before);
    EXPECT_LE(start, after);
    EXPECT_EQ(fields[2], QStringLiteral("1"));
    EXPECT_EQ(fields[3], QStringLiteral("a") + QString::fromLatin1(seen->caller));
    EXPECT_EQ(fields[4], QStringLiteral("o") + QString::fromLatin1(seen->dialled));
    EXPECT_EQ(fileSize(dir.path(), files[0]), 44 + 8000 * seen->seconds);
}

} // namespace
