#pragma once

#include "HistoryDatabase.h"

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <string>

// A fresh, empty history database of either backend for one test. PostgreSQL is the private
// server scripts/test starts (ZOL_TEST_PG_HOST, ZOL_TEST_PG_PORT, ZOL_TEST_PG_USER); without
// it the PostgreSQL cases skip and say why.
class TTestDatabase
{
public:
    explicit TTestDatabase(THistoryDatabase::Kind kind);
    ~TTestDatabase();

    // Empty when the database is ready; else why it is not (the test skips with it).
    const std::string& SkipReason() const { return m_skip; }
    const THistoryDatabase& Where() const { return m_where; }
    // A folder for files of the test (the SQLite file lies in it).
    QString Folder() const { return m_dir.path(); }
    // A second fresh database of the same server (two consoles' local files, or a second site).
    static std::optional<THistoryDatabase> PostgresServer(std::string* why);

private:
    QTemporaryDir m_dir;
    THistoryDatabase m_where;
    std::string m_skip;
    QString m_pgName;
};

const char* KindName(THistoryDatabase::Kind kind);
