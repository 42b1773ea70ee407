#pragma once

// What the tests of the real windows share: a program directory of their own, the program's units
// set up and torn down around each test, the program started with the demo account, and the
// simulated server in this process.
#include "ActiveRMTs.h"
#include "SimServer.h"
#include "UiDriver.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class TProgram;
class TZOLForm;

// "127.0.0.1:port", the form zol.ini and the login dialog show a server in.
QString Address(uint16_t port);
// The [Server] section of zol.ini naming the given server (or list of servers).
QByteArray ServerSection(const QString& name);
// The demo account 25 with password 25, keeping the server zol.ini offers.
LoginReply Demo25();

void WriteFile(const QString& path, const QByteArray& text);
QByteArray ReadFile(const QString& path);
QString Hex(const QByteArray& bytes);

// Each test gets its own program directory and screen size and a fresh set of the program's units;
// the test starts the program. The process-end hooks count instead of ending the process.
class ProgramFixture : public testing::Test
{
protected:
    // waitMs bounds the fixture's own waits.
    explicit ProgramFixture(int waitMs, QSize screen = QSize(1024, 768));

    void SetUp() override;
    void TearDown() override;
    // Stops the test's servers, after the program is gone and before its units are finalised.
    virtual void StopServers() {}

    QString IniPath() const;
    void WriteIni(const QByteArray& text) { WriteFile(IniPath(), text); }
    // Runs the program's start with the login replies given.
    bool StartProgram(std::deque<LoginReply> replies = {Demo25()});
    TZOLForm& Main();
    bool WaitRegistered();
    // Everything the program logged so far, from the files matching the filters (all when empty).
    QByteArray LogText(const QStringList& nameFilters = {}) const;

    const int m_waitMs;
    const QSize m_screen;
    QTemporaryDir m_dir;
    TActiveRMTsScope m_activeRMTs;
    std::unique_ptr<LoginAnswerer> m_login;
    std::unique_ptr<TProgram> m_program;
    int m_endedNow = 0;
    int m_quits = 0;
};

// The program against the simulator in this process, with the message dialogs answered and
// recorded.
class SimFixture : public ProgramFixture
{
protected:
    using ProgramFixture::ProgramFixture;

    // Starts the simulator and writes zol.ini naming it; iniTail follows the [Server] section.
    void StartSimulator(talvsim::SimConfig config = talvsim::SimConfig::demo(), const QByteArray& iniTail = {});
    // Logs in as 25 and waits until both the program and the simulator see the registration; the
    // simulator's client is kept in m_client.
    void LogIn();
    std::optional<talvsim::ClientInfo> RegisteredClient(const std::vector<int>& except = {});

    // The messages of a code the program sent on its current link, in order.
    QList<QByteArray> Sent(uint8_t code) const;
    bool WaitSent(uint8_t code, qsizetype count);
    // The simulator's own waits block the calling thread, which here is also the program's: this
    // keeps the program's events flowing while it waits for a message of the code from the client,
    // after the first `skip` messages.
    std::optional<talvsim::ReceivedMessage> WaitMessage(int client, uint8_t code, size_t skip = 0);

    DialogRecorder m_dialogs;
    std::unique_ptr<talvsim::SimServer> m_sim;
    uint16_t m_port = 0;
    int m_client = 0;
};
