#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace talvsim {

// One call an operator is on: the line it holds and for how long.
struct SimCall
{
    int32_t workstation = 0;
    int32_t node = -1;
    int seconds = 0; // planned length
    int elapsed = 0;
    QByteArray caller;   // the caller's number, for the operator's screen and the recording's name
    QByteArray dialled;  // the number the caller dialled
    uint64_t serial = 0; // tells one call from the next, also on the same line
};

// Call traffic of the simulated floor: at the rate asked for, a free operator takes a free line,
// holds it for a call of kShortest to kLongest seconds and gives it back. It only decides; the
// simulator owns the lines and tells the workstations.
class SimTraffic
{
public:
    static constexpr int kShortest = 20;
    static constexpr int kLongest = 120;
    static constexpr int kMaxRate = 6000; // calls a minute
    // A long call lasts kLongShortest to kLongLongest seconds; after a call, an operator rests
    // kRestShortest to kRestLongest seconds, each as often as the long-call percentage says.
    static constexpr int kLongShortest = 300;
    static constexpr int kLongLongest = 600;
    static constexpr int kRestShortest = 600;
    static constexpr int kRestLongest = 900;

    explicit SimTraffic(int callsPerMinute = 0, uint32_t seed = 2026);

    void setRate(int callsPerMinute);
    int rate() const { return m_rate; }
    // Percent of calls that run long and of calls after which the operator stays idle long.
    void setLongCalls(int percent);
    int longCalls() const { return m_longPercent; }
    // The workstation's call lasts `seconds` from now: its current one, or, when it is free, one
    // it takes at the next second on a free line (also without traffic).
    void forceCall(int32_t workstation, int seconds);
    // The workstation takes no new call for `seconds`.
    void rest(int32_t workstation, int seconds);
    bool resting(int32_t workstation) const;
    // Something to do even at rate 0: a forced call waiting or in progress.
    bool busy() const { return !m_calls.empty() || !m_forced.empty(); }
    const std::vector<SimCall>& calls() const { return m_calls; }
    const SimCall* callOf(int32_t workstation) const;

    struct Step
    {
        std::vector<SimCall> ended;
        std::vector<SimCall> started;
    };
    // One second. freeOperators: the present operator workstations that may take a call;
    // freeLines: the lines nobody holds. Calls of workstations no longer in present end at once.
    Step tick(const std::vector<int32_t>& present, const std::vector<int32_t>& freeLines);
    // Ends the calls of a workstation (it left); the lines it held.
    std::vector<SimCall> endCallsOf(int32_t workstation);
    // Forgets every call without ending it (the switch forgot who held what).
    void clear() { m_calls.clear(); }

private:
    int m_rate = 0;
    // Calls owed, in sixtieths of a call: whole numbers, so a slow rate never loses a call to
    // rounding.
    int64_t m_credit = 0;
    std::mt19937 m_random;
    // Numbers dialled come from their own sequence, so that who takes which line for how long
    // stays what it was for a given seed.
    std::mt19937 m_numbers;
    uint64_t m_nextSerial = 1;
    std::vector<SimCall> m_calls;
    // Long calls and rests draw from a sequence of their own, so without them the floor's calls
    // stay what they were for a given seed.
    int m_longPercent = 0;
    std::mt19937 m_longs;
    int64_t m_second = 0;
    std::map<int32_t, int64_t> m_restUntil; // workstation -> the second it may take calls again
    std::map<int32_t, int> m_forced;        // workstation -> seconds of the call it is to take

};

} // namespace talvsim
