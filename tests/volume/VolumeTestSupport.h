#pragma once

#include "VolumeTypes.h"

#include <ostream>

// Readable levels in a failing expectation.
inline void PrintTo(const TVolumeLevel& levels, std::ostream* os)
{
    *os << '"' << levels.Name.toStdString() << "\" volume " << levels.Volume << " balance " << levels.Balance;
}
