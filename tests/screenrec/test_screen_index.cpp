// Finding a recording's screen among the screen files of a folder, and which picture to show.
#include "ScreenIndex.h"
#include "ScreenRecTestSupport.h"
#include "ScreenRecorder.h"
#include "ScreenSync.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// 14.03.2026 09:30:15.123 UTC as the names write it.
const QByteArray kStamp = "20260314093015123";

void Touch(const QByteArray& path, const QByteArray& content = "x")
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), size_t(content.size())), ssize_t(content.size()));
    ::close(fd);
}

// A folder of screen files whose spans a table gives (by name), without any video in them.
struct FakeFolder
{
    QTemporaryDir tmp;
    QByteArray dir = QFile::encodeName(tmp.path()) + '/';
    std::map<QByteArray, TScreenIndex::TProbe> probes;
    std::vector<QByteArray> asked;

    void Add(const QByteArray& name, int64_t start, int64_t duration, bool damaged = false, bool ok = true)
    {
        Touch(dir + name);
        probes[dir + name] = TScreenIndex::TProbe{ok, start, duration, damaged};
    }
    TScreenIndex::TProber Prober()
    {
        return [this](const QByteArray& path) {
            asked.push_back(path);
            const auto it = probes.find(path);
            return it == probes.end() ? TScreenIndex::TProbe{} : it->second;
        };
    }
};

// QTemporaryDir cannot remove what it cannot name: a folder of odd bytes goes by its bytes.
void RemoveFolder(const QByteArray& dir)
{
    if (DIR* d = ::opendir(dir.constData())) {
        while (const dirent* e = ::readdir(d)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != ".." && ::unlink((dir + name).constData()) != 0)
                ::rmdir((dir + name).constData());
        }
        ::closedir(d);
    }
    ::rmdir(dir.constData());
}

QByteArray NameOf(const std::optional<TScreenMatch>& m)
{
    return m ? m->Screen.NativePath.mid(m->Screen.NativePath.lastIndexOf('/') + 1) : QByteArray("-");
}

} // namespace

// The spans of one folder: two operators, two files of one operator overlapping, one damaged,
// one that cannot be read; each moment asked for and the file and offset that answer it.
TEST(ScreenIndex, FindsTheFileWhoseSpanCoversTheRecording)
{
    FakeFolder f;
    const int64_t lead = TScreenIndex::kLeadMs;
    f.Add("12_" + kStamp + "_7.mkv", kStart, 60000);                            // A: 0 .. 60 s
    f.Add("12_20260314093045123_7.mkv", kStart + 30000, 60000);                 // B: 30 .. 90 s
    f.Add("13_" + kStamp + "_8.mkv", kStart + 500, 10000);                      // C: another operator
    f.Add("12_20260314100000000_7.mkv", kStart + 1800000, 5000, true);          // D: damaged, 5 s held
    f.Add("12_20260314110000000_7.mkv", kStart + 5400000, 60000, false, false); // E: unreadable
    TScreenIndex index(f.Prober());
    index.Scan(f.dir);
    ASSERT_EQ(index.Spans().size(), 4u);

    struct Case
    {
        int32_t op;
        int64_t at; // the recording's start, from kStart
        QByteArray file;
        int64_t offset;
    } cases[] = {
        {12, 0, "12_" + kStamp + "_7.mkv", 0},
        {12, 29999, "12_" + kStamp + "_7.mkv", 29999},
        // Both cover it: the one that began last.
        {12, 30000, "12_20260314093045123_7.mkv", 0},
        {12, 60000, "12_20260314093045123_7.mkv", 30000},
        {12, 90000, "12_20260314093045123_7.mkv", 60000},
        {12, 90001, "-", 0},
        // The screen began a little after its recording: the offset is negative.
        {12, -1, "12_" + kStamp + "_7.mkv", -1},
        {12, -lead, "12_" + kStamp + "_7.mkv", -lead},
        {12, -lead - 1, "-", 0},
        // Another operator's file at the same time is never taken.
        {13, 0, "13_" + kStamp + "_8.mkv", -500},
        {13, 10500, "13_" + kStamp + "_8.mkv", 10000},
        {13, 10501, "-", 0},
        {14, 0, "-", 0},
        // A damaged file covers what it still holds.
        {12, 1800000 + 5000, "12_20260314100000000_7.mkv", 5000},
        {12, 1800000 + 5001, "-", 0},
        // An unreadable file covers nothing.
        {12, 5400000 + 10, "-", 0},
    };
    for (const Case& c : cases) {
        const std::optional<TScreenMatch> m = index.Find(c.op, kStart + c.at);
        EXPECT_EQ(NameOf(m), c.file) << c.op << " at " << c.at;
        if (m && !c.file.startsWith('-')) {
            EXPECT_EQ(m->OffsetMs, c.offset) << c.op << " at " << c.at;
            EXPECT_EQ(m->ScreenPosition(1000), 1000 + c.offset);
        }
    }
    const std::optional<TScreenMatch> damaged = index.Find(12, kStart + 1800000);
    ASSERT_TRUE(damaged);
    EXPECT_TRUE(damaged->Screen.Damaged);
    EXPECT_EQ(damaged->Screen.Workstation, 7);
}

// Two files that begin together: the longer one, whichever the folder lists first.
TEST(ScreenIndex, FilesBeginningTogetherGiveTheLongerOne)
{
    FakeFolder f;
    f.Add("12_" + kStamp + "_7.mkv", kStart, 5000);
    f.Add("12_" + kStamp + "_9.mkv", kStart, 8000);
    TScreenIndex index(f.Prober());
    index.Scan(f.dir);
    EXPECT_EQ(NameOf(index.Find(12, kStart + 100)), "12_" + kStamp + "_9.mkv");
    EXPECT_EQ(NameOf(index.Find(12, kStart - 100)), "12_" + kStamp + "_9.mkv");
}

// Names are bytes: a folder whose own name is no UTF-8 is read by its bytes, names that are no
// screen file's (odd bytes, other patterns, a folder) are never opened, and the start is the
// metadata's where it differs from the name's.
TEST(ScreenIndex, NamesAreBytesAndOnlyScreenFilesAreOpened)
{
    FakeFolder outer;
    const QByteArray dir = outer.dir + "\xff\xfe-\xd0\xfd/";
    ASSERT_EQ(::mkdir(dir.constData(), 0700), 0);
    FakeFolder f;
    f.dir = dir;
    f.Add("12_" + kStamp + "_7.mkv", kStart + 250, 4000); // the metadata's start, a little later
    Touch(dir + "12_" + kStamp + "_7\xff.mkv");
    Touch(dir + "\xff_" + kStamp + "_7.mkv");
    Touch(dir + "12_" + kStamp + "_7.wav");
    Touch(dir + "12_2026031409301512_7.mkv");
    Touch(dir + "12_" + kStamp + "_7_x.mkv");
    ASSERT_EQ(::mkdir((dir + "12_20260314093016123_7.mkv").constData(), 0700), 0);
    TScreenIndex index(f.Prober());
    index.Scan(dir);
    ASSERT_EQ(f.asked.size(), 1u);
    EXPECT_EQ(f.asked[0], dir + "12_" + kStamp + "_7.mkv");
    const std::optional<TScreenMatch> m = index.Find(12, kStart);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Screen.NativePath, dir + "12_" + kStamp + "_7.mkv");
    EXPECT_EQ(m->Screen.StartUtcMs, kStart + 250);
    EXPECT_EQ(m->OffsetMs, -250);

    TScreenIndex none(f.Prober());
    none.Scan(outer.dir + "missing/");
    EXPECT_TRUE(none.Spans().empty());
    RemoveFolder(dir);
}

// Real files: a whole one, one cut short (as a crash leaves it) and one cut within its header.
// Each file is opened once while its size and time stay, again once it has grown, and a file
// that is gone leaves the index.
TEST(ScreenIndex, ReadsRealFilesOnceEachAndFollowsTheirChanges)
{
    QTemporaryDir work;
    QString whole;
    {
        TScreenRecorder rec(work.path(), [] {
            TScreenRecordingInfo info;
            info.OperatorNumber = 12;
            info.Workstation = 7;
            info.StartUtcMs = kStart;
            return info;
        }());
        ASSERT_TRUE(rec.Open());
        for (int i = 0; i < 12; ++i) {
            rec.Offer(MakeFrame(160, 100, i, kStart + i * 500));
            rec.Tick(kStart + i * 500 + 10);
        }
        rec.Close(kStart + 6000);
        whole = rec.FilePath();
    }
    QFile in(whole);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    QTemporaryDir screens;
    const QByteArray dir = QFile::encodeName(screens.path()) + '/';
    Touch(dir + "12_" + kStamp + "_7.mkv", bytes);
    Touch(dir + "12_20260314093115123_7.mkv", bytes.left(bytes.size() * 2 / 3));
    Touch(dir + "12_20260314093215123_7.mkv", bytes.left(64));

    TScreenIndex index;
    index.Scan(dir);
    EXPECT_EQ(index.ProbeCount(), 3);
    ASSERT_EQ(index.Spans().size(), 2u);
    const std::optional<TScreenMatch> ok = index.Find(12, kStart + 1000);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ok->Screen.Damaged);
    EXPECT_EQ(ok->Screen.DurationMs, 6000);
    // The cut copy carries the metadata's start (the whole file's), not its name's.
    for (const TScreenSpan& s : index.Spans())
        if (s.NativePath.endsWith("093115123_7.mkv")) {
            EXPECT_TRUE(s.Damaged);
            EXPECT_LT(s.DurationMs, 6000);
            EXPECT_EQ(s.StartUtcMs, kStart);
        }

    index.Scan(dir);
    EXPECT_EQ(index.ProbeCount(), 3);
    Touch(dir + "12_20260314093215123_7.mkv", bytes); // the file being written has grown
    index.Scan(dir);
    EXPECT_EQ(index.ProbeCount(), 4);
    EXPECT_EQ(index.Spans().size(), 3u);
    ASSERT_EQ(::unlink((dir + "12_" + kStamp + "_7.mkv").constData()), 0);
    index.Scan(dir);
    EXPECT_EQ(index.ProbeCount(), 4);
    EXPECT_EQ(index.Spans().size(), 2u);
}

// Going with audio: the screen's time is the audio position moved by the offset, kept within the
// file; the same time is asked for once.
TEST(ScreenSync, FollowsTheAudioPositionWithinTheFile)
{
    struct Case
    {
        int64_t offset, duration, audio, screen;
    } cases[] = {
        {0, 10000, 0, 0},         {0, 10000, 5000, 5000},       {0, 10000, 12000, 10000},
        {-700, 10000, 0, 0},      {-700, 10000, 700, 0},        {-700, 10000, 5000, 4300},
        {30000, 60000, 0, 30000}, {30000, 60000, 29999, 59999}, {30000, 60000, 40000, 60000},
        {0, 0, 5000, 0},
    };
    for (const Case& c : cases) {
        TScreenSync s;
        s.Follow(c.offset, c.duration);
        EXPECT_EQ(s.ScreenTime(c.audio), c.screen) << c.offset << " " << c.audio;
        EXPECT_EQ(s.ForAudio(c.audio), std::optional<int64_t>(c.screen));
        EXPECT_FALSE(s.ForAudio(c.audio)) << "asked twice";
        s.Forget();
        EXPECT_EQ(s.ForAudio(c.audio), std::optional<int64_t>(c.screen));
    }
    // Play, pause, a seek back and a loop back: each new audio position is a new ask.
    TScreenSync s;
    s.Follow(-500, 20000);
    std::vector<std::optional<int64_t>> got;
    for (int64_t audio : {0, 100, 600, 700, 700, 700, 3000, 2500, 2500, 900})
        got.push_back(s.ForAudio(audio));
    const std::vector<std::optional<int64_t>> want = {0,    std::nullopt, 100,          200, std::nullopt, std::nullopt,
                                                      2500, 2000,         std::nullopt, 400};
    EXPECT_EQ(got, want);
    // A new file forgets what was asked of the old one.
    s.Follow(0, 20000);
    EXPECT_EQ(s.ForAudio(900), std::optional<int64_t>(900));
}

// Alone: the screen's own clock plays, pauses, seeks, changes speed and stops at the end.
TEST(ScreenSync, PlaysAloneOnItsOwnClock)
{
    TScreenSync s;
    s.Alone(10000);
    EXPECT_TRUE(s.IsAlone());
    EXPECT_EQ(s.State(1000), TScreenSync::TState::Stopped);
    EXPECT_EQ(s.Position(5000), 0);
    s.Play(1000);
    EXPECT_EQ(s.Position(1000), 0);
    EXPECT_EQ(s.Position(2500), 1500);
    s.SetSpeed(2.0, 2500);
    EXPECT_EQ(s.Position(3000), 2500);
    s.Pause(3000);
    EXPECT_EQ(s.State(9000), TScreenSync::TState::Paused);
    EXPECT_EQ(s.Position(9000), 2500);
    s.Seek(8000, 9000);
    EXPECT_EQ(s.Position(9500), 8000);
    s.Play(10000);
    EXPECT_EQ(s.Position(10500), 9000);
    // Played to the end: held there, paused; playing again starts over.
    EXPECT_EQ(s.Position(20000), 10000);
    EXPECT_EQ(s.State(20000), TScreenSync::TState::Paused);
    EXPECT_EQ(s.ForClock(20000), std::optional<int64_t>(10000));
    EXPECT_FALSE(s.ForClock(21000));
    s.Play(21000);
    EXPECT_EQ(s.Position(21000), 0);
    EXPECT_EQ(s.ForClock(21000), std::optional<int64_t>(0));
    s.SetSpeed(0.75, 21000);
    EXPECT_EQ(s.Position(23000), 1500);
    s.SetSpeed(0, 23000); // no speed is no speed at all: refused
    EXPECT_DOUBLE_EQ(s.Speed(), 0.75);
    s.Seek(-5, 23000);
    EXPECT_EQ(s.Position(23000), 0);
    s.Stop();
    EXPECT_EQ(s.State(24000), TScreenSync::TState::Stopped);
    EXPECT_EQ(s.Position(24000), 0);
}
