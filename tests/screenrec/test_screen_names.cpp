// Screen files' names and settings.
#include "IniText.h"
#include "ScreenFileName.h"
#include "ScreenRecTestSupport.h"
#include "ScreenRecordingSettings.h"

#include <gtest/gtest.h>

TEST(ScreenFileName, NamedLikeTheRecordingsWithTheStartInUtc)
{
    TScreenFileName name;
    name.OperatorNumber = 12;
    name.StartUtcMs = kStart; // 14.03.2026 09:30:15.123 UTC
    name.Workstation = 7;
    // Operator number, start as year to milliseconds in 17 digits, then workstation.
    EXPECT_EQ(name.FileName(), QStringLiteral("12_20260314093015123_7.mkv"));
    const auto back = TScreenFileName::Parse(u"12_20260314093015123_7.mkv");
    // Stops the test here on a failed parse, before the result is dereferenced below.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->OperatorNumber, 12);
    EXPECT_EQ(back->StartUtcMs, kStart);
    EXPECT_EQ(back->Workstation, 7);
}

TEST(ScreenFileName, RefusesWhatIsNoScreenFilesName)
{
    // In order: a time one digit short, an operator that is no number, another extension, month
    // 13, hour 24, no workstation, a part too many, a letter in the time, and no structure at all.
    for (const char* name : {"12_2026031409301512_7.mkv", "x_20260314093015123_7.mkv", "12_20260314093015123_7.wav",
                             "12_20261314093015123_7.mkv", "12_20260314243015123_7.mkv", "12_20260314093015123.mkv",
                             "12_20260314093015123_7_a1.mkv", "12_2026031409301512x_7.mkv", "notes.mkv"})
        EXPECT_FALSE(TScreenFileName::Parse(QString::fromLatin1(name))) << name;
}

TEST(ScreenFileName, IsoTimeKeepsTheMilliseconds)
{
    EXPECT_EQ(ScreenIsoTime(kStart), QStringLiteral("2026-03-14T09:30:15.123Z"));
}

TEST(ScreenRecordingSettings, DefaultsAndRanges)
{
    // A value out of range or unreadable falls back to its default and is not moved to the nearest
    // limit: Rate=6 gives 2, not 5, and Links=0 gives 16. KeepDays=0 is a value of its own and
    // stays 0, while -1 gives 30. Enabled=2 counts as off.
    struct Case
    {
        const char* ini;
        bool enabled;
        int links, rate, keepDays;
        const char* dir;
    } cases[] = {
        {"", false, 16, 2, 30, "screens/"},
        {"[ScreenRecording]\nEnabled=1\nLinks=4\nRate=5\nKeepDays=7\nDirectory=/srv/scr\n", true, 4, 5, 7, "/srv/scr"},
        {"[ScreenRecording]\nEnabled=2\nLinks=0\nRate=6\nKeepDays=-1\n", false, 16, 2, 30, "screens/"},
        {"[ScreenRecording]\nRate=x\nKeepDays=0\n", false, 16, 2, 0, "screens/"},
    };
    for (const Case& c : cases) {
        const TScreenRecordingSettings s = TScreenRecordingSettings::Read(IniText::parse(QString::fromUtf8(c.ini)));
        EXPECT_EQ(s.Enabled, c.enabled) << c.ini;
        EXPECT_EQ(s.Links, c.links) << c.ini;
        EXPECT_EQ(s.Rate, c.rate) << c.ini;
        EXPECT_EQ(s.KeepDays, c.keepDays) << c.ini;
        // Read hands the folder on as written, so /srv/scr has no closing slash yet.
        EXPECT_EQ(s.Directory, QString::fromLatin1(c.dir)) << c.ini;
    }
    // A relative folder is put under the data folder given second.
    EXPECT_EQ(ResolveScreenDirectory(u"screens/"_qs, u"/home/u/.local/share/zol/"_qs),
              u"/home/u/.local/share/zol/screens/"_qs);
    // An absolute one ignores the data folder and gains the closing slash.
    EXPECT_EQ(ResolveScreenDirectory(u"/srv/scr"_qs, u"/data/"_qs), u"/srv/scr/"_qs);
}
