/*
 * Sets up what one window test runs in: a temporary program directory, the program's units, the
 * program itself and, for simulator tests, a server in the same process. SetUp prepares paths and
 * units but starts no program. StartSimulator writes the port it obtained into zol.ini, so it has
 * to run before StartProgram, and LogIn builds on both. The waits on the program and its messages
 * poll through qWaitFor, which keeps the event loop turning for up to m_waitMs.
 */
#include "E2EFixture.h"

#include "FontUtils.h"
#include "Startup.h"
#include "Utilities.h"
#include "ZolProgram.h"
#include "fmMain.h"
#include "uLog.h"
#include "uProtocol.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <chrono>

QString Address(uint16_t port)
{
    return QStringLiteral("127.0.0.1:%1").arg(port);
}

QByteArray ServerSection(const QString& name)
{
    return "[Server]\r\nName=" + name.toUtf8() + "\r\n";
}

LoginReply Demo25()
{
    LoginReply r;
    r.Identifier = QStringLiteral("25");
    r.Password = QStringLiteral("25");
    r.KeepServer = true;
    return r;
}

void WriteFile(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(text);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so callers cannot tell a missing file from an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// ---- ProgramFixture

ProgramFixture::ProgramFixture(int waitMs, QSize screen) : m_waitMs(waitMs), m_screen(screen) {}

void ProgramFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    SetProgramFilePath(m_dir.filePath(QStringLiteral("zol")));
    SetScreenSizeForTesting(m_screen);
    InitializeUnits();
    TZOLForm::SetProcessEndHooks([this] { ++m_endedNow; }, [this] { ++m_quits; });
}

void ProgramFixture::TearDown()
{
    m_program.reset();
    m_login.reset();
    StopServers();
    FreeUniLog();
    FinalizeUnits();
    // The counting hooks capture this fixture, so they are cleared before it is destroyed.
    TZOLForm::SetProcessEndHooks({}, {});
    SetScreenSizeForTesting(std::nullopt);
    SetProgramFilePath(QString());
    ResetIdentity();
}

QString ProgramFixture::IniPath() const
{
    return m_dir.filePath(QStringLiteral("zol.ini"));
}

bool ProgramFixture::StartProgram(std::deque<LoginReply> replies)
{
    m_login = std::make_unique<LoginAnswerer>(std::move(replies));
    m_program = std::make_unique<TProgram>(m_dir.path());
    return m_program->Start();
}

TZOLForm& ProgramFixture::Main()
{
    // Usable only after StartProgram, because m_program is null until then.
    return *m_program->MainForm();
}

bool ProgramFixture::WaitRegistered()
{
    return QTest::qWaitFor([&] { return Main().Protocol().RegState() == rsRegistered; }, m_waitMs);
}

QByteArray ProgramFixture::LogText(const QStringList& nameFilters) const
{
    QByteArray all;
    QDirIterator it(m_dir.filePath(QStringLiteral("Logs")), nameFilters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

// ---- SimFixture

void SimFixture::StartSimulator(talvsim::SimConfig config, const QByteArray& iniTail)
{
    m_sim = std::make_unique<talvsim::SimServer>(std::move(config));
    m_port = m_sim->start();
    // Port 0 means the start failed; returning here leaves zol.ini unwritten.
    ASSERT_NE(m_port, 0);
    WriteIni(ServerSection(Address(m_port)) + iniTail);
}

void SimFixture::LogIn()
{
    ASSERT_TRUE(StartProgram());
    ASSERT_TRUE(WaitRegistered());
    const auto client = RegisteredClient();
    ASSERT_TRUE(client);
    m_client = client->id;
}

std::optional<talvsim::ClientInfo> SimFixture::RegisteredClient(const std::vector<int>& except)
{
    return m_sim->waitForClient(true, std::chrono::milliseconds(m_waitMs), except);
}

QList<QByteArray> SimFixture::Sent(uint8_t code) const
{
    QList<QByteArray> list;
    // Reads the link in m_client, which is 0 until LogIn stores an id. After a reconnect the test
    // must store the new id, or it keeps reading the old link.
    for (const talvsim::ReceivedMessage& m : m_sim->received(m_client))
        if (m.code == code)
            list << m.bytes;
    return list;
}

bool SimFixture::WaitSent(uint8_t code, qsizetype count)
{
    return QTest::qWaitFor([&] { return Sent(code).size() >= count; }, m_waitMs);
}

std::optional<talvsim::ReceivedMessage> SimFixture::WaitMessage(int client, uint8_t code, size_t skip)
{
    // Each poll rescans from index skip, which counts messages of every code, not just the wanted
    // one. The first match is kept, and a timeout returns nullopt.
    std::optional<talvsim::ReceivedMessage> found;
    (void)QTest::qWaitFor(
        [&] {
            const auto messages = m_sim->received(client);
            for (size_t i = skip; i < messages.size() && !found; ++i)
                if (messages[i].code == code)
                    found = messages[i];
            return found.has_value();
        },
        m_waitMs);
    return found;
}
