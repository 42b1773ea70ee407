#pragma once

#include "VolumeTypes.h"

#include <QByteArray>

#include <array>
#include <cstdint>
#include <functional>

// The main window's side of the headset's volume control: the microphone and telephone
// channels, the gain command for a slider the user moved, and the levels that the switch's gain
// report of the headset node stands for. Reads the headset node and its gains from the node
// table BLK.
class THeadsetGains
{
public:
    // The creator's value the volume control hands back with each move.
    static constexpr int32_t kUserValue = 1;
    static constexpr int32_t kMicrophoneMinDb = -44, kMicrophoneMaxDb = 6;
    static constexpr int32_t kTelephoneMinDb = -44, kTelephoneMaxDb = 3;

    using Send = std::function<void(const QByteArray& message)>;
    using Show = std::function<void(const TVolumeLevel& levels)>;

    THeadsetGains(Send send, Show show);

    // Messages 20 and 21, as the volume control shows and compares them.
    static QString MicrophoneName();
    static QString TelephoneName();
    static std::array<TVolumeChannel, 2> Channels();

    // The gain command for one channel's new level, with the other channel's gain as the
    // headset node has it now; empty for any other channel. Without a headset node the command
    // names node -1 and the other gain is 0.
    static QByteArray SpeechGainCommand(const TVolumeLevel& levels);
    // The two levels a gain report stands for, microphone first.
    static std::array<TVolumeLevel, 2> ReportedLevels(uint16_t micCode, uint16_t phoneCode);

    // The volume control's callback: sends the command for the user's move.
    void SendSpeechGain(int32_t userValue, const TVolumeLevel& levels);
    // The node table's gain report: shown when it is the headset node's.
    void SendNodeGains(int32_t node, int32_t kind, int32_t micCode, int32_t phoneCode);

private:
    Send m_send;
    Show m_show;
};
