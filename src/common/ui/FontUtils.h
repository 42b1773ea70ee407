#pragma once

#include <QSize>
#include <optional>

class QFont;
class QWidget;

// The primary screen's size in pixels and its horizontal logical DPI, as every window's layout
// sees them. Tests fix them so nothing depends on the machine's screen.
QSize ScreenSize();
void SetScreenSizeForTesting(std::optional<QSize> size);
int ScreenLogicalDpi();
void SetScreenDpiForTesting(std::optional<int> dpi);

// True on a screen of 96 logical pixels per inch; measured on first use and remembered
// (SetScreenDpiForTesting forgets it).
bool IsSmallFonts();

// The window designs use "MS Sans Serif", which only looks right at 96 DPI; elsewhere it
// becomes "Arial" of the same size, on the control and, recursively, its children. With shrink,
// children other than edit fields also lose 2 points when above 9 points.
void FixFonts(QWidget* control, bool shrink = false);
// One font: true when it changed.
bool FixFont(QFont& font, bool shrink);

// The window designs name the original platform's fonts ("MS Sans Serif", "Tahoma"). Linux has
// neither; without a hint the font system falls back to a much wider face and labels overrun the
// fields beside them. Maps them onto faces of the same metrics when installed.
void InstallFontSubstitutes();
