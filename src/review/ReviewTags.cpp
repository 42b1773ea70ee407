/*
 * Brings typed tags into the spelling that is kept and drops repeats.
 */
#include "ReviewTags.h"

#include <QSet>

namespace reviewtags {

QStringList BuiltIn()
{
    return {QString::fromUtf8("Жалоба"), QString::fromUtf8("Образец"), QString::fromUtf8("Нарушение"),
            QString::fromUtf8("Обучение")};
}

QString Normalise(const QString& typed)
{
    QString s = typed;
    // Done before simplified(), so "a, b" ends as "a b" with one space.
    s.replace(QLatin1Char(','), QLatin1Char(' '));
    // The cut can leave a blank at the end, hence the second trim.
    s = s.simplified().left(kMaxTagLength).trimmed();
    for (const QString& b : BuiltIn())
        if (s.compare(b, Qt::CaseInsensitive) == 0)
            return b;
    return s;
}

QStringList NormaliseAll(const QStringList& typed)
{
    QStringList out;
    QSet<QString> seen;
    for (const QString& t : typed) {
        const QString n = Normalise(t);
        // Compared case-folded but kept as first typed: "Vip", "VIP" gives "Vip".
        if (n.isEmpty() || seen.contains(n.toCaseFolded()))
            continue;
        seen.insert(n.toCaseFolded());
        out << n;
    }
    return out;
}

} // namespace reviewtags
