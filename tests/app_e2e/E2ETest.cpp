// The real windows against the simulated server in this process, offscreen: log-in, refusals,
// version checks, a lost link, the header's menus, the exit; and the real program entry as a
// subprocess for the paths that end the process.
#include "E2EFixture.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "HeaderLine.h"
#include "IntBytes.h"
#include "InterCom.h"
#include "SimServer.h"
#include "UiDriver.h"
#include "Utilities.h"
#include "Version.h"
#include "ZolProgram.h"
#include "fmMain.h"
#include "uClientTransport.h"
#include "uExchange.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace {

// Bounds for waits on a sanitizer build; the expected times are far shorter.
constexpr int kWaitMs = 10000;

// Polls the simulator it is given, because the fixture's own helpers look only at m_sim. It serves
// the test that runs a second server as the reserve.
bool WaitRegisteredAt(talvsim::SimServer& sim)
{
    return QTest::qWaitFor(
        [&] {
            for (const talvsim::ClientInfo& c : sim.clients())
                if (c.registered)
                    return true;
            return false;
        },
        kWaitMs);
}

class E2E : public SimFixture
{
protected:
    E2E() : SimFixture(kWaitMs) {}

    // Starts the simulator; zol.ini names it and, when given, the reserve server.
    void StartSimulator(talvsim::SimConfig config = talvsim::SimConfig::demo(), const QString& reserve = {})
    {
        // The tail lands directly behind the Name line, so the reserve address becomes another key
        // of the [Server] section.
        SimFixture::StartSimulator(std::move(config),
                                   reserve.isEmpty() ? QByteArray() : "ReservServerWS=" + reserve.toUtf8() + "\r\n");
    }

    bool StartLoggedIn() { return StartProgram({Demo25()}); }
    // Compares the whole panel text. Panel 0 starts with "Мест:", 1 names the operator, 2 shows
    // the headset and 3 the link and registration state.
    bool WaitStatus(int panel, const QString& text)
    {
        return QTest::qWaitFor([&] { return Main().StatusPanelText(panel) == text; }, kWaitMs);
    }
};

TEST_F(E2E, ALoginIsRegisteredAndShownInTheStatusAndCaption)
{
    StartSimulator();
    ASSERT_TRUE(StartLoggedIn());
    // value(0) gives a default entry when no dialog was seen, so the check fails instead of
    // reading past the end of the list.
    EXPECT_EQ(m_login->SeenDialogs.value(0).ServerText, Address(m_port));
    EXPECT_TRUE(m_login->SeenDialogs.value(0).ServerRowShown);
    ASSERT_TRUE(WaitRegistered());
    ASSERT_TRUE(WaitStatus(3, QStringLiteral("Зарегистрирован")));
    const auto client = RegisteredClient();
    ASSERT_TRUE(client);
    EXPECT_EQ(client->login, QStringLiteral("25"));
    // No messages are skipped, so a start-up message that arrived before this wait counts too.
    EXPECT_TRUE(WaitMessage(client->id, 3)) << "no start-up message";

    // The server's name comes from the resolver off the window's thread, so it may follow later.
    const QString caption =
        QStringLiteral("ЗИРК ДВЭ ТАЛВ (Сервер 3.18.0 [%1])").arg(ServerClient()->ConnectedServerWS());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main().windowTitle() == caption; }, kWaitMs))
        << Main().windowTitle().toStdString();
    EXPECT_TRUE(WaitStatus(2, QStringLiteral("Гарн:ОТКЛ."))) << Main().StatusPanelText(2).toStdString();
    EXPECT_EQ(BLK->HeadsetNode, 200);
    EXPECT_TRUE(WaitStatus(1, QStringLiteral("Опер:25")));
    EXPECT_TRUE(Main().StatusPanelText(0).startsWith(QStringLiteral("Мест:")));
    // Each panel is as wide as its text plus 10 pixels.
    const QFontMetrics metrics(Main().StatusLine()->font());
    EXPECT_EQ(Main().StatusPanelWidth(1), metrics.horizontalAdvance(QStringLiteral("Опер:25")) + 10);
    EXPECT_TRUE(ReadFile(m_dir.filePath(QStringLiteral("zol.ini"))).contains("Name=" + Address(m_port).toUtf8()));
    EXPECT_TRUE(m_dialogs.Dialogs.isEmpty()) << m_dialogs.Texts().join(u'|').toStdString();
}

// One refusal: the code the simulator answers with, and the text (UTF-8), buttons and Seconds
// value the resulting error dialog must have.
struct RefusalCase
{
    int32_t code;
    const char* text;
    TDialogButtons buttons;
    int seconds;
};

class E2ERefusal : public E2E, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(E2ERefusal, ShowsItsMessageThenTheLoginAgain)
{
    const RefusalCase& c = GetParam();
    StartSimulator();
    m_sim->refuseNextRegistration(c.code);
    // Two replies are queued because the login is shown twice. The first attempt is refused with
    // c.code; the second goes through, since only the next registration was set to be refused.
    ASSERT_TRUE(StartProgram({Demo25(), Demo25()}));
    ASSERT_TRUE(WaitRegistered());
    ASSERT_EQ(m_dialogs.Dialogs.size(), 1);
    EXPECT_EQ(m_dialogs.Dialogs[0].Text, QString::fromUtf8(c.text));
    EXPECT_EQ(m_dialogs.Dialogs[0].Kind, dkError);
    EXPECT_EQ(m_dialogs.Dialogs[0].Buttons, c.buttons);
    EXPECT_EQ(m_dialogs.Dialogs[0].Seconds, c.seconds);
    // The second dialog offers the server in use, its address row folded.
    ASSERT_EQ(m_login->SeenDialogs.size(), 2);
    EXPECT_EQ(m_login->SeenDialogs[1].ServerText, Address(m_port));
    EXPECT_FALSE(m_login->SeenDialogs[1].ServerRowShown);
    // A refusal leads back to the login and must not run the hook that ends the process.
    EXPECT_EQ(m_endedNow, 0);
}

// The first two codes have texts of their own. -9 stands for a code without one, so the general
// message with the number in it is expected.
INSTANTIATE_TEST_SUITE_P(Codes, E2ERefusal,
                         testing::Values(RefusalCase{-3, "Пароль неверен!", mbCancel, 20},
                                         RefusalCase{-14, "Сервер не готов регистрировать клиента!", mbOK, 0},
                                         RefusalCase{-9, "Неизвестный код ошибки регистрации №-9", mbCancel, 0}),
                         [](const testing::TestParamInfo<RefusalCase>& info) {
                             // Test names may not contain a minus sign, so the code is negated:
                             // -14 becomes "Code14".
                             return "Code" + std::to_string(-info.param.code);
                         });

TEST_F(E2E, RefusalThirteenAsksAndRetriesInTheShortForm)
{
    StartSimulator();
    m_sim->refuseNextRegistration(-13);
    // Only the confirmation is answered with mrOk, which leads to the retry; dialogs of other
    // kinds get 2.
    m_dialogs.SetAnswer([](const DialogRecorder::Shown& s) { return s.Kind == dkConfirmation ? int(mrOk) : 2; });
    ASSERT_TRUE(StartLoggedIn());
    ASSERT_TRUE(WaitRegistered());
    ASSERT_EQ(m_dialogs.Dialogs.size(), 1);
    EXPECT_EQ(m_dialogs.Dialogs[0].Text, Message(107));
    EXPECT_EQ(m_dialogs.Dialogs[0].Buttons, TDialogButtons(mbOK | mbCancel));
    EXPECT_EQ(m_dialogs.Dialogs[0].Seconds, 0);
    // One answered login covers both registrations: the retry reuses the entered account without
    // asking for it again.
    EXPECT_EQ(m_login->Answered(), 1);
    const auto client = RegisteredClient();
    ASSERT_TRUE(client);
    // Skipping one message leaves out the first on this link, so the code 1 message found here is
    // the retry and not the refused request.
    const auto shortForm = WaitMessage(client->id, 1, 1);
    ASSERT_TRUE(shortForm);
    // The literal is split after \x01 because a hex escape takes in every hex digit that follows,
    // and the C of CWSService would be read as part of the number.
    EXPECT_EQ(shortForm->bytes, QByteArray("\x01"
                                           "CWSService,25,-1,25"));
}

TEST_F(E2E, CancellingTheRepeatedLoginEndsTheProcess)
{
    StartSimulator();
    m_sim->refuseNextRegistration(-4);
    LoginReply cancel;
    cancel.Cancel = true;
    ASSERT_TRUE(StartProgram({Demo25(), cancel}));
    // The hook only counts, so the main window still exists afterwards and its registration state
    // can be checked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_endedNow > 0; }, kWaitMs));
    EXPECT_EQ(m_dialogs.Texts(), QStringList{QStringLiteral("Неизвестный оператор!")});
    EXPECT_NE(Main().Protocol().RegState(), rsRegistered);
}

TEST_F(E2E, AnotherServerVersionAtRegistrationEndsTheProcessAtOnce)
{
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    config.serverVersion = QStringLiteral("3.19.0");
    StartSimulator(config);
    ASSERT_TRUE(StartLoggedIn());
    // A wrong version found during registration ends through the immediate hook, counted in
    // m_endedNow. The next test expects the other hook, counted in m_quits, for a version
    // announced later.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_endedNow > 0; }, kWaitMs));
    // The hook returns here, so later messages of that server may show more.
    ASSERT_GE(m_dialogs.Dialogs.size(), 1);
    EXPECT_EQ(m_dialogs.Dialogs[0].Text,
              QStringLiteral("Найден сервер версии \"3.19.0\"\r\nДля работы требуется \"3.18.0\""));
    EXPECT_EQ(m_dialogs.Dialogs[0].Seconds, 30);
    EXPECT_NE(Main().Protocol().RegState(), rsRegistered);
}

TEST_F(E2E, AnotherVersionAnnouncedLaterEndsTheProgramInOrder)
{
    StartSimulator();
    ASSERT_TRUE(StartLoggedIn());
    ASSERT_TRUE(WaitRegistered());
    const auto client = RegisteredClient();
    ASSERT_TRUE(client);
    // The announcement is the byte 150, a zero byte and then the packed version as an integer. The
    // size is given explicitly so that the zero byte is part of the message.
    QByteArray info(2, '\0');
    info[0] = char(150);
    info += IntBytes(int32_t(ParseVersion(u"3.17.0")));
    ASSERT_TRUE(m_sim->inject(client->id, info));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_quits > 0; }, kWaitMs));
    EXPECT_EQ(m_dialogs.Texts(), QStringList{QStringLiteral("Обнаружено несоответствие версий!")});
    EXPECT_EQ(m_dialogs.Dialogs[0].Seconds, 30);
    // Zero here shows that the program left by the orderly quit and not by the immediate end.
    EXPECT_EQ(m_endedNow, 0);
}

TEST_F(E2E, ALostLinkIsReconnectedAndRegisteredAgain)
{
    StartSimulator();
    ASSERT_TRUE(StartLoggedIn());
    ASSERT_TRUE(WaitRegistered());
    const auto first = RegisteredClient();
    ASSERT_TRUE(first);
    m_sim->dropAllLinks();
    // The waiting status has to be seen before waiting for the registration. Right after the drop
    // the state may still be rsRegistered, and WaitRegistered would then succeed on the lost link.
    ASSERT_TRUE(WaitStatus(3, QStringLiteral("Ожидание соединения с сервером")));
    EXPECT_TRUE(Main().ReconnectTimer().isActive());
    ASSERT_TRUE(WaitRegistered());
    // The first id is excluded so that only a new link satisfies the wait.
    const auto second = RegisteredClient({first->id});
    ASSERT_TRUE(second);
    EXPECT_EQ(second->login, QStringLiteral("25"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Main().ReconnectTimer().isActive(); }, kWaitMs));
}

TEST_F(E2E, ReconnectAttemptsAlternateWithTheReserveServer)
{
    // The reserve is a second simulator that is not listening at first.
    talvsim::SimServer reserve;
    const uint16_t reservePort = reserve.start();
    ASSERT_NE(reservePort, 0);
    // Starting first yields a real port number for zol.ini. Closing the listener then makes
    // attempts on that port fail until restartListening opens it again.
    reserve.stopListening();
    StartSimulator(talvsim::SimConfig::demo(), Address(reservePort));
    ASSERT_TRUE(StartLoggedIn());
    ASSERT_TRUE(WaitRegistered());
    EXPECT_EQ(Main().Settings().ReserveServerAddress, Address(reservePort));

    // Listening stops before the links are dropped; the other way round the program could
    // reconnect to the main server at once and never turn to the reserve.
    m_sim->stopListening();
    m_sim->dropAllLinks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().Protocol().ServerAddress() == Address(reservePort); }, kWaitMs))
        << int(Main().Protocol().RegState()) << Main().ReconnectTimer().isActive();
    // The clock starts when the poll notices the switch to the reserve, which may be a little
    // after it happened. The measured time can therefore fall short of the real interval, and only
    // a lower bound is checked.
    QElapsedTimer between;
    between.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().Protocol().ServerAddress() == Address(m_port); }, kWaitMs));
    EXPECT_GE(between.elapsed(), 1500);
    // The server in use and the reserve are exchanged on each switch. After main to reserve and
    // back to main, the setting names the reserve again; after the third switch, below, it names
    // m_port.
    EXPECT_EQ(Main().Settings().ReserveServerAddress, Address(reservePort));

    // The reserve comes up: the next attempt goes there and registers.
    std::string error;
    // The port must come back unchanged, because the program knows the reserve only by the address
    // read from zol.ini.
    ASSERT_EQ(reserve.restartListening(&error), reservePort) << error;
    ASSERT_TRUE(WaitRegisteredAt(reserve));
    ASSERT_TRUE(WaitRegistered());
    EXPECT_EQ(Main().Protocol().ServerAddress(), Address(reservePort));

    // The parameters dialog shows the exchanged reserve address.
    QString shown;
    // EditParameters does not return while its dialog is open, so the probe is queued beforehand
    // and runs inside the dialog's event loop. It reads the field and closes the dialog, which
    // lets the call below return.
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, kWaitMs);
        QWidget* dialog = QApplication::activeModalWidget();
        // A missing dialog or field leaves the text empty, and the comparison after EditParameters
        // then fails.
        if (auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("edResKernWS")) : nullptr)
            shown = edit->text();
        if (dialog)
            dialog->close();
    });
    Main().EditParameters();
    EXPECT_EQ(shown, Address(m_port));
}

TEST_F(E2E, SwitchLinkLossIsReportedOnceAndPresenceIsAnswered)
{
    StartSimulator();
    ASSERT_TRUE(StartLoggedIn());
    ASSERT_TRUE(WaitRegistered());
    const auto client = RegisteredClient();
    ASSERT_TRUE(client);
    // The switch link counts as up once the headset is held.
    ASSERT_TRUE(WaitStatus(2, QStringLiteral("Гарн:ОТКЛ.")));
    // The length is given because the message contains a zero byte, at which a plain C string
    // would end.
    const QByteArray down("\x70\x00", 2);
    ASSERT_TRUE(m_sim->inject(client->id, down));
    ASSERT_TRUE(m_sim->inject(client->id, down));
    ASSERT_TRUE(WaitStatus(2, QStringLiteral("Гарн:БЛОКИРОВАНА"))) << Main().StatusPanelText(2).toStdString();
    // A missing second dialog cannot be waited for, so this pause gives the repeated message time
    // to be handled before the dialogs are counted.
    QTest::qWait(100);
    EXPECT_EQ(m_dialogs.Texts(), QStringList{QStringLiteral("Потеряна связь с БЛК!")});
    EXPECT_EQ(m_dialogs.Dialogs.value(0).Seconds, 10);

    // Taken before the query, so that an earlier message with code 113 cannot pass for the reply.
    const size_t before = m_sim->received(client->id).size();
    ASSERT_TRUE(m_sim->sendPresenceQuery(client->id));
    const auto reply = WaitMessage(client->id, 113, before);
    ASSERT_TRUE(reply);
    // The reply is 'q', which is 113, then the workstation number in one byte, then 25 as an
    // integer.
    EXPECT_EQ(reply->bytes, QByteArray(1, 'q') + char(uint8_t(client->workstation)) + IntBytes(25));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return m_sim->client(client->id)->presence == talvsim::PresenceCheck::Ok; }, kWaitMs));
}

TEST_F(E2E, HeaderClicksOpenTheFunctionsMenuOnlyWhenRegistered)
{
    StartSimulator();
    // The simulator is started first so that zol.ini holds a valid port, then stops accepting
    // links. StartLoggedIn reports only the program's start, so it succeeds below although nothing
    // gets registered.
    m_sim->stopListening();
    ASSERT_TRUE(StartLoggedIn());
    THeaderLine* header = Main().HeaderLine();
    const QPoint functions(header->SectionLeft(3) + 10, 10);
    for (int section : {0, 1, 2, 3})
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(header->SectionLeft(section) + 10, 10));
    EXPECT_FALSE(Main().FunctionsMenu()->isVisible());
    EXPECT_FALSE(Main().ActiveRMTMenu()->isVisible());
    // The intercom form's pointer may be null here, which counts as not shown.
    EXPECT_FALSE(InterComForm && InterComForm->isVisible());

    std::string error;
    ASSERT_NE(m_sim->restartListening(&error), 0) << error;
    ASSERT_TRUE(WaitRegistered());
    QTest::mouseClick(header, Qt::LeftButton, {}, functions);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().FunctionsMenu()->isVisible(); }, kWaitMs));
    // The menu's top left corner sits at the lower left corner of its section, in screen
    // coordinates.
    EXPECT_EQ(Main().FunctionsMenu()->pos(), header->mapToGlobal(QPoint(header->SectionLeft(3), header->height())));
    Main().FunctionsMenu()->close();
}

TEST_F(E2E, ExitAsksAndLogsOffOnlyOnOK)
{
    StartSimulator();
    ASSERT_TRUE(StartLoggedIn());
    ASSERT_TRUE(WaitRegistered());
    const auto client = RegisteredClient();
    ASSERT_TRUE(client);
    int closed = 0;
    // Counts the closed signal, which must stay at 0 when the question is declined and reach 1
    // once it is confirmed.
    QObject::connect(&Main(), &TZOLForm::closed, [&] { ++closed; });

    // Nobody answers: the question closes itself as Cancel and the program goes on.
    Main().close();
    ASSERT_EQ(m_dialogs.Dialogs.size(), 1);
    EXPECT_EQ(m_dialogs.Dialogs[0].Text, QStringLiteral("Завершить работу программы?"));
    EXPECT_EQ(m_dialogs.Dialogs[0].Kind, dkConfirmation);
    EXPECT_EQ(m_dialogs.Dialogs[0].Buttons, TDialogButtons(mbOK | mbCancel));
    EXPECT_EQ(m_dialogs.Dialogs[0].Seconds, 10);
    EXPECT_EQ(m_dialogs.Dialogs[0].TimeoutResult, mrCancel);
    EXPECT_EQ(closed, 0);
    EXPECT_EQ(Main().Protocol().RegState(), rsRegistered);

    // The login went out under code 1 as well, so the search for the log-off has to start behind
    // the messages already received.
    const size_t before = m_sim->received(client->id).size();
    m_dialogs.SetAnswer([](const DialogRecorder::Shown&) { return int(mrOk); });
    Main().close();
    EXPECT_EQ(closed, 1);
    const auto logOff = WaitMessage(client->id, 1, before);
    ASSERT_TRUE(logOff);
    // Logging off uses the registration message with the operator moved: NewOper is -1 and 25
    // appears as OldOper.
    EXPECT_TRUE(logOff->bytes.startsWith("\x01ServiceType=CWSService,NewOper=-1,OldOper=25,ServiceVer="));
    EXPECT_FALSE(logOff->bytes.contains("Password"));
}

TEST_F(E2E, VersionBoxNamesBothVersionsWhileConnected)
{
    StartSimulator();
    ASSERT_TRUE(StartLoggedIn());
    ASSERT_TRUE(WaitRegistered());
    EXPECT_EQ(Main().VersionBoxText(),
              QStringLiteral("Версия ЗИРК ДВЭ ТАЛВ: %1\r\nВерсия сервера: 3.18.0").arg(VersionText()));
    QString title;
    // The shortcut opens a modal box, and keyClick returns only after that box is closed. The step
    // that reads the title and closes the box is therefore queued before the key is sent.
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, kWaitMs);
        if (QWidget* box = QApplication::activeModalWidget()) {
            title = box->windowTitle();
            box->close();
        }
    });
    QTest::keyClick(&Main(), Qt::Key_V, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(title, QStringLiteral("ЗИРК ДВЭ ТАЛВ"));

    // With the listener closed first, the reconnect attempts fail and the waiting state lasts
    // while the text is read.
    m_sim->stopListening();
    m_sim->dropAllLinks();
    ASSERT_TRUE(WaitStatus(3, QStringLiteral("Ожидание соединения с сервером")));
    // The text must match exactly, so without a link the server line and the line break before it
    // are both gone.
    EXPECT_EQ(Main().VersionBoxText(), QStringLiteral("Версия ЗИРК ДВЭ ТАЛВ: %1").arg(VersionText()));
}

TEST_F(E2E, FullScreenHidesBothLinesAndTheMenuItemShowsIt)
{
    StartSimulator();
    ASSERT_TRUE(StartLoggedIn());
    auto* item = Main().FunctionsMenu()->findChild<QAction*>(QStringLiteral("miFullScreen"));
    ASSERT_NE(item, nullptr);
    // Triggering the action directly needs no registration, unlike opening the menu by a click on
    // the header, so this test does not wait for one.
    item->trigger();
    EXPECT_FALSE(Main().HeaderVisible());
    EXPECT_TRUE(item->isChecked());
    // Hiding the header also takes its height away; the bar must give up its space and not just
    // stop being drawn.
    EXPECT_EQ(Main().HeaderLine()->height(), 0);
    // The stand-in for the caption's double click leaves the check mark alone.
    Main().ToggleFullScreen(false);
    EXPECT_TRUE(Main().HeaderVisible());
    EXPECT_TRUE(item->isChecked());
    EXPECT_EQ(Main().HeaderLine()->height(), TZOLForm::kBarHeight);
}

// ---- the real program entry, as a subprocess

class ProcessEnd : public testing::Test
{
protected:
    // Prepares the child process without starting it. Each test has its own program directory and
    // lock directory, and the offscreen platform lets the child run without a display.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(m_lockDir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("ZOL_LOCK_DIR"), m_lockDir.path());
        m_process.setProcessEnvironment(env);
        // ZOL_E2E_USER is set by the build and has to be a string literal, since QStringLiteral
        // accepts nothing else.
        m_process.setProgram(QStringLiteral(ZOL_E2E_USER));
        // Standard error is kept apart, so the checks on m_output see only what the child wrote to
        // standard output.
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
    }
    void TearDown() override
    {
        // A failed assertion in Run can leave the child running. It is killed here, before the
        // process object and the temporary directories are destroyed.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    QString Ini() const { return m_dir.filePath(QStringLiteral("zol.ini")); }
    // Runs the child to its end, with the program directory as its first argument and the scenario
    // and account after it. The wait blocks this thread without running its event loop, so a
    // simulator used alongside must not depend on that loop.
    void Run(const QStringList& args)
    {
        m_process.setArguments(QStringList{m_dir.path()} + args);
        m_process.start();
        ASSERT_TRUE(m_process.waitForStarted(kWaitMs));
        ASSERT_TRUE(m_process.waitForFinished(60000));
        m_output = QString::fromUtf8(m_process.readAllStandardOutput());
        // The exit status is checked separately because the exit code means something only after a
        // normal exit, not after a crash.
        EXPECT_EQ(m_process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_process.exitCode(), 0);
    }

    QTemporaryDir m_dir;
    QTemporaryDir m_lockDir;
    QProcess m_process;
    QString m_output;
};

TEST_F(ProcessEnd, CancellingTheLoginEndsWithCodeZeroAndWritesNothing)
{
    // The list of two servers, the line ends and the comment line are all compared byte for byte,
    // so even a rewrite that kept the settings would be noticed.
    const QByteArray ini = "[Server]\r\nName=a.example:1,b.example:2\r\n; kept as it is\r\n";
    WriteFile(Ini(), ini);
    Run({QStringLiteral("cancel")});
    EXPECT_EQ(ReadFile(Ini()), ini);
}

TEST_F(ProcessEnd, AnotherServerVersionAtRegistrationEndsWithCodeZero)
{
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    config.serverVersion = QStringLiteral("3.20.1");
    talvsim::SimServer sim(config);
    const uint16_t port = sim.start();
    ASSERT_NE(port, 0);
    WriteFile(Ini(), ServerSection(Address(port)));
    Run({QStringLiteral("login"), QStringLiteral("25"), QStringLiteral("25")});
    // Only the beginning of the dialog text is looked for; the required version follows after a
    // line break.
    EXPECT_TRUE(m_output.contains(QStringLiteral("DIALOG:Найден сервер версии \"3.20.1\""))) << m_output.toStdString();
}

TEST_F(ProcessEnd, ConfirmedExitLogsOffAndEndsWithCodeZero)
{
    talvsim::SimServer sim;
    const uint16_t port = sim.start();
    ASSERT_NE(port, 0);
    WriteFile(Ini(), ServerSection(Address(port)));
    // Operator 26 is used here, and the log-off searched for below has to name the same number in
    // OldOper.
    Run({QStringLiteral("login-exit"), QStringLiteral("26"), QStringLiteral("26")});
    EXPECT_TRUE(m_output.contains(QStringLiteral("DIALOG:Завершить работу программы?"))) << m_output.toStdString();
    // The program has gone: its link is among the simulator's departed clients, numbered from 1.
    bool loggedOff = false;
    // Four ids leave room for more than one link. A single matching message is enough, as |= keeps
    // an earlier hit when later ones do not match.
    for (int id = 1; id <= 4; ++id)
        for (const talvsim::ReceivedMessage& m : sim.received(id))
            loggedOff |= m.code == 1 && m.bytes.contains("NewOper=-1,OldOper=26");
    EXPECT_TRUE(loggedOff);
}

} // namespace
