#include "SimTraffic.h"

#include <algorithm>

namespace talvsim {

SimTraffic::SimTraffic(int callsPerMinute, uint32_t seed)
    : m_random(seed), m_numbers(seed ^ 0x9E3779B9u), m_longs(seed ^ 0x5BD1E995u)
{
    setRate(callsPerMinute);
}

void SimTraffic::setRate(int callsPerMinute)
{
    m_rate = std::clamp(callsPerMinute, 0, kMaxRate);
    if (m_rate == 0)
        m_credit = 0;
}

void SimTraffic::setLongCalls(int percent)
{
    m_longPercent = std::clamp(percent, 0, 100);
}

void SimTraffic::forceCall(int32_t workstation, int seconds)
{
    seconds = std::max(1, seconds);
    for (SimCall& c : m_calls)
        if (c.workstation == workstation) {
            c.seconds = c.elapsed + seconds;
            return;
        }
    m_forced[workstation] = seconds;
}

void SimTraffic::rest(int32_t workstation, int seconds)
{
    m_forced.erase(workstation);
    m_restUntil[workstation] = m_second + std::max(0, seconds);
}

bool SimTraffic::resting(int32_t workstation) const
{
    const auto it = m_restUntil.find(workstation);
    return it != m_restUntil.end() && it->second > m_second;
}

const SimCall* SimTraffic::callOf(int32_t workstation) const
{
    for (const SimCall& c : m_calls)
        if (c.workstation == workstation)
            return &c;
    return nullptr;
}

SimTraffic::Step SimTraffic::tick(const std::vector<int32_t>& present, const std::vector<int32_t>& freeLines)
{
    Step step;
    ++m_second;
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        ++it->elapsed;
        const bool here = std::find(present.begin(), present.end(), it->workstation) != present.end();
        if (!here || it->elapsed >= it->seconds) {
            if (here && m_longPercent > 0 && std::uniform_int_distribution<int>(1, 100)(m_longs) <= m_longPercent)
                m_restUntil[it->workstation] =
                    m_second + std::uniform_int_distribution<int>(kRestShortest, kRestLongest)(m_longs);
            step.ended.push_back(*it);
            it = m_calls.erase(it);
        } else {
            ++it;
        }
    }
    // A steady rate: a call starts each time a whole call's share of the minute has gathered.
    m_credit += m_rate;
    std::vector<int32_t> idle;
    for (int32_t ws : present)
        if (!callOf(ws) && !resting(ws) && !m_forced.count(ws))
            idle.push_back(ws);
    std::vector<int32_t> lines = freeLines;
    // A line that ended this second rests until the next one, so every change is seen.
    for (const SimCall& c : step.ended)
        lines.erase(std::remove(lines.begin(), lines.end(), c.node), lines.end());
    // Forced calls first, on the lowest free line; a workstation not present keeps its turn.
    for (auto it = m_forced.begin(); it != m_forced.end() && !lines.empty();) {
        if (std::find(present.begin(), present.end(), it->first) == present.end() || callOf(it->first)) {
            ++it;
            continue;
        }
        SimCall call;
        call.workstation = it->first;
        call.node = *std::min_element(lines.begin(), lines.end());
        call.seconds = it->second;
        call.caller = QByteArray::number(std::uniform_int_distribution<int>(1000000, 9999999)(m_longs));
        call.dialled = QByteArray::number(std::uniform_int_distribution<int>(1000000, 9999999)(m_longs));
        call.serial = m_nextSerial++;
        lines.erase(std::remove(lines.begin(), lines.end(), call.node), lines.end());
        m_calls.push_back(call);
        step.started.push_back(call);
        it = m_forced.erase(it);
    }
    while (m_credit >= 60 && !idle.empty() && !lines.empty()) {
        m_credit -= 60;
        const size_t who = std::uniform_int_distribution<size_t>(0, idle.size() - 1)(m_random);
        const size_t line = std::uniform_int_distribution<size_t>(0, lines.size() - 1)(m_random);
        SimCall call;
        call.workstation = idle[who];
        call.node = lines[line];
        call.seconds = std::uniform_int_distribution<int>(kShortest, kLongest)(m_random);
        if (m_longPercent > 0 && std::uniform_int_distribution<int>(1, 100)(m_longs) <= m_longPercent)
            call.seconds = std::uniform_int_distribution<int>(kLongShortest, kLongLongest)(m_longs);
        call.caller = QByteArray::number(std::uniform_int_distribution<int>(1000000, 9999999)(m_random));
        // City numbers, or now and then a short service number.
        if (std::uniform_int_distribution<int>(0, 2)(m_numbers) == 0)
            call.dialled = "0" + QByteArray::number(std::uniform_int_distribution<int>(10, 99)(m_numbers));
        else
            call.dialled = QByteArray::number(std::uniform_int_distribution<int>(1000000, 9999999)(m_numbers));
        call.serial = m_nextSerial++;
        idle.erase(idle.begin() + std::ptrdiff_t(who));
        lines.erase(lines.begin() + std::ptrdiff_t(line));
        m_calls.push_back(call);
        step.started.push_back(call);
    }
    // Calls nobody was free to take do not pile up beyond one second's worth (at least one call).
    m_credit = std::min<int64_t>(m_credit, std::max(60, m_rate));
    return step;
}

std::vector<SimCall> SimTraffic::endCallsOf(int32_t workstation)
{
    std::vector<SimCall> ended;
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        if (it->workstation == workstation) {
            ended.push_back(*it);
            it = m_calls.erase(it);
        } else {
            ++it;
        }
    }
    return ended;
}

} // namespace talvsim
