// The main window's side: the gain command for a moved slider and the levels of the headset's
// gain report, against a node table of the test's own.
#include "HeadsetGains.h"
#include "BLK.h"

#include <gtest/gtest.h>

#include "VolumeTestSupport.h"

#include <memory>
#include <vector>

namespace {

// Expected commands are written as hex text so that each field can be read off the case table.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

// Each test runs against a fresh node table. ReplaceBLK hands back the table it displaced, and
// TearDown puts that one back, so the nodes set here do not leak into other tests.
class HeadsetGains : public testing::Test
{
protected:
    void SetUp() override { m_previous = ReplaceBLK(std::make_unique<TBLK>()); }
    void TearDown() override { ReplaceBLK(std::move(m_previous)); }

    // Node -1 stands for no headset and is not a valid index, so the gains are written only for a
    // real node.
    void SetHeadset(int32_t node, uint16_t mic, uint16_t phone)
    {
        BLK->HeadsetNode = node;
        if (node >= 0) {
            BLK->Node(node).MicGain = mic;
            BLK->Node(node).PhoneGain = phone;
        }
    }

    std::unique_ptr<TBLK> m_previous;
    std::vector<QByteArray> m_sent;
    std::vector<TVolumeLevel> m_shown;
    // Declared after the two vectors that its callbacks append to, so both exist before it is
    // built and outlive it.
    THeadsetGains m_gains{[this](const QByteArray& m) { m_sent.push_back(m); },
                          [this](const TVolumeLevel& l) { m_shown.push_back(l); }};
};

TEST_F(HeadsetGains, AMovedSliderSendsItsGainWithTheOtherUnchanged)
{
    // After the first two bytes a command holds the node as 32 bits, low byte first (7679 = 0x1DFF
    // gives ff1d0000), then the microphone code and the telephone code, each high byte first. With
    // no headset the node goes out as ffffffff and the unmoved gain as 0000.
    struct Case
    {
        const char* name;
        int32_t headset;
        TVolumeLevel levels;
        QByteArray command;
    } cases[] = {
        {"microphone at the top", 200, {QStringLiteral("Микрофон"), 6, 0}, Hex("080bc8000000a9f01234")},
        {"microphone at the bottom", 200, {QStringLiteral("Микрофон"), -44, 0}, Hex("080bc8000000aaf81234")},
        {"telephone at 0 dB", 200, {QStringLiteral("Телефон"), 0, 0}, Hex("080bc8000000abcd7870")},
        {"telephone at -20 dB", 7679, {QStringLiteral("Телефон"), -20, 0}, Hex("080bff1d0000abcdaaa3")},
        {"no headset node", -1, {QStringLiteral("Микрофон"), -6, 0}, Hex("080bffffffff19f90000")},
        {"no headset node, telephone", -1, {QStringLiteral("Телефон"), 3, 0}, Hex("080bffffffff00001b10")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two stored codes differ, so a command that swapped them or overwrote the unmoved one
        // would not match.
        SetHeadset(c.headset, 0xABCD, 0x1234);
        m_sent.clear();
        m_gains.SendSpeechGain(1, c.levels);
        EXPECT_EQ(m_sent, std::vector<QByteArray>{c.command});
    }
}

TEST_F(HeadsetGains, OnlyItsOwnChannelsAndUserValueSendAnything)
{
    SetHeadset(200, 0, 0);
    m_gains.SendSpeechGain(1, {QStringLiteral("Громкость"), 0, 0});
    m_gains.SendSpeechGain(1, {QString(), 0, 0});
    m_gains.SendSpeechGain(0, {QStringLiteral("Микрофон"), 0, 0});
    m_gains.SendSpeechGain(2, {QStringLiteral("Телефон"), 0, 0});
    EXPECT_TRUE(m_sent.empty());
}

TEST_F(HeadsetGains, TheHeadsetsGainReportIsShownAsDecibels)
{
    SetHeadset(200, 0, 0);
    m_gains.SendNodeGains(200, 0, 0xA9F0, 0x1B10);
    const std::vector<TVolumeLevel> expected{{QStringLiteral("Микрофон"), 6, 0}, {QStringLiteral("Телефон"), 3, 0}};
    EXPECT_EQ(m_shown, expected);

    // Another node's report, or one while there is no headset node, shows nothing.
    m_shown.clear();
    m_gains.SendNodeGains(201, 0, 0xA9F0, 0x1B10);
    // Here the reported node equals the stored -1, so matching the numbers is not enough: a
    // negative headset node has to be refused as well.
    SetHeadset(-1, 0, 0);
    m_gains.SendNodeGains(-1, 0, 0xA9F0, 0x1B10);
    EXPECT_TRUE(m_shown.empty());
}

} // namespace
