/*
 * Maps keys to listening actions and works out where an action leads, as a place in the recording
 * or an index into a list of speeds. The table is built once on first use and never changes; the
 * two functions keep no state, so a caller passes in the current value and stores the result
 * itself. Results are clamped, so repeated presses stop at the ends.
 */
#include "ListeningKeys.h"

#include <Qt>
#include <algorithm>

const std::vector<TListeningKey>& ListeningKeys()
{
    using A = TListeningAction;
    static const std::vector<TListeningKey> keys = {
        {A::PlayPause, Qt::Key_Space},
        {A::Back, Qt::Key_Left},
        {A::Forward, Qt::Key_Right},
        {A::BackShort, int(Qt::SHIFT | Qt::Key_Left)},
        {A::ForwardShort, int(Qt::SHIFT | Qt::Key_Right)},
        {A::ToStart, Qt::Key_Home},
        {A::ToEnd, Qt::Key_End},
        {A::LoopStart, Qt::Key_BracketLeft},
        {A::LoopEnd, Qt::Key_BracketRight},
        {A::LoopClear, Qt::Key_Backslash},
        {A::Faster, Qt::Key_Plus},
        {A::Faster, Qt::Key_Equal}, // the + key without Shift
        {A::Faster, int(Qt::KeypadModifier | Qt::Key_Plus)},
        {A::Slower, Qt::Key_Minus},
        {A::Slower, int(Qt::KeypadModifier | Qt::Key_Minus)},
    };
    return keys;
}

int64_t ListeningJump(TListeningAction action, int64_t position, int64_t length)
{
    int64_t to = position;
    switch (action) {
    case TListeningAction::Back:
        to = position - kListeningStepMs;
        break;
    case TListeningAction::Forward:
        to = position + kListeningStepMs;
        break;
    case TListeningAction::BackShort:
        to = position - kListeningShortStepMs;
        break;
    case TListeningAction::ForwardShort:
        to = position + kListeningShortStepMs;
        break;
    case TListeningAction::ToStart:
        to = 0;
        break;
    case TListeningAction::ToEnd:
        to = length;
        break;
    default:
        break;
    }
    // The upper bound is raised to 0 first because std::clamp needs low <= high. Back from 3000
    // gives -2000, which lands at 0.
    return std::clamp<int64_t>(to, 0, std::max<int64_t>(length, 0));
}

int ListeningSpeedIndex(TListeningAction action, int index, int count)
{
    if (action == TListeningAction::Faster)
        ++index;
    else if (action == TListeningAction::Slower)
        --index;
    // With 5 speeds, Faster at index 4 stays at 4. A count of 0 also gives 0, which indexes
    // nothing.
    return std::clamp(index, 0, std::max(count - 1, 0));
}
