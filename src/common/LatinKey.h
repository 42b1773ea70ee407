#pragma once

#include <cstdint>

// The Latin letter of the key a key event came from, for shortcuts on letters (Ctrl+Alt+V) that
// must work when the keyboard's only layout is Russian: the symbol is then Cyrillic ("м" on the
// V key) and has no Latin twin in another layout, so the key itself is matched.
//
// nativeVirtualKey: a virtual key code or key symbol that is a Latin letter ('A'-'Z', 'a'-'z')
// names it directly (Windows' virtual keys are the US places in every non-Latin layout).
// nativeScanCode: otherwise an X11 / Wayland key code (the evdev code + 8) at a letter's place of
// the standard 105-key keyboard names the letter printed there.
// Returns Qt::Key_A .. Qt::Key_Z as an int, or 0 when neither names a letter.
int LatinLetterKey(uint32_t nativeScanCode, uint32_t nativeVirtualKey);
