#pragma once

#include <QString>

// A telephone number as the supervisor types it into a number criterion: digits with the usual
// wildcards, `*` for any run of characters and `?` for exactly one. Without a wildcard the number
// is looked for anywhere in the recording's number (so "32" finds 5321); with one the pattern
// covers the whole number ("32*" finds only numbers beginning 32). An empty pattern matches only
// an empty number, as the criterion always has.
class TNumberPattern
{
public:
    explicit TNumberPattern(QString pattern);

    bool Matches(const QString& number) const;
    bool HasWildcard() const { return m_wildcard; }
    // Digits, `*` and `?` only: what the criterion's box lets through.
    static bool IsValidText(const QString& text);

private:
    QString m_pattern;
    bool m_wildcard = false;
};
