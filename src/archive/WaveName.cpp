/*
 * Takes a recording's file name apart into numbers, a time stamp and tagged text, and adds small
 * helpers for paths and file size. The numeric fields go through one strict integer reader, and
 * the tagged lookups share one splitting walk whose visitor can stop it early. Failures come back
 * as -1, 0, empty text or an error text in the result, so callers check values.
 */
#include "WaveName.h"

#include "uTranslatorStrings.h"

#include <QDate>
#include <QFile>
#include <QTime>
#include <limits>
#include <sys/stat.h>

namespace {

// Optional sign and at least one decimal digit, nothing else, within 32 bits.
bool ReadInt(QStringView text, int32_t& value)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Catches both empty text and a sign with nothing after it.
    if (i == text.size())
        return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
        // One above the maximum is let through because "-2147483648" needs 2147483648 before
        // negation; without a minus the range check below refuses it. Testing after each digit
        // also keeps v far from 64-bit overflow.
        if (v > int64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return false;
    // Written only on success, so a caller's preset such as -1 survives a failure.
    value = int32_t(v);
    return true;
}

// What follows the first "_", or the whole text when there is none.
QStringView AfterUnderscore(QStringView text)
{
    const qsizetype p = text.indexOf(u'_');
    return p < 0 ? text : text.mid(p + 1);
}

bool IsSeparator(QChar c)
{
    return c == u'_' || (c.unicode() >= 1 && c.unicode() <= 32);
}

// Passes on only non-empty parts, so visitors may read part[0] unchecked; returning false ends the
// walk. "12__a5 b7" gives "12", "a5" and "b7".
template <typename Visit> void ForEachPart(QStringView name, Visit visit)
{
    qsizetype i = 0;
    const qsizetype n = name.size();
    while (i < n) {
        while (i < n && IsSeparator(name[i]))
            ++i;
        const qsizetype start = i;
        while (i < n && !IsSeparator(name[i]))
            ++i;
        if (i > start && !visit(name.mid(start, i - start)))
            return;
    }
}

QString NotAnInteger(QStringView piece)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(piece.toString());
}

} // namespace

int32_t ParseOperator(QStringView baseName)
{
    const qsizetype p = baseName.indexOf(u'_');
    int32_t value = -1;
    if (p < 0 || !ReadInt(baseName.left(p), value))
        return -1;
    return value;
}

TRecordTimeResult ParseRecordTime(QStringView baseName)
{
    const QStringView stamp = AfterUnderscore(baseName);
    struct Piece
    {
        qsizetype from, length;
    };
    // Offset and length of each piece: "20240131093005250" splits into 2024, 01, 31, 09, 30, 05
    // and 250.
    static constexpr Piece kPieces[7] = {{0, 4}, {4, 2}, {6, 2}, {8, 2}, {10, 2}, {12, 2}, {14, 3}};
    TRecordTimeResult result;
    // At least one millisecond digit is required, so 14 characters are too few.
    if (stamp.size() <= kPieces[6].from) {
        result.Error = Message(43);
        return result;
    }
    int32_t v[7] = {};
    for (int k = 0; k < 7; ++k) {
        // mid shortens the last piece at the end of the text, and its digits are taken as a plain
        // number: a lone "5" means 5 ms, not 500.
        const QStringView piece = stamp.mid(kPieces[k].from, kPieces[k].length);
        // Digits only: a sign would let "-1" or "+1" pass as a month.
        bool digits = !piece.isEmpty();
        for (QChar c : piece)
            digits = digits && c >= u'0' && c <= u'9';
        if (!digits || !ReadInt(piece, v[k])) {
            result.Error = NotAnInteger(piece);
            return result;
        }
    }
    const QDate date(v[0], v[1], v[2]);
    // The digits alone do not make a date; 30 February is refused here, as hour 24 is by the time
    // check below.
    if (v[0] < 1 || !date.isValid()) {
        result.Error = QStringLiteral("Invalid argument to date encode");
        return result;
    }
    const QTime time(v[3], v[4], v[5], v[6]);
    if (!time.isValid()) {
        result.Error = QStringLiteral("Invalid argument to time encode");
        return result;
    }
    result.Ok = true;
    result.Time = TArchiveTime::FromDateTime(date, time);
    return result;
}

int32_t ParseThirdField(QStringView baseName)
{
    // In "7_20240131093005250_12_a5" this leaves "12_a5", which gives 12. With too few underscores
    // no "_" remains in rest, and the result is -1.
    const QStringView rest = AfterUnderscore(AfterUnderscore(baseName));
    const qsizetype p = rest.indexOf(u'_');
    int32_t value = -1;
    if (p < 0 || !ReadInt(rest.left(p), value))
        return -1;
    return value;
}

QString TaggedField(QStringView baseName, QChar tag)
{
    QString found;
    ForEachPart(baseName, [&](QStringView part) {
        if (part[0] != tag)
            return true;
        found = part.mid(1).toString();
        // Stops at the first hit, so later parts with the same tag are ignored.
        return false;
    });
    return found;
}

QString TaggedFields(QStringView baseName, QChar tag)
{
    QString joined;
    // A flag rather than a test for empty text, because a bare tag adds an empty value that still
    // counts: "b_b5" gives ",5".
    bool first = true;
    ForEachPart(baseName, [&](QStringView part) {
        if (part[0] == tag) {
            if (!first)
                joined += u',';
            joined += part.mid(1);
            first = false;
        }
        return true;
    });
    return joined;
}

int64_t FileSizeKb(const QString& fullPath)
{
    return FileSizeKb(QFile::encodeName(fullPath));
}

int64_t FileSizeKb(const QByteArray& nativePath)
{
    struct stat st
    {
    };
    // stat follows symbolic links, so a link reports its target's size.
    if (::stat(nativePath.constData(), &st) != 0)
        return 0;
    return int64_t(st.st_size) / 1024;
}

QString FileNameOf(QStringView fullPath)
{
    // Without a slash lastIndexOf gives -1, and the + 1 then keeps the whole text.
    return fullPath.mid(fullPath.lastIndexOf(u'/') + 1).toString();
}

QString BaseNameOf(QStringView fullPath)
{
    const qsizetype slash = fullPath.lastIndexOf(u'/');
    QStringView name = fullPath.mid(slash + 1);
    // Searched after the directory is cut off, so a dot in a folder name is not mistaken for the
    // extension. Only the last one counts: "a.b.wav" gives "a.b".
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot >= 0)
        name = name.left(dot);
    return name.toString();
}
