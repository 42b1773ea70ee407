/*
 * Matches a number against typed text, as a plain substring search or, if the text holds a
 * wildcard, as a pattern over the whole number. The constructor settles which of the two applies,
 * and Matches follows it.
 */
#include "NumberPattern.h"

#include <utility>

namespace {

// Iterative matching with one point to go back to at the last `*`: linear in practice and never
// recursive, whatever the supervisor types.
bool WildcardMatch(const QString& pattern, const QString& text)
{
    qsizetype p = 0, t = 0, star = -1, resume = 0;
    while (t < text.size()) {
        if (p < pattern.size() && (pattern[p] == u'?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == u'*') {
            star = p++;
            resume = t;
        } else if (star >= 0) {
            p = star + 1;
            // The last star takes one more character and matching restarts behind it. For "*21" on
            // "2121", the pattern runs out after the first "21", and the retries reach the second.
            t = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*')
        ++p;
    return p == pattern.size();
}

} // namespace

TNumberPattern::TNumberPattern(QString pattern)
    : m_pattern(std::move(pattern)), m_wildcard(m_pattern.contains(u'*') || m_pattern.contains(u'?'))
{
}

bool TNumberPattern::Matches(const QString& number) const
{
    if (m_pattern.isEmpty())
        return number.isEmpty();
    if (!m_wildcard)
        return number.contains(m_pattern, Qt::CaseSensitive);
    return WildcardMatch(m_pattern, number);
}

bool TNumberPattern::IsValidText(const QString& text)
{
    // The limit of 128 keeps out digits of other scripts, which isDigit accepts. Empty text
    // passes.
    for (QChar c : text)
        if (!(c.isDigit() && c.unicode() < 128) && c != u'*' && c != u'?')
            return false;
    return true;
}
