// Screen control's answer to a change on the operator's screen: talv-screen serving an Xvfb
// screen of 1920 × 1080 over loopback, and the supervisor's side as the control window runs it
// (receiver, assembly and decoding, grey, the picture painted into a window-sized canvas). Prints
// the time from a change of a large area to its picture painted, median and 90th percentile over
// 20 changes at the default rate (aims 40 and 80 ms); the processor time talv-screen takes for a
// still screen with one viewer (aim under 1% of a core); and the images a second of a busy screen
// (capped at --rate). Arguments after the program's name go to talv-screen (say --poll).
#include "ScreenBenchSupport.h"
#include "ScreenBitmap.h"
#include "ScreenImage.h"
#include "ServerOptions.h"
#include "uReceiveBmp.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kChanges = 20;

// A window over most of the screen whose colour changes.
class ChangingWindow
{
public:
    explicit ChangingWindow(const std::string& display)
    {
        m_c = xcb_connect(display.c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data;
        m_w = xcb_generate_id(m_c);
        const uint32_t values[] = {0x000000, 1};
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m_w, screen->root, 160, 90, kWidth - 320, kHeight - 180, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
        xcb_map_window(m_c, m_w);
        Sync();
    }
    ~ChangingWindow() { xcb_disconnect(m_c); }
    bool Ok() const { return !xcb_connection_has_error(m_c); }
    void Paint(uint32_t colour)
    {
        xcb_change_window_attributes(m_c, m_w, XCB_CW_BACK_PIXEL, &colour);
        xcb_clear_area(m_c, 0, m_w, 0, 0, 0, 0);
        Sync();
    }

private:
    void Sync() { free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr)); }
    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_w = 0;
};

// Processor time of a single-threaded process so far, in seconds (nanoseconds from the
// scheduler, finer than the clock ticks of /proc/PID/stat).
double ProcessSeconds(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    unsigned long long ns = 0;
    in >> ns;
    return double(ns) / 1e9;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QStringList extra;
    for (int i = 1; i < argc; ++i)
        extra << QString::fromLocal8Bit(argv[i]);

    // The rate talv-screen runs with, read as it reads its own command line.
    std::vector<std::string> serverArgs = {"--listen", "127.0.0.1:0", "--allow", "127.0.0.1/32"};
    for (const QString& a : extra)
        serverArgs.push_back(a.toStdString());
    const talvscreen::tParsedOptions parsed = talvscreen::ParseOptions(serverArgs);
    if (!parsed.options) {
        std::printf("talv-screen would not start with these arguments: %s\n", parsed.error.c_str());
        return 2;
    }
    const int rate = parsed.options->rate;

    std::string display;
    const pid_t xvfb = screenbench::StartXvfb(display, kWidth, kHeight);
    if (xvfb <= 0) {
        std::printf("no Xvfb: not measured\n");
        return 0;
    }
    int status = 1;
    {
        ChangingWindow window(display);
        QProcess server;
        server.setProgram(QStringLiteral(TALV_SCREEN_PROGRAM));
        server.setArguments(QStringList{"--listen", "127.0.0.1:0", "--allow", "127.0.0.1/32", "--display",
                                        QString::fromStdString(display)} +
                            extra);
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start();
        QByteArray out;
        int port = 0;
        QElapsedTimer clock;
        clock.start();
        while (port == 0 && clock.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
            server.waitForReadyRead(100);
            out += server.readAll();
            const int at = out.indexOf("listening on 127.0.0.1:");
            if (at >= 0)
                port = out.mid(at + 23, 6).split(',').front().toInt();
        }
        if (port == 0 || !window.Ok()) {
            std::printf("talv-screen did not start: %s\n", out.constData());
        } else {
            // The supervisor's side: what the control window does with an image, then a look at
            // the middle of the window to know which change it shows.
            QImage canvas(kWidth, kHeight, QImage::Format_RGB32);
            uint32_t expected = 0;
            qint64 changedAt = -1;
            std::vector<double> latencies;
            std::vector<qint64> shownAt;
            QObject context;
            tScreenReceiver receiver(&context);
            receiver.SetImageEvent([&](const QByteArray&, screen::TScreenPicture& picture) {
                const uint8_t index =
                    uint8_t(picture.Bits[qsizetype((kHeight / 2) * picture.BytesPerLine + kWidth / 2)]);
                const uint32_t centre = picture.ColorTable.at(index) & 0xffffff;
                screen::MakeGrey(picture);
                const QImage image = ToQImage(std::move(picture));
                QPainter painter(&canvas);
                painter.drawImage(0, 0, image);
                painter.end();
                const qint64 now = clock.nsecsElapsed() / 1000;
                shownAt.push_back(now);
                if (changedAt >= 0 && centre == expected) {
                    latencies.push_back(double(now - changedAt) / 1000.0);
                    changedAt = -1;
                }
            });
            receiver.start();
            receiver.SetConnectionParams(QStringLiteral("0.0.0.0:0,127.0.0.1:%1").arg(port));
            receiver.SetActive(true);
            // The images arrive through the event loop, which sleeps until one comes or the time is up.
            auto wait = [&](int ms) {
                QEventLoop loop;
                QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
                loop.exec();
            };
            while (shownAt.empty() && clock.elapsed() < 30000)
                wait(10);
            wait(1000);

            // Changes about half a second apart, slower than the rate as typing and its echo are, and
            // not a multiple of the frame interval, so that a polling server is met at every phase.
            for (int i = 0; i < kChanges; ++i) {
                expected = i % 2 ? 0xffffff : 0x0000ff;
                changedAt = clock.nsecsElapsed() / 1000;
                window.Paint(expected);
                wait(537);
                if (changedAt >= 0)
                    std::printf("change %d not shown within 537 ms\n", i);
                changedAt = -1;
            }
            std::printf("change of a %dx%d area shown in the control path over loopback: median %.1f ms, p90 "
                        "%.1f ms over %zu changes at --rate %d (aims <= 40 ms, <= 80 ms)\n",
                        kWidth - 320, kHeight - 180, Percentile(latencies, 0.5), Percentile(latencies, 0.9),
                        latencies.size(), rate);

            // A still screen with one viewer: only its periodic refresh.
            wait(1000);
            const double cpuBefore = ProcessSeconds(server.processId());
            const qint64 stillFrom = clock.elapsed();
            wait(9000);
            const double still =
                (ProcessSeconds(server.processId()) - cpuBefore) * 100000.0 / double(clock.elapsed() - stillFrom);
            std::printf("talv-screen on a still screen with one viewer: %.2f%% of a core (aim < 1%%)\n", still);

            // A video-like area changing every 10 ms.
            const size_t before = shownAt.size();
            const qint64 busyFrom = clock.elapsed();
            for (int i = 0; clock.elapsed() < busyFrom + 4000; ++i) {
                window.Paint(i % 2 ? 0xff0000 : 0x00ff00);
                wait(10);
            }
            const double busy = double(shownAt.size() - before) * 1000.0 / double(clock.elapsed() - busyFrom);
            std::printf("busy screen (a %dx%d area changing every 10 ms): %.1f images per second shown (capped at "
                        "--rate %d)\n",
                        kWidth - 320, kHeight - 180, busy, rate);
            receiver.SetActive(false);
            status = latencies.size() == size_t(kChanges) ? 0 : 1;
        }
        server.terminate();
        server.waitForFinished(10000);
    }
    kill(xvfb, SIGTERM);
    waitpid(xvfb, nullptr, 0);
    return status;
}
