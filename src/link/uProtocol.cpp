/*
 * Runs the client's side of the session with the server: it registers an operator, keeps the
 * identity the server returns, reacts to incoming messages and re-registers after a lost link. A
 * payload enters at DispatchServerMessage, which branches on its first byte; replies leave through
 * Send. m_regState decides when a registration may go out, and the m_login values outlive a lost
 * link so that it can be repeated. Identity sits in file-level variables that the free functions
 * read. Dialogs caused by messages are queued through OpenDialog, so their follow-up work runs
 * after the handler that asked for them.
 */
#include "uProtocol.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "CommaText.h"
#include "Cp1251.h"
#include "IntBytes.h"
#include "RepeatedLog.h"
#include "Utilities.h"
#include "Version.h"
#include "uExchange.h"
#include "uLog.h"
#include "uTranslatorStrings.h"

#include <QLocale>

#include <array>
#include <mutex>
#include <utility>

namespace {

// Holds kServerInfoSize bytes at all times: it starts zero-filled, and both later writers check
// the message length before cutting the block out. Indexing it at kPercentCategoryOffset (1454 of
// 2048) therefore stays in range, even before the first registration.
QByteArray g_serverInfo(kServerInfoSize, '\0');
uint32_t g_serverVersion = 0;
int32_t g_operatorNumber = 0;
int32_t g_ownWorkstationId = -1;
int32_t g_controlledRMT = -1;

struct TCodeName
{
    uint8_t code;
    const char* name;
};

// Used for naming only. A new incoming code needs an entry here for its name and a case in
// DispatchServerMessage for its effect.
constexpr std::array kServerCodeNames{
    TCodeName{inPresenceQuery, "inPresenceQuery"},
    TCodeName{inNodeConfig, "inNodeConfig"},
    TCodeName{inBeep, "inBeep"},
    TCodeName{inRegistrationResult, "inRegistrationResult"},
    TCodeName{inTakeResult, "inTakeResult"},
    TCodeName{inHardwareMessage, "inHardwareMessage"},
    TCodeName{inOwnerTable, "inOwnerTable"},
    TCodeName{inBlkLinkState, "inBlkLinkState"},
    TCodeName{inControlReply, "inControlReply"},
    TCodeName{inIntercomState, "inIntercomState"},
    TCodeName{inActiveWorkstations, "inActiveWorkstations"},
    TCodeName{inServerInfo, "inServerInfo"},
};

// A refusal of the registration: its text, whether its one button is OK (else Cancel), and its
// time-out (0: none).
struct TRefusal
{
    int32_t code;
    // Number of the text in the message table, passed to Message().
    int message;
    bool okButton;
    int timeoutSeconds;
};

// Codes not listed get message kUnknownRefusalMessage with the number appended, so -6 shows that
// text followed by "-6". kRefusedRetryShortForm is left out because HandleRefusal answers it with
// a question before it looks here.
constexpr std::array kRefusals{
    TRefusal{-1, 5, false, kRefusalSeconds},
    TRefusal{-2, 6, false, kRefusalSeconds},
    TRefusal{-7, 6, false, kRefusalSeconds},
    TRefusal{-3, 7, false, kRefusalSeconds},
    TRefusal{-4, 8, false, kRefusalSeconds},
    TRefusal{-5, 9, false, kRefusalSeconds},
    TRefusal{-11, 10, false, 0},
    TRefusal{-12, 11, false, 0},
    TRefusal{-14, 13, true, 0},
    TRefusal{-15, 14, true, 0},
    TRefusal{-16, 15, false, 0},
};
constexpr int kUnknownRefusalMessage = 16;
constexpr int kRefusalDeclinedMessage = 12;
constexpr int kRetryQuestionMessage = 107;

QString PadNumber(int value, int width)
{
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

// Returns the first character of a locale format that is neither a letter, a space nor inside
// single quotes: "dd.MM.yyyy" gives ".", "h:mm:ss" gives ":". A format without such a character
// gives fallback.
QChar FirstSeparator(const QString& format, QChar fallback)
{
    bool quoted = false;
    for (const QChar c : format) {
        // Quotes enclose literal text in a Qt format, so punctuation between them is no separator.
        // A doubled quote flips the flag twice and leaves it as it was.
        if (c == u'\'') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && !c.isLetter() && !c.isSpace())
            return c;
    }
    return fallback;
}

} // namespace

QString ServerMessageName(uint8_t code)
{
    for (const TCodeName& entry : kServerCodeNames)
        if (entry.code == code)
            return QString::fromLatin1(entry.name);
    return {};
}

// Hands out a copy taken under the lock; a block that arrives later replaces g_serverInfo and
// leaves the caller's copy unchanged.
QByteArray ServerInfo()
{
    std::lock_guard lock(ServerInfoLock());
    return g_serverInfo;
}

uint32_t ServerVersion()
{
    return g_serverVersion;
}

int32_t OperatorNumber()
{
    return g_operatorNumber;
}

int32_t OwnWorkstationId()
{
    return g_ownWorkstationId;
}

int32_t ControlledRMT()
{
    return g_controlledRMT;
}

void SetControlledRMT(int32_t workstation)
{
    g_controlledRMT = workstation;
}

// Resets the file-level identity only. A TServerProtocol keeps its registration state and login
// values.
void ResetIdentity()
{
    std::lock_guard lock(ServerInfoLock());
    g_serverInfo = QByteArray(kServerInfoSize, '\0');
    g_serverVersion = 0;
    g_operatorNumber = 0;
    g_ownWorkstationId = -1;
    g_controlledRMT = -1;
}

// Scans the pattern once, left to right: "%s: %d%%" with "A" and "5" gives "A: 5%". Inserted
// arguments are not scanned again, so a percent sign inside one stays as it is.
QString FormatText(const QString& pattern, const QStringList& args)
{
    QString out;
    out.reserve(pattern.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        // A percent sign at the very end has no specifier and is copied as text, as is one before
        // any character other than s, d or %.
        if (c == u'%' && i + 1 < pattern.size()) {
            const QChar spec = pattern[i + 1];
            if (spec == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (spec == u's' || spec == u'd') {
                if (next < args.size())
                    out += args[next];
                // Counts even when the arguments have run out; the size check above keeps the
                // index in range.
                ++next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// The layout is part of the exchange with the server: item names, their order and the zero padding
// must stay as they are. Only the operator numbers are trimmed; the password goes in as given.
QString RegistrationText(const QString& newOper, const QString& oldOper, bool shortForm, const QString& password,
                         const QString& serviceVersion, const QDateTime& moment, QChar dateSeparator,
                         QChar timeSeparator)
{
    if (shortForm) {
        // Joined item by item: an empty item stays empty here (the server expects "...,25,-1,"
        // for an empty password), where the shared helper would quote it.
        const QStringList items{QStringLiteral("CWSService"), newOper.trimmed(), oldOper.trimmed(), password};
        QStringList quoted;
        for (const QString& item : items)
            quoted << (item.isEmpty() ? QString() : commatext::join({item}));
        return quoted.join(u',');
    }
    const QDate d = moment.date();
    const QTime t = moment.time();
    // Built by hand from padded parts, so that only the separators depend on the locale: 9:05:02
    // and 45 ms with ":" becomes "09:05:02.045". The dot before the milliseconds is fixed.
    const QString timeMoment = PadNumber(d.year(), 4) + dateSeparator + PadNumber(d.month(), 2) + dateSeparator +
                               PadNumber(d.day(), 2) + u' ' + PadNumber(t.hour(), 2) + timeSeparator +
                               PadNumber(t.minute(), 2) + timeSeparator + PadNumber(t.second(), 2) + u'.' +
                               PadNumber(t.msec(), 3);
    const std::pair<const char*, QString> fields[] = {
        {"ServiceType", QStringLiteral("CWSService")},
        {"NewOper", newOper.trimmed()},
        {"OldOper", oldOper.trimmed()},
        {"ServiceVer", serviceVersion},
        {"Password", password},
        {"TimeMoment", timeMoment},
    };
    QStringList items;
    // Name and value are put together before commatext::join sees them, so any quoting it applies
    // covers the pair as one item. A log-off, whose password is empty, has no Password item at
    // all.
    for (const auto& [name, value] : fields)
        if (!value.isEmpty())
            items << QString::fromLatin1(name) + u'=' + value;
    return commatext::join(items);
}

QChar LocaleDateSeparator()
{
    return FirstSeparator(QLocale::system().dateFormat(QLocale::ShortFormat), u'.');
}

QChar LocaleTimeSeparator()
{
    return FirstSeparator(QLocale::system().timeFormat(QLocale::LongFormat), u':');
}

// The separators are read from the system locale once, here; a locale change during the run has no
// effect on later registrations.
TServerProtocol::TServerProtocol(TProtocolHost& host, SendFunction send)
    : m_host(host), m_send(std::move(send)), m_clock([] { return QDateTime::currentDateTime(); }),
      m_dateSeparator(LocaleDateSeparator()), m_timeSeparator(LocaleTimeSeparator())
{
    if (!m_send)
        m_send = [](QByteArrayView message) { SendToServerText(message); };
}

void TServerProtocol::Send(QByteArrayView message)
{
    m_send(message);
}

// The work may run after the message has been handled, so run must hold copies of what it needs
// (text, code) and not refer to the payload. It also captures this, so the protocol must still
// exist when the work runs.
void TServerProtocol::OpenDialog(TServerDialog kind, std::function<void()> run)
{
    m_dialogs.Open(
        kind, [this](std::function<void()> work) { m_host.Defer(std::move(work)); }, std::move(run));
}

// The address has to be stored before ConnectAndRegister, which connects to m_serverAddress and
// does not look at login.Server.
void TServerProtocol::StartLogin(const TLoginAnswer& login)
{
    m_regState = rsWaitConnect;
    m_serverAddress = login.Server;
    ConnectAndRegister(login);
}

// Both outcomes leave the login values in the members: SendRegistration stores them when the link
// is up at once, the else branch when it is not. HandleConnected then registers with them.
void TServerProtocol::ConnectAndRegister(const TLoginAnswer& login)
{
    if (m_host.ConnectServer(m_serverAddress)) {
        m_regState = rsConnected;
        SendRegistration(login.Identifier, QStringLiteral("-1"), false, login.Password);
    } else {
        // Kept for the registration sent when the link comes up, and for the reconnect timer.
        // The link being replaced may have been up: until the new one reports, nothing is.
        m_regState = rsWaitConnect;
        m_loginName = login.Identifier;
        m_loginOldOper = QStringLiteral("-1");
        m_loginPassword = login.Password;
    }
}

void TServerProtocol::SendRegistration(const QString& newOper, const QString& oldOper, bool shortForm,
                                       const QString& password)
{
    // Stored before the state check, so a call made without a link still decides what the next
    // HandleConnected sends. Callers may pass these members themselves; assigning a QString to
    // itself does no harm.
    m_loginName = newOper;
    m_loginOldOper = oldOper;
    m_loginPassword = password;
    // While a result is outstanding (rsWaitRegistration) a further call only stores its values.
    // Code that wants to register again after a refusal must first put the state back to
    // rsConnected.
    if (m_regState != rsConnected && m_regState != rsRegistered)
        return;
    const QString text = RegistrationText(newOper, oldOper, shortForm, password, VersionText(), m_clock(),
                                          m_dateSeparator, m_timeSeparator);
    QByteArray message(1, char(outRegister));
    message += cp1251::encode(text);
    Send(message);
    m_regState = rsWaitRegistration;
    // The text carries the password; only who registers goes to the log.
    LogMessage(QStringLiteral("Registration sent: NewOper=%1 OldOper=%2%3")
                   .arg(newOper.trimmed(), oldOper.trimmed(), shortForm ? QStringLiteral(" (short form)") : QString()));
}

// Goes through SendRegistration and so shares its effects: nothing is sent unless connected or
// registered, the stored login name becomes "-1" and the password is cleared. A later reconnect
// would register with those values.
void TServerProtocol::SendLogOff()
{
    SendRegistration(QStringLiteral("-1"), QString::number(g_operatorNumber), false, QString());
}

void TServerProtocol::SendStartup()
{
    if (BLK)
        BLK->BlkLost = true;
    const char message[] = {char(outStartup)};
    Send(QByteArrayView(message, 1));
}

void TServerProtocol::SendControl(int32_t workstation, uint8_t mode)
{
    QByteArray message(1, char(outControl));
    message += IntBytes(workstation);
    message += char(mode);
    Send(message);
}

// Dispatches on byte 0; an empty payload and unknown codes are ignored. The caller must not count
// on the payload afterwards, because the workstation list is moved out of it.
void TServerProtocol::DispatchServerMessage(QByteArray& payload)
{
    if (payload.isEmpty())
        return;
    const qsizetype length = payload.size();
    switch (uint8_t(payload[0])) {
    case inPresenceQuery: {
        QByteArray reply(1, char(outPresenceReply));
        // Only the low byte of the id is sent: before any registration the id is -1 and goes out
        // as 255, with operator 0.
        reply += char(uint8_t(g_ownWorkstationId & 0xFF));
        reply += IntBytes(g_operatorNumber);
        Send(reply);
        break;
    }
    case inNodeConfig:
    case inTakeResult:
    case inHardwareMessage:
    case inOwnerTable:
        // The node table applies each message's own length rules.
        if (BLK)
            BLK->HandleServerMessage(payload);
        break;
    case inBeep:
        m_host.Beep();
        break;
    case inRegistrationResult:
        // The minimum covers the code byte and the four-byte result, which is all a refusal needs.
        // ApplyRegistration checks for the longer acceptance itself.
        if (length >= kRegistrationResultMin)
            ApplyRegistration(payload);
        break;
    case inBlkLinkState:
        // Only the LostNow result opens the dialog; HandleLinkState is called for every such
        // message all the same.
        if (BLK && BLK->HandleLinkState(payload) == LinkStateResult::LostNow)
            OpenDialog(TServerDialog::SwitchLinkLost, [this] {
                m_host.MessageDlg(Message(23), TProtocolHost::DialogKind::Error, TProtocolHost::ButtonOK,
                                  kSwitchLinkLostSeconds);
            });
        break;
    case inControlReply:
        HandleControlReply(payload);
        break;
    case inIntercomState:
        if (length == kIntercomStateSize) {
            // The bytes are read as signed, so 0xFF arrives as -1. The exact length check above
            // guarantees both are present.
            ActiveRMTs().SetIntercomPeer(int8_t(payload[1]), int8_t(payload[2]));
            m_host.RefreshIntercom();
        }
        break;
    case inActiveWorkstations:
        // Takes the buffer over and leaves the caller an empty array.
        ActiveRMTs().Assign(std::exchange(payload, QByteArray()));
        m_host.RefreshIntercom();
        break;
    case inServerInfo:
        HandleServerInfo(payload);
        break;
    default:
        break;
    }
}

// Stores the identity before it calls HandleRegistrationResult, which reads the version, the ids
// and the parameter block from there. A refusal skips the storing and leaves the previous identity
// in place.
void TServerProtocol::ApplyRegistration(const QByteArray& payload)
{
    const int32_t code = ReadIntBytes(payload, 1);
    if (code >= 0) {
        if (payload.size() < kRegistrationResultSize) {
            // An acceptance without the identity cannot be used: this workstation would not know
            // its id, operator or headset. It is treated like an unknown refusal.
            // A server can send these in bulk: one line, then a count a minute.
            LogRepeated(QStringLiteral("Registration accepted in a reply of %1 bytes without the identity")
                            .arg(payload.size()));
            OpenDialog(TServerDialog::Registration, [this, code] {
                m_host.MessageDlg(Message(kUnknownRefusalMessage) + QString::number(code),
                                  TProtocolHost::DialogKind::Error, TProtocolHost::ButtonCancel, 0);
                RepeatLogin();
            });
            return;
        }
        {
            // The block fills bytes 17 to 2064 and the three numbers follow at 2065, 2069 and
            // 2073, which ends at the 2077 bytes checked above. The lock is held only while the
            // block is replaced.
            std::lock_guard lock(ServerInfoLock());
            g_serverInfo = payload.mid(kRegistrationServerInfoOffset, kServerInfoSize);
        }
        // The server's version is the first four bytes of the block just stored, hence the same
        // offset.
        g_serverVersion = uint32_t(ReadIntBytes(payload, kRegistrationServerInfoOffset));
        g_operatorNumber = ReadIntBytes(payload, kRegistrationOperatorOffset);
        g_ownWorkstationId = ReadIntBytes(payload, kRegistrationWorkstationOffset);
        // Kept in a member because HandleRegistrationResult gets only the code, and hands this on
        // to BLK.
        m_replyHeadsetNode = ReadIntBytes(payload, kRegistrationHeadsetOffset);
    }
    HandleRegistrationResult(code);
}

// Completes an acceptance or queues the refusal dialog. For code >= 0 the identity must already be
// stored. The state becomes rsRegistered only after the version check has passed.
void TServerProtocol::HandleRegistrationResult(int32_t code)
{
    // A server can refuse or accept in bulk: the results of one code are summarised.
    LogRepeated(QStringLiteral("Registration result %1").arg(code));
    if (code >= 0) {
        // The lowest byte is ignored: 0x010203 and 0x010207 match, 0x010203 and 0x010303 do not.
        if (!VersionsMatch(g_serverVersion, VersionNumber())) {
            const QString text =
                FormatText(Message(18), {VersionToText(g_serverVersion), VersionToText(VersionNumber())});
            OpenDialog(TServerDialog::Version, [this, text] {
                m_host.MessageDlg(text, TProtocolHost::DialogKind::Error, TProtocolHost::ButtonOK,
                                  kVersionMismatchSeconds);
                m_host.EndProcessNow();
            });
            return;
        }
        if (BLK) {
            // Held to the end of this block, so the four changes to BLK are made under one lock.
            auto guard = BLK->Lock();
            BLK->OwnWorkstationId = g_ownWorkstationId;
            BLK->HeadsetNode = m_replyHeadsetNode;
            BLK->BlkLost = true;
            BLK->SetPercentCategory(uint8_t(g_serverInfo[kPercentCategoryOffset]) != 0);
        }
        m_regState = rsRegistered;
        m_host.SetCaption(
            FormatText(Message(19), {ProgramTitle(), VersionToText(g_serverVersion), m_host.ConnectedServerName()}));
        return;
    }
    OpenDialog(TServerDialog::Registration, [this, code] { HandleRefusal(code); });
}

// Runs as the queued dialog's work. Each path ends in a new attempt: the same login in short form,
// or RepeatLogin after the message is closed.
void TServerProtocol::HandleRefusal(int32_t code)
{
    if (code == kRefusedRetryShortForm) {
        // The same name, old operator and password are sent again, this time as four bare items.
        // With Cancel the user sees message 12 and gets the login dialog.
        if (m_host.MessageDlg(Message(kRetryQuestionMessage), TProtocolHost::DialogKind::Confirmation,
                              TProtocolHost::ButtonOK | TProtocolHost::ButtonCancel, 0)) {
            m_regState = rsConnected;
            SendRegistration(m_loginName, m_loginOldOper, true, m_loginPassword);
            return;
        }
        m_host.MessageDlg(Message(kRefusalDeclinedMessage), TProtocolHost::DialogKind::Error,
                          TProtocolHost::ButtonCancel, 0);
    } else {
        const TRefusal* refusal = nullptr;
        for (const TRefusal& r : kRefusals)
            if (r.code == code)
                refusal = &r;
        if (refusal)
            m_host.MessageDlg(Message(refusal->message), TProtocolHost::DialogKind::Error,
                              refusal->okButton ? TProtocolHost::ButtonOK : TProtocolHost::ButtonCancel,
                              refusal->timeoutSeconds);
        else
            m_host.MessageDlg(Message(kUnknownRefusalMessage) + QString::number(code), TProtocolHost::DialogKind::Error,
                              TProtocolHost::ButtonCancel, 0);
    }
    RepeatLogin();
}

// Asks for a login again after a refusal or an unusable acceptance. Cancelling the dialog ends the
// process.
void TServerProtocol::RepeatLogin()
{
    // Without this SendRegistration would only store the new values, as the state still waits for
    // the old result. Other states are left alone: if the link has dropped meanwhile,
    // rsWaitConnect stays and HandleConnected sends the registration later.
    if (m_regState == rsWaitRegistration)
        m_regState = rsConnected;
    const std::optional<TLoginAnswer> login = m_host.AskLogin(m_serverAddress);
    if (!login) {
        m_host.EndProcessNow();
        return;
    }
    // A different server needs a new link first; with the same address the present link is used
    // again.
    if (login->Server != m_serverAddress) {
        m_serverAddress = login->Server;
        ConnectAndRegister(*login);
        return;
    }
    SendRegistration(login->Identifier, QStringLiteral("-1"), false, login->Password);
}

void TServerProtocol::HandleControlReply(const QByteArray& payload)
{
    const qsizetype length = payload.size();
    if (length < kControlReplyMin) {
        // Control stops once the dialog has been closed.
        OpenDialog(TServerDialog::ControlFailed, [this] {
            m_host.MessageDlg(Message(24), TProtocolHost::DialogKind::Error, TProtocolHost::ButtonOK, 0);
            // Read when the dialog closes, not when the message came, so it concerns the
            // workstation under control at that moment.
            if (g_controlledRMT > 0)
                SendControl(-g_controlledRMT, 0);
            g_controlledRMT = -1;
        });
        return;
    }
    // The reply carries 32-bit numbers: the workstation at 1, the result at 5 and, in the 13-byte
    // form, one more at 9.
    const int32_t number = ReadIntBytes(payload, 1);
    const int32_t result = ReadIntBytes(payload, 5);
    m_host.ClearControlPicture();
    if (result > 0) {
        // Control of a workstation that is no longer wanted is given back at once.
        if (number != g_controlledRMT && number > 0)
            SendControl(-number, 0);
    } else if (result == -2 && length >= kControlReplyWithSupervisor) {
        const QString text = FormatText(Message(105), {QString::number(ReadIntBytes(payload, 9))});
        OpenDialog(TServerDialog::ControlBusy, [this, text] {
            m_host.MessageDlg(text, TProtocolHost::DialogKind::Error, TProtocolHost::ButtonOK, 0);
        });
    } else if (result == -3) {
        OpenDialog(TServerDialog::ControlRefused, [this] {
            m_host.MessageDlg(Message(106), TProtocolHost::DialogKind::Error, TProtocolHost::ButtonOK, 0);
        });
    } else if (number == g_controlledRMT) {
        g_controlledRMT = -1;
    }
}

// Ignores messages whose second byte is 2 or more. The version is checked before storing, so a
// block from a server that does not match never replaces the current one.
void TServerProtocol::HandleServerInfo(const QByteArray& payload)
{
    const qsizetype length = payload.size();
    if (length < kServerInfoMessageMin || uint8_t(payload[1]) >= 2)
        return;
    // Needs bytes 2 to 5. A message of 2 to 5 bytes skips the check and, being too short for the
    // block, changes nothing.
    if (length >= kServerInfoVersionEnd && !VersionsMatch(uint32_t(ReadIntBytes(payload, 2)), VersionNumber())) {
        OpenDialog(TServerDialog::Version, [this] {
            m_host.MessageDlg(Message(25), TProtocolHost::DialogKind::Error, TProtocolHost::ButtonOK,
                              kVersionMismatchSeconds);
            m_host.QuitApplication();
        });
        return;
    }
    // Only the exact size of 2050 bytes replaces the stored block; other lengths serve for the
    // version check alone.
    if (length == kServerInfoMessageSize) {
        std::lock_guard lock(ServerInfoLock());
        g_serverInfo = payload.mid(2, kServerInfoSize);
        g_serverVersion = uint32_t(ReadIntBytes(payload, 2));
    }
}

// Registers only if the link was still awaited. When ConnectServer reported success at once, the
// caller has already registered and moved the state on, so this event does not cause a second
// registration.
void TServerProtocol::HandleConnected()
{
    if (m_regState != rsWaitConnect)
        return;
    m_regState = rsConnected;
    SendRegistration(m_loginName, m_loginOldOper, false, m_loginPassword);
}

// The login values and server address stay, since the reconnect needs them. ControlledRMT still
// gives the old workstation while StopControl runs; it is cleared afterwards.
void TServerProtocol::HandleDisconnected()
{
    m_regState = rsWaitConnect;
    m_host.StopAllRecordings();
    m_host.StopControl();
    g_controlledRMT = -1;
    m_host.StartReconnectTimer();
}

// A successful attempt still returns true; the next tick finds the state changed and stops the
// timer.
bool TServerProtocol::ReconnectTick(QString& reserveServerAddress)
{
    if (m_regState != rsWaitConnect)
        return false;
    if (!reserveServerAddress.isEmpty()) {
        // The swap is written back to the caller's string, so the same one must be passed each
        // time: with A current and B in reserve, the attempts go to B, A, B and so on.
        std::swap(m_serverAddress, reserveServerAddress);
        // If the link is not up at once, the state remains rsWaitConnect and HandleConnected
        // registers when it comes up. The same holds for ReconnectSameServer below.
        if (m_host.ConnectServer(m_serverAddress)) {
            m_regState = rsConnected;
            SendRegistration(m_loginName, m_loginOldOper, false, m_loginPassword);
        }
    } else {
        m_host.ReconnectSameServer();
    }
    return true;
}
