/*
 * Keeps a call in a map by its serial from started() until ended() moves it to the finished list
 * and, with a file open, appends its line there. endAll() goes through ended() too, so those calls
 * reach the file in the same way.
 */
#include "SimCallLog.h"

#include <QDateTime>
#include <QFile>

namespace talvsim {

namespace {

QString iso(int64_t ms)
{
    // A negative time gives an empty field, so a call still going reads "3,12,<start>,,<caller>".
    return ms < 0 ? QString() : QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

} // namespace

SimCallLog::~SimCallLog()
{
    if (m_file)
        std::fclose(m_file);
}

bool SimCallLog::openFile(const QString& path)
{
    // Append mode keeps what the file already holds; each opening adds a header line after it.
    m_file = std::fopen(QFile::encodeName(path).constData(), "a");
    if (!m_file)
        return false;
    std::fputs((header() + u'\n').toUtf8().constData(), m_file);
    std::fflush(m_file);
    return true;
}

void SimCallLog::started(const SimCall& c, int64_t nowMs)
{
    m_going[c.serial] = Entry{c.workstation, c.node, nowMs, -1, c.caller};
}

void SimCallLog::ended(const SimCall& c, int64_t nowMs)
{
    const auto it = m_going.find(c.serial);
    // A serial that never started or has already ended is ignored.
    if (it == m_going.end())
        return;
    Entry e = it->second;
    m_going.erase(it);
    e.endMs = nowMs;
    m_done.push_back(e);
    if (m_file) {
        std::fputs((line(e) + u'\n').toUtf8().constData(), m_file);
        std::fflush(m_file);
    }
}

void SimCallLog::endAll(int64_t nowMs)
{
    // ended() erases from m_going, which would break a loop running over that map, so the serials
    // are copied out first. ended() reads nothing else of the call.
    std::vector<SimCall> going;
    for (const auto& [serial, e] : m_going) {
        SimCall c;
        c.serial = serial;
        going.push_back(c);
    }
    for (const SimCall& c : going)
        ended(c, nowMs);
}

std::vector<SimCallLog::Entry> SimCallLog::entries() const
{
    std::vector<Entry> all = m_done;
    for (const auto& [serial, e] : m_going)
        all.push_back(e);
    return all;
}

QString SimCallLog::header()
{
    return QStringLiteral("workstation,node,start,end,caller");
}

QString SimCallLog::line(const Entry& e)
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(e.workstation)
        .arg(e.node)
        .arg(iso(e.startMs), iso(e.endMs), QString::fromLatin1(e.caller));
}

} // namespace talvsim
