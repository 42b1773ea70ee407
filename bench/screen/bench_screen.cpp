// Screen control's speed: 24 RLE8 strips of a 1920 × 1080 screen to a QImage ready to show,
// against memcpy of the decoded frame; the grey step against memcpy of its input; and images per
// second from the simulator's screen server over loopback to the image handler, on one core.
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
#include <unistd.h>
#include <vector>

namespace {

using namespace screenbench;

using Clock = std::chrono::steady_clock;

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
        const double decode = MedianMicroseconds(200, [&] {
            screen::TStripAssembler a;
            for (const auto& s : encoded.strips)
                a.AddStrip(QByteArrayView(reinterpret_cast<const char*>(s.data()), qsizetype(s.size())));
            // As the receiver does: the picture is drawn while the strips are checked.
            std::optional<screen::TScreenPicture> picture = a.TakePicture();
            screen::MakeGrey(*picture);
            const QImage image = ToQImage(std::move(*picture));
            shown += image.width() > 0;
        });
        std::vector<uint8_t> out(size_t(w) * size_t(h));
        const double copy = MedianMicroseconds(200, [&] {
            std::memcpy(out.data(), desktop.constBits(), out.size());
            asm volatile("" ::"r"(out.data()) : "memory");
        });
        std::printf(
            "1920x1080 RLE8 %s, %zu bytes in 24 strips: strips to QImage %.0f us, memcpy of the %zu-byte frame %.0f "
            "us: %.2fx memcpy (aim <= 3x)\n",
            antialiased ? "with antialiased text" : "with plain text", compressed, decode, out.size(), copy,
            decode / copy);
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
    const double grey = MedianMicroseconds(100, [&] {
        screen::TScreenPicture p = colour;
        p.Bits.detach();
        const auto start = Clock::now();
        screen::MakeGrey(p);
        (void)start;
    });
    const double detach = MedianMicroseconds(100, [&] {
        screen::TScreenPicture p = colour;
        p.Bits.detach();
    });
    std::vector<uint8_t> rgb(size_t(colour.Bits.size()));
    const double copyRgb = MedianMicroseconds(100, [&] {
        std::memcpy(rgb.data(), colour.Bits.constData(), rgb.size());
        asm volatile("" ::"r"(rgb.data()) : "memory");
    });
    std::printf(
        "grey step, 1920x1080 at 24 bits: %.0f us, memcpy of the %zu-byte picture %.0f us: %.2fx memcpy (aim <= "
        "2x)\n",
        grey - detach, rgb.size(), copyRgb, (grey - detach) / copyRgb);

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
