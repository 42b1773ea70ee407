/*
 * Pins down where the program keeps its settings, language, log, data and system default files, as
 * FileLocations::Decide derives them from the program path, the install directory, the system
 * configuration directory and an environment lookup. The table-driven cases pass made-up paths and
 * a map in place of the real environment, so their results don't depend on the machine's own
 * variables. The remaining tests use such a result: ResolveArchiveDirectory is joined to its
 * dataDir, and CreateUserFolders runs against a temporary home because it does write to disk.
 */
#include "FileLocations.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The lambda captures the map by value, so the lookup stays valid after the caller's temporary is
// gone. A name that isn't in the map yields a null QString, which is how a case leaves a variable
// unset.
FileLocations::Environment environment(QMap<QString, QString> values)
{
    return [values](const char* name) { return values.value(QString::fromLatin1(name)); };
}

// One row of the table: the fields up to env are the label and the inputs, those from installed on
// are the expected results. Rows are initialised by position, so the order of the fields must
// match the order in each row.
struct LocationCase
{
    const char* what;
    const char* program;
    // Empty stands for a build without an install directory, where even /usr/bin/zol must not
    // count as installed.
    const char* installBinDir;
    QMap<QString, QString> env;
    bool installed;
    const char* settings;
    const char* language;
    const char* logDir;
    const char* dataDir;
    // Empty in the rows that aren't installed, a path below /etc in the others.
    const char* defaults;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of LocationCase. Without it a failing row would be reported as a dump of the struct's bytes.
void PrintTo(const LocationCase& c, std::ostream* os)
{
    *os << c.what;
}

class Locations : public testing::TestWithParam<LocationCase>
{
};

TEST_P(Locations, FollowWhereTheProgramRuns)
{
    const LocationCase& c = GetParam();
    // The system configuration directory is the same for each row, which is why the expected
    // defaults begin with /etc.
    const FileLocations l = FileLocations::Decide(QString::fromUtf8(c.program), QString::fromUtf8(c.installBinDir),
                                                  QStringLiteral("/etc"), environment(c.env));
    EXPECT_EQ(l.installed, c.installed);
    EXPECT_EQ(l.settingsFile, QString::fromUtf8(c.settings));
    EXPECT_EQ(l.languageFile, QString::fromUtf8(c.language));
    EXPECT_EQ(l.logDir, QString::fromUtf8(c.logDir));
    EXPECT_EQ(l.dataDir, QString::fromUtf8(c.dataDir));
    EXPECT_EQ(l.systemDefaultsFile, QString::fromUtf8(c.defaults));
}

// With HOME alone, the expected folders of an installed program fall back to .config, .local/state
// and .local/share below it.
const QMap<QString, QString> kHomeOnly{{QStringLiteral("HOME"), QStringLiteral("/home/ann")}};

// Whether the program is installed depends on the directory that directly holds it: /usr/bin/zol
// matches both /usr/bin and /usr/bin/, while /usr/bin/zol-test/zol doesn't, although its path
// starts with the same text. A plain prefix comparison would fail that row. In the last row only
// the file names follow the program: zol-train.ini still lies in the zol folder. GoogleTest
// numbers the rows from 0, so inserting one renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Cases, Locations,
    testing::Values(
        LocationCase{"build folder: everything beside the program", "/work/zol/build/release/bin/zol", "/usr/bin",
                     kHomeOnly, false, "/work/zol/build/release/bin/zol.ini", "/work/zol/build/release/bin/zol.lng",
                     "/work/zol/build/release/bin/", "/work/zol/build/release/bin/", ""},
        LocationCase{"installed: the user's folders and the administrator's defaults", "/usr/bin/zol", "/usr/bin",
                     kHomeOnly, true, "/home/ann/.config/zol/zol.ini", "/home/ann/.config/zol/zol.lng",
                     "/home/ann/.local/state/zol/", "/home/ann/.local/share/zol/", "/etc/zol/zol.ini"},
        LocationCase{"installed with the XDG folders set",
                     "/usr/bin/zol",
                     "/usr/bin",
                     {{QStringLiteral("HOME"), QStringLiteral("/home/ann")},
                      {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/cfg/ann/")},
                      {QStringLiteral("XDG_STATE_HOME"), QStringLiteral("/state/ann")},
                      {QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/data/ann")}},
                     true,
                     "/cfg/ann/zol/zol.ini",
                     "/cfg/ann/zol/zol.lng",
                     "/state/ann/zol/",
                     "/data/ann/zol/",
                     "/etc/zol/zol.ini"},
        // The XDG rules say a relative path in these variables is invalid and must be ignored.
        LocationCase{"installed with relative XDG folders",
                     "/usr/bin/zol",
                     "/usr/bin",
                     {{QStringLiteral("HOME"), QStringLiteral("/home/ann")},
                      {QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("cfg")},
                      {QStringLiteral("XDG_STATE_HOME"), QStringLiteral("state")},
                      {QStringLiteral("XDG_DATA_HOME"), QStringLiteral("data")}},
                     true,
                     "/home/ann/.config/zol/zol.ini",
                     "/home/ann/.config/zol/zol.lng",
                     "/home/ann/.local/state/zol/",
                     "/home/ann/.local/share/zol/",
                     "/etc/zol/zol.ini"},
        LocationCase{"install directory written with a trailing slash", "/usr/bin/zol", "/usr/bin/", kHomeOnly, true,
                     "/home/ann/.config/zol/zol.ini", "/home/ann/.config/zol/zol.lng", "/home/ann/.local/state/zol/",
                     "/home/ann/.local/share/zol/", "/etc/zol/zol.ini"},
        LocationCase{"a copy in another directory is not installed", "/usr/local/bin/zol", "/usr/bin", kHomeOnly, false,
                     "/usr/local/bin/zol.ini", "/usr/local/bin/zol.lng", "/usr/local/bin/", "/usr/local/bin/", ""},
        LocationCase{"a folder below the program directory is not installed", "/usr/bin/zol-test/zol", "/usr/bin",
                     kHomeOnly, false, "/usr/bin/zol-test/zol.ini", "/usr/bin/zol-test/zol.lng", "/usr/bin/zol-test/",
                     "/usr/bin/zol-test/", ""},
        LocationCase{"a build without install directories never is installed", "/usr/bin/zol", "", kHomeOnly, false,
                     "/usr/bin/zol.ini", "/usr/bin/zol.lng", "/usr/bin/", "/usr/bin/", ""},
        LocationCase{"the file names follow the program's name", "/usr/bin/zol-train", "/usr/bin", kHomeOnly, true,
                     "/home/ann/.config/zol/zol-train.ini", "/home/ann/.config/zol/zol-train.lng",
                     "/home/ann/.local/state/zol/", "/home/ann/.local/share/zol/", "/etc/zol/zol-train.ini"}));

// An empty setting means the data folder itself, a relative one is appended to it and an absolute
// one replaces it. The result ends in exactly one slash whether or not the setting did:
// /srv/records and /srv/records/ give the same directory.
TEST(ArchiveDirectory, ResolvesAgainstTheDataFolder)
{
    FileLocations l;
    l.dataDir = QStringLiteral("/home/ann/.local/share/zol/");
    const struct
    {
        const char* configured;
        const char* expected;
    } cases[] = {
        {"", "/home/ann/.local/share/zol/"},
        {"Archive", "/home/ann/.local/share/zol/Archive/"},
        {"rec/2026/", "/home/ann/.local/share/zol/rec/2026/"},
        {"/srv/records", "/srv/records/"},
        {"/srv/records/", "/srv/records/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveArchiveDirectory(QString::fromUtf8(c.configured), l), QString::fromUtf8(c.expected))
            << c.configured;
}

TEST(UserFolders, InstalledMakesThemPrivateBuildFolderTouchesNothing)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const auto env = environment({{QStringLiteral("HOME"), home.path()}});

    // The program lies in the temporary home, not in /usr/bin, so it counts as not installed. Its
    // bin folder doesn't exist, and the call must succeed without making it.
    const FileLocations beside = FileLocations::Decide(home.path() + QStringLiteral("/bin/zol"),
                                                       QStringLiteral("/usr/bin"), QStringLiteral("/etc"), env);
    EXPECT_TRUE(beside.CreateUserFolders());
    // Hidden is essential: .config and .local start with a dot, and without the flag entryList
    // would leave them out and the check would pass even if they had been created.
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    const FileLocations installed =
        FileLocations::Decide(QStringLiteral("/usr/bin/zol"), QStringLiteral("/usr/bin"), QStringLiteral("/etc"), env);
    // Stops the test on failure, since the loop below inspects the folders this call makes.
    ASSERT_TRUE(installed.CreateUserFolders());
    for (const QString& dir :
         {home.path() + QStringLiteral("/.config/zol"), home.path() + QStringLiteral("/.local/share/zol")}) {
        const QFileInfo info(dir);
        EXPECT_TRUE(info.isDir()) << dir.toStdString();
        // The mask keeps just the group and other bits, so the owner's rights don't matter here.
        // Mode 0700 leaves nothing, whereas 0750 would leave ReadGroup and ExeGroup and fail.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::WriteOther | QFile::ExeOther),
                  QFile::Permissions())
            << dir.toStdString();
    }
    // A second start finds them and succeeds again.
    EXPECT_TRUE(installed.CreateUserFolders());

    // A folder that cannot be made (its parent is a file) is reported.
    QFile blocker(home.path() + QStringLiteral("/blocked"));
    // Opening for writing is what creates the empty file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // XDG_DATA_HOME names a regular file, so no folder can be made below it, not even by root,
    // whom removed permissions wouldn't stop. The config folder still exists from the earlier
    // call, so the failure comes from the data folder.
    const FileLocations blocked = FileLocations::Decide(
        QStringLiteral("/usr/bin/zol"), QStringLiteral("/usr/bin"), QStringLiteral("/etc"),
        environment({{QStringLiteral("HOME"), home.path()}, {QStringLiteral("XDG_DATA_HOME"), blocker.fileName()}}));
    EXPECT_FALSE(blocked.CreateUserFolders());
}

} // namespace
