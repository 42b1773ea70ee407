// Malformed input over a plain socket: the transport library would never send most of it, a
// broken or hostile peer could.

#include "SimServer.h"
#include "SimTestClient.h"

#include "IntBytes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <limits>
#include <memory>
#include <mutex>

using namespace talvsim;
using namespace std::chrono_literals;

namespace {

class RawClient {
public:
    explicit RawClient(uint16_t port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        timeval timeout{5, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~RawClient() { close(); }
    bool connected() const { return m_connected; }
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    void write(const QByteArray& bytes) { ASSERT_EQ(::send(m_fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL), bytes.size()); }
    void writeFrame(const QByteArray& payload) { write(encodeFrame(payload)); }

    // The next whole frame's application message; nullopt on close or time-out.
    std::optional<QByteArray> readMessage()
    {
        for (;;) {
            const FrameResult frame = decodeFrame(m_inbox);
            if (frame.status == FrameStatus::Frame) {
                const Envelope e = unpackEnvelope(frame.payload);
                m_inbox.remove(0, frame.used);
                if (e.status != EnvelopeStatus::Ok || e.code != kExchangeFromServer)
                    return QByteArray();
                return e.message;
            }
            char buffer[65536];
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return std::nullopt;
            m_inbox.append(buffer, n);
        }
    }

private:
    int m_fd = -1;
    bool m_connected = false;
    QByteArray m_inbox;
};

class SimMalformedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.setLogSink([this](const QString& line) {
            std::lock_guard lock(mutex);
            log << line;
        });
        port = server.start();
        ASSERT_NE(port, 0);
    }

    bool logged(const QString& text)
    {
        std::lock_guard lock(mutex);
        return std::any_of(log.begin(), log.end(), [&](const QString& line) { return line.contains(text); });
    }

    // The server is still serving and the bad input produced no answer of its own: the first
    // reply on this link is the one to a good registration.
    void expectRegistrationIsFirstReply(RawClient& client)
    {
        client.writeFrame(packEnvelope(kExchangeToServer, SimTestClient::fullRegistration("25", "25")));
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        ASSERT_FALSE(reply->isEmpty());
        EXPECT_EQ(uint8_t(reply->at(0)), in::RegistrationResult);
        EXPECT_EQ(ReadIntBytes(*reply, 1), 0);
    }

    std::mutex mutex;
    QStringList log; // outlives the server, which writes to it while it shuts down
    SimServer server; // the demo: account 25 with password "25"
    uint16_t port = 0;
};

TEST_F(SimMalformedTest, BadFramesAreLoggedAndIgnored)
{
    const QByteArray takeRequest = QByteArray(1, 7) + IntBytes(200) + char(1) + QByteArray(30, '\0');
    struct Case {
        const char* name;
        QByteArray payload;
        const char* logText;
    } cases[] = {
        {"ten bytes", QByteArray(10, 'x'), "too short for an envelope"},
        {"23-byte envelope", packEnvelope(kExchangeToServer, "\x03").left(23), "too short for an envelope"},
        {"block longer than the frame", packEnvelope(kExchangeToServer, QByteArray::fromHex("030000")).left(29), "broken data block"},
        {"no data block", packEnvelope(kExchangeToServer, {}).left(24), "without a data block"},
        {"server's own code", packEnvelope(kExchangeFromServer, SimTestClient::fullRegistration("25", "25")), "envelope code 0x1000000a"},
        {"empty message", packEnvelope(kExchangeToServer, {}), "empty message"},
        {"empty frame", QByteArray(), "too short for an envelope"},
        {"take request before registration", packEnvelope(kExchangeToServer, takeRequest), "not registered"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawClient client(port);
        ASSERT_TRUE(client.connected());
        client.writeFrame(c.payload);
        expectRegistrationIsFirstReply(client);
        EXPECT_TRUE(logged(QString::fromLatin1(c.logText)));
    }
}

TEST_F(SimMalformedTest, FramesArriveInPiecesOrCutOff)
{
    {
        RawClient client(port);
        // One byte at a time: the framing waits for the whole message.
        const QByteArray frame = encodeFrame(packEnvelope(kExchangeToServer, SimTestClient::fullRegistration("25", "25")));
        for (char byte : frame)
            client.write(QByteArray(1, byte));
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReadIntBytes(*reply, 1), 0);
    }
    ASSERT_TRUE(server.waitUntil([](SimCore& core) { return core.clients().empty(); }, 5s));
    {
        RawClient client(port);
        client.write(IntBytes(100) + QByteArray(10, 'x')); // the link goes before the frame ends
    }
    EXPECT_TRUE(server.waitUntil([this](SimCore&) { return logged("unfinished frame"); }, 5s));
    RawClient next(port);
    expectRegistrationIsFirstReply(next); // the account was freed with the first link
}

TEST_F(SimMalformedTest, OversizedFrameClosesTheLink)
{
    RawClient client(port);
    client.write(IntBytes(int32_t(16u * 1024u * 1024u + 1u)));
    EXPECT_FALSE(client.readMessage()); // closed by the server
    EXPECT_TRUE(logged("over the 16777216-byte limit"));
    RawClient next(port);
    expectRegistrationIsFirstReply(next);
}

TEST_F(SimMalformedTest, ShortApplicationMessagesAreRefusedByLayout)
{
    RawClient client(port);
    expectRegistrationIsFirstReply(client);
    // Each of these is shorter or longer than its layout; none may change the server's state.
    const QByteArray bad[] = {
        QByteArray::fromHex("1b03000000"),       // outControl without its mode
        QByteArray::fromHex("1c01"),             // outIntercom without the workstation
        QByteArray::fromHex("1d0300"),           // outRecording of 3 bytes
        QByteArray::fromHex("0719"),             // take request of 2 bytes
        QByteArray::fromHex("20010000"),         // outKeyEvent of 4 bytes
        QByteArray::fromHex("1c0901"),           // outIntercom with an unknown sub-code
        QByteArray::fromHex("ee"),               // unknown code
    };
    for (const QByteArray& m : bad)
        client.writeFrame(packEnvelope(kExchangeToServer, m));
    client.writeFrame(packEnvelope(kExchangeToServer, QByteArray::fromHex("29"))); // outIntercomOpened: the list
    for (;;) {
        const auto reply = client.readMessage();
        ASSERT_TRUE(reply);
        ASSERT_FALSE(reply->isEmpty());
        ASSERT_NE(uint8_t(reply->at(0)), in::ControlReply);
        ASSERT_NE(uint8_t(reply->at(0)), in::TakeResult);
        ASSERT_NE(uint8_t(reply->at(0)), in::IntercomState);
        if (uint8_t(reply->at(0)) == in::ActiveWorkstations && server.received(server.clients().front().id).size() == 9)
            break;
    }
    EXPECT_TRUE(logged("malformed outControl"));
    EXPECT_TRUE(logged("unknown message code 238"));
    for (const RmtInfo& r : server.activeList())
        EXPECT_EQ(r.Recording, 0);
}

} // namespace

namespace {

// A stop of control or recording names the workstation negated; the most negative number names
// none and must be ignored rather than negated.
TEST_F(SimMalformedTest, TheMostNegativeWorkstationIsIgnored)
{
    RawClient client(port);
    expectRegistrationIsFirstReply(client);
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const QByteArray stopControl = QByteArray(1, char(0x1b)) + IntBytes(lowest) + char(0); // outControl
    const QByteArray stopRecording = QByteArray(1, char(0x1d)) + IntBytes(lowest);         // outRecording
    client.writeFrame(packEnvelope(kExchangeToServer, stopControl));
    client.writeFrame(packEnvelope(kExchangeToServer, stopRecording));
    EXPECT_TRUE(
        server.waitUntil([this](SimCore&) { return logged("recording of workstation -2147483648 ignored"); }, 5s));
    EXPECT_TRUE(logged("outControl for workstation -2147483648 ignored"));
    for (const RmtInfo& r : server.activeList())
        EXPECT_EQ(r.Recording, 0);
    RawClient next(port);
    ASSERT_TRUE(next.connected());
}

} // namespace
