#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>
#include <functional>
#include <mutex>

// The program-wide diagnostic log. Returns false when there is no log or the write failed.
// Safe from any thread.
bool LogMessage(const QString& text, const QString& prefix = QString());

// The log's clock (local date and time). Tests replace it to cross an hour or midnight; an
// empty function restores the system clock.
using LogClock = std::function<QDateTime()>;
void SetLogClock(LogClock clock);
QDateTime LogNow();

// A line is cut after this many bytes (its line end is lost with the rest).
constexpr qsizetype kMaxLogLineBytes = 8191;

class tCustomLog
{
public:
    tCustomLog() = default;
    tCustomLog(const tCustomLog&) = delete;
    tCustomLog& operator=(const tCustomLog&) = delete;
    virtual ~tCustomLog() = default;

    virtual bool Write(const QString& text) = 0;

protected:
    // Serialises the file writes of one log object, from naming the file to closing it.
    std::recursive_mutex m_lock;
};

// Lines go to FileName, opened and closed for every line so each one is on disk when the call
// returns. Write/WriteTo put "HH:NN:SS.ZZZ " in front; the raw forms write the text alone.
// A non-empty prefix writes to "<dir>/<prefix>_<name>" beside the file.
class tFileLog : public tCustomLog
{
public:
    explicit tFileLog(const QString& fileName = QString());

    bool Write(const QString& text) override;
    virtual QString GetFileName();
    virtual bool WriteTo(const QString& text, const QString& prefix);
    virtual bool WriteRaw(const QString& text);
    virtual bool WriteRawTo(const QString& text, const QString& prefix);

    QString FileName;

    // Private: files are made readable by the user alone (0600) and, for the time-separated log,
    // the folders it makes 0700. Off by default (0666 and 0777 less the umask).
    void SetPrivate(bool on) { m_private = on; }
    bool Private() const { return m_private; }

protected:
    // The file for a line written at `when`; one clock reading names the file and stamps the
    // line, so a line never lands in the file of the hour before its own stamp.
    virtual QString fileNameAt(const QDateTime& when);
    bool writeLine(const QString& text, const QString& prefix, bool stamped);

private:
    bool m_private = false;
};

// The file name comes from Pattern and the current date and time. In the pattern the fields
// YYYY, MM, DD and HH are replaced; everything else, and all text in double quotes ("" for one
// quote), is literal. The file's directory is created on demand.
class tTimeSeparatedFileLog : public tFileLog
{
public:
    explicit tTimeSeparatedFileLog(const QString& pattern);

    QString Pattern;

protected:
    QString fileNameAt(const QDateTime& when) override;
};

// The file log with an optional log server client in front of it: a line the client takes does
// not go to the file; a line it refuses, or every line when no client is loaded, does.
class tUniLog : public tTimeSeparatedFileLog
{
public:
    // A non-empty parameter loads libLogClient.so through the system's library search, then
    // from clientDirectory.
    tUniLog(const QString& pattern, const QString& parameter, const QString& clientDirectory,
            const QString& programFileName, const QString& moduleFileName);
    ~tUniLog() override;

    bool Write(const QString& text) override;
    bool WriteTo(const QString& text, const QString& prefix) override;
    bool WriteRaw(const QString& text) override;
    bool WriteRawTo(const QString& text, const QString& prefix) override;

    bool ClientLoaded() const { return m_message != nullptr; }
    // The result of the last call into the client; lines may come from several threads.
    std::atomic<bool> ServerAccepted{false};

private:
    void loadClient(const QString& parameter, const QString& directory);
    void unloadClient();
    bool offer(double timestamp, const QString& prefix, const QString& text);

    void* m_library = nullptr;
    bool (*m_initialize)(const char*, int32_t) = nullptr;
    void (*m_finalize)() = nullptr;
    bool (*m_message)(double, const char*, const char*, const char*, const char*) = nullptr;
    QByteArray m_programFileName;
    QByteArray m_moduleFileName;
};

// Formats a tTimeSeparatedFileLog pattern.
QString FormatLogPattern(QStringView pattern, const QDateTime& when);
// The pattern of "<dir>Logs/YYYY_MM_DD/HH_<module>.log" with dir and module kept literal.
QString MakeLogPattern(const QString& programDir, const QString& moduleFileName);
// Days since 30.12.1899 with the time of day as the fraction.
double ToDayNumber(const QDateTime& when);

// The program's log: in the log folder of ProgramLocations, named after the program file, with
// the client parameter from [Debug] <module name> of the settings file. Installed, the log is
// private to the user (folders 0700, files 0600): its lines name operators and servers. Without
// effect when it exists; a failure leaves the program without a log. FreeUniLog finalises the
// client.
void CreateUniLog();
void FreeUniLog();
tUniLog* UniLog();
