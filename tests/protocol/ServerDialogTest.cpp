// Dialogs opened by server messages: each kind once while it is open, a bounded nesting, messages
// still handled while one is open, and what follows a dialog done after it closes.
#include "FakeProtocolHost.h"

#include "ActiveRMTs.h"
#include "BLK.h"
#include "IntBytes.h"
#include "ServerDialogGate.h"
#include "Utilities.h"
#include "Version.h"
#include "uProtocol.h"
#include "uTranslatorStrings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(uint8_t(v));
    return out;
}

const QByteArray kPresenceQuery = Bytes({13});

class ServerDialogs : public testing::Test
{
protected:
    void SetUp() override
    {
        InitMessageTable();
        InitializeVersion();
        ResetIdentity();
        m_previousBlk = ReplaceBLK(std::make_unique<TBLK>());
    }
    void TearDown() override
    {
        ReplaceBLK(std::move(m_previousBlk));
        ResetIdentity();
    }
    void dispatch(QByteArray payload) { m_protocol.DispatchServerMessage(payload); }
    int presenceReplies() const
    {
        int n = 0;
        for (const QByteArray& m : m_sent)
            n += !m.isEmpty() && uint8_t(m[0]) == 113;
        return n;
    }

    FakeProtocolHost m_host;
    QList<QByteArray> m_sent;
    TServerProtocol m_protocol{m_host, [this](QByteArrayView m) { m_sent << m.toByteArray(); }};
    TActiveRMTsScope m_rmts;
    std::unique_ptr<TBLK> m_previousBlk;
};

struct RepeatCase
{
    const char* name;
    QByteArray message;
};

void PrintTo(const RepeatCase& c, std::ostream* os)
{
    *os << c.name << " [" << c.message.toHex(' ').constData() << "]";
}

class RepeatedDialogMessage : public ServerDialogs, public testing::WithParamInterface<RepeatCase>
{
};

// While the dialog is open its event loop receives 1000 more of the same message and a presence
// query: the query is answered, no second dialog opens.
TEST_P(RepeatedDialogMessage, OpensOneDialogAndTheLinkKeepsAnswering)
{
    if (BLK)
        BLK->BlkLost = false;
    m_host.logins.push_back({QStringLiteral("25"), QStringLiteral("25"), QString()});
    int inside = 0;
    m_host.whileDialogOpen = [&] {
        if (inside++ > 0)
            return;
        for (int i = 0; i < 1000; ++i) {
            if (BLK)
                BLK->BlkLost = false; // every loss report would be a new one
            dispatch(GetParam().message);
        }
        dispatch(kPresenceQuery);
    };
    dispatch(GetParam().message);
    EXPECT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(presenceReplies(), 1);
    EXPECT_LE(m_host.loginOffered.size(), 1);

    // Closed: the next one opens its dialog again.
    if (BLK)
        BLK->BlkLost = false;
    m_host.whileDialogOpen = nullptr;
    dispatch(GetParam().message);
    EXPECT_EQ(m_host.dialogs.size(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RepeatedDialogMessage,
    testing::Values(RepeatCase{"short_control_reply", Bytes({127, 7, 0, 0, 0})},
                    RepeatCase{"control_held_elsewhere", Bytes({127, 7, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 40, 0, 0, 0})},
                    RepeatCase{"control_refused", Bytes({127, 7, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF})},
                    RepeatCase{"registration_refused", Bytes({101, 0xFF, 0xFF, 0xFF, 0xFF})},
                    RepeatCase{"switch_link_lost", Bytes({112, 0})},
                    RepeatCase{"server_version", Bytes({150, 0, 0, 0, 0, 0x7F})}),
    [](const auto& info) { return std::string(info.param.name); });

// Different kinds may open inside one another, but only so deep.
TEST_F(ServerDialogs, NestingIsBounded)
{
    const QList<QByteArray> kinds = {Bytes({127, 7, 0, 0, 0}), Bytes({127, 7, 0, 0, 0, 0xFD, 0xFF, 0xFF, 0xFF}),
                                     Bytes({150, 0, 0, 0, 0, 0x7F}), Bytes({112, 0})};
    BLK->BlkLost = false;
    qsizetype next = 1;
    m_host.whileDialogOpen = [&] {
        if (next < kinds.size())
            dispatch(kinds[next++]);
    };
    dispatch(kinds[0]);
    EXPECT_EQ(m_host.dialogs.size(), TServerDialogGate::kMaxNesting);
    EXPECT_EQ(next, kinds.size());
}

// Opened from the event loop after the message, and what the message asks after the dialog (the
// stop of control) comes after it, in that order.
TEST_F(ServerDialogs, ADialogOpensAfterTheMessageAndItsConsequencesFollowItsClosing)
{
    m_host.deferLater = true;
    SetControlledRMT(7);
    dispatch(Bytes({127, 7, 0, 0, 0}));
    dispatch(kPresenceQuery);
    EXPECT_TRUE(m_host.dialogs.isEmpty());
    EXPECT_EQ(m_sent.size(), 1) << "the presence query waits for nothing";

    m_host.whileDialogOpen = [&] { EXPECT_EQ(ControlledRMT(), 7) << "control stopped before the dialog closed"; };
    m_host.RunDeferred();
    ASSERT_EQ(m_host.dialogs.size(), 1);
    EXPECT_EQ(m_host.dialogs[0].text, QStringLiteral("ЗИРК этой версии не поддерживается сервером ДВЭ!"));
    ASSERT_EQ(m_sent.size(), 2);
    EXPECT_EQ(m_sent[1], Bytes({27, 0xF9, 0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(ControlledRMT(), -1);
}

// What is not shown is logged once, with its count, when the dialog closes.
TEST(ServerDialogGate, RepeatsAreCountedAndLoggedOnceWhenTheDialogCloses)
{
    QStringList log;
    TServerDialogGate gate([&](const QString& text) { log << text; });
    std::function<void()> close;
    std::deque<std::function<void()>> later;
    const auto defer = [&](std::function<void()> work) { later.push_back(std::move(work)); };
    int shown = 0;
    gate.Open(TServerDialog::ControlFailed, defer, [&] {
        ++shown;
        for (int i = 0; i < 20000; ++i)
            gate.Open(TServerDialog::ControlFailed, defer, [&] { ++shown; });
        EXPECT_TRUE(log.isEmpty());
    });
    for (int i = 0; i < 5; ++i)
        gate.Open(TServerDialog::ControlFailed, defer, [&] { ++shown; });
    ASSERT_EQ(later.size(), 1u);
    later.front()();
    later.pop_front();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(later.empty());
    EXPECT_FALSE(gate.IsOpen(TServerDialog::ControlFailed));
    EXPECT_EQ(log,
              QStringList{QStringLiteral(
                  "20005 server message(s) of the kind \"control failed\" were not shown: a dialog was already open")});
}

} // namespace
