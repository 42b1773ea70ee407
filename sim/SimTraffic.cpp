#include "SimTraffic.h"

#include <algorithm>

namespace talvsim {

SimTraffic::SimTraffic(int callsPerMinute, uint32_t seed) : m_random(seed), m_numbers(seed ^ 0x9E3779B9u)
{
    setRate(callsPerMinute);
}

void SimTraffic::setRate(int callsPerMinute)
{
    m_rate = std::clamp(callsPerMinute, 0, kMaxRate);
    if (m_rate == 0)
        m_credit = 0;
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
    for (auto it = m_calls.begin(); it != m_calls.end();) {
        ++it->elapsed;
        const bool here = std::find(present.begin(), present.end(), it->workstation) != present.end();
        if (!here || it->elapsed >= it->seconds) {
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
        if (!callOf(ws))
            idle.push_back(ws);
    std::vector<int32_t> lines = freeLines;
    // A line that ended this second rests until the next one, so every change is seen.
    for (const SimCall& c : step.ended)
        lines.erase(std::remove(lines.begin(), lines.end(), c.node), lines.end());
    while (m_credit >= 60 && !idle.empty() && !lines.empty()) {
        m_credit -= 60;
        const size_t who = std::uniform_int_distribution<size_t>(0, idle.size() - 1)(m_random);
        const size_t line = std::uniform_int_distribution<size_t>(0, lines.size() - 1)(m_random);
        SimCall call;
        call.workstation = idle[who];
        call.node = lines[line];
        call.seconds = std::uniform_int_distribution<int>(kShortest, kLongest)(m_random);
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
