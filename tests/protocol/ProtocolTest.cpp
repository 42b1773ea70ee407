/*
 * Drives the server protocol with hand-built messages and checks what it sends, what it asks of
 * the host and which state it ends in. The fixture collects outgoing messages in one list and
 * those for the switch in another, while the fake host scripts dialogs, logins and connects. Most
 * tests set a registration state, dispatch a reply and compare these records. The identity, the
 * controlled number, `BLK` and the log are shared by the whole process, so the tests set or
 * restore what they depend on. The last test also writes a real log file under a clock of its own.
 */
#include "FakeProtocolHost.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "Cp1251.h"
#include "IntBytes.h"
#include "RepeatedLog.h"
#include "Utilities.h"
#include "Version.h"
#include "uLog.h"
#include "uProtocol.h"
#include "uTranslatorStrings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

// Googletest finds `PrintTo` by the namespace of the printed type. The Qt types are global, so
// these overloads must stay outside the unnamed namespace, or failures would print the values in
// the default form.
void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << "[" << bytes.toHex(' ').toStdString() << "]";
}
void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Takes ints so that codes, negative values and bytes above 127 can be mixed in one braced list;
// each is cut to its low byte, so 200 and 0xFF arrive unchanged as bytes.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(uint8_t(v));
    return out;
}

// An accepted (or refused) registration reply of the full length.
QByteArray RegistrationReply(int32_t code, uint32_t version, int32_t operatorNumber, int32_t workstation,
                             int32_t headset, qsizetype length = kRegistrationResultSize)
{
    // The full reply is built first and cut at the end, so a short one differs from a complete one
    // just in its missing tail. A length of 5 keeps the message code and the four bytes of the
    // result; 4 cuts the result itself.
    QByteArray reply(kRegistrationResultSize, '\0');
    reply[0] = char(inRegistrationResult);
    reply.replace(1, 4, IntBytes(code));
    reply.replace(kRegistrationServerInfoOffset, 4, IntBytes(int32_t(version)));
    reply[kRegistrationServerInfoOffset + 4] = 'S';
    reply.replace(kRegistrationOperatorOffset, 4, IntBytes(operatorNumber));
    reply.replace(kRegistrationWorkstationOffset, 4, IntBytes(workstation));
    reply.replace(kRegistrationHeadsetOffset, 4, IntBytes(headset));
    return reply.left(length);
}

// Byte 0 is the message code, byte 1 the kind, and the version starts at byte 2. The rest is
// filler that lets a test see the information stored whole. As with the registration reply,
// `length` cuts the finished message.
QByteArray ServerInfoMessage(uint8_t kind, uint32_t version, qsizetype length = kServerInfoMessageSize)
{
    QByteArray message(kServerInfoMessageSize, 'i');
    message[0] = char(inServerInfo);
    message[1] = char(kind);
    message.replace(2, 4, IntBytes(int32_t(version)));
    return message.left(length);
}

// One record of the active workstation list, zero except for the fields the tests read. The
// offsets come from `TRMTInfo`, so the record follows its layout.
QByteArray RMTRecord(int32_t number, int32_t peer)
{
    QByteArray record(TRMTInfo::Size, '\0');
    record.replace(TRMTInfo::NumberOffset, 4, IntBytes(number));
    record.replace(TRMTInfo::ServiceTypeOffset, 9, "WSService");
    record.replace(TRMTInfo::IntercomPeerOffset, 4, IntBytes(peer));
    return record;
}

// The build is the lowest byte of the version: 0x0312002D with build 9 gives 0x03120009. A build
// above 255 would run into the next part and make it a different version.
uint32_t OwnVersionWithBuild(uint32_t build)
{
    return (VersionNumber() & ~0xFFu) | build;
}

// Each test gets a fresh protocol, host and lists, but the identity and `BLK` outlive a test, so
// they are reset or swapped around it.
class ProtocolTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InitMessageTable();
        InitializeVersion();
        SetProgramTitle(QStringLiteral("ЗИРК ДВЭ ТАЛВ"));
        ResetIdentity();
        // Replaces the global switch object by one whose messages land in `m_blkSent`. The
        // previous one is kept for `TearDown`.
        m_previousBlk = ReplaceBLK(std::make_unique<TBLK>([this](const QByteArray& p) { m_blkSent << p; }));
        // A fixed moment with one-digit month, day, hour, minute and second, and 32 ms, so that a
        // registration text is the same on each run.
        m_protocol.SetClock([] { return QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 32)); });
        m_protocol.SetSeparators(u'.', u':');
    }
    void TearDown() override
    {
        // The test's object captures `this`, so it has to leave the global before the fixture is
        // destroyed.
        ReplaceBLK(std::move(m_previousBlk));
        ResetIdentity();
    }

    // The protocol takes its payload by reference and may empty it. The by-value parameter gives
    // it a copy to consume, and lets the tests pass temporaries.
    void dispatch(QByteArray payload) { m_protocol.DispatchServerMessage(payload); }

    // Registered as operator 25 on workstation 9 with headset node 200.
    void registerAccepted()
    {
        // An acceptance is dispatched while a registration is awaited, and the sent list is then
        // cleared so that a test sees just its own messages. A failed ASSERT here leaves this
        // helper alone; the calling test carries on.
        m_protocol.SetRegState(rsWaitRegistration);
        dispatch(RegistrationReply(0, VersionNumber(), 25, 9, 200));
        ASSERT_EQ(m_protocol.RegState(), rsRegistered);
        m_sent.clear();
    }

    QByteArray registrationSent(int index = 0) const { return index < m_sent.size() ? m_sent[index] : QByteArray(); }

    FakeProtocolHost m_host;
    QList<QByteArray> m_sent;
    QList<QByteArray> m_blkSent;
    // Declared after the host and the sent list, which it uses: members are built in order and
    // destroyed in reverse, so both exist for as long as the protocol does.
    TServerProtocol m_protocol{m_host, [this](QByteArrayView m) { m_sent << m.toByteArray(); }};
    TActiveRMTsScope m_rmts;
    std::unique_ptr<TBLK> m_previousBlk;
};

// ---- the registration text

struct TextCase
{
    // One row of the text table. `name` becomes part of the test's name, so it may hold letters
    // and digits but no blanks; the other texts are UTF-8.
    const char* name;
    const char* newOper;
    const char* oldOper;
    bool shortForm;
    const char* password;
    const char* expected;
};

class RegistrationTextTest : public testing::TestWithParam<TextCase>
{
};

// Moment, version and separators are the same for all rows, so a row differs by its identifiers,
// form and password.
TEST_P(RegistrationTextTest, FollowsTheCommaTextRules)
{
    const TextCase& c = GetParam();
    const QString text = RegistrationText(QString::fromUtf8(c.newOper), QString::fromUtf8(c.oldOper), c.shortForm,
                                          QString::fromUtf8(c.password), QStringLiteral("3.18.0.45"),
                                          QDateTime(QDate(2026, 3, 7), QTime(9, 5, 4, 32)), u'.', u':');
    EXPECT_EQ(text, QString::fromUtf8(c.expected));
}

// A field with a blank or a quote is quoted as a whole, name included, and its inner quotes are
// doubled: the password a b,"c becomes "Password=a b,""c". Blanks around the identifiers go, so "
// 25 " is sent as 25. The full form leaves an empty password out, whereas the short form has fixed
// places and keeps the comma before it.
INSTANTIATE_TEST_SUITE_P(
    Forms, RegistrationTextTest,
    testing::Values(TextCase{"Full", "25", "-1", false, "secret",
                             R"(ServiceType=CWSService,NewOper=25,OldOper=-1,ServiceVer=3.18.0.45,Password=secret,)"
                             R"("TimeMoment=2026.03.07 09:05:04.032")"},
                    TextCase{"FullWithoutPassword", "-1", "25", false, "",
                             R"(ServiceType=CWSService,NewOper=-1,OldOper=25,ServiceVer=3.18.0.45,)"
                             R"("TimeMoment=2026.03.07 09:05:04.032")"},
                    TextCase{"FullTrimsIdentifiersNotPassword", "  25 ", " -1", false, "a b,\"c",
                             R"(ServiceType=CWSService,NewOper=25,OldOper=-1,ServiceVer=3.18.0.45,"Password=a b,""c",)"
                             R"("TimeMoment=2026.03.07 09:05:04.032")"},
                    TextCase{"Short", " 25 ", "-1", true, "secret", "CWSService,25,-1,secret"},
                    TextCase{"ShortWithoutPasswordEndsWithAComma", "25", "-1", true, "", "CWSService,25,-1,"},
                    TextCase{"ShortQuotesAPasswordWithABlank", "25", "-1", true, "x y", R"(CWSService,25,-1,"x y")"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

// The separators replace those between year, month and day and between hours, minutes and seconds.
// The point before the milliseconds stays a point whatever the separators are.
TEST(RegistrationTextSeparators, TakeTheLocalesPlaces)
{
    const QString text =
        RegistrationText(QStringLiteral("25"), QStringLiteral("-1"), false, QString(), QStringLiteral("1.2.3.4"),
                         QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58, 999)), u'/', u'-');
    EXPECT_TRUE(text.endsWith(QStringLiteral("\"TimeMoment=2026/12/31 23-59-58.999\""))) << text.toStdString();
}

TEST(FormatTextTest, TakesArgumentsInOrder)
{
    // Arguments are texts even for %d, a doubled percent sign gives one, and a placeholder without
    // an argument becomes empty instead of staying in the text.
    EXPECT_EQ(FormatText(QStringLiteral("%s (Сервер %s [%s])"),
                         {QStringLiteral("T"), QStringLiteral("3.18.0"), QStringLiteral("h")}),
              QStringLiteral("T (Сервер 3.18.0 [h])"));
    EXPECT_EQ(FormatText(QStringLiteral("№%d, 100%%"), {QStringLiteral("7")}), QStringLiteral("№7, 100%"));
    EXPECT_EQ(FormatText(QStringLiteral("%s and %s"), {QStringLiteral("one")}), QStringLiteral("one and "));
}

// ---- sending the registration

TEST_F(ProtocolTest, RegistrationIsSentOnlyWhileConnectedOrRegistered)
{
    // A registration goes out from the connected and registered states and then waits for its
    // result. In the two waiting states nothing is sent and the state stays as it was.
    const struct
    {
        TRegState state;
        bool sent;
    } cases[] = {{rsWaitConnect, false}, {rsConnected, true}, {rsWaitRegistration, false}, {rsRegistered, true}};
    for (const auto& c : cases) {
        m_sent.clear();
        m_protocol.SetRegState(c.state);
        m_protocol.SendRegistration(QStringLiteral("25"), QStringLiteral("-1"), false, QStringLiteral("pw"));
        EXPECT_EQ(m_sent.size(), c.sent ? 1 : 0) << int(c.state);
        EXPECT_EQ(m_protocol.RegState(), c.sent ? rsWaitRegistration : c.state);
        // Kept either way, for the registration when the link comes up.
        EXPECT_EQ(m_protocol.LoginName(), QStringLiteral("25"));
        EXPECT_EQ(m_protocol.LoginOldOper(), QStringLiteral("-1"));
        EXPECT_EQ(m_protocol.LoginPassword(), QStringLiteral("pw"));
    }
    // The list still holds the message of the last row, which is one that sends; the first byte is
    // the message code and the text follows it.
    ASSERT_FALSE(m_sent.isEmpty());
    EXPECT_EQ(uint8_t(m_sent[0][0]), outRegister);
    EXPECT_TRUE(m_sent[0].startsWith("\x01ServiceType=CWSService,NewOper=25,"));
}

TEST_F(ProtocolTest, RegistrationTextGoesOutInWindows1251)
{
    m_protocol.SetRegState(rsConnected);
    m_protocol.SendRegistration(QStringLiteral("25"), QStringLiteral("-1"), true, QStringLiteral("пароль"));
    ASSERT_EQ(m_sent.size(), 1);
    // The literal is split after \x01 because a hex escape takes as many hex digits as follow, and
    // the C of CWSService is one. Elsewhere the escape is followed by an S, which ends it.
    EXPECT_EQ(m_sent[0], QByteArray("\x01"
                                    "CWSService,25,-1,") +
                             cp1251::encode(u"пароль"));
}

TEST_F(ProtocolTest, ConnectedSendsTheKeptRegistrationOnlyWhenWaitingForTheLink)
{
    // Without a link the call just keeps the values; `HandleConnected` then builds the message
    // from them and moves on to waiting for the result.
    m_protocol.SetRegState(rsWaitConnect);
    m_protocol.SendRegistration(QStringLiteral("26"), QStringLiteral("-1"), false, QStringLiteral("26"));
    EXPECT_TRUE(m_sent.isEmpty());

    m_protocol.HandleConnected();
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_TRUE(m_sent[0].contains("NewOper=26,OldOper=-1"));
    EXPECT_EQ(m_protocol.RegState(), rsWaitRegistration);

    // In the other states the link coming up must not register again or disturb the state,
    // although the kept values are still there.
    for (TRegState state : {rsWaitRegistration, rsRegistered, rsConnected}) {
        m_sent.clear();
        m_protocol.SetRegState(state);
        m_protocol.HandleConnected();
        EXPECT_TRUE(m_sent.isEmpty()) << int(state);
        EXPECT_EQ(m_protocol.RegState(), state);
    }
}

TEST_F(ProtocolTest, StartLoginConnectsAndRegistersOrKeepsTheValues)
{
    // The answer gives name, password and address. The old operator is not asked for and goes out
    // as -1.
    m_protocol.StartLogin({QStringLiteral("25"), QStringLiteral("25"), QStringLiteral("127.0.0.1:25000")});
    EXPECT_EQ(m_host.connected, QStringList{QStringLiteral("127.0.0.1:25000")});
    EXPECT_EQ(m_protocol.ServerAddress(), QStringLiteral("127.0.0.1:25000"));
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_EQ(m_protocol.RegState(), rsWaitRegistration);

    m_sent.clear();
    // The state is still waiting for a registration result from the first login. A failed connect
    // has to bring it back to waiting for the link, or a later `HandleConnected` would not send
    // the kept values.
    m_host.connectSucceeds = false;
    m_protocol.StartLogin({QStringLiteral("27"), QStringLiteral("x"), QStringLiteral("down:1")});
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_EQ(m_protocol.RegState(), rsWaitConnect);
    EXPECT_EQ(m_protocol.LoginName(), QStringLiteral("27"));
    EXPECT_EQ(m_protocol.LoginOldOper(), QStringLiteral("-1"));
    EXPECT_EQ(m_protocol.LoginPassword(), QStringLiteral("x"));
}

TEST_F(ProtocolTest, LogOffNamesTheOperatorAndNoPassword)
{
    // No registration was sent through this protocol, so the 25 expected below can come just from
    // the accepted reply. Logging off is a registration in the full form with -1 as the new
    // operator and the current one as the old.
    registerAccepted();
    m_protocol.SendLogOff();
    ASSERT_EQ(m_sent.size(), 1);
    // The first byte is the message code and not part of the Windows-1251 text.
    const QString text = cp1251::decode(QByteArrayView(m_sent[0]).sliced(1));
    EXPECT_TRUE(text.startsWith(QStringLiteral("ServiceType=CWSService,NewOper=-1,OldOper=25,ServiceVer=")));
    EXPECT_FALSE(text.contains(QStringLiteral("Password")));
    EXPECT_EQ(m_protocol.RegState(), rsWaitRegistration);
}

// The flag is cleared first so that the check proves the startup call sets it. The message is its
// code alone.
TEST_F(ProtocolTest, StartupMarksTheSwitchLinkLost)
{
    BLK->BlkLost = false;
    m_protocol.SendStartup();
    EXPECT_TRUE(BLK->BlkLost);
    EXPECT_EQ(m_sent, QList<QByteArray>{Bytes({3})});
}

// ---- the registration result

TEST_F(ProtocolTest, AcceptedRegistrationStoresTheIdentity)
{
    m_protocol.SetRegState(rsWaitRegistration);
    const uint32_t version = OwnVersionWithBuild(77); // only the build differs
    // The result is 5, not 0: a positive code is an acceptance too. A server that differs just in
    // its build is taken as the same version.
    dispatch(RegistrationReply(5, version, 25, 9, 200));
    EXPECT_EQ(m_protocol.RegState(), rsRegistered);
    EXPECT_EQ(ServerVersion(), version);
    EXPECT_EQ(OperatorNumber(), 25);
    EXPECT_EQ(OwnWorkstationId(), 9);
    EXPECT_EQ(ServerInfo().size(), kServerInfoSize);
    EXPECT_EQ(ServerInfo()[4], 'S');
    EXPECT_EQ(BLK->HeadsetNode, 200);
    EXPECT_EQ(BLK->OwnWorkstationId, 9);
    // A fresh registration leaves the switch link marked as lost, so its state is not assumed from
    // the registration.
    EXPECT_TRUE(BLK->BlkLost);
    EXPECT_EQ(m_host.caption, QStringLiteral("ЗИРК ДВЭ ТАЛВ (Сервер %1 [talv-server])").arg(VersionToText(version)));
    EXPECT_TRUE(m_host.dialogs.isEmpty());
    EXPECT_EQ(m_host.endedNow, 0);
}

TEST_F(ProtocolTest, AcceptedRegistrationFromAnotherVersionEndsTheProcess)
{
    m_protocol.SetRegState(rsWaitRegistration);
    // Adds one to the part above the build, the smallest difference that counts as another
    // version.
    const uint32_t other = VersionNumber() + (1u << 8);
    dispatch(RegistrationReply(0, other, 25, 9, 200));
    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, QStringLiteral("Найден сервер версии \"%1\"\r\nДля работы требуется \"%2\"")
                                          .arg(VersionToText(other), VersionToText(VersionNumber())));
    EXPECT_EQ(m_host.dialogs[0].kind, TProtocolHost::DialogKind::Error);
    EXPECT_EQ(m_host.dialogs[0].timeoutSeconds, kVersionMismatchSeconds);
    // The process end is recorded by the fake host and control returns here, so the two checks
    // below show that the protocol stopped before registering or setting the caption.
    EXPECT_EQ(m_host.endedNow, 1);
    EXPECT_NE(m_protocol.RegState(), rsRegistered);
    EXPECT_TRUE(m_host.caption.isEmpty());
}

TEST_F(ProtocolTest, ShortRepliesAreHandledByTheirLength)
{
    m_protocol.SetRegState(rsWaitRegistration);
    // Four bytes cut the result code short, so the reply is dropped without a dialog and the
    // protocol goes on waiting for a proper one.
    dispatch(RegistrationReply(0, VersionNumber(), 25, 9, 200, 4));
    EXPECT_TRUE(m_host.calls.isEmpty());
    EXPECT_EQ(m_protocol.RegState(), rsWaitRegistration);

    // A refusal needs only its code.
    dispatch(RegistrationReply(-3, 0, 0, 0, 0, 5));
    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, QStringLiteral("Пароль неверен!"));
    // A refusal stores no identity; -1 is the value left by the reset in `SetUp`.
    EXPECT_EQ(OwnWorkstationId(), -1);
}

TEST_F(ProtocolTest, AnAcceptanceWithoutTheIdentityIsNotTakenForARegistration)
{
    m_protocol.SetRegState(rsWaitRegistration);
    m_protocol.SetServerAddress(QStringLiteral("srv"));
    // One byte short of the full length. The code says accepted, but the identity is incomplete,
    // so the reply takes the path of a refusal and code 0 is shown as an unknown one.
    dispatch(RegistrationReply(0, VersionNumber(), 25, 9, 200, kRegistrationResultSize - 1));
    EXPECT_NE(m_protocol.RegState(), rsRegistered);
    EXPECT_EQ(m_host.endedNow, 1); // the login dialog that followed was cancelled
    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, QStringLiteral("Неизвестный код ошибки регистрации №0"));
    EXPECT_EQ(OwnWorkstationId(), -1);
}

// One refusal code with the dialog expected for it. A timeout of 0 is what the protocol passes for
// the codes that have no limit in seconds.
struct RefusalCase
{
    int32_t code;
    const char* text;
    uint8_t buttons;
    int timeout;
};

// Joins the fixture with a parameter, so that each code runs as its own test with a fresh protocol
// and host.
class RefusalTest : public ProtocolTest, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(RefusalTest, ShowsItsMessageThenTheLoginAgain)
{
    const RefusalCase& c = GetParam();
    m_protocol.SetServerAddress(QStringLiteral("srv:1"));
    m_protocol.SetRegState(rsWaitRegistration);
    // The scripted login names the address already in use, which is what makes the protocol
    // register on the present link instead of connecting again. The blank in the password makes
    // the quoting visible in the message.
    m_host.logins.push_back({QStringLiteral("26"), QStringLiteral("pw 2"), QStringLiteral("srv:1")});
    dispatch(RegistrationReply(c.code, 0, 0, 0, 0));

    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, QString::fromUtf8(c.text));
    EXPECT_EQ(m_host.dialogs[0].kind, TProtocolHost::DialogKind::Error);
    EXPECT_EQ(m_host.dialogs[0].buttons, c.buttons);
    EXPECT_EQ(m_host.dialogs[0].timeoutSeconds, c.timeout);
    EXPECT_EQ(m_host.loginOffered, QStringList{QStringLiteral("srv:1")});
    // The same server: registered again on the link that is up, in the full form.
    EXPECT_TRUE(m_host.connected.isEmpty());
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_TRUE(m_sent[0].contains("NewOper=26,OldOper=-1,"));
    EXPECT_TRUE(m_sent[0].contains("\"Password=pw 2\""));
    EXPECT_EQ(m_protocol.RegState(), rsWaitRegistration);
    EXPECT_EQ(m_host.endedNow, 0);
}

constexpr uint8_t kCancel = TProtocolHost::ButtonCancel;
constexpr uint8_t kOK = TProtocolHost::ButtonOK;

// Codes -2 and -7 share one text, and -9 stands for the codes without a text of their own. The
// lowest 32-bit value checks that the number is printed whole; it is written as a subtraction
// because 2147483648 does not fit an int. The name generator widens the code before negating it,
// as that value has no positive 32-bit counterpart, and a minus sign is not allowed in a test
// name.
INSTANTIATE_TEST_SUITE_P(
    Codes, RefusalTest,
    testing::Values(RefusalCase{-1, "Незарегистрированное рабочее место!", kCancel, 20},
                    RefusalCase{-2, "Cервис уже работает в системе!", kCancel, 20},
                    RefusalCase{-7, "Cервис уже работает в системе!", kCancel, 20},
                    RefusalCase{-3, "Пароль неверен!", kCancel, 20},
                    RefusalCase{-4, "Неизвестный оператор!", kCancel, 20},
                    RefusalCase{-5, "Не достаточно прав для входа в программу!", kCancel, 20},
                    RefusalCase{-11, "Попытка регистрации неизвестной службы!", kCancel, 0},
                    RefusalCase{-12, "Превышен лимит подключений данной службы к серверу!", kCancel, 0},
                    RefusalCase{-14, "Сервер не готов регистрировать клиента!", kOK, 0},
                    RefusalCase{-15, "На сервере запрещено обслуживание клиентов", kOK, 0},
                    RefusalCase{-16, "Для оператора исчерпан лимит подключений!", kCancel, 0},
                    RefusalCase{-9, "Неизвестный код ошибки регистрации №-9", kCancel, 0},
                    RefusalCase{-2147483647 - 1, "Неизвестный код ошибки регистрации №-2147483648", kCancel, 0}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return "Code" + std::to_string(-int64_t(info.param.code)); });

TEST_F(ProtocolTest, CancellingTheRepeatedLoginEndsTheProcess)
{
    m_protocol.SetRegState(rsWaitRegistration);
    // No login is scripted, so the host answers the login request as cancelled. The joined record
    // proves the order: the refusal first, then the login, then the end of the process.
    dispatch(RegistrationReply(-4, 0, 0, 0, 0));
    EXPECT_EQ(m_host.calls, (QStringList{QStringLiteral("dialog"), QStringLiteral("login"), QStringLiteral("end")}));
    EXPECT_TRUE(m_sent.isEmpty());
    // The dialog was shown with the state already back at "connected".
    EXPECT_EQ(m_protocol.RegState(), rsConnected);
}

TEST_F(ProtocolTest, ARepeatedLoginWithAnotherServerConnectsThere)
{
    m_protocol.SetServerAddress(QStringLiteral("old:1"));
    m_protocol.SetRegState(rsWaitRegistration);
    // The address differs from the current one, so the protocol connects there first and then
    // registers with the new values.
    m_host.logins.push_back({QStringLiteral("27"), QStringLiteral("27"), QStringLiteral("new:2")});
    dispatch(RegistrationReply(-3, 0, 0, 0, 0));
    EXPECT_EQ(m_host.connected, QStringList{QStringLiteral("new:2")});
    EXPECT_EQ(m_protocol.ServerAddress(), QStringLiteral("new:2"));
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_TRUE(m_sent[0].contains("NewOper=27,OldOper=-1,"));

    // The new server is not there: the values wait for the link.
    m_sent.clear();
    m_host.connectSucceeds = false;
    m_host.logins.push_back({QStringLiteral("26"), QStringLiteral("p"), QStringLiteral("gone:3")});
    // The protocol is waiting for a result again after the registration just sent, so this refusal
    // is handled like the first.
    dispatch(RegistrationReply(-3, 0, 0, 0, 0));
    EXPECT_TRUE(m_sent.isEmpty());
    EXPECT_EQ(m_protocol.ServerAddress(), QStringLiteral("gone:3"));
    EXPECT_EQ(m_protocol.LoginName(), QStringLiteral("26"));
    EXPECT_EQ(m_protocol.LoginPassword(), QStringLiteral("p"));
    EXPECT_EQ(m_protocol.RegState(), rsWaitConnect);

    // The new link comes up after the connect has given up waiting: the kept values go out once,
    // in the full form.
    m_protocol.HandleConnected();
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_TRUE(m_sent[0].startsWith("\x01ServiceType=CWSService,NewOper=26,OldOper=-1,"));
    EXPECT_TRUE(m_sent[0].contains(",Password=p"));
    EXPECT_EQ(m_protocol.RegState(), rsWaitRegistration);
    // The first call moved the state on to waiting for the result, so a repeated notice of the
    // link finds nothing to send.
    m_protocol.HandleConnected();
    EXPECT_EQ(m_sent.size(), 1);
}

TEST_F(ProtocolTest, RefusalThirteenConfirmedRetriesInTheShortForm)
{
    m_protocol.SetRegState(rsConnected);
    // Sends the full form first, so that there are kept values for the retry to repeat.
    m_protocol.SendRegistration(QStringLiteral("25"), QStringLiteral("-1"), false, QStringLiteral("25"));
    m_sent.clear();
    m_host.dialogAnswersOk = true;
    // A confirmed question repeats the same operator and password in the short form at once; the
    // login dialog is skipped, since the values are not in doubt.
    dispatch(RegistrationReply(kRefusedRetryShortForm, 0, 0, 0, 0));

    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, Message(107));
    EXPECT_EQ(m_host.dialogs[0].kind, TProtocolHost::DialogKind::Confirmation);
    EXPECT_EQ(m_host.dialogs[0].buttons, kOK | kCancel);
    EXPECT_EQ(m_host.dialogs[0].timeoutSeconds, 0);
    EXPECT_TRUE(m_host.loginOffered.isEmpty());
    EXPECT_EQ(m_sent, QList<QByteArray>{QByteArray("\x01"
                                                   "CWSService,25,-1,25")});
    EXPECT_EQ(m_protocol.RegState(), rsWaitRegistration);
}

TEST_F(ProtocolTest, RefusalThirteenDeclinedShowsTheRefusalAndTheLogin)
{
    m_protocol.SetRegState(rsWaitRegistration);
    m_host.logins.push_back({QStringLiteral("25"), QStringLiteral("25"), QString()});
    // The dialog answer stays at its default of false. The first dialog is the question about the
    // short form, the second the refusal itself, and after it the login is offered as for other
    // refusals.
    dispatch(RegistrationReply(kRefusedRetryShortForm, 0, 0, 0, 0));
    ASSERT_EQ(m_host.dialogs.size(), 2);
    EXPECT_EQ(m_host.dialogs[1].text, QStringLiteral("Неверные параметры регистрации!"));
    EXPECT_EQ(m_host.dialogs[1].buttons, kCancel);
    EXPECT_EQ(m_host.dialogs[1].timeoutSeconds, 0);
    EXPECT_EQ(m_host.loginOffered.size(), 1);
    ASSERT_EQ(m_sent.size(), 1);
    // The registration after the login is back in the full form, which names its fields.
    EXPECT_TRUE(m_sent[0].contains("NewOper=25,"));
}

// ---- the other messages

TEST_F(ProtocolTest, PresenceQueryIsAnsweredWithTheIdentity)
{
    m_protocol.SetRegState(rsWaitRegistration);
    // The numbers are chosen to show the layout. The operator goes out low byte first, so
    // 0x01020304 becomes 4, 3, 2, 1, and just the low byte of the workstation is sent, so 0x1F2
    // becomes 0xF2.
    dispatch(RegistrationReply(0, VersionNumber(), 0x01020304, 0x1F2, 200));
    m_sent.clear();
    // The two bytes after the code are ignored; the answer depends on the stored identity alone.
    dispatch(Bytes({inPresenceQuery, 9, 9}));
    EXPECT_EQ(m_sent, QList<QByteArray>{Bytes({113, 0xF2, 4, 3, 2, 1})});
}

TEST_F(ProtocolTest, BeepAndUnknownCodes)
{
    dispatch(Bytes({inBeep}));
    EXPECT_EQ(m_host.calls, QStringList{QStringLiteral("beep")});
    m_host.calls.clear();
    // Each unknown code carries nine further bytes, so it is ignored for its code and not for
    // being too short.
    for (int code : {0, 2, 100, 200, 255})
        dispatch(Bytes({code, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // An empty payload has no code byte to read, and must be dropped before the code is looked at.
    // It is a named variable because the protocol takes the payload by reference.
    QByteArray empty;
    m_protocol.DispatchServerMessage(empty);
    EXPECT_TRUE(m_host.calls.isEmpty());
    EXPECT_TRUE(m_sent.isEmpty());
}

TEST_F(ProtocolTest, SwitchLinkLossIsReportedOnceAndItsReturnAsksForAResync)
{
    // The flag starts as not lost, or the first notice would not be a change and no dialog would
    // be shown.
    BLK->BlkLost = false;
    dispatch(Bytes({inBlkLinkState, 0}));
    dispatch(Bytes({inBlkLinkState, 2}));
    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, QStringLiteral("Потеряна связь с БЛК!"));
    EXPECT_EQ(m_host.dialogs[0].timeoutSeconds, kSwitchLinkLostSeconds);
    EXPECT_TRUE(BLK->BlkLost);

    // A return of the link only asks for a resync. The flag stays at lost here, so the notice
    // alone does not count as a working link.
    dispatch(Bytes({inBlkLinkState, 1}));
    EXPECT_EQ(m_blkSent, QList<QByteArray>{Bytes({outResync})});
    EXPECT_TRUE(BLK->BlkLost);
    // Without its state byte the message shows no further dialog.
    dispatch(Bytes({inBlkLinkState}));
    EXPECT_EQ(m_host.dialogs.size(), 1);
}

TEST_F(ProtocolTest, IntercomStateNeedsExactlyThreeSignedBytes)
{
    // Puts workstation 5 into the list first, as the state messages below need an entry to change.
    // Taking over the list refreshes the intercom once.
    QByteArray list(1, char(inActiveWorkstations));
    list += RMTRecord(5, 0);
    dispatch(list);
    EXPECT_EQ(m_host.calls, QStringList{QStringLiteral("intercom")});

    // A byte too many: the message is dropped and the peer remains 0. With the exact length below,
    // 0xFF is read as a signed byte and gives -1, and the second refresh is the one that brings
    // the calls to two.
    dispatch(Bytes({inIntercomState, 5, 0xFF, 0}));
    EXPECT_EQ(ActiveRMTs().FindByNumber(5)->IntercomPeer, 0);
    dispatch(Bytes({inIntercomState, 5, 0xFF}));
    EXPECT_EQ(ActiveRMTs().FindByNumber(5)->IntercomPeer, -1);
    EXPECT_EQ(m_host.calls.size(), 2);
}

TEST_F(ProtocolTest, ActiveWorkstationsAreTakenOverWhole)
{
    QByteArray payload(1, char(inActiveWorkstations));
    // A negative peer marks a workstation that is calling: number 4 with peer -9 calls 9, so
    // looking for the caller of 9 finds 4.
    payload += RMTRecord(3, 0) + RMTRecord(4, -9);
    // Called directly and not through `dispatch`, because the test has to see that the caller's
    // own payload was emptied.
    m_protocol.DispatchServerMessage(payload);
    EXPECT_TRUE(payload.isEmpty());
    EXPECT_EQ(ActiveRMTs().Count(), 2);
    EXPECT_EQ(ActiveRMTs().FindCaller(9), 4);
}

TEST_F(ProtocolTest, ServerInfoByKindLengthAndVersion)
{
    registerAccepted();
    const QByteArray before = ServerInfo();

    // Three messages that must change nothing. The first also carries another version, so a
    // missing check of the kind would show up as a dialog; the last is one byte short.
    dispatch(ServerInfoMessage(2, VersionNumber() + 0x100)); // kind 2 and above are not ours
    dispatch(ServerInfoMessage(0, VersionNumber(), 5));      // too short for the version
    dispatch(ServerInfoMessage(1, VersionNumber(), kServerInfoMessageSize - 1));
    EXPECT_EQ(ServerInfo(), before);
    EXPECT_TRUE(m_host.dialogs.isEmpty());

    const uint32_t newBuild = OwnVersionWithBuild(9);
    dispatch(ServerInfoMessage(0, newBuild));
    EXPECT_TRUE(m_host.dialogs.isEmpty());
    // The stored information is the message without its code and kind, so it begins with the
    // version.
    EXPECT_EQ(ServerInfo(), ServerInfoMessage(0, newBuild).mid(2));
    EXPECT_EQ(ServerVersion(), newBuild);
    EXPECT_EQ(m_host.quits, 0);

    // Raises the highest part of the version. Unlike a mismatch during registration, which ends
    // the process at once, this one asks the application to quit.
    dispatch(ServerInfoMessage(1, VersionNumber() + (1u << 24)));
    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, QStringLiteral("Обнаружено несоответствие версий!"));
    EXPECT_EQ(m_host.dialogs[0].timeoutSeconds, kVersionMismatchSeconds);
    EXPECT_EQ(m_host.quits, 1);
    EXPECT_EQ(m_host.endedNow, 0);
}

// ---- control replies

QByteArray ControlReply(int32_t number, int32_t result, std::optional<int32_t> other = std::nullopt)
{
    QByteArray reply(1, char(inControlReply));
    reply += IntBytes(number) + IntBytes(result);
    if (other)
        reply += IntBytes(*other);
    return reply;
}

// The protocol gives up a workstation by sending its number negated, so -7 lets go of 7. The last
// byte is zero in the messages expected here.
QByteArray ControlMessage(int32_t number)
{
    return QByteArray(1, char(outControl)) + IntBytes(number) + QByteArray(1, '\0');
}

TEST_F(ProtocolTest, AShortControlReplyMeansAnOldServer)
{
    SetControlledRMT(7);
    // Eight bytes are one short of a whole reply, but the workstation number in bytes 1 to 4 is
    // intact, so the protocol can still release 7 and forget that it controlled it.
    dispatch(ControlReply(7, 1).left(8));
    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, QStringLiteral("ЗИРК этой версии не поддерживается сервером ДВЭ!"));
    EXPECT_EQ(m_host.dialogs[0].timeoutSeconds, 0);
    EXPECT_EQ(m_sent, QList<QByteArray>{ControlMessage(-7)});
    EXPECT_EQ(ControlledRMT(), -1);

    m_sent.clear();
    // With the code alone there is no number to release, so nothing is sent.
    dispatch(ControlReply(7, 1).left(1));
    EXPECT_TRUE(m_sent.isEmpty());
}

TEST_F(ProtocolTest, ControlRepliesByResult)
{
    // Each row gives the number controlled before, the reply, and what must follow. A grant for a
    // workstation that is not the wanted one is handed back by its negated number, here -8, and
    // leaves the wanted one alone. Result -2 needs the other operator's number for its text;
    // without it the reply counts as a plain refusal, which drops control silently. A refusal for
    // another number does not touch 7.
    const struct
    {
        const char* name;
        int32_t controlled;
        QByteArray reply;
        QList<QByteArray> sent;
        QString text;
        int32_t controlledAfter;
    } cases[] = {
        {"granted as asked", 7, ControlReply(7, 1), {}, {}, 7},
        {"granted for another", 7, ControlReply(8, 1), {ControlMessage(-8)}, {}, 7},
        {"granted while nothing wanted", -1, ControlReply(8, 1), {ControlMessage(-8)}, {}, -1},
        {"held by another",
         7,
         ControlReply(7, -2, 31),
         {},
         QStringLiteral("Данное РМТ уже контролируется другим оператором (№31)!"),
         7},
        {"no headset", 7, ControlReply(7, -3), {}, QStringLiteral("Отсутствует гарнитура!"), 7},
        {"held by another, short", 7, ControlReply(7, -2), {}, {}, -1},
        {"refused", 7, ControlReply(7, 0), {}, {}, -1},
        {"refused for another", 7, ControlReply(8, -1), {}, {}, 7},
    };
    for (const auto& c : cases) {
        // Names the row in a failure message, as all rows share one test.
        SCOPED_TRACE(c.name);
        m_sent.clear();
        m_host.dialogs.clear();
        m_host.calls.clear();
        // The controlled number is global and a row may change it, so it is set again for each
        // one.
        SetControlledRMT(c.controlled);
        dispatch(c.reply);
        EXPECT_EQ(m_sent, c.sent);
        EXPECT_EQ(m_host.dialogs.isEmpty() ? QString() : m_host.dialogs[0].text, c.text);
        EXPECT_EQ(ControlledRMT(), c.controlledAfter);
        // The old picture is cleared whatever the result was.
        EXPECT_TRUE(m_host.calls.contains(QStringLiteral("clear picture")));
    }
}

// ---- link lost and the reconnect timer

TEST_F(ProtocolTest, DisconnectStopsEverythingAndStartsTheReconnectTimer)
{
    registerAccepted();
    // A controlled number is set so that the check for -1 below proves that losing the link clears
    // it.
    SetControlledRMT(4);
    m_protocol.HandleDisconnected();
    EXPECT_EQ(m_protocol.RegState(), rsWaitConnect);
    EXPECT_EQ(ControlledRMT(), -1);
    // Recordings and control are stopped before the timer starts, so a reconnect does not begin
    // with them still running.
    EXPECT_EQ(m_host.calls, (QStringList{QStringLiteral("stop recordings"), QStringLiteral("stop control"),
                                         QStringLiteral("reconnect timer")}));
}

TEST_F(ProtocolTest, ReconnectAlternatesWithTheReserveServer)
{
    m_host.connectSucceeds = false;
    m_protocol.StartLogin({QStringLiteral("25"), QStringLiteral("25"), QStringLiteral("main:1")});
    // The tick swaps this variable with the current address before it connects. From main:1 the
    // three failed ticks try reserve:2, main:1 and reserve:2, which leaves main:1 here for the
    // next one.
    QString reserve = QStringLiteral("reserve:2");
    EXPECT_TRUE(m_protocol.ReconnectTick(reserve));
    EXPECT_TRUE(m_protocol.ReconnectTick(reserve));
    EXPECT_TRUE(m_protocol.ReconnectTick(reserve));
    EXPECT_EQ(m_host.connected, (QStringList{QStringLiteral("main:1"), QStringLiteral("reserve:2"),
                                             QStringLiteral("main:1"), QStringLiteral("reserve:2")}));
    EXPECT_EQ(reserve, QStringLiteral("main:1"));
    EXPECT_EQ(m_protocol.ServerAddress(), QStringLiteral("reserve:2"));
    EXPECT_TRUE(m_sent.isEmpty());

    // The fourth tick goes to main:1 and succeeds, and the values kept since the first login are
    // sent. It still returns true; the next tick finds the state moved on and returns false.
    m_host.connectSucceeds = true;
    EXPECT_TRUE(m_protocol.ReconnectTick(reserve));
    EXPECT_EQ(m_protocol.ServerAddress(), QStringLiteral("main:1"));
    ASSERT_EQ(m_sent.size(), 1);
    EXPECT_TRUE(m_sent[0].contains("NewOper=25,OldOper=-1,"));
    EXPECT_FALSE(m_protocol.ReconnectTick(reserve)); // the timer stops at its next tick
}

TEST_F(ProtocolTest, ReconnectWithoutReserveAsksTheLinkAgain)
{
    // With no reserve to swap with, the tick keeps the address and leaves the reconnect to the
    // host, so no connect to an address is recorded.
    m_protocol.SetServerAddress(QStringLiteral("main:1"));
    QString reserve;
    EXPECT_TRUE(m_protocol.ReconnectTick(reserve));
    EXPECT_EQ(m_host.calls, QStringList{QStringLiteral("reconnect")});
    EXPECT_TRUE(m_host.connected.isEmpty());
    EXPECT_EQ(m_protocol.ServerAddress(), QStringLiteral("main:1"));
}

} // namespace

// ---- the log under a flood of registration replies

// Each accepting or short reply wrote a line: 60,000 lines in 30 s. Now one line, then a count
// once a minute, as for refusals.
TEST_F(ProtocolTest, AFloodOfAcceptingOrShortRegistrationRepliesWritesALineAndACount)
{
    // Both replies are repeated by the same loop, and `line` is the end of the log line expected
    // for them. The short one takes the refusal path, with its dialog and login, on each round.
    const struct
    {
        const char* name;
        QByteArray reply;
        const char* line;
    } floods[] = {
        {"accepting", RegistrationReply(0, VersionNumber(), 25, 9, 200), "Registration result 0"},
        {"short", RegistrationReply(0, VersionNumber(), 25, 9, 200, kRegistrationResultMin),
         "Registration accepted in a reply of 5 bytes without the identity"},
    };
    constexpr int kReplies = 10000;
    for (const auto& f : floods) {
        SCOPED_TRACE(f.name);
        // A new directory for each kind of reply, so the log read below holds just the lines of
        // this round.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QDateTime now(QDate(2027, 1, 2), QTime(10, 0, 0));
        // The clock reads `now` by reference, so moving `now` forward moves the log's time without
        // any waiting.
        SetLogClock([&] { return now; });
        // What earlier tests left counted is written and forgotten first.
        ProgramRepeatedLog().Flush(true);
        ProgramRepeatedLog().Flush(true);
        SetProgramFilePath(dir.filePath(QStringLiteral("zol")));
        CreateUniLog();
        // The log file is named by the test clock and the program path: a folder for the date,
        // then the hour before the program name.
        const QString logFile = dir.filePath(QStringLiteral("Logs/2027_01_02/10_zol.log"));
        // Reads the file anew on each call, and gives an empty list if it cannot be opened, so a
        // log that was not written fails the count instead of stopping the test.
        auto lines = [&] {
            QFile file(logFile);
            return file.open(QIODevice::ReadOnly)
                       ? QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)
                       : QStringList();
        };
        // With no scripted login each short reply ends in a cancelled login, which the fake host
        // merely counts.
        m_host.logins.clear();
        for (int i = 0; i < kReplies; ++i) {
            // An accepted reply leaves the state at registered and a short one at connected.
            // Setting it back makes each of the 10,000 replies arrive as an awaited one.
            m_protocol.SetRegState(rsWaitRegistration);
            QByteArray reply = f.reply;
            m_protocol.DispatchServerMessage(reply);
        }
        QStringList written = lines();
        EXPECT_EQ(written.size(), 1) << written.join(u'\n').left(2000).toStdString();
        EXPECT_TRUE(!written.isEmpty() && written[0].endsWith(QLatin1String(f.line)))
            << written.join(u'\n').left(500).toStdString();

        // A minute on, the rest is one line with its count.
        now = now.addSecs(61);
        // After 61 seconds the minute is over and the repeats are written. The first reply had its
        // own line, so the count is 9,999.
        ProgramRepeatedLog().Flush();
        written = lines();
        EXPECT_EQ(written.size(), 2);
        // EXPECT does not stop the test, so the size is checked again before the second line is
        // read.
        EXPECT_TRUE(written.size() == 2 &&
                    written[1].endsWith(QStringLiteral("%1 (repeated %2 more times in the last minute)")
                                            .arg(QLatin1String(f.line))
                                            .arg(kReplies - 1)))
            << written.join(u'\n').toStdString();
        // The log is freed while its directory still exists, and the clock is taken back before
        // `now`, which it refers to, goes out of scope at the end of the round.
        FreeUniLog();
        SetProgramFilePath(QString());
        SetLogClock({});
    }
}
