// The intercom window, the header's intercom section and the recording menu of the real
// program against the simulated server in this process, offscreen: calling an operator, being
// called and answering, ending; recording a workstation, recording it again when it comes back,
// forgetting everything when the server link is lost; the recordings landing in the archive.
#include "E2EFixture.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "HeaderLine.h"
#include "InterCom.h"
#include "RecordingMenu.h"
#include "SimServer.h"
#include "UiDriver.h"
#include "ZolProgram.h"
#include "fmMain.h"
#include "uProtocol.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kWaitMs = 10000;

class InterComRecordingE2E : public SimFixture
{
protected:
    InterComRecordingE2E() : SimFixture(kWaitMs) {}

    QString ArchiveDir() const { return m_dir.filePath(QStringLiteral("Archive")); }

    // The demo with its clock-driven surprises (operators coming and going, calling on their
    // own) switched off, operators answering at once, and one-second recorded conversations.
    void StartLoggedIn(int answerSeconds = 0, talvsim::SimConfig config = talvsim::SimConfig::demo())
    {
        config.churnSeconds = 0;
        config.callSeconds = 0;
        config.presenceSeconds = 0;
        config.answerSeconds = answerSeconds;
        config.archiveDir = ArchiveDir();
        config.conversationMinSeconds = 1;
        config.conversationMaxSeconds = 1;
        // The recorder's own short conversations, not telephone calls of 20 s and more.
        config.trafficCallsPerMinute = 0;
        ASSERT_NO_FATAL_FAILURE(StartSimulator(std::move(config)));
        ASSERT_NO_FATAL_FAILURE(LogIn());
        // The first active list has arrived once this workstation's own record is in it.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return ActiveRMTs().FindByNumber(OwnWorkstationId()).has_value(); }, kWaitMs));
    }

    TInterComForm& InterCom() { return *m_program->InterComWindow(); }

    // Every message of a code the program sent, in hex.
    QStringList SentHex(uint8_t code)
    {
        QStringList out;
        for (const QByteArray& bytes : Sent(code))
            out << Hex(bytes);
        return out;
    }
    bool WaitSentHex(uint8_t code, const QString& hex, int count = 1)
    {
        return QTest::qWaitFor([&] { return SentHex(code).count(hex) >= count; }, kWaitMs);
    }

    int RowOf(int32_t workstation)
    {
        QTableWidget* grid = InterCom().Grid();
        for (int r = 0; r < grid->rowCount(); ++r)
            if (grid->item(r, 1) && grid->item(r, 1)->text() == QString::number(workstation))
                return r;
        return -1;
    }
    QString SymbolOf(int32_t workstation)
    {
        const int row = RowOf(workstation);
        return row < 0 ? QStringLiteral("<no row>") : InterCom().Grid()->item(row, 0)->text();
    }
    bool WaitSymbol(int32_t workstation, const QString& symbol)
    {
        return QTest::qWaitFor([&] { return SymbolOf(workstation) == symbol; }, kWaitMs);
    }
    void Select(int32_t workstation)
    {
        const int row = RowOf(workstation);
        ASSERT_GE(row, 0);
        InterCom().Grid()->setCurrentCell(row, 1);
        InterCom().Refresh();
        ASSERT_EQ(InterCom().SelectedNumber(), workstation);
    }

    // Section 0 of the header as the screen shows it, once the header has repainted.
    QImage HeaderSectionOnScreen()
    {
        THeaderLine* header = Main().HeaderLine();
        const QPoint topLeft = header->mapTo(&Main(), QPoint(0, 0));
        QApplication::processEvents();
        return Main().screen()->grabWindow(Main().winId(), topLeft.x(), topLeft.y(), 100, header->height()).toImage();
    }

    // The header's intercom section after a tick of its timer.
    bool WaitHeader(const QString& text)
    {
        return QTest::qWaitFor(
            [&] {
                Main().HeaderLineTick();
                return Main().HeaderLine()->SectionText(0) == text;
            },
            kWaitMs);
    }

    // Opens the recording menu as a click on its header section does, and returns it.
    QMenu* OpenRecordingMenu()
    {
        Main().HeaderSectionClicked(2);
        QMenu* menu = Main().AudioRecordingMenu();
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, kWaitMs));
        return menu;
    }
    QAction* ItemStartingWith(QMenu* menu, const QString& prefix)
    {
        for (QAction* a : menu->actions())
            if (a->text().startsWith(prefix))
                return a;
        return nullptr;
    }
};

// Pixels of the section's inside (its bevelled edges left out) in one colour, and the count of
// light pixels (white text).
struct SectionPixels
{
    int Background = 0;
    int Light = 0;
    int Total = 0;
};

SectionPixels Count(const QImage& image, const QColor& background)
{
    SectionPixels c;
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            const QColor p = image.pixelColor(x, y);
            ++c.Total;
            c.Background += p.rgb() == background.rgb();
            c.Light += p.red() > 200 && p.green() > 200 && p.blue() > 200;
        }
    return c;
}

TEST_F(InterComRecordingE2E, CallingAnOperatorShowsTheTelephoneAndThePartnerOnBlue)
{
    StartLoggedIn();
    Main().OpenInterCom();
    EXPECT_TRUE(WaitSentHex(41, QStringLiteral("29")));
    ASSERT_TRUE(InterCom().isVisible());
    // Operators with intercom and the other supervisor; not the one without intercom, nor the
    // absent one, nor this workstation.
    QStringList numbers;
    for (int r = 0; r < InterCom().Grid()->rowCount(); ++r)
        numbers << InterCom().Grid()->item(r, 1)->text();
    EXPECT_EQ(numbers, QStringList({"1", "2", "4", "40"}));
    EXPECT_EQ(InterCom().Grid()->item(RowOf(1), 2)->text(), QStringLiteral("(101) Иванова Анна"));

    Select(1);
    EXPECT_EQ(InterCom().CallItem()->text(), QStringLiteral("Вызвать"));
    InterCom().CallItem()->trigger();
    EXPECT_TRUE(WaitSentHex(28, QStringLiteral("1c 01 01")));
    ASSERT_TRUE(WaitSymbol(1, QStringLiteral(")")));

    // The two sides of the connection are reported one after the other.
    EXPECT_TRUE(WaitHeader(QStringLiteral("Связь (1)")));
    const SectionPixels blue = Count(HeaderSectionOnScreen(), QColor(0x00, 0x00, 0xFF));
    EXPECT_GT(blue.Background, blue.Total / 2);
    EXPECT_GT(blue.Light, 10) << "white text";

    // The headset's connection is ended first, then the intercom: two ends.
    const int ends = int(SentHex(28).count(QStringLiteral("1c 03 00")));
    InterCom().OffItem()->trigger();
    EXPECT_TRUE(WaitSentHex(28, QStringLiteral("1c 03 00"), ends + 2));
    EXPECT_TRUE(WaitSymbol(1, QString()));
    EXPECT_TRUE(WaitHeader(QStringLiteral("Связь")));
    // Idle, the section's text is the framework's grey on the button face.
    EXPECT_FALSE(Main().HeaderLine()->SectionInfo(0).Background.isValid());
    EXPECT_EQ(Main().HeaderLine()->SectionInfo(0).TextColor, QColor(0x80, 0x80, 0x80));
}

TEST_F(InterComRecordingE2E, WithNobodyElseTheListHasOneEmptyRowAndCommandsSendNothing)
{
    talvsim::SimConfig alone = talvsim::SimConfig::demo();
    alone.operators.clear();
    StartLoggedIn(0, alone);
    Main().OpenInterCom();
    QTableWidget* grid = InterCom().Grid();
    ASSERT_EQ(grid->rowCount(), 1);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(grid->item(0, c)->text(), QString()) << c;
    EXPECT_EQ(InterCom().SelectedNumber(), -1);
    // The items keep the state they had.
    EXPECT_TRUE(InterCom().CallItem()->isEnabled());
    EXPECT_EQ(InterCom().CallItem()->text(), QStringLiteral("Вызвать"));
    EXPECT_TRUE(InterCom().OffItem()->isEnabled());

    // Only the headset's own end goes out: no call, and no intercom end of the menu's own. The
    // headset ends only once it is held.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return BLK && BLK->HeadsetNode >= 0 && BLK->IsMine(BLK->HeadsetNode); }, kWaitMs));
    const int ends = int(SentHex(28).count(QStringLiteral("1c 03 00")));
    InterCom().CallItem()->trigger();
    InterCom().OffItem()->trigger();
    EXPECT_TRUE(WaitSentHex(28, QStringLiteral("1c 03 00"), ends + 2));
    QTest::qWait(200);
    EXPECT_EQ(SentHex(28).size(), ends + 2) << SentHex(28).join(u'|').toStdString();

    // The recording menu has nothing but its notice.
    QMenu* menu = OpenRecordingMenu();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, QStringList({"В системе нет активных РМТ"}));
    EXPECT_TRUE(menu->actions().value(0)->font().bold());
    menu->close();
}

TEST_F(InterComRecordingE2E, AnOperatorsCallBlinksTheHeaderAndIsAnsweredAfterAPause)
{
    StartLoggedIn();
    Main().OpenInterCom();
    const int32_t own = OwnWorkstationId();
    bool called = false;
    m_sim->withCore([&](talvsim::SimCore& core) { called = core.operatorCalls(2, own); });
    ASSERT_TRUE(called);
    ASSERT_TRUE(WaitSymbol(2, QStringLiteral("J")));
    Select(2);
    EXPECT_EQ(InterCom().CallItem()->text(), QStringLiteral("Ответить"));
    EXPECT_TRUE(InterCom().CallItem()->isEnabled());

    // The section blinks on green: blanks on odd ticks, "Связь" on even ones, each phase drawn.
    for (int i = 0; i < 4; ++i) {
        Main().HeaderLineTick();
        const bool blank = Main().HeaderLine()->SectionText(0).trimmed().isEmpty();
        EXPECT_EQ(Main().HeaderLine()->SectionText(0), blank ? QString(8, u' ') : QStringLiteral("Связь"));
        const SectionPixels green = Count(HeaderSectionOnScreen(), QColor(0x00, 0x80, 0x00));
        if (blank) {
            EXPECT_EQ(green.Background, green.Total) << "tick " << i << ": the blank phase on screen";
        } else {
            EXPECT_GT(green.Background, green.Total / 2) << "tick " << i;
            EXPECT_GT(green.Light, 10) << "tick " << i << ": white text on screen";
        }
    }

    QElapsedTimer answering;
    answering.start();
    InterCom().CallItem()->trigger();
    EXPECT_GE(answering.elapsed(), 100);
    EXPECT_TRUE(WaitSentHex(28, QStringLiteral("1c 02 02")));
    // The headset's connection was ended before the answer.
    const QStringList sent = SentHex(28);
    ASSERT_GE(sent.size(), 2);
    EXPECT_EQ(sent.mid(sent.size() - 2), QStringList({"1c 03 00", "1c 02 02"}));
    ASSERT_TRUE(WaitSymbol(2, QStringLiteral(")")));
    EXPECT_TRUE(WaitHeader(QStringLiteral("Связь (2)")));
    EXPECT_EQ(Main().HeaderLine()->SectionInfo(0).Background, QColor(0x00, 0x00, 0xFF));

    const int ends = int(SentHex(28).count(QStringLiteral("1c 03 00")));
    InterCom().OffItem()->trigger();
    EXPECT_TRUE(WaitSentHex(28, QStringLiteral("1c 03 00"), ends + 2));
    EXPECT_TRUE(WaitSymbol(2, QString()));
}

TEST_F(InterComRecordingE2E, KeysMouseAndLeavingTheWindow)
{
    StartLoggedIn(-1); // operators never answer: a call keeps ringing
    Main().OpenInterCom();
    QList<QPoint> opened;
    InterCom().SetMenuOpener([&](const QPoint& at) { opened << at; });
    Select(4);
    QTest::keyClick(InterCom().Grid(), Qt::Key_Pause);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], InterCom().MenuPoint());

    // A right click on another row opens the menu of the row already selected.
    const QRect other = InterCom().Grid()->visualRect(InterCom().Grid()->model()->index(RowOf(1), 2));
    QTest::mouseClick(InterCom().Grid()->viewport(), Qt::RightButton, {}, other.center());
    EXPECT_EQ(opened.size(), 2);
    EXPECT_EQ(InterCom().SelectedNumber(), 4);
    QTest::mouseClick(InterCom().Grid()->viewport(), Qt::RightButton, Qt::ShiftModifier, other.center());
    EXPECT_EQ(opened.size(), 2) << "not with a modifier";

    // Page Up is the first item's key while the window is active.
    InterCom().activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &InterCom(); }, kWaitMs));
    QTest::keyClick(InterCom().Grid(), Qt::Key_PageUp);
    EXPECT_TRUE(WaitSentHex(28, QStringLiteral("1c 01 04")));
    ASSERT_TRUE(WaitSymbol(4, QStringLiteral("%")));
    const qsizetype ends = SentHex(28).count(QStringLiteral("1c 03 00"));
    // Leaving the window for the main window takes the ringing call back.
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Main(); }, kWaitMs));
    EXPECT_TRUE(WaitSentHex(28, QStringLiteral("1c 03 00"), int(ends) + 1));
    EXPECT_TRUE(WaitSymbol(4, QString()));
    InterCom().Deactivated();
    QTest::qWait(200);
    EXPECT_EQ(SentHex(28).count(QStringLiteral("1c 03 00")), ends + 1) << "nothing to take back now";

    QTest::keyClick(InterCom().Grid(), Qt::Key_Escape);
    EXPECT_FALSE(InterCom().isVisible());
}

TEST_F(InterComRecordingE2E, RecordingIsAskedForFollowedAndAskedForAgainWhenTheWorkstationReturns)
{
    StartLoggedIn();
    talvsim::SimOperator op;
    op.workstation = 12;
    op.operatorNumber = 112;
    op.name = QStringLiteral("Новикова Ирина");
    ASSERT_TRUE(m_sim->addOperator(op));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveRMTs().FindByNumber(12).has_value(); }, kWaitMs));

    QMenu* menu = OpenRecordingMenu();
    QAction* item = ItemStartingWith(menu, QStringLiteral("12 (112) Новикова Ирина"));
    ASSERT_TRUE(item);
    EXPECT_FALSE(item->isChecked());
    item->trigger();
    menu->close();
    EXPECT_TRUE(WaitSentHex(29, QStringLiteral("1d 0c 00 00 00")));
    EXPECT_EQ(Main().Recording()->Control().State(12), QStringLiteral("ON"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveRMTs().FindByNumber(12)->Recording != 0; }, kWaitMs));
    menu = OpenRecordingMenu();
    item = ItemStartingWith(menu, QStringLiteral("12 (112)"));
    ASSERT_TRUE(item);
    EXPECT_TRUE(item->isChecked()) << "the next list ticks it";
    menu->close();

    // Its conversations reach the archive.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return !QDir(ArchiveDir()).entryList({QStringLiteral("112_*_12*.wav")}, QDir::Files).isEmpty(); },
        kWaitMs));

    // It leaves: within two seconds it waits, and the menu says so.
    ASSERT_TRUE(m_sim->setOperatorPresent(12, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().Recording()->Control().State(12) == u"WaitON"; }, 2500));
    menu = OpenRecordingMenu();
    QAction* waiting = ItemStartingWith(menu, QStringLiteral("12 (-) !ОЖИДАНИЕ РМТ!"));
    ASSERT_TRUE(waiting);
    EXPECT_TRUE(waiting->isChecked());
    menu->close();

    // It returns: within two seconds recording is asked for again and the list ticks it.
    ASSERT_TRUE(m_sim->setOperatorPresent(12, true));
    QElapsedTimer back;
    back.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return SentHex(29).count(QStringLiteral("1d 0c 00 00 00")) == 2; }, kWaitMs));
    EXPECT_LE(back.elapsed(), 2500);
    EXPECT_EQ(Main().Recording()->Control().State(12), QStringLiteral("ON"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ActiveRMTs().FindByNumber(12)->Recording != 0; }, kWaitMs));

    // Unticked: stopped, and the list shows it no longer recorded.
    menu = OpenRecordingMenu();
    ItemStartingWith(menu, QStringLiteral("12 (112)"))->trigger();
    menu->close();
    EXPECT_TRUE(WaitSentHex(29, QStringLiteral("1d f4 ff ff ff")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ActiveRMTs().FindByNumber(12)->Recording == 0; }, kWaitMs));
}

TEST_F(InterComRecordingE2E, LosingTheServerLinkForgetsWhatWasRecorded)
{
    StartLoggedIn();
    QMenu* menu = OpenRecordingMenu();
    ItemStartingWith(menu, QStringLiteral("1 (101)"))->trigger();
    menu->close();
    EXPECT_TRUE(WaitSentHex(29, QStringLiteral("1d 01 00 00 00")));
    ASSERT_FALSE(Main().RecordingStates().isEmpty());

    const int first = m_client;
    m_sim->dropAllLinks();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().Protocol().RegState() != rsRegistered; }, kWaitMs));
    EXPECT_TRUE(Main().RecordingStates().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().Protocol().RegState() == rsRegistered; }, kWaitMs));
    const auto second = m_sim->waitForClient(true, std::chrono::milliseconds(kWaitMs), {first});
    ASSERT_TRUE(second);
    m_client = second->id;
    // The stop went nowhere while the link was down; after reconnecting the timer asks for
    // nothing again.
    Main().Recording()->ReRecordTick();
    Main().Recording()->ReRecordTick();
    QTest::qWait(200);
    EXPECT_TRUE(SentHex(29).isEmpty()) << SentHex(29).join(u'|').toStdString();
}

} // namespace
