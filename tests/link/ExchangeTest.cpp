/*
 * Tests the exchange with the server in three layers, from the bytes of one envelope to a live
 * connection. Table tests pack and unpack envelopes in memory, with Put, Get, Envelope and Block
 * building and reading the bytes independently of the tested code. ExchangeLayer then queues
 * envelopes in a client that was never connected and lets HandleTransportData pass their payloads
 * to a dispatch function, which has to be set beforehand. ExchangeOverLoopback repeats this over a
 * real socket to a TestPeer, adding the outer frames, the size limit, sending from several threads
 * and the replacement of the link.
 */
#include "LinkTestSupport.h"
#include "TestPeer.h"
#include "uClientTransport.h"
#include "uExchange.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <thread>

// Failing comparisons of byte strings show them in hex (found by argument-dependent lookup).
void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toHex(' ').left(120).constData() << '"';
}

namespace {

using Bytes = std::vector<uint8_t>;

// Lowest byte first: 34 becomes 22 00 00 00 in hex.
void Put(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}

uint32_t Get(const uint8_t* p)
{
    // Each byte is widened to uint32_t before its shift. A plain uint8_t would be promoted to int,
    // and 0x80 or more shifted by 24 would reach the sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// An envelope as the server would send it; every field can be bent for a test.
Bytes Envelope(const QByteArray& message, uint32_t code = ExchangeFromServer, uint32_t offset = 24,
               int64_t blockLength = -1)
{
    // Seven words and the message: total length, code, offset of the data block, three zeros, then
    // the block's length, which counts its own 4 bytes. The message "ab" gives a block of 6 and a
    // total of 30. A negative blockLength means "work it out"; the parameter is 64 bits wide so
    // that this leaves each 32-bit value free for a test.
    Bytes b;
    const uint32_t block = blockLength < 0 ? uint32_t(4 + message.size()) : uint32_t(blockLength);
    Put(b, 24 + block);
    Put(b, code);
    Put(b, offset);
    Put(b, 0);
    Put(b, 0);
    Put(b, 0);
    Put(b, block);
    // The message goes in whole whatever the length words claim, so a bent blockLength disagrees
    // with the bytes really there.
    b.insert(b.end(), message.begin(), message.end());
    return b;
}

// The data block as TExchangeHeader holds it: the length word, counting itself, and the message.
// "hi" gives 06 00 00 00 and the two letters.
QByteArray Block(const QByteArray& message)
{
    QByteArray block(4, '\0');
    const uint32_t n = uint32_t(4 + message.size());
    for (int i = 0; i < 4; ++i)
        block[i] = char(n >> (8 * i));
    return block + message;
}

struct PackCase {
    const char* name;
    QByteArray block; // null: none
    bool withBuffer;
    // The room announced to PackEnvelope, which may be less than the envelope needs.
    uint32_t capacity;
    int result;
    // What PackEnvelope leaves in its capacity argument, on failure too: with 33 bytes of room for
    // an envelope of 34 it answers 34, so a caller can learn the size it needs. For a block whose
    // length word is wrong it is 24 plus the claimed length, 24 + 9 = 33, and without a length
    // word just 24.
    uint32_t total;
};

class PackEnvelopeTest : public testing::TestWithParam<PackCase> {};

TEST_P(PackEnvelopeTest, Packs)
{
    const auto& c = GetParam();
    TExchangeHeader h;
    h.Code = ExchangeToServer;
    h.DataBlock = c.block;
    // Eight spare bytes behind the announced capacity, filled with a marker. They keep a write
    // past the end inside the vector and make it visible, even when the envelope fills its room
    // exactly.
    Bytes buffer(c.capacity + 8, 0xcc);
    uint32_t capacity = c.capacity;
    EXPECT_EQ(PackEnvelope(h, c.withBuffer ? buffer.data() : nullptr, capacity), c.result);
    EXPECT_EQ(capacity, c.total);
    // After a failure nothing is promised here about the buffer's contents, so only the result and
    // the size are compared.
    if (c.result != kEnvelopeOk)
        return;
    EXPECT_EQ(Get(&buffer[0]), c.total);
    EXPECT_EQ(Get(&buffer[4]), ExchangeToServer);
    EXPECT_EQ(Get(&buffer[8]), 24u);
    // The three words are joined by OR, which is 0 only if each of them is 0.
    EXPECT_EQ(Get(&buffer[12]) | Get(&buffer[16]) | Get(&buffer[20]), 0u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(&buffer[24]), qsizetype(c.total - 24)), c.block);
    EXPECT_EQ(buffer[c.total], 0xcc) << "wrote past the envelope";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PackEnvelopeTest,
    testing::Values(PackCase{"no_block", QByteArray(), true, 24, kEnvelopeOk, 24},
                    PackCase{"empty_message", Block(""), true, 28, kEnvelopeOk, 28},
                    PackCase{"message", Block("\x05hello"), true, 100, kEnvelopeOk, 34},
                    PackCase{"one_byte_short", Block("\x05hello"), true, 33, kEnvelopeShort, 34},
                    PackCase{"no_buffer", Block("ab"), false, 100, kEnvelopeShort, 30},
                    PackCase{"length_word_beyond_block", QByteArray("\x09\0\0\0ab", 6), true, 100, kEnvelopeBadBlock,
                             33},
                    PackCase{"block_without_length_word", QByteArray("ab"), true, 100, kEnvelopeBadBlock, 24}),
    [](const auto& info) { return std::string(info.param.name); });

struct UnpackCase {
    const char* name;
    Bytes bytes;
    int result;
    QByteArray block; // expected data block; null: none
};

class UnpackEnvelopeTest : public testing::TestWithParam<UnpackCase> {};

TEST_P(UnpackEnvelopeTest, Unpacks)
{
    const auto& c = GetParam();
    TExchangeHeader h;
    // A leftover from an earlier use: a successful unpacking must replace it, also when the
    // envelope has no data block.
    h.DataBlock = QByteArray("stale");
    const int rc = UnpackEnvelope(h, c.bytes.empty() ? nullptr : c.bytes.data(), uint32_t(c.bytes.size()));
    EXPECT_EQ(rc, c.result);
    if (rc == kEnvelopeOk) {
        // QByteArray's == takes a null and an empty array as equal, so whether there is a block at
        // all needs a comparison of its own.
        EXPECT_EQ(h.DataBlock.isNull(), c.block.isNull());
        EXPECT_EQ(h.DataBlock, c.block);
    }
}

// The length word still says 28, but just the 24 header bytes are there. The offset of 24 then
// lies at the end of the received bytes, which counts as no data block and not as an error.
Bytes HeaderOnly()
{
    Bytes b = Envelope("");
    b.resize(24);
    return b;
}

// Places the block behind six filler bytes: 24 + 6 = 30, where the offset points. Reading at the
// usual 24 would take the filler for the length word.
Bytes WithOffset30()
{
    Bytes b = Envelope("", ExchangeFromServer, 30);
    b.resize(24);
    b.insert(b.end(), {9, 9, 9, 9, 9, 9});
    Put(b, 6);
    b.insert(b.end(), {'h', 'i'});
    return b;
}

// An offset at or past the end of the bytes means an envelope without a block and is accepted. An
// offset inside them must be followed by a whole length word and as many bytes as it claims:
// offset 26 of 28 leaves two bytes for the word, and a claim of 7 with 6 present is short as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnpackEnvelopeTest,
    testing::Values(UnpackCase{"nothing", {}, kEnvelopeShort, {}},
                    UnpackCase{"shorter_than_header", Bytes(23, 0), kEnvelopeShort, {}},
                    UnpackCase{"message", Envelope("\x65ok"), kEnvelopeOk, Block("\x65ok")},
                    UnpackCase{"empty_message", Envelope(""), kEnvelopeOk, Block("")},
                    UnpackCase{"offset_at_length", Envelope("ab", ExchangeFromServer, 30), kEnvelopeOk, QByteArray()},
                    UnpackCase{"offset_beyond", Envelope("ab", ExchangeFromServer, 0xffffffffu), kEnvelopeOk,
                               QByteArray()},
                    UnpackCase{"header_only", HeaderOnly(), kEnvelopeOk, QByteArray()},
                    UnpackCase{"block_length_below_4", Envelope("ab", ExchangeFromServer, 24, 3), kEnvelopeShort, {}},
                    UnpackCase{"block_beyond_bytes", Envelope("ab", ExchangeFromServer, 24, 7), kEnvelopeShort, {}},
                    UnpackCase{"length_word_cut", Envelope("", ExchangeFromServer, 26), kEnvelopeShort, {}},
                    UnpackCase{"block_at_other_offset", WithOffset30(), kEnvelopeOk, Block("hi")}),
    [](const auto& info) { return std::string(info.param.name); });

// The server link is program-wide state: every test leaves none behind.
class ExchangeLayer : public testing::Test {
protected:
    // Collect's function captures the fixture, so it must be taken back before the fixture is
    // gone.
    void TearDown() override
    {
        DestroyServerClient();
        SetServerMessageDispatch(nullptr);
    }
    void Collect()
    {
        SetServerMessageDispatch([this](QByteArray& payload) { m_dispatched.push_back(payload); });
    }
    // Installs a client with no connection as the program's link, so a test decides exactly which
    // bytes have been received. The link owns the client; the returned pointer is only borrowed.
    TNUV_TALVClient* Offline()
    {
        ReplaceServerClient(std::make_unique<TNUV_TALVClient>());
        return ServerClient();
    }
    // Hands over a bare envelope, as it is once the outer frame has been taken off. Over the
    // socket, MakeFrame adds that frame.
    void Queue(TNUV_TALVClient* c, const Bytes& b) { c->HandleReceived(b.data(), uint32_t(b.size())); }
    std::vector<QByteArray> m_dispatched;
};

// One handler call drains everything queued, in order, skipping what is not a message for us.
TEST_F(ExchangeLayer, ReceptionDispatchesAcceptedMessagesInOrder)
{
    Collect();
    TNUV_TALVClient* c = Offline();
    // The literal is split because a hex escape takes in each hex digit that follows it: the "f"
    // of "first" would become part of the number.
    Queue(c, Envelope("\x65" "first"));
    Queue(c, Envelope("\x65" "echo", ExchangeToServer));      // our own code coming back
    Queue(c, Envelope("\x65no block", ExchangeFromServer, 40)); // offset not below the length
    Queue(c, Envelope(""));                                  // data block of 4: empty payload
    Queue(c, Bytes(23, 1));                                  // too short for a header
    Queue(c, Envelope("ab", ExchangeFromServer, 24, 99));    // block beyond the bytes
    Queue(c, Envelope("\x0d" "second"));
    Queue(c, Envelope(QByteArray(32000, 'x')));
    Queue(c, Envelope("\x1dthird"));
    HandleTransportData();
    // Four of the nine queued entries. The five bad or empty ones lie between good ones, so
    // skipping an entry must not end the draining. The payloads arrive without the block's length
    // word.
    ASSERT_EQ(m_dispatched.size(), 4u);
    EXPECT_EQ(m_dispatched[0], QByteArray("\x65" "first"));
    EXPECT_EQ(m_dispatched[1], QByteArray("\x0d" "second"));
    EXPECT_EQ(m_dispatched[2], QByteArray(32000, 'x'));
    EXPECT_EQ(m_dispatched[3], QByteArray("\x1d" "third"));
    HandleTransportData(); // later notifications find the queue empty
    EXPECT_EQ(m_dispatched.size(), 4u);
}

// A flood is handled in batches with the event loop's turn between them, and a dispatch that runs
// an event loop of its own (a dialog) cannot start the reception again inside itself.
TEST_F(ExchangeLayer, ReceptionRunsInBatchesAndNeverInsideItself)
{
    EventSink sink;
    int depth = 0;
    int deepest = 0;
    SetServerMessageDispatch([&](QByteArray& payload) {
        ++depth;
        deepest = std::max(deepest, depth);
        m_dispatched.push_back(payload);
        // This inner call must return without dispatching. If it took the next message, depth
        // would reach 2 and the messages would be handled inside one another.
        HandleTransportData(); // what a nested event loop would do with the next notification
        --depth;
    });
    TNUV_TALVClient* c = Offline();
    c->setWindowHwnd(&sink);
    // More messages than one batch holds, each numbered so that the last can be recognised.
    for (int i = 0; i < 600; ++i)
        Queue(c, Envelope(QByteArray(1, char(13)) + QByteArray::number(i)));
    QCoreApplication::processEvents();
    // 600 messages arrived but one notification was posted: further ones are not added while it is
    // still unanswered.
    ASSERT_EQ(sink.Count(WM_TRANSPORT_DATA), 1);

    HandleTransportData();
    EXPECT_EQ(deepest, 1);
    EXPECT_EQ(m_dispatched.size(), size_t(kReceptionBatch));
    QCoreApplication::processEvents();
    EXPECT_EQ(sink.Count(WM_TRANSPORT_DATA), 2) << "no continuation after a full batch";

    // The sink just records notifications, so the test plays the main window and calls the handler
    // itself, one batch per turn.
    while (m_dispatched.size() < 600u && sink.Count(WM_TRANSPORT_DATA) < 10) {
        HandleTransportData();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(m_dispatched.size(), 600u);
    EXPECT_EQ(m_dispatched[599], QByteArray(1, char(13)) + "599");
    // The sink is local and dies before TearDown destroys the client, so the client must let go of
    // it here.
    c->setWindowHwnd(nullptr);
}

TEST_F(ExchangeLayer, FailingDispatchSkipsOnlyThatMessage)
{
    SetServerMessageDispatch([this](QByteArray& payload) {
        if (payload.startsWith("bad"))
            throw std::runtime_error("dispatcher failure");
        // The payload comes as a reference that may be changed, so a dispatcher can move it away;
        // the reception cannot count on its contents afterwards.
        m_dispatched.push_back(std::move(payload)); // takes the payload over
    });
    TNUV_TALVClient* c = Offline();
    Queue(c, Envelope("bad"));
    Queue(c, Envelope("good"));
    HandleTransportData();
    // The exception stays inside the handler, and the same call goes on to the next message.
    ASSERT_EQ(m_dispatched.size(), 1u);
    EXPECT_EQ(m_dispatched[0], QByteArray("good"));
}

TEST_F(ExchangeLayer, NothingHappensWithoutAServerLink)
{
    Collect();
    SendToServerText("\x01register");
    HandleTransportData();
    EXPECT_TRUE(m_dispatched.empty());
    EXPECT_EQ(ServerClient(), nullptr);
}

class ExchangeOverLoopback : public ExchangeLayer {
protected:
    // Connecting before Accept works because the listening socket's queue completes the TCP
    // handshake by itself. Accept must follow at once, as the tests read and write through the
    // accepted connection.
    void SetUp() override
    {
        QString info;
        const bool up = ConnectServer(&m_sink, QStringLiteral("127.0.0.1:%1").arg(m_peer.Port()), info);
        ASSERT_TRUE(m_peer.Accept());
        // A loopback connect takes far less than ConnectServer's wait, but a loaded test machine may
        // not schedule the library's thread in time; the link is then picked up late, as in the program.
        if (!up) {
            EXPECT_TRUE(info.isEmpty());
            ASSERT_TRUE(ServerClient()->WaitConnected(5000));
            info = ServerClient()->ConnectionInfo();
        }
        // Our own end first, then the server's. The client's port is picked by the system, so the
        // peer is asked which one it sees.
        EXPECT_EQ(info, QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(m_peer.ClientPort()).arg(m_peer.Port()));
    }
    // Members of the fixture outlive TearDown, so the client is destroyed while its sink and its
    // peer still exist.
    EventSink m_sink;
    TestPeer m_peer;
};

TEST_F(ExchangeOverLoopback, SendsEnvelopesUpToTheLimit)
{
    // The header's 24 bytes and the length word's 4 come on top of the text: 32740 + 28 = 32768.
    SendToServerText(QByteArray(32768 - 28, 'a')); // envelope of exactly 32768 bytes: sent
    SendToServerText(QByteArray(32768 - 27, 'b')); // one byte more: not sent
    SendToServerText(QByteArray());                // the empty text
    auto first = m_peer.ReadFrame();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 32768u);
    EXPECT_EQ(Get(&(*first)[0]), 32768u);
    EXPECT_EQ(Get(&(*first)[4]), ExchangeToServer);
    EXPECT_EQ(Get(&(*first)[8]), 24u);
    EXPECT_EQ(Get(&(*first)[24]), 32768u - 24);
    EXPECT_EQ((*first)[28], 'a');
    // The next frame is already the empty text, which proves that the oversized one was left out
    // without disturbing the link. An empty text still travels, as a block holding just its length
    // word: 24 + 4 = 28 bytes.
    auto empty = m_peer.ReadFrame();
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->size(), 28u);
    EXPECT_EQ(Get(&(*empty)[0]), 28u);
    EXPECT_EQ(Get(&(*empty)[24]), 4u);
}

TEST_F(ExchangeOverLoopback, SendersOnManyThreadsNeverInterleave)
{
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // Each thread sends its own letter in changing lengths, from 1 up to at most 5000
            // bytes, so pieces of two envelopes mixed together would show up as a wrong length or
            // a foreign letter.
            for (int i = 0; i < kEach; ++i)
                SendToServerText(QByteArray(1 + (i * 53) % 5000, char('A' + t)));
        });
    // Reads while the threads are still sending and joins them afterwards. That keeps the
    // connection drained, so a sender waiting for room could still finish.
    for (int n = 0; n < kThreads * kEach; ++n) {
        const auto f = m_peer.ReadFrame();
        ASSERT_TRUE(f);
        TExchangeHeader h;
        ASSERT_EQ(UnpackEnvelope(h, f->data(), uint32_t(f->size())), kEnvelopeOk);
        ASSERT_EQ(h.Code, ExchangeToServer);
        // Skips the length word, leaving the text.
        const QByteArray payload = h.DataBlock.sliced(4);
        ASSERT_FALSE(payload.isEmpty());
        // True only if the whole payload consists of its first letter.
        EXPECT_EQ(payload.count(payload[0]), payload.size());
    }
    for (auto& t : threads)
        t.join();
}

// The main window's way: each WM_TRANSPORT_DATA runs the reception handler.
TEST_F(ExchangeOverLoopback, ServerMessagesReachTheDispatcher)
{
    Collect();
    m_sink.onEvent = [](const EventSink::Posted& p) {
        if (p.type == WM_TRANSPORT_DATA)
            HandleTransportData();
    };
    // Three frames go out in a single write, so the receiver has to find the borders between them
    // itself instead of relying on one read per message.
    Bytes burst;
    for (const char* m : {"\x65one", "\x8dtwo", "\x96three"}) {
        const auto f = MakeFrame(Envelope(m));
        burst.insert(burst.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(m_peer.SendRaw(burst));
    // Notifications arrive through the event loop, which therefore has to run while the test
    // waits.
    ASSERT_TRUE(ProcessUntil([&] { return m_dispatched.size() == 3; }));
    EXPECT_EQ(m_dispatched[0], QByteArray("\x65one"));
    EXPECT_EQ(m_dispatched[1], QByteArray("\x8dtwo"));
    EXPECT_EQ(m_dispatched[2], QByteArray("\x96three"));
}

TEST_F(ExchangeOverLoopback, ConnectServerReplacesTheLink)
{
    TNUV_TALVClient* const first = ServerClient();
    uint16_t closed;
    {
        // Borrows a free port and closes it at the end of the block, so that a connection to it is
        // refused.
        TestPeer gone;
        closed = gone.Port();
    }
    // Filled beforehand to show that a failed connection clears it.
    QString info = QStringLiteral("stale");
    EXPECT_FALSE(ConnectServer(&m_sink, QStringLiteral("127.0.0.1:%1").arg(closed), info));
    EXPECT_TRUE(info.isEmpty());
    EXPECT_TRUE(m_peer.WaitClientClosed()) << "the old link was not closed";
    ASSERT_NE(ServerClient(), nullptr);
    EXPECT_NE(ServerClient(), first);
    // After the failure there is still a client, the new one, and it remembers the address it was
    // given.
    EXPECT_EQ(ServerClient()->ConnectionParams(), QStringLiteral("127.0.0.1:%1").arg(closed));
    // The refused attempt reaches the receiver like any loss of the link.
    ASSERT_TRUE(ProcessUntil([&] {
        // The component is compared as well, since the sink may also hold events of the link that
        // was replaced.
        for (const auto& p : m_sink.posted)
            if (p.type == WM_TRANSPORT_DISCONNECTED && p.component == ServerClient())
                return true;
        return false;
    }));
}

} // namespace
