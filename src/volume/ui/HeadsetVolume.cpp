#include "HeadsetVolume.h"

#include "BLK.h"
#include "uExchange.h"

namespace {

void SendToServer(const QByteArray& message)
{
    SendToServerText(message);
}

} // namespace

THeadsetVolume::THeadsetVolume(THeadsetGains::Send send)
    : m_gains(send ? std::move(send) : THeadsetGains::Send(SendToServer),
              [this](const TVolumeLevel& levels) { SetVolumeLevels(m_volumeDevice, levels); })
{
    if (BLK) {
        auto guard = BLK->Lock();
        BLK->OnNodeParams.Assign([this](int32_t node, int32_t kind, int32_t mic, int32_t phone) {
            m_gains.SendNodeGains(node, kind, mic, phone);
        });
    }
    const auto channels = THeadsetGains::Channels();
    CreateVolumeControl(
        m_volumeDevice, int32_t(channels.size()), channels.data(), THeadsetGains::kUserValue,
        [this](int32_t, int32_t userValue, const TVolumeLevel& levels) { m_gains.SendSpeechGain(userValue, levels); });
}

THeadsetVolume::~THeadsetVolume()
{
    if (BLK) {
        auto guard = BLK->Lock();
        BLK->OnNodeParams.Clear();
    }
    FreeVolumeControl(m_volumeDevice);
    m_volumeDevice = kNoVolumeControl;
}

void THeadsetVolume::ShowWindow()
{
    ShowVolumeControl(m_volumeDevice);
}
