#include "Utilities.h"

#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <memory>
#include <unistd.h>

namespace {

std::mutex g_pathLock;
QString g_programFilePath;

QString executablePath()
{
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0)
        return QString();
    return QString::fromLocal8Bit(buffer, n);
}

uint32_t parsePart(QStringView part)
{
    bool ok = false;
    const long long value = part.trimmed().toLongLong(&ok);
    return ok ? static_cast<uint32_t>(value) : 0;
}

// Takes the text before the first '.' off the front of rest.
QStringView takePart(QStringView& rest)
{
    const qsizetype dot = rest.indexOf(u'.');
    QStringView part = dot < 0 ? rest : rest.left(dot);
    rest = dot < 0 ? QStringView() : rest.mid(dot + 1);
    return part;
}

} // namespace

QString VersionToText(uint32_t version)
{
    return QStringLiteral("%1.%2.%3").arg(version >> 24).arg((version >> 8) & 0xFFFF).arg(version & 0xFF);
}

uint32_t ParseVersion(QStringView text)
{
    QStringView rest = text;
    const uint32_t major = parsePart(takePart(rest));
    const uint32_t minor = rest.isEmpty() ? 0 : parsePart(takePart(rest));
    if (rest.isEmpty())
        return (major << 24) + (minor << 8);
    const uint32_t build = parsePart(takePart(rest));
    return (major << 24) + (minor << 8) + build;
}

QString ProgramFilePath()
{
    std::lock_guard lock(g_pathLock);
    if (g_programFilePath.isEmpty())
        g_programFilePath = executablePath();
    return g_programFilePath;
}

QString ProgramDir()
{
    const QString path = ProgramFilePath();
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral("./") : path.left(slash + 1);
}

QString ProgramFileName()
{
    const QString path = ProgramFilePath();
    return path.mid(path.lastIndexOf(u'/') + 1);
}

void SetProgramFilePath(const QString& path)
{
    std::lock_guard lock(g_pathLock);
    g_programFilePath = path.isEmpty() ? executablePath() : QFileInfo(path).absoluteFilePath();
}

QString ProgramPathWith(const QString& extension)
{
    return ProgramFilePath() + extension;
}

std::recursive_mutex& ServerInfoLock()
{
    static std::recursive_mutex lock;
    return lock;
}

void InitializeUtilities()
{
    ServerInfoLock();
    ProgramFilePath();
}
