// The volume control's operations and its window, offscreen.
#include "FontUtils.h"
#include "VolumeControl.h"
#include "ouVolLev.h"

#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include "VolumeTestSupport.h"

#include <vector>

namespace {

const TVolumeChannel kMic{QStringLiteral("Микрофон"), -44, 6, 0, 0};
const TVolumeChannel kPhone{QStringLiteral("Телефон"), -44, 3, 0, 0};

// One user callback as it arrived, kept whole so that a test can check the handle as well as the
// level.
struct Call
{
    int32_t handle;
    int32_t user;
    TVolumeLevel levels;
};

class VolumeWindow : public testing::Test
{
protected:
    // The window's size and place depend on the screen. At 1024 pixels wide the scale is 1, so the
    // expected coordinates can be written unscaled.
    void SetUp() override { SetScreenSizeForTesting(QSize(1024, 768)); }
    void TearDown() override
    {
        // Also runs after a failed creation. That is harmless because creation then leaves the
        // none handle, and freeing that does nothing.
        FreeVolumeControl(m_handle);
        SetScreenSizeForTesting(std::nullopt);
    }

    int Create(const std::vector<TVolumeChannel>& channels, int32_t count = -1)
    {
        // A negative count means the size of the vector. An empty vector is passed as a null
        // array, so count 1 with no channels tests a missing array.
        return CreateVolumeControl(m_handle, count < 0 ? int32_t(channels.size()) : count,
                                   channels.empty() ? nullptr : channels.data(), 1,
                                   [this](int32_t handle, int32_t user, const TVolumeLevel& levels) {
                                       m_calls.push_back({handle, user, levels});
                                   });
    }
    TouVolLev* Window() const { return VolumeControlWindow(m_handle); }

    // Starts as a value that no creation returned, so a test can tell whether CreateVolumeControl
    // really wrote the handle.
    int32_t m_handle = 12345;
    std::vector<Call> m_calls;
};

TEST_F(VolumeWindow, CreationChecksItsChannelsAndCutsThemToEight)
{
    std::vector<TVolumeChannel> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.push_back({QStringLiteral("Канал %1").arg(i), 0, 10, 0, 0});

    EXPECT_EQ(Create({}, 0), -1);
    EXPECT_EQ(m_handle, kNoVolumeControl);
    // Set to a stray value before each failing call, because a failure must reset the handle to
    // none and not just leave it alone.
    m_handle = 5;
    EXPECT_EQ(Create({}, 1), -1) << "no array";
    EXPECT_EQ(m_handle, kNoVolumeControl);
    m_handle = 5;
    // Called directly, since Create would replace the negative count with the size of the vector.
    EXPECT_EQ(CreateVolumeControl(m_handle, -3, twelve.data(), 1, {}), -1);
    EXPECT_EQ(m_handle, kNoVolumeControl);

    ASSERT_EQ(Create(twelve), 0);
    ASSERT_NE(m_handle, kNoVolumeControl);
    TouVolLev* w = Window();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->Device().ChannelCount(), 8);
    // Eight columns of 100 pixels plus 10 for the shadow strip make 810. The last column starts at
    // 700, below the 30 pixel title.
    EXPECT_EQ(w->size(), QSize(810, 250));
    EXPECT_EQ(w->findChildren<QSlider*>(QRegularExpression(QStringLiteral("^tbVolume"))).size(), 8);
    EXPECT_EQ(w->NameLabel(7)->text(), QStringLiteral("Канал 7"));
    EXPECT_EQ(w->NameLabel(7)->mapTo(w, QPoint(0, 0)), QPoint(700, 30));
    // Centred on the screen.
    EXPECT_EQ(w->pos(), QPoint((1024 - 810) / 2, (768 - 250) / 2));
}

TEST_F(VolumeWindow, ANoneHandleDoesNothingAndAnUnknownOneFails)
{
    // The none handle counts as success with nothing to do, while a handle that was never given
    // out is an error.
    EXPECT_EQ(ShowVolumeControl(kNoVolumeControl), 0);
    EXPECT_EQ(SetVolumeLevels(kNoVolumeControl, {kMic.Name, 0, 0}), 0);
    FreeVolumeControl(kNoVolumeControl);
    EXPECT_EQ(ShowVolumeControl(987654), -1);
    EXPECT_EQ(SetVolumeLevels(987654, {kMic.Name, 0, 0}), -1);
    FreeVolumeControl(987654);
    m_handle = kNoVolumeControl;
}

TEST_F(VolumeWindow, ColumnsShowNameSlidersAndDecibels)
{
    const TVolumeChannel stereo{QStringLiteral("Линия"), -30, 0, -10, 10};
    const QString name25 = QStringLiteral("Громкоговоритель зала №12");
    ASSERT_EQ(Create({kMic, kPhone, stereo, {name25, -44, 6, 0, 0}}), 0);
    TouVolLev* w = Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), QSize(410, 250));
    EXPECT_EQ(w->Title()->text(), QStringLiteral("Громкость"));
    EXPECT_TRUE(w->Title()->font().bold());
    EXPECT_EQ(w->Title()->height(), 30);
    EXPECT_EQ(w->NameLabel(3)->text(), name25.left(20));

    // The window has not been shown, so isVisible would be false for all its children. isHidden
    // tells which sliders were hidden on purpose. Without a balance slider the volume slider moves
    // up from 70 to 35.
    for (int channel : {0, 1, 3}) {
        SCOPED_TRACE(channel);
        EXPECT_TRUE(w->BalanceSlider(channel)->isHidden());
        EXPECT_EQ(w->VolumeSlider(channel)->geometry().top(), 35);
    }
    EXPECT_FALSE(w->BalanceSlider(2)->isHidden());
    EXPECT_EQ(w->BalanceSlider(2)->minimum(), -5);
    EXPECT_EQ(w->BalanceSlider(2)->maximum(), 5);
    EXPECT_EQ(w->VolumeSlider(2)->geometry().top(), 70);

    QSlider* mic = w->VolumeSlider(0);
    EXPECT_EQ(mic->minimum(), 0);
    EXPECT_EQ(mic->maximum(), 50);
    EXPECT_EQ(w->VolumeSliderPosition(0), 40);
    EXPECT_EQ(mic->geometry().width(), 35);
    EXPECT_EQ(mic->geometry().left(), (100 - 35) / 2); // centred in its column
    EXPECT_EQ(w->DbLabel(0)->text(), QStringLiteral("-34 дБ"));
    EXPECT_EQ(w->DbLabel(1)->text(), QStringLiteral("-35 дБ"));

    // The window's shape leaves out the corners that the shadow does not fill.
    const QRegion shape = w->mask();
    EXPECT_TRUE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(405, 5)));
    EXPECT_FALSE(shape.contains(QPoint(5, 245)));
    EXPECT_TRUE(shape.contains(QPoint(409, 249)));
}

TEST_F(VolumeWindow, AReportMovesTheSliderWithoutCallingBackAndTheUsersMoveCalls)
{
    ASSERT_EQ(Create({kMic, kPhone}), 0);
    TouVolLev* w = Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(SetVolumeLevels(m_handle, {kMic.Name, -40, 0}), 0);
    EXPECT_EQ(w->VolumeSliderPosition(0), 46);
    EXPECT_EQ(w->DbLabel(0)->text(), QStringLiteral("-40 дБ"));
    EXPECT_TRUE(m_calls.empty());

    w->show();
    w->VolumeSlider(1)->setFocus();
    // The step from 40 to 39 gives -44 + 517 / 50 = -34 after truncation, one decibel above the
    // start level of -35.
    QTest::keyClick(w->VolumeSlider(1), Qt::Key_Up); // towards the top: one step louder
    ASSERT_EQ(m_calls.size(), 1u);
    EXPECT_EQ(m_calls[0].handle, m_handle);
    EXPECT_EQ(m_calls[0].user, 1);
    EXPECT_EQ(m_calls[0].levels, (TVolumeLevel{kPhone.Name, -44 + (11 * 47) / 50, 0}));
    EXPECT_EQ(w->VolumeSliderPosition(1), 39);
    // Held: a report now waits.
    EXPECT_EQ(SetVolumeLevels(m_handle, {kPhone.Name, -44, 0}), 0);
    EXPECT_EQ(w->VolumeSliderPosition(1), 39);
    // Nothing in the test calls the hold check here: the window's own timer must apply the kept
    // report once the hold-off ends. The wait is far longer than that, so a slow machine does not
    // fail the test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->VolumeSliderPosition(1) == 50; }, 5000));
    EXPECT_EQ(m_calls.size(), 1u);
}

TEST_F(VolumeWindow, EscHidesTheWindowAndShowBringsItBack)
{
    ASSERT_EQ(Create({kMic}), 0);
    TouVolLev* w = Window();
    ASSERT_TRUE(w);
    EXPECT_EQ(ShowVolumeControl(m_handle), 0);
    EXPECT_TRUE(w->isVisible());
    // Esc hides it whichever control has the focus.
    for (QWidget* target : {static_cast<QWidget*>(w), static_cast<QWidget*>(w->VolumeSlider(0))}) {
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(ShowVolumeControl(m_handle), 0);
        EXPECT_TRUE(w->isVisible());
    }
    // Other keys still reach the slider.
    QTest::keyClick(w->VolumeSlider(0), Qt::Key_Down);
    EXPECT_EQ(w->VolumeSliderPosition(0), 41);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(VolumeWindow, KeysMoveTheVolumeSliderWithTheLoudestAtTheTop)
{
    // Position 0 is the loudest and 50 the quietest; the microphone starts at 40.
    const struct
    {
        Qt::Key key;
        int position;
    } cases[] = {{Qt::Key_Home, 0},  {Qt::Key_End, 50},    {Qt::Key_Up, 39},
                 {Qt::Key_Down, 41}, {Qt::Key_PageUp, 30}, {Qt::Key_PageDown, 50}};
    ASSERT_EQ(Create({kMic}), 0);
    TouVolLev* w = Window();
    ASSERT_TRUE(w);
    w->show();
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // The slider's own value runs against the position, value = 50 - position, so that Up and
        // Home lead to the loudest end. Setting it in each round makes every key start from 40; a
        // page step is 10.
        w->VolumeSlider(0)->setValue(50 - 40);
        ASSERT_EQ(w->VolumeSliderPosition(0), 40);
        QTest::keyClick(w->VolumeSlider(0), c.key);
        EXPECT_EQ(w->VolumeSliderPosition(0), c.position);
    }
}

TEST_F(VolumeWindow, ANarrowScreenScalesTheWholeWindow)
{
    // Has to come before Create, because the scale is taken from the screen when the window is
    // built.
    SetScreenSizeForTesting(QSize(800, 600));
    ASSERT_EQ(Create({kMic, kPhone}), 0);
    TouVolLev* w = Window();
    ASSERT_TRUE(w);
    EXPECT_DOUBLE_EQ(w->Scale(), 800.0 / 1024);
    // 210 x 250 at 800 / 1024.
    EXPECT_EQ(w->size(), QSize(164, 195));
    EXPECT_EQ(w->Title()->height(), 23);
    EXPECT_EQ(w->NameLabel(1)->mapTo(w, QPoint(0, 0)), QPoint(78, 23));
    // Only pixels are scaled. The slider range counts positions, and the decibel formulas depend
    // on its 50 steps.
    EXPECT_EQ(w->VolumeSlider(0)->maximum(), 50);
}

} // namespace
