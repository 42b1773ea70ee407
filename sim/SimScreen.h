#pragma once

#include "StripEncoder.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace talvsim {

class SimServer;

struct ScreenOptions
{
    talvscreen::StripFormat format = talvscreen::StripFormat::Rle8;
    int width = 1280;
    int height = 720;
    int imagesPerSecond = 5;
    uint16_t port = 25001; // every workstation's screen server listens on its own address and this port
};

// Misbehaviour of one screen server, applied to its next image.
enum class ScreenFault {
    OutOfOrder, // strip 5 left out
    Truncated,  // strip 7 cut in half, its header unchanged
    Oversized,  // strip 7 padded beyond 64 KiB
    DropLink,   // every link of that screen server closed
};

struct ScreenKey
{
    int32_t message = 0;
    int32_t keyData = 0;
    int32_t virtualKey = 0;
};

// The operator workstations' screen servers: each present operator workstation of the simulator
// listens on its own address and the screen port, and streams a desktop drawn here (the
// operator's name, a clock, the switch lines it holds, the intercom and control state, the last
// keys received through outKeyEvent) as 24 strips per image. Runs on a thread of its own; the drawing needs a
// QGuiApplication in the process. Every public member may be called from any thread but the
// server's network thread.
class SimScreens
{
public:
    SimScreens(SimServer& server, ScreenOptions options = {});
    ~SimScreens();
    SimScreens(const SimScreens&) = delete;
    SimScreens& operator=(const SimScreens&) = delete;

    // Empty when the options can be served; else why not (a strip would not fit a message).
    static std::string checkOptions(const ScreenOptions& options);
    // False with error set when the options are refused; the port applies to servers opened later.
    bool setOptions(const ScreenOptions& options, std::string* error = nullptr);
    ScreenOptions options();

    void setLogSink(std::function<void(const QString&)> sink);
    // Told of every image as it is sent (workstation, UTC milliseconds, the picture as the strips
    // carry it: Indexed8 with the server's palette, or RGB32), on the servers' thread.
    void setImageSink(std::function<void(int32_t workstation, int64_t utcMs, const QImage& sent)> sink);
    // Workstation 0: every screen server.
    void injectFault(int32_t workstation, ScreenFault fault);
    // A workstation's screen server stopped (its links closed, nothing listening) or started again.
    void setStopped(int32_t workstation, bool stopped);

    // Workstations with a listening screen server; the links and images of one; its last keys.
    std::vector<int32_t> serving();
    int links(int32_t workstation);
    uint64_t imagesSent(int32_t workstation);
    std::vector<ScreenKey> keys(int32_t workstation);
    // Brings the screen servers in line with the operators now (also done every second).
    void sync();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A readable name of a virtual-key code ("A", "F5", "Enter", "0x5B").
QString virtualKeyName(int32_t vk);

} // namespace talvsim
