// The workstation screen server's cost per image: capture of a 1920 × 1080 X screen (shared
// memory), colour reduction and RLE8 strips, on one core, against memcpy of the captured frame in
// the same run. The goal is at least 10 images a second. Also the reduction and encoding alone of
// a desktop and of a screen of noise (the busiest picture, sent reduced). Last, what the link
// carries: bytes a second and images from the server with its default settings to a viewer over
// loopback for a minute, for a still screen of one colour, a still desktop and a terminal that
// scrolls ten lines a second.
#include "FrameSource.h"
#include "ScreenBenchSupport.h"
#include "ScreenEncoder.h"
#include "ScreenService.h"
#include "ServerOptions.h"
#include "X11Capture.h"

#include <QFont>
#include <QPainter>
#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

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

// A screen drawn here: a window onto a tall picture that moves down by `step` rows at every
// capture (0: still).
class DrawnScreen : public talvscreen::tFrameSource
{
public:
    DrawnScreen(QImage tall, int step) : m_tall(std::move(tall)), m_step(step) {}
    bool Grab(talvscreen::tPicture& picture, std::string&) override
    {
        const int top = m_step == 0 ? 0 : (m_grabs * m_step) % (m_tall.height() - kHeight);
        ++m_grabs;
        picture = {m_tall.constScanLine(top), m_tall.bytesPerLine(), kWidth, kHeight};
        return true;
    }

private:
    QImage m_tall;
    int m_step;
    int m_grabs = 0;
};

// A terminal's output: grey monospaced lines on black, 20 pixels a line.
QImage Terminal(int lines)
{
    QImage image(kWidth, lines * 20 + kHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(15);
    p.setFont(font);
    p.setPen(QColor(200, 200, 200));
    for (int i = 0; i < lines + kHeight / 20; ++i)
        p.drawText(6, 16 + 20 * i,
                   QStringLiteral("%1 12:%2:%3 trunk %4 seized by operator %5, call 8 (495) 123-45-%6 answered")
                       .arg(i, 6)
                       .arg(i % 60, 2, 10, QChar(u'0'))
                       .arg(i * 7 % 60, 2, 10, QChar(u'0'))
                       .arg(i % 37)
                       .arg(i % 101)
                       .arg(i % 100, 2, 10, QChar(u'0')));
    return image;
}

struct LinkFigures
{
    uint64_t bytes = 0;
    uint64_t images = 0;
    uint64_t firstImageBytes = 0;
    size_t colours = 0; // of strip 0
};

// Serves the screen with talv-screen's defaults to one viewer over loopback for `seconds` and
// counts what arrives (framed as the transport does: a 32-bit little-endian length, then the
// strip).
LinkFigures MeasureLink(std::unique_ptr<talvscreen::tFrameSource> source, int seconds)
{
    talvscreen::tServerOptions o;
    o.address = "127.0.0.1";
    o.port = 0;
    o.allow = *talvscreen::tAllowList::Parse("127.0.0.1/32");
    talvscreen::tScreenService service(o, std::move(source), nullptr);
    LinkFigures figures;
    std::string error;
    if (!service.Listen(error)) {
        std::printf("cannot listen: %s\n", error.c_str());
        return figures;
    }
    std::thread server([&] { service.Run(); });
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(service.Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
        timeval wait{0, 100000};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        std::vector<uint8_t> pending;
        std::vector<uint8_t> chunk(1 << 16);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
            if (n == 0)
                break;
            if (n < 0)
                continue;
            figures.bytes += uint64_t(n);
            pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
            size_t at = 0;
            while (pending.size() - at >= 4) {
                const uint32_t length = uint32_t(pending[at]) | uint32_t(pending[at + 1]) << 8 |
                                        uint32_t(pending[at + 2]) << 16 | uint32_t(pending[at + 3]) << 24;
                if (pending.size() - at < 4 + size_t(length) || length < 48)
                    break;
                const uint8_t* m = pending.data() + at + 4;
                if (m[4] == 0 && figures.images == 0)
                    figures.colours = size_t(m[40]) | size_t(m[41]) << 8;
                if (m[4] == 23 && ++figures.images == 1)
                    figures.firstImageBytes = figures.bytes - (pending.size() - at - 4 - length);
                at += 4 + length;
            }
            pending.erase(pending.begin(), pending.begin() + ptrdiff_t(at));
        }
    }
    ::close(fd);
    service.Stop();
    server.join();
    return figures;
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

    // ---- what the link carries, with the defaults (refresh of a still screen every 30 s, at
    // most 5 images a second), all three at once for a minute.
    constexpr int kSeconds = 61;
    QImage oneColour(kWidth, kHeight, QImage::Format_RGB32);
    oneColour.fill(QColor(0, 109, 170));
    struct Case
    {
        const char* name;
        QImage tall;
        int step;
        LinkFigures figures;
    };
    std::vector<Case> cases = {{"still screen of one colour", oneColour, 0, {}},
                               {"still desktop", desktop, 0, {}},
                               {"terminal scrolling 10 lines a second", Terminal(2000), 40, {}}};
    {
        std::vector<std::thread> runs;
        for (Case& c : cases)
            runs.emplace_back(
                [&c] { c.figures = MeasureLink(std::make_unique<DrawnScreen>(c.tall, c.step), kSeconds); });
        for (auto& r : runs)
            r.join();
    }
    const talvscreen::tServerOptions defaults;
    for (const Case& c : cases) {
        const LinkFigures& f = c.figures;
        // The same images with the colour table in all 24 strips, and (still screens) refreshed
        // every 3 s, as before: for comparison, computed from what was measured.
        const double tableBytes = 23.0 * 4.0 * double(f.colours);
        const double before = c.step == 0 ? (double(f.firstImageBytes) + tableBytes) / 3.0
                                          : (double(f.bytes) + tableBytes * double(f.images)) / kSeconds;
        std::printf("link over %d s, %s (refresh every %lld s): %llu images, %.0f bytes/s (first image %llu bytes, "
                    "%zu colours in strip 0 only); with the table in every strip%s it would be %.0f bytes/s\n",
                    kSeconds, c.name, static_cast<long long>(defaults.idleInterval.count() / 1000),
                    static_cast<unsigned long long>(f.images), double(f.bytes) / kSeconds,
                    static_cast<unsigned long long>(f.firstImageBytes), f.colours,
                    c.step == 0 ? " and a refresh every 3 s" : "", before);
    }
    return 0;
}
