#include "WaveList.h"

#include "WaveHeader.h"
#include "WaveName.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

unsigned char FoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool IsWaveName(const char* name, size_t length)
{
    if (length < 4)
        return false;
    const char* ext = name + length - 4;
    return ext[0] == '.' && FoldAscii(ext[1]) == 'w' && FoldAscii(ext[2]) == 'a' && FoldAscii(ext[3]) == 'v';
}

bool ContainsText(const QString& haystack, const QString& needle)
{
    if (needle.isEmpty())
        return haystack.isEmpty();
    return haystack.contains(needle, Qt::CaseSensitive);
}

} // namespace

TWaveList::TWaveList(const QString& dir) : m_dir(dir)
{
    if (!m_dir.isEmpty() && !m_dir.endsWith(u'/'))
        m_dir += u'/';
    DIR* d = ::opendir(QFile::encodeName(m_dir.isEmpty() ? QStringLiteral("./") : m_dir).constData());
    if (!d)
        return;
    // The names go into one pool, beside a copy folded to lower case, so sorting compares
    // memory blocks instead of allocating a string per name.
    struct Name
    {
        qsizetype offset;
        qsizetype length;
        uint64_t key[2]; // the first 16 folded bytes, big-endian: most comparisons end here
    };
    std::vector<Name> names;
    std::string pool;
    std::string folded;
    while (const dirent* e = ::readdir(d)) {
        const size_t length = std::strlen(e->d_name);
        if (!IsWaveName(e->d_name, length))
            continue;
        names.push_back(Name{qsizetype(pool.size()), qsizetype(length), {0, 0}});
        pool.append(e->d_name, length);
        for (size_t i = 0; i < length; ++i)
            folded.push_back(char(FoldAscii(uchar(e->d_name[i]))));
    }
    ::closedir(d);
    for (Name& n : names) {
        for (qsizetype i = 0; i < 16; ++i) {
            const uint64_t byte = i < n.length ? uchar(folded[size_t(n.offset + i)]) : 0;
            n.key[i / 8] = n.key[i / 8] << 8 | byte;
        }
    }
    auto compare = [](const std::string& text, const Name& a, const Name& b) {
        const int c = std::memcmp(text.data() + a.offset, text.data() + b.offset, size_t(std::min(a.length, b.length)));
        return c != 0 ? c : (a.length < b.length ? -1 : a.length > b.length ? 1 : 0);
    };
    // Without regard to (ASCII) case; the raw bytes break ties so the order is total.
    std::sort(names.begin(), names.end(), [&](const Name& a, const Name& b) {
        if (a.key[0] != b.key[0])
            return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1])
            return a.key[1] < b.key[1];
        const int c = compare(folded, a, b);
        return c != 0 ? c < 0 : compare(pool, a, b) < 0;
    });
    m_files.reserve(qsizetype(names.size()));
    for (const Name& n : names) {
        const char* text = pool.data() + n.offset;
        const bool ascii = std::all_of(text, text + n.length, [](char c) { return uchar(c) < 0x80; });
        QString path;
        path.reserve(m_dir.size() + n.length);
        path += m_dir;
        if (ascii)
            path += QLatin1StringView(text, n.length);
        else
            path += QFile::decodeName(QByteArray(text, n.length));
        m_files.append(std::move(path));
    }
}

bool MatchesFilter(const TWaveFilter& filter, const QString& fullPath, const TDurationReader& durations,
                   QString* timeError)
{
    const QString base = BaseNameOf(fullPath);
    const auto& on = filter.Criteria;
    if (on[ByDate] || on[ByTime]) {
        const TRecordTimeResult t = ParseRecordTime(base);
        if (!t.Ok) {
            if (timeError && timeError->isEmpty())
                *timeError = t.Error;
            return false;
        }
        if (on[ByDate] && (t.Time.Day() < filter.DateFrom.Day() || t.Time.Day() > filter.DateTo.Day()))
            return false;
        if (on[ByTime] &&
            (t.Time.TimeOfDay() < filter.DateFrom.TimeOfDay() || t.Time.TimeOfDay() > filter.DateTo.TimeOfDay()))
            return false;
    }
    if (on[ByOperator] && ParseOperator(base) != filter.OperatorNumber)
        return false;
    if (on[ByOrderNumber]) {
        const int32_t third = ParseThirdField(base);
        if (third < filter.OrderFrom || third > filter.OrderTo)
            return false;
    }
    if (on[ByWorkplace] && ParseThirdField(base) != filter.WorkplaceNumber)
        return false;
    if (on[ByCallerNumber] && !ContainsText(TaggedField(base, u'a'), filter.CallerNumber))
        return false;
    if (on[ByDialledNumber] && !ContainsText(TaggedField(base, u'o'), filter.DialledNumber))
        return false;
    // Last, as the only criterion that opens the file.
    if (on[ByMinDuration]) {
        const std::optional<int64_t> ms = durations ? durations(fullPath) : wavheader::FileDurationMs(fullPath);
        if (!ms || *ms < int64_t(filter.MinDuration) * 1000)
            return false;
    }
    return true;
}

TFilteredWaveList::TFilteredWaveList(const QString& dir, const std::optional<TWaveFilter>& filter,
                                     TDurationReader durations)
    : TWaveList(dir), m_filter(filter)
{
    if (!m_filter)
        return;
    const bool anyOn = m_filter->AnyOn();
    m_matches.reserve(m_files.size());
    QString timeError;
    for (int i = 0; i < m_files.size(); ++i) {
        const QString& path = m_files[i];
        if (!anyOn) {
            m_matches.append(TWaveMatch{path, i});
            continue;
        }
        const bool hadError = !timeError.isEmpty();
        if (MatchesFilter(*m_filter, path, durations, &timeError))
            m_matches.append(TWaveMatch{path, i});
        else if (!hadError && !timeError.isEmpty())
            m_nameError = TNameError{BaseNameOf(path), timeError};
    }
}

TFilteredWaveList::TDeleteResult TFilteredWaveList::DeleteMatch(int position)
{
    if (position < 0 || position >= m_matches.size())
        return {false, EINVAL};
    const TWaveMatch match = m_matches[position];
    // Only an entry of this directory is ever removed: the name read from it, nothing else.
    const QStringView name = QStringView(match.Path).mid(m_dir.size());
    if (!match.Path.startsWith(m_dir) || name.isEmpty() || name.contains(u'/') || name == u"." || name == u"..")
        return {false, EINVAL};
    if (::unlink(QFile::encodeName(match.Path).constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        return {false, errno};
    m_matches.removeAt(position);
    m_files.removeAt(match.Index);
    for (TWaveMatch& m : m_matches)
        if (m.Index > match.Index)
            --m.Index;
    return {true, 0};
}

std::vector<int> TFilteredWaveList::SortMatches(TWaveSortKey key, bool descending)
{
    const int n = int(m_matches.size());
    std::vector<int> order(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        order[size_t(i)] = i;
    // One key per match, worked out once; the name order breaks ties.
    struct Key
    {
        int64_t number = 0;
        QString text;
    };
    std::vector<Key> keys(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const TWaveMatch& m = m_matches[i];
        Key& k = keys[size_t(i)];
        const QString base = key == TWaveSortKey::Name ? QString() : BaseNameOf(m.Path);
        switch (key) {
        case TWaveSortKey::Name:
            k.number = m.Index;
            break;
        case TWaveSortKey::Operator:
            k.number = ParseOperator(base);
            break;
        case TWaveSortKey::RecordTime: {
            const TRecordTimeResult t = ParseRecordTime(base);
            k.number = t.Ok ? t.Time.Ms : std::numeric_limits<int64_t>::min();
            break;
        }
        case TWaveSortKey::CallerNumber:
            k.text = TaggedField(base, u'a');
            break;
        case TWaveSortKey::DialledNumber:
            k.text = TaggedField(base, u'o');
            break;
        case TWaveSortKey::Forms:
            k.text = TaggedFields(base, u'b');
            break;
        }
    }
    auto less = [&](int a, int b) {
        const Key& x = keys[size_t(a)];
        const Key& y = keys[size_t(b)];
        if (x.number != y.number)
            return descending ? y.number < x.number : x.number < y.number;
        const int c = x.text.compare(y.text);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return m_matches[a].Index < m_matches[b].Index;
    };
    std::stable_sort(order.begin(), order.end(), less);
    QList<TWaveMatch> sorted;
    sorted.reserve(n);
    for (int i : order)
        sorted.append(m_matches[i]);
    m_matches = std::move(sorted);
    return order;
}

QString SystemErrorText(int errorCode)
{
    return QString::fromLocal8Bit(std::strerror(errorCode));
}
