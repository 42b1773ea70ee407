#include "SwitchTestSupport.h"

#include "BLKQueue.h"

namespace {

QByteArray TakeRequestPacket(int32_t node, uint8_t mode, int32_t cause, int32_t paramA = -1, int32_t paramB = -1)
{
    TTakeRecord record;
    record.node = node;
    record.mode = mode;
    record.owner = BlkFixture::kOwnId;
    record.cause = cause;
    record.paramA = paramA;
    record.paramB = paramB;
    return hwcmd::TakeRequest(record.Pack());
}

QByteArray TakeResult(int32_t node, uint8_t mode, int32_t owner, int32_t cause, bool shortForm = false)
{
    TTakeRecord record;
    record.node = node;
    record.mode = mode;
    record.owner = owner;
    record.cause = cause;
    record.info = 77;
    record.paramA = 500;
    record.paramB = 600;
    const QByteArray packed = record.Pack();
    return char(107) + (shortForm ? packed.left(TTakeRecord::kShortSize) : packed);
}

class Take : public BlkFixture
{
protected:
    Take()
    {
        blk.OnLog.Assign([this](const QString& line) { takeLog << line; });
    }
    QStringList takeLog;
};

struct AlreadyCase
{
    const char* name;
    int32_t owner;
    int32_t mode;
    std::string event;
    const char* log;
};

class TakeAlready : public Take, public ::testing::WithParamInterface<AlreadyCase>
{
};

TEST_P(TakeAlready, SendsNothingAndReportsTheState)
{
    const AlreadyCase& c = GetParam();
    blk.Node(40).Owner = c.owner;
    blk.TakeNode(40, c.mode, 5);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(events, std::vector<std::string>{c.event});
    EXPECT_EQ(takeLog, QStringList{QString::fromLatin1(c.log)});
}

INSTANTIATE_TEST_SUITE_P(
    States, TakeAlready,
    ::testing::Values(AlreadyCase{"mine", BlkFixture::kOwnId, 1, "TakeResult(40,1,7)",
                                  "SYSTEM BLK - TAKE NODE CMD [Node=40,Mode=1,Cause=5] -> Already MY"},
                      AlreadyCase{"free", -1, 0, "TakeResult(40,0,-1)",
                                  "SYSTEM BLK - TAKE NODE CMD [Node=40,Mode=0,Cause=5] -> Already FREE"}));

TEST_F(Take, AReleaseWaitsForTheOutstandingCommandButATakeGoesAtOnce)
{
    AddNode(41, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(41);
    rec.Phase = ph::Releasing;
    rec.CmdTimeout = 2000;
    blk.BlkLost = false;

    blk.TakeNode(41, 0, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(takeLog.last(), QStringLiteral("SYSTEM BLK - TAKE NODE CMD [Node=41,Mode=0,Cause=0] -> QUEUED"));
    const auto queued = cmdqueue::PeekFirst(rec.CmdQueue);
    ASSERT_TRUE(queued);
    EXPECT_EQ(queued->kind(), cmdqueue::kTakeRequest);
    EXPECT_EQ(queued->value, -1);

    // A take for a node held elsewhere does not wait for its outstanding command.
    blk.Node(42).Owner = 12;
    blk.Node(42).CmdTimeout = 2000;
    blk.TakeNode(42, 1, 0);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{TakeRequestPacket(42, 1, 0)});
    EXPECT_EQ(blk.Node(42).CmdTimeout, 4000);
    EXPECT_EQ(takeLog.last(), QStringLiteral("SYSTEM BLK - TAKE NODE CMD [Node=42,Mode=1,Cause=0] -> SEND"));

    // The queued release goes out once the outstanding command has timed out, and is not waited for.
    blk.Tick();
    blk.Tick();
    EXPECT_TRUE(sent.empty());
    blk.Tick();
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{TakeRequestPacket(41, 0, 0)});
    EXPECT_EQ(rec.CmdTimeout, -1);
    EXPECT_TRUE(rec.CmdQueue.isEmpty());
}

TEST_F(Take, AReleaseGoesAtOnceWhileTheLinkIsLost)
{
    blk.Node(41).Owner = kOwnId;
    blk.Node(41).CmdTimeout = 2000;
    blk.BlkLost = true;
    blk.TakeNode(41, 0, 4);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{TakeRequestPacket(41, 0, 4)});
}

TEST_F(Take, NodesOutsideTheTableAreNeverRequested)
{
    blk.TakeNode(-1, 1, 0);
    blk.TakeNode(kNodeCount, 1, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(Take, OwnerTableSetsOwnersAndBlockMarksThenRequestsTheHeadset)
{
    blk.HeadsetNode = 2;
    QByteArray table = Bytes({111, 0, 0, 0});
    for (int32_t node = 0; node < kNodeCount; ++node)
        table += IntBytes(node == 0 ? 0x4005 : node == 1 ? -1 : node == 3 ? 12 : -1);
    blk.Node(1).TakeCause = 9;
    blk.Node(5).TakeCause = 0;
    blk.ApplyOwnerTable(table);
    EXPECT_EQ(blk.Node(0).Owner, 5);
    EXPECT_EQ(blk.Node(0).TakeCause, -3);
    EXPECT_EQ(blk.Node(1).Owner, -1);
    EXPECT_EQ(blk.Node(1).TakeCause, 9);
    EXPECT_EQ(blk.Node(3).Owner, 12);
    EXPECT_EQ(blk.Node(3).TakeCause, 0);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{TakeRequestPacket(2, 1, 0)});

    // A table one byte short is not applied.
    blk.ApplyOwnerTable(table.left(table.size() - 1));
    EXPECT_TRUE(sent.empty());
}

TEST_F(Take, ShortResultMakingTheHeadsetMineClearsBlkLostAndResetsIt)
{
    AddHeadset(2);
    blk.Node(2).Owner = -1;
    blk.BlkLost = true;
    blk.Node(2).CmdTimeout = 4000;
    blk.ListenNodeA = 30;
    blk.HandleTakeResultMessage(TakeResult(2, 1, kOwnId, 0, true));
    EXPECT_FALSE(blk.BlkLost);
    EXPECT_EQ(blk.Node(2).TakeParamA, -1);
    EXPECT_EQ(blk.Node(2).TakeParamB, -1);
    EXPECT_EQ(blk.Node(2).TakeInfo, 77);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::GetNodeStatus(2)});
    // Reset through its handler: the status wait is gone and the headset is ready at once.
    EXPECT_EQ(blk.Node(2).CmdTimeout, -1);
    EXPECT_EQ(blk.Node(2).Phase, ph::Ready);
    EXPECT_EQ(blk.Node(2).LineState, ls::Ready);
    EXPECT_EQ(blk.ListenNodeA, -1);
    EXPECT_EQ(events, (std::vector<std::string>{"LineState(2,0)", "TakeResult(2,1,7)"}));
    EXPECT_EQ(blk.HeadsetReadiness(), HeadsetRefusal::None);
}

TEST_F(Take, AnyOtherNodeTakenWaitsForItsStatus)
{
    AddNode(44, QStringLiteral("ПА"));
    blk.Node(44).Owner = -1;
    blk.HandleTakeResultMessage(TakeResult(44, 1, kOwnId, 3));
    EXPECT_EQ(blk.Node(44).Owner, kOwnId);
    EXPECT_EQ(blk.Node(44).TakeCause, 0);
    EXPECT_EQ(blk.Node(44).Phase, ph::JustTaken);
    EXPECT_EQ(blk.Node(44).CmdTimeout, 5000);
    EXPECT_EQ(blk.Node(44).TakeParamA, 500);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::GetNodeStatus(44)});
    // The next request echoes the parameters the server handed out.
    blk.TakeNode(44, 0, 0);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{TakeRequestPacket(44, 0, 0, 500, 600)});
}

TEST_F(Take, AReleasedHeadsetIsRequestedAgainAtOnce)
{
    AddHeadset(2);
    blk.HandleTakeResultMessage(TakeResult(2, 0, -1, 0));
    EXPECT_EQ(blk.Node(2).Owner, -1);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{TakeRequestPacket(2, 1, 0)});
    EXPECT_EQ(blk.Node(2).CmdTimeout, 4000);

    // Released with a cause: held back, no new request.
    blk.HandleTakeResultMessage(TakeResult(2, 0, -1, 6));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(blk.Node(2).TakeCause, 6);
}

TEST_F(Take, LosingTheHeadsetEndsTheListeningConference)
{
    AddHeadset(2);
    blk.ListenConference = 33;
    blk.ListenStep = 5;
    blk.ConfMembers = IntBytes(1) + IntBytes(2) + IntBytes(3);
    blk.HandleTakeResultMessage(TakeResult(2, 1, 12, 0));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::DestroyConference(33)});
    EXPECT_EQ(blk.ListenStep, 2);
    EXPECT_TRUE(blk.ConfMembers.isEmpty());
    EXPECT_EQ(blk.HeadsetReadiness(), HeadsetRefusal::HeadsetNotAssigned);
}

struct ModeCase
{
    uint8_t mode;
    int32_t cause;
    int32_t owner;
    int32_t takeCause;
    uint8_t phase;
};

class TakeResultMode : public BlkFixture, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(TakeResultMode, AppliesOwnerCauseAndPhase)
{
    const ModeCase& c = GetParam();
    blk.Node(45).Phase = ph::Connected;
    blk.Node(45).CmdTimeout = 3000;
    blk.HandleTakeResultMessage(TakeResult(45, c.mode, 12, c.cause));
    EXPECT_EQ(blk.Node(45).Owner, c.owner);
    EXPECT_EQ(blk.Node(45).TakeCause, c.takeCause);
    EXPECT_EQ(blk.Node(45).Phase, c.phase);
    EXPECT_EQ(blk.Node(45).TakeInfo, 77);
    EXPECT_EQ(blk.Node(45).CmdTimeout, -1);
    EXPECT_EQ(events, std::vector<std::string>{"TakeResult(45," + std::to_string(c.mode) + ",12)"});
}

INSTANTIATE_TEST_SUITE_P(Modes, TakeResultMode,
                         ::testing::Values(ModeCase{0, 4, -1, 4, ph::Connected}, ModeCase{1, 4, 12, 4, ph::Connected},
                                           ModeCase{3, -2, 12, -2, ph::Idle}, ModeCase{3, 2, 12, 2, ph::Connected},
                                           ModeCase{4, 8, -1, 8, ph::Connected}, ModeCase{5, 8, -1, 0, ph::Ready},
                                           ModeCase{6, 8, 12, 0, ph::Connected}, ModeCase{9, -1, 12, -100, ph::Idle},
                                           ModeCase{9, 1, 12, -100, ph::Connected}));

TEST_F(Take, ResultsForNodesOutsideTheTableAreIgnored)
{
    blk.HandleTakeResultMessage(TakeResult(kNodeCount, 1, kOwnId, 0));
    blk.HandleTakeResultMessage(TakeResult(0, 1, kOwnId, 0).left(17));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.empty());
}

} // namespace
