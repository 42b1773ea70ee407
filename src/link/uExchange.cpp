/*
 * Wraps texts for the server in envelopes and unwraps the ones received, over one client shared by
 * the whole process. Sending builds block and envelope in two static areas under g_sendLock;
 * reception runs on the main window's thread, from the client's queue through UnpackEnvelope to
 * the installed dispatch. An envelope is a header of little-endian words and a data block that
 * begins with its own length, that word included.
 */
#include "uExchange.h"

#include "uClientTransport.h"

#include <cstring>
#include <mutex>

namespace {

void PutWord(uint8_t* p, uint32_t v)
{
    // Lowest byte first on any machine: 0x123 becomes 23 01 00 00. Going byte by byte, p needs no
    // alignment.
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

uint32_t GetWord(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::mutex g_packLock;
std::mutex g_unpackLock;

// Held across a whole send, the library call included: the two areas are shared by every sender,
// and ServerClient cannot be replaced underneath a send.
std::mutex g_sendLock;
uint8_t g_dataBlockArea[kMaxEnvelope];
uint8_t g_packedArea[kMaxEnvelope];
std::unique_ptr<TNUV_TALVClient> g_serverClient;

// Main window's thread only.
ServerMessageDispatch g_dispatch;
uint8_t g_receptionBuffer[kReceptionBufferSize];

} // namespace

// On entry capacity is the room in buffer, on return the size needed, even on failure, so a call
// with a null buffer asks for the size.
int PackEnvelope(const TExchangeHeader& header, uint8_t* buffer, uint32_t& capacity)
{
    std::lock_guard lock(g_packLock);
    const QByteArray& block = header.DataBlock;
    uint32_t blockLength = 0;
    // A null block packs a bare header, while an empty one that is not null is refused for lacking
    // its length word.
    if (!block.isNull()) {
        if (block.size() < qsizetype(kDataBlockLengthSize)) {
            capacity = kExchangeHeaderSize;
            return kEnvelopeBadBlock;
        }
        blockLength = GetWord(reinterpret_cast<const uint8_t*>(block.constData()));
    }
    // Summed in 64 bits, because a length word near UINT32_MAX plus the header would wrap to a
    // small total.
    const uint64_t total = uint64_t(kExchangeHeaderSize) + blockLength;
    const uint32_t given = capacity;
    capacity = total > UINT32_MAX ? UINT32_MAX : uint32_t(total);
    // A length word that promises more than the block holds would read past it.
    if (blockLength > uint64_t(block.size()))
        return kEnvelopeBadBlock;
    if (!buffer || given < total)
        return kEnvelopeShort;
    PutWord(buffer, uint32_t(total));
    PutWord(buffer + 4, header.Code);
    PutWord(buffer + 8, kExchangeHeaderSize);
    for (int i = 0; i < 3; ++i)
        PutWord(buffer + 12 + 4 * i, header.Reserved[i]);
    if (blockLength)
        std::memcpy(buffer + kExchangeHeaderSize, block.constData(), blockLength);
    return kEnvelopeOk;
}

int UnpackEnvelope(TExchangeHeader& header, const uint8_t* bytes, uint32_t length)
{
    std::lock_guard lock(g_unpackLock);
    if (!bytes || length < kExchangeHeaderSize)
        return kEnvelopeShort;
    // PackEnvelope writes the whole envelope's size here; the checks below rely on length, the
    // bytes really received.
    header.HeaderSize = GetWord(bytes);
    header.Code = GetWord(bytes + 4);
    header.DataBlockOffset = GetWord(bytes + 8);
    for (int i = 0; i < 3; ++i)
        header.Reserved[i] = GetWord(bytes + 12 + 4 * i);
    header.DataBlock = QByteArray();
    // An offset at or past the end means no block: the result is still kEnvelopeOk, with DataBlock
    // null.
    const uint32_t offset = header.DataBlockOffset;
    if (offset >= length)
        return kEnvelopeOk;
    // The offset is below length here, so the subtraction cannot wrap: length 40 and offset 38
    // leave 2 bytes, too few for a length word.
    if (length - offset < kDataBlockLengthSize)
        return kEnvelopeShort;
    const uint32_t blockLength = GetWord(bytes + offset);
    if (blockLength < kDataBlockLengthSize || blockLength > length - offset)
        return kEnvelopeShort;
    // A deep copy, so the header stays valid when the receive buffer is reused.
    header.DataBlock = QByteArray(reinterpret_cast<const char*>(bytes + offset), qsizetype(blockLength));
    return kEnvelopeOk;
}

void SendToServerText(QByteArrayView message)
{
    std::lock_guard lock(g_sendLock);
    const uint64_t n = uint64_t(message.size());
    const uint64_t envelope = kExchangeHeaderSize + kDataBlockLengthSize + n;
    if (envelope > kMaxEnvelope)
        return;
    PutWord(g_dataBlockArea, uint32_t(n + kDataBlockLengthSize));
    if (n)
        std::memcpy(g_dataBlockArea + kDataBlockLengthSize, message.data(), n);
    TExchangeHeader header;
    header.Code = ExchangeToServer;
    // Only refers to g_dataBlockArea, so it must not be used after the lock is released.
    header.DataBlock = QByteArray::fromRawData(reinterpret_cast<const char*>(g_dataBlockArea),
                                               qsizetype(n + kDataBlockLengthSize));
    uint32_t size = kMaxEnvelope;
    if (PackEnvelope(header, g_packedArea, size) != kEnvelopeOk || !g_serverClient)
        return;
    try {
        g_serverClient->SendData(g_packedArea, size);
    } catch (...) {
    }
}

TNUV_TALVClient* ServerClient()
{
    // The lock covers reading the pointer, not using it: it stays valid only until the client is
    // replaced.
    std::lock_guard lock(g_sendLock);
    return g_serverClient.get();
}

std::unique_ptr<TNUV_TALVClient> ReplaceServerClient(std::unique_ptr<TNUV_TALVClient> client)
{
    std::lock_guard lock(g_sendLock);
    std::swap(client, g_serverClient);
    return client;
}

void DestroyServerClient()
{
    // Destroyed outside the send lock: teardown waits for the library's thread.
    ReplaceServerClient(nullptr).reset();
}

bool ConnectServer(QObject* receiver, const QString& params, QString& info)
{
    info.clear();
    DestroyServerClient();
    auto client = std::make_unique<TNUV_TALVClient>();
    client->setConnectionParams(params);
    client->setWindowHwnd(receiver);
    TNUV_TALVClient* const c = client.get();
    // Installed before connecting, so that events arriving during the wait find it through
    // ServerClient.
    ReplaceServerClient(std::move(client));
    c->setConnected(true);
    // Blocks the caller like the fixed pause it replaces, but no longer than the link needs.
    const bool up = c->WaitConnected(kConnectWaitMs);
    // After a timeout the client stays installed, and the link may still come up and be announced
    // to the receiver.
    if (up)
        info = c->ConnectionInfo();
    return up;
}

ServerMessageDispatch SetServerMessageDispatch(ServerMessageDispatch dispatch)
{
    std::swap(dispatch, g_dispatch);
    return dispatch;
}

void HandleTransportData()
{
    // A dispatch that runs an event loop (a dialog) would otherwise reach here again with the
    // outer reception in the middle of a message, and each nested dialog one level deeper.
    static bool running = false;
    if (running)
        return;
    running = true;
    const struct Done
    {
        ~Done() { running = false; }
    } done;
    // Fetched anew each turn, since a dispatch may have replaced or destroyed the client.
    for (int handled = 0; TNUV_TALVClient* client = ServerClient(); ++handled) {
        if (handled == kReceptionBatch) {
            // Only reading the queue empty re-arms its notification, so leaving without this would
            // strand the rest.
            client->RepostData();
            return;
        }
        uint32_t size = kReceptionBufferSize;
        if (client->ReceiveMessage(g_receptionBuffer, size, 0) != TNUV_TALVClient::kOk)
            return;
        TExchangeHeader header;
        // Skipped messages count towards the batch too, so a flood of malformed ones cannot hold
        // up the event loop.
        if (size < kExchangeHeaderSize || UnpackEnvelope(header, g_receptionBuffer, size) != kEnvelopeOk ||
            header.Code != ExchangeFromServer || header.DataBlock.isNull())
            continue;
        QByteArray payload = header.DataBlock.sliced(kDataBlockLengthSize);
        if (payload.isEmpty() || !g_dispatch)
            continue;
        // A dispatch that throws loses its own message, not the ones behind it.
        try {
            g_dispatch(payload);
        } catch (...) {
        }
    }
}
