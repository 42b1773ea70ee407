// The workstation screen server without X: its command line, allow list, colour reduction,
// encoding ladder and rate, and the server itself against pictures of the test's own, read back
// through the receiver's own assembler and decoder.
#include "AllowList.h"
#include "ColourReducer.h"
#include "LogLimiter.h"
#include "RatePolicy.h"
#include "ScreenBitmap.h"
#include "ScreenEncoder.h"
#include "ScreenService.h"
#include "ServerOptions.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <random>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace talvscreen;
using namespace std::chrono_literals;

namespace {

// ---- allow list ----

struct AllowCase
{
    const char* list;
    const char* peer;
    bool allowed;
};

class AllowListMatch : public testing::TestWithParam<AllowCase>
{
};

TEST_P(AllowListMatch, MatchesPeersByNetwork)
{
    const AllowCase& c = GetParam();
    std::string error;
    const auto list = tAllowList::Parse(c.list, &error);
    ASSERT_TRUE(list) << error;
    EXPECT_EQ(list->Allows(c.peer), c.allowed) << c.list << " vs " << c.peer;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AllowListMatch,
    testing::Values(
        AllowCase{"192.168.1.0/24", "192.168.1.200", true}, AllowCase{"192.168.1.0/24", "192.168.2.1", false},
        AllowCase{"10.0.0.5", "10.0.0.5", true}, AllowCase{"10.0.0.5", "10.0.0.6", false},
        AllowCase{"10.0.0.0/8,172.16.0.0/12", "172.31.255.255", true},
        AllowCase{"10.0.0.0/8,172.16.0.0/12", "172.32.0.1", false}, AllowCase{"172.16.0.0/13", "172.23.0.1", true},
        AllowCase{"172.16.0.0/13", "172.24.0.1", false}, AllowCase{"0.0.0.0/0", "8.8.8.8", true},
        // An IPv4 peer on an IPv6 socket arrives mapped.
        AllowCase{"192.168.1.0/24", "::ffff:192.168.1.7", true},
        AllowCase{"192.168.1.0/24", "::ffff:192.168.9.7", false}, AllowCase{"fd00:1::/32", "fd00:1:ffff::1", true},
        AllowCase{"fd00:1::/32", "fd00:2::1", false}, AllowCase{"::1", "::1", true},
        AllowCase{"::1", "127.0.0.1", false}, AllowCase{"127.0.0.1", "not-an-address", false}));

TEST(AllowList, RefusesMalformedLists)
{
    for (const char* text : {"", "10.0.0.0/33", "10.0.0.0/", "10.0.0.0/x", "10.0.0.1/24", "10.0.0.0/8,", "host.example",
                             "10.0.0.0/8,,10.1.0.0/16", "fd00::/129", "fd00::1/16", "10.0.0.0/-1", "fe80::1%1"}) {
        std::string error;
        EXPECT_FALSE(tAllowList::Parse(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

// ---- command line ----

struct OptionsCase
{
    const char* name;
    std::vector<std::string> args;
    const char* error; // a part of the error; nullptr: accepted
    std::string address = {};
    uint16_t port = 0;
    int maxViewers = 0;
    int rate = 0;
    int perAddress = 2;
    int refreshSeconds = 30;
};

class CommandLine : public testing::TestWithParam<OptionsCase>
{
};

TEST_P(CommandLine, ParsesOrRefuses)
{
    const OptionsCase& c = GetParam();
    const auto parsed = ParseOptions(c.args);
    if (c.error) {
        EXPECT_FALSE(parsed.options);
        EXPECT_NE(parsed.error.find(c.error), std::string::npos) << parsed.error;
        return;
    }
    ASSERT_TRUE(parsed.options) << parsed.error;
    EXPECT_EQ(parsed.options->address, c.address);
    EXPECT_EQ(parsed.options->port, c.port);
    EXPECT_EQ(parsed.options->maxViewers, c.maxViewers);
    EXPECT_EQ(parsed.options->rate, c.rate);
    EXPECT_EQ(parsed.options->maxViewersPerAddress, c.perAddress);
    EXPECT_EQ(parsed.options->idleInterval, std::chrono::seconds(c.refreshSeconds));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    testing::Values(
        OptionsCase{"defaults",
                    {"--listen", "192.168.1.10", "--allow", "192.168.1.0/24"},
                    nullptr,
                    "192.168.1.10",
                    25001,
                    4,
                    5},
        OptionsCase{"allValues",
                    {"--listen=10.0.0.2:26000", "--allow", "10.0.0.1", "--allow=10.0.1.0/24", "--max-viewers", "2",
                     "--rate", "10", "--display", ":1", "--max-viewers-per-address", "1", "--refresh=120"},
                    nullptr,
                    "10.0.0.2",
                    26000,
                    2,
                    10,
                    1,
                    120},
        OptionsCase{"ipv6WithPort", {"--listen", "[::1]:25002", "--allow-any"}, nullptr, "::1", 25002, 4, 5},
        OptionsCase{
            "ipv6WithoutPort", {"--listen", "fd00::5", "--allow", "fd00::/64"}, nullptr, "fd00::5", 25001, 4, 5},
        OptionsCase{"noAllow", {"--listen", "10.0.0.2"}, "--allow"},
        OptionsCase{"allowAndAny", {"--listen", "10.0.0.2", "--allow", "10.0.0.1", "--allow-any"}, "exclude"},
        OptionsCase{"noListen", {"--allow-any"}, "--listen"},
        OptionsCase{"badCidr", {"--listen", "10.0.0.2", "--allow", "10.0.0.0/40"}, "--allow"},
        OptionsCase{"hostName", {"--listen", "desk.example", "--allow-any"}, "not an IP address"},
        OptionsCase{"badPort", {"--listen", "10.0.0.2:70000", "--allow-any"}, "not a port"},
        OptionsCase{"emptyPort", {"--listen", "10.0.0.2:", "--allow-any"}, "empty port"},
        OptionsCase{"zeroViewers", {"--listen", "10.0.0.2", "--allow-any", "--max-viewers", "0"}, "--max-viewers"},
        OptionsCase{"rateTooHigh", {"--listen", "10.0.0.2", "--allow-any", "--rate", "31"}, "--rate"},
        OptionsCase{"zeroViewersPerAddress",
                    {"--listen", "10.0.0.2", "--allow-any", "--max-viewers-per-address", "0"},
                    "--max-viewers-per-address"},
        OptionsCase{"refreshZero", {"--listen", "10.0.0.2", "--allow-any", "--refresh", "0"}, "--refresh"},
        OptionsCase{"refreshOverAnHour", {"--listen", "10.0.0.2", "--allow-any", "--refresh", "3601"}, "--refresh"},
        OptionsCase{"missingValue", {"--listen", "10.0.0.2", "--allow"}, "needs a value"},
        OptionsCase{"unknown", {"--listen", "10.0.0.2", "--allow-any", "--verbose"}, "unknown argument"},
        // Networks of the other family than the listening address's peers never match anyone.
        OptionsCase{"ipv6NetworkOnAnIpv4Address",
                    {"--listen", "10.0.0.2", "--allow", "10.0.0.0/8", "--allow", "fd00::/64"},
                    "the IPv6 network fd00::/64 can never match a viewer of 10.0.0.2"},
        OptionsCase{"ipv4NetworkOnAnIpv6Address",
                    {"--allow", "10.0.0.1", "--listen", "fd00::5"},
                    "the IPv4 network 10.0.0.1/32 can never match a viewer of fd00::5"},
        OptionsCase{"ipv6NetworkOnAMappedIpv4Address",
                    {"--listen", "[::ffff:10.0.0.2]", "--allow", "fd00::/64"},
                    "can never match"},
        OptionsCase{"bothFamiliesOnTheUnspecifiedIpv6Address",
                    {"--listen", "[::]:25003", "--allow", "10.0.0.0/8,fd00::/64"},
                    nullptr,
                    "::",
                    25003,
                    4,
                    5},
        OptionsCase{"mappedIpv4NetworkOnAnIpv4Address",
                    {"--listen", "10.0.0.2", "--allow", "::ffff:10.0.0.1"},
                    nullptr,
                    "10.0.0.2",
                    25001,
                    4,
                    5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, WarnsOfNetworksThatLetEveryoneIn)
{
    const struct
    {
        std::vector<std::string> args;
        std::vector<std::string> warnings;
    } cases[] = {
        {{"--listen", "10.0.0.2", "--allow", "0.0.0.0/0"},
         {"--allow 0.0.0.0/0 lets every IPv4 address view the screen"}},
        {{"--listen", "::", "--allow", "::/0,10.0.0.0/8"}, {"--allow ::/0 lets every IPv6 address view the screen"}},
        {{"--listen", "::", "--allow", "::/0", "--allow", "0.0.0.0/0"},
         {"--allow ::/0 lets every IPv6 address view the screen",
          "--allow 0.0.0.0/0 lets every IPv4 address view the screen"}},
        {{"--listen", "10.0.0.2", "--allow", "0.0.0.0/1,128.0.0.0/1"}, {}},
        {{"--listen", "10.0.0.2", "--allow-any"}, {}},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseOptions(c.args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.warnings, c.warnings) << c.args[3];
    }
}

// ---- colour reduction ----

TEST(ColourReducer, PaletteColoursMapToThemselvesAndOthersToTheNearestLevel)
{
    const tColourReducer reducer(6, 7, 6);
    // Levels: red and blue 0, 51, 102, 153, 204, 255; green 0, 42, 85, 127, 170, 212, 255.
    // Index = (red level × 7 + green level) × 6 + blue level.
    const struct
    {
        uint32_t rgb;
        uint8_t index;
        uint32_t shown;
    } cases[] = {
        {0x000000, 0, 0x000000},     {0xffffff, 251, 0xffffff}, {0xff0000, 210, 0xff0000},
        {0x00ff00, 36, 0x00ff00},    {0x0000ff, 5, 0x0000ff},   {0x3355cc, 58, 0x3355cc},
        {0xccd433, 199, 0xccd433},   {0x123456, 8, 0x002a66}, // 0x12 → 0, 0x34 → 42, 0x56 → 102
        {0xdadada, 202, 0xccd4cc},                            // a light grey stays nearly grey
        {0xff808080, 147, 0x997f99},                          // the top byte is not a colour
    };
    for (const auto& c : cases) {
        EXPECT_EQ(reducer.Index(c.rgb), c.index) << std::hex << c.rgb;
        EXPECT_EQ(reducer.Palette()[reducer.Index(c.rgb)], c.shown) << std::hex << c.rgb;
    }
    EXPECT_EQ(reducer.Palette().size(), 252u);
    const tColourReducer fewer(4, 4, 4);
    EXPECT_EQ(fewer.Palette().size(), 64u);
    EXPECT_EQ(fewer.Palette()[63], 0xffffffu);
    EXPECT_EQ(fewer.Palette()[21], 0x555555u);
    EXPECT_EQ(fewer.Index(0xaaaaaa), 42);
}

TEST(ColourReducer, HalfSizeAveragesEachBlockAndKeepsTheOddEdge)
{
    // 3 × 2: a black and white block (average grey 0x7f), and a last column of red alone.
    const uint32_t px[] = {0x000000, 0xffffff, 0xff0000, 0xffffff, 0x000000, 0xff0000};
    std::vector<uint8_t> out;
    tColourReducer(3, 3, 2).Reduce(reinterpret_cast<const uint8_t*>(px), 12, 3, 2, 2, out);
    ASSERT_EQ(out.size(), 1u); // 3 / 2 = 1 column
    EXPECT_EQ(out[0], tColourReducer(3, 3, 2).Index(0x7f7f7f));
}

// ---- encoding ladder ----

// Reads an image's strips back through the receiver's assembler and decoder.
std::optional<screen::TScreenPicture> Decode(const tEncodedImage& image, std::string* why = nullptr)
{
    screen::TStripAssembler assembler;
    for (size_t i = 0; i < image.strips.size(); ++i) {
        const auto& s = image.strips[i];
        const auto r = assembler.AddStrip(QByteArrayView(reinterpret_cast<const char*>(s.data()), qsizetype(s.size())));
        if (r == screen::TStripAssembler::Result::ImageComplete && i == image.strips.size() - 1)
            return assembler.TakePicture();
        if (r != screen::TStripAssembler::Result::Accepted) {
            if (why)
                *why = "strip " + std::to_string(i) + ": " + assembler.Error().toStdString();
            return std::nullopt;
        }
    }
    return std::nullopt;
}

uint32_t PixelAt(const screen::TScreenPicture& p, int x, int y)
{
    const uint8_t i = uint8_t(p.Bits[qsizetype(y * p.BytesPerLine + x)]);
    return p.ColorTable.at(i) & 0xffffff;
}

struct Screen
{
    int width, height;
    std::vector<uint32_t> pixels;
    tPicture picture() const { return {reinterpret_cast<const uint8_t*>(pixels.data()), width * 4, width, height}; }
};

// A desktop: a blue background, a white window with black text-like specks, a title bar.
Screen Desktop(int w, int h)
{
    Screen s{w, h, std::vector<uint32_t>(size_t(w) * size_t(h), 0x3355cc)};
    for (int y = h / 4; y < h * 3 / 4; ++y)
        for (int x = w / 4; x < w * 3 / 4; ++x)
            s.pixels[size_t(y * w + x)] = y < h / 4 + 24 ? 0x000033 : ((x * 7 + y * 3) % 23 == 0 ? 0 : 0xffffff);
    return s;
}

Screen Noise(int w, int h, uint32_t seed)
{
    Screen s{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    std::mt19937 gen(seed);
    for (auto& p : s.pixels)
        p = gen() & 0xffffff;
    return s;
}

// Noise in three levels of grey in pairs: no run of three, so RLE8 needs more than a byte a pixel.
Screen WorstRuns(int w, int h)
{
    Screen s{w, h, std::vector<uint32_t>(size_t(w) * size_t(h))};
    std::mt19937 gen(7);
    for (size_t i = 0; i < s.pixels.size(); i += 2) {
        const uint32_t v = (gen() % 3) * 0x7f7f7f;
        s.pixels[i] = v;
        if (i + 1 < s.pixels.size())
            s.pixels[i + 1] = v == 0 ? 0xfefefe : 0;
    }
    return s;
}

struct LadderCase
{
    const char* name;
    Screen screen;
    int expectScale;      // 0: any reduction (not the whole screen with all colours)
    size_t expectColours; // 0: any
};

class EncodingLadder : public testing::TestWithParam<LadderCase>
{
};

TEST_P(EncodingLadder, EveryStripFitsAndDecodes)
{
    const LadderCase& c = GetParam();
    tScreenEncoder encoder;
    const tEncodedImage image = encoder.Encode(c.screen.picture(), 7, false);
    ASSERT_EQ(image.strips.size(), 24u) << image.error;
    for (size_t i = 0; i < image.strips.size(); ++i) {
        const auto& s = image.strips[i];
        EXPECT_LE(s.size(), 65533u) << "strip " << i;
        // Frame number and strip index, little-endian.
        EXPECT_EQ(s[0], 7);
        EXPECT_EQ(s[4], i);
        EXPECT_EQ(s[5] | s[6] | s[7], 0);
    }
    if (c.expectScale) {
        EXPECT_EQ(image.scale, c.expectScale);
    } else {
        EXPECT_TRUE(image.reduced) << "a picture this busy cannot fit whole";
        EXPECT_TRUE(image.scale > 1 || image.colours == 64);
    }
    if (c.expectColours) {
        EXPECT_EQ(image.colours, c.expectColours);
    }
    EXPECT_EQ(image.width, std::max(1, c.screen.width / image.scale));
    std::string why;
    const auto decoded = Decode(image, &why);
    ASSERT_TRUE(decoded) << why;
    EXPECT_EQ(decoded->Width, image.width);
    // The strips are whole multiples of 24 rows; the rows beyond the picture are black padding.
    EXPECT_GE(decoded->Height, image.height);
    EXPECT_LT(decoded->Height, image.height + 24);
}

INSTANTIATE_TEST_SUITE_P(Cases, EncodingLadder,
                         testing::Values(LadderCase{"desktop1920x1080", Desktop(1920, 1080), 1, 252},
                                         LadderCase{"noise1920x1080", Noise(1920, 1080, 1), 0, 0},
                                         LadderCase{"noise4096x2160", Noise(4096, 2160, 2), 0, 0},
                                         LadderCase{"worstRuns1920x1200", WorstRuns(1920, 1200), 0, 0},
                                         LadderCase{"noiseTall640x8000", Noise(640, 8000, 3), 0, 0},
                                         LadderCase{"tiny3x2", Desktop(3, 2), 1, 252},
                                         // Three monitors side by side: wider than a bitmap may be.
                                         LadderCase{"wide11520x1080", Desktop(11520, 1080), 2, 252}),
                         [](const auto& info) { return std::string(info.param.name); });

// The colour table goes in strip 0 alone: the later strips say 0 colours used and their pixels
// follow their 48 bytes of header at once.
TEST(EncodingLadder, OnlyStrip0CarriesTheColourTable)
{
    auto le32 = [](const std::vector<uint8_t>& m, size_t at) {
        return uint32_t(m[at]) | uint32_t(m[at + 1]) << 8 | uint32_t(m[at + 2]) << 16 | uint32_t(m[at + 3]) << 24;
    };
    for (const Screen& s : {Desktop(1920, 1080), Noise(1920, 1080, 4)}) {
        tScreenEncoder encoder;
        const tEncodedImage image = encoder.Encode(s.picture(), 0, false);
        ASSERT_EQ(image.strips.size(), 24u) << image.error;
        const std::vector<uint8_t>& first = image.strips[0];
        EXPECT_EQ(le32(first, 40), uint32_t(image.colours));
        EXPECT_EQ(first.size(), 48 + 4 * image.colours + le32(first, 28));
        for (size_t i = 1; i < 24; ++i) {
            const std::vector<uint8_t>& m = image.strips[i];
            EXPECT_EQ(le32(m, 40), 0u) << i;
            EXPECT_EQ(m.size(), 48 + size_t(le32(m, 28))) << i;
        }
    }
}

TEST(EncodingLadder, PaletteColoursArriveExactlyAtFullSize)
{
    const Screen s = Desktop(800, 600);
    tScreenEncoder encoder;
    const auto decoded = Decode(encoder.Encode(s.picture(), 0, false));
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->Width, 800);
    ASSERT_EQ(decoded->Height, 600);
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x)
            ASSERT_EQ(PixelAt(*decoded, x, y), s.pixels[size_t(y * 800 + x)]) << x << "," << y;
    EXPECT_EQ(PixelAt(*decoded, 10, 10), 0x3355ccu);
}

TEST(EncodingLadder, AnUnchangedScreenIsNotEncodedAgainUnlessAsked)
{
    Screen s = Desktop(320, 240);
    tScreenEncoder encoder;
    EXPECT_TRUE(encoder.Encode(s.picture(), 0, true).changed);
    const tEncodedImage same = encoder.Encode(s.picture(), 1, true);
    EXPECT_FALSE(same.changed);
    EXPECT_TRUE(same.strips.empty());
    EXPECT_EQ(encoder.Encode(s.picture(), 2, false).strips.size(), 24u);
    s.pixels[100] = 0xff0000;
    EXPECT_TRUE(encoder.Encode(s.picture(), 3, true).changed);
    // A change too small for the palette to show is no change.
    s.pixels[100] = 0xfe0000;
    EXPECT_FALSE(encoder.Encode(s.picture(), 4, true).changed);
    encoder.Forget();
    EXPECT_TRUE(encoder.Encode(s.picture(), 5, true).changed);
}

// A capture that says which rows changed has only those reduced again; the image is the one a
// whole reduction of the same screen gives.
TEST(EncodingLadder, AScreenChangedInABandIsTheSameImageAsReducedWhole)
{
    Screen s = Desktop(320, 240);
    tScreenEncoder banded;
    ASSERT_EQ(banded.Encode(s.picture(), 0, true).strips.size(), 24u);
    // A window drawn over rows 100..139.
    for (int y = 100; y < 140; ++y)
        for (int x = 40; x < 200; ++x)
            s.pixels[size_t(y * 320 + x)] = 0xff0000;
    tPicture band = s.picture();
    band.changedTop = 100;
    band.changedRows = 40;
    const tEncodedImage fromBand = banded.Encode(band, 1, true);
    EXPECT_TRUE(fromBand.changed);
    tScreenEncoder whole;
    const tEncodedImage fromWhole = whole.Encode(s.picture(), 1, false);
    ASSERT_EQ(fromBand.strips.size(), 24u);
    EXPECT_EQ(fromBand.strips, fromWhole.strips);
    // A band that changed nothing the palette shows, and an empty band, are no change.
    s.pixels[size_t(120 * 320 + 50)] = 0xfe0000;
    band.changedTop = 120;
    band.changedRows = 1;
    EXPECT_FALSE(banded.Encode(band, 2, true).changed);
    band.changedRows = 0;
    EXPECT_FALSE(banded.Encode(band, 3, true).changed);
    // A screen of another size is reduced whole whatever it says.
    Screen other = Desktop(160, 120);
    tPicture small = other.picture();
    small.changedTop = 0;
    small.changedRows = 0;
    EXPECT_TRUE(banded.Encode(small, 4, true).changed);
}

TEST(EncodingLadder, RefusesAMalformedPicture)
{
    tScreenEncoder encoder;
    std::vector<uint32_t> px(16);
    const auto* p = reinterpret_cast<const uint8_t*>(px.data());
    for (const tPicture& bad : {tPicture{nullptr, 16, 4, 4}, tPicture{p, 16, 0, 4}, tPicture{p, 12, 4, 4},
                                tPicture{p, 16, 4, -1}, tPicture{p, 160000, 40000, 1}}) {
        const auto image = encoder.Encode(bad, 0, false);
        EXPECT_TRUE(image.strips.empty());
        EXPECT_FALSE(image.error.empty());
    }
}

// ---- rate ----

TEST(RatePolicy, SendsChangesAtOnceAndAnUnchangedScreenAtTheIdleInterval)
{
    tRatePolicy policy(5, 3000ms);
    EXPECT_EQ(policy.CaptureInterval(), 200ms);
    EXPECT_EQ(tRatePolicy(1).CaptureInterval(), 1000ms);
    const auto t0 = tRatePolicy::Clock::time_point{} + 1h;
    // (time since t0 in ms, screen changed, expected send)
    const struct
    {
        int ms;
        bool changed;
        bool send;
    } steps[] = {
        {0, false, true}, // the first screen of a stream goes out whatever it shows
        {200, false, false},  {400, true, true},  {600, false, false},  {3200, false, false}, {3400, false, true},
        {3600, false, false}, {3800, true, true}, {6799, false, false}, {6800, false, true},
    };
    for (const auto& s : steps) {
        const auto now = t0 + std::chrono::milliseconds(s.ms);
        EXPECT_EQ(policy.ShouldSend(now, s.changed), s.send) << "at " << s.ms << " ms";
        if (policy.ShouldSend(now, s.changed))
            policy.Sent(now);
    }
    policy.Restart();
    EXPECT_TRUE(policy.ShouldSend(t0 + 6900ms, false));
}

// ---- the server ----

// A screen the test changes at will.
class FakeScreen : public tFrameSource
{
public:
    explicit FakeScreen(Screen s) : m_screen(std::move(s)), m_copy(m_screen) {}
    bool Grab(tPicture& picture, std::string& error) override
    {
        std::lock_guard lock(m_mutex);
        ++grabs;
        if (!available) {
            error = "no display";
            return false;
        }
        if (changing)
            m_screen.pixels[size_t(grabs % m_screen.pixels.size())] ^= 0xffffff;
        m_copy = m_screen;
        picture = m_copy.picture();
        return true;
    }
    std::atomic<bool> changing{false};
    std::atomic<bool> available{true};
    std::atomic<int> grabs{0};

private:
    std::mutex m_mutex;
    Screen m_screen;
    Screen m_copy;
};

struct ServiceFixture
{
    ServiceFixture(tServerOptions o, Screen s = Desktop(64, 48))
    {
        auto src = std::make_unique<FakeScreen>(std::move(s));
        screen = src.get();
        service = std::make_unique<tScreenService>(o, std::move(src), [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            log.push_back(line);
        });
        std::string error;
        listening = service->Listen(error);
        EXPECT_TRUE(listening) << error;
        thread = std::thread([this] { service->Run(); });
    }
    ~ServiceFixture()
    {
        service->Stop();
        thread.join();
    }
    bool Logged(const std::string& part)
    {
        std::lock_guard lock(logMutex);
        for (const auto& l : log)
            if (l.find(part) != std::string::npos)
                return true;
        return false;
    }

    FakeScreen* screen = nullptr;
    std::unique_ptr<tScreenService> service;
    std::thread thread;
    std::mutex logMutex;
    std::vector<std::string> log;
    bool listening = false;
};

tServerOptions LoopbackOptions()
{
    tServerOptions o;
    o.address = "127.0.0.1";
    o.port = 0;
    o.allow = *tAllowList::Parse("127.0.0.0/8");
    o.rate = 20;
    o.idleInterval = 500ms;
    o.retryInterval = 200ms;
    return o;
}

// Reads framed messages (32-bit little-endian length, then the message) as the transport does,
// counting complete images (strip 23) until the time is up or the link ends.
struct Viewer
{
    QTcpSocket socket;
    QByteArray buffer;
    int images = 0;
    int strips = 0;
    std::optional<screen::TScreenPicture> first;
    screen::TStripAssembler assembler;

    bool Connect(uint16_t port)
    {
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        return socket.waitForConnected(5000);
    }
    // Until `images` reaches want or ms pass; false when the link ended.
    bool Read(int want, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (images < want && t.elapsed() < ms) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(std::max<qint64>(1, ms - t.elapsed()))))
                if (socket.state() != QAbstractSocket::ConnectedState)
                    return false;
            buffer += socket.readAll();
            while (buffer.size() >= 4) {
                const uint32_t n = uint8_t(buffer[0]) | uint8_t(buffer[1]) << 8 | uint8_t(buffer[2]) << 16 |
                                   uint32_t(uint8_t(buffer[3])) << 24;
                EXPECT_LE(n, 65533u);
                if (buffer.size() < qsizetype(4 + n))
                    break;
                ++strips;
                const auto r = assembler.AddStrip(QByteArrayView(buffer.constData() + 4, qsizetype(n)));
                EXPECT_NE(r, screen::TStripAssembler::Result::Invalid) << assembler.Error().toStdString();
                if (r == screen::TStripAssembler::Result::ImageComplete) {
                    ++images;
                    if (!first)
                        first = assembler.TakePicture();
                }
                buffer.remove(0, 4 + n);
            }
        }
        return socket.state() == QAbstractSocket::ConnectedState;
    }
    // True when the server closes the link within ms without sending anything.
    bool ClosedWithoutData(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            socket.waitForReadyRead(50);
            if (socket.bytesAvailable() > 0)
                return false;
            if (socket.state() != QAbstractSocket::ConnectedState)
                return true;
        }
        return false;
    }
};

template <typename F> bool WaitFor(F f, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!f()) {
        if (t.elapsed() > ms)
            return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

TEST(ScreenService, ANewViewerGetsTheScreenAtOnce)
{
    ServiceFixture f(LoopbackOptions());
    ASSERT_TRUE(f.listening);
    Viewer v;
    ASSERT_TRUE(v.Connect(f.service->Port()));
    v.Read(1, 5000);
    ASSERT_EQ(v.images, 1);
    ASSERT_TRUE(v.first);
    EXPECT_EQ(v.first->Width, 64);
    EXPECT_EQ(PixelAt(*v.first, 0, 0), 0x3355ccu);
    EXPECT_EQ(PixelAt(*v.first, 20, 13), 0x000033u);
    EXPECT_TRUE(f.Logged("viewer 127.0.0.1:"));
    EXPECT_TRUE(f.Logged("connected (1 of at most 4)"));
    // A second viewer joining later gets the latest image at once too.
    Viewer w;
    ASSERT_TRUE(w.Connect(f.service->Port()));
    w.Read(1, 5000);
    EXPECT_EQ(w.images, 1);
}

// The three ways the stream goes, each against the same server: how many images a viewer gets in
// a while, and whether it is served at all.
struct ServiceCase
{
    const char* name;
    std::string allow; // the allow list
    bool changing;     // the screen changes at every capture
    int readMs;        // how long the viewer reads
    int minImages;     // -1: the viewer is refused at once, before any byte
    int maxImages;
    const char* logged; // a part of the log
};

class ScreenServiceRate : public testing::TestWithParam<ServiceCase>
{
};

TEST_P(ScreenServiceRate, SendsAtTheRateTheScreenCalls)
{
    const ServiceCase& c = GetParam();
    tServerOptions o = LoopbackOptions();
    o.allow = *tAllowList::Parse(c.allow);
    ServiceFixture f(o);
    ASSERT_TRUE(f.listening);
    f.screen->changing = c.changing;
    Viewer v;
    ASSERT_TRUE(v.Connect(f.service->Port()));
    if (c.minImages < 0) {
        EXPECT_TRUE(v.ClosedWithoutData(3000));
        EXPECT_EQ(f.screen->grabs, 0) << "nothing is captured for a refused viewer";
    } else {
        v.Read(1000, c.readMs);
        EXPECT_GE(v.images, c.minImages);
        EXPECT_LE(v.images, c.maxImages);
    }
    EXPECT_TRUE(WaitFor([&] { return f.Logged(c.logged); })) << c.logged;
}

// 20 images a second at most, one every 500 ms while nothing changes: in 1.6 s an unchanged screen
// gives the first image and a repeat every 500 ms (four in all; at least two on a busy machine),
// a changing one many more.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenServiceRate,
    testing::Values(ServiceCase{"unchangedScreenAtTheSlowRate", "127.0.0.0/8", false, 1600, 2, 5, "connected"},
                    ServiceCase{"changingScreenAtTheFastRate", "127.0.0.0/8", true, 1600, 6, 34, "connected"},
                    ServiceCase{"outsideTheAllowListRefusedAtOnce", "10.0.0.0/8,::1", true, 0, -1, 0,
                                "refused: not in the allowed addresses"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenService, RefusesViewersBeyondTheLimitAndLogsThoseLeaving)
{
    tServerOptions o = LoopbackOptions();
    o.maxViewers = 2;
    ServiceFixture f(o);
    ASSERT_TRUE(f.listening);
    Viewer a, b, c;
    ASSERT_TRUE(a.Connect(f.service->Port()));
    ASSERT_TRUE(b.Connect(f.service->Port()));
    ASSERT_TRUE(WaitFor([&] { return f.service->Viewers() == 2; }));
    ASSERT_TRUE(c.Connect(f.service->Port()));
    EXPECT_TRUE(c.ClosedWithoutData(3000));
    EXPECT_TRUE(f.Logged("2 viewers already"));
    a.socket.disconnectFromHost();
    ASSERT_TRUE(WaitFor([&] { return f.service->Viewers() == 1; }));
    // Closed with images unread, the link may end by a reset rather than an orderly close.
    EXPECT_TRUE(f.Logged(" left: "));
    // The place is free again.
    Viewer d;
    ASSERT_TRUE(d.Connect(f.service->Port()));
    d.Read(1, 5000);
    EXPECT_EQ(d.images, 1);
}

TEST(ScreenService, DropsAViewerThatSendsData)
{
    ServiceFixture f(LoopbackOptions());
    ASSERT_TRUE(f.listening);
    Viewer v;
    ASSERT_TRUE(v.Connect(f.service->Port()));
    ASSERT_TRUE(WaitFor([&] { return f.service->Viewers() == 1; }));
    // A few bytes are only drained...
    v.socket.write(QByteArray(100, 'x'));
    v.socket.waitForBytesWritten(1000);
    v.Read(2, 3000);
    EXPECT_EQ(f.service->Viewers(), 1);
    // ...more than a screen receiver could ever send ends the link.
    v.socket.write(QByteArray(int(tScreenService::kMaxDrainBytes) + 1, 'x'));
    v.socket.waitForBytesWritten(1000);
    EXPECT_TRUE(WaitFor([&] { return f.service->Viewers() == 0; }));
    EXPECT_TRUE(f.Logged("it sent data"));
}

TEST(ScreenService, DropsAViewerThatTakesNoData)
{
    tServerOptions o = LoopbackOptions();
    o.stallTimeout = 1000ms;
    // Noise that just fits whole: over a megabyte an image, so that the socket buffers fill soon.
    ServiceFixture f(o, Noise(1920, 600, 5));
    ASSERT_TRUE(f.listening);
    f.screen->changing = true;
    // A viewer that connects and never reads, with a small receive buffer.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(f.service->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    EXPECT_TRUE(WaitFor([&] { return f.service->Viewers() == 1; }));
    EXPECT_TRUE(WaitFor([&] { return f.Logged("it took no image data for 1.00 s"); }, 30000));
    EXPECT_EQ(f.service->Viewers(), 0);
    ::close(fd);
}

// A viewer that connects from `from` and never reads; its receive buffer as small as asked
// (0: the system's default). The descriptor, or -1.
int SilentViewer(uint16_t port, const char* from = "127.0.0.1", int receiveBuffer = 0)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (receiveBuffer > 0)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A still screen sends an image now and then, which fits the socket buffers for minutes: a viewer
// that reads nothing is found by what it has not acknowledged, not by a write that never ends,
// while one that reads stays.
TEST(ScreenService, DropsAViewerThatTakesNothingOfAStillScreen)
{
    tServerOptions o = LoopbackOptions();
    o.stallTimeout = 1000ms;
    o.idleInterval = 100ms;
    ServiceFixture f(o);
    ASSERT_TRUE(f.listening);
    const int silent = SilentViewer(f.service->Port(), "127.0.0.1", 4096);
    ASSERT_GE(silent, 0);
    ASSERT_TRUE(WaitFor([&] { return f.service->Viewers() == 1; }));
    Viewer reading;
    ASSERT_TRUE(reading.Connect(f.service->Port()));
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 6000 && !f.Logged("it took no image data for 1.00 s"))
        reading.Read(reading.images + 1, 100);
    EXPECT_TRUE(f.Logged("it took no image data for 1.00 s"));
    EXPECT_LT(t.elapsed(), 6000);
    // The one that reads is still served, two seconds on.
    const int before = reading.images;
    EXPECT_TRUE(reading.Read(before + 10, 2000));
    EXPECT_GE(reading.images, before + 10);
    EXPECT_EQ(f.service->Viewers(), 1);
    ::close(silent);
}

// Viewers from one address that never read cannot keep everyone else out.
TEST(ScreenService, TakesAtMostTheViewersAllowedFromOneAddress)
{
    tServerOptions o = LoopbackOptions();
    ASSERT_EQ(o.maxViewers, 4);
    ASSERT_EQ(o.maxViewersPerAddress, 2);
    ServiceFixture f(o);
    ASSERT_TRUE(f.listening);
    std::vector<int> silent;
    for (int i = 0; i < 4; ++i) {
        silent.push_back(SilentViewer(f.service->Port()));
        ASSERT_GE(silent.back(), 0);
    }
    EXPECT_TRUE(WaitFor([&] { return f.Logged("2 viewers from this address already"); }));
    EXPECT_EQ(f.service->Viewers(), 2);
    // Another supervisor's address is served at once.
    Viewer other;
    other.socket.bind(QHostAddress(QStringLiteral("127.0.0.2")));
    ASSERT_TRUE(other.Connect(f.service->Port()));
    other.Read(1, 5000);
    EXPECT_EQ(other.images, 1);
    EXPECT_EQ(f.service->Viewers(), 3);
    for (int fd : silent)
        ::close(fd);
}

TEST(ScreenService, WithoutAScreenItWaitsAndRetriesWithoutSpinning)
{
    tServerOptions o = LoopbackOptions();
    o.retryInterval = 300ms;
    ServiceFixture f(o);
    ASSERT_TRUE(f.listening);
    f.screen->available = false;
    Viewer v;
    ASSERT_TRUE(v.Connect(f.service->Port()));
    v.Read(1, 1000);
    EXPECT_EQ(v.images, 0);
    // One try at once and about one every 300 ms: a handful, not thousands.
    EXPECT_GE(f.screen->grabs, 2);
    EXPECT_LE(f.screen->grabs, 6);
    EXPECT_TRUE(f.Logged("no screen to capture: no display"));
    f.screen->available = true;
    v.Read(1, 3000);
    EXPECT_EQ(v.images, 1);
    EXPECT_TRUE(f.Logged("capturing a screen of 64x48"));
}

TEST(ScreenService, ABusyScreenIsSentReducedNeverAsAnOversizedStrip)
{
    tServerOptions o = LoopbackOptions();
    ServiceFixture f(o, Noise(1920, 1080, 9));
    ASSERT_TRUE(f.listening);
    Viewer v;
    ASSERT_TRUE(v.Connect(f.service->Port()));
    // Reducing a whole screen of noise is slow under the sanitizers on a loaded machine.
    v.Read(1, 30000);
    ASSERT_EQ(v.images, 1);
    ASSERT_TRUE(v.first);
    EXPECT_LT(v.first->Width, 1920);
    EXPECT_TRUE(f.Logged("too busy a picture"));
}

TEST(LogLimiter, WritesTheFirstOfEachKindAndAddressAndCountsTheRest)
{
    tLogLimiter limiter;
    EXPECT_TRUE(limiter.First("refused", "10.0.0.5"));
    EXPECT_TRUE(limiter.First("connected", "10.0.0.5"));
    EXPECT_TRUE(limiter.First("refused", "10.0.0.6"));
    EXPECT_FALSE(limiter.Pending());
    for (int i = 0; i < 1999; ++i)
        EXPECT_FALSE(limiter.First("refused", "10.0.0.5"));
    EXPECT_FALSE(limiter.First("connected", "10.0.0.5"));
    EXPECT_TRUE(limiter.Pending());
    EXPECT_EQ(limiter.Summary(), (std::vector<std::string>{"1 more viewers from 10.0.0.5 connected",
                                                           "1999 more viewers from 10.0.0.5 refused"}));
    EXPECT_FALSE(limiter.Pending());
    EXPECT_TRUE(limiter.Summary().empty());
    // Known addresses stay known after a summary.
    EXPECT_FALSE(limiter.First("refused", "10.0.0.6"));
    EXPECT_EQ(limiter.Summary(), std::vector<std::string>{"1 more viewers from 10.0.0.6 refused"});

    // However many addresses call, the table stays bounded: the ones beyond it share a count.
    tLogLimiter many;
    for (size_t i = 0; i < tLogLimiter::kMaxAddresses; ++i)
        EXPECT_TRUE(many.First("refused", "fd00::" + std::to_string(i)));
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(many.First("refused", "fe80::" + std::to_string(i)));
    EXPECT_EQ(many.Summary(), std::vector<std::string>{"5 more viewers from other addresses refused"});
}

TEST(ScreenService, LogsAFloodOfRefusedViewersOnceAndThenACount)
{
    tServerOptions o = LoopbackOptions();
    o.allow = *tAllowList::Parse("10.0.0.0/8");
    o.logSummaryInterval = 300ms;
    ServiceFixture f(o);
    ASSERT_TRUE(f.listening);
    constexpr int kCalls = 200;
    for (int i = 0; i < kCalls; ++i) {
        Viewer v;
        ASSERT_TRUE(v.Connect(f.service->Port()));
        EXPECT_TRUE(v.ClosedWithoutData(3000));
    }
    const std::string summary = std::to_string(kCalls - 1) + " more viewers from 127.0.0.1 refused";
    EXPECT_TRUE(WaitFor([&] { return f.Logged(summary); })) << summary;
    std::lock_guard lock(f.logMutex);
    EXPECT_LE(f.log.size(), 3u);
    EXPECT_EQ(std::count_if(f.log.begin(), f.log.end(),
                            [](const std::string& l) { return l.find("refused: not in the allowed") != l.npos; }),
              1);
}

// With no descriptor left, accepting fails at once every time it is tried: the server must pause
// between tries instead of spinning, say so once, and take the waiting viewer once it can.
TEST(ScreenService, PausesWhenAcceptingFailsAndTakesTheViewerOnceItCan)
{
    ServiceFixture f(LoopbackOptions());
    ASSERT_TRUE(f.listening);
    {
        // The server has served once before its descriptors run out, as a running one has (the
        // sanitizers' first look at its objects needs a descriptor of its own).
        Viewer first;
        ASSERT_TRUE(first.Connect(f.service->Port()));
        first.Read(1, 5000);
        ASSERT_EQ(first.images, 1);
    }
    ASSERT_TRUE(WaitFor([&] { return f.service->Viewers() == 0; }));
    const int viewer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(viewer, 0);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit tight = old;
    tight.rlim_cur = rlim_t(viewer + 32);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    // No more descriptors from here on: the test itself only uses the ones it holds.
    std::vector<int> filler;
    for (int fd; (fd = ::dup(viewer)) >= 0;)
        filler.push_back(fd);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(f.service->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(viewer, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    std::this_thread::sleep_for(1500ms);
    getrusage(RUSAGE_SELF, &after);
    auto seconds = [](const rusage& r) {
        return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
    };
    const double cpu = seconds(after) - seconds(before);
    for (int fd : filler)
        ::close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_LT(cpu, 0.3) << "seconds of processor in 1.5 s of failing accepts";
    EXPECT_TRUE(f.Logged("cannot accept a viewer: "));
    // The longest pause is a second: the viewer is in soon after descriptors are free again.
    EXPECT_TRUE(WaitFor([&] { return f.service->Viewers() == 1; }, 3000));
    EXPECT_TRUE(f.Logged("accepting viewers again after "));
    {
        std::lock_guard lock(f.logMutex);
        EXPECT_EQ(std::count_if(f.log.begin(), f.log.end(),
                                [](const std::string& l) { return l.find("cannot accept") != l.npos; }),
                  1);
    }
    ::close(viewer);
}

TEST(ScreenService, ReportsAnAddressItCannotListenOn)
{
    tServerOptions o = LoopbackOptions();
    o.address = "192.0.2.77"; // not an address of this machine
    tScreenService service(o, std::make_unique<FakeScreen>(Desktop(8, 8)), nullptr);
    std::string error;
    EXPECT_FALSE(service.Listen(error));
    EXPECT_NE(error.find("cannot listen on 192.0.2.77:"), std::string::npos) << error;
}

} // namespace
