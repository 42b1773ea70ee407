// Where the program looks for its evaluation forms.
#include "ReviewFormsFolder.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Sets only the two members that the decision table varies or needs. The data directory ends with
// a slash, as it does in the other test.
FileLocations Locations(bool installed, const QString& dataDir = QStringLiteral("/home/u/.local/share/zol/"))
{
    FileLocations l;
    l.installed = installed;
    l.dataDir = dataDir;
    return l;
}

TEST(ReviewFormsFolder, ConfiguredOrTheExampleOfThePackageOrTheSourceTree)
{
    struct Case
    {
        const char* Configured;
        bool Installed;
        const char* Folder;
    };
    // A blank setting counts as none and gives the package's folder or the source tree's,
    // depending on installation. A relative one is joined to the data directory and tidied:
    // site/forms/../forms2 ends as site/forms2. An absolute one only loses its trailing slash.
    const Case cases[] = {
        {"", true, "/usr/share/zol/forms"},
        {"", false, "/src/packaging/forms"},
        {"  ", true, "/usr/share/zol/forms"},
        {"/srv/forms/", true, "/srv/forms"},
        {"/srv/forms", false, "/srv/forms"},
        {"forms", true, "/home/u/.local/share/zol/forms"},
        {"site/forms/../forms2", false, "/home/u/.local/share/zol/site/forms2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TReviewFormsFolder::Decide(QString::fromUtf8(c.Configured), Locations(c.Installed),
                                             QStringLiteral("/usr/share/zol/forms"),
                                             QStringLiteral("/src/packaging/forms"))
                      .toStdString(),
                  c.Folder)
            << c.Configured << " installed " << c.Installed;
}

TEST(ReviewFormsFolder, TheUsersFileBeforeTheAdministratorsDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Returns the full path for direct assignment. EXPECT is used because ASSERT would need a
    // function that returns nothing.
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    FileLocations l = Locations(true, dir.path() + u'/');
    l.systemDefaultsFile = write("defaults.ini", "[Review]\nForms=/etc/zol/forms\n");
    // This user's file exists but has no [Review] section, so the lookup must go on to the
    // defaults file.
    l.settingsFile = write("none.ini", "[History]\nDriver=QSQLITE\n");
    EXPECT_EQ(TReviewFormsFolder::Read(l), QStringLiteral("/etc/zol/forms"));
    l.settingsFile = write("user.ini", "[Review]\nForms=mine\n");
    EXPECT_EQ(TReviewFormsFolder::Read(l), dir.path() + QStringLiteral("/mine"));
    // With no defaults file and an empty user's file nothing is configured, which leaves the
    // installed package's folder.
    l.systemDefaultsFile.clear();
    l.settingsFile = write("empty.ini", "");
    EXPECT_EQ(TReviewFormsFolder::Read(l), QStringLiteral("/usr/share/zol/forms"));
    // Run from its build: the copy beside the program, never a path of the tree it was built from.
    l.installed = false;
    EXPECT_EQ(TReviewFormsFolder::Read(l), dir.path() + QStringLiteral("/forms"));
}

} // namespace
