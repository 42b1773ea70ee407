#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>

// Valid node numbers are 0..kNodeCount-1; both tables hold one spare entry (kNodeCount) that no
// operation ever addresses.
constexpr int32_t kNodeCount = 7680;
constexpr int32_t kNodeTableSize = kNodeCount + 1;
constexpr int32_t kNoNode = -1;

constexpr bool IsValidNode(int32_t node)
{
    return node >= 0 && node < kNodeCount;
}

// The bytes from offset to the end; empty when offset is at or past the end.
inline QByteArray Tail(QByteArrayView bytes, qsizetype offset)
{
    return offset < bytes.size() ? bytes.sliced(offset).toByteArray() : QByteArray();
}

// The server's configuration record of one node, kept byte for byte as received; only the fields
// below are read from it.
struct TNodeConfig
{
    static constexpr int kSize = 787;
    static constexpr int kTypeNameOffset = 29;
    static constexpr int kDirNameOffset = 40;
    static constexpr int kNameMax = 10;
    static constexpr int kLineOptionsOffset = 507;

    // LineOptions bits.
    static constexpr uint32_t kRepeatCallOnFree = 0x01;
    static constexpr uint32_t kComputedDialTimeout = 0x20;
    static constexpr uint32_t kAdaseSignalling = 0x80;

    std::array<uint8_t, kSize> bytes{};

    int32_t Node() const;
    // Length-prefixed Windows-1251 strings; a length byte above 10 is read as 10.
    QString TypeName() const;
    QString DirName() const;
    uint32_t LineOptions() const;
    // A node whose type name is empty is not configured: no handler, skipped by the tick.
    bool IsConfigured() const { return bytes[kTypeNameOffset] != 0; }
    // The registry key: type name and direction name, each trimmed, joined by a backslash.
    QString HandlerKey() const;
};

// LineState codes as the handlers set them.
namespace ls {
enum : uint8_t {
    Idle = 0,
    Ready = 1,
    Connected = 2,
    Voice = 3,
    Incoming = 4,
    Busy = 5,
    Seized = 6,
    FarFree = 9,
    Answered = 10,
    LineError = 11,
    ConferenceMember = 13,
    Blocked = 14,
    Connected2 = 15,
};
}

// Phase codes of the call control; handlers and the node table compare them by number.
namespace ph {
enum : uint8_t {
    Idle = 0,
    Offered = 1,
    Dialling = 2,
    Seized = 4,
    Dial5 = 5,
    FarFree = 6,
    Busy = 7,
    AnsweredDial = 9,
    Ready = 10,
    Releasing = 11,
    Voice = 12,
    Conference = 13,
    Connecting = 14,
    Connected = 15,
    Disconnecting = 16,
    ErrorDisconnected = 17,
    Dial18 = 18,
    JustTaken = 19,
};
}

// Run-time record of one node. Byte strings (queue, digits, texts from the line) stay bytes;
// whoever shows them decodes.
struct TNodeRec
{
    int32_t Owner = -1;
    uint8_t LineState = 0;
    uint8_t Phase = 0;
    int32_t CmdTimeout = -1;
    QByteArray CmdQueue;
    QByteArray VoiceArg;
    int32_t PartnerNode = -1;
    int32_t LinkNode = -1;
    int32_t ConferenceId = -1;
    uint8_t VoiceKeep = 0;
    int32_t DialStep = 0;
    QByteArray ReceivedNumber;
    QByteArray DialDigits;
    uint32_t DialCategory = 255;
    int32_t DialExtra = -1;
    QByteArray CallerNumber;
    int32_t CallValue = 0;
    uint32_t LastActivity = 0;
    int32_t ReleaseCause = 0;
    int32_t TakeCause = 0;
    int32_t TakeInfo = 0;
    uint8_t CallDirection = 0;
    uint8_t ParamType = 0;
    uint16_t MicGain = 0;
    uint16_t PhoneGain = 0;
    uint32_t NodeFlags = 0;
    QByteArray LastVoiceCmd;
    int32_t TakeParamA = -1;
    int32_t TakeParamB = -1;
    int32_t DigitTimer = -1;
    QByteArray PendingDigits;
    QByteArray CallInfo;
};

// Payload of server messages 7 (request) and 107 (result).
struct TTakeRecord
{
    static constexpr int kSize = 35;
    static constexpr int kShortSize = 17;
    static constexpr int32_t kClass = 18;

    int32_t node = -1;
    uint8_t mode = 0;
    int32_t owner = -1;
    int32_t cause = 0;
    int32_t info = 0;
    int32_t recordClass = kClass;
    int32_t paramA = -1;
    int32_t paramB = -1;

    QByteArray Pack() const;
    // Reads the full form, or the 17-byte short form completed with class 18 and both params -1.
    // Returns false when fewer than 17 bytes are given.
    static bool Parse(QByteArrayView bytes, TTakeRecord& out);
};
