/*
 * Checks how FixFonts and FixFont adapt fonts to the screen resolution: at 96 dpi the design font
 * MS Sans Serif stays, at the other resolutions tried it becomes Arial and can also be shrunk.
 * Each font test overrides the resolution first, because that setting lives outside the widgets,
 * and then converts a small widget tree.
 */
#include "FontUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

QFont designFont(int points)
{
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPointSize(points);
    return f;
}

// root has to be declared before the other members, as their initialisers take it as parent; it
// also deletes them. The label inside panel shows whether the conversion goes deeper than direct
// children.
struct Tree
{
    QWidget root;
    QLabel* label = new QLabel(&root);
    QLineEdit* edit = new QLineEdit(&root);
    QWidget* panel = new QWidget(&root);
    QLabel* nested = new QLabel(panel);
    QLabel* other = new QLabel(&root);

    Tree()
    {
        root.setFont(designFont(8));
        label->setFont(designFont(12));
        edit->setFont(designFont(12));
        nested->setFont(designFont(14));
        QFont courier(QStringLiteral("Courier New"));
        courier.setPointSize(12);
        other->setFont(courier);
    }
};

class FontTest : public testing::Test
{
protected:
    // The override outlives a test, so without this reset the next one in the same process would
    // inherit its resolution.
    void TearDown() override { SetScreenDpiForTesting(std::nullopt); }
};

TEST_F(FontTest, NinetySixDpiLeavesTheDesign)
{
    SetScreenDpiForTesting(96);
    EXPECT_TRUE(IsSmallFonts());
    Tree t;
    FixFonts(&t.root, true);
    EXPECT_EQ(t.root.font().family(), QStringLiteral("MS Sans Serif"));
    EXPECT_EQ(t.nested->font().family(), QStringLiteral("MS Sans Serif"));
}

TEST_F(FontTest, OtherDpiTurnsTheDesignFontIntoArial)
{
    SetScreenDpiForTesting(120);
    EXPECT_FALSE(IsSmallFonts());
    Tree t;
    FixFonts(&t.root);
    for (const QWidget* w :
         {&t.root, static_cast<QWidget*>(t.label), static_cast<QWidget*>(t.edit), static_cast<QWidget*>(t.nested)})
        EXPECT_EQ(w->font().family(), QStringLiteral("Arial")) << w->metaObject()->className();
    EXPECT_EQ(t.label->font().pointSize(), 12);
    EXPECT_EQ(t.nested->font().pointSize(), 14);
    EXPECT_EQ(t.other->font().family(), QStringLiteral("Courier New"));
}

TEST_F(FontTest, ShrinkSparesEditFieldsAndSmallFonts)
{
    SetScreenDpiForTesting(144);
    Tree t;
    FixFonts(&t.root, true);
    EXPECT_EQ(t.root.font().pointSize(), 8); // the control itself never shrinks
    // Shrinking takes two points off here: 12 becomes 10, and 14 on the nested label becomes 12.
    EXPECT_EQ(t.label->font().pointSize(), 10);
    EXPECT_EQ(t.edit->font().pointSize(), 12); // edit field
    EXPECT_EQ(t.nested->font().pointSize(), 12);
    EXPECT_EQ(t.other->font().pointSize(), 12); // not the design font

    QFont nine = designFont(9);
    EXPECT_TRUE(FixFont(nine, true));
    EXPECT_EQ(nine.pointSize(), 9);
    // The family name is matched without regard to case.
    QFont lower(QStringLiteral("ms sans serif"));
    EXPECT_TRUE(FixFont(lower, false));
    EXPECT_EQ(lower.family(), QStringLiteral("Arial"));
}

TEST_F(FontTest, ScreenSizeCanBeFixed)
{
    SetScreenSizeForTesting(QSize(1024, 768));
    EXPECT_EQ(ScreenSize(), QSize(1024, 768));
    // TearDown resets only the resolution, so this override has to be dropped here.
    SetScreenSizeForTesting(std::nullopt);
    EXPECT_FALSE(ScreenSize().isEmpty());
}

} // namespace
