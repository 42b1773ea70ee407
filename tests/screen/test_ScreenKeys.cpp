// Key strokes as the Windows keyboard driver would report them on the workstation.
#include "ScreenControl.h"
#include "ScreenKeys.h"

#include <gtest/gtest.h>

using screen::TKeyStroke;
using screen::WindowsKey;

namespace {

struct KeyCase
{
    const char* name;
    int qtKey;
    Qt::KeyboardModifiers modifiers;
    uint32_t native; // X11 key code, 0 unknown
    bool release;
    bool repeat;
    uint32_t message, vk, data;
};

constexpr Qt::KeyboardModifiers None = Qt::NoModifier;
constexpr Qt::KeyboardModifiers Pad = Qt::KeypadModifier;

} // namespace

class KeyMap : public testing::TestWithParam<KeyCase>
{
};

TEST_P(KeyMap, GivesTheWindowsMessageVirtualKeyAndKeyData)
{
    const KeyCase& c = GetParam();
    TKeyStroke s;
    s.QtKey = c.qtKey;
    s.Modifiers = c.modifiers;
    s.NativeScanCode = c.native;
    s.Release = c.release;
    s.AutoRepeat = c.repeat;
    const auto w = WindowsKey(s);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->Message, c.message);
    EXPECT_EQ(w->VirtualKey, c.vk);
    EXPECT_EQ(w->KeyData, c.data) << std::hex << w->KeyData;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMap,
    testing::Values(
        KeyCase{"aDown", Qt::Key_A, None, 0, false, false, 0x100, 0x41, 0x001E0001},
        KeyCase{"aUp", Qt::Key_A, None, 0, true, false, 0x101, 0x41, 0xC01E0001},
        KeyCase{"aRepeated", Qt::Key_A, None, 0, false, true, 0x100, 0x41, 0x401E0001},
        KeyCase{"zDown", Qt::Key_Z, None, 0, false, false, 0x100, 0x5A, 0x002C0001},
        // A Russian layout gives the letters as their Unicode values (Ф 0x424, Б 0x411); the
        // physical key decides.
        KeyCase{"cyrillicEfOnTheAKey", 0x0424, None, 30 + 8, false, false, 0x100, 0x41, 0x001E0001},
        KeyCase{"cyrillicBeOnTheCommaKey", 0x0411, None, 51 + 8, true, false, 0x101, 0xBC, 0xC0330001},
        KeyCase{"shiftedOneIsTheOneKey", Qt::Key_Exclam, Qt::ShiftModifier, 0, false, false, 0x100, 0x31, 0x00020001},
        KeyCase{"zero", Qt::Key_0, None, 0, false, false, 0x100, 0x30, 0x000B0001},
        KeyCase{"escape", Qt::Key_Escape, None, 0, false, false, 0x100, 0x1B, 0x00010001},
        KeyCase{"backspace", Qt::Key_Backspace, None, 0, false, false, 0x100, 0x08, 0x000E0001},
        KeyCase{"tabUp", Qt::Key_Tab, None, 0, true, false, 0x101, 0x09, 0xC00F0001},
        KeyCase{"return", Qt::Key_Return, None, 0, false, false, 0x100, 0x0D, 0x001C0001},
        KeyCase{"space", Qt::Key_Space, None, 0, false, false, 0x100, 0x20, 0x00390001},
        KeyCase{"leftCtrl", Qt::Key_Control, Qt::ControlModifier, 37, false, false, 0x100, 0x11, 0x001D0001},
        KeyCase{"rightCtrl", Qt::Key_Control, Qt::ControlModifier, 97 + 8, false, false, 0x100, 0x11, 0x011D0001},
        KeyCase{"rightShift", Qt::Key_Shift, Qt::ShiftModifier, 54 + 8, false, false, 0x100, 0x10, 0x00360001},
        KeyCase{"altDown", Qt::Key_Alt, Qt::AltModifier, 0, false, false, 0x104, 0x12, 0x20380001},
        KeyCase{"rightAltDown", Qt::Key_Alt, Qt::AltModifier, 100 + 8, false, false, 0x104, 0x12, 0x21380001},
        KeyCase{"altF4Down", Qt::Key_F4, Qt::AltModifier, 0, false, false, 0x104, 0x73, 0x203E0001},
        KeyCase{"altF4Up", Qt::Key_F4, Qt::AltModifier, 0, true, false, 0x105, 0x73, 0xE03E0001},
        KeyCase{"ctrlAltDeleteIsNoSystemKey", Qt::Key_Delete, Qt::ControlModifier | Qt::AltModifier, 0, false, false,
                0x100, 0x2E, 0x21530001},
        KeyCase{"f10IsASystemKey", Qt::Key_F10, None, 0, false, false, 0x104, 0x79, 0x00440001},
        KeyCase{"f11", Qt::Key_F11, None, 0, false, false, 0x100, 0x7A, 0x00570001},
        KeyCase{"f13", Qt::Key_F13, None, 0, false, false, 0x100, 0x7C, 0x00640001},
        KeyCase{"f24", Qt::Key_F24, None, 0, false, false, 0x100, 0x87, 0x00760001},
        KeyCase{"left", Qt::Key_Left, None, 0, false, false, 0x100, 0x25, 0x014B0001},
        KeyCase{"upReleased", Qt::Key_Up, None, 0, true, false, 0x101, 0x26, 0xC1480001},
        KeyCase{"insert", Qt::Key_Insert, None, 0, false, false, 0x100, 0x2D, 0x01520001},
        KeyCase{"delete", Qt::Key_Delete, None, 0, false, false, 0x100, 0x2E, 0x01530001},
        KeyCase{"home", Qt::Key_Home, None, 0, false, false, 0x100, 0x24, 0x01470001},
        KeyCase{"end", Qt::Key_End, None, 0, false, false, 0x100, 0x23, 0x014F0001},
        KeyCase{"pageUp", Qt::Key_PageUp, None, 0, false, false, 0x100, 0x21, 0x01490001},
        KeyCase{"pageDown", Qt::Key_PageDown, None, 0, false, false, 0x100, 0x22, 0x01510001},
        KeyCase{"pad7NumLockOn", Qt::Key_7, Pad, 79, false, false, 0x100, 0x67, 0x00470001},
        KeyCase{"pad7NumLockOff", Qt::Key_Home, Pad, 79, false, false, 0x100, 0x24, 0x00470001},
        KeyCase{"pad0", Qt::Key_0, Pad, 0, false, false, 0x100, 0x60, 0x00520001},
        KeyCase{"padPeriod", Qt::Key_Period, Pad, 0, false, false, 0x100, 0x6E, 0x00530001},
        KeyCase{"padEnter", Qt::Key_Enter, Pad, 0, false, false, 0x100, 0x0D, 0x011C0001},
        KeyCase{"padSlash", Qt::Key_Slash, Pad, 0, false, false, 0x100, 0x6F, 0x01350001},
        KeyCase{"padAsterisk", Qt::Key_Asterisk, Pad, 0, false, false, 0x100, 0x6A, 0x00370001},
        KeyCase{"padMinus", Qt::Key_Minus, Pad, 0, false, false, 0x100, 0x6D, 0x004A0001},
        KeyCase{"padPlus", Qt::Key_Plus, Pad, 0, false, false, 0x100, 0x6B, 0x004E0001},
        KeyCase{"numLock", Qt::Key_NumLock, None, 0, false, false, 0x100, 0x90, 0x01450001},
        // The physical Num Lock and Pause keys both have scan code 0x45; only Num Lock is extended.
        KeyCase{"numLockKey", Qt::Key_NumLock, None, 69 + 8, false, false, 0x100, 0x90, 0x01450001},
        KeyCase{"numLockKeyUp", Qt::Key_NumLock, None, 69 + 8, true, false, 0x101, 0x90, 0xC1450001},
        KeyCase{"pauseKey", Qt::Key_Pause, None, 119 + 8, false, false, 0x100, 0x13, 0x00450001},
        // Alt's own release: Alt is no longer down, whether or not the event still counts it.
        KeyCase{"altUp", Qt::Key_Alt, None, 64, true, false, 0x105, 0x12, 0xC0380001},
        KeyCase{"altUpStillFlagged", Qt::Key_Alt, Qt::AltModifier, 64, true, false, 0x105, 0x12, 0xC0380001},
        KeyCase{"semicolon", Qt::Key_Semicolon, None, 0, false, false, 0x100, 0xBA, 0x00270001},
        KeyCase{"slash", Qt::Key_Slash, None, 0, false, false, 0x100, 0xBF, 0x00350001},
        KeyCase{"backquote", Qt::Key_QuoteLeft, None, 0, false, false, 0x100, 0xC0, 0x00290001},
        KeyCase{"bracketLeft", Qt::Key_BracketLeft, None, 0, false, false, 0x100, 0xDB, 0x001A0001},
        KeyCase{"questionIsTheSlashKey", Qt::Key_Question, Qt::ShiftModifier, 0, false, false, 0x100, 0xBF,
                0x00350001}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyMap, KeysWithoutAWindowsKeyAreNotSent)
{
    for (const int key : {int(Qt::Key_VolumeUp), 0x0424, int(Qt::Key_unknown)}) {
        TKeyStroke s;
        s.QtKey = key;
        EXPECT_FALSE(WindowsKey(s)) << key;
    }
}

TEST(KeyMap, TheProgramKeepsItsOwnKeysOnlyWithTheirExactModifiers)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        bool kept;
    } cases[] = {
        {Qt::Key_F2, ctrl, true},
        {Qt::Key_F3, ctrl, true},
        {Qt::Key_F5, ctrl, true},
        {Qt::Key_F6, ctrl, true},
        {Qt::Key_F7, ctrl, true},
        {Qt::Key_F11, ctrl, true},
        {Qt::Key_F12, ctrl, true},
        {Qt::Key_F8, None, false},
        {Qt::Key_F9, None, false},
        {Qt::Key_F12, ctrl | Pad, true},
        {Qt::Key_F12, None, false},
        {Qt::Key_F12, ctrl | Qt::ShiftModifier, false},
        {Qt::Key_F8, ctrl, false},
        {Qt::Key_F4, ctrl, false},
        {Qt::Key_Tab, ctrl, false},
        {Qt::Key_F9, Qt::AltModifier, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(screen::IsKeptKey(c.key, c.modifiers), c.kept) << std::hex << c.key << " " << c.modifiers.toInt();
}

// ---- the screen link's address and the menu caption --------------------------------------------

struct AddressCase
{
    const char* name;
    const char* address;
    bool tcp;
    const char* resolved; // what the name lookup gives; nullptr: must not be asked
    const char* params;
};

class ScreenAddress : public testing::TestWithParam<AddressCase>
{
};

TEST_P(ScreenAddress, GivesTheLinkParameters)
{
    const AddressCase& c = GetParam();
    QStringList asked;
    const QString params =
        TScreenControl::ConnectionParamsFor(QString::fromUtf8(c.address), c.tcp, [&](const QString& n) {
            asked << n;
            return QString::fromUtf8(c.resolved ? c.resolved : "");
        });
    EXPECT_EQ(params.toStdString(), c.params);
    if (!c.resolved)
        EXPECT_TRUE(asked.isEmpty());
    else
        EXPECT_EQ(asked.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Addresses, ScreenAddress,
    testing::Values(AddressCase{"tcpAddressWithPortIsNotLookedUp", "10.1.2.3:5000", true, nullptr,
                                "0.0.0.0:0,10.1.2.3:25001"},
                    AddressCase{"tcpNameIsLookedUp", "opws3", true, "192.168.0.3", "0.0.0.0:0,192.168.0.3:25001"},
                    AddressCase{"tcpUnresolvedName", "nowhere", true, "", "0.0.0.0:0,:25001"},
                    AddressCase{"tcpNameWithColonIsUsedAsItIs", "opws3:1:2", true, nullptr, "0.0.0.0:0,opws3:25001"},
                    AddressCase{"namedEndpoint", "opws3", false, nullptr, "\\\\opws3\\ScreenCaptureServer"},
                    AddressCase{"namedEndpointCutAtTheColon", " 10.0.0.7:4000 ", false, nullptr,
                                "\\\\10.0.0.7\\ScreenCaptureServer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenAddress, TheWorkstationNumberIsTheCaptionsHead)
{
    const std::vector<std::pair<QString, int32_t>> cases = {
        {QStringLiteral("12 (101) Иванова Анна"), 12},
        {QStringLiteral("  7 (3) x "), 7},
        {QStringLiteral("0012 (1) y"), 12},
        {QStringLiteral("-3 (1) z"), -3},
        {QStringLiteral("abc (1) z"), -1},
        {QStringLiteral("12"), -1},
        {QString(), -1},
        {QStringLiteral("5x (1) z"), -1},
    };
    for (const auto& [caption, n] : cases)
        EXPECT_EQ(TScreenControl::NumberOfCaption(caption), n) << caption.toStdString();
}

TEST(ScreenAddress, ControlMessageLayout)
{
    EXPECT_EQ(TScreenControl::ControlMessage(5, 1), QByteArray::fromHex("1b0500000001"));
    EXPECT_EQ(TScreenControl::ControlMessage(-5, 0), QByteArray::fromHex("1bfbffffff00"));
}
