#include "VolumeControl.h"

#include "ouVolLev.h"
#include "uLog.h"

#include <map>
#include <memory>
#include <span>

namespace {

std::map<int32_t, std::unique_ptr<TouVolLev>>& Controls()
{
    static std::map<int32_t, std::unique_ptr<TouVolLev>> controls;
    return controls;
}

int32_t g_nextHandle = 1;

} // namespace

int CreateVolumeControl(int32_t& handle, int32_t count, const TVolumeChannel* channels, int32_t userValue,
                        TVolumeCallback callback)
{
    handle = kNoVolumeControl;
    if (count <= 0 || !channels)
        return -1;
    try {
        const int32_t id = g_nextHandle++;
        TVolumeControlDevice::Callback toCreator;
        if (callback)
            toCreator = [id, callback = std::move(callback)](int32_t user, const TVolumeLevel& levels) {
                callback(id, user, levels);
            };
        const size_t taken = std::min<size_t>(size_t(count), TVolumeControlDevice::kMaxChannels);
        auto window = std::make_unique<TouVolLev>(std::span(channels, taken), userValue, std::move(toCreator));
        window->hide();
        Controls()[id] = std::move(window);
        handle = id;
        return 0;
    } catch (...) {
        LogMessage(QStringLiteral("The volume control could not be made"));
        return -1;
    }
}

int ShowVolumeControl(int32_t handle)
{
    if (handle == kNoVolumeControl)
        return 0;
    TouVolLev* window = VolumeControlWindow(handle);
    if (!window)
        return -1;
    if (window->isVisible() && window->isActiveWindow())
        return 0;
    try {
        window->show();
        window->raise();
        window->activateWindow();
        return 0;
    } catch (...) {
        return -1;
    }
}

int SetVolumeLevels(int32_t handle, const TVolumeLevel& levels)
{
    if (handle == kNoVolumeControl)
        return 0;
    TouVolLev* window = VolumeControlWindow(handle);
    if (!window)
        return -1;
    try {
        window->Device().ApplyLevels(levels);
        return 0;
    } catch (...) {
        return -1;
    }
}

void FreeVolumeControl(int32_t handle)
{
    if (handle == kNoVolumeControl)
        return;
    try {
        Controls().erase(handle);
    } catch (...) {
    }
}

TouVolLev* VolumeControlWindow(int32_t handle)
{
    const auto it = Controls().find(handle);
    return it == Controls().end() ? nullptr : it->second.get();
}
