// Screen control's speed: 24 RLE8 strips of a 1920 × 1080 screen to a QImage ready to show,
// against memcpy of the bytes the decoder writes, warm and into fresh pages; the grey step against memcpy of its input;
// and images per second from the simulator's screen server over loopback to the image handler, on one core.
#include "ScreenBenchSupport.h"
#include "ScreenBitmap.h"
#include "ScreenImage.h"
#include "SimScreen.h"
#include "SimServer.h"
#include "StripEncoder.h"
#include "uReceiveBmp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace screenbench;

using Clock = std::chrono::steady_clock;

struct Anchor
{
    double warm = 0;     // us, into a buffer written before
    double cold = 0;     // us, into fresh pages from the system
    double faults = 0;   // page faults of one cold copy
    double perFault = 0; // us
};

// memcpy of bytes into a buffer written before, and into pages fresh from the system, which cost a
// page fault each on their first writing: how much that costs differs much between machines (a
// virtual machine's faults cost several times a bare machine's), and a decoder that writes into
// fresh buffers pays it on every image.
Anchor MeasureAnchor(size_t bytes)
{
    std::vector<uint8_t> from(bytes, 7), to(bytes, 1);
    Anchor a;
    a.warm = MedianMicroseconds(200, [&] {
        std::memcpy(to.data(), from.data(), bytes);
        asm volatile("" ::"r"(to.data()) : "memory");
    });
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    constexpr int kRuns = 100;
    a.cold = MedianMicroseconds(kRuns, [&] {
        void* fresh = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        std::memcpy(fresh, from.data(), bytes);
        asm volatile("" ::"r"(fresh) : "memory");
        munmap(fresh, bytes);
    });
    getrusage(RUSAGE_SELF, &after);
    a.faults = double(after.ru_minflt - before.ru_minflt) / kRuns;
    a.perFault = a.faults > 0 ? (a.cold - a.warm) / a.faults : 0;
    return a;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    PinToOneCore(); // before any thread starts, so that every thread inherits it
    QGuiApplication app(argc, argv);

    const int w = 1920, h = 1080;
    int shown = 0;
    for (const bool antialiased : {true, false}) {
        const QImage desktop = Desktop(w, h, antialiased);
        talvscreen::Frame frame;
        frame.kind = talvscreen::Frame::Kind::Xrgb32;
        frame.width = w;
        frame.height = h;
        frame.pixels = desktop.constBits();
        frame.stride = desktop.bytesPerLine();
        const auto encoded = talvscreen::EncodeStrips(frame, talvscreen::StripFormat::Rle8);
        if (encoded.strips.empty()) {
            std::printf("encoding failed: %s\n", encoded.error.c_str());
            return 1;
        }
        size_t compressed = 0;
        for (const auto& s : encoded.strips)
            compressed += s.size();

        // ---- strips to a QImage
        // As the receiver does: one assembler for the link, the picture drawn while the strips are
        // checked, and the bitmap file held by the window until the next image comes.
        screen::TStripAssembler a;
        QByteArray lastBitmap;
        auto decodeOnce = [&] {
            for (const auto& s : encoded.strips)
                a.AddStrip(QByteArrayView(reinterpret_cast<const char*>(s.data()), qsizetype(s.size())));
            lastBitmap = a.Bitmap();
            std::optional<screen::TScreenPicture> picture = a.TakePicture();
            return picture;
        };
        // What the decoder really writes: the picture in the format it is shown in.
        std::optional<screen::TScreenPicture> sample = decodeOnce();
        const size_t written = size_t(sample->BytesPerLine) * size_t(sample->Height);
        const char* format =
            sample->PixelFormat == screen::TScreenPicture::Format::Indexed8 ? "8-bit indexed" : "other";
        sample.reset();
        // As the control window does with each image; the QImage hands its buffer back when it
        // goes, as the window's does when the next image replaces it.
        const double decode = MedianMicroseconds(200, [&] {
            std::optional<screen::TScreenPicture> picture = decodeOnce();
            screen::MakeGrey(*picture);
            const QImage image = ToQImage(std::move(*picture));
            shown += image.width() > 0;
        });
        const Anchor anchor = MeasureAnchor(written);
        std::printf("anchor: memcpy of the %zu bytes the decoder writes (%dx%d, %s): warm %.0f us, cold %.0f us "
                    "(fresh pages: %.0f page faults, %.2f us each)\n",
                    written, w, h, format, anchor.warm, anchor.cold, anchor.faults, anchor.perFault);
        std::printf("1920x1080 RLE8 %s, %zu bytes in 24 strips: strips to QImage %.0f us = %.2fx warm memcpy "
                    "(aim <= 3x), %.2fx cold memcpy\n",
                    antialiased ? "with antialiased text" : "with plain text", compressed, decode, decode / anchor.warm,
                    decode / anchor.cold);
    }

    // ---- the grey step on a 24-bit picture
    screen::TScreenPicture colour;
    colour.Width = w;
    colour.Height = h;
    colour.PixelFormat = screen::TScreenPicture::Format::Bgr888;
    colour.BytesPerLine = int64_t(w) * 3;
    colour.Bits = QByteArray(qsizetype(colour.BytesPerLine * h), Qt::Uninitialized);
    for (qsizetype i = 0; i < colour.Bits.size(); ++i)
        colour.Bits[i] = char(i * 7);
    std::vector<double> greyTimes;
    for (int i = 0; i < 100; ++i) {
        screen::TScreenPicture p = colour;
        p.Bits.detach();
        const auto start = Clock::now();
        screen::MakeGrey(p);
        greyTimes.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        // Shown and replaced, as in the window: the buffer goes back for the next picture.
        (void)ToQImage(std::move(p));
    }
    std::sort(greyTimes.begin(), greyTimes.end());
    const double grey = greyTimes[greyTimes.size() / 2];
    std::vector<uint8_t> rgb(size_t(colour.Bits.size()));
    const double copyRgb = MedianMicroseconds(100, [&] {
        std::memcpy(rgb.data(), colour.Bits.constData(), rgb.size());
        asm volatile("" ::"r"(rgb.data()) : "memory");
    });
    std::printf(
        "grey step, 1920x1080 at 24 bits: %.0f us, memcpy of the %zu-byte picture %.0f us: %.2fx memcpy (aim <= "
        "2x)\n",
        grey, rgb.size(), copyRgb, grey / copyRgb);

    if (argc > 1 && QByteArray(argv[1]) == "--no-link")
        return 0;

    // ---- end to end over loopback
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    config.operators.resize(1);
    config.operators[0].address =
        QStringLiteral("127.%1.%2.1").arg(128 + ((getpid() >> 8) & 0x7f)).arg(getpid() & 0xff);
    talvsim::SimServer server(config);
    server.start();
    talvsim::ScreenOptions options;
    options.width = 1280;
    options.height = 720;
    options.imagesPerSecond = 60;
    talvsim::SimScreens screens(server, options);
    screens.sync();
    QObject context;
    int images = 0;
    tScreenReceiver receiver(&context);
    receiver.SetImageEvent([&](const QByteArray&, screen::TScreenPicture& picture) {
        screen::MakeGrey(picture);
        const QImage image = ToQImage(std::move(picture));
        images += image.width() == 1280;
    });
    receiver.start();
    receiver.SetConnectionParams(QStringLiteral("\\\\%1\\ScreenCaptureServer").arg(config.operators[0].address));
    receiver.SetActive(true);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 1000 && images == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const int before = images;
    clock.restart();
    while (clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double rate = (images - before) * 1000.0 / double(clock.elapsed());
    std::printf("end to end, 1280x720 RLE8 from the simulator's screen server at up to 60/s: %.1f images per second "
                "on one core (aim >= 25)\n",
                rate);
    receiver.SetActive(false);
    return shown > 0 ? 0 : 1;
}
