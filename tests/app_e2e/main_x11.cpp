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
    if (!listing && TestDisplay().Start({91, 92, 93}))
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
