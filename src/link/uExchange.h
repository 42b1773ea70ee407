#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class TNUV_TALVClient;

// The exchange envelope that wraps every application message in both directions (integers 32-bit
// little-endian):
//   0 total length (24 + data block length; ignored on receipt)   4 code
//   8 data block offset (24 when sent)                            12 reserved, 12 bytes of zero
//  24 data block: its length (4 + message length), then the message, whose first byte is its code.
constexpr uint32_t ExchangeToServer = 0x2000000A;   // on everything this program sends
constexpr uint32_t ExchangeFromServer = 0x1000000A; // the only code accepted on receipt
constexpr uint32_t kExchangeHeaderSize = 24;
constexpr uint32_t kDataBlockLengthSize = 4;
constexpr uint32_t kMaxEnvelope = 32768;            // longer messages are not sent
constexpr uint32_t kReceptionBufferSize = 65536;
constexpr int kConnectWaitMs = 100;
// Messages handled per WM_TRANSPORT_DATA before the event loop gets its turn again.
constexpr int kReceptionBatch = 256;

// Results of PackEnvelope and UnpackEnvelope.
constexpr int kEnvelopeOk = 0;
constexpr int kEnvelopeShort = 2;    // buffer or input missing or too small
constexpr int kEnvelopeBadBlock = 3; // the data block cannot be copied as described

struct TExchangeHeader {
    uint32_t HeaderSize = kExchangeHeaderSize;
    uint32_t Code = 0;
    uint32_t DataBlockOffset = 0; // where the data block starts in the packed form
    uint32_t Reserved[3] = {0, 0, 0};
    // The data block in memory, apart from the header: its length word, then the message. Null
    // when the envelope has none.
    QByteArray DataBlock;
};

// Packs header and data block into buffer. capacity holds the buffer's size on entry and the
// envelope's total length on return, whatever the result.
int PackEnvelope(const TExchangeHeader& header, uint8_t* buffer, uint32_t& capacity);
// Reads an envelope; the header's DataBlock becomes a copy of the data block, or null when the
// data block offset is not below the length.
int UnpackEnvelope(TExchangeHeader& header, const uint8_t* bytes, uint32_t length);

// Wraps one application message and hands it to ServerClient. Safe from any thread; envelopes never
// interleave. Silent without a server link; a message whose envelope would exceed kMaxEnvelope is
// not sent.
void SendToServerText(QByteArrayView message);

// The program's one server link, or null. Owned here, created by ConnectServer and destroyed by
// ConnectServer's replacement or DestroyServerClient (called when the main window closes). Use
// it on the main window's thread only.
TNUV_TALVClient* ServerClient();
// Installs client (null: none) and gives the previous one back; for tests, and for ConnectServer.
std::unique_ptr<TNUV_TALVClient> ReplaceServerClient(std::unique_ptr<TNUV_TALVClient> client);
void DestroyServerClient();

// Replaces the server link by a new one for params whose events go to receiver, connects it and
// reports whether it came up within kConnectWaitMs; info is then its ConnectionInfo.
bool ConnectServer(QObject* receiver, const QString& params, QString& info);

// Where every accepted application message goes, on the main window's thread. The payload is the
// caller's; the target may take it over by moving it out.
using ServerMessageDispatch = std::function<void(QByteArray& payload)>;
// Installs the target and gives the previous one back.
ServerMessageDispatch SetServerMessageDispatch(ServerMessageDispatch dispatch);

// The reception handler for WM_TRANSPORT_DATA: drains ServerClient's queue and dispatches every
// message from the server, in the order received. After kReceptionBatch messages it posts its
// own continuation and returns, so that the window keeps answering during a flood. It never runs
// inside itself: a call made from within a dispatch returns at once (the running one goes on).
void HandleTransportData();
