#include "FrameReader.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>

using clt::DecodeFrame;
using clt::FrameReader;
using clt::FrameStatus;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(const Bytes& payload)
{
    const uint32_t n = uint32_t(payload.size());
    Bytes out{uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes Pattern(std::size_t n, uint8_t seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 7);
    return b;
}

struct DecodeCase {
    const char* name;
    Bytes bytes;
    FrameStatus status;
    uint32_t length;
    std::size_t used;
};

class DecodeFrameTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeFrameTest, Decodes)
{
    const auto& c = GetParam();
    const auto d = DecodeFrame(c.bytes);
    EXPECT_EQ(d.status, c.status);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.used, c.used);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeFrameTest,
    testing::Values(DecodeCase{"empty_input", {}, FrameStatus::NeedMore, 0, 0},
                    DecodeCase{"partial_header", {5, 0, 0}, FrameStatus::NeedMore, 0, 0},
                    DecodeCase{"empty_frame", {0, 0, 0, 0}, FrameStatus::Frame, 0, 4},
                    DecodeCase{"partial_payload", {3, 0, 0, 0, 'a', 'b'}, FrameStatus::NeedMore, 3, 0},
                    DecodeCase{"whole_with_trailing", {2, 0, 0, 0, 'a', 'b', 9}, FrameStatus::Frame, 2, 6},
                    DecodeCase{"little_endian", {0, 1, 0, 0}, FrameStatus::NeedMore, 256, 0},
                    DecodeCase{"largest_allowed", {0, 0, 0, 1}, FrameStatus::NeedMore, 16u << 20, 0},
                    DecodeCase{"one_over_limit", {1, 0, 0, 1}, FrameStatus::ProtocolError, (16u << 20) + 1, 0},
                    DecodeCase{"huge", {0xff, 0xff, 0xff, 0xff}, FrameStatus::ProtocolError, 0xffffffffu, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct Collected {
    std::vector<Bytes> frames;
    FrameReader::Sink Sink()
    {
        return [this](std::span<const uint8_t> p) {
            frames.emplace_back(p.begin(), p.end());
            return true;
        };
    }
};

// The same stream cut at every possible point, and in pieces of every small size, gives the same frames.
TEST(FrameReaderTest, AnyCuttingGivesTheSameFrames)
{
    const std::vector<Bytes> payloads = {Pattern(10, 1), {}, Pattern(1, 2), Pattern(300, 3), {}, Pattern(5, 4)};
    Bytes stream;
    for (const auto& p : payloads) {
        const auto f = Frame(p);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        FrameReader reader;
        Collected got;
        const std::span<const uint8_t> s(stream);
        ASSERT_EQ(reader.Feed(s.first(cut), got.Sink()), FrameReader::Result::Ok);
        ASSERT_EQ(reader.Feed(s.subspan(cut), got.Sink()), FrameReader::Result::Ok);
        ASSERT_EQ(got.frames, payloads) << "cut at " << cut;
        EXPECT_EQ(reader.Buffered(), 0u);
    }
    for (std::size_t piece = 1; piece <= 9; ++piece) {
        FrameReader reader;
        Collected got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            const std::size_t n = std::min(piece, stream.size() - at);
            ASSERT_EQ(reader.Feed(std::span<const uint8_t>(stream).subspan(at, n), got.Sink()),
                      FrameReader::Result::Ok);
        }
        ASSERT_EQ(got.frames, payloads) << "pieces of " << piece;
    }
}

TEST(FrameReaderTest, OversizedLengthFailsAsSoonAsTheHeaderIsComplete)
{
    FrameReader reader;
    Collected got;
    const Bytes good = Frame(Pattern(3, 9));
    Bytes stream = good;
    stream.insert(stream.end(), {1, 0, 0});
    ASSERT_EQ(reader.Feed(stream, got.Sink()), FrameReader::Result::Ok);
    const Bytes rest{1};
    EXPECT_EQ(reader.Feed(rest, got.Sink()), FrameReader::Result::ProtocolError);
    EXPECT_EQ(got.frames.size(), 1u);
    // A failed stream stays failed until it is reset for the next link.
    const Bytes more = Frame(Pattern(2, 1));
    EXPECT_EQ(reader.Feed(more, got.Sink()), FrameReader::Result::ProtocolError);
    reader.Reset();
    EXPECT_EQ(reader.Feed(more, got.Sink()), FrameReader::Result::Ok);
    EXPECT_EQ(got.frames.size(), 2u);
}

TEST(FrameReaderTest, StoppingFromTheSinkLeavesTheRestUnread)
{
    FrameReader reader;
    Bytes stream = Frame(Pattern(2, 1));
    const Bytes second = Frame(Pattern(2, 2));
    stream.insert(stream.end(), second.begin(), second.end());
    int calls = 0;
    const auto result = reader.Feed(stream, [&](std::span<const uint8_t>) {
        ++calls;
        return false;
    });
    EXPECT_EQ(result, FrameReader::Result::Stopped);
    EXPECT_EQ(calls, 1);
}

TEST(FrameReaderTest, LargestFrameAssembledFromPieces)
{
    const Bytes payload = Pattern(clt::kMaxFrameLength, 5);
    const Bytes stream = Frame(payload);
    FrameReader reader;
    std::size_t gotSize = 0;
    bool same = false;
    for (std::size_t at = 0; at < stream.size(); at += 65536) {
        const std::size_t n = std::min<std::size_t>(65536, stream.size() - at);
        ASSERT_EQ(reader.Feed(std::span<const uint8_t>(stream).subspan(at, n),
                              [&](std::span<const uint8_t> p) {
                                  gotSize = p.size();
                                  same = std::equal(p.begin(), p.end(), payload.begin());
                                  return true;
                              }),
                  FrameReader::Result::Ok);
    }
    EXPECT_EQ(gotSize, payload.size());
    EXPECT_TRUE(same);
}

} // namespace
