#include "LatinKey.h"

#include <Qt>

#include <string_view>

namespace {

// X key codes of the three letter rows, left to right (evdev KEY_Q = 16 and so on, plus 8).
struct Row
{
    uint32_t first;
    std::string_view letters;
};
constexpr Row kRows[] = {{24, "QWERTYUIOP"}, {38, "ASDFGHJKL"}, {52, "ZXCVBNM"}};

} // namespace

int LatinLetterKey(uint32_t nativeScanCode, uint32_t nativeVirtualKey)
{
    if (nativeVirtualKey >= 'A' && nativeVirtualKey <= 'Z')
        return int(Qt::Key_A + (nativeVirtualKey - 'A'));
    if (nativeVirtualKey >= 'a' && nativeVirtualKey <= 'z')
        return int(Qt::Key_A + (nativeVirtualKey - 'a'));
    for (const Row& row : kRows) {
        if (nativeScanCode >= row.first && nativeScanCode < row.first + row.letters.size())
            return int(Qt::Key_A + (row.letters[nativeScanCode - row.first] - 'A'));
    }
    return 0;
}
