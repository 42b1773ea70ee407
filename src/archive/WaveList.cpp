/*
 * Lists the ".wav" entries of a directory in a case-blind order, filters that list, and deletes
 * from or reorders the result. The directory scan fills two parallel lists, display paths and
 * native byte paths; the filter then tests each entry and keeps matches that point into them by
 * index. Later edits address a match by its position. They rely on both lists keeping the same
 * order and length, and on each match's Index being renumbered when entries leave.
 */
#include "WaveList.h"

#include "NumberPattern.h"
#include "RecordingAnalysis.h"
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

// Works on unsigned bytes and leaves everything outside A to Z alone, so the bytes of a multi-byte
// UTF-8 character pass unchanged and the result does not depend on the locale.
unsigned char FoldAscii(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

bool IsWaveName(const char* name, size_t length)
{
    // A shorter name would put ext before the start of the buffer. The bare name ".wav" has
    // exactly four characters and passes.
    if (length < 4)
        return false;
    const char* ext = name + length - 4;
    return ext[0] == '.' && FoldAscii(ext[1]) == 'w' && FoldAscii(ext[2]) == 'a' && FoldAscii(ext[3]) == 'v';
}

} // namespace

TWaveList::TWaveList(const QString& dir) : m_dir(dir)
{
    // An empty dir stays empty, so paths remain relative; adding "/" to it would name the root
    // directory.
    if (!m_dir.isEmpty() && !m_dir.endsWith(u'/'))
        m_dir += u'/';
    // Encoded after the slash is supplied, because this prefix is joined directly to names below
    // and cut off again in UnlinkEntry.
    m_nativeDir = QFile::encodeName(m_dir);
    // opendir fails on an empty path, so the current directory is named explicitly.
    DIR* d = ::opendir(m_nativeDir.isEmpty() ? "./" : m_nativeDir.constData());
    if (!d)
        return;
    // The names go into one pool, beside a copy folded to lower case, so sorting compares
    // memory blocks instead of allocating a string per name.
    struct Name
    {
        // An offset rather than a pointer, as the pools may reallocate while they grow. It fits
        // both pools because folding maps one byte to one byte.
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
    // Each step shifts the earlier bytes up, so the first character ends in the highest byte:
    // "a.wav" gives key[0] = 0x612E776176000000 and key[1] = 0.
    for (Name& n : names) {
        for (qsizetype i = 0; i < 16; ++i) {
            // Directory names hold no zero byte, so the zero padding places a short name before a
            // longer one that begins with it.
            const uint64_t byte = i < n.length ? uchar(folded[size_t(n.offset + i)]) : 0;
            n.key[i / 8] = n.key[i / 8] << 8 | byte;
        }
    }
    auto compare = [](const std::string& text, const Name& a, const Name& b) {
        // memcmp compares unsigned bytes, the same order the big-endian keys give; the two must
        // agree or the sort would contradict itself.
        const int c = std::memcmp(text.data() + a.offset, text.data() + b.offset, size_t(std::min(a.length, b.length)));
        return c != 0 ? c : (a.length < b.length ? -1 : a.length > b.length ? 1 : 0);
    };
    // Without regard to (ASCII) case; the raw bytes break ties so the order is total.
    std::sort(names.begin(), names.end(), [&](const Name& a, const Name& b) {
        if (a.key[0] != b.key[0])
            return a.key[0] < b.key[0];
        if (a.key[1] != b.key[1])
            return a.key[1] < b.key[1];
        // Reached when the first 16 folded bytes agree, which includes short names that differ in
        // case alone: "A.wav" then comes before "a.wav", since 0x41 is less than 0x61.
        const int c = compare(folded, a, b);
        return c != 0 ? c < 0 : compare(pool, a, b) < 0;
    });
    m_files.reserve(qsizetype(names.size()));
    m_native.reserve(qsizetype(names.size()));
    for (const Name& n : names) {
        const char* text = pool.data() + n.offset;
        // For pure ASCII, Latin-1 and UTF-8 decode to the same text, so the common case skips the
        // UTF-8 decoder.
        const bool ascii = std::all_of(text, text + n.length, [](char c) { return uchar(c) < 0x80; });
        QString path;
        path.reserve(m_dir.size() + n.length);
        path += m_dir;
        if (ascii)
            path += QLatin1StringView(text, n.length);
        else
            path += QString::fromUtf8(text, n.length); // invalid bytes show as U+FFFD
        m_files.append(std::move(path));
        // Built from the raw bytes, not by encoding path: once a byte has become U+FFFD the
        // original name cannot be recovered from the text.
        QByteArray native;
        native.reserve(m_nativeDir.size() + n.length);
        native.append(m_nativeDir).append(text, n.length);
        m_native.append(std::move(native));
    }
}

// The criteria that are on must all hold, and the first that fails ends the test. The order goes
// from cheap to costly, so a file is opened only after its name has passed.
bool MatchesFilter(const TWaveFilter& filter, const QString& fullPath, const QByteArray& nativePath,
                   const TDurationReader& durations, QString* timeError, const TFiguresReader& figures)
{
    const QString base = BaseNameOf(fullPath);
    const auto& on = filter.Criteria;
    if (on[ByDate] || on[ByTime]) {
        const TRecordTimeResult t = ParseRecordTime(base);
        if (!t.Ok) {
            // Only an empty string is filled, so a caller that passes the same string for many
            // files keeps the first reason.
            if (timeError && timeError->isEmpty())
                *timeError = t.Error;
            return false;
        }
        if (on[ByDate] && (t.Time.Day() < filter.DateFrom.Day() || t.Time.Day() > filter.DateTo.Day()))
            return false;
        // The time of day is tested apart from the day, with both ends included: 1 to 3 May with
        // 09:00 to 10:00 selects that hour on each of the three days, not one continuous span.
        if (on[ByTime] &&
            (t.Time.TimeOfDay() < filter.DateFrom.TimeOfDay() || t.Time.TimeOfDay() > filter.DateTo.TimeOfDay()))
            return false;
    }
    // An unreadable operator parses as -1, so it fails for any other number asked for.
    if (on[ByOperator] && ParseOperator(base) != filter.OperatorNumber)
        return false;
    if (on[ByOrderNumber]) {
        const int32_t third = ParseThirdField(base);
        // Both ends are included. An unreadable field is -1 and so lies outside a range that
        // starts at 0 or above.
        if (third < filter.OrderFrom || third > filter.OrderTo)
            return false;
    }
    if (on[ByWorkplace] && ParseThirdField(base) != filter.WorkplaceNumber)
        return false;
    if (on[ByCallerNumber] && !TNumberPattern(filter.CallerNumber).Matches(TaggedField(base, u'a')))
        return false;
    if (on[ByDialledNumber] && !TNumberPattern(filter.DialledNumber).Matches(TaggedField(base, u'o')))
        return false;
    // Last, as the only criterion that opens the file.
    if (on[ByMinDuration]) {
        // A supplied reader replaces reading the header here. The minimum is widened before it is
        // scaled to milliseconds: 5 needs at least 5000, so 4999 fails, as does an unknown length.
        const std::optional<int64_t> ms = durations ? durations(nativePath) : wavheader::FileDurationMs(nativePath);
        if (!ms || *ms < int64_t(filter.MinDuration) * 1000)
            return false;
    }
    // After the length, as the slowest: the analysis of a file not analysed before reads it whole.
    if (filter.NeedsFigures()) {
        const std::optional<TRecordingFigures> f = figures ? figures(nativePath) : analysis::AnalyseFile(nativePath);
        if (!f)
            return false;
        // The comparison is strict, so a value equal to the limit fails. The negated form also
        // turns away a NaN, which compares false with everything; the two tests below work alike.
        if (on[ByLongSilence] && !(f->LongestSilence > filter.MinSilence))
            return false;
        if (on[ByClipping] && !(f->ClippedShare > TWaveFilter::kClippedShareOver))
            return false;
        if (on[ByQuiet] && !(f->LoudnessLufs < TWaveFilter::kQuietBelowLufs))
            return false;
    }
    return true;
}

TFilteredWaveList::TFilteredWaveList(const QString& dir, const std::optional<TWaveFilter>& filter,
                                     TDurationReader durations, TWorkControl* control, TFiguresReader figures)
    : TWaveList(dir), m_filter(filter)
{
    // No filter leaves the matches empty, whereas a filter with no criterion on takes every file
    // in the loop below.
    if (!m_filter)
        return;
    const bool anyOn = m_filter->AnyOn();
    m_matches.reserve(m_files.size());
    if (control)
        control->Total = m_files.size();
    QString timeError;
    for (int i = 0; i < m_files.size(); ++i) {
        if (control) {
            // Cancelling keeps the matches found so far, so the list may be partial. Relaxed order
            // is enough because the flag and the counter publish no other data here.
            if (control->Cancel.load(std::memory_order_relaxed))
                return;
            control->Done.store(i, std::memory_order_relaxed);
        }
        const QString& path = m_files[i];
        if (!anyOn) {
            m_matches.append(TWaveMatch{path, i, m_native[i]});
            continue;
        }
        // Noting the state before the call ties the error to the file that caused it; later
        // failures find the text already filled and leave m_nameError alone.
        const bool hadError = !timeError.isEmpty();
        if (MatchesFilter(*m_filter, path, m_native[i], durations, &timeError, figures))
            m_matches.append(TWaveMatch{path, i, m_native[i]});
        else if (!hadError && !timeError.isEmpty())
            m_nameError = TNameError{FileNameOf(path), timeError};
    }
}

TFilteredWaveList::TDeleteResult TFilteredWaveList::UnlinkEntry(const QByteArray& nativeDir,
                                                                const QByteArray& nativePath)
{
    // Only an entry of this directory is ever removed: the name read from it, nothing else.
    const QByteArrayView name = QByteArrayView(nativePath).sliced(std::min(nativeDir.size(), nativePath.size()));
    // With "/rec/" as the directory, "/rec/a.wav" leaves "a.wav", while "/rec/sub/a.wav" leaves
    // "sub/a.wav" and is refused for its slash. The std::min above keeps sliced within bounds for
    // a path shorter than the prefix, which then leaves an empty name.
    if (!nativePath.startsWith(nativeDir) || name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return {false, EINVAL};
    // ENOENT and ENOTDIR mean the entry no longer exists, which counts as deleted so the caller
    // drops it from the lists.
    if (::unlink(nativePath.constData()) != 0 && errno != ENOENT && errno != ENOTDIR)
        return {false, errno};
    return {true, 0};
}

TFilteredWaveList::TDeleteResult TFilteredWaveList::DeleteMatch(int position)
{
    if (position < 0 || position >= m_matches.size())
        return {false, EINVAL};
    const TDeleteResult r = UnlinkEntry(m_nativeDir, m_matches[position].NativePath);
    if (r.Deleted)
        RemoveMatches({position});
    return r;
}

void TFilteredWaveList::RemoveMatches(const std::vector<int>& positions)
{
    if (positions.empty())
        return;
    // Marking first lets every position refer to the list as it was before the call; erasing one
    // by one would shift the later ones.
    std::vector<char> dropMatch(size_t(m_matches.size()), 0);
    std::vector<char> dropFile(size_t(m_files.size()), 0);
    for (int p : positions) {
        if (p < 0 || p >= m_matches.size())
            continue;
        dropMatch[size_t(p)] = 1;
        dropFile[size_t(m_matches[p].Index)] = 1;
    }
    // Each surviving file's new index is its old one less the dropped files before it.
    std::vector<int> newIndex(dropFile.size());
    QStringList files;
    QList<QByteArray> native;
    files.reserve(m_files.size());
    native.reserve(m_native.size());
    for (size_t i = 0; i < dropFile.size(); ++i) {
        // With files 0 to 4 and 1 and 3 dropped, this yields 0, 1, 1, 2, 2: file 2 becomes 1 and
        // file 4 becomes 2.
        newIndex[i] = int(files.size());
        if (!dropFile[i]) {
            files.append(std::move(m_files[qsizetype(i)]));
            native.append(std::move(m_native[qsizetype(i)]));
        }
    }
    QList<TWaveMatch> matches;
    matches.reserve(m_matches.size());
    for (qsizetype i = 0; i < m_matches.size(); ++i) {
        if (dropMatch[size_t(i)])
            continue;
        TWaveMatch m = std::move(m_matches[i]);
        // Looked up rather than counted, because after SortMatches the matches need not follow the
        // order of the files.
        m.Index = newIndex[size_t(m.Index)];
        matches.append(std::move(m));
    }
    m_files = std::move(files);
    m_native = std::move(native);
    m_matches = std::move(matches);
}

// Sorts positions instead of matches, so the permutation can be returned: {2, 0, 1} says the new
// first match was at position 2. A caller can use it to carry a selection along.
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
            // The files are already sorted by name, so the index is the name's rank and no text
            // needs comparing.
            k.number = m.Index;
            break;
        case TWaveSortKey::Operator:
            k.number = ParseOperator(base);
            break;
        case TWaveSortKey::RecordTime: {
            const TRecordTimeResult t = ParseRecordTime(base);
            // The smallest value puts unreadable stamps first when ascending and last when
            // descending.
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
    // Each sort key fills either number or text, and the other stays equal for all. Direction is
    // applied per comparison, not by reversing the result, so ties keep ascending name order both
    // ways.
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
    // Replaced only now, since less reads m_matches throughout the sort.
    m_matches = std::move(sorted);
    return order;
}
