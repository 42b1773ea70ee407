// Which images of a link are decoded when a screen server sends faster than they are shown.
#include "StripPacer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using screen::TStripPacer;
using Action = screen::TStripPacer::Action;

namespace {

constexpr int64_t kIntervalUs = 33333; // 30 images a second

// A strip as the link carries it: bytes 0..3 the image's number (not read by the receiver),
// 4..7 the strip index; the rest does not matter to the pacer.
QByteArray Strip(uint32_t image, uint32_t index)
{
    QByteArray s(16, '\0');
    for (int i = 0; i < 4; ++i) {
        s[i] = char(image >> (8 * i));
        s[4 + i] = char(index >> (8 * i));
    }
    return s;
}

// Offers the 24 strips of an image at one moment; the actions taken.
std::vector<Action> OfferImage(TStripPacer& p, uint32_t image, int64_t atUs)
{
    std::vector<Action> actions;
    for (uint32_t i = 0; i < 24; ++i)
        actions.push_back(p.Offer(Strip(image, i), atUs));
    return actions;
}

bool All(const std::vector<Action>& actions, Action a)
{
    for (Action x : actions)
        if (x != a)
            return false;
    return true;
}

uint32_t ImageOf(QByteArrayView strip)
{
    const auto* b = reinterpret_cast<const uint8_t*>(strip.data());
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

} // namespace

TEST(StripPacer, ImagesAnIntervalApartAreAllDecodedAtOnce)
{
    TStripPacer p(kIntervalUs);
    for (uint32_t n = 0; n < 5; ++n) {
        EXPECT_TRUE(All(OfferImage(p, n, int64_t(n) * kIntervalUs), Action::Decode)) << n;
        EXPECT_TRUE(p.TakeDue(int64_t(n) * kIntervalUs).empty());
    }
    EXPECT_EQ(p.DueInUs(10 * kIntervalUs), -1);
}

TEST(StripPacer, OfABurstOnlyTheNewestIsDecodedInItsTurn)
{
    TStripPacer p(kIntervalUs);
    ASSERT_TRUE(All(OfferImage(p, 1, 0), Action::Decode));
    // Three more within the interval: copied aside, each replacing the one before.
    for (uint32_t n = 2; n <= 4; ++n)
        EXPECT_TRUE(All(OfferImage(p, n, 5000 * n), Action::Held)) << n;
    EXPECT_TRUE(p.HoldsImage());
    EXPECT_EQ(p.DueInUs(20000), kIntervalUs - 20000);
    EXPECT_TRUE(p.TakeDue(20000).empty());
    const std::vector<QByteArrayView>& due = p.TakeDue(kIntervalUs);
    ASSERT_EQ(due.size(), 24u);
    for (size_t i = 0; i < due.size(); ++i) {
        EXPECT_EQ(ImageOf(due[i]), 4u) << i;
        EXPECT_EQ(due[i].toByteArray(), Strip(4, uint32_t(i))) << i;
    }
    EXPECT_FALSE(p.HoldsImage());
    // Its decoding started the next interval.
    EXPECT_TRUE(All(OfferImage(p, 5, kIntervalUs + 1000), Action::Held));
    EXPECT_TRUE(p.TakeDue(2 * kIntervalUs - 1).empty());
    ASSERT_EQ(p.TakeDue(2 * kIntervalUs).size(), 24u);
}

TEST(StripPacer, AnImageDueReplacesTheOneHeld)
{
    TStripPacer p(kIntervalUs);
    OfferImage(p, 1, 0);
    OfferImage(p, 2, 1000);
    ASSERT_TRUE(p.HoldsImage());
    // Image 3 begins after the interval, before the held one was taken: it is decoded at once.
    EXPECT_TRUE(All(OfferImage(p, 3, kIntervalUs + 5), Action::Decode));
    EXPECT_FALSE(p.HoldsImage());
    EXPECT_TRUE(p.TakeDue(10 * kIntervalUs).empty());
}

TEST(StripPacer, AnImageOutOfOrderOrCutShortIsNotHeld)
{
    TStripPacer p(kIntervalUs);
    OfferImage(p, 1, 0);
    // Strip 5 missing.
    for (uint32_t i = 0; i < 24; ++i) {
        if (i != 5) {
            EXPECT_EQ(p.Offer(Strip(2, i), 1000), Action::Held);
        }
    }
    // Only 23 strips, then the next image's strip 0 arrives too soon.
    for (uint32_t i = 0; i < 23; ++i)
        p.Offer(Strip(3, i), 2000);
    p.Offer(Strip(4, 0), 3000);
    EXPECT_FALSE(p.HoldsImage());
    EXPECT_TRUE(p.TakeDue(kIntervalUs).empty());
    // A strip without an index to read is not held either.
    EXPECT_EQ(p.Offer(QByteArray(3, '\0'), 4000), Action::Held);
    EXPECT_FALSE(p.HoldsImage());
}

TEST(StripPacer, ANewLinkStartsWithNothingHeldAndDecodesAtOnce)
{
    TStripPacer p(kIntervalUs);
    OfferImage(p, 1, 0);
    OfferImage(p, 2, 1000);
    ASSERT_TRUE(p.HoldsImage());
    p.Reset();
    EXPECT_FALSE(p.HoldsImage());
    EXPECT_TRUE(All(OfferImage(p, 3, 2000), Action::Decode));
}
