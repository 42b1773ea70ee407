/*
 * Turns comma-separated text into a list in a single forward scan and builds such text from a
 * list. Joining quotes whatever the scan would otherwise cut, trim or drop, so split gives joined
 * items back unchanged.
 */
#include "CommaText.h"

namespace commatext {
namespace {

// Leaves out NUL on purpose: outside quotes a NUL ends the scan instead of being skipped.
bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= ' ';
}

bool needsQuotes(const QString& item)
{
    // Unquoted, a lone empty item would join to empty text, which split reads as no items at all.
    if (item.isEmpty())
        return true;
    for (QChar c : item)
        if (c.unicode() <= ' ' || c == u',' || c == u'"')
            return true;
    return false;
}

} // namespace

QStringList split(QStringView text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype p = 0;
    // Reads past the end give NUL, so looking ahead at p + 1 needs no bounds check.
    auto at = [&](qsizetype i) { return i < n ? text[i] : QChar(u'\0'); };

    while (p < n && isBlank(at(p)))
        ++p;
    while (p < n && at(p) != u'\0') {
        QString item;
        if (at(p) == u'"') {
            ++p;
            while (p < n) {
                if (at(p) == u'"') {
                    if (at(p + 1) == u'"') {
                        item += u'"';
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += at(p++);
            }
        } else {
            const qsizetype start = p;
            while (p < n && at(p).unicode() > ' ' && at(p) != u',')
                ++p;
            item = text.mid(start, p - start).toString();
        }
        items << item;
        while (p < n && isBlank(at(p)))
            ++p;
        if (at(p) == u',') {
            // Only a comma in the last position adds an item here: "a," gives "a" and an empty
            // item, while "a, " gives just "a".
            if (p + 1 >= n)
                items << QString();
            do
                ++p;
            while (p < n && isBlank(at(p)));
        }
    }
    return items;
}

QString join(const QStringList& items)
{
    if (items.size() == 1 && items.first().isEmpty())
        return QStringLiteral("\"\"");
    QString out;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i)
            out += u',';
        const QString& item = items[i];
        if (needsQuotes(item)) {
            QString quoted = item;
            quoted.replace(u'"', QStringLiteral("\"\""));
            out += u'"' + quoted + u'"';
        } else {
            out += item;
        }
    }
    return out;
}

} // namespace commatext
