// The workstation screen server's cost per image: capture of a 1920 × 1080 X screen (shared
// memory), colour reduction and RLE8 strips, on one core, against memcpy of the captured frame in
// the same run. The goal is at least 10 images a second. Also the reduction and encoding alone of
// a desktop and of a screen of noise (the busiest picture, sent reduced).
#include "ScreenBenchSupport.h"
#include "ScreenEncoder.h"
#include "X11Capture.h"

#include <QGuiApplication>
#include <QImage>
#include <QStandardPaths>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

using namespace screenbench;

double MedianMilliseconds(int runs, const std::function<void()>& fn)
{
    return MedianMicroseconds(runs, fn) / 1000.0;
}

// Puts the picture on the root window in bands small enough for one request each.
bool PutOnRoot(const std::string& display, const QImage& image)
{
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, screen->root, 0, nullptr);
    constexpr int kBand = 32;
    for (int y = 0; y < kHeight; y += kBand) {
        const int rows = std::min(kBand, kHeight - y);
        xcb_generic_error_t* e =
            xcb_request_check(c, xcb_put_image_checked(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, kWidth,
                                                       uint16_t(rows), 0, int16_t(y), 0, screen->root_depth,
                                                       uint32_t(rows * image.bytesPerLine()), image.constScanLine(y)));
        if (e) {
            std::printf("PutImage refused: error %d\n", e->error_code);
            free(e);
            xcb_disconnect(c);
            return false;
        }
    }
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    const bool ok = !xcb_connection_has_error(c);
    xcb_disconnect(c);
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    PinToOneCore();
    const QImage desktop = Desktop(kWidth, kHeight);
    talvscreen::tScreenEncoder encoder;
    uint32_t frame = 0;

    std::string display;
    const pid_t xvfb = StartXvfb(display, kWidth, kHeight);
    if (xvfb > 0 && PutOnRoot(display, desktop)) {
        talvscreen::tX11Capture capture(display);
        talvscreen::tPicture picture;
        std::string error;
        if (!capture.Grab(picture, error)) {
            std::printf("capture failed: %s\n", error.c_str());
        } else {
            // The screen must be the desktop put there, not an empty root.
            int differing = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    uint32_t v;
                    std::memcpy(&v, picture.pixels + y * picture.stride + 4 * x, 4);
                    differing += (v & 0xffffff) != (desktop.pixel(x, y) & 0xffffff);
                }
            if (differing)
                std::printf("warning: %d pixels of the X screen differ from the desktop drawn\n", differing);
            std::vector<uint8_t> copy(size_t(picture.stride) * size_t(picture.height));
            const double copyMs =
                MedianMilliseconds(30, [&] { std::memcpy(copy.data(), picture.pixels, copy.size()); });
            const double captureMs = MedianMilliseconds(30, [&] { capture.Grab(picture, error); });
            talvscreen::tEncodedImage last;
            const double totalMs = MedianMilliseconds(30, [&] {
                capture.Grab(picture, error);
                last = encoder.Encode(picture, frame++, false);
            });
            size_t bytes = 0;
            for (const auto& s : last.strips)
                bytes += s.size();
            std::printf("capture (%s) + reduction + RLE8 of a %dx%d X screen: %.2f ms = %.1f images per second "
                        "(goal: 10); capture alone %.2f ms; memcpy of the captured frame %.2f ms; ratio to memcpy "
                        "%.1f; image %dx%d, %zu colours, %zu bytes\n",
                        capture.UsesSharedMemory() ? "shared memory" : "plain requests", kWidth, kHeight, totalMs,
                        1000.0 / totalMs, captureMs, copyMs, totalMs / copyMs, last.width, last.height, last.colours,
                        bytes);
        }
    } else {
        std::printf("no Xvfb: capture not measured\n");
    }
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }

    // Reduction and encoding alone: the desktop, and noise, which no full-size image can carry.
    const talvscreen::tPicture desk{desktop.constBits(), desktop.bytesPerLine(), kWidth, kHeight};
    std::vector<uint32_t> noise(size_t(kWidth) * kHeight);
    std::mt19937 gen(1);
    for (auto& p : noise)
        p = gen() & 0xffffff;
    const talvscreen::tPicture noisy{reinterpret_cast<const uint8_t*>(noise.data()), kWidth * 4, kWidth, kHeight};
    std::vector<uint8_t> copy(size_t(kWidth) * kHeight * 4);
    const double copyMs = MedianMilliseconds(30, [&] { std::memcpy(copy.data(), noise.data(), copy.size()); });
    for (const auto& [name, picture] : {std::pair{"desktop", desk}, std::pair{"noise", noisy}}) {
        talvscreen::tEncodedImage last;
        const double ms = MedianMilliseconds(15, [&] { last = encoder.Encode(picture, frame++, false); });
        size_t bytes = 0;
        for (const auto& s : last.strips)
            bytes += s.size();
        std::printf("reduction + RLE8 of a %dx%d %s: %.2f ms = %.1f images per second, %.1f × memcpy; sent as "
                    "%dx%d with %zu colours, %zu bytes\n",
                    kWidth, kHeight, name, ms, 1000.0 / ms, ms / copyMs, last.width, last.height, last.colours, bytes);
    }
    return 0;
}
