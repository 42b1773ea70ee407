/*
 * Reads INI text into a list of sections, each with its entries in file order, and answers lookups
 * from it. load reads the file, decodeFile picks the encoding, and parse builds the sections;
 * value, section and hasSection then all go through find. Duplicates are dropped while parsing, so
 * a lookup can stop at its first match.
 */
#include "IniText.h"

#include "Cp1251.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= u' ';
}

// Returns a view into the caller's text, so that text must outlive the result; parse copies what
// it keeps.
QStringView strip(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.mid(begin, end - begin);
}

bool sameName(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniText IniText::parse(QStringView text)
{
    IniText ini;
    Section* current = nullptr;
    qsizetype pos = 0;
    // The bound includes text.size() so that pos can stand at the very end; this at most yields an
    // empty line, which is skipped. CR and LF each end a line, so CRLF just gives an extra empty
    // one.
    while (pos <= text.size()) {
        qsizetype end = pos;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QStringView line = strip(text.mid(pos, end - pos));
        pos = end + 1;
        if (line.isEmpty() || line.front() == u';')
            continue;
        // One character can't be both brackets, so the line has at least two and the length below
        // can't go negative.
        if (line.front() == u'[' && line.back() == u']') {
            const QStringView name = strip(line.mid(1, line.size() - 2));
            // A repeated section adds nothing: its first occurrence counts.
            if (ini.find(name)) {
                // Clearing current makes the keys under the repeated heading be skipped too,
                // rather than added to the section before it.
                current = nullptr;
                continue;
            }
            ini.m_sections.append(Section{name.toString(), {}});
            // Appending may move the sections in memory, so the pointer is taken afresh after each
            // append.
            current = &ini.m_sections.last();
            continue;
        }
        // Only the first '=' separates: "a=b=c" gives key "a" and value "b=c".
        const qsizetype eq = line.indexOf(u'=');
        if (!current || eq < 0)
            continue;
        const QStringView key = strip(line.left(eq));
        bool seen = false;
        for (const Entry& e : current->entries)
            seen = seen || sameName(e.first, key);
        if (!seen)
            current->entries.append({key.toString(), strip(line.mid(eq + 1)).toString()});
    }
    return ini;
}

QString IniText::decodeFile(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes = bytes.sliced(3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    // One invalid sequence makes the whole file be decoded again as Windows-1251; the two
    // encodings are not mixed.
    if (!utf8.hasError())
        return text;
    return cp1251::decode(bytes);
}

std::optional<IniText> IniText::load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(decodeFile(file.readAll()));
}

const IniText::Section* IniText::find(QStringView name) const
{
    for (const Section& s : m_sections)
        if (sameName(s.name, name))
            return &s;
    return nullptr;
}

std::optional<QString> IniText::value(QStringView section, QStringView key) const
{
    if (const Section* s = find(section))
        for (const Entry& e : s->entries)
            if (sameName(e.first, key))
                return e.second;
    return std::nullopt;
}

QList<IniText::Entry> IniText::section(QStringView name) const
{
    const Section* s = find(name);
    return s ? s->entries : QList<Entry>();
}

bool IniText::hasSection(QStringView name) const
{
    return find(name) != nullptr;
}
