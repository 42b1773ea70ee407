// Playing one recording through one output: the feeder that decodes ahead on its own thread, and
// the keeper that feeds the output, works out what has been heard, drains it at the end and
// survives losing it. A fake output stands for the sound server: the test says how many frames
// it has taken and how many of them have been heard.
#include "OutputKeeper.h"
#include "PlaybackFeeder.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 8000;

// Frame i of the recording holds the value 1 + i % 30000, so any frame tells where it came from
// and silence (0) is never mistaken for sound.
int16_t ValueOf(int64_t frame)
{
    return int16_t(1 + frame % 30000);
}
int64_t FrameOf(int16_t value, int64_t near)
{
    // The frame with this value nearest to `near`.
    const int64_t base = near - near % 30000 + (value - 1);
    return base > near + 15000 ? base - 30000 : base;
}

class TCountingSource : public TAudioSource
{
public:
    TCountingSource(int64_t frames, std::atomic<int64_t>* read = nullptr, int delayMs = 0)
        : m_frames(frames), m_read(read), m_delayMs(delayMs)
    {
    }
    int SampleRate() const override { return kRate; }
    int Channels() const override { return 1; }
    int64_t Frames() const override { return m_frames; }
    int64_t FramePosition() const override { return m_position; }
    void Seek(int64_t frame) override { m_position = std::clamp<int64_t>(frame, 0, m_frames); }
    int64_t Read(int16_t* out, int64_t frames) override
    {
        if (m_delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_delayMs));
        frames = std::min(frames, m_frames - m_position);
        for (int64_t i = 0; i < frames; ++i)
            out[i] = ValueOf(m_position + i);
        m_position += frames;
        if (m_read)
            *m_read += frames;
        return frames;
    }

private:
    int64_t m_frames;
    int64_t m_position = 0;
    std::atomic<int64_t>* m_read;
    int m_delayMs;
};

// What the sound server does with a stream: it takes frames (Take) and plays them (Hear).
class TFakeOutput : public TAudioOutput
{
public:
    bool Start(TPull pull) override
    {
        m_pull = std::move(pull);
        return !Refuse;
    }
    int64_t PlayedUs() const override { return Dead ? 0 : m_heard * 1000000 / kRate; }
    void Suspend() override { ++Suspends; }
    void Resume() override { ++Resumes; }
    bool Failed() const override { return Dead; }

    // Takes `frames` more frames, returning them.
    std::vector<int16_t> Take(int64_t frames)
    {
        std::vector<int16_t> got(static_cast<size_t>(frames));
        int64_t at = 0;
        while (at < frames)
            at += m_pull(got.data() + at, frames - at);
        m_taken += frames;
        Taken.insert(Taken.end(), got.begin(), got.end());
        return got;
    }
    // Plays `frames` frames of sound, and the silence before and among them.
    void Hear(int64_t frames)
    {
        while (m_heard < m_taken && (frames > 0 || Taken[size_t(m_heard)] == 0)) {
            if (Taken[size_t(m_heard)] != 0)
                --frames;
            ++m_heard;
        }
    }
    int64_t HeardFrames() const { return m_heard; }

    bool Refuse = false;
    bool Dead = false;
    int Suspends = 0;
    int Resumes = 0;
    std::vector<int16_t> Taken;

private:
    TPull m_pull;
    int64_t m_taken = 0;
    int64_t m_heard = 0;
};

class Keeper : public ::testing::Test
{
protected:
    std::unique_ptr<TOutputKeeper> Make(int64_t frames, int delayMs = 0)
    {
        return std::make_unique<TOutputKeeper>(std::make_unique<TCountingSource>(frames, nullptr, delayMs),
                                               [this](int, int) {
                                                   auto output = std::make_unique<TFakeOutput>();
                                                   output->Refuse = m_refuse;
                                                   m_output = output.get();
                                                   return output;
                                               });
    }
    // Takes frames until `count` frames of sound (not silence) have come, waiting for the feeder.
    std::vector<int16_t> TakeSound(int64_t count)
    {
        std::vector<int16_t> sound;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (int64_t(sound.size()) < count && std::chrono::steady_clock::now() < until) {
            for (int16_t v : m_output->Take(std::min<int64_t>(80, count - int64_t(sound.size()))))
                if (v != 0)
                    sound.push_back(v);
            if (sound.empty())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return sound;
    }
    int64_t m_now = 0;
    bool m_refuse = false;
    TFakeOutput* m_output = nullptr;
};

// The end is reported only once the output has played the recording's last frame; the frames
// still in the output's buffer when the last one was handed over are heard first.
TEST_F(Keeper, TheOutputIsDrainedBeforeTheEnd)
{
    auto keeper = Make(800); // 100 ms
    ASSERT_TRUE(keeper->Play(0, m_now));
    const std::vector<int16_t> sound = TakeSound(800);
    ASSERT_EQ(sound.size(), 800u);
    for (int64_t i = 0; i < 800; ++i)
        ASSERT_EQ(sound[size_t(i)], ValueOf(i)) << i;
    m_output->Take(400);       // silence after the end keeps the output fed
    m_output->Hear(800 - 320); // 40 ms not yet heard
    EXPECT_EQ(keeper->Pump(m_now += 10), TOutputKeeper::TEvent::None);
    EXPECT_TRUE(keeper->IsPlaying());
    EXPECT_EQ(keeper->PositionMs(), 60);
    m_output->Hear(320);
    EXPECT_EQ(keeper->Pump(m_now += 10), TOutputKeeper::TEvent::Ended);
    EXPECT_FALSE(keeper->IsPlaying());
    EXPECT_EQ(keeper->PositionMs(), 100);
    EXPECT_EQ(keeper->Pump(m_now += 10), TOutputKeeper::TEvent::None); // once
    // Played again, the same output starts over.
    ASSERT_TRUE(keeper->Play(0, m_now));
    EXPECT_EQ(TakeSound(1).at(0), ValueOf(0));
    EXPECT_EQ(keeper->OutputsMade(), 1);
}

// Pausing, seeking and changing the tempo keep the one output and change only its feed.
TEST_F(Keeper, OneOutputThroughSeeksPausesAndTempoChanges)
{
    auto keeper = Make(8000 * 20);
    ASSERT_TRUE(keeper->Play(0, m_now));
    TakeSound(1600);
    m_output->Hear(800);
    EXPECT_EQ(keeper->PositionMs(), 100);

    keeper->Seek(5000);
    // What the output already holds of the old place plays out; the place shown is the new one.
    m_output->Hear(400);
    EXPECT_EQ(keeper->PositionMs(), 5000);
    const std::vector<int16_t> after = TakeSound(800);
    EXPECT_EQ(after.front(), ValueOf(40000));
    m_output->Hear(400 + 400); // the rest of the old place, then 50 ms of the new
    EXPECT_NEAR(double(keeper->PositionMs()), 5050.0, 2.0);

    keeper->Pause();
    EXPECT_EQ(m_output->Suspends, 1);
    const int64_t paused = keeper->PositionMs();
    ASSERT_TRUE(keeper->Play(paused, m_now)); // resumed, not repositioned
    EXPECT_EQ(m_output->Resumes, 1);
    m_output->Hear(10000);
    EXPECT_NEAR(double(keeper->PositionMs()), 5100.0, 2.0);

    keeper->SetTempo(2.0);
    keeper->SetTempo(1.5);
    keeper->Pause();
    keeper->Seek(1000);
    ASSERT_TRUE(keeper->Play(1000, m_now));
    EXPECT_EQ(keeper->PositionMs(), 1000);
    TakeSound(4000);
    keeper->Seek(2000);
    keeper->Pause();
    EXPECT_EQ(keeper->OutputsMade(), 1);
    EXPECT_EQ(keeper->Tempo(), 1.5);
}

// A failed output is no end: the place where the sound stopped is kept, and Play goes on from
// there through a new output.
TEST_F(Keeper, ALostOutputKeepsThePlaceAndPlayTriesAgain)
{
    auto keeper = Make(8000 * 10);
    ASSERT_TRUE(keeper->Play(0, m_now));
    TakeSound(4000);
    m_output->Hear(2000);
    EXPECT_EQ(keeper->Pump(m_now += 10), TOutputKeeper::TEvent::None);
    m_output->Dead = true; // it reports 0 played from now on
    EXPECT_EQ(keeper->Pump(m_now += 10), TOutputKeeper::TEvent::Lost);
    EXPECT_FALSE(keeper->IsPlaying());
    EXPECT_EQ(keeper->PositionMs(), 250);
    ASSERT_TRUE(keeper->Play(keeper->PositionMs(), m_now));
    EXPECT_EQ(keeper->OutputsMade(), 2);
    EXPECT_EQ(TakeSound(200).at(0), ValueOf(2000));

    // An output that stops playing without saying so is lost after kStallMs.
    m_output->Hear(100);
    EXPECT_EQ(keeper->Pump(m_now += 10), TOutputKeeper::TEvent::None);
    EXPECT_EQ(keeper->Pump(m_now += TOutputKeeper::kStallMs - 20), TOutputKeeper::TEvent::None);
    EXPECT_EQ(keeper->Pump(m_now += 20), TOutputKeeper::TEvent::Lost);
    EXPECT_EQ(keeper->PositionMs(), 263); // 2100 frames: 262.5 ms

    // No output at all: Play says so and nothing plays.
    m_refuse = true;
    EXPECT_FALSE(keeper->Play(263, m_now));
    EXPECT_FALSE(keeper->IsPlaying());
    EXPECT_EQ(keeper->PositionMs(), 263);
}

// While the feed is not ready (a slow disk, just after a seek) the output gets a little silence
// at a time, and the position stands still over it.
TEST_F(Keeper, SilenceWhileTheFeedIsNotReady)
{
    auto keeper = Make(8000 * 10, 30); // every read of the recording takes 30 ms
    ASSERT_TRUE(keeper->Play(0, m_now));
    const std::vector<int16_t> first = m_output->Take(400);
    EXPECT_EQ(first, std::vector<int16_t>(first.size(), 0));
    m_output->Hear(400);
    EXPECT_EQ(keeper->PositionMs(), 0);
    const std::vector<int16_t> sound = TakeSound(800);
    ASSERT_FALSE(sound.empty());
    EXPECT_EQ(sound.front(), ValueOf(0));
}

// The feeder decodes a bounded stretch ahead, however long the recording, and a Start drops it.
TEST(Feeder, DecodesABoundedStretchAheadAndRestartsAtStart)
{
    std::atomic<int64_t> read{0};
    TPlaybackFeeder feeder(std::make_unique<TPlaybackEngine>(
        std::make_unique<TCountingSource>(int64_t(kRate) * 3600 * 4, &read))); // four hours
    EXPECT_FALSE(feeder.Finished());
    feeder.Start(0, 1.0);
    const auto settled = [&] {
        int64_t last = -1;
        for (int i = 0; i < 400 && read != last; ++i) {
            last = read;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    settled();
    EXPECT_EQ(feeder.BufferedFrames(), feeder.CapacityFrames() - feeder.CapacityFrames() % 1024);
    EXPECT_LE(read, feeder.CapacityFrames() + 1024);
    EXPECT_EQ(feeder.CapacityFrames(), kRate * TPlaybackFeeder::kAheadMs / 1000);
    std::vector<int16_t> out(4000);
    EXPECT_EQ(feeder.Take(out.data(), 4000), 4000);
    EXPECT_EQ(out[3999], ValueOf(3999));
    settled();
    EXPECT_LE(read, feeder.CapacityFrames() + 4000 + 1024);

    feeder.Start(3600 * 1000, 1.0); // an hour in
    int64_t got = 0;
    for (int i = 0; i < 2000 && got == 0; ++i) {
        got = feeder.Take(out.data(), 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(got, 0);
    EXPECT_EQ(out[0], ValueOf(int64_t(kRate) * 3600));
    EXPECT_EQ(FrameOf(out[0], int64_t(kRate) * 3600), int64_t(kRate) * 3600);
}

TEST(Feeder, FinishesAfterTheLastFrameIsTaken)
{
    TPlaybackFeeder feeder(std::make_unique<TPlaybackEngine>(std::make_unique<TCountingSource>(3000)));
    feeder.Start(0, 1.0);
    std::vector<int16_t> out(5000);
    int64_t total = 0;
    for (int i = 0; i < 2000 && !feeder.Finished(); ++i) {
        total += feeder.Take(out.data() + total, 5000 - total);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(feeder.Finished());
    EXPECT_EQ(total, 3000);
    EXPECT_EQ(out[2999], ValueOf(2999));
}

} // namespace
