// The headset's volume control against the simulated switch, offscreen: the sliders follow the
// headset's gain reports, a moved slider sends the switch its gain codes, reports within a
// second of the move do not pull the slider back, and the mixer command opens the adapter's window
// only when the adapter is chosen.
#include "E2EFixture.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "HeadsetVolume.h"
#include "SimServer.h"
#include "UiDriver.h"
#include "ZolProgram.h"
#include "fmMain.h"
#include "ouVolLev.h"
#include "uProtocol.h"

#include <QAction>
#include <QElapsedTimer>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '[' << bytes.toHex(' ').constData() << ']';
}
QT_END_NAMESPACE

namespace {

constexpr int kWaitMs = 10000;
constexpr int32_t kHeadset = 200; // account 25's headset in the demo

// The gain commands the simulator received from one client: hardware command 8, command 11.
std::vector<QByteArray> GainCommands(talvsim::SimServer& sim, int client)
{
    std::vector<QByteArray> found;
    for (const talvsim::ReceivedMessage& m : sim.received(client))
        if (m.bytes.size() >= 2 && uint8_t(m.bytes[0]) == 0x08 && uint8_t(m.bytes[1]) == 0x0B)
            found.push_back(m.bytes);
    return found;
}

class VolumeE2E : public SimFixture
{
protected:
    VolumeE2E() : SimFixture(kWaitMs) {}

    // Logs in as 25 with the given [Common] lines in zol.ini and waits until the headset is
    // held and its first gain report has reached the sliders.
    void StartLoggedIn(const QByteArray& common = {})
    {
        ASSERT_NO_FATAL_FAILURE(StartSimulator(talvsim::SimConfig::demo(),
                                               common.isEmpty() ? QByteArray() : "[Common]\r\n" + common + "\r\n"));
        ASSERT_NO_FATAL_FAILURE(LogIn());
        ASSERT_TRUE(Main().HeadsetVolume());
        m_window = VolumeControlWindow(Main().HeadsetVolume()->VolumeDevice());
        ASSERT_TRUE(m_window);
        // The simulated headset starts at 0 dB on both channels: (50 x -6) / -50 and
        // (50 x -3) / -47.
        ASSERT_TRUE(QTest::qWaitFor([&] { return BLK->IsMine(kHeadset) && Mic() == 6; }, kWaitMs)) << Mic();
        EXPECT_EQ(Phone(), 3);
    }

    QAction* Item(const char* name) { return Main().findChild<QAction*>(QLatin1String(name)); }
    int Mic() const { return m_window->VolumeSliderPosition(0); }
    int Phone() const { return m_window->VolumeSliderPosition(1); }

    TouVolLev* m_window = nullptr;
};

TEST_F(VolumeE2E, TheAdaptersSliderSendsItsGainAndTheConfirmationMovesNothingBack)
{
    // Any stored value but 0 stands for the adapter, and the menu shows the stored choice.
    StartLoggedIn("VolumeControlDevice=2");
    ASSERT_TRUE(Item("miBLK") && Item("miSoundCard"));
    EXPECT_TRUE(Item("miBLK")->isChecked());
    EXPECT_FALSE(Item("miSoundCard")->isChecked());

    int systemMixer = 0;
    Main().SetSystemMixerOpener([&] { ++systemMixer; });
    EXPECT_FALSE(m_window->isVisible());
    Item("miMixer")->trigger();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(systemMixer, 0);

    // The supervisor pulls the microphone to the top: 6 dB.
    QElapsedTimer sinceMove;
    sinceMove.start();
    m_window->VolumeSlider(0)->triggerAction(QAbstractSlider::SliderToMaximum);
    ASSERT_EQ(Mic(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !GainCommands(*m_sim, m_client).empty(); }, kWaitMs));
    EXPECT_EQ(GainCommands(*m_sim, m_client)[0], QByteArray::fromHex("080bc8000000a9f07870"));

    // The switch confirms with the new codes; a stale report of -20 dB follows within the second
    // after the move. The slider stays in the user's hand until the second is over, then takes
    // the last report, (50 x -26) / -50, and nothing more is sent.
    ASSERT_TRUE(QTest::qWaitFor([&] { return BLK->Node(kHeadset).MicGain == 0xA9F0; }, kWaitMs));
    ASSERT_TRUE(m_sim->inject(m_client, QByteArray::fromHex("6d43c800000000aab87870")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return BLK->Node(kHeadset).MicGain == 0xAAB8; }, kWaitMs));
    // A loaded machine may already be past the hold-off.
    if (sinceMove.elapsed() < 900) {
        EXPECT_EQ(Mic(), 0);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mic() == 26; }, kWaitMs)) << Mic();
    EXPECT_GE(sinceMove.elapsed(), 1000);
    EXPECT_EQ(Phone(), 3);
    EXPECT_EQ(GainCommands(*m_sim, m_client).size(), 1u);
    EXPECT_EQ(m_sim->nodeGains(kHeadset), (std::pair<uint16_t, uint16_t>{0xA9F0, 0x7870}));

    // Esc hides the window; the mixer command brings it back.
    QTest::keyClick(m_window->VolumeSlider(0), Qt::Key_Escape);
    EXPECT_FALSE(m_window->isVisible());
    Item("miMixer")->trigger();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_dialogs.Dialogs.isEmpty());
}

TEST_F(VolumeE2E, WithTheSoundCardTheMixerIsTheDesktopsAndReportsStillMoveTheSliders)
{
    StartLoggedIn();
    EXPECT_TRUE(Item("miSoundCard")->isChecked());
    int systemMixer = 0;
    Main().SetSystemMixerOpener([&] { ++systemMixer; });
    Item("miMixer")->trigger();
    EXPECT_EQ(systemMixer, 1);
    EXPECT_FALSE(m_window->isVisible());

    // The switch reports -20 dB on both channels: (50 x -26) / -50 and (50 x -23) / -47.
    ASSERT_TRUE(m_sim->inject(m_client, QByteArray::fromHex("6d43c800000000aab8aaa3")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Mic() == 26; }, kWaitMs)) << Mic();
    EXPECT_EQ(Phone(), 24);
    // Another node's report changes nothing here.
    ASSERT_TRUE(m_sim->inject(m_client, QByteArray::fromHex("6d43c900000000a9f01b10")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return BLK->Node(kHeadset + 1).MicGain == 0xA9F0; }, kWaitMs));
    EXPECT_EQ(Mic(), 26);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_TRUE(GainCommands(*m_sim, m_client).empty());

    // Choosing the adapter is stored at once, and the mixer command then opens its window.
    Item("miBLK")->trigger();
    EXPECT_TRUE(Item("miBLK")->isChecked());
    EXPECT_FALSE(Item("miSoundCard")->isChecked());
    EXPECT_TRUE(ReadFile(IniPath()).contains("VolumeControlDevice=1"));
    Item("miMixer")->trigger();
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(systemMixer, 1);
    Item("miSoundCard")->trigger();
    EXPECT_TRUE(ReadFile(IniPath()).contains("VolumeControlDevice=0"));
}

} // namespace
