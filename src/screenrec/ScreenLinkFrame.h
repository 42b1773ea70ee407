#pragma once

#include "ScreenBitmap.h"
#include "ScreenFrame.h"

#include <cstdint>

// A screen link's picture as a recording takes it: Indexed8 pictures only (the screen servers send
// eight bits a pixel), rows packed out of their padded lines, the colour table's alpha dropped.
// False, and out left as it may be, for any other format or bits too short for the size.
bool ScreenFrameFromPicture(const screen::TScreenPicture& picture, int64_t timeMs, TScreenFrame& out);
