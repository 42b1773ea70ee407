#include "X11Session.h"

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
    // The listing of the tests needs no display.
    const bool listing = testing::GTEST_FLAG(list_tests);
    // ZOL_TEST_DISPLAYS="110 111" gives the display numbers to try, for runs side by side.
    QList<int> displays = {91, 92, 93};
    if (const QByteArray own = qgetenv("ZOL_TEST_DISPLAYS"); !own.isEmpty()) {
        displays.clear();
        for (const QByteArray& n : own.split(' '))
            if (bool ok = false; n.toInt(&ok), ok)
                displays << n.toInt();
    }
    if (!listing && TestDisplay().Start(displays))
        qputenv("QT_QPA_PLATFORM", "xcb");
    else
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    TestDisplay().Stop();
    return result;
}
