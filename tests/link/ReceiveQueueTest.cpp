// The receive ring's edge cases at its real capacity, and a producer against a consumer.
#include "ReceiveQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;
constexpr uint32_t C = ReceiveQueue::kCapacity;

Bytes Pattern(uint32_t n, uint32_t seed)
{
    Bytes b(n);
    for (uint32_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed * 31 + i * 7 + (i >> 8));
    return b;
}

// Moves the empty queue's positions to target by passing records through it.
void EmptyAt(ReceiveQueue& q, uint32_t target)
{
    Bytes scratch(ReceiveQueue::kMaxMessage);
    while (q.WritePosition() != target) {
        const uint32_t w = q.WritePosition();
        const uint32_t distance = target > w ? target - w : C - w + target;
        const uint32_t record = std::min<uint32_t>(distance, ReceiveQueue::kMaxMessage + 2);
        // A 1-byte step is not a record; overshoot by a lap's worth instead.
        const uint32_t n = record < 2 ? ReceiveQueue::kMaxMessage : record - 2;
        ASSERT_TRUE(q.Append(scratch.data(), n));
        uint32_t size = uint32_t(scratch.size());
        ASSERT_EQ(q.Receive(scratch.data(), size, 0ms), ReceiveQueue::kOk);
    }
    ASSERT_EQ(q.ReadPosition(), target);
}

struct PlacementCase {
    const char* name;
    uint32_t start;     // write position of the empty queue
    uint32_t size;      // message length
    uint32_t writeAfter;
};

class RingPlacement : public testing::TestWithParam<PlacementCase> {};

// Records at every kind of place relative to the buffer's end read back identically and move the
// positions as the record format says.
TEST_P(RingPlacement, ReadsBackIdentically)
{
    const auto& c = GetParam();
    ReceiveQueue q;
    EmptyAt(q, c.start);
    const Bytes message = Pattern(c.size, c.start);
    ASSERT_TRUE(q.Append(message.data(), c.size));
    EXPECT_EQ(q.WritePosition(), c.writeAfter);
    EXPECT_TRUE(q.DataAvailable().IsSet());
    // A second record right behind it must not be disturbed by the first one's wrap.
    const Bytes next = Pattern(5, 99);
    ASSERT_TRUE(q.Append(next.data(), 5));

    Bytes got(c.size + 1, 0xee);
    uint32_t size = uint32_t(got.size());
    ASSERT_EQ(q.Receive(got.data(), size, 0ms), ReceiveQueue::kOk);
    ASSERT_EQ(size, c.size);
    got.resize(size);
    EXPECT_EQ(got, message);
    EXPECT_EQ(q.ReadPosition(), c.writeAfter);

    Bytes second(5);
    size = 5;
    ASSERT_EQ(q.Receive(second.data(), size, 0ms), ReceiveQueue::kOk);
    EXPECT_EQ(second, next);
    EXPECT_FALSE(q.DataAvailable().IsSet());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RingPlacement,
    testing::Values(PlacementCase{"at_start", 0, 100, 102},
                    PlacementCase{"ends_one_before_end", C - 103, 100, C - 1},
                    PlacementCase{"split_length_at_last_byte", C - 1, 100, 101},
                    PlacementCase{"length_ends_at_end", C - 2, 100, 100},
                    PlacementCase{"bytes_cross_the_end", C - 50, 100, 52},
                    PlacementCase{"bytes_end_exactly_at_end", C - 102, 100, 0},
                    PlacementCase{"empty_message_split_length", C - 1, 0, 1},
                    PlacementCase{"empty_message_at_end", C - 2, 0, 0},
                    PlacementCase{"largest_crossing", C - 1000, ReceiveQueue::kMaxMessage, 65535 - 1000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReceiveQueue, AdmissionRule)
{
    Bytes big(ReceiveQueue::kMaxMessage, 1);
    {
        ReceiveQueue q;
        EXPECT_TRUE(q.Append(big.data(), ReceiveQueue::kMaxMessage)) << "largest message into an empty queue";
        EXPECT_FALSE(q.Append(big.data(), ReceiveQueue::kMaxMessage + 1)) << "longer than a record describes";
    }
    // Fill until the free space is exactly one record of a chosen size: refused; one byte less fits.
    ReceiveQueue q;
    uint32_t used = 0;
    while (C - used > 70000) {
        ASSERT_TRUE(q.Append(big.data(), ReceiveQueue::kMaxMessage));
        used += ReceiveQueue::kMaxMessage + 2;
    }
    const uint32_t filler = C - used - 1000 - 2;
    ASSERT_TRUE(q.Append(big.data(), filler));
    const uint32_t exact = 1000 - 2; // record length == free space
    const uint32_t w = q.WritePosition();
    EXPECT_FALSE(q.Append(big.data(), exact));
    EXPECT_EQ(q.WritePosition(), w) << "a refused record leaves the queue unchanged";
    EXPECT_TRUE(q.Append(big.data(), exact - 1));
    EXPECT_FALSE(q.Append(big.data(), 0)) << "one free byte left: not even an empty record";
    EXPECT_EQ((q.WritePosition() + 1) % C, q.ReadPosition());
}

TEST(ReceiveQueue, EmptyMessageIsATwoByteRecord)
{
    ReceiveQueue q;
    ASSERT_TRUE(q.Append(nullptr, 0));
    EXPECT_EQ(q.WritePosition(), 2u);
    uint8_t b;
    uint32_t size = 1;
    ASSERT_EQ(q.Receive(&b, size, 0ms), ReceiveQueue::kOk);
    EXPECT_EQ(size, 0u);
    size = 1;
    EXPECT_EQ(q.Receive(&b, size, 0ms), ReceiveQueue::kNothing);
}

TEST(ReceiveQueue, TooSmallBufferKeepsTheMessageCounted)
{
    ReceiveQueue q;
    const Bytes m = Pattern(300, 3);
    ASSERT_TRUE(q.Append(m.data(), 300));
    Bytes got(299);
    uint32_t size = 299;
    EXPECT_EQ(q.Receive(got.data(), size, 0ms), ReceiveQueue::kBufferTooSmall);
    EXPECT_EQ(size, 300u);
    EXPECT_EQ(q.ReadPosition(), 0u);
    got.resize(size);
    EXPECT_EQ(q.Receive(got.data(), size, 0ms), ReceiveQueue::kOk);
    EXPECT_EQ(got, m);
}

// A flood costs one data notification until the reader has found the queue empty; refusals are
// told every time, in order with the appends.
TEST(ReceiveQueue, OneDataNotificationUntilTheReaderFindsTheQueueEmpty)
{
    ReceiveQueue q(64);
    std::vector<std::pair<bool, uint32_t>> calls;
    auto notify = [](void* ctx, bool appended, uint32_t pos) {
        static_cast<std::vector<std::pair<bool, uint32_t>>*>(ctx)->emplace_back(appended, pos);
    };
    const Bytes m(20, 1);
    q.Append(m.data(), 20, notify, &calls); // notified: write position 22
    q.Append(m.data(), 20, notify, &calls); // outstanding: silent
    q.Append(m.data(), 20, notify, &calls); // refused: 22 + 22 + 22 would fill the ring
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], std::make_pair(true, 22u));
    EXPECT_EQ(calls[1], std::make_pair(false, 44u));

    Bytes got(64);
    uint32_t size = 64;
    ASSERT_EQ(q.Receive(got.data(), size, 0ms), ReceiveQueue::kOk);
    q.Append(m.data(), 4, notify, &calls); // a message read is not an empty queue: still silent
    EXPECT_EQ(calls.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        size = 64;
        ASSERT_EQ(q.Receive(got.data(), size, 0ms), ReceiveQueue::kOk);
    }
    size = 64;
    ASSERT_EQ(q.Receive(got.data(), size, 0ms), ReceiveQueue::kNothing);
    q.Append(m.data(), 4, notify, &calls); // notified again: 50 + 6
    q.Append(m.data(), 4, notify, &calls);
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2], std::make_pair(true, 56u));
}

TEST(ReceiveQueue, ReceiveWaitsForAMessage)
{
    ReceiveQueue q;
    uint8_t b[4];
    uint32_t size = 4;
    EXPECT_EQ(q.Receive(b, size, 10ms), ReceiveQueue::kNothing);
    std::thread producer([&] {
        std::this_thread::sleep_for(20ms);
        const uint8_t m[3] = {1, 2, 3};
        q.Append(m, 3);
    });
    size = 4;
    EXPECT_EQ(q.Receive(b, size, 10s), ReceiveQueue::kOk);
    EXPECT_EQ(size, 3u);
    producer.join();
}

// One thread appends messages of varied length (wrapping the ring many times, sometimes finding it
// full), another takes them with short waits; every admitted message arrives once, whole, in order.
TEST(ReceiveQueue, ProducerAgainstConsumer)
{
    ReceiveQueue q(1u << 16); // small, so the ring wraps and fills often
    constexpr uint32_t kMessages = 20000;
    std::atomic<uint32_t> admittedCount{0};
    std::atomic<bool> done{false};
    std::vector<uint32_t> admitted;
    admitted.reserve(kMessages);

    std::thread producer([&] {
        for (uint32_t i = 0; i < kMessages; ++i) {
            const uint32_t n = 4 + (i * 131) % 3000;
            Bytes m = Pattern(n, i);
            m[0] = uint8_t(i);
            m[1] = uint8_t(i >> 8);
            m[2] = uint8_t(i >> 16);
            m[3] = uint8_t(i >> 24);
            while (!q.Append(m.data(), n))
                std::this_thread::yield();
            ++admittedCount;
        }
        done = true;
    });

    uint32_t expected = 0;
    Bytes buffer(4000);
    while (expected < kMessages) {
        uint32_t size = uint32_t(buffer.size());
        const int rc = q.Receive(buffer.data(), size, 50ms);
        if (rc == ReceiveQueue::kNothing) {
            ASSERT_FALSE(done && admittedCount == expected) << "lost message " << expected;
            continue;
        }
        ASSERT_EQ(rc, ReceiveQueue::kOk);
        const uint32_t i = uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 | uint32_t(buffer[2]) << 16 |
                           uint32_t(buffer[3]) << 24;
        ASSERT_EQ(i, expected);
        const uint32_t n = 4 + (i * 131) % 3000;
        ASSERT_EQ(size, n);
        const Bytes want = Pattern(n, i);
        ASSERT_TRUE(std::equal(buffer.begin() + 4, buffer.begin() + n, want.begin() + 4));
        ++expected;
    }
    producer.join();
    EXPECT_FALSE(q.DataAvailable().IsSet());
}

} // namespace
