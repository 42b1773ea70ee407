#pragma once

#include "HeadsetGains.h"
#include "VolumeControl.h"

// The main window's volume control of the headset on the switch: made with the main window,
// it follows the node table's gain reports of the headset node and sends the user's moves as
// gain commands, whichever volume device is chosen. Only its window's showing depends on that.
class THeadsetVolume
{
public:
    // Without a send function the commands go to the server link.
    explicit THeadsetVolume(THeadsetGains::Send send = {});
    ~THeadsetVolume();
    THeadsetVolume(const THeadsetVolume&) = delete;
    THeadsetVolume& operator=(const THeadsetVolume&) = delete;

    // The control's handle, -1 when it could not be made.
    int32_t VolumeDevice() const { return m_volumeDevice; }
    void ShowWindow();

private:
    THeadsetGains m_gains;
    int32_t m_volumeDevice = kNoVolumeControl;
};
