/*
 * Runs the board as a real window on screen and checks what it draws, says and sends. A test
 * changes the tracker or the model, calls Refresh, and then reads back rectangles, texts, signals
 * or the pixels of a grabbed picture; a resize, a new picture or a key press needs no Refresh. The
 * clock is a plain field of the fixture, so times held come out exact. The window's own methods
 * take a workstation number, while those of the tiles widget take a tile index, and the model's
 * TileIndex turns the first into the second.
 */
#include "BoardWindow.h"
#include "Cp1251.h"
#include "SupervisionTestRecords.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The working area of the main window on a 1280 × 1024 screen: header and status line off.
constexpr QSize kWorkingArea(1280, 1024 - 2 * 30);

// Record i - 1 is workstation i, which the tests that edit recs[0] or recs[1] count on. Operator
// numbers start at 101, so workstation 4 has operator 104 and a mix-up of the two numbers shows.
// Workstation 70 is added even for a count of 0; it is the fixture's own workstation and is left
// out of the operators counted: Operators(8) gives nine records and the summary says 8.
std::vector<TestRec> Operators(int count)
{
    std::vector<TestRec> recs;
    for (int i = 1; i <= count; ++i)
        recs.push_back({.number = i, .operatorNumber = 100 + i, .operatorName = "Operator " + QByteArray::number(i)});
    recs.push_back({.number = 70, .operatorNumber = 25, .serviceType = "CWSService", .operatorName = "Me"});
    return recs;
}

// The order of the fields matters. The clock is there before the tracker that reads it, the
// tracker before the model, and the model before the window; destruction runs the other way, so
// the window goes first, while the objects below it still exist.
struct BoardWindowFixture : testing::Test
{
    int64_t now = 0;
    // The lambda reads the field at each call, so adding to it moves time on for the tracker. The
    // unit is a millisecond: 83'000 is shown as 01:23.
    TFloorTracker tracker{[this] { return now; }};
    TBoardModel model{tracker};
    std::unique_ptr<TBoardWindow> window;
    // These tiles keep room for their pictures; the compact ones have tests of their own.
    bool miniatures = true;

    // Replaces the tracker's workstations with its own list, so a test with special records sets
    // them after this call and refreshes. Node settings made earlier stay. The return type has to
    // be void because ASSERT_TRUE leaves the function with a plain return.
    void Open(int operators, QSize size = kWorkingArea)
    {
        model.SetOwnWorkstation(70);
        tracker.SetWorkstations(Records(Operators(operators)));
        window = std::make_unique<TBoardWindow>(model);
        // The flag is read while the window is being opened, so a change to it later has no effect
        // on that window.
        window->SetMiniatures(miniatures);
        window->resize(size);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->Refresh();
        // Lets layout and paint events still in the queue run, so that the rectangles read by the
        // caller are the final ones.
        QApplication::processEvents();
    }

    // Integer division cuts the nodes into eight runs of equal type. With 64 nodes a run is 8
    // long: node 5 gives 40 / 64 = 0 and node 9 gives 72 / 64 = 1, and both are odd, hence the
    // texts "T0 in" and "T1 in" expected further down. With 7680 nodes a run is 960 long.
    void ConfigureNodes(int count)
    {
        // Eight types of lines, two directions each: 16 groups.
        for (int node = 0; node < count; ++node)
            tracker.SetNodeConfig(node, QStringLiteral("T%1").arg(node * 8 / count),
                                  node % 2 ? QStringLiteral("in") : QStringLiteral("out"));
    }
};

TEST_F(BoardWindowFixture, ThirtyTwoTilesFitAndMoreScroll)
{
    ConfigureNodes(7680);
    Open(32);
    QScrollBar* bar = window->TilesArea()->verticalScrollBar();
    // A scroll bar whose maximum is 0 has no range, which means the tiles end inside the viewport.
    EXPECT_EQ(bar->maximum(), 0) << "32 tiles must fit without scrolling";
    for (int ws = 1; ws <= 32; ++ws) {
        const QRect r = window->TileRect(ws);
        EXPECT_TRUE(window->rect().contains(r)) << ws;
        EXPECT_GE(r.width(), 140);
    }
    tracker.SetWorkstations(Records(Operators(48)));
    window->Refresh();
    QApplication::processEvents();
    EXPECT_GT(bar->maximum(), 0);
}

// Checks CellRect and NodeAt against each other for the whole range of nodes. ASSERT is used
// inside the loop so that a broken layout stops at the first bad node rather than reporting
// thousands.
TEST_F(BoardWindowFixture, EveryNodeOfAFullSwitchHasItsOwnCellInView)
{
    ConfigureNodes(7680);
    Open(32);
    TBoardSwitch* panel = window->SwitchWidget();
    // The visible region leaves out what parent widgets clip, so a cell that exists but lies
    // outside the part on show fails as well.
    const QRect visible = panel->visibleRegion().boundingRect();
    QSet<QPair<int, int>> seen;
    for (int node = 0; node < 7680; ++node) {
        const QRect cell = panel->CellRect(node);
        ASSERT_FALSE(cell.isEmpty()) << node;
        ASSERT_TRUE(visible.contains(cell)) << node;
        ASSERT_GE(cell.width(), 5);
        // Two nodes sharing a top left corner would hide one another; the set remembers the
        // corners already used.
        ASSERT_TRUE(!seen.contains({cell.x(), cell.y()})) << node;
        seen.insert({cell.x(), cell.y()});
        ASSERT_EQ(panel->NodeAt(cell.center()), node);
    }
    // A point near the panel's corner belongs to no cell, and -1 is the answer for that. It cannot
    // be mistaken for a node, as nodes count from 0.
    EXPECT_EQ(panel->NodeAt(QPoint(2, 2)), -1);
}

TEST_F(BoardWindowFixture, AHeldLineShowsInTheCellsColourAndInTheNodesText)
{
    ConfigureNodes(64);
    Open(4);
    // The arguments are the node, the result and the workstation. Node 5 goes to another operator,
    // node 6 to the fixture's own workstation 70, node 7 is blocked and node 8 stays untouched,
    // which gives one node for each colour compared below.
    tracker.ApplyTakeResult(5, 1, 3);
    tracker.ApplyTakeResult(6, 1, 70);
    tracker.SetOwner(7, 2, true);
    now += 83'000;
    window->Refresh();
    // Cell coordinates are used directly as pixels of this picture, which holds for a device pixel
    // ratio of 1.
    const QImage shot = window->SwitchWidget()->grab().toImage();
    // Every kind draws its corner in its colour; the shapes differ inside.
    auto colourOf = [&](int node) { return shot.pixelColor(window->SwitchWidget()->CellRect(node).topLeft()); };
    EXPECT_EQ(colourOf(5), TBoardSwitch::ColorOf(TBoardModel::OwnerKind::Operator));
    EXPECT_EQ(colourOf(6), TBoardSwitch::ColorOf(TBoardModel::OwnerKind::Mine));
    EXPECT_EQ(colourOf(7), TBoardSwitch::ColorOf(TBoardModel::OwnerKind::Blocked));
    EXPECT_EQ(colourOf(8), TBoardSwitch::ColorOf(TBoardModel::OwnerKind::Free));
    const QString text = window->NodeText(5);
    EXPECT_TRUE(text.contains(QStringLiteral("Узел 5: T0 in"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3 Operator 3"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("01:23"))) << text.toStdString();
    EXPECT_TRUE(window->NodeText(8).contains(QStringLiteral("Свободен")));
    // Only nodes 0 to 63 were configured, so 200 stands for a node without settings.
    EXPECT_TRUE(window->NodeText(200).contains(QStringLiteral("Не настроен")));
}

TEST_F(BoardWindowFixture, ArrowsMoveTheSelectionAndEnterAsksForControl)
{
    // The width leaves room for about five tiles of the least width, but the board picks the
    // number of columns itself. The test therefore asks for it and counts its steps with that
    // value.
    Open(20, QSize(5 * (TBoardTiles::kMinTileWidth + TBoardTiles::kGap) + 40, 700));
    const int columns = window->TilesWidget()->Columns();
    ASSERT_GE(columns, 2);
    // Nothing is chosen at first: Enter asks for nothing, the first arrow chooses the first tile.
    EXPECT_EQ(window->Selected(), -1);
    // Spies on the signal with two arguments: the workstation, and whether it was asked for with
    // Shift.
    QSignalSpy control(window.get(), &TBoardWindow::controlRequested);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(control.size(), 0);
    QTest::keyClick(window.get(), Qt::Key_Down);
    EXPECT_EQ(window->Selected(), 1);
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(window->Selected(), 2);
    QTest::keyClick(window.get(), Qt::Key_Down);
    // Down moves by one whole row, which is the number of columns. Left and Up then lead from 2 +
    // columns to 1 + columns and on to 1.
    EXPECT_EQ(window->Selected(), 2 + columns);
    QTest::keyClick(window.get(), Qt::Key_Left);
    QTest::keyClick(window.get(), Qt::Key_Up);
    EXPECT_EQ(window->Selected(), 1);
    QTest::keyClick(window.get(), Qt::Key_Left); // stays at the first tile
    EXPECT_EQ(window->Selected(), 1);
    QTest::keyClick(window.get(), Qt::Key_Right);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QTest::keyClick(window.get(), Qt::Key_Return, Qt::ShiftModifier);
    ASSERT_EQ(control.size(), 2);
    EXPECT_EQ(control[0], (QList<QVariant>{2, false}));
    EXPECT_EQ(control[1], (QList<QVariant>{2, true}));

    // A workstation arriving before the selected one does not move the selection.
    auto recs = Operators(20);
    // Every tile after the new record may shift by one place. The selection has to follow the
    // workstation number and not the position, so 2 is still expected.
    recs.insert(recs.begin(), {.number = 50, .operatorNumber = 150, .operatorName = "New"});
    tracker.SetWorkstations(Records(recs));
    window->Refresh();
    EXPECT_EQ(window->Selected(), 2);
    // The selected one leaving leaves nothing selected: Enter then takes nobody under control,
    // and its coming back does not choose it again.
    recs.erase(recs.begin() + 2);
    // The list began 50, 1, 2, so the record erased at index 2 is workstation 2, the selected one.
    tracker.SetWorkstations(Records(recs));
    window->Refresh();
    EXPECT_EQ(window->Selected(), -1);
    QTest::keyClick(window.get(), Qt::Key_Return);
    EXPECT_EQ(control.size(), 2);
    tracker.SetWorkstations(Records(Operators(20)));
    window->Refresh();
    EXPECT_EQ(window->Selected(), -1);
    // With nothing selected an arrow starts at the first tile again, as it did when the window was
    // new.
    QTest::keyClick(window.get(), Qt::Key_Right);
    EXPECT_EQ(window->Selected(), 1);
}

TEST_F(BoardWindowFixture, AClickOnATileAsksForControlOfIt)
{
    Open(6);
    QSignalSpy control(window.get(), &TBoardWindow::controlRequested);
    const QRect r = window->TileRect(4);
    // TileRect answers in window coordinates, while mouseClick wants those of the widget it is
    // sent to, so the centre is mapped first.
    QTest::mouseClick(window->TilesWidget(), Qt::LeftButton, {},
                      window->TilesWidget()->mapFrom(window.get(), r.center()));
    ASSERT_EQ(control.size(), 1);
    EXPECT_EQ(control[0], (QList<QVariant>{4, false}));
    EXPECT_EQ(window->Selected(), 4);
}

// Goes through the menu of one tile twice: first for its texts and check mark, then by triggering
// each item and counting the signals that come out.
TEST_F(BoardWindowFixture, TheTilesMenuOffersTheFiveToolsForThatWorkstation)
{
    auto recs = Operators(3);
    recs[1].recording = 1;
    tracker.SetWorkstations(Records(recs));
    Open(0);
    // Opening with 0 operators left just workstation 70 in the tracker, so the three operators go
    // in here, and the window learns of them by the Refresh.
    tracker.SetWorkstations(Records(recs));
    window->Refresh();
    QMenu* menu = window->TileMenu(2);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Контроль", "Сопровождение", "Вызвать", "Записывать", "Записи оператора"}));
    EXPECT_TRUE(menu->actions()[3]->isChecked());
    EXPECT_FALSE(window->TileMenu(1)->actions()[3]->isChecked());

    QSignalSpy control(window.get(), &TBoardWindow::controlRequested);
    QSignalSpy call(window.get(), &TBoardWindow::callRequested);
    QSignalSpy record(window.get(), &TBoardWindow::recordingToggled);
    QSignalSpy archive(window.get(), &TBoardWindow::archiveRequested);
    // The actions are fetched by a new call, as the menu of workstation 1 was asked for in
    // between. Nothing here relies on the earlier pointer still showing the menu of 2.
    const QList<QAction*> items = window->TileMenu(2)->actions();
    for (QAction* a : items)
        a->trigger();
    // Both the first and the second item ask for control. They differ in the flag: the second one
    // sends true, the same as Shift with Enter.
    EXPECT_EQ(control.size(), 2);
    EXPECT_EQ(control[1], (QList<QVariant>{2, true}));
    EXPECT_EQ(call.size(), 1);
    EXPECT_EQ(call[0][0].toInt(), 2);
    EXPECT_EQ(record.size(), 1);
    ASSERT_EQ(archive.size(), 1);
    EXPECT_EQ(archive[0][0].toInt(), 102); // the operator's number, not the workstation's
}

// Repaints is a counter kept by the window. Differences to its value after opening are compared,
// because the number of paints needed to open the window is not fixed.
TEST_F(BoardWindowFixture, AFloodOfChangesIsOneRepaintAndTheSummaryFollows)
{
    ConfigureNodes(7680);
    Open(8);
    const int before = window->Repaints();
    window->Refresh();
    EXPECT_EQ(window->Repaints(), before); // nothing changed, nothing drawn
    // Touches nodes 0 to 999 and workstations 1 to 8 without a Refresh in between. However many
    // results arrive, the one Refresh after them may add just 1 to the counter.
    for (int i = 0; i < 1000; ++i)
        tracker.ApplyTakeResult(i % 7680, i % 2 ? 1 : 0, 1 + i % 8);
    tracker.ApplyTakeResult(100, 1, 3);
    window->Refresh();
    EXPECT_EQ(window->Repaints(), before + 1);
    EXPECT_TRUE(window->SummaryText().contains(QStringLiteral("Операторов: 8"))) << window->SummaryText().toStdString();
    EXPECT_TRUE(window->SummaryText().contains(QStringLiteral("На линии: "))) << window->SummaryText().toStdString();
    model.SetControlled(3, true);
    window->Refresh();
    EXPECT_TRUE(window->SummaryText().contains(QStringLiteral("На контроле: 3 Operator 3 (Сопровождение)")))
        << window->SummaryText().toStdString();
}

TEST_F(BoardWindowFixture, ATileShowsItsHeldLinesAndMarks)
{
    ConfigureNodes(64);
    auto recs = Operators(2);
    recs[0].recording = 1;
    // The fixture's own workstation is 70, and a peer of minus that number is what the tooltip
    // below puts into words as a call to me.
    recs[0].intercomPeer = -70;
    Open(0);
    tracker.SetWorkstations(Records(recs));
    tracker.ApplyTakeResult(9, 1, 1);
    window->Refresh();
    const QImage tile = window->grab(window->TileRect(1)).toImage();
    const QImage idle = window->grab(window->TileRect(2)).toImage();
    // The busy marker is red on the tile holding a line, green on the other.
    auto hasColour = [](const QImage& image, QColor colour) {
        // Looks for an exact match, so at least one pixel of the mark must be drawn in its full
        // colour, not blended with the background.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == colour)
                    return true;
        return false;
    };
    const QColor busy = TBoardTiles::MarkColor(TBoardTiles::Mark::Busy);
    EXPECT_TRUE(hasColour(tile, busy));
    EXPECT_FALSE(hasColour(idle, busy));
    EXPECT_TRUE(hasColour(idle, TBoardTiles::MarkColor(TBoardTiles::Mark::Idle)));
    // The tooltip says in full what the tile may have to shorten.
    const QString text = window->TilesWidget()->TileText(0);
    EXPECT_TRUE(text.startsWith(QStringLiteral("1 (101) Operator 1\nЗапись, Вызывает меня\nУзел 9: T1 in")))
        << text.toStdString();
    // A picture that failed is said on the tile; the miniature is kept for the next period.
    window->SetMiniature(2, QImage(), true);
    const QImage failed = window->grab(window->TileRect(2)).toImage();
    EXPECT_NE(failed, idle);
    EXPECT_TRUE(window->TilesWidget()->TileText(1).endsWith(QStringLiteral("Нет изображения")));
}

TEST_F(BoardWindowFixture, AFailedPictureIsSaidOnEveryTileHoweverManyLinesItHolds)
{
    ConfigureNodes(7680);
    Open(40, QSize(1920, 1080 - 2 * 30));
    QImage screen(320, 240, QImage::Format_RGB32);
    screen.fill(Qt::darkCyan);
    for (int ws = 1; ws <= 40; ++ws) {
        // Some tiles hold more lines than their band keeps room for; some have an older picture.
        for (int line = 0; line < ws % 6; ++line)
            tracker.ApplyTakeResult(ws * 10 + line, 1, ws);
        // The first call leaves odd workstations with an older picture and even ones with none;
        // the second then reports the failure for both kinds.
        window->SetMiniature(ws, ws % 2 ? screen : QImage(), false);
        window->SetMiniature(ws, QImage(), true);
    }
    window->Refresh();
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    for (int ws = 1; ws <= 40; ++ws) {
        SCOPED_TRACE(ws);
        const int index = model.TileIndex(ws);
        const TBoardTiles::Parts parts = window->TilesWidget()->PartsOf(index);
        const QRect tile = window->TilesWidget()->TileRect(index);
        ASSERT_FALSE(parts.Note.isEmpty());
        EXPECT_TRUE(tile.contains(parts.Note));
        EXPECT_FALSE(parts.Note.intersects(parts.Head));
        // Drawn: the note's own background where it is.
        const QPoint at = window->TilesWidget()->mapTo(window.get(), parts.Note.topLeft() + QPoint(1, 1));
        EXPECT_EQ(shot.pixelColor(at), QColor(255, 235, 235));
    }
}

// A line already held when the first table arrives was taken at an unknown earlier moment, so the
// time since then is a lower bound and gets the sign ≥. A line whose taking was seen has an exact
// time.
TEST_F(BoardWindowFixture, ATimeHeldThatIsOnlyABoundIsWrittenSo)
{
    ConfigureNodes(64);
    Open(3);
    // The program's first owner table shows 9 held already; 10 is then seen taken.
    QByteArray table(4 + 4 * 7680, char(0xFF));
    table[0] = char(111);
    table[1] = table[2] = table[3] = 0;
    // The table has four bytes of head and then four for each node, so the entry of node 9 starts
    // at byte 4 + 4 * 9 = 40. The 1 written there is the workstation, whose tile has index 0.
    PutLE(table, 4 + 4 * 9, 1);
    tracker.ApplyServerMessage(table);
    tracker.ApplyTakeResult(10, 1, 2);
    // 65 000 milliseconds are 1 minute 5 seconds, for both nodes alike.
    now += 65'000;
    window->Refresh();
    EXPECT_TRUE(window->TilesWidget()->TileText(0).contains(QStringLiteral("≥ 01:05")))
        << window->TilesWidget()->TileText(0).toStdString();
    EXPECT_TRUE(window->NodeText(9).contains(QStringLiteral("Занят: ≥ 01:05")));
    EXPECT_TRUE(window->NodeText(10).contains(QStringLiteral("Занят: 01:05")));
}

// ---- how the board lays itself out at the sizes supervisors' screens have ------------------------

struct LayoutCase
{
    const char* name;
    QSize window;
    int operators;
    int minTileWidth; // fixed columns of 150 pixels gave 154 at 1280 and 164 at 1024
    int rows = 0;     // when the few tiles must spread over one row rather than stack
};

// GoogleTest finds this overload by the argument's namespace and prints the name of the case in
// its messages in place of the raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

// The base fixture is already a testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring a second Test base.
struct BoardLayout : BoardWindowFixture, testing::WithParamInterface<LayoutCase>
{
    // The first operator has a real name and holds a line whose names are long.
    void OpenFloor(const LayoutCase& c)
    {
        ConfigureNodes(7680);
        // Has to follow ConfigureNodes, which gives node 50 the short names "T0" and "out" that
        // would otherwise remain.
        tracker.SetNodeConfig(50, QStringLiteral("АДАСЭ(а)"), QStringLiteral("двунапр"));
        auto recs = Operators(c.operators);
        // Operator names are kept as bytes in code page 1251, so Cyrillic text is encoded first.
        // The generated names are plain ASCII and have the same bytes in either form.
        recs[0].operatorName = cp1251::encode(u"Иванова Анна");
        model.SetOwnWorkstation(70);
        tracker.SetWorkstations(Records(recs));
        // Taken before the window exists, so the first layout already has to deal with the long
        // texts.
        tracker.ApplyTakeResult(50, 1, 1);
        window = std::make_unique<TBoardWindow>(model);
        window->SetMiniatures(miniatures);
        window->resize(c.window);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->Refresh();
        QApplication::processEvents();
    }
};

TEST_P(BoardLayout, FewTilesGrowSoNamesAndLinesShowWhole)
{
    OpenFloor(GetParam());
    EXPECT_EQ(window->TilesArea()->verticalScrollBar()->maximum(), 0);
    // The viewport's position is relative to the scroll area, so it is mapped from there to the
    // window, where TileRect has its coordinates too.
    const QRect view(window->TilesArea()->mapTo(window.get(), window->TilesArea()->viewport()->pos()),
                     window->TilesArea()->viewport()->size());
    for (int ws = 1; ws <= GetParam().operators; ++ws) {
        const QRect r = window->TileRect(ws);
        EXPECT_TRUE(view.contains(r)) << ws;
        EXPECT_GE(r.width(), GetParam().minTileWidth) << ws;
        EXPECT_LE(r.width(), 2 * r.height()) << "a tile keeps room for a screen's picture";
    }
    // Just whether the value is above 0 counts here: the first and the last tile must then share a
    // top edge.
    if (GetParam().rows > 0) {
        const int last = GetParam().operators;
        EXPECT_EQ(window->TileRect(last).y(), window->TileRect(1).y());
    }
    const TBoardTiles::Parts parts = window->TilesWidget()->PartsOf(0);
    EXPECT_EQ(parts.TitleShown, QStringLiteral("1 (101) Иванова Анна"));
    ASSERT_EQ(parts.BandShown.size(), 1);
    // The clock was not moved after the line was taken, hence 00:00.
    EXPECT_EQ(parts.BandShown[0], QStringLiteral("50 АДАСЭ(а) двунапр  00:00"));
}

// The last argument makes the case name a part of the test name. GoogleTest accepts only letters,
// digits and underscores there, and each name must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Screens, BoardLayout,
                         testing::Values(LayoutCase{"1024x768", QSize(1024, 768 - 2 * 30), 5, 190},
                                         LayoutCase{"1280x1024", kWorkingArea, 5, 240},
                                         LayoutCase{"1280x1024_12", kWorkingArea, 12, 200},
                                         LayoutCase{"1920x1080", QSize(1920, 1080 - 2 * 30), 5, 300},
                                         LayoutCase{"1920x1080_4", QSize(1920, 1080 - 2 * 30), 4, 400, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardWindowFixture, TheLinesBandAndTheMiniatureNeverOverlap)
{
    ConfigureNodes(64);
    Open(3, QSize(1280, 1200)); // room for the tiles to take the pictures' shape whole
    // Workstation 1 holds nothing, 2 one line, 3 more lines than the band keeps room for.
    tracker.ApplyTakeResult(5, 1, 2);
    // Nodes 10 to 13 make four lines for workstation 3, the number its band must show in full at
    // the end.
    for (int node = 10; node < 14; ++node)
        tracker.ApplyTakeResult(node, 1, 3);
    window->Refresh();
    // One flat colour survives scaling unchanged, so an exact comparison tells picture from tile.
    const QColor magenta(255, 0, 255);
    QImage screen(1280, 1024, QImage::Format_RGB32);
    screen.fill(magenta);
    for (int ws = 1; ws <= 3; ++ws)
        window->SetMiniature(ws, screen, false);
    QApplication::processEvents();
    TBoardTiles* tiles = window->TilesWidget();
    const QImage shot = tiles->grab().toImage();
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TBoardTiles::Parts parts = tiles->PartsOf(i);
        const QRect tile = tiles->TileRect(i);
        ASSERT_FALSE(parts.Picture.isEmpty());
        EXPECT_TRUE(tile.contains(parts.Picture));
        EXPECT_FALSE(parts.Band.intersects(parts.Picture));
        EXPECT_FALSE(parts.Head.intersects(parts.Picture));
        // The screen's shape is kept: 1280 × 1024 is 5 : 4.
        EXPECT_NEAR(parts.Picture.width() * 4, parts.Picture.height() * 5, 8);
        // As drawn: the picture under the band, and none of it behind the band's text.
        EXPECT_EQ(shot.pixelColor(parts.Picture.center()), magenta);
        // QRect counts its bottom and right edges as inside, so both loops run up to and including
        // them.
        for (int y = parts.Band.top(); y <= parts.Band.bottom(); ++y)
            for (int x = parts.Band.left(); x <= parts.Band.right(); ++x)
                ASSERT_NE(shot.pixelColor(x, y), magenta) << x << "," << y;
    }
    // The tiles took the screens' shape: a tile without lines has no empty room beside its picture.
    EXPECT_GE(tiles->PartsOf(0).Picture.width(), tiles->TileRect(0).width() - 12);
    EXPECT_GE(tiles->PartsOf(0).Picture.bottom(), tiles->TileRect(0).bottom() - 4);
    EXPECT_EQ(tiles->PartsOf(2).BandShown.size(), 4) << "the lines held take the picture's room, not its place";
    EXPECT_LT(tiles->PartsOf(2).Picture.height(), tiles->PartsOf(0).Picture.height());
}

// A long day on a busy floor: the pictures kept are bounded by the tiles there are and the size
// they are drawn at, not by the workstations ever seen or the screens' own size.
TEST_F(BoardWindowFixture, MiniaturesAreKeptAtTheTilesSizeAndOnlyForTilesThere)
{
    Open(4);
    QImage screen(1920, 1080, QImage::Format_RGB32);
    screen.fill(Qt::magenta);
    for (int ws = 1; ws <= 4; ++ws)
        window->SetMiniature(ws, screen, false);
    // A failure after a good picture must not throw the picture away: workstation 4 is checked for
    // one in the loop below like the others.
    window->SetMiniature(4, QImage(), true);
    for (int ws = 1; ws <= 4; ++ws) {
        SCOPED_TRACE(ws);
        const QImage kept = window->Miniature(ws);
        ASSERT_FALSE(kept.isNull());
        EXPECT_LE(kept.width(), window->TileRect(ws).width());
        // The screen is 16 : 9, and a tolerance of 16 allows the height to be off by one pixel.
        EXPECT_NEAR(kept.width() * 9, kept.height() * 16, 16);
        EXPECT_EQ(kept.pixelColor(kept.rect().center()), QColor(Qt::magenta));
    }
    // 3 and 4 leave: their pictures and the failure note go with their tiles.
    tracker.SetWorkstations(Records(Operators(2)));
    // The pictures of workstations that have left are dropped by this Refresh, so it has to come
    // before the checks.
    window->Refresh();
    EXPECT_FALSE(window->Miniature(1).isNull());
    EXPECT_FALSE(window->Miniature(2).isNull());
    EXPECT_TRUE(window->Miniature(3).isNull());
    EXPECT_TRUE(window->Miniature(4).isNull());
    // On their return they wait for a picture of now, without a note from before.
    tracker.SetWorkstations(Records(Operators(4)));
    window->Refresh();
    EXPECT_TRUE(window->Miniature(4).isNull());
    EXPECT_FALSE(window->TilesWidget()->TileText(model.TileIndex(4)).contains(QStringLiteral("Нет изображения")));
}

// The tile size must follow from the room there is and not from earlier sizes, so going back to
// the first window size has to give exactly the first tile size.
TEST_F(BoardWindowFixture, AShorterWindowShrinksTheTilesRatherThanScrollThem)
{
    ConfigureNodes(64);
    Open(12);
    const QSize tall = window->TileRect(1).size();
    window->resize(1280, 500);
    QApplication::processEvents();
    EXPECT_EQ(window->TilesArea()->verticalScrollBar()->maximum(), 0);
    EXPECT_LT(window->TileRect(1).height(), tall.height());
    EXPECT_TRUE(window->rect().contains(window->TileRect(12)));
    window->resize(kWorkingArea);
    QApplication::processEvents();
    EXPECT_EQ(window->TileRect(1).size(), tall) << "the tiles grow back with the room";
}

TEST_F(BoardWindowFixture, TheSwitchPanelsLegendAndNamesLayOutWithoutACutWord)
{
    // The demo floor's groups, with the long names last.
    const std::pair<int, const char16_t*> groups[] = {{0, u"ПА"},        {10, u"СЛМ"},    {20, u"МГЛ"},
                                                      {50, u"АДАСЭ(а)"}, {60, u"ММедиа"}, {205, u"гарнитура"}};
    for (const auto& [node, type] : groups)
        tracker.SetNodeConfig(node, QString::fromUtf16(type), QStringLiteral("двунаправленный"));
    // The same type without a direction makes a group of its own, apart from node 205, which has
    // one.
    for (int node = 100; node < 105; ++node)
        tracker.SetNodeConfig(node, QStringLiteral("гарнитура"), QString());
    for (const int width : {1280, 1024, 600, 420}) {
        SCOPED_TRACE(width);
        // The window is opened once, at the first width, and the narrower ones resize it, so the
        // panel has to lay itself out anew each time.
        if (!window)
            Open(5, QSize(width, 700));
        window->resize(width, 700);
        QApplication::processEvents();
        TBoardSwitch* panel = window->SwitchWidget();
        const QList<TBoardSwitch::Label> labels = panel->Labels();
        // Five names in the legend and seven groups: six single nodes from the table above and the
        // run 100 to 104.
        ASSERT_EQ(labels.size(), 5 + 7);
        QStringList texts;
        for (const TBoardSwitch::Label& l : labels)
            texts << l.Text;
        EXPECT_TRUE(texts.contains(QStringLiteral("гарнитура двунаправленный (1)"))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral("Заблокирован")));
        for (qsizetype i = 0; i < labels.size(); ++i) {
            // Shown is the text as it is drawn; if it equals the full text, nothing was shortened.
            // The width check then makes sure that the rectangle really has room for it.
            EXPECT_EQ(labels[i].Shown, labels[i].Text);
            EXPECT_GE(labels[i].Rect.width(), panel->fontMetrics().horizontalAdvance(labels[i].Text))
                << labels[i].Text.toStdString();
            EXPECT_TRUE(panel->rect().contains(labels[i].Rect)) << labels[i].Text.toStdString();
            // Starting at i + 1 compares each pair once and leaves out a label with itself.
            for (qsizetype j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(labels[i].Rect.intersects(labels[j].Rect))
                    << labels[i].Text.toStdString() << " / " << labels[j].Text.toStdString();
            // One node from each group, and for the run of five its first and last, so a label
            // lying over the cells at either end is noticed.
            for (int node : {0, 10, 20, 50, 60, 100, 104, 205})
                EXPECT_FALSE(labels[i].Rect.intersects(panel->CellRect(node))) << labels[i].Text.toStdString();
        }
        // A swatch stands before its own name and on no other.
        for (const auto kind : {TBoardModel::OwnerKind::Free, TBoardModel::OwnerKind::Blocked}) {
            const QRect swatch = panel->LegendSwatch(kind);
            ASSERT_FALSE(swatch.isEmpty());
            for (const TBoardSwitch::Label& l : labels)
                EXPECT_FALSE(swatch.intersects(l.Rect)) << l.Text.toStdString();
        }
    }
}

} // namespace
