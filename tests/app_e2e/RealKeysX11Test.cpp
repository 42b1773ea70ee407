// The accompany mode's keys as a supervisor types them: a real X server with a window manager
// delivers them to the real windows, and the workstation must get what a Windows keyboard gives.
#include "ScreenFixture.h"
#include "X11Session.h"

#include "BoardLink.h"
#include "HeaderLine.h"
#include "InterCom.h"
#include "ScreenKeys.h"

#include <QApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

namespace {

struct WinKey
{
    uint32_t message, data, vk;
    bool operator==(const WinKey&) const = default;
};

void PrintTo(const WinKey& k, std::ostream* os)
{
    *os << std::hex << "{msg 0x" << k.message << ", data 0x" << k.data << ", vk 0x" << k.vk << "}";
}

// One key of a 105-key keyboard: its X key code (evdev code + 8) and what Windows gives for it.
struct PhysicalKey
{
    const char* name;
    int x11;
    uint32_t vk;
    uint32_t scan;
    bool extended;
    bool system = false; // its messages are the system key messages (F10, Alt)
    bool kept = false;   // the program keeps it: nothing goes to the workstation
};

// Num Lock is on for the keypad rows: it is pressed before them.
const PhysicalKey kKeyboard[] = {
    {"Escape", 9, 0x1B, 0x01, false},
    {"F1", 67, 0x70, 0x3B, false},
    {"F2", 68, 0x71, 0x3C, false},
    {"F3", 69, 0x72, 0x3D, false},
    {"F4", 70, 0x73, 0x3E, false},
    {"F5", 71, 0x74, 0x3F, false},
    {"F6", 72, 0x75, 0x40, false},
    {"F7", 73, 0x76, 0x41, false},
    {"F8", 74, 0x77, 0x42, false},
    {"F9", 75, 0x78, 0x43, false},
    {"F10", 76, 0x79, 0x44, false, true},
    {"F11", 95, 0x7A, 0x57, false},
    {"F12", 96, 0x7B, 0x58, false},
    {"PrintScreen", 107, 0x2C, 0x37, true},
    {"ScrollLock", 78, 0x91, 0x46, false},
    {"Pause", 127, 0x13, 0x45, false},
    {"Grave", 49, 0xC0, 0x29, false},
    {"1", 10, 0x31, 0x02, false},
    {"2", 11, 0x32, 0x03, false},
    {"3", 12, 0x33, 0x04, false},
    {"4", 13, 0x34, 0x05, false},
    {"5", 14, 0x35, 0x06, false},
    {"6", 15, 0x36, 0x07, false},
    {"7", 16, 0x37, 0x08, false},
    {"8", 17, 0x38, 0x09, false},
    {"9", 18, 0x39, 0x0A, false},
    {"0", 19, 0x30, 0x0B, false},
    {"Minus", 20, 0xBD, 0x0C, false},
    {"Equal", 21, 0xBB, 0x0D, false},
    {"Backspace", 22, 0x08, 0x0E, false},
    {"Tab", 23, 0x09, 0x0F, false},
    {"Q", 24, 0x51, 0x10, false},
    {"W", 25, 0x57, 0x11, false},
    {"E", 26, 0x45, 0x12, false},
    {"R", 27, 0x52, 0x13, false},
    {"T", 28, 0x54, 0x14, false},
    {"Y", 29, 0x59, 0x15, false},
    {"U", 30, 0x55, 0x16, false},
    {"I", 31, 0x49, 0x17, false},
    {"O", 32, 0x4F, 0x18, false},
    {"P", 33, 0x50, 0x19, false},
    {"BracketLeft", 34, 0xDB, 0x1A, false},
    {"BracketRight", 35, 0xDD, 0x1B, false},
    {"Return", 36, 0x0D, 0x1C, false},
    {"CapsLock", 66, 0x14, 0x3A, false},
    {"A", 38, 0x41, 0x1E, false},
    {"S", 39, 0x53, 0x1F, false},
    {"D", 40, 0x44, 0x20, false},
    {"F", 41, 0x46, 0x21, false},
    {"G", 42, 0x47, 0x22, false},
    {"H", 43, 0x48, 0x23, false},
    {"J", 44, 0x4A, 0x24, false},
    {"K", 45, 0x4B, 0x25, false},
    {"L", 46, 0x4C, 0x26, false},
    {"Semicolon", 47, 0xBA, 0x27, false},
    {"Apostrophe", 48, 0xDE, 0x28, false},
    {"Backslash", 51, 0xDC, 0x2B, false},
    {"LeftShift", 50, 0x10, 0x2A, false},
    {"Key102nd", 94, 0xE2, 0x56, false},
    {"Z", 52, 0x5A, 0x2C, false},
    {"X", 53, 0x58, 0x2D, false},
    {"C", 54, 0x43, 0x2E, false},
    {"V", 55, 0x56, 0x2F, false},
    {"B", 56, 0x42, 0x30, false},
    {"N", 57, 0x4E, 0x31, false},
    {"M", 58, 0x4D, 0x32, false},
    {"Comma", 59, 0xBC, 0x33, false},
    {"Period", 60, 0xBE, 0x34, false},
    {"Slash", 61, 0xBF, 0x35, false},
    {"RightShift", 62, 0x10, 0x36, false},
    {"LeftCtrl", 37, 0x11, 0x1D, false},
    {"LeftWin", 133, 0x5B, 0x5B, true},
    {"LeftAlt", 64, 0x12, 0x38, false, true},
    {"Space", 65, 0x20, 0x39, false},
    {"RightAlt", 108, 0x12, 0x38, true, true},
    {"RightWin", 134, 0x5C, 0x5C, true},
    {"Menu", 135, 0x5D, 0x5D, true},
    {"RightCtrl", 105, 0x11, 0x1D, true},
    {"Insert", 118, 0x2D, 0x52, true},
    {"Home", 110, 0x24, 0x47, true},
    {"PageUp", 112, 0x21, 0x49, true},
    {"Delete", 119, 0x2E, 0x53, true},
    {"End", 115, 0x23, 0x4F, true},
    {"PageDown", 117, 0x22, 0x51, true},
    {"Up", 111, 0x26, 0x48, true},
    {"Left", 113, 0x25, 0x4B, true},
    {"Down", 116, 0x28, 0x50, true},
    {"Right", 114, 0x27, 0x4D, true},
    {"NumLock", 77, 0x90, 0x45, true},
    {"PadDivide", 106, 0x6F, 0x35, true},
    {"PadMultiply", 63, 0x6A, 0x37, false},
    {"PadMinus", 82, 0x6D, 0x4A, false},
    {"Pad7", 79, 0x67, 0x47, false},
    {"Pad8", 80, 0x68, 0x48, false},
    {"Pad9", 81, 0x69, 0x49, false},
    {"PadPlus", 86, 0x6B, 0x4E, false},
    {"Pad4", 83, 0x64, 0x4B, false},
    {"Pad5", 84, 0x65, 0x4C, false},
    {"Pad6", 85, 0x66, 0x4D, false},
    {"Pad1", 87, 0x61, 0x4F, false},
    {"Pad2", 88, 0x62, 0x50, false},
    {"Pad3", 89, 0x63, 0x51, false},
    {"PadEnter", 104, 0x0D, 0x1C, true},
    {"Pad0", 90, 0x60, 0x52, false},
    {"PadDecimal", 91, 0x6E, 0x53, false},
};

// The keypad with Num Lock off gives the navigation keys, without the extended flag.
const PhysicalKey kPadNumLockOff[] = {
    {"Pad7Home", 79, 0x24, 0x47, false},     {"Pad8Up", 80, 0x26, 0x48, false},
    {"Pad9PageUp", 81, 0x21, 0x49, false},   {"Pad4Left", 83, 0x25, 0x4B, false},
    {"Pad5Clear", 84, 0x0C, 0x4C, false},    {"Pad6Right", 85, 0x27, 0x4D, false},
    {"Pad1End", 87, 0x23, 0x4F, false},      {"Pad2Down", 88, 0x28, 0x50, false},
    {"Pad3PageDown", 89, 0x22, 0x51, false}, {"Pad0Insert", 90, 0x2D, 0x52, false},
    {"PadDelete", 91, 0x2E, 0x53, false},
};

// xdotool takes a lone digit for a key symbol: key code 9 goes by its name.
QString XdotoolKey(const PhysicalKey& k)
{
    return k.x11 < 10 ? QStringLiteral("Escape") : QString::number(k.x11);
}

std::vector<WinKey> Expected(const PhysicalKey& k)
{
    if (k.kept)
        return {};
    const uint32_t base = 1u | (k.scan << 16) | (k.extended ? 1u << 24 : 0u);
    const bool alt = k.vk == 0x12;
    WinKey down{k.system ? 0x104u : 0x100u, base | (alt ? 1u << 29 : 0u), k.vk};
    WinKey up{k.system ? 0x105u : 0x101u, base | 0xC0000000u, k.vk};
    if (k.vk == 0x09)
        up.message = 0x100; // Tab's release goes as a key-down
    return {down, up};
}

class RealKeys : public ScreenE2E
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_X11();
        ASSERT_NO_FATAL_FAILURE(ScreenE2E::SetUp());
    }

    void StartAccompanying()
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(talvsim::SimConfig::demo()));
        ASSERT_NO_FATAL_FAILURE(StartLoggedIn());
        ASSERT_NO_FATAL_FAILURE(Choose(2, 1));
        ASSERT_TRUE(WaitImages(1));
        ASSERT_NO_FATAL_FAILURE(ActivateMain());
        Window().setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &Window(); }, kWaitMs));
    }

    // The window manager takes a moment after a window is mapped before it will activate it.
    void ActivateMain()
    {
        const QStringList args = {QStringLiteral("windowactivate"), QStringLiteral("--sync"),
                                  QString::number(Main().winId())};
        ASSERT_TRUE(QTest::qWaitFor([&] { return X11Session::Xdotool(args); }, kWaitMs));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &Main(); }, kWaitMs));
    }

    std::vector<WinKey> SentKeys() const
    {
        std::vector<WinKey> keys;
        for (const QByteArray& m : Sent(32)) {
            EXPECT_EQ(m.size(), 17);
            EXPECT_EQ(ReadIntBytes(m, 1), 2);
            keys.push_back({uint32_t(ReadIntBytes(m, 5)), uint32_t(ReadIntBytes(m, 9)), uint32_t(ReadIntBytes(m, 13))});
        }
        return keys;
    }

    // Types the keys and returns what went to the workstation meanwhile; a marker key (A)
    // afterwards shows that everything before it has arrived.
    std::vector<WinKey> Type(const QStringList& keys) { return Run(QStringList{QStringLiteral("key")} + keys); }
    // The same for any xdotool command line, such as keydown and keyup in a chosen order.
    std::vector<WinKey> Run(const QStringList& xdotoolArgs)
    {
        const size_t before = SentKeys().size();
        EXPECT_TRUE(X11Session::Xdotool(xdotoolArgs)) << xdotoolArgs.join(u' ').toStdString();
        EXPECT_TRUE(X11Session::Xdotool({QStringLiteral("key"), QStringLiteral("38")}));
        const std::vector<WinKey> marker = {{0x100, 0x001E0001, 0x41}, {0x101, 0xC01E0001, 0x41}};
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<WinKey> all = SentKeys();
                return all.size() >= before + 2 && std::equal(marker.begin(), marker.end(), all.end() - 2);
            },
            kWaitMs));
        std::vector<WinKey> all = SentKeys();
        if (all.size() < before + 2)
            return {};
        return {all.begin() + qsizetype(before), all.end() - 2};
    }

    // A modifier held round a key, as a person types it.
    std::vector<WinKey> Chord(const char* modifier, const char* key)
    {
        const QString m = QLatin1String(modifier), k = QLatin1String(key);
        return Run({QStringLiteral("keydown"), m, QStringLiteral("keydown"), k, QStringLiteral("keyup"), k,
                    QStringLiteral("keyup"), m});
    }

    // Keeps the items of the kept keys from acting, counting instead.
    int* CountInsteadOf(const char* item)
    {
        auto* action = Main().FunctionsMenu()->findChild<QAction*>(QLatin1String(item));
        EXPECT_TRUE(action) << item;
        if (!action)
            return nullptr;
        QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
        m_counts.push_back(std::make_unique<int>(0));
        int* count = m_counts.back().get();
        QObject::connect(action, &QAction::triggered, [count] { ++*count; });
        return count;
    }

    std::vector<std::unique_ptr<int>> m_counts;
};

} // namespace

TEST_F(RealKeys, EveryKeyOfA105KeyKeyboardReachesTheWorkstationAsWindowsGivesIt)
{
    ASSERT_NO_FATAL_FAILURE(StartAccompanying());
    int* mixer = CountInsteadOf("miMixer");
    int* params = CountInsteadOf("miParams");
    ASSERT_TRUE(mixer && params);
    for (const PhysicalKey& k : kKeyboard) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Type({XdotoolKey(k)}), Expected(k));
    }
    // F8 and F9 went to the operator, not to the program's own items.
    EXPECT_EQ(*mixer, 0);
    EXPECT_EQ(*params, 0);
    // Num Lock back off: the keypad's other meaning.
    ASSERT_EQ(Type({QStringLiteral("77")}).size(), 2u);
    for (const PhysicalKey& k : kPadNumLockOff) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(Type({XdotoolKey(k)}), Expected(k));
    }
}

TEST_F(RealKeys, AltAndItsCombinationsAreSystemKeysAndAltsOwnReleaseIsNotInContext)
{
    ASSERT_NO_FATAL_FAILURE(StartAccompanying());
    // Alt down, X down and up with Alt held, Alt's own release. (Alt+F4 is the window
    // manager's.)
    const std::vector<WinKey> want = {
        {0x104, 0x20380001, 0x12}, {0x104, 0x202D0001, 0x58}, {0x105, 0xE02D0001, 0x58}, {0x105, 0xC0380001, 0x12}};
    EXPECT_EQ(Run({QStringLiteral("keydown"), QStringLiteral("alt"), QStringLiteral("keydown"), QStringLiteral("x"),
                   QStringLiteral("keyup"), QStringLiteral("x"), QStringLiteral("keyup"), QStringLiteral("alt")}),
              want);
    // xdotool's own combination lets Alt go first: X's release then has Alt no longer down.
    EXPECT_EQ(Type({QStringLiteral("alt+x")}), (std::vector<WinKey>{{0x104, 0x20380001, 0x12},
                                                                    {0x104, 0x202D0001, 0x58},
                                                                    {0x105, 0xC0380001, 0x12},
                                                                    {0x101, 0xC02D0001, 0x58}}));
}

TEST_F(RealKeys, TheProgramsOwnKeysSendNothingAndEveryKeyUpFollowsItsKeyDown)
{
    ASSERT_NO_FATAL_FAILURE(StartAccompanying());
    const std::vector<WinKey> nothing;
    ASSERT_TRUE(Main().HeaderVisible());
    // Nothing of a kept chord goes out, not even its Ctrl. xdotool's combination lets Ctrl go
    // before F12; F12's release must not follow alone.
    EXPECT_EQ(Type({QStringLiteral("ctrl+F12")}), nothing);
    EXPECT_FALSE(Main().HeaderVisible());
    EXPECT_EQ(Chord("ctrl", "F12"), nothing);
    EXPECT_TRUE(Main().HeaderVisible());
    int* intercom = CountInsteadOf("miInterCom");
    ASSERT_TRUE(intercom);
    EXPECT_EQ(Chord("ctrl", "F2"), nothing);
    EXPECT_EQ(*intercom, 1);
    // Ctrl alone is the operator's.
    EXPECT_EQ(Type({QStringLiteral("ctrl")}),
              (std::vector<WinKey>{{0x100, 0x001D0001, 0x11}, {0x101, 0xC01D0001, 0x11}}));
    // Ctrl+F4 and Ctrl+Tab are the operator's.
    EXPECT_EQ(Chord("ctrl", "F4"), (std::vector<WinKey>{{0x100, 0x001D0001, 0x11},
                                                        {0x100, 0x003E0001, 0x73},
                                                        {0x101, 0xC03E0001, 0x73},
                                                        {0x101, 0xC01D0001, 0x11}}));
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Chord("ctrl", "Tab"), (std::vector<WinKey>{{0x100, 0x001D0001, 0x11},
                                                         {0x100, 0x000F0001, 0x09},
                                                         {0x101, 0xC00F0001, 0x09},
                                                         {0x101, 0xC01D0001, 0x11}}));

    // The board's key brings the board over the control window and sends the operator nothing,
    // neither its own key nor Ctrl, released once the board has the keyboard.
    const size_t before = SentKeys().size();
    ASSERT_TRUE(X11Session::Xdotool({QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("keydown"),
                                     QStringLiteral("F3"), QStringLiteral("keyup"), QStringLiteral("F3"),
                                     QStringLiteral("keyup"), QStringLiteral("ctrl")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main().ClientArea()->currentSubWindow() == m_program->Board()->Frame(); },
                                kWaitMs));
    QTest::qWait(500);
    EXPECT_EQ(SentKeys().size(), before);

    // Every key-up that went out had its key-down go out before it.
    std::set<uint32_t> down;
    for (const WinKey& k : SentKeys()) {
        const uint32_t physical = (k.data >> 16) & 0x1FF;
        const bool release = (k.data & 0x80000000u) != 0;
        if (release)
            EXPECT_EQ(down.erase(physical), 1u) << std::hex << k.data;
        else
            down.insert(physical);
    }
    EXPECT_TRUE(down.empty());
}

// With Russian as the keyboard's only layout the V key gives "м" and no Latin symbol at all:
// Ctrl+Alt on that key still opens the version box.
TEST_F(RealKeys, CtrlAltVOpensTheVersionBoxWithOnlyARussianLayout)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
        GTEST_SKIP() << "setxkbmap is not installed";
    ASSERT_NO_FATAL_FAILURE(StartSimulator(talvsim::SimConfig::demo()));
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn());
    ASSERT_NO_FATAL_FAILURE(ActivateMain());
    auto layout = [](const char* name) {
        return QProcess::execute(QStringLiteral("setxkbmap"),
                                 {QStringLiteral("-display"), TestDisplay().Display(), QLatin1String(name)}) == 0;
    };
    ASSERT_TRUE(layout("ru"));
    // The display's other tests type on the US layout.
    const std::unique_ptr<void, std::function<void(void*)>> restore(reinterpret_cast<void*>(1),
                                                                    [&](void*) { layout("us"); });
    // Qt reads the new key map from the X server's notice.
    QTest::qWait(500);
    QString title;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            title = box->windowTitle();
            box->close();
        }
    });
    closer.start(50);
    ASSERT_TRUE(X11Session::Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+Cyrillic_em")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !title.isEmpty(); }, kWaitMs));
    EXPECT_EQ(title, QStringLiteral("ЗИРК ДВЭ ТАЛВ"));
}

TEST_F(RealKeys, TheControlMenuOpenedByAClickOnTheHeaderAnswersTheArrowKeys)
{
    ASSERT_NO_FATAL_FAILURE(StartSimulator(talvsim::SimConfig::demo()));
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn());
    ASSERT_NO_FATAL_FAILURE(ActivateMain());
    THeaderLine* header = Main().HeaderLine();
    const QPoint at = header->mapToGlobal(QPoint(header->SectionLeft(1) + 10, header->height() / 2));
    ASSERT_TRUE(X11Session::Xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                     QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().ActiveRMTMenu()->isVisible(); }, kWaitMs));
    QTest::qWait(200);
    const auto columns = Window().ControlMenu()->Columns();
    ASSERT_EQ(columns.size(), 2);
    ASSERT_TRUE(X11Session::Xdotool({QStringLiteral("key"), QStringLiteral("Down")}));
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Window().ControlMenu()->ColumnsWidget()->Current() == columns[0][1]; }, kWaitMs));
    ASSERT_TRUE(X11Session::Xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")}));
    ASSERT_TRUE(WaitSent(27, 1));
    EXPECT_EQ(Sent(27).value(0), Control(2, 0));
}

TEST_F(RealKeys, TheIntercomWindowOpensAtTheSamePlaceEveryTime)
{
    ASSERT_NO_FATAL_FAILURE(StartSimulator(talvsim::SimConfig::demo()));
    ASSERT_NO_FATAL_FAILURE(StartLoggedIn());
    QList<QRect> places;
    for (int i = 0; i < 3; ++i) {
        Main().OpenInterCom();
        QWidget* w = m_program->InterComWindow();
        ASSERT_TRUE(w);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->isVisible() && w->frameGeometry() != w->geometry(); }, kWaitMs));
        // Whatever the window manager and the window still do settles within a second.
        QTest::qWait(1000);
        places << w->frameGeometry();
        w->hide();
        QTest::qWait(200);
    }
    EXPECT_EQ(places[1], places[0]);
    EXPECT_EQ(places[2], places[0]);
    const QPoint offCentre = places[0].center() - Main().frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << "," << offCentre.y();
}

TEST_F(RealKeys, AHeldKeyRepeatsAsKeyDownsWithoutReleasesBetween)
{
    ASSERT_NO_FATAL_FAILURE(StartAccompanying());
    const std::vector<WinKey> keys = Run({QStringLiteral("keydown"), QStringLiteral("b"), QStringLiteral("sleep"),
                                          QStringLiteral("1.5"), QStringLiteral("keyup"), QStringLiteral("b")});
    ASSERT_GE(keys.size(), 3u) << "the X server repeats a key held this long";
    EXPECT_EQ(keys.front(), (WinKey{0x100, 0x00300001, 0x42}));
    for (size_t i = 1; i + 1 < keys.size(); ++i)
        EXPECT_EQ(keys[i], (WinKey{0x100, 0x40300001, 0x42})) << i;
    EXPECT_EQ(keys.back(), (WinKey{0x101, 0xC0300001, 0x42}));
}
