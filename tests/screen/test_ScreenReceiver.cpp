// The screen receiver's link handling, without a screen server.
#include "uReceiveBmp.h"

#include <QObject>
#include <gtest/gtest.h>

TEST(ScreenReceiver, SwitchingOffDropsALinkThatIsStillConnecting)
{
    QObject context;
    tScreenReceiver receiver(&context);
    receiver.start();
    // A peer that never answers (a port nobody listens on behind an address that is not
    // routed): the link stays in its connecting phase, or fails, but never comes up.
    receiver.SetConnectionParams(QStringLiteral("0.0.0.0:0,192.0.2.1:25001"));
    receiver.SetActive(true);
    EXPECT_TRUE(receiver.HasClient());
    EXPECT_FALSE(receiver.Active());
    EXPECT_EQ(receiver.State(), tScreenReceiver::LinkState::Connecting);
    receiver.SetActive(false);
    EXPECT_FALSE(receiver.HasClient());
    EXPECT_EQ(receiver.State(), tScreenReceiver::LinkState::None);
}
