/*
 * Turns the text values of the history settings into a configuration that names a local SQLite
 * file in every case and a PostgreSQL database only when the driver is QPSQL.
 */
#include "HistorySettings.h"

#include <QDir>

THistorySettings THistorySettings::Read(const std::function<QString(const QString& key)>& value, const QString& dataDir)
{
    THistorySettings s;
    // A missing or blank key gives the default.
    const auto text = [&](const char* key, const QString& def) {
        const QString v = value(QString::fromLatin1(key)).trimmed();
        return v.isEmpty() ? def : v;
    };
    // Text that is no integer, such as 30d, gives the default rather than 0 or 30.
    const auto number = [&](const char* key, int def) {
        bool ok = false;
        const int v = value(QString::fromLatin1(key)).trimmed().toInt(&ok);
        return ok ? v : def;
    };
    QString file = text("Database", QStringLiteral("zol-history.sqlite3"));
    if (QDir::isRelativePath(file))
        file = QDir(dataDir).filePath(file);
    s.Local.Backend = THistoryDatabase::Kind::SQLite;
    s.Local.File = QDir::cleanPath(file);
    // A negative number such as -5 becomes 0, which keeps everything.
    s.KeepDays = std::max(0, number("KeepDays", kDefaultKeepDays));
    s.PasswordIgnored = !value(QStringLiteral("Password")).isNull();
    if (text("Driver", QStringLiteral("QSQLITE")).compare(QStringLiteral("QPSQL"), Qt::CaseInsensitive) == 0) {
        THistoryDatabase pg;
        pg.Backend = THistoryDatabase::Kind::PostgreSQL;
        pg.Host = text("Host", QString());
        pg.Port = number("Port", 5432);
        pg.Name = text("Name", QStringLiteral("zol"));
        pg.User = text("User", QString());
        s.Shared = pg;
    }
    return s;
}
