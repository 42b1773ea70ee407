// The archive directory's list, the filter's criteria and deleting with the index bookkeeping.
#include "ArchiveErrorText.h"
#include "CopyRecording.h"
#include "DurationCache.h"
#include "NumberPattern.h"
#include "WaveList.h"
#include "WaveName.h"
#include "WaveTestFiles.h"
#include "uTranslatorStrings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Builds a time to whole seconds: QTime gets no milliseconds, so they are 0. Calls that leave out
// the time of day mean midnight.
TArchiveTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return TArchiveTime::FromDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// GoogleTest builds a new fixture object for each test, so the tests start with their own empty
// directory and no file left by one can change the list another expects.
class ArchiveDir : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The message table belongs to the process, not to the fixture, and some tests compare its
        // Russian texts. Filling it here keeps them independent of the order in which the tests
        // run.
        InitMessageTable();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test works on a path
        // that was never created.
        ASSERT_TRUE(m_dir.isValid());
        // The trailing slash is part of m_path. Tests append file names to it directly, and the
        // expected paths in the lists are built the same way.
        m_path = m_dir.path() + u'/';
    }
    // Creates an empty file, enough for tests that look at names alone. The ASSERT returns from
    // this helper and not from the calling test, which goes on after the failure has been
    // recorded.
    void Touch(const QString& name)
    {
        QFile f(m_path + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    }
    // Keeps the order of the matches, so comparing the result with a QStringList checks the
    // sorting as well as the selection.
    QStringList Names(const TFilteredWaveList& list) const
    {
        QStringList names;
        for (const TWaveMatch& m : list.Matches())
            names << BaseNameOf(m.Path);
        return names;
    }
    // Every match names the entry of Files at its stored index.
    static void ExpectIndexesHold(const TFilteredWaveList& list)
    {
        for (const TWaveMatch& m : list.Matches()) {
            // Stops before the lookup below when the index is too large, because reading a QList
            // past its end is undefined. An ASSERT needs a function that returns void, which is
            // why this helper reports nothing back.
            ASSERT_LT(m.Index, list.Files().size());
            EXPECT_EQ(list.Files()[m.Index], m.Path);
        }
    }

    // Deletes the directory with its contents when the fixture is destroyed, so files that a test
    // leaves behind need no cleaning up.
    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(ArchiveDir, ListsWaveFilesSortedByNameWithoutRegardToCase)
{
    // Three of these must stay out of the list: "notes.txt" has another extension, "wav" has no
    // dot and "x.wave" merely begins like the wanted extension. The mixed-case ".WAV" and ".Wav"
    // must be in it.
    for (const char* name : {"c.wav", "B.WAV", "a.wav", "notes.txt", "wav", "x.wave", "Ab.Wav"})
        Touch(QString::fromLatin1(name));
    ASSERT_TRUE(QDir(m_path).mkdir(QStringLiteral("sub.wav"))); // listed whatever its attributes
    Touch(QStringLiteral("sub.wav/inner.wav"));                 // subdirectories are not searched

    // Beyond the first 16 characters case is still ignored, and the exact bytes settle equals.
    for (const char* name :
         {"12_2026031409301_b.wav", "12_2026031409301_a.wav", "12_2026031409301_A.wav", "12_2026031409301_Ab.wav"})
        Touch(QString::fromLatin1(name));

    // The expected paths all have a slash after the directory, so this also checks that the list
    // adds the separator when the caller leaves it out. For the names equal but for case, "A.wav"
    // comes before "a.wav" because byte 0x41 is below 0x61.
    const TWaveList list(m_dir.path()); // without the final "/"
    EXPECT_EQ(list.Files(),
              (QStringList{m_path + "12_2026031409301_A.wav", m_path + "12_2026031409301_a.wav",
                           m_path + "12_2026031409301_Ab.wav", m_path + "12_2026031409301_b.wav", m_path + "a.wav",
                           m_path + "Ab.Wav", m_path + "B.WAV", m_path + "c.wav", m_path + "sub.wav"}));
}

TEST_F(ArchiveDir, MissingDirectoryGivesEmptyLists)
{
    // The filter given here has no criterion and would match every file, so the zero matches come
    // from the empty list and not from a missing filter.
    const TFilteredWaveList list(m_path + "none/", TWaveFilter());
    EXPECT_TRUE(list.Files().isEmpty());
    EXPECT_EQ(list.MatchCount(), 0);
}

TEST_F(ArchiveDir, WithoutAFilterNothingMatches)
{
    Touch(QStringLiteral("5_20260101000000000.wav"));
    // No filter at all differs from a default TWaveFilter, which matches everything. The file is
    // still listed in Files, but no match is made from it.
    const TFilteredWaveList list(m_path, std::nullopt);
    EXPECT_EQ(list.Files().size(), 1);
    EXPECT_EQ(list.MatchCount(), 0);
}

// Seven names that differ in operator, time stamp, third field and tagged numbers. Two are
// irregular on purpose: "x_" has no numeric operator, and "5_20260101" has a date but no time of
// day.
class Matching : public ArchiveDir
{
protected:
    void SetUp() override
    {
        // The override replaces the base version, so it has to be called, and called first: Touch
        // needs the m_path set there.
        ArchiveDir::SetUp();
        for (const char* name : {"12_20260314093015123_7_a321_o654_b101_b102.wav", "5_20260101000000000.wav",
                                 "x_20260101120000000.wav", "5_20260101.wav", "7_20260314235959000_1_a11_a22.wav",
                                 "7_20260315000000000_2_o321.wav", "9_20260314080000000_3_a5321.WAV"})
            Touch(QString::fromLatin1(name));
    }
};

TEST_F(Matching, Criteria)
{
    using C = std::array<bool, kCriterionCount>;
    // Turns a list of criteria into the array of switches the filter takes, using each enumerator
    // as an index. C c{} sets every switch to false first; without the braces the ones not named
    // would hold indeterminate values.
    auto on = [](std::initializer_list<TWaveCriterion> list) {
        C c{};
        for (TWaveCriterion k : list)
            c[k] = true;
        return c;
    };
    // The start is an hour later than the end on the same day. Compared as full times this range
    // would be empty, so the case using it passes only if the time of day is ignored.
    const TArchiveTime d0 = At(2026, 3, 14, 9, 0), d1 = At(2026, 3, 14, 8, 0);
    const struct
    {
        const char* what;
        // The arguments run: from, to, operator, minimum seconds, criteria, first and last order
        // number, workplace, caller's number, number dialled. A value counts only when its switch
        // in the criteria is on, so the -1 and {} in the other places are fillers.
        TWaveFilter filter;
        // Given in the order of the list, which compares text and not numbers: "12_" comes before
        // "5_" because '1' is below '5'. "5_20260101.wav" comes before the longer name with the
        // same start because '.' is below '0'.
        QStringList expected;
    } cases[] = {
        {"no criterion: every file",
         TWaveFilter(),
         {"12_20260314093015123_7_a321_o654_b101_b102", "5_20260101", "5_20260101000000000",
          "7_20260314235959000_1_a11_a22", "7_20260315000000000_2_o321", "9_20260314080000000_3_a5321",
          "x_20260101120000000"}},
        {"operator 7",
         TWaveFilter({}, {}, 7, 0, on({ByOperator}), -1, -1, -1, {}, {}),
         {"7_20260314235959000_1_a11_a22", "7_20260315000000000_2_o321"}},
        {"operator -1: names whose operator is no number",
         TWaveFilter({}, {}, -1, 0, on({ByOperator}), -1, -1, -1, {}, {}),
         {"x_20260101120000000"}},
        {"empty caller's number: recordings without an a field",
         TWaveFilter({}, {}, -1, 0, on({ByCallerNumber}), -1, -1, -1, QString(), {}),
         {"5_20260101", "5_20260101000000000", "7_20260315000000000_2_o321", "x_20260101120000000"}},
        {"caller's number containing 32",
         TWaveFilter({}, {}, -1, 0, on({ByCallerNumber}), -1, -1, -1, QStringLiteral("32"), {}),
         {"12_20260314093015123_7_a321_o654_b101_b102", "9_20260314080000000_3_a5321"}},
        {"only the first a field is the caller's number",
         TWaveFilter({}, {}, -1, 0, on({ByCallerNumber}), -1, -1, -1, QStringLiteral("22"), {}),
         {}},
        {"caller's number beginning 5 (a wildcard covers the whole number)",
         TWaveFilter({}, {}, -1, 0, on({ByCallerNumber}), -1, -1, -1, QStringLiteral("5*"), {}),
         {"9_20260314080000000_3_a5321"}},
        {"number dialled of three digits ending 21",
         TWaveFilter({}, {}, -1, 0, on({ByDialledNumber}), -1, -1, -1, {}, QStringLiteral("?21")),
         {"7_20260315000000000_2_o321"}},
        {"number dialled containing 65",
         TWaveFilter({}, {}, -1, 0, on({ByDialledNumber}), -1, -1, -1, {}, QStringLiteral("65")),
         {"12_20260314093015123_7_a321_o654_b101_b102"}},
        {"ByDate counts whole days: 14.03 09:00 to 14.03 08:00 is all of 14 March",
         TWaveFilter(d0, d1, -1, 0, on({ByDate}), -1, -1, -1, {}, {}),
         {"12_20260314093015123_7_a321_o654_b101_b102", "7_20260314235959000_1_a11_a22",
          "9_20260314080000000_3_a5321"}},
        {"ByTime 22:00 to 02:00 lists nothing",
         TWaveFilter(At(2026, 1, 1, 22, 0), At(2026, 1, 1, 2, 0), -1, 0, on({ByTime}), -1, -1, -1, {}, {}),
         {}},
        {"ByTime 09:30:15 to 23:59:59 on any day, both ends included",
         TWaveFilter(At(2000, 1, 1, 9, 30, 15), At(2030, 1, 1, 23, 59, 59), -1, 0, on({ByTime}), -1, -1, -1, {}, {}),
         {"12_20260314093015123_7_a321_o654_b101_b102", "7_20260314235959000_1_a11_a22", "x_20260101120000000"}},
        {"date and operator together",
         TWaveFilter(At(2026, 3, 15), At(2026, 3, 15), 7, 0, on({ByDate, ByOperator}), -1, -1, -1, {}, {}),
         {"7_20260315000000000_2_o321"}},
        {"order numbers 1 to 2 from the third field",
         TWaveFilter({}, {}, -1, 0, on({ByOrderNumber}), 1, 2, -1, {}, {}),
         {"7_20260314235959000_1_a11_a22", "7_20260315000000000_2_o321"}},
        {"workplace 7 from the third field",
         TWaveFilter({}, {}, -1, 0, on({ByWorkplace}), -1, -1, 7, {}, {}),
         {"12_20260314093015123_7_a321_o654_b101_b102"}},
    };
    // Every case lists the same seven files afresh. For example, the time range from 09:30:15
    // keeps the recording of 09:30:15.123 and that of 23:59:59.000, and drops those of 08:00 and
    // 00:00.
    for (const auto& c : cases) {
        const TFilteredWaveList list(m_path, c.filter);
        EXPECT_EQ(Names(list), c.expected) << c.what;
        // A match found by a filter must still carry its position in the full list, not its
        // position among the matches, since deletion relies on it.
        ExpectIndexesHold(list);
    }
}

TEST_F(Matching, UnreadableTimeStampFailsOnlyItselfAndIsReportedOnce)
{
    Touch(QStringLiteral("8_2026010112000_a1.wav")); // a second stray name, after the first
    TWaveFilter filter;
    filter.Criteria[ByDate] = true;
    filter.DateFrom = At(2026, 1, 1);
    filter.DateTo = At(2026, 1, 1);
    const TFilteredWaveList list(m_path, filter);
    // The day alone is not enough to match: "5_20260101" and "8_2026010112000_a1" both begin with
    // 1 January, but their stamps cannot be read in full, so they are left out while the two
    // complete names stay.
    EXPECT_EQ(Names(list), (QStringList{"5_20260101000000000", "x_20260101120000000"}));
    ASSERT_TRUE(list.NameError());
    // Two names fail here, and the error kept is that of the first in list order: "5_20260101.wav"
    // sorts before "8_2026010112000_a1.wav".
    EXPECT_EQ(list.NameError()->FileName, QStringLiteral("5_20260101.wav"));
    EXPECT_EQ(list.NameError()->Text, QStringLiteral("Некорректная дата"));

    TWaveFilter byTime;
    byTime.Criteria[ByTime] = true;
    // The time criterion uses just the time of day, so the date given here does not limit the
    // result to January. With the start left at its default the range covers the whole day.
    byTime.DateTo = At(2026, 1, 1, 23, 59, 59);
    TFilteredWaveList timeList(m_path, byTime);
    // Eight files are listed and two have unreadable stamps, which leaves six. The recordings made
    // at exactly 00:00:00.000 are among them, so the default start must be midnight.
    EXPECT_EQ(timeList.MatchCount(), 6);
    ASSERT_TRUE(timeList.NameError());
    EXPECT_EQ(timeList.NameError()->FileName, QStringLiteral("5_20260101.wav"));

    // Without a date or time criterion the name is simply listed.
    TWaveFilter byOperator;
    byOperator.Criteria[ByOperator] = true;
    byOperator.OperatorNumber = 8;
    const TFilteredWaveList other(m_path, byOperator);
    EXPECT_EQ(Names(other), (QStringList{"8_2026010112000_a1"}));
    // The operator is read without touching the time stamp, so the same broken name that failed
    // above matches here and leaves no error.
    EXPECT_FALSE(other.NameError());
}

TEST_F(ArchiveDir, MinimumDurationUsesTheHeaderAndUnreadableHeadersFail)
{
    // The lengths lie around the limit of 2 seconds used below: 1999 ms is one short, 2000 ms is
    // exactly enough, and nullopt stands for a header that cannot be read.
    std::map<QString, std::optional<int64_t>> lengths = {
        {"1_20260101000000000", 1999}, {"2_20260101000000000", 2000}, {"3_20260101000000000", std::nullopt}};
    for (const auto& [name, ms] : lengths)
        Touch(name + ".wav");
    int reads = 0;
    // Stands in for the header reader, so empty files can have any length. It gets the path as
    // bytes and decodes it to find the base name; a name that is not in the map would make at()
    // throw.
    auto reader = [&](const QByteArray& path) {
        ++reads;
        return lengths.at(BaseNameOf(QFile::decodeName(path)));
    };
    // The fourth switch is the minimum duration. The filter takes the limit in seconds while the
    // reader answers in milliseconds, so 2 is compared as 2000.
    const std::array<bool, kCriterionCount> criteria{false, false, false, true};
    const TFilteredWaveList list(m_path, TWaveFilter({}, {}, -1, 2, criteria, -1, -1, -1, {}, {}), reader);
    EXPECT_EQ(Names(list), QStringList{"2_20260101000000000"});
    // One call for each of the three files, so the length is asked for once, including where the
    // answer is nullopt.
    EXPECT_EQ(reads, 3);
    // A negative minimum becomes 0 in the constructor.
    EXPECT_EQ(TWaveFilter({}, {}, -1, -5, criteria, -1, -1, -1, {}, {}).MinDuration, 0);

    // Without the criterion no header is read.
    reads = 0;
    const TFilteredWaveList all(m_path, TWaveFilter(), reader);
    EXPECT_EQ(all.MatchCount(), 3);
    EXPECT_EQ(reads, 0);
}

// The minimum length reads the files' own headers: recordings whose length is known only from a
// "fact" chunk, a "ds64" chunk or past a long "bext" are kept like plain ones.
TEST_F(ArchiveDir, MinimumDurationKeepsCompressedWideAndLongHeaderedFiles)
{
    // Appends the low n bytes of v, lowest first, which is the byte order of RIFF number fields
    // whatever the machine's own order is.
    auto le = [](uint64_t v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    // Five seconds at 16000 bytes a second: 80000 data bytes after a 44-byte header. The two files
    // built from it below therefore also last 5 seconds, above the minimum of 4.
    const QByteArray pcm = MakeWaveBytes(5000);
    // The byte rate would give the wrong answer here: 40000 bytes at 16000 a second are 2.5 s,
    // below the minimum. The "fact" chunk counts 80000 samples, which at 16000 Hz are 5 s, so the
    // file is kept only if that count is used.
    const QByteArray g722 = "RIFF" + le(40056, 4) + "WAVEfmt " + le(18, 4) + le(0x028F, 2) + le(1, 2) + le(16000, 4) +
                            le(16000, 4) + le(1, 2) + le(4, 2) + le(0, 2) + "fact" + le(4, 4) + le(80000, 4) + "data" +
                            le(40000, 4) + QByteArray(40000, 'x');
    // Both 32-bit sizes are filled with ones, so the real data size of 80000 comes from "ds64".
    // From the plain file, mid(12, 24) takes the whole format chunk, and mid(44) takes the
    // samples.
    const QByteArray rf64 = "RF64" + le(0xFFFFFFFF, 4) + "WAVEds64" + le(28, 4) + le(80036, 8) + le(80000, 8) +
                            le(40000, 8) + le(0, 4) + pcm.mid(12, 24) + "data" + le(0xFFFFFFFF, 4) + pcm.mid(44);
    // The extra chunk goes in at byte 12, right after "WAVE", which pushes the format and data
    // chunks more than 1.5 MiB into the file. A reader that looks at a fixed-size start of the
    // file would not find them.
    QByteArray bext = pcm;
    bext.insert(12, "bext" + le(1536 * 1024, 4) + QByteArray(1536 * 1024, 'b'));
    ASSERT_TRUE(WriteFile(m_path + "1_20260101000000000_g722.wav", g722));
    ASSERT_TRUE(WriteFile(m_path + "2_20260101000000000_rf64.wav", rf64));
    ASSERT_TRUE(WriteFile(m_path + "3_20260101000000000_bext.wav", bext));
    // At 3 seconds this one falls below the limit. It shows that the filter does reject files, so
    // the other three are not kept merely because everything passes.
    ASSERT_TRUE(WriteWave(m_path, "4_20260101000000000_short.wav", 3000));
    const std::array<bool, kCriterionCount> minDuration{false, false, false, true};
    // No reader is passed, so the list uses its own and reads the real headers from disk.
    const TFilteredWaveList list(m_path, TWaveFilter({}, {}, -1, 4, minDuration, -1, -1, -1, {}, {}));
    EXPECT_EQ(Names(list),
              (QStringList{"1_20260101000000000_g722", "2_20260101000000000_rf64", "3_20260101000000000_bext"}));
}

// In the C locale the system's texts are English: the window's Russian text comes first.
TEST(ArchiveErrors, RussianTextThenTheSystems)
{
    InitMessageTable();
    // The last case has no Russian wording of its own, so a general text with the number is
    // expected; ENOTSUP is 95 on Linux. The other codes each have their own message.
    const struct
    {
        int code;
        const char* text;
    } cases[] = {
        {EACCES, "Отказано в доступе (Permission denied)"},
        {EPERM, "Операция не позволена (Operation not permitted)"},
        {ENOENT, "Нет такого файла или каталога (No such file or directory)"},
        {EBUSY, "Устройство или ресурс занято (Device or resource busy)"},
        {EROFS, "Файловая система доступна только для чтения (Read-only file system)"},
        {ENOSPC, "На устройстве не осталось свободного места (No space left on device)"},
        {EDQUOT, "Превышена дисковая квота (Disk quota exceeded)"},
        {ENOTSUP, "Системная ошибка 95 (Operation not supported)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchiveErrorText(c.code), QString::fromUtf8(c.text)) << c.code;
    // A language file's wording is used.
    SetMessage(206, QStringLiteral("Нет доступа"));
    EXPECT_EQ(ArchiveErrorText(EACCES), QStringLiteral("Нет доступа (Permission denied)"));
    // Puts the standard wording back. The table is shared by the whole process, and a later test
    // would otherwise see the replaced text.
    InitMessageTable();
}

// Four empty files whose numbers are one more than their indexes: "1_a" is at 0 and "4_d" at 3.
// With a filter that has no criterion, match positions and file indexes start out equal.
class Deleting : public ArchiveDir
{
protected:
    void SetUp() override
    {
        ArchiveDir::SetUp();
        for (const char* name : {"1_a.wav", "2_b.wav", "3_c.wav", "4_d.wav"})
            Touch(QString::fromLatin1(name));
    }
};

TEST_F(Deleting, SecondToLastLowersTheLastIndex)
{
    TFilteredWaveList list(m_path, TWaveFilter());
    ASSERT_EQ(list.MatchCount(), 4);
    // Removes "3_c" at index 2. The match for "4_d" held index 3, which no longer exists in a list
    // of three, so it has to drop to 2.
    const auto r = list.DeleteMatch(2);
    EXPECT_TRUE(r.Deleted);
    EXPECT_FALSE(QFile::exists(m_path + "3_c.wav"));
    EXPECT_EQ(list.Files(), (QStringList{m_path + "1_a.wav", m_path + "2_b.wav", m_path + "4_d.wav"}));
    ASSERT_EQ(list.MatchCount(), 3);
    EXPECT_EQ(list.Matches()[2].Index, 2);
    ExpectIndexesHold(list);

    // The same position now means "4_d". An index left at 3 after the first deletion would point
    // past the end of the files, so this second call checks that the correction is really used.
    EXPECT_TRUE(list.DeleteMatch(2).Deleted);
    EXPECT_FALSE(QFile::exists(m_path + "4_d.wav"));
    EXPECT_TRUE(QFile::exists(m_path + "1_a.wav"));
    EXPECT_TRUE(QFile::exists(m_path + "2_b.wav"));
    EXPECT_EQ(list.Files(), (QStringList{m_path + "1_a.wav", m_path + "2_b.wav"}));
}

TEST_F(Deleting, MatchesThatAreASubsetKeepTheirIndexes)
{
    TWaveFilter odd;
    odd.Criteria[ByOperator] = true;
    odd.OperatorNumber = 3;
    TFilteredWaveList list(m_path, odd);
    ASSERT_EQ(list.MatchCount(), 1);
    // The single match is at position 0 among the matches but at index 2 among the files. The two
    // numberings differ as soon as a filter leaves something out.
    EXPECT_EQ(list.Matches()[0].Index, 2);
    // Takes a position among the matches. Using 0 directly as a file index would drop "1_a" from
    // the list instead of "3_c".
    EXPECT_TRUE(list.DeleteMatch(0).Deleted);
    EXPECT_EQ(list.Files().size(), 3);
    EXPECT_EQ(list.MatchCount(), 0);
    EXPECT_TRUE(QFile::exists(m_path + "4_d.wav"));
}

TEST_F(Deleting, AVanishedFileCountsAsDeleted)
{
    TFilteredWaveList list(m_path, TWaveFilter());
    // Another program may remove a recording after the directory was listed. The aim of the
    // deletion is already met then, so it counts as done and the entry leaves both lists.
    ASSERT_TRUE(QFile::remove(m_path + "2_b.wav"));
    EXPECT_TRUE(list.DeleteMatch(1).Deleted);
    EXPECT_EQ(list.MatchCount(), 3);
    EXPECT_EQ(list.Files().size(), 3);
    ExpectIndexesHold(list);
}

TEST_F(Deleting, AFailureChangesNothingAndKeepsTheError)
{
    // A directory with a matching name is listed like a file but cannot be unlinked. It sorts to
    // position 2, after "2_b.wav", because '.' is below 'b'.
    ASSERT_TRUE(QDir(m_path).mkdir(QStringLiteral("2_bb.wav")));
    TFilteredWaveList list(m_path, TWaveFilter());
    ASSERT_EQ(list.MatchCount(), 5);
    const QList<TWaveMatch> before = list.Matches();
    const auto r = list.DeleteMatch(2);
    EXPECT_FALSE(r.Deleted);
    // Linux reports EISDIR when unlink is used on a directory. The code is returned to the caller,
    // who can turn it into a text as the next check does.
    EXPECT_EQ(r.ErrorCode, EISDIR);
    EXPECT_EQ(ArchiveErrorText(r.ErrorCode), QStringLiteral("Является каталогом (Is a directory)"));
    EXPECT_EQ(list.MatchCount(), 5);
    EXPECT_EQ(list.Files().size(), 5);
    EXPECT_TRUE(QDir(m_path + "2_bb.wav").exists());
    // With five matches the valid positions are 0 to 4. Both the position just past the end and a
    // negative one are refused without touching a file.
    EXPECT_FALSE(list.DeleteMatch(5).Deleted);
    EXPECT_FALSE(list.DeleteMatch(-1).Deleted);
}

TEST_F(Deleting, ASymbolicLinkIsRemovedNotItsTarget)
{
    // The targets are in a second directory, so they do not show up in the list themselves and can
    // be checked after the links are gone.
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString target = outside.filePath(QStringLiteral("kept.wav"));
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    ASSERT_TRUE(QFile::link(target, m_path + "0_link.wav"));
    ASSERT_TRUE(QFile::link(outside.path(), m_path + "0_dirlink.wav"));

    TFilteredWaveList list(m_path, TWaveFilter());
    ASSERT_EQ(BaseNameOf(list.Matches()[0].Path), QStringLiteral("0_dirlink"));
    ASSERT_EQ(BaseNameOf(list.Matches()[1].Path), QStringLiteral("0_link"));
    // The later position goes first, so that position 0 still means the link to the directory in
    // the next call.
    EXPECT_TRUE(list.DeleteMatch(1).Deleted);
    // A link to a directory can be deleted although a real directory cannot, because unlink acts
    // on the link itself.
    EXPECT_TRUE(list.DeleteMatch(0).Deleted);
    // isSymLink looks at the link, whereas exists() would follow it to its target and so say
    // nothing about whether the link is still there.
    EXPECT_FALSE(QFileInfo(m_path + "0_link.wav").isSymLink());
    EXPECT_FALSE(QFileInfo(m_path + "0_dirlink.wav").isSymLink());
    EXPECT_TRUE(QFile::exists(target));
    EXPECT_TRUE(QDir(outside.path()).exists());
    EXPECT_TRUE(QDir(m_path).exists());
    EXPECT_EQ(list.MatchCount(), 4);
}

TEST_F(Deleting, SortingKeepsTheIndexesForDeletion)
{
    TFilteredWaveList list(m_path, TWaveFilter());
    // Reorders the matches only; the second argument asks for descending order. The files stay
    // sorted by name, so each match must carry its index along when it moves.
    const std::vector<int> order = list.SortMatches(TWaveSortKey::Operator, true);
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
    EXPECT_EQ(BaseNameOf(list.Matches()[0].Path), QStringLiteral("4_d"));
    ExpectIndexesHold(list);
    // After sorting, position 0 is "4_d", whose file index is 3. Taking the position for the index
    // would remove "1_a" from the list.
    EXPECT_TRUE(list.DeleteMatch(0).Deleted); // 4_d
    EXPECT_FALSE(QFile::exists(m_path + "4_d.wav"));
    ExpectIndexesHold(list);
    list.SortMatches(TWaveSortKey::Name, false);
    EXPECT_EQ(Names(list), (QStringList{"1_a", "2_b", "3_c"}));
}

TEST_F(ArchiveDir, TimeStampErrorNamesTheWholeFileName)
{
    for (const char* name : {"..wav", ".wav"}) {
        // Each name gets a directory of its own, because a list keeps only the first name error
        // and the second name would never be reported.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        TWaveFilter byDate;
        byDate.Criteria[ByDate] = true;
        const TFilteredWaveList list(dir.path(), byDate);
        ASSERT_TRUE(list.NameError()) << name;
        // The base names here are "." and an empty string, which would tell the user little, so
        // the error has to carry the name with its extension.
        EXPECT_EQ(list.NameError()->FileName, QString::fromLatin1(name));
    }
}

// Names a real archive holds sooner or later, through the list, the filter and deletion: every
// operation acts on the entry the directory listed, and only on it.
TEST_F(ArchiveDir, HostileNames)
{
    enum Kind { Wave, Fifo, Directory, Dangling, Loop };
    const QByteArray longName = "2_" + QByteArray(249, 'a') + ".wav"; // 255 bytes, the most a name holds
    const struct
    {
        // Kept as raw bytes, since the first name is not valid UTF-8 and would not survive being
        // turned into a QString and back.
        QByteArray name;
        Kind kind;
        // The first two cases are different files with the same shown text, so neither the base
        // name nor Path can tell them apart.
        QString shown;          // the base name as the list shows it
        bool passesMinDuration; // a readable one-second WAV
        bool deletes;
    } cases[] = {
        {"1_\xff\xfe.wav", Wave, QString::fromUtf8("1_\uFFFD\uFFFD"), true, true},
        {"1_\xef\xbf\xbd\xef\xbf\xbd.wav", Wave, QString::fromUtf8("1_\uFFFD\uFFFD"), true,
         true}, // its replaced spelling
        {longName, Wave, QString::fromLatin1(longName.chopped(4)), true, true},
        {"..wav", Wave, QStringLiteral("."), true, true},
        {"3_fifo.wav", Fifo, QStringLiteral("3_fifo"), false, true},
        {"x.wav", Directory, QStringLiteral("x"), false, false},
        {"4_dangling.wav", Dangling, QStringLiteral("4_dangling"), false, true},
        {"5_loop.wav", Loop, QStringLiteral("5_loop"), false, true},
    };
    const QByteArray dir = QFile::encodeName(m_path);
    // lstat does not follow links, so the dangling link and the one pointing at itself count as
    // present for as long as their directory entry exists.
    auto exists = [&](const QByteArray& name) {
        struct stat st
        {
        };
        return ::lstat((dir + name).constData(), &st) == 0;
    };
    const QByteArray wave = MakeWaveBytes(1000);
    for (const auto& c : cases) {
        const QByteArray path = dir + c.name;
        switch (c.kind) {
        case Wave: {
            // Opened by its bytes with the C library. Going through a QString would replace the
            // invalid bytes and create the file of the second case instead.
            FILE* f = std::fopen(path.constData(), "wb");
            ASSERT_TRUE(f) << c.name.toStdString();
            ASSERT_EQ(std::fwrite(wave.constData(), 1, size_t(wave.size()), f), size_t(wave.size()));
            std::fclose(f);
            break;
        }
        case Fifo:
            // Opening a FIFO for reading normally blocks until a writer appears, and none ever
            // does here. Code that opens it the plain way would hang the test.
            ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
            break;
        case Directory:
            ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
            break;
        case Dangling:
            ASSERT_EQ(::symlink((dir + "missing").constData(), path.constData()), 0);
            break;
        case Loop:
            // The link names itself as its target, so following it can never end and opening it
            // fails.
            ASSERT_EQ(::symlink(path.constData(), path.constData()), 0);
            break;
        }
    }

    // The list holds every entry once, by its own bytes, shown with replacement characters.
    TFilteredWaveList all(m_path, TWaveFilter());
    ASSERT_EQ(all.MatchCount(), int(std::size(cases)));
    for (const auto& c : cases) {
        // Searches by the native path because it is unique. A search by the shown name would find
        // one entry for both spellings.
        const auto it = std::find_if(all.Matches().begin(), all.Matches().end(),
                                     [&](const TWaveMatch& m) { return m.NativePath == dir + c.name; });
        ASSERT_NE(it, all.Matches().end()) << c.name.toStdString();
        EXPECT_EQ(BaseNameOf(it->Path), c.shown) << c.name.toStdString();
    }

    // The minimum-duration filter reads each file by its own bytes, and never waits on the FIFO.
    const std::array<bool, kCriterionCount> minDuration{false, false, false, true};
    // The recordings last exactly 1000 ms, which satisfies a minimum of 1 second because the limit
    // is inclusive. The FIFO, the directory and both links give no length and drop out.
    const TFilteredWaveList longer(m_path, TWaveFilter({}, {}, -1, 1, minDuration, -1, -1, -1, {}, {}));
    QList<QByteArray> passed;
    for (const TWaveMatch& m : longer.Matches())
        passed << m.NativePath.mid(dir.size());
    for (const auto& c : cases)
        EXPECT_EQ(passed.contains(c.name), c.passesMinDuration) << c.name.toStdString();

    // Deleting each row removes that entry and no other; the directory stays.
    for (const auto& c : cases) {
        // The position is looked up again for every case, because each successful deletion moves
        // the later matches down by one.
        int position = -1;
        for (int i = 0; i < all.MatchCount(); ++i)
            if (all.Matches()[i].NativePath == dir + c.name)
                position = i;
        ASSERT_GE(position, 0) << c.name.toStdString();
        const auto r = all.DeleteMatch(position);
        // Just the directory is expected to fail. The FIFO and the links go like ordinary files,
        // since removing a directory entry does not open what it names.
        EXPECT_EQ(r.Deleted, c.deletes) << c.name.toStdString();
        EXPECT_EQ(exists(c.name), !c.deletes) << c.name.toStdString();
        ExpectIndexesHold(all);
    }
    // Deleting the invalid name left its replaced spelling until that row's own turn: the
    // remaining files are exactly those whose deletion failed.
    for (const auto& c : cases)
        EXPECT_EQ(exists(c.name), !c.deletes) << c.name.toStdString();
    // The one match left is the directory "x.wav", whose deletion was refused.
    EXPECT_EQ(all.MatchCount(), 1);
}

TEST_F(ArchiveDir, DeletingTheInvalidNameLeavesItsReplacedSpelling)
{
    const QByteArray dir = QFile::encodeName(m_path);
    const QByteArray invalid = "7_\xff.wav";
    // The UTF-8 form of U+FFFD, the character Qt puts in place of invalid bytes. This is the name
    // that results when the other one is decoded and encoded again.
    const QByteArray replaced = "7_\xef\xbf\xbd.wav";
    for (const QByteArray& name : {invalid, replaced}) {
        FILE* f = std::fopen((dir + name).constData(), "wb");
        ASSERT_TRUE(f);
        std::fclose(f);
    }
    TFilteredWaveList list(m_path, TWaveFilter());
    ASSERT_EQ(list.MatchCount(), 2);
    // Which of the two comes first is not assumed, as their shown names are equal; the native path
    // decides.
    const int position = list.Matches()[0].NativePath == dir + invalid ? 0 : 1;
    EXPECT_TRUE(list.DeleteMatch(position).Deleted);
    EXPECT_EQ(::access((dir + invalid).constData(), F_OK), -1);
    // If deletion used the decoded path, this file would go and the chosen one would stay, the
    // opposite of both checks.
    EXPECT_EQ(::access((dir + replaced).constData(), F_OK), 0);
    // Its second deletion finds it gone, which is what was asked.
    ASSERT_EQ(list.MatchCount(), 1);
    EXPECT_EQ(list.Matches()[0].NativePath, dir + replaced);
}

TEST_F(Deleting, ManyAtOnceKeepTheRestInOrder)
{
    TFilteredWaveList list(m_path, TWaveFilter());
    list.SortMatches(TWaveSortKey::Operator, true); // 4_d 3_c 2_b 1_a
    // Both positions refer to the order before the call. Taken one after the other, removing 0
    // would shift the rest, and position 2 would then mean "1_a" instead of "2_b".
    list.RemoveMatches({0, 2});                     // 4_d and 2_b leave the lists
    EXPECT_EQ(Names(list), (QStringList{"3_c", "1_a"}));
    EXPECT_EQ(list.Files(), (QStringList{m_path + "1_a.wav", m_path + "3_c.wav"}));
    ExpectIndexesHold(list);
    // The byte paths are a second list parallel to Files. Both must lose the same entries, or a
    // file would be shown under one name and opened under another.
    for (int i = 0; i < list.Files().size(); ++i)
        EXPECT_EQ(list.NativeFiles()[i], QFile::encodeName(list.Files()[i]));
}

TEST_F(ArchiveDir, DurationsOnceReadAreKeptUntilTheFileChanges)
{
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("1_a.wav"), 1000));
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("2_b.wav"), 3000));
    TDurationCache cache;
    // The cache is captured by reference and shared by all three lists below, so a length read for
    // one is available to the next.
    auto reader = [&](const QByteArray& path) { return cache.Duration(path); };
    const std::array<bool, kCriterionCount> minDuration{false, false, false, true};
    const TWaveFilter twoSeconds({}, {}, -1, 2, minDuration, -1, -1, -1, {}, {});
    EXPECT_EQ(Names(TFilteredWaveList(m_path, twoSeconds, reader)), QStringList{"2_b"});
    EXPECT_EQ(cache.HeaderReads(), 2);
    EXPECT_EQ(Names(TFilteredWaveList(m_path, twoSeconds, reader)), QStringList{"2_b"});
    // The second pass over unchanged files adds no header read: the count stays at 2, one for each
    // file.
    EXPECT_EQ(cache.HeaderReads(), 2);
    // A recording rewritten longer is read again (its size changed).
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("1_a.wav"), 2500));
    EXPECT_EQ(Names(TFilteredWaveList(m_path, twoSeconds, reader)), (QStringList{"1_a", "2_b"}));
    // Just the changed recording costs a new read. "2_b" is still answered from the cache, so the
    // count goes from 2 to 3.
    EXPECT_EQ(cache.HeaderReads(), 3);
}

TEST_F(ArchiveDir, CancelledFilteringStopsEarly)
{
    for (int i = 0; i < 50; ++i)
        Touch(QStringLiteral("%1_x.wav").arg(i));
    TWorkControl control;
    int reads = 0;
    auto reader = [&](const QByteArray&) -> std::optional<int64_t> {
        // Sets the flag in the middle of the tenth call, as another thread might while a header is
        // being read.
        if (++reads == 10)
            control.Cancel = true;
        return 5000;
    };
    const std::array<bool, kCriterionCount> minDuration{false, false, false, true};
    const TFilteredWaveList list(m_path, TWaveFilter({}, {}, -1, 1, minDuration, -1, -1, -1, {}, {}), reader, &control);
    // The flag is looked at before the next file is read, so no eleventh call follows.
    EXPECT_EQ(reads, 10);
    // The total is set from the whole list, not from the files reached, so progress is measured
    // against 50 even when the work is cut short.
    EXPECT_EQ(control.Total, 50);
    EXPECT_LT(list.MatchCount(), 50);
}

// Copies never overwrite: a taken name gets a number; what cannot be copied says why and
// leaves nothing behind.
TEST_F(ArchiveDir, CopiesKeepEveryExistingFile)
{
    QTemporaryDir target;
    ASSERT_TRUE(target.isValid());
    const QByteArray dir = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(target.path());
    const QByteArray invalid = "3_\xff.wav";
    ASSERT_TRUE(WriteWave(m_dir.path(), QStringLiteral("1_a.wav"), 100));
    {
        FILE* f = std::fopen((dir + invalid).constData(), "wb");
        ASSERT_TRUE(f);
        std::fputs("x", f);
        std::fclose(f);
    }
    ASSERT_EQ(::mkfifo((dir + "4_fifo.wav").constData(), 0600), 0);
    // Takes the name before any copy is made, with contents that can be recognised afterwards. The
    // first copy therefore has to move on to "(2)".
    ASSERT_TRUE(WriteFile(target.filePath(QStringLiteral("1_a.wav")), "older"));

    const struct
    {
        QByteArray source;
        bool copied;
        int error;
        QByteArray target; // the name written
    } cases[] = {
        {"1_a.wav", true, 0, "1_a (2).wav"}, {"1_a.wav", true, 0, "1_a (3).wav"},  {invalid, true, 0, invalid},
        {"4_fifo.wav", false, EINVAL, {}},   {"5_missing.wav", false, ENOENT, {}},
    };
    // The order of the cases matters. The second copy of "1_a.wav" gets "(3)" because the one
    // before it has taken "(2)".
    for (const auto& c : cases) {
        const TCopyResult r = CopyRecording(dir + c.source, to);
        EXPECT_EQ(r.Copied, c.copied) << c.source.toStdString();
        // The FIFO is refused with EINVAL instead of being opened, which could block. The missing
        // source gives the system's ENOENT.
        EXPECT_EQ(r.ErrorCode, c.error) << c.source.toStdString();
        if (c.copied) {
            EXPECT_EQ(r.Target, to + '/' + c.target);
        }
    }
    QFile older(target.filePath(QStringLiteral("1_a.wav")));
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older"));
    QFile copy(target.filePath(QStringLiteral("1_a (2).wav")));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), MakeWaveBytes(100));
    // Counted by the directory's own bytes: Qt's listing may skip a name that is not UTF-8.
    EXPECT_EQ(TWaveList(target.path()).NativeFiles().size(), 4);
    // Looks the copy up by its raw bytes, so a name changed to the replaced spelling on the way
    // would fail here.
    EXPECT_EQ(::access((to + '/' + invalid).constData(), F_OK), 0);
    // The target directory is not created when it is missing; the copy fails with ENOENT.
    const TCopyResult intoMissing = CopyRecording(dir + "1_a.wav", to + "/nowhere");
    EXPECT_FALSE(intoMissing.Copied);
    EXPECT_EQ(intoMissing.ErrorCode, ENOENT);
}

} // namespace

namespace {

TEST(NumberPattern, DigitsAnywhereOrTheWholeNumberWithWildcards)
{
    // Without a wildcard the digits may stand anywhere: "32" is in "5321" but not in "3412". With
    // one, the whole number has to fit. An empty pattern matches an empty number alone, while "*"
    // matches both empty and filled ones. For "1*2*3" and "1323", the first star takes "3" and the
    // second takes nothing.
    const struct
    {
        const char* pattern;
        const char* number;
        bool matches;
    } cases[] = {
        {"32", "5321", true},    {"32", "3412", false},    {"", "", true},
        {"", "5", false},        {"32*", "3210", true},    {"32*", "5321", false},
        {"*21", "5321", true},   {"*21", "2105", false},   {"5?21", "5321", true},
        {"5?21", "521", false},  {"5?21", "53210", false}, {"*", "", true},
        {"*", "123", true},      {"?", "", false},         {"1*2*3", "1xx2yy3", true},
        {"1*2*3", "1323", true}, {"1*2*3", "132", false},  {"**9", "99", true},
        {"???", "123", true},    {"???", "1234", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNumberPattern(QString::fromLatin1(c.pattern)).Matches(QString::fromLatin1(c.number)), c.matches)
            << c.pattern << " ~ " << c.number;
    EXPECT_TRUE(TNumberPattern::IsValidText(QStringLiteral("12*3?")));
    EXPECT_FALSE(TNumberPattern::IsValidText(QStringLiteral("12a")));
    // These are Arabic-Indic digits, which QChar::isDigit accepts, so the check has to compare
    // with '0' to '9' itself.
    EXPECT_FALSE(TNumberPattern::IsValidText(QStringLiteral("١٢"))) << "only the ASCII digits";
}

} // namespace
