/*
 * Translates between the byte messages of the client link and C++ values. decodeFrame cuts one
 * length-prefixed frame from a buffer and unpackEnvelope takes the message out of an envelope;
 * encodeFrame and packEnvelope do the reverse. The parse, read and decode functions pick fields
 * out of bytes, and the make functions build the server's messages. The describe functions give a
 * message as one line of text and use the same offsets as the make functions, so a change of
 * layout has to be made in both. Nothing here keeps state between calls.
 */
#include "SimProtocol.h"

#include "Cp1251.h"
#include "IntBytes.h"

#include <QStringView>

#include <array>
#include <cstring>

namespace talvsim {
namespace {

// One row of the lookup tables below. The name is a string literal, so a row owns nothing and the
// tables can be constexpr.
struct CodeName {
    uint8_t code;
    const char* name;
};

// Names for the first byte of a message from a client. A code without a row is still described, as
// "code N".
constexpr CodeName kClientMessages[] = {
    {out::Register, "outRegister"},         {out::Startup, "outStartup"},
    {out::TakeRequest, "outTakeRequest"},   {out::HardwareCommand, "outHardwareCommand"},
    {out::Resync, "outResync"},             {out::Control, "outControl"},
    {out::Intercom, "outIntercom"},         {out::Recording, "outRecording"},
    {out::KeyEvent, "outKeyEvent"},         {out::ChannelOp44, "outChannelOperation44"},
    {out::IntercomOpened, "outIntercomOpened"}, {out::PresenceReply, "outPresenceReply"},
    {out::ChannelOp46, "outChannelOperation46"},
};

constexpr CodeName kServerMessages[] = {
    {in::PresenceQuery, "inPresenceQuery"},     {in::NodeConfig, "inNodeConfig"},
    {in::Beep, "inBeep"},                       {in::RegistrationResult, "inRegistrationResult"},
    {in::TakeResult, "inTakeResult"},           {in::HardwareMessage, "inHardwareMessage"},
    {in::OwnerTable, "inOwnerTable"},           {in::BlkLinkState, "inBlkLinkState"},
    {in::ControlReply, "inControlReply"},       {in::IntercomState, "inIntercomState"},
    {in::ActiveWorkstations, "inActiveWorkstations"}, {in::ServerInfo, "inServerInfo"},
};

// Names for the second byte of outHardwareCommand. The numbering has gaps, 7 for one, so a row's
// position says nothing about its code and the table has to be searched.
constexpr CodeName kCommands[] = {
    {1, "cmSeizure"}, {2, "cmConnect"}, {3, "cmDisconnect"}, {4, "cmHold"}, {5, "cmRepeatCall"},
    {6, "cmStoreNumber"}, {8, "cmFree"}, {9, "cmLockIncomingCall"}, {10, "cmOperConnect"},
    {11, "cmSpeechGain"}, {12, "cmBlocking"}, {16, "cmCreateConference"},
    {17, "cmDestroyConference"}, {18, "cmGetConferenceInfo"}, {19, "cmAddNodeToConference"},
    {20, "cmAddNodeToConferenceIn"}, {21, "cmRemoveNodeFromConference"}, {22, "cmConnectVoice"},
    {23, "cmSetupVoiceSystem"}, {24, "cmGetNodeInfo"}, {25, "cmGetNodeStatus"}, {26, "cmGetReady"},
    {27, "cmGetVersion"}, {28, "cmGetVoices"}, {31, "cmSetAccessMode"}, {32, "cmModemOperation"},
    {43, "cmTransitDirection"}, {64, "cmGetPortData"}, {65, "cmSetPortData"},
    {66, "cmTechSupport"}, {67, "cmNodeParams"}, {68, "cmConnectMatrix"},
    {69, "cmDisconnectMatrix"}, {70, "cmGetSignalLevel"}, {71, "cmSetAON"},
    {72, "cmRecorderSetup"}, {73, "cmRecordedVoice"}, {74, "cmStopVoice"}, {75, "cmPlayVoice"},
    {76, "cmWriteVoice"}, {77, "cmAllocateVoice"}, {78, "cmEraseVoiceData"},
    {79, "cmCopyVoiceToRAM"}, {80, "cmReadVoice"}, {81, "cmGeneratorParams"}, {82, "cmDSP_Params"},
    {83, "cmGetHrdInfo"}, {84, "cmGetDSP_Params"}, {85, "cmSetClockSource"}, {86, "cmSetNodeType"},
    {87, "cmFixNodesCfg"}, {88, "cmGetFlashInfo"}, {89, "cmSetFlashPointer"},
    {90, "cmPutFlashData"}, {91, "cmGetFlashData"}, {92, "cmEraseFlashData"},
    {93, "cmReadVoiceBlock"}, {94, "cmRestartProgram"}, {95, "cmEnterToLoader"},
    {96, "cmGetSerialInfo"}, {97, "cmCPUConfig"}, {98, "cmCreateNumberGroup"},
    {99, "cmAddNumberRange"}, {100, "cmReplaceNumberRange"}, {101, "cmCleanNumbersGroup"},
    {102, "cmSetPermConnection"}, {103, "cmStartMacroRecord"}, {104, "cmStopMacroRecord"},
    {105, "cmEraseMacro"}, {106, "cmGetMacroCommand"}, {108, "cmEraseConfig"},
    {110, "cmRecordCommand"}, {111, "cmTransitPool"}, {112, "cmLinkConfig"}, {113, "cmLinkState"},
    {114, "cmHDLC"}, {115, "cmRouteConfig"}, {116, "cmLogSetting"}, {117, "cmAttachMVIP"},
    {118, "cmDetachMVIP"}, {119, "cmUserDataSetting"}, {120, "cmAddToConfEx"},
    {121, "cmGenerateToneSequence"}, {122, "cmResourceBlockOperation"}, {125, "cmISDNLinkConfig"},
    {126, "cmISDNLinkState"}, {128, "cmGetData"}, {129, "cmWriteWord"}, {130, "cmWriteByte"},
    {131, "cmGetDSPData"}, {132, "cmWriteDSPWordDm"}, {133, "cmWriteDSPWordPm"},
    {134, "cmResetDSP"}, {135, "cmGetMatrData"}, {136, "cmWriteMatrData"}, {137, "cmReadMatr"},
    {138, "cmResetMatr"}, {139, "cmActivateMatr"}, {140, "cmSetBaudRate"}, {144, "cmReadMux"},
    {159, "cmMPIQuery"}, {160, "cmGetPortDataEx"}, {161, "cmSetPortDataEx"},
    {162, "cmWriteFramer"}, {163, "cmReadFramer"}, {165, "cmDspWritePrgBuf"}, {166, "cmDSPStart"},
    {176, "cmResetCodecs"}, {178, "cmQslacTest"}, {179, "cmTestSDRAM"}, {180, "cmInitGsm"},
    {181, "cmInitHDLCChannel"}, {182, "cmTransmitHDLCMessage"}, {184, "cmReadMPI"},
    {185, "cmWriteMPI"}, {186, "cmSetTimer"}, {187, "cmResetTimer"}, {192, "cmRxOverflow"},
    {193, "cmTxOverflow"}, {194, "cmLostSU"}, {195, "cmInvalidSQ"}, {196, "cmLostSrvSU"},
    {197, "cmReplaceSU"}, {198, "cmInteruptSU"}, {199, "cmRxEmpty"}, {200, "cmTxEmpty"},
    {201, "cmRQInvalidID"}, {206, "cmTakeNode"},
};

// Names for the second byte of inHardwareMessage. The numbers overlap those of the commands but
// can mean something else: 5 is cmRepeatCall there and msAnswer here.
constexpr CodeName kHardwareMessages[] = {
    {0, "msOffline"}, {1, "msNumber"}, {2, "msOnline"}, {3, "msCall"}, {4, "msFree"},
    {5, "msAnswer"}, {6, "msBusy"}, {7, "msWaitReset"}, {8, "msReadyForNum"}, {9, "msConnected"},
    {10, "msOperConnected"}, {11, "msAON"}, {12, "msBlocking"}, {15, "msLineError"},
    {16, "msConferenceInfo"}, {17, "msCheckTalkSlot"}, {18, "msVoiceOperation"},
    {19, "msVoicesInSystem"}, {20, "msCallInfo"}, {21, "msIncomingCallLocked"},
    {23, "msVoiceData"}, {24, "msNodeInfo"}, {26, "msReady"}, {27, "msMainProgramRun"},
    {28, "msLoaderRun"}, {29, "msNodesInSystem"}, {30, "msHardError"},
    {31, "msCommandNotComplete"}, {32, "msModemOperation"}, {40, "msPermLocked"},
    {41, "msPermUnLocked"}, {43, "msTransitDirection"}, {64, "msPortData"},
    {66, "msTechSupport_Event"}, {67, "msNodeParams"}, {68, "msMatrixConnected"},
    {69, "msMatrixDisConnected"}, {70, "msSignalLevel"}, {72, "msRecorderReady"},
    {73, "msVoiceRecorded"}, {77, "msVoiceAllocated"}, {78, "msVoiceDataErased"},
    {80, "msHrdInfoEx"}, {81, "msGeneratorParams"}, {82, "msDSP_Params"}, {83, "msHrdInfo"},
    {84, "msDSPProgs"}, {85, "msClockSource"}, {88, "msFlashInfo"}, {89, "msFlashPointer"},
    {90, "msFlashDataAlloc"}, {91, "msFlashData"}, {92, "msFlashErased"}, {93, "msFlashFixed"},
    {94, "msNodesCfgFixed"}, {97, "msCPUConfig"}, {98, "msNumberGroupInfo"}, {99, "msNumberRange"},
    {102, "msPermConnection"}, {104, "msMacroRecordInfo"}, {106, "msMacroCommand"},
    {108, "msEraseConfig"}, {111, "msTransitPool"}, {112, "msLinkConfig"}, {113, "msLinkState"},
    {114, "msHDLC"}, {115, "msRouteConfig"}, {116, "msLogSetting"}, {117, "msAttachedMVIP"},
    {118, "msAttachedMVIPError"}, {119, "msDetachedMVIP"}, {121, "msGenerateToneSequenceStatus"},
    {122, "msResourceBlockOperation"}, {123, "msClockState"}, {125, "msISDNLinkConfig"},
    {126, "msISDNLinkState"}, {128, "msDump"}, {131, "msDSPDump"}, {132, "msTechInternal"},
    {137, "msMatrValue"}, {139, "msMatrState"}, {140, "msDSPResourceInfo"}, {141, "msTime"},
    {144, "msMuxData"}, {145, "msHardUnderLoader"}, {159, "msMPIQueryResult"},
    {160, "msPortDataEx"}, {161, "msPortWritten"}, {163, "msFramerData"}, {164, "msFramerInt"},
    {166, "msDSPPrgBufWritten"}, {168, "msDebugUnderLoader"}, {178, "msQslacTest"},
    {179, "msTestSDRAMResult"}, {181, "msHDLCChannelInit"}, {182, "msHDLCMsgPut"},
    {183, "msHDLCMessage"}, {184, "msMPIData"}, {186, "msTimerSet"}, {187, "msTimerReset"},
    {188, "msTimerEvent"}, {192, "msRxOverflow"}, {193, "msTxOverflow"}, {194, "msLostSU"},
    {195, "msInvalidSQ"}, {196, "msLostSrvSU"}, {197, "msReplaceSU"}, {198, "msInteruptSU"},
    {199, "msRxEmpty"}, {200, "msTxEmpty"}, {201, "msRQInvalidID"}, {206, "msTakeNode"},
    {207, "msNoTransite"},
};

// Taking the table by reference to an array lets the compiler deduce its length, so a new row
// needs no count changed. A linear search returns the first match, and an unknown code gives an
// empty string, which nameOrNumber relies on.
template <size_t N>
QString nameOf(const CodeName (&table)[N], uint8_t code)
{
    for (const CodeName& entry : table)
        if (entry.code == code)
            return QString::fromLatin1(entry.name);
    return {};
}

// Code 7 has no row in kCommands, so as a command it comes out as "code 7".
QString nameOrNumber(const QString& name, uint8_t code)
{
    return name.isEmpty() ? QStringLiteral("code %1").arg(code) : name;
}

// In place, without a temporary: the owner table alone takes 7680 of them.
void putInt(QByteArray& bytes, qsizetype offset, int32_t value)
{
    // There is no bounds check: the caller has to size the array for offset + 4 bytes beforehand.
    char* at = bytes.data() + offset;
    // Shifting an unsigned copy keeps the bit pattern of negative numbers. The low byte goes
    // first: 1000 (0x3E8) becomes E8 03 00 00 and -1 becomes FF FF FF FF.
    const uint32_t v = uint32_t(value);
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xFF);
}

// A text field padded with zero bytes; the Windows-1251 text is cut to the field.
void putText(QByteArray& bytes, qsizetype offset, qsizetype size, const QString& text)
{
    // The padding is not written here: it is the zero fill the caller gave the array. A text that
    // takes up the whole field leaves no zero at its end, which readText allows for.
    const QByteArray b = cp1251::encode(text).left(size);
    std::memcpy(bytes.data() + offset, b.constData(), size_t(b.size()));
}

// Length-prefixed string of the node configuration.
void putShortString(QByteArray& bytes, qsizetype offset, const QString& text)
{
    // One byte of the field goes to the length, hence the - 1. The length counts encoded
    // Windows-1251 bytes, taken after the cut, so it agrees with what is copied.
    const QByteArray b = cp1251::encode(text).left(kNodeNameField - 1);
    bytes[offset] = char(b.size());
    std::memcpy(bytes.data() + offset + 1, b.constData(), size_t(b.size()));
}

// Reads a field written by putText. The text ends at the first zero byte or, without one, at the
// end of the field. Blanks around it are trimmed, so they do not survive a round trip. The caller
// has to check that offset + size lies inside the bytes.
QString readText(QByteArrayView bytes, qsizetype offset, qsizetype size)
{
    QByteArrayView field = bytes.sliced(offset, size);
    const qsizetype zero = field.indexOf('\0');
    if (zero >= 0)
        field = field.first(zero);
    return cp1251::decode(field).trimmed();
}

QString readShortString(QByteArrayView bytes, qsizetype offset)
{
    // The length byte comes from the message, so it is cut to what the field can hold; 255 would
    // otherwise read into the fields behind it. The cast to uint8_t keeps lengths from 128 up from
    // turning negative where char is signed.
    const int length = std::min<int>(uint8_t(bytes[offset]), kNodeNameField - 1);
    return cp1251::decode(bytes.sliced(offset + 1, length));
}

// Lengths and offsets are read as unsigned, so FF FF FF FF is a huge number that fails the upper
// limit checks instead of -1, which would slip under them.
uint32_t readUint32(QByteArrayView bytes, qsizetype offset)
{
    return uint32_t(ReadIntBytes(bytes, offset));
}

} // namespace

// The four lookups are separate because the same number has a different name in each table: 1 is
// cmSeizure as a command and msNumber as a hardware message.
QString clientMessageName(uint8_t code) { return nameOf(kClientMessages, code); }
QString serverMessageName(uint8_t code) { return nameOf(kServerMessages, code); }
QString commandName(uint8_t code) { return nameOf(kCommands, code); }
QString hardwareMessageName(uint8_t code) { return nameOf(kHardwareMessages, code); }

// ---- framing ------------------------------------------------------------------------------

FrameResult decodeFrame(QByteArrayView buffer)
{
    // While the header or part of the payload has yet to arrive, the result goes back just as it
    // was constructed, with no bytes used. The caller can keep its buffer and ask again when more
    // bytes are in.
    FrameResult result;
    if (buffer.size() < kFrameHeaderSize)
        return result;
    const uint32_t length = readUint32(buffer, 0);
    // Checked before the wait for the payload, so an absurd length is reported as soon as the
    // header is there and the buffer does not grow towards it.
    if (length > kMaxFrame) {
        result.status = FrameStatus::TooLong;
        return result;
    }
    // Added in 64 bits, so the sum of header and length cannot wrap around.
    if (uint64_t(buffer.size()) < uint64_t(kFrameHeaderSize) + length)
        return result;
    result.status = FrameStatus::Frame;
    // The number of bytes to drop from the front of the buffer before looking for the next frame.
    // A length of 0 is a valid frame with an empty payload and uses up just the header.
    result.used = kFrameHeaderSize + qsizetype(length);
    // The payload is a view into the caller's buffer, not a copy. It has to be handled or copied
    // before those bytes are removed or the buffer changes.
    result.payload = buffer.sliced(kFrameHeaderSize, qsizetype(length));
    return result;
}

QByteArray encodeFrame(QByteArrayView payload)
{
    // The length counts the payload alone, not the header itself, as decodeFrame expects. The size
    // is not checked here; a payload longer than kMaxFrame would be refused by decodeFrame as
    // TooLong.
    QByteArray frame = IntBytes(int32_t(uint32_t(payload.size())));
    frame.append(payload);
    return frame;
}

// ---- envelope ------------------------------------------------------------------------------

Envelope unpackEnvelope(QByteArrayView bytes)
{
    // The header holds the code at byte 4 and the offset of a block at byte 8. The block starts
    // with its own length word, and the message follows. The word at byte 0 is not looked at.
    // Input shorter than the header returns the envelope as constructed.
    Envelope envelope;
    if (bytes.size() < kEnvelopeHeaderSize)
        return envelope;
    // Read before the block is checked, so the code is also available with NoBlock and BadBlock.
    envelope.code = readUint32(bytes, 4);
    const uint32_t offset = readUint32(bytes, 8);
    // An offset at or past the end means that the envelope carries no block, which is told apart
    // from a block that is there but damaged.
    if (offset >= uint64_t(bytes.size())) {
        envelope.status = EnvelopeStatus::NoBlock;
        return envelope;
    }
    // Our clients always place the block right after the header; a block overlapping the
    // header or without room for its length word is a broken envelope.
    if (offset < uint32_t(kEnvelopeHeaderSize) || uint64_t(offset) + 4 > uint64_t(bytes.size())) {
        envelope.status = EnvelopeStatus::BadBlock;
        return envelope;
    }
    const uint32_t blockLength = readUint32(bytes, offset);
    // The block's length includes its own four bytes: a message of 10 bytes has a length of 14.
    // Anything below 4 would make the subtraction further down wrap around. Bytes behind the block
    // are allowed and ignored.
    if (blockLength < 4 || uint64_t(offset) + blockLength > uint64_t(bytes.size())) {
        envelope.status = EnvelopeStatus::BadBlock;
        return envelope;
    }
    envelope.status = EnvelopeStatus::Ok;
    // Copied, so unlike the payload of decodeFrame the message outlives the bytes it came from.
    envelope.message = bytes.sliced(offset + 4, blockLength - 4).toByteArray();
    return envelope;
}

// Writes what unpackEnvelope reads. The word at byte 0 is the size of the whole envelope, while
// the block's word counts itself and the message. The message is appended at kEnvelopeMin and
// looked for four bytes after kEnvelopeHeaderSize, so the two constants have to stay four apart.
QByteArray packEnvelope(uint32_t code, QByteArrayView message)
{
    QByteArray bytes(kEnvelopeMin, '\0');
    putInt(bytes, 0, int32_t(kEnvelopeMin + message.size()));
    putInt(bytes, 4, int32_t(code));
    putInt(bytes, 8, kEnvelopeHeaderSize);
    putInt(bytes, kEnvelopeHeaderSize, int32_t(4 + message.size()));
    bytes.append(message);
    return bytes;
}

// ---- versions ------------------------------------------------------------------------------

std::optional<uint32_t> parseVersion(const QString& text)
{
    // Exactly three parts are needed: "2.10" is refused, and so is "2..7", since an empty part is
    // no number.
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 3)
        return std::nullopt;
    bool ok[3];
    const uint major = parts[0].toUInt(&ok[0]);
    const uint minor = parts[1].toUInt(&ok[1]);
    const uint build = parts[2].toUInt(&ok[2]);
    // Each part has to fit its bits in the packed number, 8, 16 and 8; a larger one would spill
    // into its neighbour.
    if (!ok[0] || !ok[1] || !ok[2] || major > 0xFF || minor > 0xFFFF || build > 0xFF)
        return std::nullopt;
    // "2.10.7" becomes 0x02000A07. With the major number in the top bits, packed versions compare
    // as plain integers in the right order.
    return (major << 24) | (minor << 8) | build;
}

// The reverse of parseVersion: 0x02000A07 gives "2.10.7". Leading zeros in the original text are
// lost, so "1.02.3" comes back as "1.2.3".
QString versionText(uint32_t version)
{
    return QStringLiteral("%1.%2.%3").arg(version >> 24).arg((version >> 8) & 0xFFFF).arg(version & 0xFF);
}

// ---- registration --------------------------------------------------------------------------

std::optional<QStringList> splitCommaTextStrict(QStringView text)
{
    // Blanks are the characters 1 to 32. A zero character is not one of them, yet it also ends a
    // bare item, so outside quotes it makes the whole text invalid.
    auto isBlank = [](QChar c) { return c.unicode() >= 1 && c.unicode() <= ' '; };
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    while (p < n && isBlank(text[p]))
        ++p;
    // Empty or blank text is a valid list without items, not a list of one empty item.
    if (p == n)
        return items;
    for (;;) {
        QString item;
        // A quoted item may hold commas and blanks, which are taken over as they are. Quoting
        // counts just at the start of an item.
        if (p < n && text[p] == u'"') {
            ++p;
            bool closed = false;
            while (p < n) {
                if (text[p] == u'"') {
                    // Two quotes in a row inside a quoted item stand for one: "a""b" gives a"b.
                    // This has to be tested before a single quote is taken as the closing one.
                    if (p + 1 < n && text[p + 1] == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    closed = true;
                    break;
                }
                item += text[p++];
            }
            // The text ran out before the closing quote. The whole list is refused, not just this
            // item.
            if (!closed)
                return std::nullopt;
        } else {
            const qsizetype start = p;
            // A bare item ends at a comma or blank and may be empty, so a,,b gives three items
            // with an empty one in the middle.
            while (p < n && text[p].unicode() > ' ' && text[p] != u',') {
                // A quote in the middle of a bare item, as in ab"c, is an error and not part of
                // the text.
                if (text[p] == u'"')
                    return std::nullopt;
                ++p;
            }
            item = text.mid(start, p - start).toString();
        }
        items << item;
        while (p < n && isBlank(text[p]))
            ++p;
        if (p == n)
            return items;
        if (text[p] != u',')
            return std::nullopt; // something glued to a quoted item, or a blank inside a bare one
        ++p;
        while (p < n && isBlank(text[p]))
            ++p;
        // A comma at the end announces one more item, an empty one: "a," gives two items. This
        // matters to parseRegistration, which counts them.
        if (p == n) {
            items << QString();
            return items;
        }
    }
}

RegistrationParse parseRegistration(QByteArrayView text)
{
    // Accepts two layouts: a full form of Name=value items and a short form of four bare values.
    // On an error the value may be partly filled, so callers have to look at error first.
    RegistrationParse result;
    const std::optional<QStringList> items = splitCommaTextStrict(cp1251::decode(text));
    if (!items) {
        result.error = RegistrationError::BrokenQuoting;
        return result;
    }
    Registration& r = result.value;
    // The first item decides the form. Text that starts with another name, even a known one such
    // as NewOper=, is judged as the short form.
    if (!items->isEmpty() && items->first().startsWith(QStringLiteral("ServiceType="))) {
        r.fullForm = true;
        static const char* const kNames[] = {"ServiceType", "NewOper", "OldOper", "ServiceVer", "Password", "TimeMoment"};
        QString* const fields[] = {&r.serviceType, &r.newOper, &r.oldOper, &r.serviceVer, &r.password, &r.timeMoment};
        int next = 0; // the items come in this order, each at most once
        for (const QString& item : *items) {
            const qsizetype eq = item.indexOf(u'=');
            // Refuses an item without "=" and one with nothing in front of it.
            if (eq <= 0) {
                result.error = RegistrationError::BadLayout;
                return result;
            }
            // The first "=" splits the item, so a value, such as a password, may contain more of
            // them.
            const QString name = item.left(eq);
            // The search starts behind the last name found, so names may be left out but not
            // repeated or moved back. After ServiceType and NewOper next is 2; Password is found
            // at 4 and next becomes 5; an OldOper after that runs to 6 and is refused.
            int index = next;
            while (index < 6 && name != QLatin1String(kNames[index]))
                ++index;
            if (index == 6) {
                result.error = RegistrationError::BadLayout;
                return result;
            }
            *fields[index] = item.mid(eq + 1);
            next = index + 1;
        }
        // NewOper is the one name that must come with a value; the later ones may be missing and
        // then keep the value they were constructed with.
        if (r.newOper.isEmpty()) {
            result.error = RegistrationError::BadLayout;
            return result;
        }
        return result;
    }
    // The short form has no names, so position alone gives the meaning and the count has to be
    // exact. A missing old operator or password still needs its comma; the second item must not be
    // empty.
    if (items->size() != 4 || (*items)[1].isEmpty()) {
        result.error = RegistrationError::BadLayout;
        return result;
    }
    r.serviceType = (*items)[0];
    r.newOper = (*items)[1];
    r.oldOper = (*items)[2];
    r.password = (*items)[3];
    return result;
}

// ---- records --------------------------------------------------------------------------------

std::optional<TakeRecord> readTakeRecord(QByteArrayView record)
{
    // Takes the long form; a record of the short form gives nullopt. Extra bytes at the end are
    // ignored.
    if (record.size() < kTakeRecordSize)
        return std::nullopt;
    TakeRecord t;
    t.node = ReadIntBytes(record, 0);
    t.mode = uint8_t(record[4]);
    // The fields are packed: the mode takes one byte, so the integers from here on sit at odd
    // offsets and have to be read bytewise.
    t.owner = ReadIntBytes(record, 5);
    t.cause = ReadIntBytes(record, 9);
    t.info = ReadIntBytes(record, 13);
    t.klass = ReadIntBytes(record, 17);
    t.paramA = ReadIntBytes(record, 21);
    t.paramB = ReadIntBytes(record, 25);
    return t;
}

// Each field has a fixed place, and decodeRmtInfo reads the same offsets. The gaps at 59 to 80,
// 106 to 110 and 120 to 123 belong to no field here and go out as zeros.
QByteArray encodeRmtInfo(const RmtInfo& info)
{
    // The zero fill is needed, since putText writes just the characters and leaves the rest of its
    // field alone.
    QByteArray b(kRmtInfoSize, '\0');
    putInt(b, 0, info.Number);
    putInt(b, 4, info.OperatorNumber);
    putText(b, 8, 26, info.ServiceType);
    putText(b, 34, 25, info.OperatorName);
    putText(b, 81, 25, info.Address);
    putInt(b, 111, info.Status);
    b[115] = char(info.Recording);
    putInt(b, 116, info.IntercomPeer);
    b[124] = char(info.NoIntercom);
    return b;
}

RmtInfo decodeRmtInfo(QByteArrayView record)
{
    RmtInfo info;
    // A short record gives an RmtInfo as constructed, without an error, so a caller that must tell
    // the difference has to check the size itself.
    if (record.size() < kRmtInfoSize)
        return info;
    info.Number = ReadIntBytes(record, 0);
    info.OperatorNumber = ReadIntBytes(record, 4);
    info.ServiceType = readText(record, 8, 26);
    info.OperatorName = readText(record, 34, 25);
    info.Address = readText(record, 81, 25);
    info.Status = ReadIntBytes(record, 111);
    info.Recording = uint8_t(record[115]);
    info.IntercomPeer = ReadIntBytes(record, 116);
    info.NoIntercom = uint8_t(record[124]);
    return info;
}

// ---- messages the server sends ---------------------------------------------------------------

QByteArray makeRegistrationResult(int32_t code, uint32_t serverVersion, int32_t operatorNumber,
                                  int32_t workstation, int32_t headsetNode)
{
    // Most of this message stays zero: it has a fixed size, with the code at 1, the version at 17
    // and three integers from 2065 on. describeServerMessage uses the same offsets.
    QByteArray m(kRegistrationResultSize, '\0');
    m[0] = char(in::RegistrationResult);
    putInt(m, 1, code);
    putInt(m, 17, int32_t(serverVersion));
    putInt(m, 2065, operatorNumber);
    putInt(m, 2069, workstation);
    putInt(m, 2073, headsetNode);
    return m;
}

QByteArray makeServerInfo(uint8_t kind, uint32_t serverVersion)
{
    QByteArray m(kServerInfoMessageSize, '\0');
    m[0] = char(in::ServerInfo);
    m[1] = char(kind);
    putInt(m, 2, int32_t(serverVersion));
    return m;
}

QByteArray makeNodeConfig(int32_t node, const QString& typeName, const QString& dirName,
                          uint32_t lineOptions)
{
    QByteArray m(1 + kNodeConfigSize, '\0');
    m[0] = char(in::NodeConfig);
    putInt(m, 1, node);
    // The offset constants count from the start of the configuration record; the 1 added to each
    // is the message code in front of it.
    putShortString(m, 1 + kNodeTypeNameOffset, typeName);
    putShortString(m, 1 + kNodeDirNameOffset, dirName);
    putInt(m, 1 + kNodeLineOptionsOffset, int32_t(lineOptions));
    return m;
}

QByteArray makeTakeResult(const TakeRecord& r, bool shortForm)
{
    // The record's fields sit one byte further on than in readTakeRecord, because of the message
    // code: the owner is at 6 instead of 5.
    QByteArray m(1 + (shortForm ? kTakeRecordShortSize : kTakeRecordSize), '\0');
    m[0] = char(in::TakeResult);
    putInt(m, 1, r.node);
    m[5] = char(r.mode);
    putInt(m, 6, r.owner);
    putInt(m, 10, r.cause);
    putInt(m, 14, r.info);
    // The short form ends with info. Its array has no room for these three fields, so writing them
    // would run past the end.
    if (!shortForm) {
        putInt(m, 18, r.klass);
        putInt(m, 22, r.paramA);
        putInt(m, 26, r.paramB);
    }
    return m;
}

// Six bytes go before the data: the message code, the hardware code and four for the node.
// describeServerMessage takes the data from byte 6 accordingly.
QByteArray makeHardwareMessage(uint8_t msCode, int32_t node, QByteArrayView data)
{
    QByteArray m;
    m.append(char(in::HardwareMessage));
    m.append(char(msCode));
    m.append(IntBytes(node));
    m.append(data);
    return m;
}

QByteArray makeOwnerTable(const std::vector<int32_t>& owners)
{
    QByteArray m(kOwnerTableSize, '\0');
    m[0] = char(in::OwnerTable);
    // Entries start at byte 4, with bytes 1 to 3 left zero, so node 10 sits at 44. Nodes beyond
    // the end of the list are sent as -1, nobody's, and owners beyond kNodeCount are left out; an
    // empty list therefore gives a table with no node held.
    for (int32_t node = 0; node < kNodeCount; ++node)
        putInt(m, 4 + 4 * node, size_t(node) < owners.size() ? owners[size_t(node)] : -1);
    return m;
}

QByteArray makeLinkState(bool up)
{
    QByteArray m(2, '\0');
    m[0] = char(in::BlkLinkState);
    m[1] = char(up ? 1 : 0);
    return m;
}

QByteArray makeControlReply(int32_t workstation, int32_t result, std::optional<int32_t> otherSupervisor)
{
    QByteArray m;
    m.append(char(in::ControlReply));
    m.append(IntBytes(workstation));
    m.append(IntBytes(result));
    // The fourth field is left out altogether when there is no other supervisor. A reader tells by
    // the length: 9 bytes without it, 13 with it.
    if (otherSupervisor)
        m.append(IntBytes(*otherSupervisor));
    return m;
}

QByteArray makeIntercomState(int32_t workstation, int32_t peer)
{
    QByteArray m(3, '\0');
    m[0] = char(in::IntercomState);
    // Both numbers travel as one signed byte, so they have to stay within -128 to 127; 200 would
    // arrive as -56.
    m[1] = char(int8_t(workstation));
    m[2] = char(int8_t(peer));
    return m;
}

QByteArray makeActiveWorkstations(const std::vector<RmtInfo>& list)
{
    QByteArray m;
    // The message carries no record count; a reader works it out from the length, which relies on
    // records of exactly kRmtInfoSize bytes. An empty list is sent as the code byte alone.
    m.reserve(1 + kRmtInfoSize * qsizetype(list.size()));
    m.append(char(in::ActiveWorkstations));
    for (const RmtInfo& info : list)
        m.append(encodeRmtInfo(info));
    return m;
}

QByteArray makePresenceQuery() { return QByteArray(1, char(in::PresenceQuery)); }
QByteArray makeBeep() { return QByteArray(1, char(in::Beep)); }

// ---- readable form --------------------------------------------------------------------------

QString hexBytes(QByteArrayView bytes, int limit)
{
    // At most limit bytes are shown, and the full size follows when some were cut: 100 bytes with
    // a limit of 32 give 32 pairs and "…(100 bytes)".
    QString text = QString::fromLatin1(bytes.first(std::min<qsizetype>(bytes.size(), limit)).toByteArray().toHex(' '));
    if (bytes.size() > limit)
        text += QStringLiteral(" …(%1 bytes)").arg(bytes.size());
    return text;
}

namespace {

QString describeRegistration(QByteArrayView text)
{
    // When parsing fails, just the length is reported. The text itself may contain a password and
    // must not end up in the description.
    const RegistrationParse parse = parseRegistration(text);
    if (parse.error == RegistrationError::BrokenQuoting)
        return QStringLiteral("outRegister: text with broken quoting (%1 bytes)").arg(text.size());
    if (parse.error == RegistrationError::BadLayout)
        return QStringLiteral("outRegister: text of unknown layout (%1 bytes)").arg(text.size());
    const Registration& r = parse.value;
    // An empty password stays empty, so the line still shows whether one was sent, but not what it
    // was.
    const QString password = r.password.isEmpty() ? QString() : QStringLiteral("***");
    if (!r.fullForm)
        return QStringLiteral("outRegister short: %1, %2, %3, %4").arg(r.serviceType, r.newOper, r.oldOper, password);
    // One arg() call with all the texts replaces the markers in a single pass. In a chain of
    // calls, a "%2" typed into a client's field would be taken for a marker.
    return QStringLiteral("outRegister full: ServiceType=%1 NewOper=%2 OldOper=%3 ServiceVer=%4 Password=%5 TimeMoment=%6")
        .arg(r.serviceType, r.newOper, r.oldOper, r.serviceVer, password, r.timeMoment);
}

QString describeHardwareCommand(QByteArrayView m)
{
    if (m.size() < 2)
        return QStringLiteral("outHardwareCommand: no command code");
    const uint8_t code = uint8_t(m[1]);
    QString text = QStringLiteral("outHardwareCommand %1").arg(nameOrNumber(commandName(code), code));
    // The node takes bytes 2 to 5 and arguments start at 6. A shorter command is described by its
    // name alone.
    if (m.size() >= 6)
        text += QStringLiteral(" node=%1").arg(ReadIntBytes(m, 2));
    if (m.size() > 6)
        text += QStringLiteral(" args=[%1]").arg(hexBytes(m.sliced(6)));
    return text;
}

} // namespace

QString describeClientMessage(QByteArrayView m)
{
    if (m.isEmpty())
        return QStringLiteral("empty message");
    const uint8_t code = uint8_t(m[0]);
    const QString name = nameOrNumber(clientMessageName(code), code);
    const qsizetype n = m.size();
    // Each case first checks that the message is long enough for what it reads. One that is too
    // short leaves the switch and gets the general form at the end, so a damaged message still
    // shows its bytes.
    switch (code) {
    case out::Register:
        return describeRegistration(m.sliced(1));
    case out::HardwareCommand:
        return describeHardwareCommand(m);
    case out::TakeRequest:
        if (n >= 1 + kTakeRecordSize) {
            // The optional can be dereferenced unchecked, because the length test above guarantees
            // a full record behind the code byte.
            const TakeRecord t = *readTakeRecord(m.sliced(1));
            return QStringLiteral("%1 node=%2 mode=%3 owner=%4 cause=%5 (%6 bytes)")
                .arg(name).arg(t.node).arg(t.mode).arg(t.owner).arg(t.cause).arg(n);
        }
        break;
    case out::Control:
        if (n >= 6)
            return QStringLiteral("%1 workstation=%2 mode=%3 (%4 bytes)").arg(name).arg(ReadIntBytes(m, 1)).arg(uint8_t(m[5])).arg(n);
        break;
    case out::Intercom:
        if (n >= 3) {
            static const char* const kSub[] = {"?", "call", "answer", "end"};
            // The sub-code indexes kSub, so values above 3 have to be caught before the lookup;
            // like 0 they show as "?".
            const uint8_t sub = uint8_t(m[1]);
            return QStringLiteral("%1 %2 workstation=%3 (%4 bytes)")
                .arg(name, QLatin1String(sub <= 3 ? kSub[sub] : "?")).arg(int8_t(m[2])).arg(n);
        }
        break;
    case out::Recording:
        if (n >= 5)
            return QStringLiteral("%1 workstation=%2 (%3 bytes)").arg(name).arg(ReadIntBytes(m, 1)).arg(n);
        break;
    case out::KeyEvent:
        // Four integers behind the code byte, at 1, 5, 9 and 13, make 17 bytes. The message number
        // and the key data go through uint32_t, so a set top bit prints as plain hex and not with
        // a minus sign.
        if (n >= 17)
            return QStringLiteral("%1 workstation=%2 message=0x%3 data=0x%4 key=%5")
                .arg(name).arg(ReadIntBytes(m, 1)).arg(uint32_t(ReadIntBytes(m, 5)), 0, 16)
                .arg(uint32_t(ReadIntBytes(m, 9)), 0, 16).arg(ReadIntBytes(m, 13));
        break;
    case out::PresenceReply:
        if (n >= 6)
            return QStringLiteral("%1 workstation byte=%2 operator=%3 (%4 bytes)").arg(name).arg(uint8_t(m[1])).arg(ReadIntBytes(m, 2)).arg(n);
        break;
    default:
        break;
    }
    // Also the form for codes without a case of their own, such as outResync, and for codes
    // without a name. A message that is just its code byte needs no brackets.
    return n == 1 ? name : QStringLiteral("%1 [%2]").arg(name, hexBytes(m.sliced(1)));
}

QString describeServerMessage(QByteArrayView m)
{
    if (m.isEmpty())
        return QStringLiteral("empty message");
    const uint8_t code = uint8_t(m[0]);
    const QString name = nameOrNumber(serverMessageName(code), code);
    const qsizetype n = m.size();
    // Works like describeClientMessage: a message too short for its case falls through to the hex
    // form at the end.
    switch (code) {
    case in::RegistrationResult:
        // The full size is required, although few fields are read, because the last of them lies
        // at 2073.
        if (n >= kRegistrationResultSize)
            return QStringLiteral("%1 code=%2 version=%3 operator=%4 workstation=%5 headset=%6")
                .arg(name).arg(ReadIntBytes(m, 1)).arg(versionText(readUint32(m, 17)))
                .arg(ReadIntBytes(m, 2065)).arg(ReadIntBytes(m, 2069)).arg(ReadIntBytes(m, 2073));
        break;
    case in::ServerInfo:
        if (n >= 6)
            return QStringLiteral("%1 kind=%2 version=%3").arg(name).arg(uint8_t(m[1])).arg(versionText(readUint32(m, 2)));
        break;
    case in::NodeConfig:
        if (n >= 1 + kNodeConfigSize)
            return QStringLiteral("%1 node=%2 %3\\%4 options=0x%5").arg(name).arg(ReadIntBytes(m, 1))
                .arg(readShortString(m, 1 + kNodeTypeNameOffset), readShortString(m, 1 + kNodeDirNameOffset))
                .arg(uint32_t(ReadIntBytes(m, 1 + kNodeLineOptionsOffset)), 0, 16);
        break;
    case in::TakeResult:
        // The fields shown are in both forms, so the short size is enough. Whether it is the long
        // form is judged by length alone: a single byte beyond the short size counts as long.
        if (n >= 1 + kTakeRecordShortSize)
            return QStringLiteral("%1 node=%2 mode=%3 owner=%4 cause=%5 (%6 form)").arg(name)
                .arg(ReadIntBytes(m, 1)).arg(uint8_t(m[5])).arg(ReadIntBytes(m, 6)).arg(ReadIntBytes(m, 10))
                .arg(n > 1 + kTakeRecordShortSize ? QStringLiteral("long") : QStringLiteral("short"));
        break;
    case in::HardwareMessage:
        if (n >= 6) {
            const uint8_t msCode = uint8_t(m[1]);
            QString text = QStringLiteral("%1 %2 node=%3").arg(name, nameOrNumber(hardwareMessageName(msCode), msCode)).arg(ReadIntBytes(m, 2));
            if (n > 6)
                text += QStringLiteral(" data=[%1]").arg(hexBytes(m.sliced(6)));
            return text;
        }
        break;
    case in::OwnerTable:
        if (n >= kOwnerTableSize) {
            QStringList held;
            // Just the held nodes are listed, as node:owner, to keep the line readable: node 12
            // held by workstation 3 shows as "12:3". A negative owner means that the node is free.
            for (int32_t node = 0; node < kNodeCount; ++node)
                if (const int32_t owner = ReadIntBytes(m, 4 + 4 * node); owner >= 0)
                    held << QStringLiteral("%1:%2").arg(node).arg(owner);
            return QStringLiteral("%1 held {%2}").arg(name, held.join(u' '));
        }
        break;
    case in::BlkLinkState:
        // The value 1 reads as up, and every other value as down.
        if (n >= 2)
            return QStringLiteral("%1 %2").arg(name, m[1] == 1 ? QStringLiteral("up") : QStringLiteral("down"));
        break;
    case in::ControlReply:
        if (n >= 9)
            return QStringLiteral("%1 workstation=%2 result=%3%4").arg(name).arg(ReadIntBytes(m, 1)).arg(ReadIntBytes(m, 5))
                .arg(n >= 13 ? QStringLiteral(" other supervisor=%1").arg(ReadIntBytes(m, 9)) : QString());
        break;
    case in::IntercomState:
        // Needs exactly three bytes, where the other cases accept longer messages; a longer one is
        // shown as hex.
        if (n == 3)
            return QStringLiteral("%1 workstation=%2 peer=%3").arg(name).arg(int8_t(m[1])).arg(int8_t(m[2]));
        break;
    case in::ActiveWorkstations: {
        QStringList records;
        // Steps through whole records. A remainder shorter than a record is left out of both the
        // text and the count, and a message of just the code byte gives 0 records.
        for (qsizetype at = 1; at + kRmtInfoSize <= n; at += kRmtInfoSize) {
            const RmtInfo r = decodeRmtInfo(m.sliced(at, kRmtInfoSize));
            records << QStringLiteral("%1(%2) %3 %4 %5%6 peer=%7%8").arg(r.Number).arg(r.OperatorNumber)
                .arg(r.ServiceType, r.OperatorName, r.Address, r.Recording ? QStringLiteral(" rec") : QString())
                .arg(r.IntercomPeer).arg(r.NoIntercom ? QStringLiteral(" no-intercom") : QString());
        }
        return QStringLiteral("%1 %2 records: %3").arg(name).arg(records.size()).arg(records.join(QStringLiteral("; ")));
    }
    default:
        break;
    }
    return n == 1 ? name : QStringLiteral("%1 [%2]").arg(name, hexBytes(m.sliced(1)));
}

} // namespace talvsim
