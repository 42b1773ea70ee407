#pragma once

#include <cstdint>
#include <vector>

// The keys of the archive window for listening: what each does, and where a jump lands.
enum class TListeningAction {
    PlayPause,
    Back,
    Forward,
    BackShort,
    ForwardShort,
    ToStart,
    ToEnd,
    LoopStart,
    LoopEnd,
    LoopClear,
    Faster,
    Slower,
};

struct TListeningKey
{
    TListeningAction Action;
    int Key; // a Qt key with its modifiers, as QKeySequence takes it
};

// Every key with its action; an action may have more than one key (the keypad's + and −).
const std::vector<TListeningKey>& ListeningKeys();

constexpr int64_t kListeningStepMs = 5000;
constexpr int64_t kListeningShortStepMs = 1000;

// Where a jump of `action` from `position` lands in a recording of `length` ms; the position
// itself for an action that is no jump.
int64_t ListeningJump(TListeningAction action, int64_t position, int64_t length);
// The speed chosen by Faster or Slower from the one at `index` of `count` speeds (slowest first).
int ListeningSpeedIndex(TListeningAction action, int index, int count);
