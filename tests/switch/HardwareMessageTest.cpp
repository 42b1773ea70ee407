#include "SwitchTestSupport.h"
#include "uLog.h"

namespace {

const QStringList kExceptionLines = {
    QStringLiteral("HRD_EXCEPT|HARDWARE CONTROL PROTOCOL EXCEPTION!!!"),
    QStringLiteral("HRD_EXCEPT|------------------------------------->"),
    QStringLiteral("HRD_EXCEPT|<-------------------------------------"),
};

struct LengthCase
{
    int code;
    int length; // of the whole packet, 109 byte included
    bool passes;
};

void PrintTo(const LengthCase& c, std::ostream* os)
{
    *os << "code " << c.code << " length " << c.length;
}

class MessageLength : public BlkFixture, public ::testing::WithParamInterface<LengthCase>
{
};

TEST_P(MessageLength, ShortPacketsAreReportedWithThreeLogLines)
{
    const LengthCase& c = GetParam();
    QByteArray packet = Bytes({109, c.code});
    packet.append(QByteArray(c.length - packet.size(), '\0'));
    packet = packet.left(c.length);
    ASSERT_EQ(packet.size(), c.length);
    EXPECT_EQ(hwmsg::LengthOk(packet), c.passes);
    blk.HandleHardwareMessage(packet);
    EXPECT_EQ(logLines, c.passes ? QStringList() : kExceptionLines);
}

INSTANTIATE_TEST_SUITE_P(Codes, MessageLength,
                         ::testing::Values(LengthCase{0, 1, false}, LengthCase{0, 5, false}, LengthCase{0, 6, true},
                                           LengthCase{8, 5, false}, LengthCase{8, 6, true}, LengthCase{12, 6, true},
                                           LengthCase{16, 5, false}, LengthCase{16, 6, true}, LengthCase{207, 5, false},
                                           LengthCase{207, 6, true}, LengthCase{9, 9, false}, LengthCase{9, 10, true},
                                           LengthCase{15, 6, false}, LengthCase{15, 7, true}, LengthCase{18, 6, false},
                                           LengthCase{18, 7, true}, LengthCase{32, 6, false}, LengthCase{32, 7, true},
                                           LengthCase{67, 10, false}, LengthCase{67, 11, true}, LengthCase{13, 2, true},
                                           LengthCase{200, 2, true}));

using HardwareMessage = BlkFixture;

// A server sending malformed hardware messages in bulk gets the three lines once, then one
// summary a minute from the one-second tick.
TEST_F(HardwareMessage, AFloodOfShortPacketsIsLoggedOnceThenSummarised)
{
    QDateTime now(QDate(2026, 12, 14), QTime(9, 0, 0));
    SetLogClock([&] { return now; });
    for (int i = 0; i < 1000; ++i)
        blk.HandleHardwareMessage(Bytes({109, 0}));
    blk.Tick();
    EXPECT_EQ(logLines, kExceptionLines);
    now = now.addSecs(60);
    blk.Tick();
    SetLogClock({});
    EXPECT_EQ(logLines, kExceptionLines + QStringList{QStringLiteral(
                                              "HRD_EXCEPT|HARDWARE CONTROL PROTOCOL EXCEPTION!!! (repeated 999 more "
                                              "times in the last minute)")});
}

TEST_F(HardwareMessage, VoiceOperationsSevenAnd135AreDroppedSilently)
{
    AddNode(4, QStringLiteral("ПА"));
    std::vector<int> ops;
    blk.OnVoiceOperation.Assign([&](int32_t, int32_t op, bool, const QByteArray&) { ops.push_back(op); });
    for (int op : {135, 7, 0}) {
        QByteArray packet = Bytes({109, 18, op}) + IntBytes(4) + Bytes({1, 0});
        blk.HandleHardwareMessage(packet);
    }
    EXPECT_EQ(ops, std::vector<int>{0});
    EXPECT_TRUE(logLines.isEmpty());
}

class ConnectedOrder : public BlkFixture, public ::testing::WithParamInterface<bool>
{
};

TEST_P(ConnectedOrder, HeadsetFirstOrLastLeavesTheSameState)
{
    AddHeadset(3);
    AddNode(20, QStringLiteral("ПА"));
    blk.Node(3).CmdTimeout = 4000;
    const QByteArray payload = GetParam() ? IntBytes(3) + IntBytes(20) : IntBytes(20) + IntBytes(3);
    blk.HandleHardwareMessage(Bytes({109, 9}) + payload);

    const TNodeRec& far = blk.Node(20);
    const TNodeRec& headset = blk.Node(3);
    EXPECT_EQ(far.Phase, ph::Connected);
    EXPECT_EQ(far.LineState, ls::Ready);
    EXPECT_EQ(far.PartnerNode, 3);
    EXPECT_EQ(headset.Phase, ph::Connected);
    EXPECT_EQ(headset.LineState, ls::Ready);
    EXPECT_EQ(headset.PartnerNode, 20);
    EXPECT_EQ(headset.CmdTimeout, -1);
    EXPECT_EQ(blk.ListenNodeA, 20);
    EXPECT_EQ(blk.ListenNodeB, -1);
    EXPECT_EQ(blk.ListenMode, 0);
    EXPECT_EQ(events, (std::vector<std::string>{"LineState(20,1)", "HeadsetLink(20,1)"}));
}

INSTANTIATE_TEST_SUITE_P(Orders, ConnectedOrder, ::testing::Bool());

TEST_F(HardwareMessage, ConnectedAboutANodeOutsideTheTableIsIgnored)
{
    AddNode(20, QStringLiteral("ПА"));
    blk.HandleHardwareMessage(Bytes({109, 9}) + IntBytes(20) + IntBytes(kNodeCount));
    blk.HandleHardwareMessage(Bytes({109, 9}) + IntBytes(20) + IntBytes(-5) + Bytes({2}));
    EXPECT_EQ(blk.Node(20).Phase, 0);
    EXPECT_TRUE(events.empty());
}

TEST_F(HardwareMessage, NodeParamsAreStoredBigEndianAndNode7680ChangesNothing)
{
    std::vector<std::vector<int32_t>> raised;
    blk.OnNodeParams.Assign([&](int32_t node, int32_t kind, int32_t mic, int32_t phone) {
        raised.push_back({node, kind, mic, phone});
    });
    // No handler needed for the gains.
    blk.HandleHardwareMessage(Hw(hw::msNodeParams, 30, Bytes({2, 0x01, 0x02, 0x03, 0x04})));
    EXPECT_EQ(blk.Node(30).MicGain, 0x0102);
    EXPECT_EQ(blk.Node(30).PhoneGain, 0x0304);
    EXPECT_EQ(blk.Node(30).ParamType, 2);

    blk.HandleHardwareMessage(Hw(hw::msNodeParams, kNodeCount, Bytes({2, 9, 9, 9, 9})));
    blk.HandleHardwareMessage(Hw(hw::msNodeParams, -1, Bytes({2, 9, 9, 9, 9})));
    EXPECT_EQ(raised, (std::vector<std::vector<int32_t>>{{30, 2, 0x0102, 0x0304}}));
}

TEST_F(HardwareMessage, NumberReportsDigitsSignalsAndTheWholeText)
{
    AddNode(6, QStringLiteral("СЛ"), QStringLiteral("входящ"));
    QByteArray number;
    blk.OnNumber.Assign([&](int32_t, const QByteArray& text) { number = text; });
    blk.HandleHardwareMessage(Hw(hw::msNumber, 6, Bytes({3, 16, 40})));
    EXPECT_EQ(events, (std::vector<std::string>{"Digit(6,3)", "Signal(6,10)", "Digit(6,40)"}));
    EXPECT_EQ(number, Bytes({3, 26, 40}));
    EXPECT_EQ(blk.Node(6).ReceivedNumber, Bytes({3, 26, 40}));
}

TEST_F(HardwareMessage, CodesWithoutALengthRuleEndingBeforeTheNodeAreIgnored)
{
    // Exact-size buffers, so reading the missing node number would be caught as an overflow.
    AddNode(0, QStringLiteral("ПА"));
    for (int code : {int(hw::msCallInfo), 13, 200}) {
        for (int length = 2; length < 6; ++length) {
            std::vector<char> exact(size_t(length), '\0');
            exact[0] = char(109);
            exact[1] = char(code);
            blk.HandleHardwareMessage(QByteArrayView(exact.data(), length));
        }
    }
    EXPECT_TRUE(logLines.isEmpty());
    EXPECT_TRUE(blk.Node(0).CallInfo.isEmpty());
    EXPECT_TRUE(sent.empty());
}

TEST_F(HardwareMessage, CallerNumberAndCallInfoAreKept)
{
    AddNode(6, QStringLiteral("ПА"));
    QByteArray caller;
    blk.OnCallerNumber.Subscribe([&](int32_t, const QByteArray& text) { caller = text; });
    blk.HandleHardwareMessage(Hw(hw::msAON, 6, Bytes({4, 9, 5})));
    EXPECT_EQ(caller, QByteArray("495"));
    EXPECT_EQ(blk.Node(6).CallerNumber, QByteArray("495"));

    int infos = 0;
    blk.OnCallInfo.Assign([&](int32_t, const QByteArray&) { ++infos; });
    blk.HandleHardwareMessage(Hw(hw::msCallInfo, 6, "first"));
    blk.Node(6).Phase = ph::Ready;
    blk.HandleHardwareMessage(Hw(hw::msCallInfo, 6, "second"));
    EXPECT_EQ(blk.Node(6).CallInfo, QByteArray("first\r\nsecond\r\n"));
    EXPECT_EQ(infos, 1); // not while idle
}

TEST_F(HardwareMessage, LineErrorWhileDisconnectingDisconnectsAgainAndKeepsTheCause)
{
    AddNode(11, QStringLiteral("ПА"));
    blk.Node(11).Phase = ph::Disconnecting;
    blk.HandleHardwareMessage(Hw(hw::msLineError, 11, Bytes({21})));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Disconnect(11)});
    EXPECT_EQ(blk.Node(11).Phase, ph::ErrorDisconnected);
    EXPECT_EQ(blk.Node(11).ReleaseCause, 21);
    EXPECT_EQ(blk.Node(11).CmdTimeout, 5000);
    EXPECT_TRUE(events.empty()); // no line error reported while disconnecting
}

TEST_F(HardwareMessage, LineErrorOnAnActiveLineIsReported)
{
    AddNode(11, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(11);
    rec.Phase = ph::Ready;
    rec.DialDigits = "123";
    rec.CmdTimeout = 3000;
    blk.HandleHardwareMessage(Hw(hw::msLineError, 11, Bytes({4})));
    EXPECT_EQ(rec.LineState, ls::LineError);
    EXPECT_EQ(rec.CmdTimeout, -1);
    EXPECT_TRUE(rec.DialDigits.isEmpty());
    EXPECT_EQ(events, std::vector<std::string>{"LineError(11,4)"});
    EXPECT_TRUE(sent.empty());
}

TEST_F(HardwareMessage, OfflineAfterALineErrorDisconnectsAndArmsFiveSeconds)
{
    AddNode(12, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(12);
    rec.Phase = ph::ErrorDisconnected;
    rec.LinkNode = 40;
    rec.DigitTimer = 1000;
    rec.PendingDigits = "9";
    blk.HandleHardwareMessage(Hw(hw::msOffline, 12));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::Disconnect(12)});
    EXPECT_EQ(rec.Phase, ph::Disconnecting);
    EXPECT_EQ(rec.CmdTimeout, 5000);
    EXPECT_EQ(rec.LinkNode, -1);
    EXPECT_EQ(rec.DigitTimer, -1);
    EXPECT_TRUE(rec.PendingDigits.isEmpty());
}

TEST_F(HardwareMessage, OfflineOfAConnectedLineAsksForThePartnersStatus)
{
    AddNode(12, QStringLiteral("ПА"));
    AddNode(13, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(12);
    rec.Phase = ph::Connected;
    rec.LineState = ls::Connected;
    rec.PartnerNode = 13;
    blk.HandleHardwareMessage(Hw(hw::msOffline, 12));
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{hwcmd::GetNodeStatus(13)});
    EXPECT_EQ(rec.Phase, ph::Idle);
    EXPECT_EQ(rec.PartnerNode, -1);
    EXPECT_EQ(events, std::vector<std::string>{"LineState(12,0)"});
}

TEST_F(HardwareMessage, FreeBusyAnswerAndNoTransitMoveThePhase)
{
    AddNode(14, QStringLiteral("ПА"));
    TNodeRec& rec = blk.Node(14);
    rec.Phase = ph::Dialling;
    blk.HandleHardwareMessage(Hw(hw::msFree, 14));
    EXPECT_EQ(rec.Phase, ph::FarFree);
    EXPECT_EQ(rec.LineState, ls::FarFree);
    blk.HandleHardwareMessage(Hw(hw::msAnswer, 14));
    EXPECT_EQ(rec.Phase, ph::AnsweredDial);
    EXPECT_EQ(rec.LineState, ls::Answered);
    blk.HandleHardwareMessage(Hw(hw::msNoTransite, 14));
    EXPECT_EQ(rec.Phase, ph::Ready);
    blk.HandleHardwareMessage(Hw(hw::msBusy, 14, Bytes({17})));
    EXPECT_EQ(rec.Phase, ph::Busy);
    blk.HandleHardwareMessage(Hw(hw::msWaitReset, 14));
    EXPECT_EQ(events,
              (std::vector<std::string>{"Free(14)", "Answer(14)", "LineState(14,1)", "NoTransit(14)", "Busy(14,17)"}));
}

} // namespace
