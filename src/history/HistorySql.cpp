/*
 * Reads the SQL text embedded as Qt resources and prepares it for a connection. The namespace
 * functions find files by backend, name or version and return plain text without touching a
 * database. THistoryStatements turns such text into prepared queries and keeps them by name, so a
 * statement is read and prepared once until Clear.
 */
#include "HistorySql.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <algorithm>

namespace {

// The resources are built as an object library that every program linking the history takes
// whole, so nothing has to name them to make them present.
void ensureResources() {}

QString readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

namespace HistorySql {

QString Statement(const QString& backend, const QString& name)
{
    ensureResources();
    return readText(QStringLiteral(":/history/sql/%1/queries/%2.sql").arg(backend, name)).trimmed();
}

std::vector<int> Versions(const QString& backend)
{
    ensureResources();
    std::vector<int> versions;
    const QDir dir(QStringLiteral(":/history/sql/%1").arg(backend));
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        // Folders with other names, such as queries, fail the conversion and are left out.
        const int v = entry.toInt(&ok);
        if (ok && v > 0)
            versions.push_back(v);
    }
    // Sorted as numbers, since by name 10 would come before 2.
    std::sort(versions.begin(), versions.end());
    return versions;
}

std::vector<QString> Scripts(const QString& backend, int version)
{
    ensureResources();
    const QDir dir(QStringLiteral(":/history/sql/%1/%2").arg(backend).arg(version));
    // Name order is the order of execution, so the numbers in the file names need equal width.
    QStringList names = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    std::vector<QString> scripts;
    for (const QString& name : names)
        scripts.push_back(readText(dir.filePath(name)));
    return scripts;
}

std::vector<QString> SplitScript(const QString& script)
{
    std::vector<QString> statements;
    QString current;
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QStringLiteral("--")))
            continue;
        current += line + QLatin1Char('\n');
        // Only a semicolon at the end of a line closes a statement: "a; b;" on one line stays one
        // piece.
        if (trimmed.endsWith(QLatin1Char(';'))) {
            QString s = current.trimmed();
            s.chop(1);
            if (!s.trimmed().isEmpty())
                statements.push_back(s);
            current.clear();
        }
    }
    if (!current.trimmed().isEmpty())
        statements.push_back(current.trimmed());
    return statements;
}

} // namespace HistorySql

QSqlQuery* THistoryStatements::Get(const QString& name, QString* error)
{
    return Get(name, error, [&] { return HistorySql::Statement(m_backend, name); });
}

QSqlQuery* THistoryStatements::Get(const QString& name, QString* error, const std::function<QString()>& make)
{
    auto it = m_queries.find(name);
    if (it != m_queries.end())
        return &it->second;
    // A text that is empty or fails to prepare is not stored, so the next call tries again.
    const QString text = make();
    QSqlQuery q(m_db);
    if (text.isEmpty() || !q.prepare(text)) {
        if (error)
            *error = text.isEmpty() ? QStringLiteral("no statement %1").arg(name)
                                    : QStringLiteral("%1: %2").arg(name, q.lastError().text());
        return nullptr;
    }
    q.setForwardOnly(true);
    // Map nodes do not move, so the pointer survives later additions and ends with Clear or this
    // object.
    return &m_queries.emplace(name, std::move(q)).first->second;
}
