#include "BoardScreens.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A link nobody answers: the discard port of this machine, where nothing listens.
const QString kNobody = QStringLiteral("0.0.0.0:0,127.0.0.1:9");

TEST(BoardScreens, LivePictureForTheControlledOneAndFailuresAfterTheLimitTwoLinksAtATime)
{
    QImage live(64, 48, QImage::Format_RGB32);
    live.fill(Qt::red);
    TBoardScreens::Hooks hooks;
    hooks.inView = [] { return QList<int32_t>{1, 2, 3, 4, 5}; };
    hooks.connectionParams = [](int32_t ws) { return ws == 4 ? QString() : kNobody; };
    hooks.controlled = [] { return 1; };
    hooks.livePicture = [&] { return live; };
    TBoardScreens screens(hooks);
    QSignalSpy spy(&screens, &TBoardScreens::picture);
    QElapsedTimer clock;
    clock.start();
    screens.SetPeriod(60);

    // At once: the controlled workstation's live picture, and workstation 4 unknown.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 2; }, 2000));
    EXPECT_EQ(spy[0][0].toInt(), 1);
    EXPECT_EQ(spy[0][1].value<QImage>(), live);
    EXPECT_FALSE(spy[0][2].toBool());
    EXPECT_EQ(spy[1][0].toInt(), 4);
    EXPECT_TRUE(spy[1][2].toBool());
    EXPECT_EQ(screens.OpenLinks(), 2);

    // 2 and 3 fail after the limit, then 5 gets its link.
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 5; }, 4 * TBoardScreens::kPictureLimitMs));
    EXPECT_GE(clock.elapsed(), 2 * TBoardScreens::kPictureLimitMs - 200);
    QList<int32_t> failed;
    for (int i = 2; i < 5; ++i) {
        EXPECT_TRUE(spy[i][2].toBool());
        EXPECT_TRUE(spy[i][1].value<QImage>().isNull());
        failed << spy[i][0].toInt();
    }
    EXPECT_EQ(failed, (QList<int32_t>{2, 3, 5}));
    EXPECT_EQ(screens.MostLinksAtOnce(), TBoardScreens::kLinks);
    // Nothing is asked again before the period is over.
    QTest::qWait(300);
    EXPECT_EQ(spy.size(), 5);
    EXPECT_EQ(screens.OpenLinks(), 0);
}

TEST(BoardScreens, EveryTileInViewGetsItsTurnBeforeAnyIsAskedAgain)
{
    // Six tiles, no screen server answering, a period shorter than one round: the tiles met
    // first in the view must not take the links again before the later ones had theirs.
    TBoardScreens::Hooks hooks;
    hooks.inView = [] { return QList<int32_t>{1, 2, 3, 4, 5, 6}; };
    hooks.connectionParams = [](int32_t) { return kNobody; };
    hooks.controlled = [] { return -1; };
    TBoardScreens screens(hooks);
    QSignalSpy spy(&screens, &TBoardScreens::picture);
    screens.SetPeriod(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.size() >= 6; }, 4 * TBoardScreens::kPictureLimitMs));
    QSet<int32_t> failed;
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(spy[i][2].toBool());
        failed.insert(spy[i][0].toInt());
    }
    EXPECT_EQ(failed, (QSet<int32_t>{1, 2, 3, 4, 5, 6}));
}

} // namespace
