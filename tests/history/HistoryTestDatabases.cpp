/*
 * Creates and drops throwaway PostgreSQL databases on the server named by the environment, and
 * gives SQLite tests a file path inside a temporary folder. CREATE and DROP run over a short-lived
 * connection to the server's postgres database, because a database cannot be dropped from a
 * connection to itself and does not exist before it is created. A failed creation becomes the skip
 * reason; a successful one leaves the name that the destructor drops.
 */
#include "HistoryTestDatabases.h"

#include <QSqlError>
#include <QSqlQuery>
#include <atomic>
#include <unistd.h>

namespace {

bool adminExec(const THistoryDatabase& server, const QString& statement, QString* error)
{
    THistoryDatabase admin = server;
    admin.Name = QStringLiteral("postgres");
    const QString name = THistoryDatabase::UniqueConnectionName("test-admin");
    bool ok = false;
    {
        // The handle and the query end with this block, before the connection is closed by name:
        // Qt wants neither alive when a connection is removed.
        QSqlDatabase db = admin.Open(name, false, error);
        if (db.isOpen()) {
            QSqlQuery q(db);
            ok = q.exec(statement);
            if (!ok && error)
                *error = q.lastError().text();
        }
    }
    THistoryDatabase::CloseConnection(name);
    return ok;
}

} // namespace

const char* KindName(THistoryDatabase::Kind kind)
{
    return kind == THistoryDatabase::Kind::SQLite ? "SQLite" : "PostgreSQL";
}

std::optional<THistoryDatabase> TTestDatabase::PostgresServer(std::string* why)
{
    const QString host = qEnvironmentVariable("ZOL_TEST_PG_HOST");
    if (host.isEmpty()) {
        *why = "no test PostgreSQL server: ZOL_TEST_PG_HOST is not set (scripts/test starts one)";
        return std::nullopt;
    }
    THistoryDatabase pg;
    pg.Backend = THistoryDatabase::Kind::PostgreSQL;
    pg.Host = host;
    pg.Port = qEnvironmentVariableIntValue("ZOL_TEST_PG_PORT");
    pg.User = qEnvironmentVariable("ZOL_TEST_PG_USER");
    static std::atomic<int> counter{0};
    // The process id separates parallel test programs and the counter separates databases within
    // one: process 4711 gets zol_test_4711_1, then zol_test_4711_2.
    pg.Name = QStringLiteral("zol_test_%1_%2").arg(getpid()).arg(++counter);
    QString error;
    if (!adminExec(pg, QStringLiteral("CREATE DATABASE %1").arg(pg.Name), &error)) {
        *why = "the test PostgreSQL server does not answer: " + error.toStdString();
        return std::nullopt;
    }
    return pg;
}

TTestDatabase::TTestDatabase(THistoryDatabase::Kind kind)
{
    if (kind == THistoryDatabase::Kind::SQLite) {
        m_where.Backend = kind;
        m_where.File = m_dir.filePath(QStringLiteral("history/zol-history.sqlite3"));
        return;
    }
    const std::optional<THistoryDatabase> pg = PostgresServer(&m_skip);
    if (pg) {
        m_where = *pg;
        m_pgName = pg->Name;
    }
}

TTestDatabase::~TTestDatabase()
{
    // FORCE ends sessions still connected, which would otherwise make the drop fail.
    if (!m_pgName.isEmpty())
        adminExec(m_where, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_pgName), nullptr);
}
