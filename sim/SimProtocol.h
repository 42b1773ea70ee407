#pragma once

// The server's side of the wire: framing, the exchange envelope and the application messages as
// the central server reads and writes them. Written independently of the program's own link
// code so that a mismatch between the two shows up in the tests instead of cancelling out.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace talvsim {

// Framing of the transport: uint32 little-endian length, then the bytes.
constexpr uint32_t kMaxFrame = 16u * 1024u * 1024u;
constexpr int kFrameHeaderSize = 4;

// Exchange envelope.
constexpr uint32_t kExchangeToServer = 0x2000000A;
constexpr uint32_t kExchangeFromServer = 0x1000000A;
constexpr int kEnvelopeHeaderSize = 24;
constexpr int kEnvelopeMin = kEnvelopeHeaderSize + 4;

// Switch and record sizes.
constexpr int32_t kNodeCount = 7680;
constexpr int kNodeConfigSize = 787;
constexpr int kNodeTypeNameOffset = 29;
constexpr int kNodeDirNameOffset = 40;
constexpr int kNodeNameField = 11; // length byte + at most 10 characters
constexpr int kNodeLineOptionsOffset = 507;
constexpr int kServerInfoSize = 2048;
constexpr int kRegistrationResultSize = 2077;
constexpr int kServerInfoMessageSize = 2 + kServerInfoSize;
constexpr int kTakeRecordSize = 35;
constexpr int kTakeRecordShortSize = 17;
constexpr int kTakeClass = 18;
constexpr int kOwnerTableSize = 4 + 4 * kNodeCount;
constexpr int kRmtInfoSize = 128;
constexpr int kPresenceReplySize = 6;

// Application message codes, client to server.
namespace out {
constexpr uint8_t Register = 1;
constexpr uint8_t Startup = 3;
constexpr uint8_t TakeRequest = 7;
constexpr uint8_t HardwareCommand = 8;
constexpr uint8_t Resync = 11;
constexpr uint8_t Control = 27;
constexpr uint8_t Intercom = 28;
constexpr uint8_t Recording = 29;
constexpr uint8_t KeyEvent = 32;
constexpr uint8_t ChannelOp44 = 40;
constexpr uint8_t IntercomOpened = 41;
constexpr uint8_t PresenceReply = 113;
constexpr uint8_t ChannelOp46 = 212;
} // namespace out

// Application message codes, server to client.
namespace in {
constexpr uint8_t PresenceQuery = 13;
constexpr uint8_t NodeConfig = 14;
constexpr uint8_t Beep = 29;
constexpr uint8_t RegistrationResult = 101;
constexpr uint8_t TakeResult = 107;
constexpr uint8_t HardwareMessage = 109;
constexpr uint8_t OwnerTable = 111;
constexpr uint8_t BlkLinkState = 112;
constexpr uint8_t ControlReply = 127;
constexpr uint8_t IntercomState = 128;
constexpr uint8_t ActiveWorkstations = 141;
constexpr uint8_t ServerInfo = 150;
} // namespace in

// Hardware commands and messages that the simulated switch answers or produces.
namespace cm {
constexpr uint8_t Seizure = 1, Connect = 2, Disconnect = 3, Hold = 4, RepeatCall = 5,
                  StoreNumber = 6, Free = 8, OperConnect = 10, SpeechGain = 11,
                  CreateConference = 16, DestroyConference = 17, AddNodeToConference = 19,
                  AddNodeToConferenceIn = 20, RemoveNodeFromConference = 21, ConnectVoice = 22,
                  GetNodeStatus = 25, ModemOperation = 32;
}
namespace ms {
constexpr uint8_t Offline = 0, Online = 2, Free = 4, ReadyForNum = 8, Connected = 9,
                  OperConnected = 10, ConferenceInfo = 16, VoiceOperation = 18,
                  CommandNotComplete = 31, ModemOperation = 32, NodeParams = 67;
}

// Names for the readable log; empty when a code has no name.
QString clientMessageName(uint8_t code);
QString serverMessageName(uint8_t code);
QString commandName(uint8_t code);
QString hardwareMessageName(uint8_t code);

// ---- framing ------------------------------------------------------------------------------

enum class FrameStatus { NeedMore, Frame, TooLong };
struct FrameResult {
    FrameStatus status = FrameStatus::NeedMore;
    qsizetype used = 0;      // bytes of the buffer that the frame took (header included)
    QByteArrayView payload;  // valid while the buffer is
};
// Reads the first frame of buffer; never reads past it.
FrameResult decodeFrame(QByteArrayView buffer);
QByteArray encodeFrame(QByteArrayView payload);

// ---- envelope ------------------------------------------------------------------------------

enum class EnvelopeStatus { Ok, TooShort, BadBlock, NoBlock };
struct Envelope {
    EnvelopeStatus status = EnvelopeStatus::TooShort;
    uint32_t code = 0;
    QByteArray message; // the application message (data block without its length word)
};
Envelope unpackEnvelope(QByteArrayView bytes);
QByteArray packEnvelope(uint32_t code, QByteArrayView message);

// ---- versions ------------------------------------------------------------------------------

// major << 24 | minor << 8 | build; nullopt for a text that is not "a.b.c" within range.
std::optional<uint32_t> parseVersion(const QString& text);
QString versionText(uint32_t version);

// ---- registration --------------------------------------------------------------------------

// The comma-text rules, read strictly: an unclosed quote, text glued to a closing quote or a
// quote inside a bare item make the whole text unreadable (nullopt).
std::optional<QStringList> splitCommaTextStrict(QStringView text);

struct Registration {
    bool fullForm = false;
    QString serviceType;
    QString newOper;
    QString oldOper;
    QString password;
    QString serviceVer;
    QString timeMoment;
};
enum class RegistrationError { None, BrokenQuoting, BadLayout };
struct RegistrationParse {
    RegistrationError error = RegistrationError::None;
    Registration value;
};
// text: the registration message after its code byte, Windows-1251.
RegistrationParse parseRegistration(QByteArrayView text);

// ---- records --------------------------------------------------------------------------------

struct TakeRecord {
    int32_t node = -1;
    uint8_t mode = 0;
    int32_t owner = -1;
    int32_t cause = 0;
    int32_t info = 0;
    int32_t klass = kTakeClass;
    int32_t paramA = -1;
    int32_t paramB = -1;
};
std::optional<TakeRecord> readTakeRecord(QByteArrayView record); // needs 35 bytes

struct RmtInfo {
    int32_t Number = 0;
    int32_t OperatorNumber = 0;
    QString ServiceType;
    QString OperatorName;
    QString Address;
    int32_t Status = 0;
    uint8_t Recording = 0;
    int32_t IntercomPeer = 0;
    uint8_t NoIntercom = 0;
};
QByteArray encodeRmtInfo(const RmtInfo& info);
RmtInfo decodeRmtInfo(QByteArrayView record); // exactly kRmtInfoSize bytes

// ---- messages the server sends ---------------------------------------------------------------

QByteArray makeRegistrationResult(int32_t code, uint32_t serverVersion, int32_t operatorNumber,
                                  int32_t workstation, int32_t headsetNode);
QByteArray makeServerInfo(uint8_t kind, uint32_t serverVersion);
QByteArray makeNodeConfig(int32_t node, const QString& typeName, const QString& dirName,
                          uint32_t lineOptions);
QByteArray makeTakeResult(const TakeRecord& record, bool shortForm);
QByteArray makeHardwareMessage(uint8_t msCode, int32_t node, QByteArrayView data = {});
QByteArray makeOwnerTable(const std::vector<int32_t>& owners);
QByteArray makeLinkState(bool up);
QByteArray makeControlReply(int32_t workstation, int32_t result,
                            std::optional<int32_t> otherSupervisor = std::nullopt);
QByteArray makeIntercomState(int32_t workstation, int32_t peer);
QByteArray makeActiveWorkstations(const std::vector<RmtInfo>& list);
QByteArray makePresenceQuery();
QByteArray makeBeep();

// ---- readable form --------------------------------------------------------------------------

// One line describing a message; passwords are shown as "***".
QString describeClientMessage(QByteArrayView message);
QString describeServerMessage(QByteArrayView message);

QString hexBytes(QByteArrayView bytes, int limit = 48);

} // namespace talvsim
