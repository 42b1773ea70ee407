#include "SwitchTestSupport.h"

#include "BLKCNL.h"

#include <stdexcept>
#include <typeinfo>

namespace {

using NodeTable = BlkFixture;

TEST_F(NodeTable, StartsResetWithNoHandlersAndIgnoresHardwareMessages)
{
    EXPECT_TRUE(blk.BlkLost);
    EXPECT_EQ(blk.HeadsetNode, -1);
    for (int32_t node : {0, 100, kNodeCount - 1}) {
        const TNodeRec& rec = blk.Node(node);
        EXPECT_EQ(rec.Owner, -1);
        EXPECT_EQ(rec.Phase, 0);
        EXPECT_EQ(rec.CmdTimeout, -1);
        EXPECT_EQ(blk.HandlerOf(node), nullptr);
    }
    blk.Node(5).Owner = kOwnId;
    blk.HandleHardwareMessage(Hw(hw::msLineError, 5, Bytes({3})));
    blk.HandleHardwareMessage(Hw(hw::msOffline, 5));
    blk.Tick();
    EXPECT_EQ(blk.Node(5).LineState, 0);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(NodeTable, QueriesRefuseNodesOutsideTheTable)
{
    blk.Node(0).Owner = kOwnId;
    EXPECT_TRUE(blk.IsMine(0));
    EXPECT_FALSE(blk.IsFree(0));
    EXPECT_TRUE(blk.IsFree(1));
    for (int32_t node : {-1, kNodeCount, -7}) {
        EXPECT_FALSE(blk.IsMine(node));
        EXPECT_FALSE(blk.IsFree(node));
        EXPECT_FALSE(blk.IsListened(node));
        EXPECT_EQ(blk.HandlerOf(node), nullptr);
    }
    // Owner -1 is never "mine", even before the registration assigned an id.
    blk.OwnWorkstationId = -1;
    EXPECT_FALSE(blk.IsMine(1));
}

TEST_F(NodeTable, NodeConfigurationIsStoredAsReceivedAndPicksTheHandler)
{
    QByteArray packet = ConfigPacket(42, QStringLiteral(" СЛМ "), QStringLiteral("исход "), 0xA1);
    packet[200] = 'z'; // uninterpreted bytes survive
    blk.HandleNodeConfig(packet);
    const TNodeConfig& config = blk.Config(42);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(config.bytes.data()), TNodeConfig::kSize), packet.mid(1));
    EXPECT_EQ(config.TypeName(), QStringLiteral(" СЛМ "));
    EXPECT_EQ(config.DirName(), QStringLiteral("исход "));
    EXPECT_EQ(config.LineOptions(), 0xA1u);
    ASSERT_NE(blk.HandlerOf(42), nullptr);
    EXPECT_EQ(blk.HandlerOf(42)->KindCode, 49);

    // Short packets and nodes outside the table are ignored.
    blk.HandleNodeConfig(ConfigPacket(43, QStringLiteral("ПА"), {}).left(787));
    blk.HandleNodeConfig(ConfigPacket(kNodeCount, QStringLiteral("ПА"), {}));
    EXPECT_EQ(blk.HandlerOf(43), nullptr);

    // An unknown type keeps no handler; a later record replaces the earlier one.
    blk.HandleNodeConfig(ConfigPacket(42, QStringLiteral("XYZ"), {}));
    EXPECT_EQ(blk.HandlerOf(42), nullptr);
    blk.HandleNodeConfig(ConfigPacket(42, QStringLiteral("мгл"), {}));
    ASSERT_NE(blk.HandlerOf(42), nullptr);
    EXPECT_NE(dynamic_cast<TMGLHandler*>(blk.HandlerOf(42)), nullptr);
}

struct RegistryEntry
{
    const char* key;
    const std::type_info* type;
    int32_t kindCode;
};

TEST(ChannelTypeRegistry, HoldsTheTwentyOneKeysInOrder)
{
    const RegistryEntry expected[] = {
        {"ПА\\", &typeid(TPAHandler), 4},
        {"ПА\\двунапр", &typeid(TPAHandler), 4},
        {"гарнитура\\", &typeid(TGarnHandler), 64},
        {"гарнитура\\двунапр", &typeid(TGarnHandler), 64},
        {"СЛМ\\исход", &typeid(TSLMoutHandler), 49},
        {"СЛ\\исход", &typeid(TSLMoutHandler), 48},
        {"СЛМ\\входящ", &typeid(TSLinHandler), 22},
        {"СЛ\\входящ", &typeid(TSLinHandler), 22},
        {"МГЛ\\двунапр", &typeid(TMGLHandler), 0},
        {"МГЛ\\", &typeid(TMGLHandler), 0},
        {"АЛ\\входящ", &typeid(TALInOutHandler), 6},
        {"АЛ\\исход", &typeid(TALInOutHandler), 40},
        {"АЛ\\двунапр", &typeid(TALInOutHandler), 46},
        {"СЛМ\\двунапр", &typeid(TSLMInOutHandler), 63},
        {"СЛ\\двунапр", &typeid(TSLMInOutHandler), 62},
        {"АДАСЭ(а)\\двунапр", &typeid(TSLMInOutHandler), 46},
        {"АДАСЭ(д)\\двунапр", &typeid(TAdaseDInOutHandler), 132},
        {"ММедиа\\двунапр", &typeid(TMMediaHandler), 0},
        {"ММедиа\\", &typeid(TMMediaHandler), 0},
        {"ММедиа\\входящ", &typeid(TMMediaHandler), 0},
        {"ММедиа\\исход", &typeid(TMMediaHandler), 0},
    };
    const TChannelTypes& registry = ChannelTypes();
    ASSERT_EQ(registry.Count(), 21);
    for (int i = 0; i < registry.Count(); ++i) {
        SCOPED_TRACE(expected[i].key);
        EXPECT_EQ(registry.KeyAt(i), QString::fromUtf8(expected[i].key));
        EXPECT_EQ(typeid(*registry.HandlerAt(i)), *expected[i].type);
        EXPECT_EQ(registry.HandlerAt(i)->KindCode, expected[i].kindCode);
        EXPECT_EQ(registry.Find(QString::fromUtf8(expected[i].key).toUpper()), registry.HandlerAt(i));
    }
    EXPECT_EQ(registry.Find(QStringLiteral("ПА")), nullptr);
    // The type classes keep their places in the hierarchy.
    EXPECT_NE(dynamic_cast<TSLMoutHandler*>(registry.Find(QStringLiteral("АДАСЭ(д)\\двунапр"))), nullptr);
    EXPECT_NE(dynamic_cast<TSLMInOutHandler*>(registry.Find(QStringLiteral("ММедиа\\"))), nullptr);
}

TEST_F(NodeTable, NextConfTagWrapsAfterTheLastTag)
{
    EXPECT_EQ(blk.NextConfTag(), 1);
    EXPECT_EQ(blk.NextConfTag(), 2);
    blk.SetNextConfTag(2147483644);
    EXPECT_EQ(blk.NextConfTag(), 2147483644);
    EXPECT_EQ(blk.NextConfTag(), 2147483645);
    EXPECT_EQ(blk.NextConfTag(), 1);
}

TEST(Notifications, AFailingSubscriberDoesNotStopTheNext)
{
    TNotifyList<int32_t, int32_t> list;
    std::vector<int> heard;
    EXPECT_EQ(list.Subscribe([](int32_t, int32_t) { throw std::runtime_error("subscriber failed"); }), 0);
    EXPECT_EQ(list.Subscribe([&](int32_t node, int32_t state) { heard.push_back(node * 10 + state); }), 1);
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(list.Subscribe([&](int32_t, int32_t) { heard.push_back(-1); }), i);
    EXPECT_EQ(list.Subscribe([](int32_t, int32_t) {}), -1);
    list.Raise(4, 2);
    EXPECT_EQ(heard, (std::vector<int>{42, -1, -1, -1}));

    TSingleEvent<int32_t> event;
    event.Assign([](int32_t) { throw 1; });
    event.Raise(3); // swallowed
}

TEST_F(NodeTable, AFailingSubscriberInsideAnOperationLeavesTheNodeConsistent)
{
    AddNode(10, QStringLiteral("ПА"));
    blk.OnLineError.Clear();
    std::vector<int32_t> causes;
    blk.OnLineError.Subscribe([](int32_t, int32_t) { throw std::logic_error("window gone"); });
    blk.OnLineError.Subscribe([&](int32_t, int32_t cause) { causes.push_back(cause); });
    blk.HandleHardwareMessage(Hw(hw::msLineError, 10, Bytes({9})));
    EXPECT_EQ(causes, std::vector<int32_t>{9});
    EXPECT_EQ(blk.Node(10).LineState, ls::LineError);
    EXPECT_EQ(blk.Node(10).ReleaseCause, 9);
}

TEST_F(NodeTable, GlobalInstanceIsCreatedReplacedAndDestroyed)
{
    CreateBLK();
    ASSERT_NE(BLK, nullptr);
    auto own = std::make_unique<TBLK>();
    TBLK* ownRaw = own.get();
    std::unique_ptr<TBLK> previous = ReplaceBLK(std::move(own));
    EXPECT_EQ(BLK, ownRaw);
    EXPECT_NE(previous.get(), ownRaw);
    DestroyBLK();
    EXPECT_EQ(BLK, nullptr);
}

struct ReadinessCase
{
    const char* name;
    bool blkLost;
    int32_t headset;
    int32_t owner;
    int32_t takeCause;
    HeadsetRefusal refusal;
};

class HeadsetReadiness : public BlkFixture, public ::testing::WithParamInterface<ReadinessCase>
{
};

TEST_P(HeadsetReadiness, NamesTheFirstRefusalThatApplies)
{
    const ReadinessCase& c = GetParam();
    blk.BlkLost = c.blkLost;
    blk.HeadsetNode = c.headset;
    if (c.headset >= 0) {
        blk.Node(c.headset).Owner = c.owner;
        blk.Node(c.headset).TakeCause = c.takeCause;
    }
    EXPECT_EQ(blk.HeadsetReadiness(), c.refusal) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HeadsetReadiness,
    ::testing::Values(ReadinessCase{"link lost", true, 3, BlkFixture::kOwnId, 0, HeadsetRefusal::HardwareUnavailable},
                      ReadinessCase{"no headset", false, -1, -1, 0, HeadsetRefusal::NoHeadsetSet},
                      ReadinessCase{"held elsewhere", false, 3, 12, 0, HeadsetRefusal::HeadsetNotAssigned},
                      ReadinessCase{"free", false, 3, -1, 0, HeadsetRefusal::HeadsetNotAssigned},
                      ReadinessCase{"blocked by owner table", false, 3, BlkFixture::kOwnId, -3,
                                    HeadsetRefusal::HeadsetNotAssigned},
                      ReadinessCase{"ready", false, 3, BlkFixture::kOwnId, 0, HeadsetRefusal::None}));

TEST_F(NodeTable, LinkStateSendsResyncWhileLostAndReportsTheLossOnce)
{
    EXPECT_EQ(blk.HandleLinkState(Bytes({112})), LinkStateResult::Ignored);
    EXPECT_EQ(blk.HandleLinkState(Bytes({112, 1})), LinkStateResult::Up);
    EXPECT_EQ(TakeAllSent(), std::vector<QByteArray>{Bytes({11})});

    blk.BlkLost = false;
    EXPECT_EQ(blk.HandleLinkState(Bytes({112, 1})), LinkStateResult::Up);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(blk.HandleLinkState(Bytes({112, 0})), LinkStateResult::LostNow);
    EXPECT_TRUE(blk.BlkLost);
    EXPECT_EQ(blk.HandleLinkState(Bytes({112, 0})), LinkStateResult::StillLost);
    EXPECT_TRUE(sent.empty());
}

TEST_F(NodeTable, ServerMessagesAreRoutedByTheirCode)
{
    EXPECT_TRUE(blk.HandleServerMessage(ConfigPacket(8, QStringLiteral("ПА"), {})));
    EXPECT_NE(blk.HandlerOf(8), nullptr);
    EXPECT_TRUE(blk.HandleServerMessage(Bytes({112, 0})));
    EXPECT_FALSE(blk.HandleServerMessage(Bytes({101, 0, 0, 0, 0})));
    EXPECT_FALSE(blk.HandleServerMessage(QByteArray()));
}

} // namespace
