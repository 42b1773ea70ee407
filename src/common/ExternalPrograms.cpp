/*
 * Starts desktop programs and, for one that should have a single window, first tries to bring the
 * existing window forward. ShowOrStartProgram reaches the system only through the functions in
 * ExternalRunner; system() fills these with real process calls. The order is wmctrl, then xdotool,
 * then a process check when neither helper is installed, and last a fresh start.
 */
#include "ExternalPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// A window manager helper that hangs must not freeze the menu command for long.
constexpr int kHelperTimeoutMs = 3000;

// Scans /proc, where each process has a folder named by its number; entries that don't parse as a
// number are skipped.
bool processRunning(const QString& programName)
{
    const uint uid = ::getuid();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        entry.toInt(&isPid);
        if (!isPid)
            continue;
        const QFileInfo info(proc.filePath(entry));
        // Another user's copy of the program must not count as running for this user.
        if (info.ownerId() != uid)
            continue;
        QFile comm(proc.filePath(entry + QStringLiteral("/comm")));
        // A process may end between the listing and this read, so a failed open just moves on to
        // the next one.
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        // comm holds at most 15 characters of the name.
        const QString name = QString::fromLocal8Bit(comm.readAll()).trimmed();
        // Both sides are cut to the same length: "gnome-system-monitor" is compared as
        // "gnome-system-mo". Longer names that share their first 15 characters therefore match
        // each other.
        if (!name.isEmpty() && name == programName.left(15))
            return true;
    }
    return false;
}

} // namespace

bool RunExternal(const QString& program, const QStringList& arguments, const QString& directory)
{
    if (program.isEmpty())
        return false;
    return QProcess::startDetached(program, arguments, directory);
}

ExternalRunner ExternalRunner::system()
{
    ExternalRunner r;
    r.findProgram = [](const QString& program) { return QStandardPaths::findExecutable(program); };
    // Blocks the caller until the helper ends. A helper that hangs is killed and then waited for
    // again, so a call can take up to twice the timeout. One that fails to start also ends in -1.
    r.run = [](const QString& program, const QStringList& arguments, QByteArray* output) {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(kHelperTimeoutMs)) {
            process.kill();
            process.waitForFinished(kHelperTimeoutMs);
            return -1;
        }
        if (output)
            *output = process.readAllStandardOutput();
        // A crashed helper has no meaningful exit code, so it is reported as -1 and can't be
        // mistaken for success.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    };
    r.start = [](const QString& program, const QStringList& arguments) { return RunExternal(program, arguments); };
    r.isRunning = processRunning;
    return r;
}

ShowOrStartResult ShowOrStartProgram(const QString& command, const QString& windowClass, const ExternalRunner& runner)
{
    const QStringList words = QProcess::splitCommand(command);
    if (words.isEmpty())
        return ShowOrStartResult::Failed;
    const QString program = words.first();

    if (!windowClass.isEmpty()) {
        const QString wmctrl = runner.findProgram(QStringLiteral("wmctrl"));
        // -x matches the class; -a switches to its desktop, raises and de-iconifies it.
        if (!wmctrl.isEmpty() &&
            runner.run(wmctrl, {QStringLiteral("-x"), QStringLiteral("-a"), windowClass}, nullptr) == 0)
            return ShowOrStartResult::Raised;
        const QString xdotool = runner.findProgram(QStringLiteral("xdotool"));
        if (!xdotool.isEmpty()) {
            QByteArray ids;
            if (runner.run(xdotool, {QStringLiteral("search"), QStringLiteral("--class"), windowClass}, &ids) == 0) {
                // xdotool prints one window id per line; with several matches only the first is
                // activated.
                const QByteArray first = ids.trimmed().split('\n').first().trimmed();
                if (!first.isEmpty() &&
                    runner.run(xdotool, {QStringLiteral("windowactivate"), QString::fromLatin1(first)}, nullptr) == 0)
                    return ShowOrStartResult::Raised;
            }
        }
        // Without a helper that can reach the window, a second copy of the mixer is still
        // worse than none.
        if (wmctrl.isEmpty() && xdotool.isEmpty() && runner.isRunning(QFileInfo(program).fileName()))
            return ShowOrStartResult::AlreadyRunning;
    }
    // Also reached when a helper is installed but found no window or could not activate it. An
    // empty windowClass comes straight here, with no search.
    return runner.start(program, words.mid(1)) ? ShowOrStartResult::Started : ShowOrStartResult::Failed;
}
