// The simulated switch's answers to the headset's gain command.

#include "SimServer.h"
#include "SimTestClient.h"

#include "IntBytes.h"

#include <gtest/gtest.h>

#include <memory>

using namespace talvsim;

namespace {

const char* const kGainConfig = R"(
serverinfo: 0
presence: 0
churn: 0
account: 25, 25, 25, 200
node: 200, гарнитура
node: 10, СЛМ, исход, 0x21
)";

QByteArray TakeRequest(int32_t node, int32_t owner)
{
    QByteArray m(1, char(out::TakeRequest));
    m += IntBytes(node);
    m += char(1);
    m += IntBytes(owner) + IntBytes(0) + IntBytes(0) + IntBytes(18) + IntBytes(-1) + IntBytes(-1) + IntBytes(0);
    m += QByteArray(2, '\0');
    return m;
}

TEST(SimGain, OnlyAHeadsetTakesGainsAndTheSwitchConfirmsThem)
{
    QString error;
    auto config = SimConfig::parse(QString::fromUtf8(kGainConfig), &error);
    ASSERT_TRUE(config) << error.toStdString();
    SimServer server(*config);
    const uint16_t port = server.start();
    ASSERT_NE(port, 0);
    SimTestClient client(port);
    ASSERT_TRUE(client.waitConnected());
    const auto registration = client.registerAs(QStringLiteral("25"), QStringLiteral("25"));
    ASSERT_TRUE(registration);
    const int32_t workstation = ReadIntBytes(*registration, 2069);
    for (int32_t node : {10, 200}) {
        client.send(TakeRequest(node, workstation));
        const auto taken = client.next(in::TakeResult);
        ASSERT_TRUE(taken);
        ASSERT_EQ(taken->at(5), 1) << node;
    }

    // The trunk's gain command is ignored: the first answer is the headset's.
    const QByteArray gain = QByteArray("\x08\x0b", 2);
    client.send(gain + IntBytes(10) + QByteArray::fromHex("a9f07870"));
    client.send(gain + IntBytes(200) + QByteArray::fromHex("a9f07870"));
    EXPECT_EQ(client.next(in::HardwareMessage), QByteArray::fromHex("6d43c8000000"
                                                                    "00a9f07870"));
    EXPECT_EQ(server.nodeGains(200), (std::pair<uint16_t, uint16_t>{0xA9F0, 0x7870}));
    EXPECT_EQ(server.nodeGains(10), (std::pair<uint16_t, uint16_t>{0x8787, 0x7870}));
}

} // namespace
