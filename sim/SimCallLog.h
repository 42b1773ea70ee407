#pragma once

#include "SimTraffic.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <map>
#include <vector>

namespace talvsim {

// The simulator's own truth about the calls it made: which workstation held which line from
// when to when (wall clock, UTC). Tests compare a console's history with it. Each call is one
// line "workstation,node,start,end,caller" with ISO 8601 UTC times to the millisecond; a call
// still going has no end yet.
class SimCallLog
{
public:
    struct Entry
    {
        int32_t workstation = 0;
        int32_t node = -1;
        int64_t startMs = 0;
        int64_t endMs = -1; // -1: still going
        QByteArray caller;
    };

    ~SimCallLog();
    // Every call that ends from now on is also appended to the file at once.
    bool openFile(const QString& path);
    void started(const SimCall& c, int64_t nowMs);
    void ended(const SimCall& c, int64_t nowMs);
    // Calls going on end now (the switch forgot who held what).
    void endAll(int64_t nowMs);

    // Every call made so far, in the order they started; the ones going last.
    std::vector<Entry> entries() const;
    static QString header();
    static QString line(const Entry& e);

private:
    std::vector<Entry> m_done;
    std::map<uint64_t, Entry> m_going; // by the call's serial
    std::FILE* m_file = nullptr;
};

} // namespace talvsim
