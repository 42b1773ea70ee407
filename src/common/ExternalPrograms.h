#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// The desktop's sound mixer, opened by the mixer command when the sound card is chosen.
inline const QString kDefaultMixerCommand = QStringLiteral("pavucontrol");
inline const QString kDefaultMixerWindowClass = QStringLiteral("pavucontrol");

// Starts a program detached, with an argument list and never through a shell, so nothing in
// the arguments can change what runs. Returns false when it could not be started.
bool RunExternal(const QString& program, const QStringList& arguments, const QString& directory = QString());

// What ShowOrStartProgram needs from the system; tests supply their own.
struct ExternalRunner
{
    // The full path of a program on PATH, empty when there is none.
    std::function<QString(const QString& program)> findProgram;
    // Runs a helper to its end (bounded); returns its exit code (-1 when it did not run) and
    // its standard output.
    std::function<int(const QString& program, const QStringList& arguments, QByteArray* output)> run;
    // Starts a program detached.
    std::function<bool(const QString& program, const QStringList& arguments)> start;
    // Whether a process of the current user runs this program (by its executable's name).
    std::function<bool(const QString& programName)> isRunning;

    static ExternalRunner system();
};

enum class ShowOrStartResult { Raised, AlreadyRunning, Started, Failed };

// Brings a window of the given X11 window class (WM_CLASS, any title) to the front and
// restores it when minimised, through wmctrl or xdotool when one is installed. Without them, a
// program already running is left alone. Otherwise the command (program and arguments split
// like a shell would, but run without one) is started.
ShowOrStartResult ShowOrStartProgram(const QString& command, const QString& windowClass,
                                     const ExternalRunner& runner = ExternalRunner::system());
