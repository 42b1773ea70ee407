/*
 * Brings up a private X display for the tests and takes it down again. The start tries the given
 * display numbers in turn: it launches Xvfb, waits for its socket, points DISPLAY at it and then
 * launches openbox until that manages the screen. The two process ids are the shared state; zero
 * or less means there is nothing to end. Openbox is ended before the X server it is connected to.
 */
#include "X11Session.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns the child's process id, or -1 when fork fails. An empty display leaves the inherited
// DISPLAY alone, as for Xvfb, which makes a display rather than using one.
int Spawn(const QString& program, const QStringList& args, const QString& display)
{
    const QByteArray exe = program.toLocal8Bit();
    // Owns the argument bytes. It is filled completely before pointers are taken from it, and it
    // must outlive the fork, since execv reads through them.
    std::vector<QByteArray> storage;
    storage.push_back(exe);
    for (const QString& a : args)
        storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage)
        argv.push_back(a.data());
    // execv finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    const QByteArray displayValue = display.toLocal8Bit();
    const pid_t pid = fork();
    if (pid == 0) {
        if (!displayValue.isEmpty())
            setenv("DISPLAY", displayValue.constData(), 1);
        // Neither tool has anything to say that a test wants to read.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        // Returns only on failure. _exit then ends the child without running the exit handlers or
        // flushing the output buffers copied from the parent.
        execv(exe.constData(), argv.data());
        _exit(127);
    }
    return pid;
}

// Asks politely for up to 50 x 20 ms, about a second, then kills. The child is reaped so that no
// zombie stays, and the id is zeroed so that a second call does nothing.
void End(int& pid)
{
    // Also keeps a failed fork's -1 away from kill, where it would address every process the user
    // may signal.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = 0;
            return;
        }
        QThread::msleep(20);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = 0;
}

} // namespace

bool X11Session::Start(const QList<int>& displays, const QStringList& screens)
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString openbox = QStandardPaths::findExecutable(QStringLiteral("openbox"));
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xvfb.isEmpty() || openbox.isEmpty() || xdotool.isEmpty()) {
        m_error = QStringLiteral("Xvfb, openbox or xdotool is not installed");
        return false;
    }
    for (int n : displays) {
        // A display in use has its socket already; its lock file may be stale, the socket not.
        const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(n);
        if (QFileInfo::exists(socket))
            continue;
        m_display = QStringLiteral(":%1").arg(n);
        QStringList args{m_display};
        args << (screens.isEmpty()
                     ? QStringList{QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")}
                     : screens);
        args << QStringLiteral("-nolisten") << QStringLiteral("tcp");
        m_xvfb = Spawn(xvfb, args, {});
        // Up to 100 x 50 ms, five seconds, for the server to create its socket; otherwise it is
        // ended and the next number is tried.
        for (int i = 0; i < 100 && !QFileInfo::exists(socket); ++i)
            QThread::msleep(50);
        if (!QFileInfo::exists(socket)) {
            End(m_xvfb);
            continue;
        }
        // Set before openbox is checked: xprop, and later xdotool and the application, find the
        // display through this environment.
        qputenv("DISPLAY", m_display.toLocal8Bit());
        // The window manager as installed, but without its key bindings: those (Print starts a
        // screenshot tool, for one) would take keys the tests type to the program.
        QStringList openboxArgs = {QStringLiteral("--sm-disable")};
        QFile rc(QStringLiteral("/etc/xdg/openbox/rc.xml"));
        // If the installed configuration cannot be read or the copy not written, openbox starts
        // with its usual configuration.
        if (m_config.isValid() && rc.open(QIODevice::ReadOnly)) {
            QString text = QString::fromUtf8(rc.readAll());
            text.replace(QRegularExpression(QStringLiteral("<keyboard>.*</keyboard>"),
                                            QRegularExpression::DotMatchesEverythingOption),
                         QStringLiteral("<keyboard></keyboard>"));
            QFile own(m_config.filePath(QStringLiteral("rc.xml")));
            if (own.open(QIODevice::WriteOnly) && own.write(text.toUtf8()) > 0) {
                // Closing flushes the copy to disk before openbox opens it.
                own.close();
                openboxArgs << QStringLiteral("--config-file") << own.fileName();
            }
        }
        // openbox has taken the display's window management once the root window names its
        // check window; one that died on the way is started again.
        const QString xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
        // Asks a fresh xprop process on each call. One that cannot start or takes over two seconds
        // counts as not managed yet.
        auto managed = [&] {
            QProcess p;
            p.start(xprop.isEmpty() ? QStringLiteral("xprop") : xprop,
                    {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
            return p.waitForFinished(2000) && p.readAllStandardOutput().contains("window id");
        };
        // At most three launches, each polled up to 200 times with 50 ms between.
        for (int attempt = 0; attempt < 3 && !managed(); ++attempt) {
            End(m_openbox);
            m_openbox = Spawn(openbox, openboxArgs, m_display);
            for (int i = 0; i < 200 && !managed(); ++i) {
                // This call has already reaped the dead process, so the id is cleared by hand; End
                // must not signal a number the system may reuse.
                if (waitpid(m_openbox, nullptr, WNOHANG) == m_openbox) {
                    m_openbox = 0;
                    break;
                }
                QThread::msleep(50);
            }
        }
        if (!managed()) {
            m_error = QStringLiteral("openbox did not take the display");
            Stop();
            return false;
        }
        return true;
    }
    m_error = QStringLiteral("no free display among the ones this test may use");
    return false;
}

void X11Session::Stop()
{
    End(m_openbox);
    End(m_xvfb);
}

// A tool that cannot start, runs over ten seconds, crashes or exits with a non-zero code gives
// false, and its error output goes to the test log.
bool X11Session::Xdotool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok)
        std::fprintf(stderr, "xdotool %s: %s\n", args.join(u' ').toLocal8Bit().constData(),
                     p.readAllStandardError().constData());
    return ok;
}
