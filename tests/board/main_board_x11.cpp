#include "X11Session.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <gtest/gtest.h>

X11Session& TestDisplay()
{
    static X11Session session;
    return session;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    const bool listing = testing::GTEST_FLAG(list_tests);
    // ZOL_TEST_DISPLAYS="110 111" gives the display numbers to try, for runs side by side.
    QList<int> displays = {94, 95, 96};
    if (const QByteArray own = qgetenv("ZOL_TEST_DISPLAYS"); !own.isEmpty()) {
        displays.clear();
        for (const QByteArray& n : own.split(' '))
            if (bool ok = false; n.toInt(&ok), ok)
                displays << n.toInt();
    }
    // Two monitors, as a console with a wallboard beside it has them: two X screens, each of
    // which Qt shows as a screen of its own (Xvfb's Xinerama would make them one).
    const QStringList screens = {QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24"),
                                 QStringLiteral("-screen"), QStringLiteral("1"), QStringLiteral("1920x1080x24")};
    if (!listing && TestDisplay().Start(displays, screens))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        InitMessageTable();
        result = RUN_ALL_TESTS();
    }
    TestDisplay().Stop();
    return result;
}
