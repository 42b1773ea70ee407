#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <map>
#include <vector>

// The history's SQL lives in files shipped inside the program (resources under :/history/sql):
// per backend, the numbered folders of schema scripts (<backend>/<version>/setup_NNN_*.sql) and
// the statements the code runs, by name (<backend>/queries/<name>.sql).
namespace HistorySql {

// The text of a named statement; empty when there is none (a fault of the build).
QString Statement(const QString& backend, const QString& name);
// The schema versions the program knows for a backend, ascending.
std::vector<int> Versions(const QString& backend);
// The scripts that bring a database from version - 1 to version, in order; each script may
// hold several statements separated by ";" at a line end.
std::vector<QString> Scripts(const QString& backend, int version);
// A script's statements.
std::vector<QString> SplitScript(const QString& script);

} // namespace HistorySql

// Prepared statements of one connection, made on first use.
class THistoryStatements
{
public:
    THistoryStatements(QSqlDatabase db, QString backend) : m_db(std::move(db)), m_backend(std::move(backend)) {}

    // The prepared statement; its bound values are the caller's to set. Null when it cannot be
    // prepared (error says why).
    QSqlQuery* Get(const QString& name, QString* error);
    // A statement made from a file's text by the caller (text is asked for on first use only).
    QSqlQuery* Get(const QString& name, QString* error, const std::function<QString()>& text);
    void Clear() { m_queries.clear(); }
    QSqlDatabase& Database() { return m_db; }

private:
    QSqlDatabase m_db;
    QString m_backend;
    std::map<QString, QSqlQuery> m_queries;
};
