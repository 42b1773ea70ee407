#include "IniFile.h"

#include "IntText.h"

#include <QFile>
#include <QSaveFile>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// What one line of the file means. Lines that are neither a section header nor a key (blank
// lines, comments, text without "=") are kept but never match.
struct Parsed
{
    enum Kind { Other, Section, Key } kind = Other;
    QString name;  // section or key name, blanks removed
    QString value; // key value as the reads return it
};

Parsed parse(const QByteArray& raw, bool first)
{
    QByteArray bytes = raw;
    if (first && bytes.startsWith(kBom))
        bytes.remove(0, kBom.size());
    const QString text = QString::fromUtf8(bytes);
    const QStringView line = trimBlanks(text);
    Parsed p;
    if (line.startsWith(u'[')) {
        qsizetype close = line.indexOf(u']');
        if (close < 0)
            close = line.size();
        p.kind = Parsed::Section;
        p.name = trimBlanks(line.mid(1, close - 1)).toString();
        return p;
    }
    if (line.startsWith(u';'))
        return p;
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0)
        return p;
    p.kind = Parsed::Key;
    p.name = trimBlanks(line.left(eq)).toString();
    QStringView value = trimBlanks(line.mid(eq + 1));
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    p.value = value.toString();
    return p;
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A value that the reads would change (blanks around it, enclosing quotes) is written inside
// one more pair of quotes, which the reads take off again. A line break cannot be kept inside a
// line and would start a line of its own, possibly a section of its own; it becomes a blank.
QString encodeValue(QString value)
{
    value.replace(u'\r', u' ');
    value.replace(u'\n', u' ');
    if (value.isEmpty())
        return value;
    const bool blankEdge = isBlank(value.front()) || isBlank(value.back());
    const bool quoted = value.size() >= 2 && isQuote(value.front()) && value.back() == value.front();
    if (blankEdge || quoted)
        return u'"' + value + u'"';
    return value;
}

} // namespace

TIniFile::TIniFile(QString fileName) : m_fileName(std::move(fileName)), m_content(Load(m_fileName)) {}

QString TIniFile::WriteErrorText(const QString& fileName)
{
    return QStringLiteral("Unable to write to %1").arg(fileName);
}

TIniFile::Content TIniFile::Load(const QString& fileName)
{
    Content content;
    QFile file(fileName);
    if (!file.exists())
        return content;
    if (!file.open(QIODevice::ReadOnly)) {
        content.readable = false;
        return content;
    }
    const QByteArray all = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        content.readable = false;
        return content;
    }
    qsizetype pos = 0;
    while (pos < all.size()) {
        qsizetype nl = all.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.raw = all.mid(pos);
            pos = all.size();
        } else {
            line.raw = all.mid(pos, nl - pos);
            line.eol = "\n";
            pos = nl + 1;
        }
        if (line.raw.endsWith('\r')) {
            line.raw.chop(1);
            line.eol.prepend('\r');
        }
        content.lines << line;
    }
    return content;
}

std::optional<QString> TIniFile::Find(const Content& content, QStringView section, QStringView key)
{
    bool inSection = false;
    for (qsizetype i = 0; i < content.lines.size(); ++i) {
        const Parsed p = parse(content.lines[i].raw, i == 0);
        if (p.kind == Parsed::Section) {
            // Only the first section of that name is read, as the original functions did.
            if (inSection)
                return std::nullopt;
            inSection = sameName(p.name, section);
        } else if (inSection && p.kind == Parsed::Key && sameName(p.name, key)) {
            return p.value;
        }
    }
    return std::nullopt;
}

void TIniFile::Put(Content& content, QStringView section, QStringView key, const QString& value)
{
    QByteArray eol = "\n";
    for (const Line& l : content.lines) {
        if (!l.eol.isEmpty()) {
            eol = l.eol;
            break;
        }
    }
    const QByteArray encoded = encodeValue(value).toUtf8();
    auto lineFor = [&](QStringView name) { return Line{name.toUtf8() + '=' + encoded, eol}; };

    qsizetype header = -1;
    for (qsizetype i = 0; i < content.lines.size(); ++i) {
        const Parsed p = parse(content.lines[i].raw, i == 0);
        if (p.kind == Parsed::Section && sameName(p.name, section)) {
            header = i;
            break;
        }
    }

    if (header < 0) {
        QList<Line>& lines = content.lines;
        if (!lines.isEmpty()) {
            if (lines.last().eol.isEmpty())
                lines.last().eol = eol;
            if (!trimBlanks(QString::fromUtf8(lines.last().raw)).isEmpty())
                lines << Line{QByteArray(), eol};
        }
        lines << Line{'[' + section.toUtf8() + ']', eol};
        lines << lineFor(key);
        return;
    }

    // A new key goes after the section's last non-blank line, so the blank lines that separate
    // it from the next section stay where they are.
    qsizetype lastFilled = header;
    for (qsizetype i = header + 1; i < content.lines.size(); ++i) {
        const Parsed p = parse(content.lines[i].raw, false);
        if (p.kind == Parsed::Section)
            break;
        if (p.kind == Parsed::Key && sameName(p.name, key)) {
            // The key keeps the spelling the file gave it.
            content.lines[i].raw = lineFor(p.name).raw;
            return;
        }
        if (!trimBlanks(QString::fromUtf8(content.lines[i].raw)).isEmpty())
            lastFilled = i;
    }
    if (content.lines[lastFilled].eol.isEmpty())
        content.lines[lastFilled].eol = eol;
    content.lines.insert(lastFilled + 1, lineFor(key));
}

bool TIniFile::Save(const Content& content) const
{
    QByteArray bytes;
    for (const Line& l : content.lines)
        bytes += l.raw + l.eol;
    QSaveFile file(m_fileName);
    // In a directory that allows no new files an existing writable file is still written,
    // in place rather than by replacing it.
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QString TIniFile::ReadString(QStringView section, QStringView key, const QString& def) const
{
    return Find(m_content, section, key).value_or(def);
}

int32_t TIniFile::ReadInteger(QStringView section, QStringView key, int32_t def) const
{
    const std::optional<QString> text = Find(m_content, section, key);
    if (!text)
        return def;
    return ParseInt32(*text).value_or(def);
}

bool TIniFile::ReadBool(QStringView section, QStringView key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::KeyExists(QStringView section, QStringView key) const
{
    return Find(m_content, section, key).has_value();
}

bool TIniFile::WriteString(QStringView section, QStringView key, const QString& value)
{
    Content fresh = Load(m_fileName);
    if (!fresh.readable)
        return false;
    Put(fresh, section, key, value);
    if (!Save(fresh))
        return false;
    m_content = std::move(fresh);
    return true;
}

bool TIniFile::WriteInteger(QStringView section, QStringView key, int32_t value)
{
    return WriteString(section, key, QString::number(value));
}

bool TIniFile::WriteBool(QStringView section, QStringView key, bool value)
{
    return WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}
