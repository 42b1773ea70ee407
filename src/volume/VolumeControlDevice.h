#pragma once

#include "VolumeTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// The levels behind a volume control window: one volume slider (and one balance slider) per
// channel, their positions and what they stand for, and the hold-off that keeps reported levels
// from pulling a slider away from the user's hand. Knows nothing of what the levels control;
// the window shows the positions and reports the user's moves.
class TVolumeControlDevice
{
public:
    static constexpr int kMaxChannels = 8;
    // The volume slider runs from 0 at the top to 50 at the bottom.
    static constexpr int kVolumeSliderMin = 0;
    static constexpr int kVolumeSliderMax = 50;
    static constexpr int kVolumeSliderStart = 40;
    static constexpr int kBalanceSliderMin = -5;
    static constexpr int kBalanceSliderMax = 5;
    static constexpr int kBalanceSliderStart = 0;
    // How long after the user's own move reported levels wait.
    static constexpr uint32_t kUserHoldOffMs = 1000;

    // Called with the creator's value and the channel's levels whenever the user moves a slider.
    using Callback = std::function<void(int32_t userValue, const TVolumeLevel& levels)>;
    // A millisecond tick count that wraps around at 2^32.
    using Clock = std::function<uint32_t()>;
    // Told which channel's positions were set by a report, so a window can follow them.
    using PositionsSet = std::function<void(int channel)>;

    // Takes at most kMaxChannels channels (names cut to kVolumeNameLength); the caller makes
    // sure there is at least one. Without a clock the system's monotonic clock is used.
    TVolumeControlDevice(std::span<const TVolumeChannel> channels, int32_t userValue, Callback callback,
                         Clock clock = {});

    int ChannelCount() const { return int(m_channels.size()); }
    const TVolumeChannel& Channel(int channel) const { return m_channels[size_t(channel)]; }
    bool BalanceShown(int channel) const;
    int VolumePosition(int channel) const { return m_slots[size_t(channel)].volume; }
    int BalancePosition(int channel) const { return m_slots[size_t(channel)].balance; }
    void SetPositionsSet(PositionsSet notify) { m_positionsSet = std::move(notify); }

    // What the channel's sliders stand for; outside the device an empty name, volume -1.
    TVolumeLevel CurrentLevels(int channel) const;

    // The user moved a slider to a position: the callback hears the new levels and reports wait
    // for a second. Positions outside the slider's range are taken at its nearest end.
    void UserMovedVolume(int channel, int position);
    void UserMovedBalance(int channel, int position);

    // Reported levels, for the first channel of that name: applied at once unless the channel
    // is held, in which case they replace what waits for the end of the hold-off.
    void ApplyLevels(const TVolumeLevel& report);

    // Holds the channel for delay ms, keeping its current levels as what to apply at the end.
    void HoldOff(int channel, uint32_t delayMs);
    // Whether the channel is still held; a report given while held is kept for later. Once the
    // hold-off is over, what was kept is applied.
    bool HoldCheck(int channel, const TVolumeLevel* report = nullptr);
    // The window's 100-ms timer: ends the hold-offs that are over.
    void CheckHolds();
    // Whether levels wait for the end of the channel's hold-off (until the timer applies them).
    bool HasPending(int channel) const;

private:
    struct Slot
    {
        int volume = kVolumeSliderStart;
        int balance = kBalanceSliderStart;
        uint32_t deadline = 0;
        TVolumeLevel pending; // empty name: nothing held
    };

    // Whether the channel's hold-off still runs, without ending one that is over.
    bool IsHeld(int channel) const;
    bool ValidChannel(int channel) const { return channel >= 0 && channel < ChannelCount(); }
    void UserMoved(int channel);

    std::vector<TVolumeChannel> m_channels;
    std::array<Slot, kMaxChannels> m_slots{};
    int32_t m_userValue = 0;
    Callback m_callback;
    Clock m_clock;
    PositionsSet m_positionsSet;
};
