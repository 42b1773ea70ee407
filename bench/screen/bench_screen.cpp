// Screen control's speed: 24 RLE8 strips of a 1920 × 1080 screen to a QImage ready to show,
// against memcpy of the bytes the decoder writes, warm and into fresh pages; the grey step against
// memcpy of its input, for a 24-bit picture and for the indexed picture the link carries; a
// hostile screen server flooding the receiver with desktops and with huge pictures (images shown,
// cores taken, memory kept after the flood); and images per second from the simulator's screen
// server over loopback to the image handler, on one core.
#include "ScreenBenchSupport.h"
#include "ScreenBitmap.h"
#include "ScreenImage.h"
#include "SimScreen.h"
#include "SimServer.h"
#include "StripEncoder.h"
#include "uReceiveBmp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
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

// A hostile screen server in a process of its own (so that its work is not counted as the
// receiver's): accepts one receiver on loopback and sends it the image, each strip framed with
// its 32-bit little-endian length, as fast as the link takes it for floodMs, then keeps the link
// open and quiet until it is ended. Its process, or -1; the port in port.
pid_t FloodServer(const std::vector<std::vector<uint8_t>>& strips, int floodMs, int imagesPerSecond, uint16_t& port,
                  const cpu_set_t& cores)
{
    std::vector<uint8_t> image;
    for (const auto& s : strips) {
        const uint32_t n = uint32_t(s.size());
        for (int i = 0; i < 4; ++i)
            image.push_back(uint8_t(n >> (8 * i)));
        image.insert(image.end(), s.begin(), s.end());
    }
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(listener);
        return -1;
    }
    port = ntohs(addr.sin_port);
    const pid_t pid = fork();
    if (pid == 0) {
        sched_setaffinity(0, sizeof cores, &cores);
        const int fd = ::accept(listener, nullptr, nullptr);
        const auto until = Clock::now() + std::chrono::milliseconds(floodMs);
        auto next = Clock::now();
        while (fd >= 0 && Clock::now() < until) {
            if (::send(fd, image.data(), image.size(), MSG_NOSIGNAL) != ssize_t(image.size()))
                break;
            if (imagesPerSecond > 0) {
                next += std::chrono::microseconds(1000000 / imagesPerSecond);
                std::this_thread::sleep_until(next);
            }
        }
        pause();
        _exit(0);
    }
    ::close(listener);
    return pid;
}

double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

long ResidentMiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    return -1;
}

// Runs this thread's events for ms without spinning, as the window's thread does.
void Pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The receiver as the control window runs it against a hostile server flooding it with the
// image: the images shown a second and the cores the program takes while the flood lasts; then,
// 3 s after it stops, the memory kept.
void MeasureFlood(const char* name, const std::vector<std::vector<uint8_t>>& strips, int imagesPerSecond,
                  const cpu_set_t& cores)
{
    constexpr int kFloodMs = 6000;
    uint16_t port = 0;
    const pid_t server = FloodServer(strips, kFloodMs, imagesPerSecond, port, cores);
    if (server < 0) {
        std::printf("flood of %s: no server\n", name);
        return;
    }
    QObject context;
    int shown = 0;
    QImage picture; // what the window shows until the next image
    tScreenReceiver receiver(&context);
    receiver.SetImageEvent([&](const QByteArray&, screen::TScreenPicture& p) {
        screen::MakeGrey(p);
        picture = ToQImage(std::move(p));
        ++shown;
    });
    receiver.start();
    receiver.SetConnectionParams(QStringLiteral("0.0.0.0:0,127.0.0.1:%1").arg(port));
    receiver.SetActive(true);
    Pump(1000);
    const int shownBefore = shown;
    const uint64_t receivedBefore = receiver.StripsReceived();
    const double cpuBefore = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    long peakMiB = ResidentMiB();
    while (clock.elapsed() < 4000) {
        Pump(100);
        peakMiB = std::max(peakMiB, ResidentMiB());
    }
    const double cores_ = (CpuSeconds() - cpuBefore) / (double(clock.elapsed()) / 1000.0);
    const double rate = (shown - shownBefore) * 1000.0 / double(clock.elapsed());
    const double received =
        double(receiver.StripsReceived() - receivedBefore) / 24.0 * 1000.0 / double(clock.elapsed());
    const double keptDuring = double(screen::KeptBufferBytes()) / 1048576.0;
    // The flood ends; an image it left half done is dropped after kStaleImageMs, its buffer freed
    // kKeptBufferLife later.
    Pump(kFloodMs - 5000 + tScreenReceiver::kStaleImageMs + int(screen::kKeptBufferLife.count()) + 500);
    const long afterMiB = ResidentMiB();
    // What the allocator keeps of blocks freed (the transport's frames above all) is not ours to
    // hold; handed back, it shows what the program itself still holds.
    malloc_trim(0);
    std::printf("flood of %s from a hostile screen server: %.1f of %.0f images received a second shown (at most "
                "%d), %.2f cores (the receiver decoding every image: 3.3-3.4 cores, 156 a second); memory %ld MiB "
                "at the most, pictures' buffers kept %.0f MiB; after the flood %ld MiB (%ld MiB once the allocator "
                "hands back what it keeps), buffers kept %.0f MiB (aim 0), the picture shown %.0f MiB\n",
                name, rate, received, tScreenReceiver::kMaxImagesPerSecond, cores_, peakMiB, keptDuring, afterMiB,
                ResidentMiB(), double(screen::KeptBufferBytes()) / 1048576.0,
                double(picture.sizeInBytes()) / 1048576.0);
    receiver.SetActive(false);
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    cpu_set_t allCores;
    CPU_ZERO(&allCores);
    sched_getaffinity(0, sizeof allCores, &allCores);
    PinToOneCore(); // before any thread starts, so that every thread inherits it
    QGuiApplication app(argc, argv);

    const int w = 1920, h = 1080;
    int shown = 0;
    std::vector<std::vector<uint8_t>> desktopStrips; // the antialiased desktop's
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
        if (antialiased)
            desktopStrips = encoded.strips;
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

    // ---- the grey step on the picture the link carries: an indexed one, greyed through its
    // colour table, and still indexed when it is painted
    {
        screen::TStripAssembler a;
        for (const auto& s : desktopStrips)
            a.AddStrip(QByteArrayView(reinterpret_cast<const char*>(s.data()), qsizetype(s.size())));
        std::optional<screen::TScreenPicture> indexed = a.TakePicture();
        std::vector<double> t;
        bool stayedIndexed = true;
        for (int i = 0; i < 200 && indexed; ++i) {
            screen::TScreenPicture p = *indexed;
            const auto start = Clock::now();
            screen::MakeGrey(p);
            t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            stayedIndexed = stayedIndexed && p.PixelFormat == screen::TScreenPicture::Format::Indexed8 &&
                            p.Bits.constData() == indexed->Bits.constData();
        }
        std::sort(t.begin(), t.end());
        std::vector<uint8_t> copy(indexed ? size_t(indexed->Bits.size()) : 0);
        const double copyUs = MedianMicroseconds(200, [&] {
            std::memcpy(copy.data(), indexed->Bits.constData(), copy.size());
            asm volatile("" ::"r"(copy.data()) : "memory");
        });
        std::printf("grey step, 1920x1080 picture of the link (8-bit indexed): %.2f us, memcpy of the %zu-byte "
                    "picture %.0f us: %.4fx memcpy; %s\n",
                    t.empty() ? 0.0 : t[t.size() / 2], copy.size(), copyUs, t.empty() ? 0.0 : t[t.size() / 2] / copyUs,
                    stayedIndexed ? "the pixels untouched, still indexed" : "PIXELS CONVERTED");
    }

    if (argc > 1 && QByteArray(argv[1]) == "--no-link")
        return 0;

    // ---- a hostile screen server, on every core
    sched_setaffinity(0, sizeof allCores, &allCores);
    // As many images as loopback carries, and the 156 a second a screen server was seen to send.
    MeasureFlood("1920x1080 desktops", desktopStrips, 0, allCores);
    MeasureFlood("1920x1080 desktops, 156 a second,", desktopStrips, 156, allCores);
    {
        // 8192 × 8184 of one colour, 64 MiB a picture, in about 560 KB of strips.
        const auto encoded = [] {
            std::vector<uint8_t> flat(size_t(8192) * 8184, 3);
            talvscreen::Frame huge;
            huge.kind = talvscreen::Frame::Kind::Indexed;
            huge.width = 8192;
            huge.height = 8184;
            huge.pixels = flat.data();
            huge.stride = 8192;
            huge.palette = {0x000000, 0x102030, 0x405060, 0x708090};
            return talvscreen::EncodeStrips(huge, talvscreen::StripFormat::Rle8);
        }();
        if (encoded.strips.empty())
            std::printf("huge picture not encoded: %s\n", encoded.error.c_str());
        else
            MeasureFlood("8192x8184 pictures (64 MiB each)", encoded.strips, 0, allCores);
    }
    PinToOneCore();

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
