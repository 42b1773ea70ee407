#pragma once

#include <QString>

#include <cstdint>

// A channel's name holds at most this many characters; longer names are cut when a descriptor
// or a report is taken in, so a long name is shown and matched by its beginning.
inline constexpr int kVolumeNameLength = 20;

QString VolumeName(const QString& name);

// One channel of a volume control: the volume at the bottom and at the top of its slider, and
// the balance at the left and right ends (an empty balance range hides the balance slider).
struct TVolumeChannel
{
    QString Name;
    int32_t VolumeMin = 0;
    int32_t VolumeMax = 0;
    int32_t BalanceMin = 0;
    int32_t BalanceMax = 0;
};

// The levels of one channel, reported by the control when the user moves a slider and given to
// it when the device reports its own levels. An empty name stands for no report.
struct TVolumeLevel
{
    QString Name;
    int32_t Volume = 0;
    int32_t Balance = 0;

    bool operator==(const TVolumeLevel&) const = default;
};
