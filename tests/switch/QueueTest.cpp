#include "SwitchTestSupport.h"

#include "BLKQueue.h"

namespace {

// A queue written in a compact notation: a number is an item of that kind (value = kind),
// '|' a barrier.
QByteArray Queue(const std::vector<int>& items)
{
    QByteArray queue;
    for (int kind : items) {
        if (kind < 0)
            cmdqueue::AppendBarrier(queue);
        else
            cmdqueue::Append(queue, QByteArray(1, char(kind)) + "x", kind);
    }
    return queue;
}

constexpr int B = -1;

std::vector<int> Kinds(QByteArray queue)
{
    std::vector<int> kinds;
    while (!queue.isEmpty()) {
        if (static_cast<uint8_t>(queue[0]) == cmdqueue::kBarrier) {
            kinds.push_back(B);
            queue.remove(0, 1);
            continue;
        }
        const auto item = cmdqueue::TakeFirst(queue);
        if (!item)
            break;
        kinds.push_back(item->kind());
    }
    return kinds;
}

TEST(CommandQueue, TakeFirstStopsAtABarrierRun)
{
    QByteArray queue = Queue({4, B, B, 22});
    auto item = cmdqueue::TakeFirst(queue);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind(), 4);
    EXPECT_EQ(item->value, 4);
    EXPECT_EQ(item->payload, QByteArray("\x04x"));
    EXPECT_FALSE(cmdqueue::TakeFirst(queue)); // removes both barriers, returns nothing
    item = cmdqueue::TakeFirst(queue);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->kind(), 22);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_FALSE(cmdqueue::TakeFirst(queue));
}

struct ReduceCase
{
    const char* name;
    std::vector<int> before;
    void (*reduce)(QByteArray&);
    std::vector<int> after;
};

class QueueReduction : public ::testing::TestWithParam<ReduceCase>
{
};

TEST_P(QueueReduction, KeepsWhatTheRuleKeeps)
{
    QByteArray queue = Queue(GetParam().before);
    GetParam().reduce(queue);
    EXPECT_EQ(Kinds(queue), GetParam().after) << GetParam().name;
}

void KeepDial(QByteArray& q)
{
    cmdqueue::KeepKind(q, 6);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, QueueReduction,
    ::testing::Values(ReduceCase{"drop to barrier", {4, 22, B, B, 2}, cmdqueue::DropToBarrier, {2}},
                      ReduceCase{"drop without barrier", {4, 22}, cmdqueue::DropToBarrier, {}},
                      ReduceCase{"take request alone survives", {4, B, 0xFE, 22}, cmdqueue::KeepTakeRequest, {0xFE}},
                      ReduceCase{
                          "operator connection keeps the rest", {4, 10, B, 22}, cmdqueue::KeepTakeRequest, {10, B, 22}},
                      ReduceCase{"nothing to keep", {4, 22, B}, cmdqueue::KeepTakeRequest, {}},
                      ReduceCase{"a waiting dial", {3, 6, 4}, KeepDial, {6}},
                      ReduceCase{"no dial", {3, 0xFE}, KeepDial, {}}));

TEST(CommandQueue, RefusesPayloadsItsLengthByteCannotCarry)
{
    QByteArray queue;
    EXPECT_TRUE(cmdqueue::Append(queue, QByteArray(cmdqueue::kMaxPayload, '\x16'), 2000));
    EXPECT_EQ(static_cast<uint8_t>(queue[0]), 254);
    // 251 bytes would make the length byte 0xFF, which reads as a barrier.
    EXPECT_FALSE(cmdqueue::Append(queue, QByteArray(cmdqueue::kMaxPayload + 1, '\x16'), 2000));
    EXPECT_FALSE(cmdqueue::Append(queue, QByteArray(), 2000));
    EXPECT_EQ(queue.size(), 255);
}

TEST(CommandQueue, PrependPutsTheItemFirst)
{
    QByteArray queue = Queue({4});
    cmdqueue::Prepend(queue, Bytes({22, 1}), 2000);
    EXPECT_EQ(Kinds(queue), (std::vector<int>{22, 4}));
    const auto peek = cmdqueue::PeekFirst(queue);
    ASSERT_TRUE(peek);
    EXPECT_EQ(peek->value, 2000);
}

} // namespace
