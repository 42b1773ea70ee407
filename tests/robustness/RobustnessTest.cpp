// The program's windows, offscreen, against a server that misbehaves with valid messages in bulk:
// dialogs do not stack, memory stays bounded, presence queries go on being answered, the log stays
// small, a server that stops reading is dropped and found again, link failures are told.
#include "E2EFixture.h"
#include "MisbehavingPeer.h"

#include "ActiveRMTs.h"
#include "LoginDlg.h"
#include "UiDriver.h"
#include "ZolProgram.h"
#include "dveDialogs.h"
#include "fmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Bounds for waits that only have to end at all; the expected times are far shorter.
constexpr int kWaitMs = 20000;
// A server that reads nothing is dropped once the kernel's buffers and the send bound are full, or
// the bytes have stalled for seconds; what is checked is that it happens, in bounded memory.
constexpr int kDropWaitMs = 60000;
// What the program must answer within, while or after it is flooded.
constexpr int kPresenceAnswerMs = 2000;
constexpr int kRegisterAgainMs = 3000;
// Memory a flood may add, measured as resident memory: the receive ring is 1 MiB and the
// sanitizer's quarantine 4 MiB; the rest is fixed cost. One notification per message added tens of
// MiB within seconds, and gigabytes once the window fell behind.
constexpr long kFloodMemoryKiB = 16 * 1024;
// Toward a server that reads nothing: the send backlog bound and the block being written, 4 MiB each.
constexpr long kStalledMemoryKiB = 32 * 1024;
constexpr int kFloodMs = 10000;
constexpr int kPresenceEvery = 10000;
// The log after a flood of 100,000 messages: a few lines.
constexpr qint64 kLogBytes = 8 * 1024;

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out += char(uint8_t(v));
    return out;
}

const QByteArray kPresenceQuery = Bytes({13});

QList<TMessageForm*> OpenMessageForms()
{
    QList<TMessageForm*> forms;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TMessageForm*>(w); form && form->isVisible())
            forms << form;
    return forms;
}

class Robustness : public ProgramFixture
{
protected:
    Robustness() : ProgramFixture(kWaitMs) {}

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ProgramFixture::SetUp());
        m_peer = std::make_unique<MisbehavingPeer>();
    }
    void TearDown() override
    {
        // Dialogs still open belong to event loops that must end before the windows go.
        for (int i = 0; i < 10 && !OpenMessageForms().isEmpty(); ++i) {
            for (TMessageForm* form : OpenMessageForms())
                form->reject();
            QTest::qWait(50);
        }
        m_peer->StopFlood();
        ProgramFixture::TearDown();
    }
    void StopServers() override { m_peer.reset(); }

    void StartRegistered()
    {
        ASSERT_NO_FATAL_FAILURE(WriteIni(ServerSection(Address(m_peer->Port()))));
        ASSERT_TRUE(StartProgram());
        ASSERT_TRUE(WaitRegistered());
        ASSERT_TRUE(ExpectPresenceAnswered(kWaitMs));
    }

    // Sends a presence query and waits for its answer.
    bool ExpectPresenceAnswered(int withinMs)
    {
        const int before = m_peer->PresenceReplies();
        if (!m_peer->Send(kPresenceQuery))
            return false;
        return QTest::qWaitFor([&] { return m_peer->PresenceReplies() > before; }, withinMs);
    }

    std::unique_ptr<MisbehavingPeer> m_peer;
};

// Each of these used to open a modal dialog inside the reception of the next one, one level
// deeper per message, until the stack overflowed.
struct BurstCase
{
    const char* name;
    QByteArray message;
    int count;
};

void PrintTo(const BurstCase& c, std::ostream* os)
{
    *os << c.count << " x " << c.name;
}

class DialogBurst : public Robustness, public testing::WithParamInterface<BurstCase>
{
};

TEST_P(DialogBurst, OpensOneDialogAndTheProgramKeepsAnswering)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    QByteArray burst;
    for (int i = 0; i < GetParam().count; ++i)
        burst += MisbehavingPeer::Frame(GetParam().message);
    ASSERT_TRUE(m_peer->SendRaw(burst));

    // The dialog runs its own event loop: what is checked while it is open runs from a timer there.
    bool checked = false;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (checked || OpenMessageForms().isEmpty())
            return;
        checked = true;
        probe.stop();
        // The query comes after the whole burst: answered, everything before it has been handled.
        EXPECT_TRUE(ExpectPresenceAnswered(kPresenceAnswerMs));
        EXPECT_EQ(OpenMessageForms().size(), 1);
        EXPECT_EQ(FindLoginDialog(), nullptr) << "the login dialog follows only the closing of the refusal";
        EXPECT_EQ(m_login->Answered(), 1);
        m_peer->SetRegistrationAnswer(0);
        m_login->Push(Demo25());
        if (TMessageForm* form = OpenMessageForms().value(0))
            form->reject();
    });
    probe.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return checked && OpenMessageForms().isEmpty(); }, kWaitMs));

    // A refusal is followed by one login dialog and the registration it sends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main().Protocol().RegState() == rsRegistered; }, kWaitMs));
    EXPECT_LE(m_login->Answered(), 2);
    EXPECT_TRUE(ExpectPresenceAnswered(kWaitMs));
    EXPECT_TRUE(OpenMessageForms().isEmpty());
    EXPECT_TRUE(LogText().contains("were not shown: a dialog was already open")) << LogText().constData();
}

INSTANTIATE_TEST_SUITE_P(Messages, DialogBurst,
                         testing::Values(BurstCase{"short_control_replies", Bytes({127, 1, 0, 0, 0}), 20000},
                                         BurstCase{"registration_refusals", Bytes({101, 0xFF, 0xFF, 0xFF, 0xFF}), 300}),
                         [](const auto& info) { return std::string(info.param.name); });

// A sustained flood costs the receive ring and a constant, the window keeps answering, and
// the log gets a line or two however many messages were dropped.
struct FloodCase
{
    const char* name;
    QByteArray frame;
};

void PrintTo(const FloodCase& c, std::ostream* os)
{
    *os << c.name;
}

class Flood : public Robustness, public testing::WithParamInterface<FloodCase>
{
};

TEST_P(Flood, MemoryStaysBoundedAndPresenceIsAnswered)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    const qint64 logBefore = LogText().size();
    const long base = ResidentKiB();
    ASSERT_GT(base, 0);
    long peak = base;
    // Presence queries ride in the flood: a full ring drops some of them, not all.
    const int answeredBefore = m_peer->PresenceReplies();
    m_peer->StartFlood(GetParam().frame, kPresenceEvery);
    QTest::qWaitFor(
        [&] {
            peak = std::max(peak, ResidentKiB());
            return false;
        },
        kFloodMs);
    m_peer->StopFlood();
    const int answeredDuring = m_peer->PresenceReplies() - answeredBefore;
    RecordProperty("resident_growth_kib", int(peak - base));
    RecordProperty("frames_sent", std::to_string(m_peer->FloodSent()));
    RecordProperty("answered_during_flood", answeredDuring);
    EXPECT_GT(answeredDuring, 0) << "no presence query answered during the flood";
    EXPECT_TRUE(ExpectPresenceAnswered(kPresenceAnswerMs)) << "not answering after the flood";
    EXPECT_GE(m_peer->FloodSent(), 100000u) << "the flood was too small to show anything";
    EXPECT_LT(peak - base, kFloodMemoryKiB) << "grew from " << base << " KiB to " << peak << " KiB";
    EXPECT_LT(LogText().size() - logBefore, kLogBytes) << LogText().right(2000).constData();
}

INSTANTIATE_TEST_SUITE_P(Frames, Flood,
                         testing::Values(FloodCase{"empty_frames", QByteArray(4, '\0')},
                                         FloodCase{"unknown_code", MisbehavingPeer::Frame(QByteArray(1, char(200)) +
                                                                                          QByteArray(35, 'u'))}),
                         [](const auto& info) { return std::string(info.param.name); });

// A server that stops reading while it keeps asking for presence: the answers cannot pile up; the
// link is closed and the program registers again soon after the server reads again.
TEST_F(Robustness, AServerThatStopsReadingIsDroppedAndFoundAgain)
{
    ASSERT_NO_FATAL_FAILURE(StartRegistered());
    const long base = ResidentKiB();
    m_peer->PauseReading(true);
    m_peer->StartFlood(MisbehavingPeer::Frame(kPresenceQuery), 0);
    long peak = base;
    const bool dropped = QTest::qWaitFor(
        [&] {
            peak = std::max(peak, ResidentKiB());
            return Main().Protocol().RegState() != rsRegistered;
        },
        kDropWaitMs);
    m_peer->StopFlood();
    ASSERT_TRUE(dropped) << "still registered to a server that reads nothing";
    EXPECT_LT(peak - base, kStalledMemoryKiB) << "grew from " << base << " KiB to " << peak << " KiB";
    EXPECT_TRUE(LogText().contains("the server stopped reading")) << LogText().constData();

    const int registrations = m_peer->Registrations();
    m_peer->PauseReading(false);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return Main().Protocol().RegState() == rsRegistered && m_peer->Registrations() > registrations; },
        kRegisterAgainMs));
}

// A local address that cannot be bound: the link never comes up, and the user and the log are
// told why instead of nothing happening.
TEST_F(Robustness, ALocalAddressInUseIsLoggedAndShown)
{
    MisbehavingPeer busy; // its listening port is the local address asked for
    WriteIni(ServerSection(Address(busy.Port()) + u',' + Address(m_peer->Port())));
    ASSERT_TRUE(StartProgram());
    const QString expected = QStringLiteral("Нет связи с сервером: локальный адрес занят или недоступен");
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main().StatusPanelText(4) == expected; }, kWaitMs))
        << Main().StatusPanelText(4).toStdString();
    EXPECT_NE(Main().Protocol().RegState(), rsRegistered);
    EXPECT_TRUE(LogText().contains("the local address cannot be bound")) << LogText().constData();
}

} // namespace
