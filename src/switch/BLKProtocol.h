#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <cstdint>
#include <optional>

// Packets of the hardware control protocol as this program builds them, and the codings of the
// numbers inside them. Every layout starts at the server message code; the exchange layer adds
// its own framing.
namespace hwcmd {

// [8][cm][arguments]
QByteArray Seizure(int32_t node);
QByteArray Connect(int32_t first, int32_t second, std::optional<uint8_t> flag = std::nullopt);
QByteArray Disconnect(int32_t node, std::optional<uint8_t> cause = std::nullopt);
QByteArray Hold(int32_t node);
QByteArray RepeatCall(int32_t node);
QByteArray StoreNumber(int32_t node, QByteArrayView codedDigits);
QByteArray Free(int32_t node, uint8_t value);
// Headset alone releases the operator connection.
QByteArray OperConnect(int32_t headset, std::optional<int32_t> node = std::nullopt, bool withFlag = false);
// The two gains are the protocol's only big-endian fields.
QByteArray SpeechGain(int32_t node, uint16_t mic, uint16_t phone);
QByteArray CreateConference(int32_t headset, int32_t tag);
QByteArray DestroyConference(int32_t conference);
QByteArray AddNodeToConference(int32_t conference, int32_t node);
QByteArray AddNodeToConferenceIn(int32_t conference, int32_t node);
QByteArray RemoveNodeFromConference(int32_t conference, int32_t node);
QByteArray ConnectVoice(int32_t node, uint8_t keep, QByteArrayView text);
QByteArray GetNodeStatus(int32_t node);
QByteArray ModemOperation(int32_t node, uint8_t value, QByteArrayView data);

// Other server messages that carry node data.
QByteArray TakeRequest(QByteArrayView takeRecord);
QByteArray Resync();
QByteArray EndIntercom();
QByteArray ServiceNotify(uint8_t variant, int32_t node);

} // namespace hwcmd

namespace digits {

// Dialling text to the bytes of cmStoreNumber: digits, hex letters, '*', '#', pauses "Gn" and
// raw bytes "/hh" (a raw '*' switches "0" to 10 until a raw '#').
QByteArray Code(QByteArrayView text);
// Category and extra value in front of the digits. percentMode follows the system parameter
// block received at registration.
QByteArray DialPrefix(uint32_t category, int32_t extra, bool percentMode);
// In-call signalling codes for a digit text up to its first "."; restAfterPause receives what
// follows the "." (empty when nothing does).
QByteArray InCallCodes(QByteArrayView text, QByteArray* restAfterPause);
// msAON bytes to the caller's number text.
QByteArray DecodeCaller(QByteArrayView coded);
// Milliseconds the switch gets for dialling the coded digits (without the extra second the
// handlers add).
int32_t DialTimeout(QByteArrayView coded, bool computed);

} // namespace digits

namespace hwmsg {

// The length rule of server message 109 (packet includes the 109 byte).
bool LengthOk(QByteArrayView packet);

} // namespace hwmsg
