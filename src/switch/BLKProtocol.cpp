#include "BLKProtocol.h"

#include "BLKTypes.h"
#include "HardwareNames.h"
#include "IntBytes.h"

#include <algorithm>

namespace hwcmd {
namespace {

QByteArray Command(uint8_t code, int32_t node)
{
    QByteArray out;
    out += char(hw::smCommand);
    out += char(code);
    out += IntBytes(node);
    return out;
}

QByteArray Command(uint8_t code, int32_t first, int32_t second)
{
    return Command(code, first) + IntBytes(second);
}

} // namespace

QByteArray Seizure(int32_t node)
{
    return Command(hw::cmSeizure, node);
}

QByteArray Connect(int32_t first, int32_t second, std::optional<uint8_t> flag)
{
    QByteArray out = Command(hw::cmConnect, first, second);
    if (flag)
        out += char(*flag);
    return out;
}

QByteArray Disconnect(int32_t node, std::optional<uint8_t> cause)
{
    QByteArray out = Command(hw::cmDisconnect, node);
    if (cause)
        out += char(*cause);
    return out;
}

QByteArray Hold(int32_t node)
{
    return Command(hw::cmHold, node);
}

QByteArray RepeatCall(int32_t node)
{
    return Command(hw::cmRepeatCall, node);
}

QByteArray StoreNumber(int32_t node, QByteArrayView codedDigits)
{
    return Command(hw::cmStoreNumber, node) + codedDigits.toByteArray();
}

QByteArray Free(int32_t node, uint8_t value)
{
    return Command(hw::cmFree, node) + char(value);
}

QByteArray OperConnect(int32_t headset, std::optional<int32_t> node, bool withFlag)
{
    QByteArray out = Command(hw::cmOperConnect, headset);
    if (node) {
        out += IntBytes(*node);
        if (withFlag)
            out += char(1);
    }
    return out;
}

QByteArray SpeechGain(int32_t node, uint16_t mic, uint16_t phone)
{
    QByteArray out = Command(hw::cmSpeechGain, node);
    out += char(mic >> 8);
    out += char(mic & 0xFF);
    out += char(phone >> 8);
    out += char(phone & 0xFF);
    return out;
}

QByteArray CreateConference(int32_t headset, int32_t tag)
{
    return Command(hw::cmCreateConference, headset, tag);
}

QByteArray DestroyConference(int32_t conference)
{
    return Command(hw::cmDestroyConference, conference);
}

QByteArray AddNodeToConference(int32_t conference, int32_t node)
{
    return Command(hw::cmAddNodeToConference, conference, node);
}

QByteArray AddNodeToConferenceIn(int32_t conference, int32_t node)
{
    return Command(hw::cmAddNodeToConferenceIn, conference, node);
}

QByteArray RemoveNodeFromConference(int32_t conference, int32_t node)
{
    return Command(hw::cmRemoveNodeFromConference, conference, node);
}

QByteArray ConnectVoice(int32_t node, uint8_t keep, QByteArrayView text)
{
    return Command(hw::cmConnectVoice, node) + char(keep) + text.toByteArray();
}

QByteArray GetNodeStatus(int32_t node)
{
    return Command(hw::cmGetNodeStatus, node);
}

QByteArray ModemOperation(int32_t node, uint8_t value, QByteArrayView data)
{
    return Command(hw::cmModemOperation, node) + char(value) + data.toByteArray();
}

QByteArray TakeRequest(QByteArrayView takeRecord)
{
    return char(hw::smTakeRequest) + takeRecord.toByteArray();
}

QByteArray Resync()
{
    return QByteArray(1, char(hw::smResync));
}

QByteArray EndIntercom()
{
    return QByteArray("\x1C\x03\x00", 3);
}

QByteArray ServiceNotify(uint8_t variant, int32_t node)
{
    QByteArray out;
    out += char(hw::smServiceNotify);
    out += IntBytes(10000);
    out += 'm';
    out += char(variant);
    out += IntBytes(node);
    return out;
}

} // namespace hwcmd

namespace digits {
namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

constexpr uint8_t kRawStar = '*';
constexpr uint8_t kRawHash = '#';

} // namespace

QByteArray Code(QByteArrayView text)
{
    QByteArray out;
    bool escape = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '1' && c <= '9') {
            out += char(c - '0');
        } else if (c == '0') {
            out += char(escape ? 10 : 0);
        } else if (HexValue(c) >= 10) {
            out += char(HexValue(c));
        } else if (c == '*') {
            out += char(11);
        } else if (c == '#') {
            out += char(12);
        } else if (c == 'G' || c == 'g') {
            const int n = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            if (n >= 0)
                ++i;
            out += char(128 + std::max(n, 0));
        } else if (c == '/' || c == '\\') {
            int value = -1;
            for (int k = 0; k < 2 && i + 1 < text.size() && HexValue(text[i + 1]) >= 0; ++k) {
                value = (value < 0 ? 0 : value * 16) + HexValue(text[i + 1]);
                ++i;
            }
            if (value < 0)
                continue;
            out += char(value);
            if (value == kRawStar)
                escape = true;
            else if (value == kRawHash)
                escape = false;
        }
    }
    return out;
}

QByteArray DialPrefix(uint32_t category, int32_t extra, bool percentMode)
{
    QByteArray out;
    if (percentMode) {
        if (category != 255) {
            out += '%';
            out += char(category & 0xFF);
        }
    } else if (category <= 15) {
        out += char(0x40 + category);
    } else if (category <= 31) {
        out += char(category + 160);
    }
    if (extra >= 0) {
        out += char(0x50 + ((extra >> 4) & 0x0F));
        out += char(0x50 + (extra & 0x0F));
    }
    return out;
}

QByteArray InCallCodes(QByteArrayView text, QByteArray* restAfterPause)
{
    QByteArray out;
    if (restAfterPause)
        restAfterPause->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '1' && c <= '9')
            out += char(17 + (c - '1'));
        else if (c == '0')
            out += char(26);
        else if (c == '*')
            out += char(27);
        else if (c == '#')
            out += char(28);
        else if (c == 'A')
            out += char(29);
        else if (c == 'B')
            out += char(30);
        else if (c == 'C')
            out += char(31);
        else if (c == 'D')
            out += char(16);
        else if (c == 'F')
            out += char(32);
        else if (c == '.') {
            if (restAfterPause)
                *restAfterPause = Tail(text, i + 1);
            break;
        }
    }
    return out;
}

QByteArray DecodeCaller(QByteArrayView coded)
{
    QByteArray out;
    bool raw = false;
    for (const char ch : coded) {
        auto b = static_cast<uint8_t>(ch);
        if (raw) {
            if (b == 0)
                raw = false;
            else
                out += char(b);
            continue;
        }
        if (b >= 240) {
            raw = true;
            continue;
        }
        if (b >= 16 && b <= 29)
            b -= 16;
        else if (b == 30 || b == 31)
            b -= 19;
        if (b <= 9)
            out += char('0' + b);
        else if (b == 10)
            out += '0';
        else if (b <= 15)
            out += char('B' + (b - 11));
    }
    return out;
}

int32_t DialTimeout(QByteArrayView coded, bool computed)
{
    constexpr int32_t kFixed = 12000;
    if (!computed)
        return kFixed;
    int32_t timeout = 2000;
    bool afterRawStar = false;
    for (const char ch : coded) {
        const auto b = static_cast<uint8_t>(ch);
        if (b == kRawStar)
            afterRawStar = true;
        else if (b == kRawHash)
            afterRawStar = false;
        if (b < 16)
            timeout += afterRawStar ? 400 : 4000;
        else if (b >= 128 && b <= 143)
            timeout += (b - 128) * 1000;
    }
    return std::max(timeout, kFixed);
}

} // namespace digits

namespace hwmsg {

bool LengthOk(QByteArrayView packet)
{
    const qsizetype length = packet.size();
    if (length <= 1)
        return false;
    const qsizetype rest = length - 1;
    switch (static_cast<uint8_t>(packet[1])) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
    case 16:
    case 207:
        return rest > 4;
    case 9:
        return rest > 8;
    case 15:
    case 18:
    case 32:
        return rest > 5;
    case 67:
        return rest > 9;
    default:
        return true;
    }
}

} // namespace hwmsg
