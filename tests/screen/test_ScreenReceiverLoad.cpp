// The screen receiver against a screen server that sends strips declaring huge pictures with
// hardly any data, while the user-interface thread goes on as the control window's does.
#include "StripFixtures.h"
#include "uReceiveBmp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

long ResidentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Strip 0 of an RLE8 image of 8192 × 341 a strip (64 MiB for the 24 strips) in 58 bytes, framed
// with its 32-bit little-endian length: a run of 2, end of line, end of bitmap.
const unsigned char kHostileFrame[] = {
    58,   0,    0,    0,                      // frame length
    0,    0,    0,    0,                      // not used
    0,    0,    0,    0,                      // strip index 0
    40,   0,    0,    0,                      // header size
    0x00, 0x20, 0,    0,                      // width 8192
    0x55, 0x01, 0,    0,                      // height 341
    1,    0,    8,    0,                      // planes 1, 8 bits a pixel
    1,    0,    0,    0,                      // RLE8
    6,    0,    0,    0,                      // 6 bytes of codes
    0,    0,    0,    0,    0,    0,    0, 0, // resolution
    1,    0,    0,    0,    0,    0,    0, 0, // one colour, all important
    0x20, 0x40, 0x60, 0,                      // the colour
    0x02, 0x07, 0x00, 0x00, 0x00, 0x01,       // the codes
};
static_assert(sizeof kHostileFrame == 4 + 58);

// A screen server on loopback for one receiver: `serve` runs on a thread of its own with the
// accepted link and a flag set when the server is to stop; the link is closed after it returns.
class LoopbackScreenServer
{
public:
    using Serve = std::function<void(int fd, const std::atomic<bool>& stop)>;

    explicit LoopbackScreenServer(Serve serve)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listener, 4);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        m_thread = std::thread([this, serve = std::move(serve)] {
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            serve(fd, m_stop);
            ::close(fd);
        });
    }
    ~LoopbackScreenServer()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        m_thread.join();
        ::close(m_listener);
    }
    uint16_t Port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Accepts one receiver on loopback and sends it the hostile strip every 250 ms until told to stop.
class HostileScreenServer
{
public:
    uint16_t Port() const { return m_server.Port(); }
    int Sent() const { return m_sent; }

private:
    void Serve(int fd, const std::atomic<bool>& stop)
    {
        while (!stop) {
            if (::send(fd, kHostileFrame, sizeof kHostileFrame, MSG_NOSIGNAL) != ssize_t(sizeof kHostileFrame))
                break;
            ++m_sent;
            for (int i = 0; i < 25 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::atomic<int> m_sent{0};
    // Last: its thread stops before the members it uses go.
    LoopbackScreenServer m_server{[this](int fd, const std::atomic<bool>& stop) { Serve(fd, stop); }};
};

TEST(ScreenReceiverLoad, HugePicturesDeclaredInTinyStripsNeitherStallTheWindowThreadNorGrowMemory)
{
    HostileScreenServer server;
    QObject context;
    tScreenReceiver receiver(&context);
    receiver.start();
    receiver.SetConnectionParams(QStringLiteral("0.0.0.0:0,127.0.0.1:%1").arg(server.Port()));
    receiver.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.Active(); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Sent() >= 2; }, 5000));
    const long startKiB = ResidentKiB();

    // A timer of 10 ms on this thread measures how late it fires; the state is read as the
    // control window's state line reads it, only more often.
    constexpr int kTickMs = 10;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.elapsed();
    std::vector<qint64> lateMs;
    long peakKiB = startKiB;
    int ticks = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        lateMs.push_back(now - lastTick - kTickMs);
        lastTick = now;
        if (++ticks % 10 == 0) {
            (void)receiver.State();
            (void)receiver.Active();
            peakKiB = std::max(peakKiB, ResidentKiB());
        }
    });
    tick.start();
    QEventLoop loop;
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    tick.stop();

    EXPECT_GE(server.Sent(), 30);
    EXPECT_EQ(receiver.State(), tScreenReceiver::LinkState::Connected);
    EXPECT_EQ(receiver.ImagesReceived(), 0u);
    // Waiting for the receiver makes many ticks late; a machine busy with other work may delay
    // one now and then, which the 99th percentile leaves out.
    ASSERT_GT(lateMs.size(), 100u);
    std::sort(lateMs.begin(), lateMs.end());
    EXPECT_LE(lateMs[lateMs.size() * 99 / 100], 50) << "worst " << lateMs.back() << " ms";
    EXPECT_LE(peakKiB - startKiB, 32 * 1024) << "from " << startKiB << " KiB";
    receiver.SetActive(false);
}

// Accepts one receiver on loopback and sends it whole images of 4 × 48 pixels as fast as the
// link takes them until told to stop, then one last image, and keeps the link open. Each image's
// colour 1 is its number.
class FloodScreenServer
{
public:
    static constexpr uint32_t kLastImage = 0xabcdef;

    ~FloodScreenServer() { m_flood = false; }
    uint16_t Port() const { return m_server.Port(); }
    uint32_t Sent() const { return m_sent; }
    void EndFlood() { m_flood = false; }
    bool LastSent() const { return m_lastSent; }

private:
    static std::vector<uint8_t> Image(uint32_t number)
    {
        std::vector<uint8_t> out;
        for (int strip = 0; strip < 24; ++strip) {
            StripSpec s;
            s.Index = strip;
            s.Palette = {0x000000, number};
            s.Pixels = Raw8Pixels(4, 2, strip);
            const std::vector<uint8_t> m = MakeStrip(s);
            const uint32_t n = uint32_t(m.size());
            for (int i = 0; i < 4; ++i)
                out.push_back(uint8_t(n >> (8 * i)));
            out.insert(out.end(), m.begin(), m.end());
        }
        return out;
    }
    bool Send(int fd, const std::vector<uint8_t>& bytes)
    {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size());
    }
    void Serve(int fd, const std::atomic<bool>& stop)
    {
        uint32_t n = 0;
        while (m_flood && Send(fd, Image(++n % 0xffffff)))
            m_sent = n;
        if (!stop && Send(fd, Image(kLastImage)))
            m_lastSent = true;
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    std::atomic<bool> m_flood{true};
    std::atomic<bool> m_lastSent{false};
    std::atomic<uint32_t> m_sent{0};
    LoopbackScreenServer m_server{[this](int fd, const std::atomic<bool>& stop) { Serve(fd, stop); }};
};

TEST(ScreenReceiverLoad, AServerSendingMoreImagesThanShownHasTheSurplusDroppedAndItsLastImageShown)
{
    FloodScreenServer server;
    QObject context;
    tScreenReceiver receiver(&context);
    uint32_t shownColour = 0;
    int shown = 0;
    receiver.SetImageEvent([&](const QByteArray&, screen::TScreenPicture& picture) {
        ++shown;
        shownColour = picture.ColorTable.at(1) & 0xffffff;
    });
    receiver.start();
    receiver.SetConnectionParams(QStringLiteral("0.0.0.0:0,127.0.0.1:%1").arg(server.Port()));
    receiver.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 10000));
    QElapsedTimer clock;
    clock.start();
    const int before = shown;
    QTest::qWait(2000);
    const qint64 elapsed = clock.elapsed();
    const int during = shown - before;
    server.EndFlood();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.LastSent(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shownColour == FloodScreenServer::kLastImage; }, 5000))
        << std::hex << shownColour;
    // Thousands of images sent, at most one shown an interval.
    EXPECT_GT(server.Sent(), 200u);
    EXPECT_GE(during, 5);
    EXPECT_LE(during, int(elapsed * tScreenReceiver::kMaxImagesPerSecond / 1000) + 2)
        << server.Sent() << " sent in " << elapsed << " ms";
    EXPECT_GT(receiver.StripsHeld(), 0u);
    receiver.SetActive(false);
}

// The owner of the handler lets go of the receiver while a picture it handed over is still
// queued on the context: the handler, whose owner has gone, is not called.
TEST(ScreenReceiverLoad, APictureStillQueuedWhenTheReceiverGoesIsNotHandedOver)
{
    FloodScreenServer server;
    QObject context;
    auto receiver = std::make_unique<tScreenReceiver>(&context);
    std::atomic<bool> gone{false};
    int afterGone = 0;
    int shown = 0;
    receiver->SetImageEvent([&](const QByteArray&, screen::TScreenPicture&) {
        ++shown;
        afterGone += gone ? 1 : 0;
    });
    receiver->start();
    receiver->SetConnectionParams(QStringLiteral("0.0.0.0:0,127.0.0.1:%1").arg(server.Port()));
    receiver->SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown > 0; }, 10000));
    // The window's thread busy for a while: the receiver's next picture waits in its queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    gone = true;
    receiver.reset();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(afterGone, 0);
}

// Accepts one receiver on loopback, sends it the bytes once and keeps the link open and quiet.
class QuietAfterScreenServer
{
public:
    explicit QuietAfterScreenServer(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}
    uint16_t Port() const { return m_server.Port(); }

private:
    std::vector<uint8_t> m_bytes;
    LoopbackScreenServer m_server{[this](int fd, const std::atomic<bool>& stop) {
        ::send(fd, m_bytes.data(), m_bytes.size(), MSG_NOSIGNAL);
        while (!stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }};
};

// A server that sends half of an image of 8192 × 8184 (64 MiB) and falls silent: the picture
// begun for it is let go of, and with the buffers no longer used, freed.
TEST(ScreenReceiverLoad, AHugeImageWhoseStripsStopComingIsLetGoOf)
{
    constexpr int kStrips = 12;
    std::vector<uint8_t> bytes;
    for (int index = 0; index < kStrips; ++index) {
        StripSpec s;
        s.Index = index;
        s.Width = 8192;
        s.Height = 341;
        s.Compression = 1;
        // Every row: 32 runs of 255 and one of 32 of colour 1, an end of line; then the end of
        // the bitmap.
        for (int r = 0; r < 341; ++r) {
            for (int i = 0; i < 32; ++i)
                s.Pixels.insert(s.Pixels.end(), {0xff, 0x01});
            s.Pixels.insert(s.Pixels.end(), {0x20, 0x01, 0x00, 0x00});
        }
        s.Pixels.insert(s.Pixels.end(), {0x00, 0x01});
        const std::vector<uint8_t> m = MakeStrip(s);
        const uint32_t n = uint32_t(m.size());
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(n >> (8 * i)));
        bytes.insert(bytes.end(), m.begin(), m.end());
    }
    screen::TrimKeptBuffers(std::chrono::steady_clock::now() + std::chrono::hours(1));
    QuietAfterScreenServer server(std::move(bytes));
    QObject context;
    tScreenReceiver receiver(&context);
    receiver.start();
    receiver.SetConnectionParams(QStringLiteral("0.0.0.0:0,127.0.0.1:%1").arg(server.Port()));
    receiver.SetActive(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return receiver.StripsReceived() == uint64_t(kStrips); }, 10000));
    EXPECT_EQ(receiver.InvalidStrips(), 0);
    // Handed back for reuse once the strips have stopped for a while, then freed.
    const int64_t picture = int64_t(8192) * 8184;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return screen::KeptBufferBytes() >= picture; }, tScreenReceiver::kStaleImageMs + 3000));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return screen::KeptBufferBytes() == 0; }, int(screen::kKeptBufferLife.count()) + 3000));
    receiver.SetActive(false);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
