#pragma once

#include "ServerDialogGate.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

// The application messages exchanged with the server. Byte 0 of every message is its code.
enum TServerMessageCode : uint8_t {
    inPresenceQuery = 13,
    inNodeConfig = 14,
    inBeep = 29,
    inRegistrationResult = 101,
    inTakeResult = 107,
    inHardwareMessage = 109,
    inOwnerTable = 111,
    inBlkLinkState = 112,
    inControlReply = 127,
    inIntercomState = 128,
    inActiveWorkstations = 141,
    inServerInfo = 150,
};

enum TClientMessageCode : uint8_t {
    outRegister = 1,
    outStartup = 3,
    outResync = 11,
    outControl = 27,
    outIntercom = 28,
    outRecording = 29,
    outKeyEvent = 32,
    outIntercomOpened = 41,
    outPresenceReply = 113,
};

// The name of an incoming code for the log; empty for codes this program does not know.
QString ServerMessageName(uint8_t code);

// Layout of the registration reply and of the server information message.
constexpr qsizetype kServerInfoSize = 2048;
constexpr qsizetype kRegistrationResultMin = 5;
constexpr qsizetype kRegistrationResultSize = 2077;
constexpr qsizetype kRegistrationServerInfoOffset = 17;
constexpr qsizetype kRegistrationOperatorOffset = 2065;
constexpr qsizetype kRegistrationWorkstationOffset = 2069;
constexpr qsizetype kRegistrationHeadsetOffset = 2073;
constexpr qsizetype kServerInfoMessageMin = 2;
constexpr qsizetype kServerInfoVersionEnd = 6;
constexpr qsizetype kServerInfoMessageSize = 2 + kServerInfoSize;
constexpr qsizetype kIntercomStateSize = 3;
constexpr qsizetype kControlReplyMin = 9;
constexpr qsizetype kControlReplyWithSupervisor = 13;
// In the system parameter block: non-zero when dialling categories go as "%" + byte.
constexpr qsizetype kPercentCategoryOffset = 1454;

// Registration results with a meaning of their own; every other negative code is a refusal too.
constexpr int32_t kRefusedRetryShortForm = -13;

constexpr int kVersionMismatchSeconds = 30;
constexpr int kRefusalSeconds = 20;
constexpr int kSwitchLinkLostSeconds = 10;

enum TRegState : uint8_t {
    rsWaitConnect = 0,
    rsConnected = 1,
    rsWaitRegistration = 2,
    rsRegistered = 3,
};

// What the program's identity is after the last accepted registration. Written only by the
// protocol, read by everyone on the user-interface thread; ServerInfo also under ServerInfoLock.
QByteArray ServerInfo();
uint32_t ServerVersion();
int32_t OperatorNumber();
int32_t OwnWorkstationId();
// The workstation under control, -1 none.
int32_t ControlledRMT();
void SetControlledRMT(int32_t workstation);
// Back to the state before any registration (tests, and a program start).
void ResetIdentity();

// Delphi-style Format for the message table's patterns: each %s or %d takes the next argument
// in order, %% is one percent sign; a pattern asking for more arguments than given gets empty
// text there.
QString FormatText(const QString& pattern, const QStringList& args);

// Versions match when major and minor agree; the build may differ.
constexpr bool VersionsMatch(uint32_t a, uint32_t b)
{
    return (a >> 8) == (b >> 8);
}

// The registration text after the byte 1, in its full form ("name=value" items, empty values left
// out) or its short form (four bare items). moment is formatted as YYYY/MM/DD hh:nn:ss.zzz with
// the given separators in place of "/" and ":".
QString RegistrationText(const QString& newOper, const QString& oldOper, bool shortForm, const QString& password,
                         const QString& serviceVersion, const QDateTime& moment, QChar dateSeparator,
                         QChar timeSeparator);
// The separators of the user's locale (its short date and long time formats).
QChar LocaleDateSeparator();
QChar LocaleTimeSeparator();

// What a login dialog gave back.
struct TLoginAnswer
{
    QString Identifier; // trimmed
    QString Password;   // as typed
    QString Server;     // as typed
};

// Everything the protocol needs from the windows and the process. The main window implements
// it; tests record the calls.
class TProtocolHost
{
public:
    enum class DialogKind { Error, Confirmation };
    enum DialogButton : uint8_t { ButtonOK = 1, ButtonCancel = 2 };

    virtual ~TProtocolHost() = default;

    // A message dialog; timeoutSeconds <= 0 means it stays until answered. True when it was
    // answered with OK (a time-out counts as the last button: Cancel when there is one).
    virtual bool MessageDlg(const QString& text, DialogKind kind, uint8_t buttons, int timeoutSeconds) = 0;
    // The login dialog of a repeated log-in, offering serverAddress with the server row folded;
    // nothing when it was cancelled.
    virtual std::optional<TLoginAnswer> AskLogin(const QString& serverAddress) = 0;
    // Replaces the server link by one to address; true when it came up at once.
    virtual bool ConnectServer(const QString& address) = 0;
    // Asks the existing server link to connect again to the same address.
    virtual void ReconnectSameServer() = 0;
    // The host name of the server the link is connected to.
    virtual QString ConnectedServerName() = 0;
    virtual void SetCaption(const QString& caption) = 0;
    virtual void Beep() = 0;
    // Ends the process at once with exit code 0, saving nothing. A test's host returns, and the
    // protocol then does nothing more for the message at hand.
    virtual void EndProcessNow() = 0;
    // Ends the message loop after the current message; the program then shuts down in order.
    virtual void QuitApplication() = 0;
    virtual void RefreshIntercom() = 0;
    virtual void ClearControlPicture() = 0;
    virtual void StopControl() = 0;
    virtual void StopAllRecordings() = 0;
    virtual void StartReconnectTimer() = 0;
    // Runs work later from the event loop, outside the message at hand; dialogs opened by server
    // messages go through here. A host without an event loop runs it at once.
    virtual void Defer(std::function<void()> work) { work(); }
};

// Registration, identity, the connect/disconnect handling and the dispatch of every message from
// the server. One instance lives in the main window; it runs on the user-interface thread only.
// Node messages go to BLK, workstation messages to ActiveRMTs(); both may be absent (tests).
class TServerProtocol
{
public:
    using SendFunction = std::function<void(QByteArrayView message)>;
    using Clock = std::function<QDateTime()>;

    // send defaults to SendToServerText.
    explicit TServerProtocol(TProtocolHost& host, SendFunction send = {});

    TRegState RegState() const { return m_regState; }
    void SetRegState(TRegState state) { m_regState = state; }
    QString ServerAddress() const { return m_serverAddress; }
    void SetServerAddress(const QString& address) { m_serverAddress = address; }
    QString LoginName() const { return m_loginName; }
    QString LoginOldOper() const { return m_loginOldOper; }
    QString LoginPassword() const { return m_loginPassword; }

    // For tests of the registration text: the moment and the locale's separators.
    void SetClock(Clock clock) { m_clock = std::move(clock); }
    void SetSeparators(QChar date, QChar time)
    {
        m_dateSeparator = date;
        m_timeSeparator = time;
    }

    // The first log-in after the login dialog of the main window's creation: connects to server
    // and registers, or keeps the values for when the link comes up.
    void StartLogin(const TLoginAnswer& login);
    // Keeps the three values; sends only while connected or registered, and then waits for the
    // registration result.
    void SendRegistration(const QString& newOper, const QString& oldOper, bool shortForm, const QString& password);
    // The log-off at exit: new operator -1, the old one this operator, no password.
    void SendLogOff();
    // BLK's link counts as lost until the headset is held again; then [3].
    void SendStartup();
    // [27][workstation][mode]: a positive number starts control, a negated one stops it.
    void SendControl(int32_t workstation, uint8_t mode);

    void DispatchServerMessage(QByteArray& payload);
    void HandleRegistrationResult(int32_t code);
    void HandleConnected();
    void HandleDisconnected();
    // One tick of the reconnect timer; false when the timer is to stop. With a reserve server the
    // two addresses are exchanged before every attempt.
    bool ReconnectTick(QString& reserveServerAddress);

private:
    void Send(QByteArrayView message);
    void RepeatLogin();
    void ConnectAndRegister(const TLoginAnswer& login);
    void HandleControlReply(const QByteArray& payload);
    void HandleRefusal(int32_t code);
    void OpenDialog(TServerDialog kind, std::function<void()> run);
    void HandleServerInfo(const QByteArray& payload);
    void ApplyRegistration(const QByteArray& payload);

    TProtocolHost& m_host;
    SendFunction m_send;
    Clock m_clock;
    QChar m_dateSeparator;
    QChar m_timeSeparator;

    TRegState m_regState = rsWaitConnect;
    QString m_serverAddress;
    QString m_loginName;
    QString m_loginOldOper;
    QString m_loginPassword;
    int32_t m_replyHeadsetNode = -1;
    TServerDialogGate m_dialogs;
};
