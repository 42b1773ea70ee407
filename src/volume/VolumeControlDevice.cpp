#include "VolumeControlDevice.h"

#include <algorithm>
#include <chrono>

namespace {

uint32_t SystemTicks()
{
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The positions and levels are whole numbers with divisions truncating toward zero; the
// products are formed in 64 bits so that extreme ranges or reports cannot overflow.
int64_t Scale(int64_t a, int64_t b, int64_t c)
{
    return c == 0 ? 0 : (a * b) / c;
}

} // namespace

TVolumeControlDevice::TVolumeControlDevice(std::span<const TVolumeChannel> channels, int32_t userValue,
                                           Callback callback, Clock clock)
    : m_userValue(userValue), m_callback(std::move(callback)), m_clock(clock ? std::move(clock) : Clock(SystemTicks))
{
    const size_t count = std::min(channels.size(), size_t(kMaxChannels));
    m_channels.assign(channels.begin(), channels.begin() + count);
    for (TVolumeChannel& c : m_channels)
        c.Name = VolumeName(c.Name);
}

bool TVolumeControlDevice::BalanceShown(int channel) const
{
    return ValidChannel(channel) && Channel(channel).BalanceMin < Channel(channel).BalanceMax;
}

TVolumeLevel TVolumeControlDevice::CurrentLevels(int channel) const
{
    TVolumeLevel level;
    if (!ValidChannel(channel)) {
        level.Volume = -1;
        return level;
    }
    const TVolumeChannel& c = Channel(channel);
    const Slot& s = m_slots[size_t(channel)];
    level.Name = c.Name;
    level.Volume = int32_t(c.VolumeMin + Scale(kVolumeSliderMax - s.volume, int64_t(c.VolumeMax) - c.VolumeMin,
                                               kVolumeSliderMax - kVolumeSliderMin));
    level.Balance =
        c.BalanceMax < c.BalanceMin
            ? 0
            : int32_t(c.BalanceMin + Scale(s.balance - kBalanceSliderMin, int64_t(c.BalanceMax) - c.BalanceMin,
                                           kBalanceSliderMax - kBalanceSliderMin));
    return level;
}

void TVolumeControlDevice::UserMovedVolume(int channel, int position)
{
    if (!ValidChannel(channel))
        return;
    m_slots[size_t(channel)].volume = std::clamp(position, kVolumeSliderMin, kVolumeSliderMax);
    UserMoved(channel);
}

void TVolumeControlDevice::UserMovedBalance(int channel, int position)
{
    if (!ValidChannel(channel))
        return;
    m_slots[size_t(channel)].balance = std::clamp(position, kBalanceSliderMin, kBalanceSliderMax);
    UserMoved(channel);
}

void TVolumeControlDevice::UserMoved(int channel)
{
    if (!m_callback)
        return;
    try {
        m_callback(m_userValue, CurrentLevels(channel));
    } catch (...) {
        // Whatever the listener failed at, the slider stays where the user put it.
    }
    HoldOff(channel, kUserHoldOffMs);
}

void TVolumeControlDevice::HoldOff(int channel, uint32_t delayMs)
{
    if (!ValidChannel(channel))
        return;
    Slot& s = m_slots[size_t(channel)];
    s.deadline = m_clock() + delayMs;
    s.pending = CurrentLevels(channel);
}

bool TVolumeControlDevice::HoldCheck(int channel, const TVolumeLevel* report)
{
    if (!ValidChannel(channel))
        return false;
    Slot& s = m_slots[size_t(channel)];
    if (s.pending.Name.isEmpty())
        return false;
    // The tick count wraps after 49 days; the difference still tells which comes first.
    if (IsHeld(channel)) {
        if (report)
            s.pending = *report;
        return true;
    }
    const TVolumeLevel kept = s.pending;
    s.pending = TVolumeLevel{};
    ApplyLevels(kept);
    return false;
}

bool TVolumeControlDevice::IsHeld(int channel) const
{
    if (!ValidChannel(channel))
        return false;
    const Slot& s = m_slots[size_t(channel)];
    return !s.pending.Name.isEmpty() && int32_t(m_clock() - s.deadline) < 0;
}

bool TVolumeControlDevice::HasPending(int channel) const
{
    return ValidChannel(channel) && !m_slots[size_t(channel)].pending.Name.isEmpty();
}

void TVolumeControlDevice::CheckHolds()
{
    for (int i = 0; i < ChannelCount(); ++i)
        HoldCheck(i);
}

void TVolumeControlDevice::ApplyLevels(const TVolumeLevel& incoming)
{
    TVolumeLevel report = incoming;
    report.Name = VolumeName(report.Name);
    const auto it = std::find_if(m_channels.begin(), m_channels.end(),
                                 [&](const TVolumeChannel& c) { return c.Name == report.Name; });
    if (it == m_channels.end())
        return;
    const int channel = int(it - m_channels.begin());
    if (HoldCheck(channel, &report))
        return;
    const TVolumeChannel& c = *it;
    Slot& s = m_slots[size_t(channel)];
    if (c.BalanceMax != c.BalanceMin) {
        const int64_t p =
            kBalanceSliderMin + Scale(kBalanceSliderMax - kBalanceSliderMin, int64_t(report.Balance) - c.BalanceMin,
                                      int64_t(c.BalanceMax) - c.BalanceMin);
        s.balance = int(std::clamp<int64_t>(p, kBalanceSliderMin, kBalanceSliderMax));
    }
    if (c.VolumeMax != c.VolumeMin) {
        const int64_t p =
            kVolumeSliderMin + Scale(kVolumeSliderMax - kVolumeSliderMin, int64_t(report.Volume) - c.VolumeMax,
                                     int64_t(c.VolumeMin) - c.VolumeMax);
        s.volume = int(std::clamp<int64_t>(p, kVolumeSliderMin, kVolumeSliderMax));
    }
    if (m_positionsSet) {
        try {
            m_positionsSet(channel);
        } catch (...) {
        }
    }
}
