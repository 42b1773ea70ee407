// The real library over loopback against a plain-socket peer.
#include "TestPeer.h"
#include "cl_talv_transport.h"

#include <gtest/gtest.h>

#include <netdb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr auto kWait = 5s;

// What a termination reported, collected from the library's thread.
struct Events {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Bytes> received;
    std::vector<Bytes> sent;
    int connected = 0;
    int disconnected = 0;
    std::vector<uint32_t> reasons;
    int32_t handle = -1;
    bool destroyOnConnect = false;

    static Events& Of(void* user) { return *static_cast<Events*>(user); }

    static void OnReceived(int32_t, const void* data, uint32_t size, void* user)
    {
        auto& e = Of(user);
        std::lock_guard lock(e.mutex);
        const auto* p = static_cast<const uint8_t*>(data);
        e.received.emplace_back(p, p + size);
        e.changed.notify_all();
    }
    static void OnSent(int32_t, const void* data, uint32_t size, void* user)
    {
        auto& e = Of(user);
        std::lock_guard lock(e.mutex);
        const auto* p = static_cast<const uint8_t*>(data);
        e.sent.emplace_back(p, p + size);
        e.changed.notify_all();
    }
    static void OnConnected(int32_t, void* user)
    {
        auto& e = Of(user);
        if (e.destroyOnConnect)
            DestroyTermination(e.handle);
        std::lock_guard lock(e.mutex);
        ++e.connected;
        e.changed.notify_all();
    }
    static void OnDisconnected(int32_t, void* user)
    {
        auto& e = Of(user);
        uint32_t reason = 0;
        GetDesconnectReason(e.handle, &reason);
        std::lock_guard lock(e.mutex);
        ++e.disconnected;
        e.reasons.push_back(reason);
        e.changed.notify_all();
    }

    template <typename Pred>
    bool WaitFor(Pred pred)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, kWait, pred);
    }
    bool WaitConnected(int n = 1)
    {
        return WaitFor([&] { return connected >= n; });
    }
    bool WaitDisconnected(int n = 1)
    {
        return WaitFor([&] { return disconnected >= n; });
    }
    uint32_t LastReason()
    {
        std::lock_guard lock(mutex);
        return reasons.empty() ? 0xffffffffu : reasons.back();
    }
};

int32_t Create(const std::string& params, Events& e)
{
    int32_t handle = -1;
    EXPECT_EQ(CreateTermination(params.c_str(), &Events::OnReceived, &Events::OnSent, &Events::OnDisconnected,
                                &Events::OnConnected, &handle, &e),
              CLT_OK);
    EXPECT_GT(handle, 0);
    e.handle = handle;
    return handle;
}

std::string Local(uint16_t port)
{
    return "127.0.0.1:" + std::to_string(port);
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

class TransportLoopback : public testing::Test {
protected:
    void TearDown() override
    {
        if (m_handle > 0)
            DestroyTermination(m_handle);
    }
    void Connect(const std::string& params)
    {
        m_handle = Create(params, m_events);
        ASSERT_EQ(ConnectToServer(m_handle), CLT_OK);
        ASSERT_TRUE(m_peer.Accept());
        ASSERT_TRUE(m_events.WaitConnected());
    }

    TestPeer m_peer;
    Events m_events;
    int32_t m_handle = -1;
};

TEST_F(TransportLoopback, FramesTravelInOrderBothWays)
{
    Connect(Local(m_peer.Port()));
    const std::vector<Bytes> out = {Text("first"), {}, Bytes(100000, 0x5a), Text("last")};
    for (const auto& m : out)
        SendToServer(m_handle, m.data(), uint32_t(m.size()));
    for (const auto& m : out) {
        const auto got = m_peer.ReadFrame();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, m);
    }
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.sent.size() == out.size(); }));
    EXPECT_EQ(m_events.sent, out);

    const std::vector<Bytes> in = {Text("one"), {}, Bytes(70000, 0x11), Text("two")};
    Bytes burst; // all in one write, so several frames arrive in one read
    for (const auto& m : in) {
        const auto f = MakeFrame(m);
        burst.insert(burst.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(m_peer.SendRaw(burst));
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.received.size() == in.size(); }));
    EXPECT_EQ(m_events.received, in);
}

TEST_F(TransportLoopback, ConnectionInfoNamesBothEnds)
{
    Connect(Local(m_peer.Port()));
    char small[4];
    uint32_t size = sizeof small;
    ASSERT_EQ(GetConnectionInfo(m_handle, small, &size), CLT_BUFFER_TOO_SMALL);
    std::string text(size, '\0');
    ASSERT_EQ(GetConnectionInfo(m_handle, text.data(), &size), CLT_OK);
    text.resize(size - 1);
    EXPECT_EQ(text, Local(m_peer.ClientPort()) + "," + Local(m_peer.Port()));
}

struct LossCase {
    const char* name;
    void (*lose)(TestPeer&, int32_t handle);
    uint32_t reason;
};

class TransportLoss : public TransportLoopback, public testing::WithParamInterface<LossCase> {};

// Every way of losing the link reports once, with its reason; the same termination connects again.
TEST_P(TransportLoss, ReportsReasonAndReconnects)
{
    Connect(Local(m_peer.Port()));
    GetParam().lose(m_peer, m_handle);
    ASSERT_TRUE(m_events.WaitDisconnected());
    EXPECT_EQ(m_events.LastReason(), GetParam().reason);
    uint32_t reason = 0;
    EXPECT_EQ(GetDesconnectReason(m_handle, &reason), CLT_OK);
    EXPECT_EQ(reason, GetParam().reason);

    // Sending while down is dropped, not kept for the next link.
    const Bytes lost = Text("lost");
    SendToServer(m_handle, lost.data(), uint32_t(lost.size()));

    ASSERT_EQ(ConnectToServer(m_handle), CLT_OK);
    ASSERT_TRUE(m_peer.Accept());
    ASSERT_TRUE(m_events.WaitConnected(2));
    EXPECT_EQ(GetDesconnectReason(m_handle, &reason), CLT_OK);
    EXPECT_EQ(reason, uint32_t(CLT_REASON_NONE));
    const Bytes again = Text("again");
    SendToServer(m_handle, again.data(), uint32_t(again.size()));
    const auto got = m_peer.ReadFrame();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, again);
    ASSERT_TRUE(m_peer.SendFrame(again));
    ASSERT_TRUE(m_events.WaitFor([&] { return !m_events.received.empty(); }));
    EXPECT_EQ(m_events.disconnected, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TransportLoss,
    testing::Values(LossCase{"peer_closes", [](TestPeer& p, int32_t) { p.CloseClient(); }, CLT_REASON_CLOSED_BY_PEER},
                    LossCase{"peer_resets", [](TestPeer& p, int32_t) { p.ResetClient(); }, CLT_REASON_RESET},
                    LossCase{"closed_here",
                             [](TestPeer& p, int32_t h) {
                                 EXPECT_EQ(DisconnectFromServer(h), CLT_OK);
                                 EXPECT_TRUE(p.WaitClientClosed());
                             },
                             CLT_REASON_CLOSED_HERE},
                    LossCase{"oversized_frame",
                             [](TestPeer& p, int32_t) {
                                 const Bytes header{1, 0, 0, 1}; // 16 MiB + 1
                                 EXPECT_TRUE(p.SendRaw(header));
                             },
                             CLT_REASON_PROTOCOL}),
    [](const auto& info) { return std::string(info.param.name); });

// A peer that stops reading is dropped once its backlog passes the bound, instead of the messages
// for it piling up in memory; sending to the dropped link costs nothing.
TEST_F(TransportLoopback, APeerThatStopsReadingIsDropped)
{
    Connect(Local(m_peer.Port()));
    const Bytes chunk(64 * 1024, 0x5a);
    // 64 MiB offered at once: far beyond what the kernel's buffers and the bound together hold.
    for (int i = 0; i < 1024; ++i)
        SendToServer(m_handle, chunk.data(), uint32_t(chunk.size()));
    ASSERT_TRUE(m_events.WaitFor([&] { return m_events.disconnected >= 1; }));
    EXPECT_EQ(m_events.LastReason(), uint32_t(CLT_REASON_SEND_OVERFLOW));
}

TEST_F(TransportLoopback, FailedAttemptsReportTheirReason)
{
    // Refused: nothing listens on a port that was just released.
    uint16_t closedPort;
    {
        TestPeer gone;
        closedPort = gone.Port();
    }
    m_handle = Create(Local(closedPort), m_events);
    ASSERT_EQ(ConnectToServer(m_handle), CLT_OK);
    ASSERT_TRUE(m_events.WaitDisconnected());
    EXPECT_EQ(m_events.LastReason(), uint32_t(CLT_REASON_REFUSED));
    EXPECT_EQ(m_events.connected, 0);

    // Parameters the library does not understand still give a termination; connecting reports them.
    Events bad;
    const int32_t badHandle = Create("0.0.0.0:0,:25001", bad);
    EXPECT_EQ(ConnectToServer(badHandle), CLT_BAD_PARAMS);
    ASSERT_TRUE(bad.WaitDisconnected());
    EXPECT_EQ(bad.LastReason(), uint32_t(CLT_REASON_BAD_PARAMS));
    DestroyTermination(badHandle);

    // A local address that cannot be bound here.
    Events unbound;
    const int32_t unboundHandle = Create("192.0.2.1:0," + Local(m_peer.Port()), unbound);
    EXPECT_EQ(ConnectToServer(unboundHandle), CLT_OK);
    ASSERT_TRUE(unbound.WaitDisconnected());
    EXPECT_EQ(unbound.LastReason(), uint32_t(CLT_REASON_BIND_FAILED));
    DestroyTermination(unboundHandle);
}

TEST_F(TransportLoopback, BindsTheGivenLocalAddress)
{
    Connect("127.0.0.1:0," + Local(m_peer.Port()));
    char info[80];
    uint32_t size = sizeof info;
    ASSERT_EQ(GetConnectionInfo(m_handle, info, &size), CLT_OK);
    EXPECT_EQ(std::string(info), Local(m_peer.ClientPort()) + "," + Local(m_peer.Port()));
}

TEST_F(TransportLoopback, ConnectWhileUpChangesNothing)
{
    Connect(Local(m_peer.Port()));
    EXPECT_EQ(ConnectToServer(m_handle), CLT_OK);
    const Bytes ping = Text("ping");
    SendToServer(m_handle, ping.data(), uint32_t(ping.size()));
    const auto got = m_peer.ReadFrame();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, ping);
    EXPECT_EQ(m_events.connected, 1);
    EXPECT_EQ(m_events.disconnected, 0);
}

// Senders on several threads at once: every frame arrives whole, and each thread's frames in order.
TEST_F(TransportLoopback, ConcurrentSendersNeverInterleave)
{
    Connect(Local(m_peer.Port()));
    constexpr int kThreads = 4;
    constexpr int kPerThread = 300;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([this, t] {
            for (int i = 0; i < kPerThread; ++i) {
                Bytes m(16 + (i * 37) % 3000, uint8_t(t));
                m[0] = uint8_t(t);
                m[1] = uint8_t(i);
                m[2] = uint8_t(i >> 8);
                SendToServer(m_handle, m.data(), uint32_t(m.size()));
            }
        });
    }
    int next[kThreads] = {};
    for (int n = 0; n < kThreads * kPerThread; ++n) {
        const auto got = m_peer.ReadFrame();
        ASSERT_TRUE(got) << "frame " << n;
        const int t = (*got)[0];
        ASSERT_LT(t, kThreads);
        const int i = (*got)[1] | (*got)[2] << 8;
        EXPECT_EQ(i, next[t]++);
        EXPECT_EQ(got->size(), std::size_t(16 + (i * 37) % 3000));
        EXPECT_TRUE(std::all_of(got->begin() + 3, got->end(), [t](uint8_t b) { return b == t; }));
    }
    for (auto& s : senders)
        s.join();
}

TEST_F(TransportLoopback, DestroyWhileConnectedEndsAllCallbacks)
{
    Connect(Local(m_peer.Port()));
    // Keep the peer sending while the termination goes away.
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const Bytes m(200, 1);
        while (!stop && m_peer.SendFrame(m)) {
        }
    });
    ASSERT_TRUE(m_events.WaitFor([&] { return !m_events.received.empty(); }));
    DestroyTermination(m_handle);
    std::size_t after;
    int disconnectedAfter;
    {
        std::lock_guard lock(m_events.mutex);
        after = m_events.received.size();
        disconnectedAfter = m_events.disconnected;
    }
    m_handle = -1;
    EXPECT_TRUE(m_peer.WaitClientClosed());
    stop = true;
    flood.join();
    std::lock_guard lock(m_events.mutex);
    EXPECT_EQ(m_events.received.size(), after);
    EXPECT_EQ(m_events.disconnected, disconnectedAfter);
}

TEST_F(TransportLoopback, DestroyFromInsideOwnCallback)
{
    m_events.destroyOnConnect = true;
    m_handle = Create(Local(m_peer.Port()), m_events);
    ASSERT_EQ(ConnectToServer(m_handle), CLT_OK);
    ASSERT_TRUE(m_peer.Accept());
    ASSERT_TRUE(m_events.WaitConnected());
    EXPECT_TRUE(m_peer.WaitClientClosed());
    EXPECT_EQ(ConnectToServer(m_handle), CLT_BAD_HANDLE);
    m_handle = -1;
}

TEST(TransportHandles, UnknownHandlesAreRefused)
{
    uint32_t size = 10;
    char buffer[10];
    uint32_t reason;
    EXPECT_EQ(ConnectToServer(12345678), CLT_BAD_HANDLE);
    EXPECT_EQ(DisconnectFromServer(-1), CLT_BAD_HANDLE);
    EXPECT_EQ(GetConnectionInfo(0, buffer, &size), CLT_BAD_HANDLE);
    EXPECT_EQ(GetDesconnectReason(99999, &reason), CLT_BAD_HANDLE);
    SendToServer(99999, buffer, sizeof buffer);
    SetSendLoadInfoEvent(99999, 0, nullptr);
    DestroyTermination(99999);
    EXPECT_EQ(CreateTermination("x", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), CLT_BAD_PARAMS);
}

std::size_t CountEntries(const char* dir)
{
    std::size_t n = 0;
    if (DIR* d = opendir(dir)) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.')
                ++n;
        closedir(d);
    }
    return n;
}

TEST(TransportLifetime, ThousandTerminationsLeakNoThreadsOrSockets)
{
    TestPeer peer;
    // Warm up once so that lazily created process-wide state is not counted as a leak.
    {
        Events e;
        DestroyTermination(Create(Local(peer.Port()), e));
    }
    const std::size_t fds = CountEntries("/proc/self/fd");
    const std::size_t threads = CountEntries("/proc/self/task");
    for (int i = 0; i < 1000; ++i) {
        Events e;
        const int32_t h = Create(Local(peer.Port()), e);
        if (i % 2 == 0)
            ConnectToServer(h);
        if (i % 100 == 0) {
            // Some of them fully connected before they go.
            ASSERT_TRUE(peer.Accept());
            ASSERT_TRUE(e.WaitConnected());
        }
        DestroyTermination(h);
        if (i % 100 == 0)
            peer.CloseClient();
    }
    EXPECT_EQ(CountEntries("/proc/self/fd"), fds);
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
}

TEST(TransportResolver, FirstAddressOfAName)
{
    char buffer[16];
    uint32_t size = sizeof buffer;
    GetDNSFistServerIP("127.0.0.1", buffer, &size, 0);
    EXPECT_STREQ(buffer, "127.0.0.1");
    EXPECT_EQ(size, 10u);

    size = sizeof buffer;
    GetDNSFistServerIP("localhost", buffer, &size, 0);
    EXPECT_STREQ(buffer, "127.0.0.1");

    char tiny[4] = "abc";
    size = sizeof tiny;
    GetDNSFistServerIP("127.0.0.1", tiny, &size, 0);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(size, 10u);

    size = sizeof buffer;
    GetDNSFistServerIP("", buffer, &size, 0); // fails without asking a name server
    EXPECT_STREQ(buffer, "");
}

TEST(TransportResolver, NameOfAnAddress)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char expected[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), sizeof addr, expected, sizeof expected, nullptr, 0,
                    NI_NAMEREQD) != 0)
        GTEST_SKIP() << "this machine has no name for 127.0.0.1";
    char buffer[101];
    uint32_t size = sizeof buffer;
    ASSERT_EQ(GetDNSFistServerName("127.0.0.1", buffer, &size), 1);
    EXPECT_EQ(std::string(buffer, size), expected);

    char tiny[2];
    size = sizeof tiny;
    EXPECT_EQ(GetDNSFistServerName("127.0.0.1", tiny, &size), 0);
}

} // namespace
