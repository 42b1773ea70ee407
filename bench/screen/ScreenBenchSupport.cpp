/*
 * Supplies the screen benchmarks with a timer, a virtual X server, a core pin and a synthetic
 * desktop. The functions share no state and can be called on their own, but the pin reaches only
 * the calling thread and threads it starts later, so it belongs before any others start. The X
 * server runs as a child process that the caller receives by pid and has to end itself.
 */
#include "ScreenBenchSupport.h"

#include <QFont>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>
#include <vector>

namespace screenbench {

double MedianMicroseconds(int runs, const std::function<void()>& fn)
{
    using Clock = std::chrono::steady_clock;
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        fn();
        t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(t.begin(), t.end());
    // Needs at least one run. With an even count this is the upper of the two middle times: 200
    // runs give t[100], the 101st smallest.
    return t[t.size() / 2];
}

pid_t StartXvfb(std::string& display, int width, int height)
{
    const QString path = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (path.isEmpty())
        return -1;
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // The write end stays open across exec, so Xvfb can report its display number on it, ended
        // by a newline.
        const std::string fd = std::to_string(fds[1]);
        const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 2);
        const QByteArray exe = path.toLocal8Bit();
        // ZOL_XVFB_DISPLAY (":N") keeps runs side by side on display numbers of their own.
        const char* chosen = getenv("ZOL_XVFB_DISPLAY");
        if (chosen && *chosen)
            execl(exe.constData(), "Xvfb", chosen, "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(),
                  "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
        else
            execl(exe.constData(), "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
        // Reached only if execl fails. _exit leaves the stdio buffers copied from the parent
        // unflushed, and closing the pipe ends the parent's wait.
        _exit(127);
    }
    // Without this the parent would hold a write end itself, and a child that died early would
    // never show as end of file.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    // The 20 s limit applies to each byte, not to the whole number.
    while (poll(&p, 1, 20000) > 0) {
        char c;
        if (read(fds[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    display = ":" + number;
    return number.empty() ? -1 : pid;
}

void PinToOneCore()
{
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            sched_setaffinity(0, sizeof one, &one);
            std::printf("pinned to cpu %d\n", cpu);
            return;
        }
}

QImage Desktop(int width, int height, bool antialiased)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 109, 170));
    QPainter p(&image);
    p.fillRect(QRect(0, height - 40, width, 40), QColor(36, 36, 36));
    const QRect windows[] = {QRect(80, 60, 1100, 900), QRect(1000, 200, 820, 700)};
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(15);
    if (!antialiased)
        font.setStyleStrategy(QFont::NoAntialias);
    p.setFont(font);
    int n = 0;
    // The second window is painted over the first where they overlap, x 1000 to 1179.
    for (const QRect& r : windows) {
        p.fillRect(r, QColor(218, 218, 218));
        p.fillRect(QRect(r.topLeft(), QSize(r.width(), 30)), QColor(0, 36, 109));
        p.setPen(Qt::white);
        p.drawText(r.left() + 10, r.top() + 21, QStringLiteral("Окно %1 — журнал вызовов").arg(++n));
        p.setPen(Qt::black);
        // The text depends only on y, so every call draws the same lines. The first window gets 42
        // of them, y = 115 to 935.
        for (int y = r.top() + 55; y < r.bottom() - 10; y += 20)
            p.drawText(r.left() + 12, y,
                       QStringLiteral("%1  12:%2:07  вызов 8 (495) 123-45-%3  линия СЛМ %4  ответ оператора %5")
                           .arg(y)
                           .arg(y % 60, 2, 10, QChar(u'0'))
                           .arg(y % 100, 2, 10, QChar(u'0'))
                           .arg(y % 37)
                           .arg(y % 101));
    }
    return image;
}

} // namespace screenbench
