// Letter shortcuts when the keyboard's only layout is Russian: the press of the V key with Ctrl
// and Alt arrives as "м" (Qt key 0x41C) with the key's native codes, and no Latin symbol.
#include "LatinKey.h"
#include "LayoutShortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// X key codes and key symbols of a Russian layout (the key symbols of xkeyboard-config's "ru").
constexpr uint32_t kKeycodeV = 55;
constexpr uint32_t kKeycodeQ = 24;
constexpr uint32_t kKeycodeM = 58;
constexpr uint32_t kKeycode1 = 10;
constexpr uint32_t kKeysymCyrillicEm = 0x6cd;     // "м", on V
constexpr uint32_t kKeysymCyrillicShorti = 0x6ca; // "й", on Q
constexpr uint32_t kKeysymCyrillicSoft = 0x6d8;   // "ь", on M
constexpr int kQtKeyCyrillicEm = 0x41C;

TEST(LatinLetterKey, NamesTheLetterAtTheKeysPlace)
{
    const struct
    {
        uint32_t scanCode;
        uint32_t virtualKey;
        int expected;
    } keys[] = {
        {kKeycodeV, kKeysymCyrillicEm, Qt::Key_V},
        {kKeycodeQ, kKeysymCyrillicShorti, Qt::Key_Q},
        {kKeycodeM, kKeysymCyrillicSoft, Qt::Key_M},
        {38, 0x6c6, Qt::Key_A}, // "ф"
        {46, 0x6e4, Qt::Key_L}, // "д"
        {52, 0x6ff, Qt::Key_Z}, // "я"
        {0, 'V', Qt::Key_V},    // a virtual key of Windows
        {0, 'v', Qt::Key_V},    // a Latin key symbol
        {kKeycode1, '1', 0},    // no letter
        {47, 0x6d6, 0},         // "ж", where the semicolon is
        {0, 0, 0},
    };
    for (const auto& k : keys)
        EXPECT_EQ(LatinLetterKey(k.scanCode, k.virtualKey), k.expected) << k.scanCode << " " << k.virtualKey;
}

// A window with the kinds of shortcut the program has: a QShortcut of the window, an
// application-wide action and an action of one widget.
class LayoutShortcuts : public testing::Test
{
protected:
    void SetUp() override
    {
        TLayoutShortcuts::Install();
        m_window = std::make_unique<QWidget>();
        m_edit = new QLineEdit(m_window.get());
        m_other = new QLineEdit(m_window.get());
        m_other->move(0, 40);
        auto* version = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_V), m_window.get());
        QObject::connect(version, &QShortcut::activated, [this] { ++m_version; });
        auto* app = new QAction(m_window.get());
        app->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        app->setShortcutContext(Qt::ApplicationShortcut);
        m_window->addAction(app);
        QObject::connect(app, &QAction::triggered, [this] { ++m_application; });
        auto* own = new QAction(m_other);
        own->setShortcut(QKeySequence(Qt::ALT | Qt::Key_M));
        own->setShortcutContext(Qt::WidgetShortcut);
        m_other->addAction(own);
        QObject::connect(own, &QAction::triggered, [this] { ++m_widget; });
        m_window->show();
        m_window->activateWindow();
        m_edit->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_edit; }));
    }

    // The press as the window system delivers it after Qt found no shortcut for its symbol.
    static bool Press(QWidget* to, int qtKey, Qt::KeyboardModifiers modifiers, uint32_t scanCode, uint32_t virtualKey,
                      const QString& text)
    {
        QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, scanCode, virtualKey, 0, text);
        QApplication::sendEvent(to, &press);
        return press.isAccepted();
    }

    std::unique_ptr<QWidget> m_window;
    QLineEdit* m_edit = nullptr;
    QLineEdit* m_other = nullptr;
    int m_version = 0;
    int m_application = 0;
    int m_widget = 0;
};

TEST_F(LayoutShortcuts, TheKeyOfALetterShortcutTriggersItWhateverItsSymbol)
{
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // By the X key code, by a Latin virtual key.
    Press(m_edit, kQtKeyCyrillicEm, ctrlAlt, kKeycodeV, kKeysymCyrillicEm, QStringLiteral("м"));
    EXPECT_EQ(m_version, 1);
    Press(m_edit, kQtKeyCyrillicEm, ctrlAlt, 0, 'V', QStringLiteral("м"));
    EXPECT_EQ(m_version, 2);
    // Application-wide.
    Press(m_edit, 0x419, Qt::ControlModifier, kKeycodeQ, kKeysymCyrillicShorti, QStringLiteral("й"));
    EXPECT_EQ(m_application, 1);
    EXPECT_TRUE(m_edit->text().isEmpty());
}

TEST_F(LayoutShortcuts, OtherPressesAreLeftAsTheyWere)
{
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // Typing: no Ctrl, Alt or Meta.
    Press(m_edit, kQtKeyCyrillicEm, Qt::NoModifier, kKeycodeV, kKeysymCyrillicEm, QStringLiteral("м"));
    EXPECT_EQ(m_edit->text(), QStringLiteral("м"));
    // With Shift it is another shortcut.
    Press(m_edit, kQtKeyCyrillicEm, ctrlAlt | Qt::ShiftModifier, kKeycodeV, kKeysymCyrillicEm, QStringLiteral("М"));
    // A widget's own shortcut holds only while that widget has the focus.
    Press(m_edit, 0x42C, Qt::AltModifier, kKeycodeM, kKeysymCyrillicSoft, QStringLiteral("ь"));
    EXPECT_EQ(m_version, 0);
    EXPECT_EQ(m_widget, 0);
    // A Latin letter is Qt's own business (its shortcut map sees a press first): once, not twice.
    Press(m_edit, Qt::Key_V, ctrlAlt, kKeycodeV, 'v', QStringLiteral("v"));
    EXPECT_EQ(m_version, 1);
    m_other->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == m_other; }));
    Press(m_other, 0x42C, Qt::AltModifier, kKeycodeM, kKeysymCyrillicSoft, QStringLiteral("ь"));
    EXPECT_EQ(m_widget, 1);
}

// A widget that takes the override wants the key itself (the control window forwards it to the
// operator while accompanying): no shortcut then.
class KeyTaker : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    int overrides = 0;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ShortcutOverride) {
            ++overrides;
            e->accept();
            return true;
        }
        return QLineEdit::event(e);
    }
};

TEST_F(LayoutShortcuts, AWidgetThatTakesTheOverrideKeepsTheKey)
{
    auto* taker = new KeyTaker(m_window.get());
    taker->show();
    taker->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == taker; }));
    Press(taker, kQtKeyCyrillicEm, Qt::ControlModifier | Qt::AltModifier, kKeycodeV, kKeysymCyrillicEm,
          QStringLiteral("м"));
    EXPECT_GE(taker->overrides, 1);
    EXPECT_EQ(m_version, 0);
}

} // namespace
