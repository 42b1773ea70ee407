// The real program entry with an automated user in front of it, for the paths that end the
// process. Usage: zol_e2e_user <program directory> cancel|login|login-exit [identifier password]
//   cancel      cancels the first login dialog
//   login       logs in with the server offered from zol.ini and answers every message dialog
//               with its time-out result
//   login-exit  the same, then closes the main window once registered and confirms the exit
// Every message dialog's text is written to standard output as "DIALOG:<text>".
#include "UiDriver.h"
#include "Utilities.h"
#include "ZolMain.h"
#include "fmMain.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const std::string mode = argv[2];
    const QString id = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const QString password = argc > 4 ? QString::fromLocal8Bit(argv[4]) : QString();
    std::unique_ptr<DialogRecorder> recorder;

    return ZolMain(1, argv, [&] {
        SetProgramFilePath(dir + QStringLiteral("/zol"));
        LoginReply reply;
        reply.Cancel = mode == "cancel";
        reply.Identifier = id;
        reply.Password = password;
        reply.KeepServer = true;
        new LoginAnswerer({reply}, qApp);
        recorder = std::make_unique<DialogRecorder>([&](const DialogRecorder::Shown& shown) {
            std::printf("DIALOG:%s\n", shown.Text.toUtf8().constData());
            std::fflush(stdout);
            if (mode == "login-exit" && shown.Kind == dkConfirmation)
                return int(mrOk);
            return int(shown.TimeoutResult);
        });
        if (mode == "login-exit") {
            auto* closer = new QTimer(qApp);
            closer->setInterval(20);
            QObject::connect(closer, &QTimer::timeout, [closer] {
                if (ZOLForm && ZOLForm->isVisible() && ZOLForm->Protocol().RegState() == rsRegistered) {
                    closer->stop();
                    ZOLForm->close();
                }
            });
            closer->start();
        }
    });
}
