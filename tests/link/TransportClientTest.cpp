#include "LinkTestSupport.h"
#include "TestPeer.h"
#include "cl_talv_transport.h"
#include "uClientTransport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

// Each test names the library it wants; the default is the real one beside the test program.
class TransportClient : public testing::Test {
protected:
    void TearDown() override { TNUV_TALVClient::SetLibraryPath({}); }
};

TEST_F(TransportClient, MissingLibrary)
{
    TNUV_TALVClient::SetLibraryPath(QStringLiteral("/nonexistent/libcl_talv_transport.so"));
    EventSink sink;
    TNUV_TALVClient client;
    client.setWindowHwnd(&sink);
    client.setConnectionParams(QStringLiteral("127.0.0.1"));
    int disconnected = 0;
    client.setOnDisconnected([&](TNUV_TALVClient* sender) {
        EXPECT_EQ(sender, &client);
        ++disconnected;
    });
    client.setConnected(true);
    EXPECT_EQ(client.LastError(), 5);
    EXPECT_EQ(disconnected, 1);
    EXPECT_FALSE(client.Connected());
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink.posted.empty());
    EXPECT_EQ(ResolveServerIP(QStringLiteral("localhost")), QString());
}

TEST_F(TransportClient, LibraryWithoutARequiredExportIsUnloaded)
{
    TNUV_TALVClient::SetLibraryPath(QStringLiteral(STUB_MISSING_EXPORT));
    EventSink sink;
    int disconnected = 0;
    {
        TNUV_TALVClient client;
        client.setWindowHwnd(&sink);
        client.setOnDisconnected([&](TNUV_TALVClient*) { ++disconnected; });
        client.setConnected(true);
        EXPECT_EQ(client.LastError(), 5);
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(dlopen(STUB_MISSING_EXPORT, RTLD_NOW | RTLD_NOLOAD), nullptr) << "still loaded";
        // Sending without a library is silently nothing.
        const Bytes m = Text("x");
        client.SendData(m.data(), uint32_t(m.size()));
    }
    EXPECT_EQ(disconnected, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink.posted.empty());
}

// A library without the optional exports still connects; the connection text needs a second,
// larger buffer.
TEST_F(TransportClient, OptionalExportsMayBeMissing)
{
    TNUV_TALVClient::SetLibraryPath(QStringLiteral(STUB_MINIMAL));
    EventSink sink;
    TNUV_TALVClient client;
    client.setWindowHwnd(&sink);
    client.setConnectionParams(QStringLiteral("0.0.0.0:0,10.1.2.3:25001"));
    int connected = 0;
    client.setOnConnected([&](TNUV_TALVClient*) { ++connected; });
    client.setOnSendLoadInfo([](TNUV_TALVClient*, int32_t, uint8_t) {});
    client.setConnected(true); // the stub reports the link up at once
    EXPECT_EQ(client.LastError(), 0);
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(connected, 1);
    EXPECT_EQ(client.ConnectionInfo(),
              QStringLiteral("stub-local-endpoint-with-a-long-name:1111,stub-remote-endpoint-with-a-long-name:2222"));

    // Writing the value it already has only clears the errors.
    client.setLastError(9);
    client.setConnected(true);
    EXPECT_EQ(client.LastError(), 0);
    EXPECT_EQ(connected, 1);

    client.setConnected(false);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(client.LastConnectionErr(), 0u);
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[0].type, WM_TRANSPORT_CONNECTED);
    EXPECT_EQ(sink.posted[1].type, WM_TRANSPORT_DISCONNECTED);
    EXPECT_EQ(sink.posted[1].component, &client);
}

struct ServerWSCase {
    const char* name;
    const char* params;
    const char* connectedName;
};

class ConnectedServerWS : public TransportClient, public testing::WithParamInterface<ServerWSCase> {};

// With a library that has no name for hosts: the host part of the remote item while connected,
// the whole text while not.
TEST_P(ConnectedServerWS, Forms)
{
    TNUV_TALVClient::SetLibraryPath(QStringLiteral(STUB_MINIMAL));
    TNUV_TALVClient client;
    const QString params = QString::fromUtf8(GetParam().params);
    client.setConnectionParams(params);
    EXPECT_EQ(client.ConnectedServerWS(), params);
    client.setConnected(true);
    ASSERT_TRUE(client.Connected());
    EXPECT_EQ(client.ConnectedServerWS(), QString::fromUtf8(GetParam().connectedName));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectedServerWS,
    testing::Values(ServerWSCase{"local_and_remote", "0.0.0.0:0,10.1.2.3:25001", "10.1.2.3"},
                    ServerWSCase{"host_port", "server1:25000", "server1"},
                    ServerWSCase{"host_only", "server1", "server1"},
                    ServerWSCase{"named_endpoint", "\\\\ws7\\ScreenCaptureServer", "\\\\ws7\\ScreenCaptureServer"},
                    ServerWSCase{"quoted_remote", "\"0.0.0.0:0\",\"srv:1\"", "srv"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TransportClient, ReceptionIntoTheQueue)
{
    EventSink sink;
    TNUV_TALVClient client;
    client.setWindowHwnd(&sink);
    EXPECT_EQ(client.ReceiveCapacity(), 1048576u);
    client.setReceiveCapacity(5);
    EXPECT_EQ(client.ReceiveCapacity(), 1048576u);
    EXPECT_EQ(client.SendCapacity(), 0u);

    const Bytes a = Text("abc");
    const Bytes tooLong(65534, 1);
    const Bytes longest(65533, 2);
    client.HandleReceived(a.data(), uint32_t(a.size()));
    client.HandleReceived(tooLong.data(), uint32_t(tooLong.size()));
    client.HandleReceived(longest.data(), uint32_t(longest.size()));
    client.HandleReceived(nullptr, 0);
    QCoreApplication::processEvents();
    // One notification for the data, however many messages wait behind it.
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.posted[0].type, WM_TRANSPORT_DATA);
    EXPECT_EQ(sink.posted[0].lParam, 5u);
    EXPECT_EQ(sink.posted[1].type, WM_TRANSPORT_OVERFLOW);
    EXPECT_EQ(client.TakeDroppedCount(), 1u);
    EXPECT_EQ(client.TakeDroppedCount(), 0u);

    Bytes buffer(65536);
    uint32_t size = uint32_t(buffer.size());
    ASSERT_EQ(client.ReceiveMessage(buffer.data(), size, 0), 0);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), a);
    size = 100;
    ASSERT_EQ(client.ReceiveMessage(buffer.data(), size, 0), 4);
    EXPECT_EQ(size, 65533u);
    ASSERT_EQ(client.ReceiveMessage(buffer.data(), size, 0), 0);
    EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), longest);
    size = 10;
    ASSERT_EQ(client.ReceiveMessage(buffer.data(), size, 0), 0);
    EXPECT_EQ(size, 0u);
    size = 10;
    EXPECT_EQ(client.ReceiveMessage(buffer.data(), size, 5), 6);

    // Having found the queue empty, the reader is told of the next message again.
    client.HandleReceived(a.data(), uint32_t(a.size()));
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.posted.size(), 3u);
    EXPECT_EQ(sink.posted[2].type, WM_TRANSPORT_DATA);
    EXPECT_EQ(sink.posted[2].lParam, 5u + 65535u + 2u + 5u);
}

// A peer that floods the ring leaves one notification of each kind waiting, not one per message;
// a delivered overflow notification lets the next drop be told again.
TEST_F(TransportClient, AFloodLeavesOneNotificationOfEachKindWaiting)
{
    EventSink sink;
    TNUV_TALVClient client;
    client.setWindowHwnd(&sink);
    const Bytes m(1000, 7);
    for (int i = 0; i < 3000; ++i) // about three times the ring
        client.HandleReceived(m.data(), uint32_t(m.size()));
    QCoreApplication::processEvents();
    ASSERT_EQ(sink.posted.size(), 2u);
    EXPECT_EQ(sink.Count(WM_TRANSPORT_DATA), 1);
    EXPECT_EQ(sink.Count(WM_TRANSPORT_OVERFLOW), 1);
    EXPECT_GT(client.TakeDroppedCount(), 1900u);

    client.HandleReceived(m.data(), uint32_t(m.size()));
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.Count(WM_TRANSPORT_OVERFLOW), 2);
    EXPECT_EQ(client.TakeDroppedCount(), 1u);

    // A handler that stops after a batch asks for its continuation.
    client.RepostData();
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.Count(WM_TRANSPORT_DATA), 2);
}

TEST_F(TransportClient, ReceiveHandlerMayKeepTheBlock)
{
    TNUV_TALVClient client;
    void* kept = nullptr;
    int calls = 0;
    client.setOnDataReceive([&](TNUV_TALVClient*, void*& data, uint32_t size) {
        ++calls;
        if (size == 3) {
            kept = data;
            data = nullptr;
        } else {
            throw std::runtime_error("a failing handler stays inside the callback");
        }
    });
    const Bytes a = Text("abc");
    client.HandleReceived(a.data(), 3);
    client.HandleReceived(a.data(), 2);
    client.HandleReceived(nullptr, 0); // an empty message bypasses the handler into the queue
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(std::memcmp(kept, "abc", 3), 0);
    std::free(kept);
    EXPECT_EQ(calls, 2);
    uint8_t b;
    uint32_t size = 1;
    EXPECT_EQ(client.ReceiveMessage(&b, size, 0), 0);
    EXPECT_EQ(size, 0u);
}

std::string NameOfLoopback()
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    char name[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<sockaddr*>(&addr), sizeof addr, name, sizeof name, nullptr, 0, NI_NAMEREQD))
        return "127.0.0.1";
    return name;
}

// The real library against a test peer: exchange, loss with its reason, reconnect with the same
// termination, destruction while connected.
TEST_F(TransportClient, RealLibraryOverLoopback)
{
    TestPeer peer;
    EventSink sink;
    auto client = std::make_unique<TNUV_TALVClient>();
    TNUV_TALVClient* const raw = client.get();
    client->setWindowHwnd(&sink);
    client->setConnectionParams(QStringLiteral("127.0.0.1:%1").arg(peer.Port()));
    std::atomic<int> disconnects{0};
    std::atomic<bool> connectedDuringHandler{false};
    client->setOnDisconnected([&](TNUV_TALVClient* c) {
        connectedDuringHandler = c->Connected();
        ++disconnects;
    });
    client->setConnected(true);
    EXPECT_EQ(client->LastError(), 0);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(ProcessUntil([&] { return sink.Count(WM_TRANSPORT_CONNECTED) == 1; }));
    EXPECT_TRUE(client->Connected());
    EXPECT_EQ(client->ConnectedServerWS(), QString::fromStdString(NameOfLoopback()));
    EXPECT_EQ(client->ConnectionInfo(),
              QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(peer.ClientPort()).arg(peer.Port()));

    const std::vector<Bytes> out = {Text("one"), Text("two"), Bytes(40000, 3)};
    for (const auto& m : out)
        client->SendData(m.data(), uint32_t(m.size()));
    for (const auto& m : out) {
        const auto got = peer.ReadFrame();
        ASSERT_TRUE(got);
        EXPECT_EQ(*got, m);
    }
    const std::vector<Bytes> in = {Text("alpha"), Bytes(65533, 4), Text("omega")};
    for (const auto& m : in)
        ASSERT_TRUE(peer.SendFrame(m));
    ASSERT_TRUE(ProcessUntil([&] { return sink.Count(WM_TRANSPORT_DATA) >= 1; }));
    Bytes buffer(65536);
    for (const auto& m : in) {
        uint32_t size = uint32_t(buffer.size());
        ASSERT_EQ(client->ReceiveMessage(buffer.data(), size, 1000), 0);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), m);
    }

    peer.CloseClient();
    ASSERT_TRUE(ProcessUntil([&] { return sink.Count(WM_TRANSPORT_DISCONNECTED) == 1; }));
    EXPECT_FALSE(client->Connected());
    EXPECT_TRUE(connectedDuringHandler);
    EXPECT_EQ(client->LastConnectionErr(), uint32_t(CLT_REASON_CLOSED_BY_PEER));
    EXPECT_EQ(client->ConnectedServerWS(), client->ConnectionParams());

    client->setConnected(true);
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(ProcessUntil([&] { return sink.Count(WM_TRANSPORT_CONNECTED) == 2; }));
    const Bytes again = Text("again");
    client->SendData(again.data(), uint32_t(again.size()));
    const auto got = peer.ReadFrame();
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, again);

    // Destroyed while connected: the peer sees the close, no handler runs, and a disconnect posted
    // during teardown names a component that is gone (it is only compared).
    client.reset();
    EXPECT_TRUE(peer.WaitClientClosed());
    EXPECT_EQ(disconnects, 1);
    QCoreApplication::processEvents();
    for (const auto& p : sink.posted)
        EXPECT_EQ(p.component, raw);
}

TEST_F(TransportClient, ResolveServerIPTrimsTheAnswer)
{
    EXPECT_EQ(ResolveServerIP(QStringLiteral("localhost")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ResolveServerIP(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ResolveServerIP(QString()), QString()); // fails without asking a name server
}

} // namespace
