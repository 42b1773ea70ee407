#include "HeadsetGains.h"

#include "AuditTrail.h"
#include "BLK.h"
#include "BLKProtocol.h"
#include "GainCodes.h"
#include "uTranslatorStrings.h"

namespace {

constexpr int kMicrophoneMessage = 20;
constexpr int kTelephoneMessage = 21;

struct HeadsetState
{
    int32_t node = -1;
    uint16_t mic = 0;
    uint16_t phone = 0;
};

HeadsetState CurrentHeadset()
{
    HeadsetState h;
    if (!BLK)
        return h;
    auto guard = BLK->Lock();
    h.node = BLK->HeadsetNode;
    if (h.node >= 0 && h.node < kNodeCount) {
        h.mic = BLK->Node(h.node).MicGain;
        h.phone = BLK->Node(h.node).PhoneGain;
    }
    return h;
}

} // namespace

THeadsetGains::THeadsetGains(Send send, Show show) : m_send(std::move(send)), m_show(std::move(show)) {}

QString THeadsetGains::MicrophoneName()
{
    return VolumeName(Message(kMicrophoneMessage));
}

QString THeadsetGains::TelephoneName()
{
    return VolumeName(Message(kTelephoneMessage));
}

std::array<TVolumeChannel, 2> THeadsetGains::Channels()
{
    return {TVolumeChannel{MicrophoneName(), kMicrophoneMinDb, kMicrophoneMaxDb, 0, 0},
            TVolumeChannel{TelephoneName(), kTelephoneMinDb, kTelephoneMaxDb, 0, 0}};
}

QByteArray THeadsetGains::SpeechGainCommand(const TVolumeLevel& levels)
{
    const QString name = VolumeName(levels.Name);
    const bool mic = name == MicrophoneName();
    if (!mic && name != TelephoneName())
        return {};
    const HeadsetState h = CurrentHeadset();
    const uint16_t micCode = mic ? MicrophoneCode(levels.Volume) : h.mic;
    const uint16_t phoneCode = mic ? h.phone : TelephoneCode(levels.Volume);
    return hwcmd::SpeechGain(h.node, micCode, phoneCode);
}

std::array<TVolumeLevel, 2> THeadsetGains::ReportedLevels(uint16_t micCode, uint16_t phoneCode)
{
    return {TVolumeLevel{MicrophoneName(), MicrophoneDb(micCode), 0},
            TVolumeLevel{TelephoneName(), TelephoneDb(phoneCode), 0}};
}

void THeadsetGains::SendSpeechGain(int32_t userValue, const TVolumeLevel& levels)
{
    if (userValue != kUserValue)
        return;
    const QByteArray command = SpeechGainCommand(levels);
    if (!command.isEmpty() && m_send) {
        m_send(command);
        TAuditTrail::Record(QStringLiteral("gains"), -1, command.toHex(' '));
    }
}

void THeadsetGains::SendNodeGains(int32_t node, int32_t /*kind*/, int32_t micCode, int32_t phoneCode)
{
    if (node < 0 || node != CurrentHeadset().node || !m_show)
        return;
    for (const TVolumeLevel& levels : ReportedLevels(uint16_t(micCode), uint16_t(phoneCode)))
        m_show(levels);
}
