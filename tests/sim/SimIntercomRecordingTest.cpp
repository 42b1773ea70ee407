// The simulated operators on the intercom (answering, refusing, ignoring, calling on their own)
// and the recordings the simulated switch writes, driven through the real transport library.

#include "SimServer.h"
#include "SimTestClient.h"

#include "IntBytes.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace talvsim;
using namespace std::chrono_literals;

namespace {

const char* const kConfig = R"(
serverinfo: 0
answer: 0
conversation: 1, 1
account: 25, 25, 25, 200
account: 26, 26, 26, 201
operator: 1, 101, "Иванова Анна", headset=100
operator: 2, 102, "Петрова Мария", refuse
operator: 3, 103, "Сидорова Елена", ignore
operator: 4, 104, "Кузнецова Ольга", nointercom
node: 100, гарнитура
node: 200, гарнитура
node: 201, гарнитура
)";

class SimIntercomRecording : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_archive.isValid());
        QString error;
        auto config = SimConfig::parse(
            QString::fromUtf8(kConfig) + QStringLiteral("archive: \"%1\"\n").arg(m_archive.path()), &error);
        ASSERT_TRUE(config) << error.toStdString();
        m_server = std::make_unique<SimServer>(*config);
        m_port = m_server->start();
        ASSERT_NE(m_port, 0);
    }

    std::unique_ptr<SimTestClient> registered(const QString& login)
    {
        auto client = std::make_unique<SimTestClient>(m_port);
        EXPECT_TRUE(client->waitConnected());
        auto result = client->registerAs(login, login);
        EXPECT_TRUE(result && ReadIntBytes(*result, 1) == 0);
        return client;
    }

    // The simulator's one-second tick, n times, without waiting for the clock.
    void ticks(int n)
    {
        m_server->withCore([n](SimCore& core) {
            for (int i = 0; i < n; ++i)
                core.tick();
        });
    }

    QTemporaryDir m_archive;
    std::unique_ptr<SimServer> m_server;
    uint16_t m_port = 0;
};

TEST_F(SimIntercomRecording, OperatorsAnswerRefuseOrIgnoreAsConfigured)
{
    auto client = registered(QStringLiteral("25"));
    client->send(QByteArray::fromHex("1c0101"));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, -1));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, 1)); // answered at once
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, 60));
    client->send(QByteArray::fromHex("1c0300"));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, 0));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, 0));

    client->send(QByteArray::fromHex("1c0102"));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, -2));
    ticks(2);
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, 0)) << "the call is turned away";

    client->send(QByteArray::fromHex("1c0103"));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, -3));
    ticks(10);
    EXPECT_FALSE(client->next(in::IntercomState, 300ms)) << "an ignored call keeps ringing";
}

TEST_F(SimIntercomRecording, AnOperatorCallsTheFirstFreeSupervisorAndGivesUpUnanswered)
{
    auto client = registered(QStringLiteral("25"));
    bool called = false;
    m_server->withCore([&](SimCore& core) {
        EXPECT_FALSE(core.operatorCalls(4)) << "no intercom there";
        EXPECT_FALSE(core.operatorCalls(9)) << "no such workstation";
        EXPECT_FALSE(core.operatorCalls(1, 61)) << "no such supervisor";
        called = core.operatorCalls(1);
    });
    ASSERT_TRUE(called);
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, -60));
    ticks(SimCore::kOperatorCallGiveUpSeconds);
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, 0));

    // Answered, the call is not given up later. The end the supervisor's program sends before
    // every intercom command does not turn the caller away.
    m_server->withCore([&](SimCore& core) { called = core.operatorCalls(1, 60); });
    ASSERT_TRUE(called);
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, -60));
    client->send(QByteArray::fromHex("1c0300"));
    client->send(QByteArray::fromHex("1c0201"));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(1, 60));
    EXPECT_EQ(client->next(in::IntercomState), makeIntercomState(60, 1));
    ticks(SimCore::kOperatorCallGiveUpSeconds + 1);
    EXPECT_FALSE(client->next(in::IntercomState, 300ms));
}

TEST_F(SimIntercomRecording, OperatorsCallNowAndThenOnTheirOwnWhenConfigured)
{
    QString error;
    auto config = SimConfig::parse(QString::fromUtf8(kConfig) + QStringLiteral("calls: 5\n"), &error);
    ASSERT_TRUE(config) << error.toStdString();
    m_server = std::make_unique<SimServer>(*config);
    m_port = m_server->start();
    auto client = registered(QStringLiteral("25"));
    ticks(5);
    const auto state = client->next(in::IntercomState);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->size(), 3);
    EXPECT_EQ(int8_t(state->at(2)), -60) << "an operator calls the supervisor";
}

TEST_F(SimIntercomRecording, RecordingFollowsTheRequestsAndFillsTheArchive)
{
    auto client = registered(QStringLiteral("25"));
    client->send(QByteArray::fromHex("1d01000000"));
    auto list = client->next(in::ActiveWorkstations);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->at(1 + 115), 1) << "workstation 1, the first record, is recorded";
    ticks(3);
    const QStringList files = QDir(m_archive.path()).entryList({QStringLiteral("*.wav")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files)
        EXPECT_TRUE(f.startsWith(QStringLiteral("101_"))) << f.toStdString();

    client->send(QByteArray::fromHex("1dffffffff"));
    list = client->next(in::ActiveWorkstations);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->at(1 + 115), 0);
    ticks(1);
    const qsizetype after = QDir(m_archive.path()).entryList({QStringLiteral("*.wav")}, QDir::Files).size();
    ticks(5);
    EXPECT_EQ(QDir(m_archive.path()).entryList({QStringLiteral("*.wav")}, QDir::Files).size(), after);
}

} // namespace
