#include "ExternalPrograms.h"
#include "IntBytes.h"
#include "Utilities.h"
#include "Version.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

namespace {

struct IntBytesCase
{
    int32_t value;
    QByteArray bytes;
};

class IntBytesTest : public testing::TestWithParam<IntBytesCase>
{
};

TEST_P(IntBytesTest, LeastSignificantFirstAndBack)
{
    const auto& c = GetParam();
    EXPECT_EQ(IntBytes(c.value).toHex(' '), c.bytes.toHex(' '));
    EXPECT_EQ(ReadIntBytes(c.bytes, 0), c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, IntBytesTest,
                         testing::Values(IntBytesCase{1, QByteArray("\x01\x00\x00\x00", 4)},
                                         IntBytesCase{-1, QByteArray("\xFF\xFF\xFF\xFF", 4)},
                                         IntBytesCase{7679, QByteArray("\xFF\x1D\x00\x00", 4)},
                                         IntBytesCase{INT32_MIN, QByteArray("\x00\x00\x00\x80", 4)}));

struct VersionCase
{
    const char* text;
    uint32_t packed;
    const char* shown;
};

class ParseVersionTest : public testing::TestWithParam<VersionCase>
{
};

TEST_P(ParseVersionTest, ParsesAndPrints)
{
    const auto& c = GetParam();
    EXPECT_EQ(ParseVersion(QString::fromUtf8(c.text)), c.packed) << c.text;
    EXPECT_EQ(VersionToText(c.packed), QString::fromUtf8(c.shown));
}

constexpr uint32_t packed(uint32_t major, uint32_t minor, uint32_t build)
{
    return (major << 24) + (minor << 8) + build;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseVersionTest,
    testing::Values(VersionCase{"3.18.0", packed(3, 18, 0), "3.18.0"},
                    VersionCase{" 3 . 18 . 0 ", packed(3, 18, 0), "3.18.0"},
                    VersionCase{"2.15.101", packed(2, 15, 101), "2.15.101"},
                    VersionCase{"3.x.1", packed(3, 0, 1), "3.0.1"}, VersionCase{"2", packed(2, 0, 0), "2.0.0"},
                    VersionCase{"3.18", packed(3, 18, 0), "3.18.0"},
                    VersionCase{"3.18.0.45", packed(3, 18, 0), "3.18.0"}, // the fourth part is ignored
                    VersionCase{"", 0, "0.0.0"}, VersionCase{"abc", 0, "0.0.0"},
                    // a build above 255 spills into the minor, as the packed form does
                    VersionCase{"1.2.256", packed(1, 3, 0), "1.3.0"}));

TEST(Version, ComesFromTheBuild)
{
    InitializeVersion();
    EXPECT_EQ(VersionNumber(), packed(3, 18, 0));
    EXPECT_EQ(VersionText(), QStringLiteral("3.18.0.45"));
}

TEST(Version, DefaultsWithoutVersionInformation)
{
    InitializeVersion(QString(), QString());
    EXPECT_EQ(VersionNumber(), kDefaultVersionNumber);
    EXPECT_EQ(VersionToText(VersionNumber()), QStringLiteral("2.15.101"));
    EXPECT_TRUE(VersionText().isEmpty());
    // A file version that is not four 16-bit numbers is no version at all.
    for (const char* bad : {"3.18.0", "3.18.0.45.1", "3.18.x.45", "3.18.0.70000"}) {
        InitializeVersion(QStringLiteral("3.18.0"), QString::fromLatin1(bad));
        EXPECT_TRUE(VersionText().isEmpty()) << bad;
    }
    InitializeVersion();
}

TEST(ProgramPaths, DeriveFromTheProgramFile)
{
    const QString real = ProgramFilePath();
    EXPECT_TRUE(real.endsWith(QStringLiteral("/test_common"))) << real.toStdString();
    EXPECT_TRUE(ProgramDir().endsWith(u'/'));

    SetProgramFilePath(QStringLiteral("/opt/zol/zol"));
    EXPECT_EQ(ProgramDir(), QStringLiteral("/opt/zol/"));
    EXPECT_EQ(ProgramFileName(), QStringLiteral("zol"));
    EXPECT_EQ(ProgramPathWith(QStringLiteral(".lng")), QStringLiteral("/opt/zol/zol.lng"));

    SetProgramFilePath(QString());
    EXPECT_EQ(ProgramFilePath(), real);
}

TEST(ServerInfoLock, IsOneReentrantLock)
{
    std::lock_guard outer(ServerInfoLock());
    std::lock_guard inner(ServerInfoLock());
    EXPECT_EQ(&ServerInfoLock(), &ServerInfoLock());
}

// ---- ShowOrStartProgram over a scripted system

struct FakeSystem
{
    std::map<QString, QString> installed;  // helper name -> path
    std::map<QString, int> exitCodes;      // "program arg arg" -> exit code
    std::map<QString, QByteArray> outputs; // "program arg arg" -> output
    bool running = false;
    QStringList calls;
    QStringList started;

    ExternalRunner runner()
    {
        ExternalRunner r;
        r.findProgram = [this](const QString& p) {
            const auto it = installed.find(p);
            return it == installed.end() ? QString() : it->second;
        };
        r.run = [this](const QString& p, const QStringList& args, QByteArray* out) {
            const QString call = (QStringList{p} + args).join(u' ');
            calls << call;
            if (out && outputs.count(call))
                *out = outputs[call];
            const auto it = exitCodes.find(call);
            return it == exitCodes.end() ? 1 : it->second;
        };
        r.start = [this](const QString& p, const QStringList& args) {
            started << (QStringList{p} + args).join(u'|');
            return true;
        };
        r.isRunning = [this](const QString&) { return running; };
        return r;
    }
};

TEST(ShowOrStartProgram, RaisesAnOpenWindowInsteadOfStartingASecondCopy)
{
    FakeSystem wm;
    wm.installed["wmctrl"] = "/usr/bin/wmctrl";
    wm.exitCodes["/usr/bin/wmctrl -x -a pavucontrol"] = 0;
    EXPECT_EQ(ShowOrStartProgram(kDefaultMixerCommand, kDefaultMixerWindowClass, wm.runner()),
              ShowOrStartResult::Raised);
    EXPECT_TRUE(wm.started.isEmpty());

    FakeSystem xdo;
    xdo.installed["xdotool"] = "/usr/bin/xdotool";
    xdo.exitCodes["/usr/bin/xdotool search --class pavucontrol"] = 0;
    xdo.outputs["/usr/bin/xdotool search --class pavucontrol"] = "4194307\n4194310\n";
    xdo.exitCodes["/usr/bin/xdotool windowactivate 4194307"] = 0;
    EXPECT_EQ(ShowOrStartProgram(kDefaultMixerCommand, kDefaultMixerWindowClass, xdo.runner()),
              ShowOrStartResult::Raised);
    EXPECT_TRUE(xdo.started.isEmpty());
}

TEST(ShowOrStartProgram, StartsTheCommandWithoutAShellWhenNoWindowIsOpen)
{
    FakeSystem wm;
    wm.installed["wmctrl"] = "/usr/bin/wmctrl"; // finds nothing: exit code 1
    EXPECT_EQ(ShowOrStartProgram(QStringLiteral("pavucontrol --tab=3"), kDefaultMixerWindowClass, wm.runner()),
              ShowOrStartResult::Started);
    EXPECT_EQ(wm.started, QStringList{QStringLiteral("pavucontrol|--tab=3")});

    // Shell syntax in a configured command is passed on as plain arguments.
    FakeSystem bare;
    ShowOrStartProgram(QStringLiteral("mixer \"a b\" ;rm -rf x"), QString(), bare.runner());
    EXPECT_EQ(bare.started, QStringList{QStringLiteral("mixer|a b|;rm|-rf|x")});
}

TEST(ShowOrStartProgram, WithoutWindowHelpersLeavesARunningCopyAlone)
{
    FakeSystem sys;
    sys.running = true;
    EXPECT_EQ(ShowOrStartProgram(kDefaultMixerCommand, kDefaultMixerWindowClass, sys.runner()),
              ShowOrStartResult::AlreadyRunning);
    EXPECT_TRUE(sys.started.isEmpty());

    sys.running = false;
    EXPECT_EQ(ShowOrStartProgram(kDefaultMixerCommand, kDefaultMixerWindowClass, sys.runner()),
              ShowOrStartResult::Started);
    EXPECT_EQ(ShowOrStartProgram(QStringLiteral("  "), kDefaultMixerWindowClass, sys.runner()),
              ShowOrStartResult::Failed);
}

TEST(RunExternal, ReportsWhetherTheProgramStarted)
{
    QTemporaryDir dir;
    EXPECT_TRUE(RunExternal(QStringLiteral("/bin/true"), {QStringLiteral("$(touch x)")}, dir.path()));
    EXPECT_FALSE(RunExternal(dir.filePath(QStringLiteral("no-such-program")), {}));
    EXPECT_FALSE(RunExternal(QString(), {}));
}

} // namespace
