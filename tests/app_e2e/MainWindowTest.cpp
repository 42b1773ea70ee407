// The main window as the window manager and the supervisor meet it: a fixed frame that always
// covers the screen, menu items of the image list's height, the program's icon, status panels as
// wide as their texts, and notices of a replaced server link kept apart from the current one's.
#include "E2EFixture.h"

#include "ActiveRMTs.h"
#include "BoardLink.h"
#include "InterCom.h"
#include "ReportsWindow.h"
#include "LkAudio.h"
#include "ScreenKeys.h"
#include "SimServer.h"
#include "UiDriver.h"
#include "ZolProgram.h"
#include "fmCtrl.h"
#include "fmMain.h"
#include "uClientTransport.h"
#include "uExchange.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;
const QSize kScreen(1280, 1024);

class MainWindow : public SimFixture
{
protected:
    MainWindow() : SimFixture(kWaitMs, kScreen) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(SimFixture::SetUp());
        ASSERT_NO_FATAL_FAILURE(StartSimulator());
        ASSERT_TRUE(StartProgram());
    }
    void TearDown() override
    {
        SimFixture::TearDown();
        QApplication::setWindowIcon(QIcon());
    }

    bool CoversTheScreen()
    {
        return Main().frameGeometry().contains(QRect(QPoint(0, 0), kScreen)) &&
               !(Main().windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
    }
};

// ---- the frame

TEST_F(MainWindow, HasAFixedFrameWithoutMaximiseAndCoversTheScreenAgainWhenMoved)
{
    TZOLForm& w = Main();
    ASSERT_TRUE(CoversTheScreen()) << w.frameGeometry().x() << "," << w.frameGeometry().y();
    EXPECT_FALSE(w.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.size(), w.minimumSize());
    const QRect covered = w.frameGeometry();

    // What a drag of the caption or the window menu's "move" leaves behind.
    w.move(200, 150);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() == covered; }, kWaitMs))
        << w.frameGeometry().x() << "," << w.frameGeometry().y();

    // The window menu's "maximise" or a double click the window manager keeps for itself.
    w.setWindowState(Qt::WindowMaximized);
    EXPECT_TRUE(QTest::qWaitFor([&] { return CoversTheScreen() && w.frameGeometry() == covered; }, kWaitMs));

    // Minimising stays allowed and is left alone.
    w.setWindowState(Qt::WindowMinimized);
    QTest::qWait(50);
    EXPECT_TRUE(w.windowState() & Qt::WindowMinimized);
}

// ---- the popup menus

TEST_F(MainWindow, EveryMenuItemIsAtLeastAsHighAsTheImageList)
{
    QMenu* functions = Main().FunctionsMenu();
    QMenu* volume = functions->findChild<QMenu*>(QStringLiteral("miSelectVolDevice"));
    ASSERT_NE(volume, nullptr);
    // Built when they open: an item with a picture of the list and one without.
    QMenu* rmts = Main().ActiveRMTMenu();
    QPixmap picture(24, 24);
    picture.fill(Qt::darkGreen);
    rmts->addAction(QIcon(picture), QStringLiteral("РМТ 1"));
    rmts->addAction(QStringLiteral("РМТ 2"));

    for (QMenu* menu : {functions, volume, rmts}) {
        menu->ensurePolished();
        menu->adjustSize();
        int items = 0;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            ++items;
            EXPECT_GE(menu->actionGeometry(action).height(), 24)
                << menu->objectName().toStdString() << ": " << action->text().toStdString();
        }
        EXPECT_GT(items, 0) << menu->objectName().toStdString();
    }
}

TEST_F(MainWindow, EveryKeyShownInTheFunctionsMenuWorksFromTheProgramsWindows)
{
    ASSERT_TRUE(WaitRegistered());
    // kept: while accompanying, the key stays with the program instead of going to the operator.
    const struct
    {
        const char* item;
        QKeySequence keys;
        bool kept;
    } shown[] = {
        {"miInterCom", QKeySequence(Qt::CTRL | Qt::Key_F2), true},
        {"miControl", QKeySequence(Qt::CTRL | Qt::Key_F5), true},
        {"miRMTRecording", QKeySequence(Qt::CTRL | Qt::Key_F6), true},
        {"miReports", QKeySequence(Qt::CTRL | Qt::Key_F7), true},
        {"miListen", QKeySequence(Qt::CTRL | Qt::Key_F11), true},
        {"miFullScreen", QKeySequence(Qt::CTRL | Qt::Key_F12), true},
        {"miMixer", QKeySequence(Qt::Key_F8), false},
        {"miParams", QKeySequence(Qt::Key_F9), false},
    };
    Main().OpenInterCom();
    ASSERT_TRUE(m_program->InterComWindow());
    QWidget* control = m_program->ControlWindow();
    ASSERT_TRUE(control);
    for (const auto& s : shown) {
        SCOPED_TRACE(s.item);
        auto* action = Main().FunctionsMenu()->findChild<QAction*>(QLatin1String(s.item));
        ASSERT_TRUE(action);
        EXPECT_EQ(action->shortcut(), s.keys);
        const QKeyCombination key = s.keys[0];
        EXPECT_EQ(screen::IsKeptKey(int(key.key()), key.keyboardModifiers()), s.kept);
        // What the item does is tested elsewhere; here only that the key reaches it.
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        int triggered = 0;
        QObject::connect(action, &QAction::triggered, [&] { ++triggered; });
        for (QWidget* target :
             {static_cast<QWidget*>(&Main()), control, static_cast<QWidget*>(m_program->InterComWindow())}) {
            target->window()->activateWindow();
            target->setFocus();
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == target->window(); }, kWaitMs));
            const int before = triggered;
            QTest::keyClick(target, key.key(), key.keyboardModifiers());
            EXPECT_EQ(triggered, before + 1) << target->objectName().toStdString();
        }
    }
}

// "Полный экран" on and off again sizes the control window to the free area and leaves the
// window the supervisor was looking at in front of it.
TEST_F(MainWindow, FullScreenOnAndOffLeavesTheArchiveOrTheBoardInFront)
{
    ASSERT_TRUE(WaitRegistered());
    QMdiArea* area = Main().ClientArea();
    auto* controlFrame = qobject_cast<QMdiSubWindow*>(m_program->ControlWindow()->parentWidget());
    ASSERT_TRUE(controlFrame);
    auto* fullScreen = Main().FunctionsMenu()->findChild<QAction*>(QStringLiteral("miFullScreen"));
    ASSERT_TRUE(fullScreen);
    auto front = [&] {
        const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        QMdiSubWindow* top = nullptr;
        for (QMdiSubWindow* sub : stack)
            if (sub->isVisible())
                top = sub;
        return top;
    };
    const struct
    {
        const char* name;
        std::function<void()> open;
        std::function<QMdiSubWindow*()> frame;
    } windows[] = {
        {"archive", [&] { Main().OpenArchive(); },
         [&] { return qobject_cast<QMdiSubWindow*>(m_program->ArchiveWindow()->parentWidget()); }},
        {"board", [&] { m_program->Board()->Open(); }, [&] { return m_program->Board()->Frame(); }},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        w.open();
        QApplication::processEvents();
        ASSERT_EQ(front(), w.frame());
        for (bool barsShown : {false, true}) {
            fullScreen->trigger();
            QApplication::processEvents();
            EXPECT_EQ(Main().HeaderVisible(), barsShown);
            EXPECT_EQ(front(), w.frame()) << "behind the control window after Ctrl+F12";
            EXPECT_EQ(area->currentSubWindow(), w.frame());
            EXPECT_FALSE(controlFrame->isMaximized());
            EXPECT_EQ(controlFrame->geometry(), area->viewport()->rect());
            // And the window in front still covers the area, grown or shrunk with it.
            EXPECT_EQ(w.frame()->geometry(), area->viewport()->rect());
        }
        // Opened again it comes in front as before.
        w.open();
        QApplication::processEvents();
        EXPECT_EQ(front(), w.frame());
    }
}

// With Russian as the keyboard's only layout the V key gives "м": Ctrl+Alt on it still opens the
// version box, by the key's X key code or its virtual key.
TEST_F(MainWindow, CtrlAltVOpensTheVersionBoxWhenTheOnlyLayoutIsRussian)
{
    ASSERT_TRUE(WaitRegistered());
    const struct
    {
        const char* name;
        quint32 scanCode;
        quint32 virtualKey;
    } presses[] = {{"X key code", 55, 0x6cd}, {"virtual key", 0, 'V'}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        Main().activateWindow();
        Main().setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, kWaitMs));
        QString title;
        QTimer::singleShot(0, [&] {
            (void)QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, 2000);
            if (QWidget* box = QApplication::activeModalWidget()) {
                title = box->windowTitle();
                box->close();
            }
        });
        QKeyEvent press(QEvent::KeyPress, 0x41C, Qt::ControlModifier | Qt::AltModifier, p.scanCode, p.virtualKey, 0,
                        QStringLiteral("м"));
        QApplication::sendEvent(QApplication::focusWidget(), &press);
        EXPECT_EQ(title, QStringLiteral("ЗИРК ДВЭ ТАЛВ"));
        QApplication::processEvents();
    }
}

// ---- the program's icon

TEST_F(MainWindow, ReportsOpenOverTheWorkingAreaAndSayThereIsNoHistoryYet)
{
    ASSERT_TRUE(WaitRegistered());
    TReportsWindow* reports = m_program->ReportsWindow();
    ASSERT_TRUE(reports);
    auto* frame = qobject_cast<QMdiSubWindow*>(reports->parentWidget());
    ASSERT_TRUE(frame);
    auto* item = Main().FunctionsMenu()->findChild<QAction*>(QStringLiteral("miReports"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), QStringLiteral("Отчёты"));
    item->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isVisible(); }, kWaitMs));
    EXPECT_EQ(Main().ClientArea()->currentSubWindow(), frame);
    EXPECT_EQ(frame->geometry(), Main().ClientArea()->viewport()->rect());
    EXPECT_EQ(reports->windowTitle(), QStringLiteral("Отчёты"));
    // No history is given to it yet: it says so.
    EXPECT_TRUE(reports->Notice()->isVisible());
    EXPECT_TRUE(reports->Notice()->text().startsWith(QStringLiteral("История не ведётся")));
}

TEST_F(MainWindow, EveryWindowAndTheVersionBoxShowTheProgramsIcon)
{
    ASSERT_TRUE(WaitRegistered());
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_FALSE(Main().windowIcon().isNull());
    EXPECT_FALSE(m_program->InterComWindow()->windowIcon().isNull());

    bool boxPicture = false;
    bool boxIcon = false;
    QTimer::singleShot(0, [&] {
        (void)QTest::qWaitFor([&] { return QApplication::activeModalWidget() != nullptr; }, kWaitMs);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxPicture = !box->iconPixmap().isNull();
            boxIcon = !box->windowIcon().isNull();
            box->close();
        }
    });
    Main().ShowVersion();
    EXPECT_TRUE(boxPicture);
    EXPECT_TRUE(boxIcon);
}

// ---- the status line

TEST_F(MainWindow, StatusPanelsAreAsWideAsTheirTextsInTheirFont)
{
    auto fits = [&](int panel) {
        const QLabel* label = Main().StatusLine()->findChild<QLabel*>(QStringLiteral("StatusPanel%1").arg(panel));
        return label && label->width() == label->fontMetrics().horizontalAdvance(label->text()) + 10;
    };
    // Right after the log-in, with the status line scaled to a screen wider than the design's.
    for (int panel = 0; panel < TZOLForm::kStatusPanelCount; ++panel)
        EXPECT_TRUE(fits(panel)) << panel;

    // Another font with the same texts: the widths follow the font.
    Main().StatusLineTick();
    QFont larger = Main().StatusLine()->font();
    larger.setPixelSize(larger.pixelSize() * 2);
    Main().StatusLine()->setFont(larger);
    Main().StatusLineTick();
    for (int panel = 0; panel < TZOLForm::kStatusPanelCount; ++panel)
        EXPECT_TRUE(fits(panel)) << panel;
}

// A machine in the C locale wrote "2 Jan 2027" here: the clock is Russian whatever the locale.
TEST_F(MainWindow, TheClockPanelIsRussianInTheCLocale)
{
    ASSERT_NE(QLocale::system().language(), QLocale::Russian) << "this test must run in a non-Russian locale";
    Main().StatusLineTick();
    const QString clock = Main().StatusPanelText(0);
    static const QRegularExpression russian(QStringLiteral("^Мест:\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(russian.match(clock).hasMatch()) << clock.toStdString();
    const QDate today = QDate::currentDate();
    EXPECT_TRUE(clock.contains(QStringLiteral("%1.%2.%3")
                                   .arg(today.day(), 2, 10, QLatin1Char('0'))
                                   .arg(today.month(), 2, 10, QLatin1Char('0'))
                                   .arg(today.year())) ||
                QDate::currentDate() != today)
        << clock.toStdString();
}

// ---- the server link's notices

TEST_F(MainWindow, ANoticeOfAReplacedLinkIsIgnoredEvenAtTheSameAddress)
{
    ASSERT_TRUE(WaitRegistered());
    TNUV_TALVClient* client = ServerClient();
    ASSERT_NE(client, nullptr);

    // A late disconnect of the link this one replaced, which the allocator had placed at the
    // address the current one now has.
    QCoreApplication::postEvent(&Main(),
                                new TTransportEvent(WM_TRANSPORT_DISCONNECTED, client, client->Generation() - 1, 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Main().Protocol().RegState(), rsRegistered);
    EXPECT_FALSE(Main().ReconnectTimer().isActive());

    // The current link's own notice is acted on.
    QCoreApplication::postEvent(&Main(),
                                new TTransportEvent(WM_TRANSPORT_DISCONNECTED, client, client->Generation(), 0));
    QCoreApplication::processEvents();
    EXPECT_EQ(Main().Protocol().RegState(), rsWaitConnect);
    EXPECT_TRUE(Main().ReconnectTimer().isActive());
}

} // namespace
