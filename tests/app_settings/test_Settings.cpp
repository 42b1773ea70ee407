/*
 * Runs the settings functions against real INI files in a temporary directory and compares both
 * the values read and the exact bytes that writes leave behind. A shared fixture supplies the path
 * and collects the failure messages that the settings code passes to a global hook. Two tables
 * drive the parameterised reading and writing tests; the other tests cover round trips, two
 * holders of one file, the choice of file name, the administrator's defaults and failed writes.
 * Hook, program path and file name are global settings, so a test that changes one has to put it
 * back before the next test runs.
 */
#include "IniFile.h"
#include "Settings.h"
#include "Utilities.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

// Failures show texts rather than bytes.
void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// A file that cannot be opened yields the text <missing>, so a comparison tells an absent file
// from an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The file is opened without the Text flag, so line ends reach the disk exactly as given, which
// the CRLF cases need. A failed ASSERT leaves only this helper: the test is marked as failed but
// its body runs on.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Each test gets a new fixture and therefore a fresh directory and an empty list of reports. The
// file itself is not created here; a test that needs one writes it first.
class SettingsFile : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("zol.ini"));
        // The hook captures this fixture, so it must be removed before the fixture is destroyed.
        // TearDown does that, and it also runs after a failed ASSERT in the test body.
        SetSettingsErrorHook([this](const QString& message) { m_reports << message; });
    }
    void TearDown() override { SetSettingsErrorHook({}); }

    QTemporaryDir m_dir;
    QString m_path;
    QStringList m_reports;
};

TEST_F(SettingsFile, MissingFileGivesTheDefaults)
{
    const TZOLSettings s = ReadSettings(m_path);
    EXPECT_EQ(s.IniServerName, QString());
    EXPECT_EQ(s.ReserveServerAddress, QString());
    EXPECT_EQ(s.VolumeDeviceKind, 0);
    EXPECT_FALSE(s.TCPScreenUse);
    // Greyscale is the one switch whose default is true, so a reader that merely zeroed the
    // structure would fail here.
    EXPECT_TRUE(s.Greyscale);
    EXPECT_FALSE(QFile::exists(m_path)); // reading never creates it
}

// The bytes of one file and the five values that must come out of it. A row states all five, so a
// key that its file leaves out checks the default as well.
struct ReadCase
{
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    QByteArray file;
    QString serverName;
    QString reserve;
    int32_t volume;
    bool tcp;
    bool grey;
};

class ReadSettingsCases : public SettingsFile, public testing::WithParamInterface<ReadCase>
{
};

TEST_P(ReadSettingsCases, ReadsAsTheProfileFunctionsDid)
{
    writeAll(m_path, GetParam().file);
    const TZOLSettings s = ReadSettings(m_path);
    EXPECT_EQ(s.IniServerName, GetParam().serverName);
    EXPECT_EQ(s.ReserveServerAddress, GetParam().reserve);
    EXPECT_EQ(s.VolumeDeviceKind, GetParam().volume);
    EXPECT_EQ(s.TCPScreenUse, GetParam().tcp);
    EXPECT_EQ(s.Greyscale, GetParam().grey);
}

// Numbers must fill the whole value: 1x and "0 1" give the default, and so does 2147483648, one
// more than int32_t can hold, while -2147483648 just fits. Defaults differ by key: "yes" leaves
// TCPScreenUse false, but "false" leaves Greyscale true. Only the first section of a name is
// searched, so ReservServerWS=late in the second [Server] is not found and the reserve stays
// empty.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadSettingsCases,
    testing::Values(
        ReadCase{"AllKeys",
                 "[Server]\nName=127.0.0.1:25000\nReservServerWS=10.0.0.2\n"
                 "[Common]\nVolumeControlDevice=1\nTCPScreenUse=1\nGreyscale=0\n",
                 "127.0.0.1:25000", "10.0.0.2", 1, true, false},
        ReadCase{"NamesIgnoreCase",
                 "[sErVeR]\nNAME=srv\nreservserverws=r\n[COMMON]\nvolumecontroldevice=1\ntcpscreenuse=1\n"
                 "GREYSCALE=0\n",
                 "srv", "r", 1, true, false},
        ReadCase{"BlanksAroundNamesAndValues", "  [ Server ]  \n  Name  =  a b  \n[Common]\n TCPScreenUse = 1 \n",
                 "a b", "", 0, true, true},
        ReadCase{"AnyNonZeroIntegerIsTrue", "[Common]\nTCPScreenUse=-7\nGreyscale=00\n", "", "", 0, true, false},
        ReadCase{"NonNumbersGiveTheDefaults", "[Common]\nVolumeControlDevice=one\nTCPScreenUse=yes\nGreyscale=false\n",
                 "", "", 0, false, true},
        ReadCase{"EmptyNumbersGiveTheDefaults", "[Common]\nVolumeControlDevice=\nGreyscale=\n", "", "", 0, false, true},
        ReadCase{"TrailingTextIsNotANumber", "[Common]\nVolumeControlDevice=1x\nGreyscale=0 1\n", "", "", 0, false,
                 true},
        ReadCase{"OutOfRangeIsNotANumber", "[Common]\nVolumeControlDevice=2147483648\n", "", "", 0, false, true},
        ReadCase{"SignedNumbers", "[Common]\nVolumeControlDevice=-2147483648\nTCPScreenUse=+1\n", "", "", INT32_MIN,
                 true, true},
        ReadCase{"OneQuotePairIsRemoved", "[Server]\nName=\"  a  \"\nReservServerWS='b'\n", "  a  ", "b", 0, false,
                 true},
        ReadCase{"UnbalancedQuotesStay", "[Server]\nName=\"a b\",c\n", "\"a b\",c", "", 0, false, true},
        ReadCase{"ValueMayHoldEqualsSigns", "[Server]\nName=a=b\n", "a=b", "", 0, false, true},
        ReadCase{"FirstSectionAndKeyCount",
                 "[Server]\nName=first\nName=second\n[Server]\nName=third\nReservServerWS=late\n", "first", "", 0,
                 false, true},
        ReadCase{"KeysOfOtherSectionsAndCommentsDoNotCount",
                 "Name=before\n[Common]\nName=common\n[Server]\n;Name=comment\nName\n", "", "", 0, false, true},
        ReadCase{"CrLfAndBom", "\xEF\xBB\xBF[Server]\r\nName=x\r\n[Common]\r\nGreyscale=0\r\n", "x", "", 0, false,
                 false},
        ReadCase{"Utf8Text", "[Server]\nName=сервер-1\n", "сервер-1", "", 0, false, true}),
    [](const testing::TestParamInfo<ReadCase>& i) { return i.param.name; });

struct WriteCase
{
    const char* name;
    // The marker is needed because an empty value already means an existing file of zero bytes.
    QByteArray before; // "<none>": no file
    QByteArray after;
};

class WriteServerNameCases : public SettingsFile, public testing::WithParamInterface<WriteCase>
{
};

// The same value is written in each row, so the rows differ only in what the file held before. The
// whole file is compared, which also catches changes to neighbouring lines.
TEST_P(WriteServerNameCases, ChangesOnlyItsLine)
{
    if (GetParam().before != "<none>")
        writeAll(m_path, GetParam().before);
    ASSERT_TRUE(WriteServerName(QStringLiteral("new"), m_path));
    EXPECT_EQ(readAll(m_path), GetParam().after);
    EXPECT_TRUE(m_reports.isEmpty());
}

// A replaced line keeps the key's spelling but loses the blanks around the equals sign: "NAME =
// old" becomes "NAME=new". A new key goes above the blank line that ends its section. A new
// section first completes an unfinished last line, then adds a blank line. The bytes E0 E1 E2 are
// not valid UTF-8, so decoding and encoding the whole file again would damage them.
INSTANTIATE_TEST_SUITE_P(
    Files, WriteServerNameCases,
    testing::Values(
        WriteCase{"NoFile", "<none>", "[Server]\nName=new\n"}, WriteCase{"EmptyFile", "", "[Server]\nName=new\n"},
        WriteCase{"ReplacesKeepingItsSpelling", "[server]\nNAME = old\nOther=1\n", "[server]\nNAME=new\nOther=1\n"},
        WriteCase{"KeepsCommentsUnknownSectionsAndOrder",
                  "; settings\n[AUDIOPLAY]\nAUDIODIRECTORY=/rec\n\n[Server]\n; main server\nName=old\n\n[Debug]\n"
                  "x=1\n",
                  "; settings\n[AUDIOPLAY]\nAUDIODIRECTORY=/rec\n\n[Server]\n; main server\nName=new\n\n[Debug]\n"
                  "x=1\n"},
        WriteCase{"NewKeyGoesAfterTheSectionsLastLine", "[Server]\nReservServerWS=r\n\n[Common]\nGreyscale=0\n",
                  "[Server]\nReservServerWS=r\nName=new\n\n[Common]\nGreyscale=0\n"},
        WriteCase{"NewSectionIsAppended", "[Common]\nGreyscale=0", "[Common]\nGreyscale=0\n\n[Server]\nName=new\n"},
        WriteCase{"CrLfIsKept", "[Common]\r\nGreyscale=0\r\n[Server]\r\nName=old\r\n",
                  "[Common]\r\nGreyscale=0\r\n[Server]\r\nName=new\r\n"},
        WriteCase{"OnlyTheFirstKeyChanges", "[Server]\nName=a\nName=b\n", "[Server]\nName=new\nName=b\n"},
        WriteCase{"LastLineWithoutLineEnd", "[Server]\nOther=1", "[Server]\nOther=1\nName=new\n"},
        WriteCase{"OtherBytesStayAsTheyAre", "[X]\nk=\xE0\xE1\xE2\n[Server]\nName=old\n",
                  "[X]\nk=\xE0\xE1\xE2\n[Server]\nName=new\n"}),
    [](const testing::TestParamInfo<WriteCase>& i) { return i.param.name; });

TEST_F(SettingsFile, WrittenSettingsReadBack)
{
    TZOLSettings s;
    s.ReserveServerAddress = QStringLiteral("10.0.0.2:25000");
    s.TCPScreenUse = true;
    s.Greyscale = false;
    ASSERT_TRUE(WriteSettings(s, m_path));
    // The value starts with a quote but does not end with one, so it has no outer pair for a read
    // to remove, and the bytes below show it stored as it is.
    ASSERT_TRUE(WriteServerName(QStringLiteral("\"srv a\",srv-b"), m_path));
    ASSERT_TRUE(WriteVolumeDeviceKind(1, m_path));

    const TZOLSettings r = ReadSettings(m_path);
    EXPECT_EQ(r.IniServerName, u"\"srv a\",srv-b");
    EXPECT_EQ(r.ReserveServerAddress, s.ReserveServerAddress);
    EXPECT_EQ(r.VolumeDeviceKind, 1);
    EXPECT_TRUE(r.TCPScreenUse);
    EXPECT_FALSE(r.Greyscale);
    // The order follows the calls: Name comes after the reserve address, and VolumeControlDevice
    // after the two switches, as keys added at the end of their sections.
    EXPECT_EQ(readAll(m_path), "[Server]\nReservServerWS=10.0.0.2:25000\nName=\"srv a\",srv-b\n\n"
                               "[Common]\nTCPScreenUse=1\nGreyscale=0\nVolumeControlDevice=1\n");
}

// A read trims blanks and removes one outer pair of quotes, so these values need protection when
// written. Stored plainly, "a","b c" would come back as a","b c without its first and last quote.
TEST_F(SettingsFile, ValuesTheReadsWouldChangeComeBackUnchanged)
{
    // All values go through the same file, so each pass also replaces the line left by the one
    // before. The null string at the end compares equal to an empty one.
    for (const QString& value : {QStringLiteral("  blanks  "), QStringLiteral("\"a\",\"b c\""), QStringLiteral("'x'"),
                                 QStringLiteral("\""), QString()}) {
        ASSERT_TRUE(WriteServerName(value, m_path));
        EXPECT_EQ(ReadSettings(m_path).IniServerName, value);
    }
}

TEST_F(SettingsFile, LineBreaksInAValueCannotAddLines)
{
    ASSERT_TRUE(WriteServerName(QStringLiteral("a\n[Common]\r\nGreyscale=0"), m_path));
    const TZOLSettings r = ReadSettings(m_path);
    // Each break character becomes one blank: the lone \n gives one, the \r\n gives two.
    EXPECT_EQ(r.IniServerName, u"a [Common]  Greyscale=0");
    EXPECT_TRUE(r.Greyscale);
    // Two line ends are the section line and the Name line; a third would mean that the value had
    // started a line of its own.
    EXPECT_EQ(readAll(m_path).count('\n'), 2);
}

TEST_F(SettingsFile, AWriteKeepsWhatAnotherHolderWroteMeanwhile)
{
    // Both objects exist before either one writes. The second therefore cannot save just what it
    // knew when it was constructed, or the first one's key would be lost.
    TIniFile first(m_path);
    TIniFile second(m_path);
    ASSERT_TRUE(first.WriteString(u"AUDIOPLAY", u"AUDIODIRECTORY", QStringLiteral("/rec")));
    ASSERT_TRUE(second.WriteBool(u"Common", u"Greyscale", false));
    const TIniFile now(m_path);
    EXPECT_EQ(now.ReadString(u"audioplay", u"audiodirectory"), u"/rec");
    // The default passed is true, so false can only have come from the file.
    EXPECT_FALSE(now.ReadBool(u"common", u"greyscale", true));
}

TEST_F(SettingsFile, DefaultFileIsBesideTheProgramUnlessRedirected)
{
    // Named after the program file, whatever that is called.
    const struct
    {
        const char* program;
        const char* ini;
    } names[] = {{"/opt/zol/zol", "/opt/zol/zol.ini"}, {"/srv/zirk/zirk-2", "/srv/zirk/zirk-2.ini"}};
    for (const auto& n : names) {
        SetProgramFilePath(QString::fromLatin1(n.program));
        EXPECT_EQ(SettingsFileName(), QString::fromLatin1(n.ini));
    }
    // With the override gone the result depends on where the test program lies, so the expected
    // name is built from ProgramFilePath().
    SetProgramFilePath(QString());
    EXPECT_EQ(SettingsFileName(), ProgramFilePath() + QStringLiteral(".ini"));
    // The redirection has to come before the calls without a path, which would otherwise use a
    // file beside the test program.
    SetSettingsFileName(m_path);
    EXPECT_EQ(SettingsFileName(), m_path);
    ASSERT_TRUE(WriteServerName(QStringLiteral("x")));
    EXPECT_EQ(ReadSettings().IniServerName, u"x");
    SetSettingsFileName(QString());
    EXPECT_NE(SettingsFileName(), m_path);
}

// The administrator's file gives the server addresses that the user's file does not name; it never
// sets the user's own choices, and it is only read, even by the writes.
TEST_F(SettingsFile, AdministratorsDefaultsFillOnlyWhatTheUserLacks)
{
    const QString defaults = m_dir.filePath(QStringLiteral("system.ini"));
    writeAll(defaults, "[Server]\nName=10.0.0.1:25000\nReservServerWS=10.0.0.2:25000\n"
                       "[Common]\nGreyscale=0\nTCPScreenUse=1\nVolumeControlDevice=1\n");
    const struct
    {
        const char* what;
        QByteArray user; // empty: no user's file
        QString serverName;
        QString reserve;
    } cases[] = {
        {"no user's file", "", QStringLiteral("10.0.0.1:25000"), QStringLiteral("10.0.0.2:25000")},
        {"user's own server", "[Server]\nName=127.0.0.1:25000\n", QStringLiteral("127.0.0.1:25000"),
         QStringLiteral("10.0.0.2:25000")},
        {"user turned the reserve off", "[server]\nreservservervs=x\nReservServerWS=\n",
         QStringLiteral("10.0.0.1:25000"), QString()},
    };
    for (const auto& c : cases) {
        // Removes the file of the previous row, as a row with empty bytes must run with no user's
        // file at all.
        QFile::remove(m_path);
        if (!c.user.isEmpty())
            writeAll(m_path, c.user);
        const TZOLSettings s = ReadSettings(m_path, defaults);
        EXPECT_EQ(s.IniServerName, c.serverName) << c.what;
        EXPECT_EQ(s.ReserveServerAddress, c.reserve) << c.what;
        // The defaults file sets this and the next two keys to the opposite of the built-in
        // values, so a value taken from it would show.
        EXPECT_TRUE(s.Greyscale) << c.what;
        EXPECT_FALSE(s.TCPScreenUse) << c.what;
        EXPECT_EQ(s.VolumeDeviceKind, 0) << c.what;
    }
    const QByteArray before = readAll(defaults);
    ASSERT_TRUE(WriteServerName(QStringLiteral("127.0.0.9:25000"), m_path));
    EXPECT_EQ(ReadSettings(m_path, defaults).IniServerName, u"127.0.0.9:25000");
    EXPECT_EQ(readAll(defaults), before);
    // A build folder has no administrator's file.
    SetProgramFilePath(m_dir.filePath(QStringLiteral("zol")));
    // An EXPECT lets the reset below run even when this check fails.
    EXPECT_EQ(SystemSettingsFileName(), QString());
    SetProgramFilePath(QString());
}

// Each write group that fails is reported once, with the file's name, and leaves no file.
TEST_F(SettingsFile, FailedWriteIsReportedOncePerGroup)
{
    struct Target
    {
        const char* name;
        QString path;
    };
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("adir")));
    const Target targets[] = {
        {"MissingDirectory", m_dir.filePath(QStringLiteral("nodir/zol.ini"))},
        {"PathIsADirectory", m_dir.filePath(QStringLiteral("adir"))},
    };
    for (const Target& t : targets) {
        SCOPED_TRACE(t.name);
        // Both targets share one fixture, so the counts below hold only if the list starts empty
        // for each.
        m_reports.clear();
        // This call writes several keys but may report once; the two single-key writes further
        // down add one report each, which makes three.
        EXPECT_FALSE(WriteSettings(TZOLSettings(), t.path));
        // Stops the test here on a wrong count, because the next line indexes the list.
        ASSERT_EQ(m_reports.size(), 1);
        EXPECT_EQ(m_reports[0], QStringLiteral("Unable to write to ") + QDir::toNativeSeparators(t.path));
        EXPECT_FALSE(WriteServerName(QStringLiteral("x"), t.path));
        EXPECT_FALSE(WriteVolumeDeviceKind(1, t.path));
        EXPECT_EQ(m_reports.size(), 3);
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("nodir/zol.ini"))));
}

TEST_F(SettingsFile, ReadOnlyDirectoryIsReported)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    const QString dir = m_dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(dir));
    // Without the write bit the directory can be searched, but no file can be created in it.
    ASSERT_TRUE(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
    const QString path = dir + QStringLiteral("/zol.ini");
    EXPECT_FALSE(WriteServerName(QStringLiteral("x"), path));
    EXPECT_EQ(m_reports, QStringList{QStringLiteral("Unable to write to ") + path});
    QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(SettingsFile, UnreadableFileIsNotOverwritten)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "file permissions do not bind the superuser";
    writeAll(m_path, "[Server]\nName=keep\n; other lines\n");
    // The file can now be opened for writing but not for reading. A writer that took the failed
    // read for an empty file would replace the old lines with its single key.
    ASSERT_TRUE(QFile::setPermissions(m_path, QFile::WriteOwner));
    EXPECT_FALSE(WriteVolumeDeviceKind(1, m_path));
    EXPECT_EQ(m_reports.size(), 1);
    // Read permission has to return first, or readAll would give <missing>.
    QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(readAll(m_path), "[Server]\nName=keep\n; other lines\n");
}

TEST_F(SettingsFile, WithoutAHookAFailureIsOnlyLogged)
{
    // Takes out the hook that SetUp installed; the failure must then show only in the returned
    // false.
    SetSettingsErrorHook({});
    EXPECT_FALSE(WriteServerName(QStringLiteral("x"), m_dir.filePath(QStringLiteral("nodir/zol.ini"))));
    EXPECT_TRUE(m_reports.isEmpty());
}

} // namespace
