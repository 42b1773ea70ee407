/*
 * Reports the primary screen's size and horizontal DPI and, away from 96 DPI, swaps the "MS Sans
 * Serif" font of a widget tree for Arial. A measurement takes a value set by the testing functions
 * first, then the primary screen, then a fixed fallback. FixFonts asks IsSmallFonts, which
 * remembers its answer, before it touches a widget, and FixFont decides about one font. The stored
 * values share one lock.
 */
#include "FontUtils.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFont>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include <QWidget>

#include <mutex>

namespace {

// Guards the three values below. It is not recursive, so IsSmallFonts releases it before it calls
// ScreenLogicalDpi, which takes it again.
std::mutex g_lock;
std::optional<QSize> g_screenSize;
std::optional<int> g_dpi;
std::optional<bool> g_smallFonts;

bool isEditField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           (qobject_cast<const QComboBox*>(w) && static_cast<const QComboBox*>(w)->isEditable());
}

void fixWidgetFont(QWidget* w, bool shrink)
{
    QFont font = w->font();
    if (FixFont(font, shrink))
        w->setFont(font);
}

} // namespace

QSize ScreenSize()
{
    {
        std::lock_guard lock(g_lock);
        if (g_screenSize)
            return *g_screenSize;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return screen->size();
    return QSize(1024, 768);
}

void SetScreenSizeForTesting(std::optional<QSize> size)
{
    std::lock_guard lock(g_lock);
    g_screenSize = size;
}

int ScreenLogicalDpi()
{
    {
        std::lock_guard lock(g_lock);
        if (g_dpi)
            return *g_dpi;
    }
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchX());
    return 96;
}

void SetScreenDpiForTesting(std::optional<int> dpi)
{
    std::lock_guard lock(g_lock);
    g_dpi = dpi;
    // The remembered answer came from the previous DPI, so it has to go together with it.
    g_smallFonts.reset();
}

bool IsSmallFonts()
{
    {
        std::lock_guard lock(g_lock);
        if (g_smallFonts)
            return *g_smallFonts;
    }
    const bool small = ScreenLogicalDpi() == 96;
    std::lock_guard lock(g_lock);
    g_smallFonts = small;
    return small;
}

bool FixFont(QFont& font, bool shrink)
{
    if (font.family().compare(QLatin1String("MS Sans Serif"), Qt::CaseInsensitive) != 0)
        return false;
    font.setFamily(QStringLiteral("Arial"));
    // With shrink, 12 points become 10 and 10 become 8, while 9 stay 9. A font sized in pixels
    // reports -1 here and keeps its size.
    if (shrink && font.pointSize() > 9)
        font.setPointSize(font.pointSize() - 2);
    return true;
}

void FixFonts(QWidget* control, bool shrink)
{
    if (!control || IsSmallFonts())
        return;
    fixWidgetFont(control, false);
    for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        fixWidgetFont(child, shrink && !isEditField(child));
        // The recursive call visits the child once more as its control, but a font changed above
        // is Arial by then, so it does not lose another 2 points.
        if (!child->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            FixFonts(child, shrink);
    }
}

void InstallFontSubstitutes()
{
    const QStringList narrowFaces = {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                     QStringLiteral("Nimbus Sans")};
    for (const char* design : {"MS Sans Serif", "Tahoma"})
        QFont::insertSubstitutions(QLatin1String(design), narrowFaces);
}
