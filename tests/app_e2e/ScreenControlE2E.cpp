// Screen control end to end: the real windows against the simulator and its screen servers in
// this process, offscreen. The control menu, outControl on the wire, the screen in the control
// window against Qt's own reading of the same bitmap, the keys of the accompany mode.
#include "ScreenFixture.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "ControlMenu.h"
#include "HeaderLine.h"
#include "IntBytes.h"
#include "SimScreen.h"
#include "SimServer.h"
#include "UiDriver.h"
#include "ZolProgram.h"
#include "fmCtrl.h"
#include "fmMain.h"
#include "uProtocol.h"
#include "uReceiveBmp.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImageReader>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionMenuItem>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

TEST_F(ScreenE2E, MenuWithoutOperatorWorkstationsSaysSo)
{
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    std::erase_if(config.operators, [](const talvsim::SimOperator& op) { return !op.supervisor; });
    StartSimulator(config);
    StartLoggedIn();
    const auto columns = OpenMenu();
    ASSERT_EQ(columns.size(), 1);
    ASSERT_EQ(columns[0].size(), 1);
    EXPECT_EQ(columns[0][0]->text(), QStringLiteral("В системе нет активных РМТ"));
    EXPECT_TRUE(columns[0][0]->font().bold());
    EXPECT_FALSE(columns[0][0]->icon().isNull());
    CloseMenu();
}

TEST_F(ScreenE2E, MenuHasBothColumnsAndTicksTheAccompaniedWorkstation)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    auto columns = OpenMenu();
    ASSERT_EQ(columns.size(), 2);
    const QStringList operators = {QStringLiteral("1 (101) Иванова Анна"), QStringLiteral("2 (102) Петрова Мария"),
                                   QStringLiteral("3 (103) Сидорова Елена"), QStringLiteral("4 (104) Кузнецова Ольга")};
    const QStringList titles = {QStringLiteral("Контроль"), QStringLiteral("Сопровождение")};
    for (int c = 0; c < 2; ++c) {
        const QList<QAction*>& col = columns[c];
        ASSERT_EQ(col.size(), 1 + operators.size() + 2) << c;
        EXPECT_EQ(col[0]->text(), titles[c]);
        EXPECT_FALSE(col[0]->isEnabled());
        EXPECT_TRUE(col[0]->font().bold());
        for (int i = 0; i < operators.size(); ++i) {
            EXPECT_EQ(col[1 + i]->text(), operators[i]);
            EXPECT_TRUE(col[1 + i]->isEnabled());
            EXPECT_FALSE(col[1 + i]->isChecked());
            EXPECT_EQ(col[1 + i]->data().toInt(), c);
        }
        EXPECT_TRUE(col[col.size() - 2]->isSeparator());
        EXPECT_EQ(col.last()->text(), QStringLiteral("Отключить"));
        EXPECT_FALSE(col.last()->icon().isNull());
    }
    // The arrow keys walk the enabled items, the first column and then the second.
    TMenuColumns* widget = Window().ControlMenu()->ColumnsWidget();
    ASSERT_TRUE(widget);
    QList<QAction*> walked;
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(widget, Qt::Key_Down);
        walked << widget->Current();
    }
    const QList<QAction*> expected = {columns[0][1], columns[0][2], columns[0][3], columns[0][4],
                                      columns[0][6], columns[1][1], columns[1][2], columns[1][3],
                                      columns[1][4], columns[1][6], columns[0][1]};
    EXPECT_EQ(walked, expected);
    QTest::keyClick(widget, Qt::Key_Right);
    EXPECT_EQ(widget->Current(), columns[1][1]);
    EXPECT_GT(widget->ItemRect(columns[1][1]).left(), widget->ItemRect(columns[0][1]).right());
    CloseMenu();

    Choose(2, 1);
    ASSERT_TRUE(WaitSent(27, 1));
    EXPECT_EQ(Sent(27).value(0), Control(2, 1));
    EXPECT_EQ(ControlledRMT(), 2);
    columns = OpenMenu();
    for (int c = 0; c < 2; ++c)
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(columns[c][i]->isChecked(), c == 1 && i == 2) << c << "," << i;
    CloseMenu();
    EXPECT_EQ(Window().AccompanyText(), QStringLiteral("Сопровождение: клавиши передаются на РМТ 2"));
}

TEST_F(ScreenE2E, TheFirstDownHighlightsTheFirstWorkstationHoweverTheMenuWasOpened)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    // Keys go where the application sends them while a popup is open: to its focus widget, or
    // to the popup itself.
    auto press = [](Qt::Key key) {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_TRUE(popup);
        QWidget* receiver = popup->focusWidget() ? popup->focusWidget() : popup;
        QTest::keyClick(receiver, key);
    };
    const std::vector<std::pair<const char*, std::function<void()>>> openings = {
        {"header", [&] { Main().HeaderSectionClicked(1); }},
        {"functions menu item",
         [&] { Main().FunctionsMenu()->findChild<QAction*>(QStringLiteral("miControl"))->trigger(); }},
        {"shortcut", [&] { QTest::keyClick(&Main(), Qt::Key_F5, Qt::ControlModifier); }},
    };
    int chosen = 0;
    for (const auto& [how, open] : openings) {
        SCOPED_TRACE(how);
        open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ActiveRMTMenu()->isVisible(); }, kWaitMs));
        const auto columns = Window().ControlMenu()->Columns();
        ASSERT_EQ(columns.size(), 2);
        press(Qt::Key_Down);
        EXPECT_EQ(Window().ControlMenu()->ColumnsWidget()->Current(), columns[0][1]);
        press(Qt::Key_Down);
        EXPECT_EQ(Window().ControlMenu()->ColumnsWidget()->Current(), columns[0][2]);
        press(Qt::Key_Return);
        EXPECT_FALSE(Main().ActiveRMTMenu()->isVisible());
        ++chosen;
        ASSERT_TRUE(WaitSent(27, 1 + 2 * (chosen - 1)));
        EXPECT_EQ(Sent(27).last(), Control(2, 0));
    }
}

namespace {

QImage Drawn(QWidget& w)
{
    w.ensurePolished();
    w.resize(w.sizeHint());
    return w.grab().toImage();
}

QImage PictureOf(const QAction* a)
{
    return a ? a->icon().pixmap(24, 24).toImage() : QImage();
}

} // namespace

TEST_F(ScreenE2E, MenusShowNoEmptyBoxTakeAmpersandsAsTextAndShareTheirPictures)
{
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    for (talvsim::SimOperator& op : config.operators)
        if (op.workstation == 2)
            op.name = QStringLiteral("Петрова & Сын");
    StartSimulator(config);
    StartLoggedIn();

    // An unticked item of the control menu's columns looks like an item that cannot be ticked;
    // a ticked one shows its tick.
    QAction plain(QStringLiteral("1 (101) Иванова Анна"));
    QAction unticked(plain.text());
    unticked.setCheckable(true);
    QAction ticked(plain.text());
    ticked.setCheckable(true);
    ticked.setChecked(true);
    TMenuColumns withPlain(nullptr, {{&plain}});
    TMenuColumns withUnticked(nullptr, {{&unticked}});
    TMenuColumns withTicked(nullptr, {{&ticked}});
    EXPECT_EQ(Drawn(withUnticked), Drawn(withPlain));
    EXPECT_NE(Drawn(withTicked), Drawn(withPlain));
    // The same in the menus the main window's style draws (the recording menu).
    QStyle* menuStyle = Main().AudioRecordingMenu()->style();
    auto drawItem = [&](QStyleOptionMenuItem::CheckType type, bool checked) {
        QStyleOptionMenuItem o;
        o.initFrom(Main().AudioRecordingMenu());
        o.rect = QRect(0, 0, 200, 24);
        o.menuRect = o.rect;
        o.text = plain.text();
        o.menuItemType = QStyleOptionMenuItem::Normal;
        o.menuHasCheckableItems = true;
        o.checkType = type;
        o.checked = checked;
        o.maxIconWidth = 28;
        QImage image(o.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        menuStyle->drawControl(QStyle::CE_MenuItem, &o, &p, Main().AudioRecordingMenu());
        return image;
    };
    EXPECT_EQ(drawItem(QStyleOptionMenuItem::NonExclusive, false), drawItem(QStyleOptionMenuItem::NotCheckable, false));
    EXPECT_NE(drawItem(QStyleOptionMenuItem::NonExclusive, true), drawItem(QStyleOptionMenuItem::NotCheckable, false));

    // The ampersand is shown as itself and the item still starts control of its workstation.
    const auto columns = OpenMenu();
    ASSERT_EQ(columns.size(), 2);
    const QString name = QStringLiteral("2 (102) Петрова & Сын");
    QAction* item = columns[0].value(2);
    ASSERT_TRUE(item);
    EXPECT_TRUE(QKeySequence::mnemonic(item->text()).isEmpty()) << item->text().toStdString();
    EXPECT_EQ(QString(item->text()).replace(QStringLiteral("&&"), QStringLiteral("&")), name);
    QAction* controlOff = columns[0].last();
    const QImage controlOffPicture = PictureOf(controlOff);
    CloseMenu();
    item->trigger();
    ASSERT_TRUE(WaitSent(27, 1));
    EXPECT_EQ(Sent(27).value(0), Control(2, 0));

    Main().HeaderSectionClicked(2);
    QMenu* recording = Main().AudioRecordingMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording->isVisible(); }, kWaitMs));
    QAction* recordingItem = nullptr;
    for (QAction* a : recording->actions())
        if (a->text().startsWith(QStringLiteral("2 ")))
            recordingItem = a;
    ASSERT_TRUE(recordingItem);
    EXPECT_TRUE(QKeySequence::mnemonic(recordingItem->text()).isEmpty());
    EXPECT_EQ(QString(recordingItem->text()).replace(QStringLiteral("&&"), QStringLiteral("&")), name);
    // Picture 1 is the same in both menus.
    EXPECT_EQ(PictureOf(recording->actions().last()), controlOffPicture);
    recording->close();
}

TEST_F(ScreenE2E, BothMenusShowTheSamePictureWhenNoWorkstationIsActive)
{
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    std::erase_if(config.operators, [](const talvsim::SimOperator& op) { return !op.supervisor; });
    StartSimulator(config);
    StartLoggedIn();
    const auto columns = OpenMenu();
    ASSERT_EQ(columns.size(), 1);
    const QImage control = PictureOf(columns[0].value(0));
    CloseMenu();
    Main().HeaderSectionClicked(2);
    QMenu* recording = Main().AudioRecordingMenu();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recording->isVisible(); }, kWaitMs));
    ASSERT_EQ(recording->actions().size(), 1);
    EXPECT_FALSE(control.isNull());
    EXPECT_EQ(PictureOf(recording->actions().value(0)), control);
    recording->close();
}

TEST_F(ScreenE2E, TheScreenIsShownGreyAsQtReadsTheSameBitmap)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(1, 0);
    ASSERT_TRUE(WaitSent(27, 1));
    EXPECT_EQ(Sent(27).value(0), Control(1, 0));
    ASSERT_TRUE(WaitImages(2)) << Window().StateText().toStdString();
    EXPECT_EQ(Window().ScreenReceiver()->ConnectionParams(),
              QStringLiteral("\\\\%1\\ScreenCaptureServer").arg(OperatorAddress(1)));
    const QImage shown = Window().RMTImage()->Picture();
    const QImage reference = QtReading(Window().LastBitmap());
    ASSERT_EQ(shown.size(), QSize(320, 240));
    EXPECT_EQ(DifferingPixels(shown, Greyed(reference)), 0);
    EXPECT_GT(DifferingPixels(reference, Greyed(reference)), 0) << "the desktop has colours";
    EXPECT_TRUE(Window().StateText().contains(QStringLiteral("кадр/с"))) << Window().StateText().toStdString();
    EXPECT_TRUE(Window().AccompanyText().isEmpty());
    EXPECT_FALSE(Window().RMTImage()->Stretched());
    // The header's "Контроль" is on the framework's half-bright green with white text.
    Main().HeaderLineTick();
    EXPECT_EQ(Main().HeaderLine()->SectionInfo(1).Background, QColor(0x00, 0x80, 0x00));
    EXPECT_EQ(Main().HeaderLine()->SectionInfo(1).TextColor, QColor(0xFF, 0xFF, 0xFF));
}

TEST_F(ScreenE2E, InColourWhenGreyscaleIsOffOverTcpAndStretchedWhenLarger)
{
    talvsim::ScreenOptions big;
    big.width = 1280;
    big.height = 720;
    StartSimulator(talvsim::SimConfig::demo(), "Greyscale=0\r\nTCPScreenUse=1\r\n", big);
    StartLoggedIn();
    Choose(3, 0);
    ASSERT_TRUE(WaitImages(1)) << Window().StateText().toStdString();
    // The list's address has no port: it is looked up, and the screen port is added.
    EXPECT_EQ(Window().ScreenReceiver()->ConnectionParams(),
              QStringLiteral("0.0.0.0:0,%1:25001").arg(OperatorAddress(3)));
    const QImage shown = Window().RMTImage()->Picture();
    EXPECT_EQ(DifferingPixels(shown, QtReading(Window().LastBitmap())), 0);
    EXPECT_EQ(shown.size(), QSize(1280, 720));
    // The drawn desktop comes in the workstation screen server's palette: 6 red, 7 green and 6 blue
    // levels, index (red × 7 + green) × 6 + blue, entries blue, green, red, 0.
    const QByteArray bitmap = Window().LastBitmap();
    ASSERT_GE(bitmap.size(), 54 + 252 * 4);
    EXPECT_EQ(ReadIntBytes(bitmap, 14 + 32), 252);
    auto entry = [&](int i) { return bitmap.mid(54 + 4 * i, 4).toHex().toStdString(); };
    EXPECT_EQ(entry(0), "00000000");
    EXPECT_EQ(entry(1), "33000000");   // blue 51
    EXPECT_EQ(entry(6), "002a0000");   // green 42
    EXPECT_EQ(entry(42), "00003300");  // red 51
    EXPECT_EQ(entry(104), "667f6600"); // red 102, green 127, blue 102: the middle grey's nearest
    EXPECT_EQ(entry(251), "ffffff00");
    // 1280 × 720 is wider and taller than the control window of a 1024 × 768 screen.
    EXPECT_LT(Window().width(), 1280);
    EXPECT_LT(Window().height(), 720);
    EXPECT_TRUE(Window().RMTImage()->Stretched());
    EXPECT_EQ(Window().RMTImage()->size(), Window().size());
}

TEST_F(ScreenE2E, SwitchingStopsTheOldWorkstationFirstAndRelinksAfterTwoSeconds)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(1, 0);
    ASSERT_TRUE(WaitImages(1));
    ASSERT_TRUE(Window().ScreenReceiver()->Active());
    QElapsedTimer clock;
    clock.start();
    Choose(2, 1);
    ASSERT_TRUE(WaitSent(27, 3));
    EXPECT_EQ(Sent(27), (QList<QByteArray>{Control(1, 0), Control(-1, 0), Control(2, 1)}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_screens->links(2) == 1; }, kWaitMs));
    EXPECT_GE(clock.elapsed(), 2000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_screens->links(1) == 0; }, kWaitMs));
    EXPECT_EQ(Window().ScreenReceiver()->ConnectionParams(),
              QStringLiteral("\\\\%1\\ScreenCaptureServer").arg(OperatorAddress(2)));
    ASSERT_TRUE(WaitImages(2));
    EXPECT_EQ(ControlledRMT(), 2);
}

TEST_F(ScreenE2E, ChangingTheModeOnTheSameWorkstationStopsItFirstAndKeepsTheNewMode)
{
    StartSimulator(talvsim::SimConfig::demo());
    m_sim->setControlStopReply(false); // a server that answers a stop with nothing
    StartLoggedIn();
    Choose(2, 0);
    ASSERT_TRUE(WaitImages(1));
    Choose(2, 1);
    ASSERT_TRUE(WaitSent(27, 3));
    EXPECT_EQ(Sent(27), (QList<QByteArray>{Control(2, 0), Control(-2, 0), Control(2, 1)}));
    ASSERT_TRUE(WaitImages(2));
    EXPECT_EQ(ControlledRMT(), 2);
    EXPECT_TRUE(Window().AccompanyMode());
    Choose(2, 0);
    ASSERT_TRUE(WaitSent(27, 5));
    EXPECT_EQ(Sent(27).mid(3), (QList<QByteArray>{Control(-2, 0), Control(2, 0)}));
    ASSERT_TRUE(WaitImages(2));
    EXPECT_EQ(ControlledRMT(), 2);
    EXPECT_FALSE(Window().AccompanyMode());
}

TEST_F(ScreenE2E, AServerThatAnswersTheStopEndsOnlyTheControlItStopped)
{
    StartSimulator(talvsim::SimConfig::demo());
    m_sim->setControlStopReply(true);
    StartLoggedIn();
    Choose(1, 0);
    ASSERT_TRUE(WaitImages(1));
    Choose(2, 1);
    ASSERT_TRUE(WaitSent(27, 3));
    EXPECT_EQ(Sent(27), (QList<QByteArray>{Control(1, 0), Control(-1, 0), Control(2, 1)}));
    ASSERT_TRUE(WaitImages(2));
    // The reply ending control of 1 came and went without touching control of 2.
    EXPECT_EQ(ControlledRMT(), 2);
    EXPECT_EQ(Sent(27).size(), 3);

    // A change of mode on 2 keeps 2 under control; the disconnect's reply ends it.
    Choose(2, 0);
    ASSERT_TRUE(WaitSent(27, 5));
    EXPECT_EQ(Sent(27).mid(3), (QList<QByteArray>{Control(-2, 0), Control(2, 0)}));
    QTest::qWait(1500); // past the simulator's next second, when a stop's reply would come
    ASSERT_TRUE(WaitImages(1));
    EXPECT_EQ(ControlledRMT(), 2);
    EXPECT_FALSE(Window().AccompanyMode());
    Window().StopControl();
    EXPECT_TRUE(QTest::qWaitFor([&] { return ControlledRMT() == -1; }, kWaitMs));
    EXPECT_EQ(Sent(27).size(), 6);
}

TEST_F(ScreenE2E, TheHeadsetIndicatorFollowsControlOnAndOff)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    auto waitHeadset = [&](const QString& text) {
        return QTest::qWaitFor([&] { return Main().StatusPanelText(2) == text; }, kWaitMs);
    };
    ASSERT_TRUE(waitHeadset(QStringLiteral("Гарн:ОТКЛ."))) << Main().StatusPanelText(2).toStdString();
    Choose(2, 0);
    // The operator's headset node is given in brackets while the supervisor's headset is on it.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Main().StatusPanelText(2).startsWith(QStringLiteral("Гарн:(")); }, kWaitMs))
        << Main().StatusPanelText(2).toStdString();
    Window().StopControl();
    EXPECT_TRUE(waitHeadset(QStringLiteral("Гарн:ОТКЛ."))) << Main().StatusPanelText(2).toStdString();
}

TEST_F(ScreenE2E, DisconnectSendsTheStopAndDropsTheScreenLink)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(1, 0);
    ASSERT_TRUE(WaitImages(1));
    const auto columns = OpenMenu();
    CloseMenu();
    columns[1].last()->trigger(); // "Отключить" of either column
    ASSERT_TRUE(WaitSent(27, 2));
    EXPECT_EQ(Sent(27).value(1), Control(-1, 0));
    EXPECT_FALSE(Window().ScreenReceiver()->HasClient());
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_screens->links(1) == 0; }, kWaitMs));
}

struct RefusalCase
{
    const char* name;
    std::function<void()> breakIt;
    const char* text;
};

class ScreenRefusal : public ScreenE2E, public testing::WithParamInterface<RefusalCase>
{
};

TEST_P(ScreenRefusal, ShowsItsMessageAndChangesNothing)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    GetParam().breakIt();
    Choose(1, 0);
    ASSERT_EQ(m_dialogs.Dialogs.size(), 1);
    EXPECT_EQ(m_dialogs.Dialogs[0].Text, QString::fromUtf8(GetParam().text));
    EXPECT_EQ(m_dialogs.Dialogs[0].Kind, dkError);
    EXPECT_EQ(m_dialogs.Dialogs[0].Seconds, 0);
    QTest::qWait(200);
    EXPECT_TRUE(Sent(27).isEmpty());
    EXPECT_EQ(ControlledRMT(), -1);
    EXPECT_FALSE(Window().ScreenReceiver()->HasClient());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, ScreenRefusal,
    testing::Values(RefusalCase{"switchLost", [] { BLK->BlkLost = true; }, "Ресурсы аппаратного сервера недоступны!!!"},
                    RefusalCase{"noHeadset", [] { BLK->HeadsetNode = -1; },
                                "Гарнитурный комплект не доступен для службы!!!"},
                    RefusalCase{"headsetNotHeld", [] { BLK->Node(BLK->HeadsetNode).Owner = 99; },
                                "Для службы не определен гарнитурный комплект!!!"},
                    RefusalCase{"headsetTakeCause", [] { BLK->Node(BLK->HeadsetNode).TakeCause = 3; },
                                "Для службы не определен гарнитурный комплект!!!"}),
    [](const auto& info) { return std::string(info.param.name); });

struct KeyCase
{
    const char* name;
    std::function<void(QWidget* window, QWidget* elsewhere)> press;
    std::vector<std::array<uint32_t, 3>> sent; // message, key data, virtual key
};

class AccompanyKeys : public ScreenE2E, public testing::WithParamInterface<KeyCase>
{
};

TEST_P(AccompanyKeys, ReachTheWorkstationAsWindowsKeyMessages)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(2, 1);
    ASSERT_TRUE(WaitImages(1));
    GetParam().press(&Window(), &Main());
    const auto& want = GetParam().sent;
    ASSERT_TRUE(WaitSent(32, qsizetype(want.size())));
    const QList<QByteArray> sent = Sent(32);
    ASSERT_EQ(sent.size(), qsizetype(want.size()));
    for (size_t i = 0; i < want.size(); ++i) {
        QByteArray expected(1, char(32));
        expected +=
            Bytes32(2) + Bytes32(int32_t(want[i][0])) + Bytes32(int32_t(want[i][1])) + Bytes32(int32_t(want[i][2]));
        EXPECT_EQ(sent[qsizetype(i)].toHex(' ').toStdString(), expected.toHex(' ').toStdString()) << i;
    }
    // The workstation's screen server got them.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_screens->keys(2).size() == want.size(); }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AccompanyKeys,
    testing::Values(KeyCase{"aDownAndUp",
                            [](QWidget* w, QWidget*) { QTest::keyClick(w, Qt::Key_A); },
                            {{0x100, 0x001E0001, 0x41}, {0x101, 0xC01E0001, 0x41}}},
                    KeyCase{"tabUpGoesAsKeyDown",
                            [](QWidget* w, QWidget*) { QTest::keyClick(w, Qt::Key_Tab); },
                            {{0x100, 0x000F0001, 0x09}, {0x100, 0xC00F0001, 0x09}}},
                    KeyCase{"leftArrowIsExtended",
                            [](QWidget* w, QWidget*) { QTest::keyClick(w, Qt::Key_Left); },
                            {{0x100, 0x014B0001, 0x25}, {0x101, 0xC14B0001, 0x25}}},
                    KeyCase{"altF4IsASystemKey",
                            [](QWidget* w, QWidget*) {
                                // The key events alone, without the Alt key's own press and
                                // release.
                                QKeyEvent down(QEvent::KeyPress, Qt::Key_F4, Qt::AltModifier);
                                QKeyEvent up(QEvent::KeyRelease, Qt::Key_F4, Qt::AltModifier);
                                QApplication::sendEvent(w, &down);
                                QApplication::sendEvent(w, &up);
                            },
                            {{0x104, 0x203E0001, 0x73}, {0x105, 0xE03E0001, 0x73}}},
                    KeyCase{"altAlone",
                            [](QWidget* w, QWidget*) {
                                QKeyEvent down(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
                                // Whatever modifiers the release carries, Alt is no longer
                                // down once released: the context bit is clear.
                                QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
                                QApplication::sendEvent(w, &down);
                                QApplication::sendEvent(w, &up);
                            },
                            {{0x104, 0x20380001, 0x12}, {0x105, 0xC0380001, 0x12}}},
                    // A kept key sends nothing of its chord, not even its Ctrl; the A after it
                    // shows that everything before it has gone out.
                    KeyCase{"fullScreenKeyIsKeptWholly",
                            [](QWidget* w, QWidget*) {
                                QTest::keyClick(w, Qt::Key_F12, Qt::ControlModifier);
                                QTest::keyClick(w, Qt::Key_A);
                            },
                            {{0x100, 0x001E0001, 0x41}, {0x101, 0xC01E0001, 0x41}}},
                    KeyCase{"boardKeyIsKeptEvenUnbound",
                            [](QWidget* w, QWidget*) {
                                QTest::keyClick(w, Qt::Key_F3, Qt::ControlModifier);
                                QTest::keyClick(w, Qt::Key_A);
                            },
                            {{0x100, 0x001E0001, 0x41}, {0x101, 0xC01E0001, 0x41}}},
                    KeyCase{"ctrlAloneGoesToTheOperator",
                            [](QWidget* w, QWidget*) { QTest::keyClick(w, Qt::Key_Control); },
                            {{0x100, 0x001D0001, 0x11}, {0x101, 0xC01D0001, 0x11}}},
                    KeyCase{"ctrlF4GoesToTheOperator",
                            [](QWidget* w, QWidget*) { QTest::keyClick(w, Qt::Key_F4, Qt::ControlModifier); },
                            {{0x100, 0x001D0001, 0x11},
                             {0x100, 0x003E0001, 0x73},
                             {0x101, 0xC03E0001, 0x73},
                             {0x101, 0xC01D0001, 0x11}}},
                    KeyCase{"mixerKeyGoesToTheOperatorDespiteItsShortcut",
                            [](QWidget* w, QWidget*) { QTest::keyClick(w, Qt::Key_F8); },
                            {{0x100, 0x00420001, 0x77}, {0x101, 0xC0420001, 0x77}}},
                    KeyCase{"aKeyReleasedInAnotherWindowIsReleasedThereToo",
                            [](QWidget* w, QWidget* elsewhere) {
                                QTest::keyPress(w, Qt::Key_Control);
                                QTest::keyRelease(elsewhere, Qt::Key_Control);
                                // Once only: a second release finds the key up already.
                                QTest::keyRelease(elsewhere, Qt::Key_Control);
                            },
                            {{0x100, 0x001D0001, 0x11}, {0x101, 0xC01D0001, 0x11}}},
                    KeyCase{"aHeldKeyRepeatsAsKeyDownsOnly",
                            [](QWidget* w, QWidget*) {
                                QTest::keyPress(w, Qt::Key_A);
                                // As X11 reports a repeat: a release and a press, both repeats.
                                QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, QString(), true);
                                QKeyEvent again(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(), true);
                                QApplication::sendEvent(w, &up);
                                QApplication::sendEvent(w, &again);
                                QTest::keyRelease(w, Qt::Key_A);
                            },
                            {{0x100, 0x001E0001, 0x41}, {0x100, 0x401E0001, 0x41}, {0x101, 0xC01E0001, 0x41}}},
                    KeyCase{"aKeyUpWithoutItsDownIsNotSent",
                            [](QWidget* w, QWidget*) {
                                QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier);
                                QApplication::sendEvent(w, &up);
                                QTest::keyClick(w, Qt::Key_B);
                            },
                            {{0x100, 0x00300001, 0x42}, {0x101, 0xC0300001, 0x42}}},
                    KeyCase{"numericEnter",
                            [](QWidget* w, QWidget*) { QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier); },
                            {{0x100, 0x011C0001, 0x0D}, {0x101, 0xC11C0001, 0x0D}}},
                    KeyCase{"ctrlTabAnywhereInTheProgram",
                            [](QWidget*, QWidget* elsewhere) {
                                QTest::keyClick(elsewhere, Qt::Key_Tab, Qt::ControlModifier);
                            },
                            {{0x100, 0x000F0001, 0x09}, {0x101, 0xC00F0001, 0x09}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenE2E, KeysAreNotSentInPlainControl)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(2, 0);
    ASSERT_TRUE(WaitImages(1));
    QTest::keyClick(&Window(), Qt::Key_A);
    QTest::keyClick(&Main(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::qWait(300);
    EXPECT_TRUE(Sent(32).isEmpty());
    EXPECT_TRUE(Window().AccompanyText().isEmpty());
}

TEST_F(ScreenE2E, InPlainControlCtrlF4ClosesTheWindowAndEscAsksForTheBoard)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(1, 0);
    ASSERT_TRUE(WaitImages(1));
    // Nobody listening: Esc does nothing at all.
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_TRUE(Window().isVisible());
    int boards = 0;
    const auto connection = QObject::connect(&Window(), &TmdichControl::boardRequested, [&] { ++boards; });
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_EQ(boards, 1);
    QTest::keyClick(&Window(), Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(ControlledRMT(), -1);
    EXPECT_FALSE(Window().isVisible());
    EXPECT_TRUE(Sent(32).isEmpty());

    // Accompanying, both keys belong to the operator.
    Choose(2, 1);
    ASSERT_TRUE(WaitImages(1));
    QTest::keyClick(&Window(), Qt::Key_Escape);
    EXPECT_EQ(boards, 1);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(WaitSent(32, 2));
    QObject::disconnect(connection);
}

TEST_F(ScreenE2E, TheControlledWorkstationLeavingClearsThePictureAndLaterImagesAreIgnored)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(1, 0);
    ASSERT_TRUE(WaitImages(2));
    const QColor face = Window().palette().color(QPalette::Button);
    ASSERT_TRUE(m_sim->setOperatorPresent(1, false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ControlledRMT() == -1; }, kWaitMs));
    const QImage blank = Window().RMTImage()->Picture();
    EXPECT_EQ(blank.size(), Window().size());
    EXPECT_EQ(blank.pixelColor(5, 5), face);
    const int shown = Window().ImagesShown();
    QTest::qWait(500);
    EXPECT_EQ(Window().ImagesShown(), shown);
}

TEST_F(ScreenE2E, FaultyStripsCostOneImageAndADroppedLinkIsReportedUntilChosenAgain)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(1, 0);
    ASSERT_TRUE(WaitImages(1));
    for (talvsim::ScreenFault f :
         {talvsim::ScreenFault::OutOfOrder, talvsim::ScreenFault::Truncated, talvsim::ScreenFault::Oversized}) {
        m_screens->injectFault(1, f);
        ASSERT_TRUE(WaitImages(2)) << int(f);
    }
    m_screens->injectFault(1, talvsim::ScreenFault::Truncated);
    ASSERT_TRUE(WaitImages(2));
    EXPECT_EQ(Window().ScreenReceiver()->InvalidStrips(), 2); // the truncated strips
    // Logged once for the link, not once per strip.
    const QByteArray logged = LogText({QStringLiteral("*.log")});
    EXPECT_EQ(logged.count("strip refused"), 1) << logged.toStdString();
    m_screens->injectFault(1, talvsim::ScreenFault::DropLink);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Window().ScreenReceiver()->State() == tScreenReceiver::LinkState::Lost; },
                                kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Window().StateText().contains(QStringLiteral("потеряна")); }, kWaitMs))
        << Window().StateText().toStdString();
    // No link of its own accord; choosing the workstation again makes one.
    QTest::qWait(300);
    EXPECT_EQ(m_screens->links(1), 0);
    Choose(1, 0);
    EXPECT_TRUE(WaitImages(1));
    EXPECT_EQ(m_screens->links(1), 1);
}

TEST_F(ScreenE2E, ClosingTheControlWindowEndsControlAndHidesIt)
{
    StartSimulator(talvsim::SimConfig::demo());
    StartLoggedIn();
    Choose(1, 0);
    ASSERT_TRUE(WaitImages(1));
    ASSERT_TRUE(Window().isVisible());
    Window().close();
    EXPECT_EQ(ControlledRMT(), -1);
    EXPECT_FALSE(Window().isVisible());
    // Images still on their way are not shown any more.
    const int shown = Window().ImagesShown();
    QTest::qWait(400);
    EXPECT_EQ(Window().ImagesShown(), shown);
    // Choosing a workstation again brings the window back.
    Choose(2, 0);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_TRUE(WaitImages(1));
}
