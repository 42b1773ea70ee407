#pragma once

#include "VolumeTypes.h"

#include <cstdint>
#include <functional>

class TouVolLev;

// The volume control as its creator drives it: a handle per control, -1 for none. Every
// operation returns 0 on success and -1 on failure; an operation on the handle -1 does nothing
// and succeeds, so a control that could not be made never stands in the way.
inline constexpr int32_t kNoVolumeControl = -1;

// Called with the control's handle, the creator's value and the channel's levels whenever the
// user moves one of its sliders (never for levels set through SetVolumeLevels).
using TVolumeCallback = std::function<void(int32_t handle, int32_t userValue, const TVolumeLevel& levels)>;

// Sets handle to -1 first; fails for no channels. At most 8 channels are taken. The window is
// made hidden.
int CreateVolumeControl(int32_t& handle, int32_t count, const TVolumeChannel* channels, int32_t userValue,
                        TVolumeCallback callback);
// Shows the window and brings it to the front, unless it is the active window already.
int ShowVolumeControl(int32_t handle);
// Reported levels of one channel (found by name); they wait while the user's own move settles.
int SetVolumeLevels(int32_t handle, const TVolumeLevel& levels);
void FreeVolumeControl(int32_t handle);

// The control's window, or null for an unknown handle.
TouVolLev* VolumeControlWindow(int32_t handle);
