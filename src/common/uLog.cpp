#include "uLog.h"

#include "FileLocations.h"
#include "IniText.h"
#include "LogClient.h"
#include "RepeatedLog.h"
#include "Utilities.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

std::mutex g_clockLock;
LogClock g_clock;

std::mutex g_uniLogLock;
std::shared_ptr<tUniLog> g_uniLog;

QString quoted(const QString& literal)
{
    QString q = literal;
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

QString withPrefix(const QString& fileName, const QString& prefix)
{
    if (prefix.isEmpty())
        return fileName;
    const qsizetype slash = fileName.lastIndexOf(u'/');
    return fileName.left(slash + 1) + prefix + u'_' + fileName.mid(slash + 1);
}

} // namespace

void SetLogClock(LogClock clock)
{
    std::lock_guard lock(g_clockLock);
    g_clock = std::move(clock);
}

QDateTime LogNow()
{
    LogClock clock;
    {
        std::lock_guard lock(g_clockLock);
        clock = g_clock;
    }
    return clock ? clock() : QDateTime::currentDateTime();
}

QString FormatLogPattern(QStringView pattern, const QDateTime& when)
{
    const QDate date = when.date();
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        if (pattern[i] == u'"') {
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == u'"') {
                    if (i + 1 < pattern.size() && pattern[i + 1] == u'"') {
                        out += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += pattern[i++];
            }
        } else if (pattern.mid(i).startsWith(u"YYYY")) {
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (pattern.mid(i).startsWith(u"MM")) {
            out += two(date.month());
            i += 2;
        } else if (pattern.mid(i).startsWith(u"DD")) {
            out += two(date.day());
            i += 2;
        } else if (pattern.mid(i).startsWith(u"HH")) {
            out += two(when.time().hour());
            i += 2;
        } else {
            out += pattern[i++];
        }
    }
    return out;
}

QString MakeLogPattern(const QString& programDir, const QString& moduleFileName)
{
    return quoted(programDir + QStringLiteral("Logs/")) + QStringLiteral("YYYY_MM_DD/HH_") +
           quoted(moduleFileName + QStringLiteral(".log"));
}

double ToDayNumber(const QDateTime& when)
{
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    return double(when.date().toJulianDay() - epoch) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

// ---- tFileLog

tFileLog::tFileLog(const QString& fileName) : FileName(fileName) {}

QString tFileLog::GetFileName()
{
    return fileNameAt(LogNow());
}

QString tFileLog::fileNameAt(const QDateTime&)
{
    return FileName;
}

bool tFileLog::Write(const QString& text)
{
    return writeLine(text, QString(), true);
}

bool tFileLog::WriteTo(const QString& text, const QString& prefix)
{
    return writeLine(text, prefix, true);
}

bool tFileLog::WriteRaw(const QString& text)
{
    return writeLine(text, QString(), false);
}

bool tFileLog::WriteRawTo(const QString& text, const QString& prefix)
{
    return writeLine(text, prefix, false);
}

bool tFileLog::writeLine(const QString& text, const QString& prefix, bool stamped)
{
    std::lock_guard lock(m_lock);
    const QDateTime now = LogNow();
    const QString name = withPrefix(fileNameAt(now), prefix);
    if (name.isEmpty())
        return false;

    QByteArray line;
    if (stamped)
        line = now.time().toString(QStringLiteral("HH:mm:ss.zzz ")).toUtf8();
    line += text.toUtf8();
    line += "\r\n";
    if (line.size() > kMaxLogLineBytes)
        line.truncate(kMaxLogLineBytes);

    const int fd =
        ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, m_private ? 0600 : 0666);
    if (fd < 0)
        return false;
    const bool ok = writeAll(fd, line.constData(), line.size());
    return ::close(fd) == 0 && ok;
}

// ---- tTimeSeparatedFileLog

tTimeSeparatedFileLog::tTimeSeparatedFileLog(const QString& pattern) : Pattern(pattern) {}

QString tTimeSeparatedFileLog::fileNameAt(const QDateTime& when)
{
    const QString name = FormatLogPattern(Pattern, when);
    const QString dir = QFileInfo(name).path();
    FileName = (Private() ? MakePrivateDirectory(dir) : QDir().mkpath(dir)) ? name : QString();
    return FileName;
}

// ---- tUniLog

tUniLog::tUniLog(const QString& pattern, const QString& parameter, const QString& clientDirectory,
                 const QString& programFileName, const QString& moduleFileName)
    : tTimeSeparatedFileLog(pattern), m_programFileName(programFileName.toUtf8()),
      m_moduleFileName(moduleFileName.toUtf8())
{
    if (!parameter.isEmpty())
        loadClient(parameter, clientDirectory);
}

tUniLog::~tUniLog()
{
    if (m_finalize)
        m_finalize();
    unloadClient();
}

void tUniLog::loadClient(const QString& parameter, const QString& directory)
{
    m_library = ::dlopen(LOG_CLIENT_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!m_library && !directory.isEmpty()) {
        const QString path = QDir(directory).filePath(QStringLiteral(LOG_CLIENT_LIBRARY));
        m_library = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!m_library)
        return;
    m_initialize = reinterpret_cast<TLogClientInitialize>(::dlsym(m_library, LOG_CLIENT_INITIALIZE));
    m_finalize = reinterpret_cast<TLogClientFinalize>(::dlsym(m_library, LOG_CLIENT_FINALIZE));
    m_message = reinterpret_cast<TLogClientMessage>(::dlsym(m_library, LOG_CLIENT_MESSAGE));
    if (!m_initialize || !m_finalize || !m_message) {
        unloadClient();
        return;
    }
    ServerAccepted = m_initialize(parameter.toUtf8().constData(), 500);
}

void tUniLog::unloadClient()
{
    m_initialize = nullptr;
    m_finalize = nullptr;
    m_message = nullptr;
    if (m_library)
        ::dlclose(m_library);
    m_library = nullptr;
}

bool tUniLog::offer(double timestamp, const QString& prefix, const QString& text)
{
    if (!m_message)
        return false;
    ServerAccepted = m_message(timestamp, m_programFileName.constData(), m_moduleFileName.constData(),
                               prefix.toUtf8().constData(), text.toUtf8().constData());
    return ServerAccepted;
}

bool tUniLog::Write(const QString& text)
{
    return offer(ToDayNumber(LogNow()), QString(), text) || tTimeSeparatedFileLog::Write(text);
}

bool tUniLog::WriteTo(const QString& text, const QString& prefix)
{
    return offer(ToDayNumber(LogNow()), prefix, text) || tTimeSeparatedFileLog::WriteTo(text, prefix);
}

bool tUniLog::WriteRaw(const QString& text)
{
    return offer(0.0, QString(), text) || tTimeSeparatedFileLog::WriteRaw(text);
}

bool tUniLog::WriteRawTo(const QString& text, const QString& prefix)
{
    return offer(0.0, prefix, text) || tTimeSeparatedFileLog::WriteRawTo(text, prefix);
}

// ---- the program's log

void CreateUniLog()
{
    std::lock_guard lock(g_uniLogLock);
    if (g_uniLog)
        return;
    const QString module = ProgramFileName();
    if (module.isEmpty())
        return;
    QString parameter;
    const FileLocations locations = ProgramLocations();
    if (const std::optional<IniText> ini = IniText::load(locations.settingsFile))
        parameter = ini->value(u"Debug", module).value_or(QString());
    auto log =
        std::make_shared<tUniLog>(MakeLogPattern(locations.logDir, module), parameter, ProgramDir(), module, module);
    if (locations.installed) {
        log->SetPrivate(true);
        // Folders an earlier version made readable by every user are closed now; the day folders
        // inside them need not be.
        MakePrivateDirectory(locations.logDir, true);
        MakePrivateDirectory(locations.logDir + QStringLiteral("Logs"), true);
    }
    g_uniLog = std::move(log);
}

void FreeUniLog()
{
    // What a flood left counted is written before the log goes.
    ProgramRepeatedLog().Flush(true);
    std::shared_ptr<tUniLog> log;
    {
        std::lock_guard lock(g_uniLogLock);
        log.swap(g_uniLog);
    }
}

tUniLog* UniLog()
{
    std::lock_guard lock(g_uniLogLock);
    return g_uniLog.get();
}

bool LogMessage(const QString& text, const QString& prefix)
{
    std::shared_ptr<tUniLog> log;
    {
        std::lock_guard lock(g_uniLogLock);
        log = g_uniLog;
    }
    return log && log->WriteTo(text, prefix);
}
