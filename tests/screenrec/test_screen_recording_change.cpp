// What new screen recording settings do to the recordings going on, and which settings the
// parameters dialog refuses.
#include "ScreenRecordingChange.h"
#include "ScreenRecordingSettings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Two tables of cases drive these tests: one gives settings before and after and checks what
// TScreenRecordingChange::Between answers, the other gives one set of settings with a folder and
// checks the text from ScreenRecordingSettingsProblem. Each row starts from On() or Off(), and
// With() applies small lambdas to a copy. The first table needs only values and path strings,
// while the second test builds real folders, a link and a file in a scratch folder, because its
// answers depend on what is on disk.
TScreenRecordingSettings On()
{
    TScreenRecordingSettings s;
    s.Enabled = true;
    return s;
}

// Counts on recording being off by default; On() differs from this in Enabled alone.
TScreenRecordingSettings Off()
{
    return TScreenRecordingSettings{};
}

// Takes the settings by value and returns the changed copy, so calls nest: With(With(On(),
// kRate5), kLinks4) has recording on, Rate 5, Links 4 and the defaults elsewhere.
template <typename F> TScreenRecordingSettings With(TScreenRecordingSettings s, F change)
{
    change(s);
    return s;
}

// The expected flags are filled by position, so reordering the members of TScreenRecordingChange
// would silently change what the rows below mean.
struct ChangeCase
{
    const char* name;
    TScreenRecordingSettings before;
    TScreenRecordingSettings after;
    const char* afterDirectory; // the folder before is always /data/screens/
    // start, end, links now, next files, purge now, lift space stop
    TScreenRecordingChange expected;
};

class ScreenRecordingChangeTable : public testing::TestWithParam<ChangeCase>
{
};

TEST_P(ScreenRecordingChangeTable, SaysWhatHappens)
{
    const ChangeCase& c = GetParam();
    const TScreenRecordingChange got = TScreenRecordingChange::Between(c.before, QStringLiteral("/data/screens/"),
                                                                       c.after, QString::fromUtf8(c.afterDirectory));
    // Flag by flag and not fatal, so a failing case shows every answer that differs, not just the
    // first.
    EXPECT_EQ(got.StartRecordings, c.expected.StartRecordings);
    EXPECT_EQ(got.EndRecordings, c.expected.EndRecordings);
    EXPECT_EQ(got.LinksNow, c.expected.LinksNow);
    EXPECT_EQ(got.NextFiles, c.expected.NextFiles);
    EXPECT_EQ(got.PurgeNow, c.expected.PurgeNow);
    EXPECT_EQ(got.LiftSpaceStop, c.expected.LiftSpaceStop);
}

// These values must differ from the defaults, or a case would compare equal settings:
// RateForTheNextFiles gets its NextFiles only because Rate moves to 5 from something else.
const auto kRate5 = [](TScreenRecordingSettings& s) { s.Rate = 5; };
const auto kLinks4 = [](TScreenRecordingSettings& s) { s.Links = 4; };
const auto kKeep7 = [](TScreenRecordingSettings& s) { s.KeepDays = 7; };

// Enabled before and after decides first: off to off yields nothing, on to off only the end, off
// to on a start, a purge and the lifted space stop, whatever else changed. Single values count
// only from on to on: Rate gives NextFiles, Links gives LinksNow, KeepDays gives PurgeNow, a new
// folder gives NextFiles and PurgeNow, and the space stop is lifted even when nothing changed.
// AllAtOnce changes Rate, Links and KeepDays in the same folder, so its last four flags are true.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenRecordingChangeTable,
    testing::Values(
        ChangeCase{"OffStaysOff", Off(), Off(), "/data/screens/", {}},
        ChangeCase{"OffStaysOffWhateverElseChanges", Off(), With(Off(), kRate5), "/else/", {}},
        ChangeCase{"SwitchedOnStartsAndPurges", Off(), On(), "/data/screens/", {true, false, false, false, true, true}},
        ChangeCase{"SwitchedOnWithNewValuesStartsWithThem",
                   Off(),
                   With(With(On(), kRate5), kLinks4),
                   "/else/",
                   {true, false, false, false, true, true}},
        ChangeCase{"SwitchedOffEnds", On(), Off(), "/data/screens/", {false, true, false, false, false, false}},
        ChangeCase{"SwitchedOffWithOtherChangesOnlyEnds",
                   With(On(), kLinks4),
                   With(Off(), kRate5),
                   "/else/",
                   {false, true, false, false, false, false}},
        ChangeCase{
            "SameValuesOnlyLiftTheSpaceStop", On(), On(), "/data/screens/", {false, false, false, false, false, true}},
        ChangeCase{"RateForTheNextFiles",
                   On(),
                   With(On(), kRate5),
                   "/data/screens/",
                   {false, false, false, true, false, true}},
        ChangeCase{"FolderForTheNextFilesAndPurgedNow", On(), On(), "/else/", {false, false, false, true, true, true}},
        ChangeCase{
            "LinksAtOnce", On(), With(On(), kLinks4), "/data/screens/", {false, false, true, false, false, true}},
        ChangeCase{
            "KeepDaysPurgedNow", On(), With(On(), kKeep7), "/data/screens/", {false, false, false, false, true, true}},
        ChangeCase{"AllAtOnce",
                   On(),
                   With(With(With(On(), kKeep7), kLinks4), kRate5),
                   "/data/screens/",
                   {false, false, true, true, true, true}}),
    [](const testing::TestParamInfo<ChangeCase>& i) { return i.param.name; });

// --- the values the dialog refuses ---------------------------------------------------------------

struct ProblemCase
{
    const char* name;
    TScreenRecordingSettings settings;
    const char* directory;       // under the scratch folder ("" the scratch folder itself)
    const char* archive;         // under the scratch folder; nullptr: none known
    const char* messageContains; // nullptr: taken
};

class ScreenRecordingProblems : public testing::TestWithParam<ProblemCase>
{
};

// Only part of the message is compared, so its wording may change around that part; a row with
// nullptr demands an empty message.
TEST_P(ScreenRecordingProblems, RefusedWithTheReason)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + u'/';
    QDir().mkpath(root + QStringLiteral("archive"));
    QDir().mkpath(root + QStringLiteral("locked"));
    // Gives the archive a second path with a different text, so comparing path strings alone would
    // not recognise it.
    QFile::link(root + QStringLiteral("archive"), root + QStringLiteral("to-archive"));
    QFile file(root + QStringLiteral("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The folder can still be read and entered, only not written to, so it is the missing write
    // permission that gets reported.
    QFile::setPermissions(root + QStringLiteral("locked"), QFile::ReadOwner | QFile::ExeOwner);
    const ProblemCase& c = GetParam();
    // Permission bits do not stop root, so the refusal could not occur. Leaving here with the
    // folder still locked does not keep root from removing the scratch folder.
    if (QString::fromUtf8(c.directory).startsWith(u"locked") && ::geteuid() == 0)
        GTEST_SKIP() << "root writes into any folder";
    const QString problem = ScreenRecordingSettingsProblem(c.settings, root + QString::fromUtf8(c.directory),
                                                           c.archive ? root + QString::fromUtf8(c.archive) : QString());
    // Write permission comes back before QTemporaryDir removes the tree at the end of the test.
    QFile::setPermissions(root + QStringLiteral("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!c.messageContains)
        EXPECT_EQ(problem.toStdString(), "");
    else
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.messageContains))) << problem.toStdString();
}

// Values just outside the accepted ranges: 0 and 6 around a Rate of 1 to 5, 0 below the least
// Links, -1 below the least KeepDays.
const auto kRate0 = [](TScreenRecordingSettings& s) { s.Rate = 0; };
const auto kRate6 = [](TScreenRecordingSettings& s) { s.Rate = 6; };
const auto kLinks0 = [](TScreenRecordingSettings& s) { s.Links = 0; };
const auto kKeepNegative = [](TScreenRecordingSettings& s) { s.KeepDays = -1; };

// Most refusals pass no archive, so the archive check cannot be what refuses them. Numbers are
// checked even with recording off, the folder only with it on: a-file is refused under On() and
// taken under Off(). A folder inside the archive is taken, the archive itself is not, with or
// without the trailing slash.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenRecordingProblems,
    testing::Values(ProblemCase{"DefaultsTaken", On(), "screens/", "archive/", nullptr},
                    ProblemCase{"FolderToBeMadeTaken", On(), "new/deeper/screens/", "archive/", nullptr},
                    ProblemCase{"InsideTheArchiveTaken", On(), "archive/screens/", "archive/", nullptr},
                    ProblemCase{"RateAboveFive", With(On(), kRate6), "screens/", nullptr, "от 1 до 5"},
                    ProblemCase{"RateZero", With(On(), kRate0), "screens/", nullptr, "Кадров в секунду"},
                    ProblemCase{"NoLinks", With(On(), kLinks0), "screens/", nullptr, "от 1 до 1000"},
                    ProblemCase{"NegativeKeepDays", With(On(), kKeepNegative), "screens/", nullptr, "от 0 до 100000"},
                    ProblemCase{"NumbersCheckedWhenOffToo", With(Off(), kRate6), "screens/", nullptr, "от 1 до 5"},
                    ProblemCase{"AFile", On(), "a-file", nullptr, "не папка"},
                    ProblemCase{"UnderAFile", On(), "a-file/screens/", nullptr, "не папка"},
                    ProblemCase{"Unwritable", On(), "locked/", nullptr, "нельзя записывать"},
                    ProblemCase{"UnderAnUnwritableFolder", On(), "locked/screens/", nullptr, "нельзя записывать"},
                    ProblemCase{"TheArchiveItself", On(), "archive", "archive/", "архиве записей разговоров"},
                    ProblemCase{"TheArchiveThroughALink", On(), "to-archive/", "archive/", "архиве записей разговоров"},
                    ProblemCase{"FolderNotLookedAtWhenOff", Off(), "a-file", "archive/", nullptr}),
    [](const testing::TestParamInfo<ProblemCase>& i) { return i.param.name; });

} // namespace
