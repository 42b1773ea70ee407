#pragma once

#include "ScreenFrame.h"

#include <cstdint>
#include <functional>
#include <memory>

// The screen link of one recorded workstation as the recordings see it. The program's source
// shares the one link the console holds per workstation (the control window's while it is under
// control, else a recording link of its own) and reopens it when it drops.
class TScreenSource
{
public:
    struct Sink
    {
        std::function<void(const TScreenFrame&)> Picture; // TimeMs 0: stamped on arrival
        std::function<void(bool up)> LinkState;           // each change of the link
    };
    virtual ~TScreenSource() = default;
};

// Opens the source of a workstation; its sink is called on the manager's thread until the source
// is destroyed. Nothing when the workstation has no screen link to give.
using TScreenSourceFactory =
    std::function<std::unique_ptr<TScreenSource>(int32_t workstation, TScreenSource::Sink sink)>;
