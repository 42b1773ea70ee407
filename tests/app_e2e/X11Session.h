#pragma once

// A display of the tests' own: Xvfb with openbox as the window manager, started before the
// application object so that the real windows meet a real X server, and keys typed through the
// X server's test extension with xdotool.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class X11Session
{
public:
    // Tries the displays given in turn; Error() says why none could be used. screens: Xvfb's
    // screen arguments (one 1280 × 1024 screen when empty).
    bool Start(const QList<int>& displays, const QStringList& screens = {});
    void Stop();
    bool Running() const { return m_xvfb > 0; }
    QString Error() const { return m_error; }
    QString Display() const { return m_display; }

    // Runs xdotool with the arguments on the session's display; true when it succeeded.
    static bool Xdotool(const QStringList& args);

private:
    int m_xvfb = 0;
    int m_openbox = 0;
    QString m_display;
    QString m_error;
    QTemporaryDir m_config;
};

// The session of this test program; not running when the tools are missing.
X11Session& TestDisplay();
// Skips the current test, with the reason, when there is no display.
#define SKIP_WITHOUT_X11()                                                                                             \
    do {                                                                                                               \
        if (!TestDisplay().Running())                                                                                  \
            GTEST_SKIP() << TestDisplay().Error().toStdString();                                                       \
    } while (false)
