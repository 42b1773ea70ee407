/*
 * Starts the program object in a scratch directory with a scripted login and checks the windows,
 * titles and releases that follow. The fixture sets the overrides and initialises the units, but
 * builds the program only on first use, so a test can first write a language file, take the
 * instance marker or change the login replies. Tests then call Start, or Execute for the refused
 * start, and look at the global window pointers as well as the program's accessors. Tear-down
 * destroys the program before the log and the units.
 */
#include "ActiveRMTs.h"
#include "FontUtils.h"
#include "InterCom.h"
#include "LkAudio.h"
#include "Startup.h"
#include "UiDriver.h"
#include "Utilities.h"
#include "Version.h"
#include "ZolProgram.h"
#include "dveDialogs.h"
#include "fmCtrl.h"
#include "fmMain.h"
#include "uLog.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The program runs from a scratch directory on a fixed 1024 x 768 screen; the marker lives in
// that directory too. The login is answered with a server nobody listens on, so the windows come
// up without a link.
class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // The path, screen size and DPI are set ahead of InitializeUnits, so that anything the
        // units derive from them uses the test's values.
        SetProgramFilePath(m_dir.filePath(QStringLiteral("zol")));
        SetScreenSizeForTesting(QSize(1024, 768));
        SetScreenDpiForTesting(96);
        InitializeUnits();
        // The first hook counts calls instead of ending the process, which would take the test run
        // with it.
        TZOLForm::SetProcessEndHooks([this] { ++m_endedNow; }, [] {});
    }
    void TearDown() override
    {
        // Destroyed here rather than with the fixture's members, because those go only after the
        // log and the units have been released.
        m_program.reset();
        FreeUniLog();
        FinalizeUnits();
        // A presenter set by a test refers to that test's local variables, so it must not stay for
        // the next one.
        SetDialogPresenter({});
        TZOLForm::SetProcessEndHooks({}, {});
        SetScreenSizeForTesting(std::nullopt);
        SetScreenDpiForTesting(std::nullopt);
        SetProgramFilePath(QString());
    }

    // Builds the program on the first call and returns the same object afterwards. The login
    // answerer is made first so that it is in place when Start asks, and a test has to change
    // m_replies before its first call.
    TProgram& program()
    {
        if (!m_program) {
            m_login = std::make_unique<LoginAnswerer>(m_replies);
            m_program = std::make_unique<TProgram>(m_dir.path());
        }
        return *m_program;
    }

    // Must be called before the program starts. The name zol.lng goes with the program path zol
    // set in SetUp.
    void writeLanguageFile(const QByteArray& text)
    {
        QFile f(m_dir.filePath(QStringLiteral("zol.lng")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir m_dir;
    TActiveRMTsScope m_activeRMTs;
    std::deque<LoginReply> m_replies{LoginReply{QStringLiteral("25"), QStringLiteral("25"), QStringLiteral("127.0.0.1:1")}};
    std::unique_ptr<LoginAnswerer> m_login;
    int m_endedNow = 0;
    std::unique_ptr<TProgram> m_program;
};

TEST_F(ProgramTest, UnitsStartInTheirOrder)
{
    // The program object is not built in this test, so these values come from the units alone and
    // no language file is involved.
    EXPECT_EQ(Message(101), QStringLiteral("ЗИРК ДВЭ ТАЛВ"));
    EXPECT_EQ(ProgramDir(), m_dir.path() + u'/');
    EXPECT_EQ(VersionText(), QStringLiteral("3.18.0.45"));
    EXPECT_EQ(VersionToText(VersionNumber()), QStringLiteral("3.18.0"));
}

TEST_F(ProgramTest, CreatesTheFourWindowsAndCoversTheScreen)
{
    ASSERT_TRUE(program().Start());
    TZOLForm* main = program().MainForm();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main, ZOLForm);
    EXPECT_EQ(main->objectName(), QStringLiteral("ZOLForm"));
    EXPECT_EQ(main->windowTitle(), QStringLiteral("ЗИРК ДВЭ ТАЛВ"));
    EXPECT_EQ(ProgramShortName(), QStringLiteral("ЗИРК"));
    EXPECT_TRUE(main->isVisible());
    // The frame reaches 4 pixels past the screen on each side: it starts at -4 and measures 1024 +
    // 8 by 768 + 8.
    EXPECT_EQ(main->frameGeometry(), QRect(-4, -4, 1032, 776));

    ASSERT_NE(program().InterComWindow(), nullptr);
    EXPECT_EQ(program().InterComWindow(), InterComForm);
    EXPECT_EQ(InterComForm->objectName(), QStringLiteral("InterComForm"));
    EXPECT_TRUE(InterComForm->isWindow());
    EXPECT_FALSE(InterComForm->isVisible());

    // The archive, the control window, the floor board and the reports are child windows of the
    // client area, in that order; the board and the reports are made but not shown before
    // registration.
    const QList<QMdiSubWindow*> children = main->ClientArea()->subWindowList(QMdiArea::CreationOrder);
    // Stops the test on a wrong count, since the list is indexed below.
    ASSERT_EQ(children.size(), 4);
    EXPECT_EQ(children[2]->widget()->objectName(), QStringLiteral("fmBoard"));
    EXPECT_EQ(children[3]->widget()->objectName(), QStringLiteral("fmReports"));
    EXPECT_FALSE(children[3]->isVisible());
    EXPECT_EQ(children[0]->widget(), fmLkAudio);
    EXPECT_EQ(children[1]->widget(), mdichControl);
    EXPECT_EQ(fmLkAudio->objectName(), QStringLiteral("fmLkAudio"));
    EXPECT_EQ(mdichControl->objectName(), QStringLiteral("mdichControl"));
    EXPECT_TRUE(fmLkAudio->isVisible());
    // The control window covers the free client area, sized, not maximised (which would raise it
    // over the archive and the board again and again).
    EXPECT_FALSE(children[1]->isMaximized());
    EXPECT_EQ(children[1]->geometry(), main->ClientArea()->viewport()->rect());

    EXPECT_TRUE(program().Instance().held());
    EXPECT_NE(UniLog(), nullptr);

    // Answers the confirmation shown on closing with OK; without an answer the close could not go
    // through.
    DialogRecorder exitConfirmed([](const DialogRecorder::Shown&) { return int(mrOk); });
    // The close is queued before Run and takes effect once the event loop turns, which lets Run
    // return.
    QTimer::singleShot(0, main, &QWidget::close);
    program().Run();
    program().Finish();
    EXPECT_FALSE(program().Instance().held());
    EXPECT_EQ(UniLog(), nullptr);

    // Destroyed early so that the global pointers can be checked; the reset in TearDown then finds
    // nothing to do.
    m_program.reset();
    EXPECT_EQ(ZOLForm, nullptr);
    EXPECT_EQ(InterComForm, nullptr);
    EXPECT_EQ(fmLkAudio, nullptr);
    EXPECT_EQ(mdichControl, nullptr);
}

TEST_F(ProgramTest, TheLanguageFileRenamesTheProgramEverywhere)
{
    // Message numbers are written with four digits: 0101 is the text of Message(101), the title,
    // and 0100 the short name.
    writeLanguageFile("[Messages]\r\n0100=SV\r\n0101=Supervisor\r\n0001=Waiting\r\n");
    ASSERT_TRUE(program().Start());
    EXPECT_EQ(program().MainForm()->windowTitle(), QStringLiteral("Supervisor"));
    EXPECT_EQ(ProgramTitle(), QStringLiteral("Supervisor"));
    EXPECT_EQ(ProgramShortName(), QStringLiteral("SV"));
    EXPECT_EQ(Message(1), QStringLiteral("Waiting"));
    // The link-state texts were taken before the language file was read.
    program().MainForm()->StatusLineTick();
    EXPECT_EQ(program().MainForm()->StatusPanelText(3), QStringLiteral("Ожидание соединения с сервером"));
    // An error dialog adds its own suffix to the program's title, while the custom kind below
    // shows the title alone.
    std::unique_ptr<TMessageForm> error(BuildMessageForm(QStringLiteral("x"), dkError, mbOK, 0, 0));
    EXPECT_EQ(error->windowTitle(), QStringLiteral("Supervisor - ОШИБКА !!"));
    std::unique_ptr<TMessageForm> custom(BuildMessageForm(QStringLiteral("x"), dkCustom, mbOK, 0, 0));
    EXPECT_EQ(custom->windowTitle(), QStringLiteral("Supervisor"));
}

TEST_F(ProgramTest, AWindowSectionTranslatesThatWindow)
{
    // A section is matched by the window's object name. There is no [Messages] section here, so
    // the main window keeps its built-in title.
    writeLanguageFile("[InterComForm]\r\nCaption=Intercom\r\n[fmLkAudio]\r\nCaption=Archive\r\n");
    ASSERT_TRUE(program().Start());
    EXPECT_EQ(InterComForm->windowTitle(), QStringLiteral("Intercom"));
    EXPECT_EQ(fmLkAudio->windowTitle(), QStringLiteral("Archive"));
    EXPECT_EQ(program().MainForm()->windowTitle(), QStringLiteral("ЗИРК ДВЭ ТАЛВ"));
}

TEST_F(ProgramTest, ASecondInstanceIsRefusedWithoutAWindow)
{
    // Holds the marker in the same directory before the program exists, so the program is the
    // second instance.
    SingleInstance first(m_dir.path());
    ASSERT_EQ(first.acquire(), SingleInstance::Result::Acquired);

    int shown = 0;
    SetDialogPresenter([&](TMessageForm& dialog) {
        ++shown;
        EXPECT_EQ(dialog.Text(), QStringLiteral("АРМ Контроля уже загружен!"));
        EXPECT_EQ(dialog.Kind(), dkError);
        EXPECT_EQ(dialog.Buttons(), TDialogButtons(mbOK));
        EXPECT_EQ(dialog.SecondsLeft(), TProgram::kRefusalSeconds);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ЗИРК ДВЭ ТАЛВ - ОШИБКА !!"));
        // Answers as if the time had run out, so the test does not wait for the countdown.
        return int(dialog.TimeoutResult());
    });
    EXPECT_EQ(program().Execute(), 0);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(program().MainForm(), nullptr);
    EXPECT_EQ(ZOLForm, nullptr);
    EXPECT_EQ(InterComForm, nullptr);
    // Looks at the widgets themselves too, as a window might be shown without any of the global
    // pointers being set.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_TRUE(first.held());
    EXPECT_EQ(UniLog(), nullptr); // released on the way out
    // The refusal comes before the login, so no reply is used up.
    EXPECT_EQ(m_login->Answered(), 0);
}

TEST_F(ProgramTest, ACancelledLoginCreatesNoOtherWindowAndWritesNoSettings)
{
    // Set before program() is first called, so that the answerer is built with this reply and not
    // the default one.
    m_replies = {LoginReply{{}, {}, {}, false, true}};
    EXPECT_FALSE(program().Start());
    EXPECT_EQ(m_endedNow, 1);
    EXPECT_EQ(m_login->Answered(), 1);
    EXPECT_EQ(InterComForm, nullptr);
    // This is the default settings name for the program path given in SetUp, so a write without an
    // explicit path would appear here.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("zol.ini"))));
}

} // namespace
