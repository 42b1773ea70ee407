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
    // ZOL_X11_DISPLAYS ("120,121") keeps runs side by side on displays of their own.
    QList<int> displays{91, 92, 93};
    if (const QByteArray own = qgetenv("ZOL_X11_DISPLAYS"); !own.isEmpty()) {
        displays.clear();
        for (const QByteArray& n : own.split(','))
            displays << n.trimmed().toInt();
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
