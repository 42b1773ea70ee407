// The archive's work beside its window: the deletion that reports per file, the play queue of
// check-marked recordings, the listening keys, the loop and the skipping of silences.
#include "ListeningKeys.h"
#include "PlayQueue.h"
#include "PlaybackLoop.h"
#include "RecordingDeletion.h"
#include "SilenceSkip.h"
#include "WaveTestFiles.h"
#include "WorkControl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <set>

namespace {

class RecordingDeletionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_native = QFile::encodeName(m_dir.path() + u'/');
    }
    TRecordingDeletion::TItem Item(int row, const QString& name)
    {
        return {row, QFile::encodeName(m_dir.path() + u'/' + name), name};
    }
    QTemporaryDir m_dir;
    QByteArray m_native;
};

TEST_F(RecordingDeletionTest, ReportsEachFileDeletedFailedOrGone)
{
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("a.wav"), 100));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("b.wav"))); // a directory cannot be unlinked
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("d.wav"), 100));
    TRecordingDeletion deletion(m_native, {Item(2, QStringLiteral("a.wav")), Item(5, QStringLiteral("b.wav")),
                                           Item(7, QStringLiteral("c.wav")), Item(9, QStringLiteral("d.wav"))});
    TWorkControl control;
    deletion.Run(control);
    EXPECT_EQ(control.Total, 4);
    EXPECT_EQ(control.Done, 4);
    ASSERT_EQ(deletion.Reports().size(), 4u);
    EXPECT_TRUE(deletion.Reports()[0].Deleted);
    EXPECT_FALSE(deletion.Reports()[1].Deleted);
    EXPECT_NE(deletion.Reports()[1].ErrorCode, 0);
    EXPECT_TRUE(deletion.Reports()[2].Deleted) << "already gone counts as deleted";
    EXPECT_EQ(deletion.DeletedRows(), (std::vector<int>{2, 7, 9}));
    EXPECT_TRUE(deletion.AnyFailed());
    const QStringList lines = deletion.ErrorLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("Запись: b.wav"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("Ошибка удаления: ")));
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/a.wav")));
    EXPECT_FALSE(QFile::exists(m_dir.path() + QStringLiteral("/d.wav")));
}

TEST_F(RecordingDeletionTest, CancelledBeforeAFileLeavesItUntried)
{
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("a.wav"), 100));
    TRecordingDeletion deletion(m_native, {Item(0, QStringLiteral("a.wav"))});
    TWorkControl control;
    control.Cancel = true;
    deletion.Run(control);
    EXPECT_FALSE(deletion.Reports()[0].Tried);
    EXPECT_TRUE(deletion.DeletedRows().empty());
    EXPECT_TRUE(deletion.ErrorLines().isEmpty()) << "a file not tried is no failure";
    EXPECT_TRUE(QFile::exists(m_dir.path() + QStringLiteral("/a.wav")));
}

class TSetMarks : public TPlayQueue::TMarks
{
public:
    explicit TSetMarks(std::set<int> rows) : Rows(std::move(rows)) {}
    int FirstChecked() const override { return Rows.empty() ? -1 : *Rows.begin(); }
    void Uncheck(int row) override { Rows.erase(row); }
    std::set<int> Rows;
};

TEST(PlayQueue, WhatFollowsTheEndOfARecording)
{
    struct TCase
    {
        const char* name;
        std::set<int> marked;
        int current;
        int next;
        std::set<int> markedAfter;
    };
    const TCase cases[] = {
        {"nothing marked ends the queue", {}, 3, -1, {}},
        {"the first marked starts", {4, 8}, -1, 4, {4, 8}},
        {"the one that played loses its mark", {4, 8}, 4, 8, {8}},
        {"the last marked one ends the queue", {4}, 4, -1, {}},
        {"a marked row above the unmarked one that played comes next", {2, 8}, 5, 2, {2, 8}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPlayQueue queue;
        TSetMarks marks(c.marked);
        EXPECT_EQ(queue.Advance(marks, c.current), c.next);
        EXPECT_EQ(marks.Rows, c.markedAfter);
    }
}

TEST(PlayQueue, StopEndsTheQueueOnceAndUnmarksThePlayingRow)
{
    TPlayQueue queue;
    TSetMarks marks({3, 6});
    queue.Stop(marks, 3);
    EXPECT_TRUE(queue.StopRequested());
    EXPECT_EQ(marks.Rows, (std::set<int>{6}));
    EXPECT_EQ(queue.Advance(marks, -1), -1) << "the ending after Stop starts nothing";
    EXPECT_FALSE(queue.StopRequested());
    EXPECT_EQ(queue.Advance(marks, -1), 6) << "Play afterwards starts the marked ones again";
}

} // namespace

namespace {

TEST(ListeningKeys, WhereAJumpLands)
{
    using A = TListeningAction;
    struct TCase
    {
        A action;
        int64_t position;
        int64_t length;
        int64_t to;
    };
    const TCase cases[] = {
        {A::Back, 12000, 60000, 7000},       {A::Forward, 12000, 60000, 17000},
        {A::BackShort, 12000, 60000, 11000}, {A::ForwardShort, 12000, 60000, 13000},
        {A::Back, 3000, 60000, 0},           {A::Forward, 58000, 60000, 60000},
        {A::ToStart, 12000, 60000, 0},       {A::ToEnd, 12000, 60000, 60000},
        {A::LoopStart, 12000, 60000, 12000}, {A::Forward, 0, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ListeningJump(c.action, c.position, c.length), c.to) << int(c.action) << " from " << c.position;
}

TEST(ListeningKeys, SpeedStepsStopAtTheEnds)
{
    using A = TListeningAction;
    EXPECT_EQ(ListeningSpeedIndex(A::Faster, 1, 5), 2);
    EXPECT_EQ(ListeningSpeedIndex(A::Slower, 1, 5), 0);
    EXPECT_EQ(ListeningSpeedIndex(A::Slower, 0, 5), 0);
    EXPECT_EQ(ListeningSpeedIndex(A::Faster, 4, 5), 4);
}

TEST(ListeningKeys, EveryActionHasAKeyAndNoKeyTwoActions)
{
    std::set<int> actions;
    std::set<int> keys;
    for (const TListeningKey& k : ListeningKeys()) {
        actions.insert(int(k.Action));
        EXPECT_TRUE(keys.insert(k.Key).second) << k.Key;
    }
    EXPECT_EQ(actions.size(), size_t(TListeningAction::Slower) + 1);
}

TEST(PlaybackLoop, EndsSetInEitherOrder)
{
    struct TStep
    {
        char what; // '[' start, ']' end, '\\' clear
        int64_t at;
    };
    struct TCase
    {
        const char* name;
        std::vector<TStep> steps;
        int64_t start;
        int64_t end; // -1: not going round
    };
    const TCase cases[] = {
        {"start then end", {{'[', 2000}, {']', 5000}}, 2000, 5000},
        {"an end alone loops from the beginning", {{']', 5000}}, 0, 5000},
        {"an end before the start swaps them", {{'[', 5000}, {']', 2000}}, 2000, 5000},
        {"a start after the end starts anew", {{'[', 2000}, {']', 5000}, {'[', 6000}}, 6000, -1},
        {"a start moved inside keeps the end", {{'[', 2000}, {']', 5000}, {'[', 3000}}, 3000, 5000},
        {"cleared", {{'[', 2000}, {']', 5000}, {'\\', 0}}, -1, -1},
        {"an end on the start sets nothing", {{'[', 2000}, {']', 2000}}, 2000, -1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TPlaybackLoop loop;
        for (const TStep& s : c.steps) {
            if (s.what == '[')
                loop.SetStart(s.at);
            else if (s.what == ']')
                loop.SetEnd(s.at);
            else
                loop.Clear();
        }
        EXPECT_EQ(loop.Start(), c.start);
        EXPECT_EQ(loop.Active(), c.end >= 0);
        if (c.end >= 0) {
            EXPECT_EQ(loop.End(), c.end);
            EXPECT_EQ(loop.WrapTo(c.end - 1), -1);
            EXPECT_EQ(loop.WrapTo(c.end), c.start);
            EXPECT_EQ(loop.WrapTo(c.end + 150), c.start);
        } else {
            EXPECT_EQ(loop.WrapTo(100000), -1);
        }
    }
}

} // namespace

namespace {

TEST(SilenceSkip, OnlySilencesLongerThanTwoSecondsAreSkipped)
{
    TSilenceSkip skip;
    skip.SetSilences({{0, 1500}, {4000, 9000}, {12000, 14000}, {20000, 22500}});
    const struct
    {
        int64_t at;
        int64_t to;
        int64_t skipped;
    } cases[] = {
        {500, -1, 0},         // 1.5 s at the start: played
        {3900, -1, 0},        // speech
        {4000, 8700, 4700},   // into a 5 s silence: on shortly before the speech comes back
        {6000, 8700, 2700},   //
        {8800, -1, 0},        // within the lead-in: played
        {12500, -1, 0},       // exactly 2 s is not longer than 2 s
        {20100, 22200, 2100}, //
        {30000, -1, 0},       // past them all
    };
    for (const auto& c : cases) {
        int64_t skipped = 0;
        EXPECT_EQ(skip.SkipTo(c.at, &skipped), c.to) << c.at;
        EXPECT_EQ(skipped, c.skipped) << c.at;
    }
}

} // namespace
