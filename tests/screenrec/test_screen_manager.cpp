// Which screens are recorded, for how long, and what happens around them.
#include "ScreenFileName.h"
#include "ScreenFileReader.h"
#include "ScreenRecTestSupport.h"
#include "ScreenRecordingManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr int kW = 320;
constexpr int kH = 200;

// The screen links the manager opens: a test sends pictures and link changes through them.
struct FakeSources
{
    struct Source : TScreenSource
    {
        Source(FakeSources& owner, int32_t ws) : owner(owner), ws(ws) {}
        ~Source() override { owner.sinks.erase(ws); }
        FakeSources& owner;
        int32_t ws;
    };
    std::map<int32_t, TScreenSource::Sink> sinks;
    std::vector<int32_t> opened;

    TScreenSourceFactory Factory()
    {
        return [this](int32_t ws, TScreenSource::Sink sink) {
            sinks[ws] = std::move(sink);
            opened.push_back(ws);
            return std::make_unique<Source>(*this, ws);
        };
    }
    bool Send(int32_t ws, const TScreenFrame& frame)
    {
        const auto it = sinks.find(ws);
        if (it == sinks.end())
            return false;
        it->second.Picture(frame);
        return true;
    }
};

struct Fixture : ::testing::Test
{
    QTemporaryDir dir;
    QString screens = dir.path() + QStringLiteral("/screens/");
    int64_t now = kStart;
    FakeSources sources;
    std::vector<std::tuple<QString, int32_t, QString>> audit;
    std::vector<std::pair<int32_t, bool>> waiting;
    std::vector<QString> stopped;
    std::vector<QString> log;

    TScreenRecordingSettings Enabled(int links = 16)
    {
        TScreenRecordingSettings s;
        s.Enabled = true;
        s.Links = links;
        return s;
    }
    std::unique_ptr<TScreenRecordingManager> Make(TScreenRecordingSettings s, const QString& where = {})
    {
        TScreenRecordingManager::Events e;
        e.Audit = [this](const QString& action, int32_t ws, const QString& detail) {
            audit.emplace_back(action, ws, detail);
        };
        e.Waiting = [this](int32_t ws, bool w) { waiting.emplace_back(ws, w); };
        e.Stopped = [this](const QString& m) { stopped.push_back(m); };
        e.Log = [this](const QString& l) { log.push_back(l); };
        return std::make_unique<TScreenRecordingManager>(
            s, where.isEmpty() ? screens : where, 90, sources.Factory(), [this] { return now; }, e);
    }
    static TScreenTarget Target(int32_t ws) { return {ws, 100 + ws, QStringLiteral("Оператор %1").arg(ws)}; }
    // Every workstation in ws sends picture seed for 'ms' at 10 a second, the clock ticking.
    void Run(TScreenRecordingManager& m, const std::vector<int32_t>& ws, int ms, int seed = 0)
    {
        for (int t = 0; t < ms; t += 100) {
            for (int32_t w : ws)
                sources.Send(w, MakeFrame(kW, kH, seed + t / 1000, 0));
            m.Tick();
            now += 100;
        }
    }
    int Count(const char* action) const
    {
        return int(std::count_if(audit.begin(), audit.end(),
                                 [&](const auto& a) { return std::get<0>(a) == QLatin1StringView(action); }));
    }
};

} // namespace

TEST_F(Fixture, DisabledRecordsNothing)
{
    auto m = Make(TScreenRecordingSettings{});
    m->SetRecorded({Target(1)});
    Run(*m, {1}, 1000);
    EXPECT_TRUE(m->Recording().empty());
    EXPECT_TRUE(sources.opened.empty());
    EXPECT_FALSE(QDir(screens).exists());
}

// One file per recorded period, from the start of the recording to its end, with the actions.
TEST_F(Fixture, RecordsEachRecordedPeriodIntoItsOwnFile)
{
    auto m = Make(Enabled());
    m->SetRecorded({Target(3)});
    ASSERT_EQ(m->Recording(), std::vector<int32_t>{3});
    const QString first = m->FileOf(3);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("103_20260314093015123_3.mkv"));
    Run(*m, {3}, 10000);
    m->SetRecorded({});
    EXPECT_TRUE(m->Recording().empty());
    EXPECT_TRUE(sources.sinks.empty()); // the link is given back
    now += 5000;
    m->SetRecorded({Target(3)});
    const QString second = m->FileOf(3);
    EXPECT_NE(second, first);
    Run(*m, {3}, 3000, 50);
    m.reset(); // the exit in the middle of the second period

    TScreenFileReader a, b;
    ASSERT_TRUE(a.Open(first));
    EXPECT_FALSE(a.Damaged());
    EXPECT_EQ(a.DurationMs(), 10000);
    EXPECT_NEAR(double(ContainerDurationMs(first)), 10000, 100);
    EXPECT_EQ(CompareRgb(MakeFrame(kW, kH, 5, 0), *a.PictureAt(5000)), "");
    ASSERT_TRUE(b.Open(second));
    EXPECT_FALSE(b.Damaged()); // closed properly at the exit
    EXPECT_EQ(b.DurationMs(), 3000);
    EXPECT_EQ(b.Info().OperatorName, QStringLiteral("Оператор 3"));
    EXPECT_EQ(Count("screen_record"), 2);
    EXPECT_EQ(Count("screen_record_end"), 2);
    EXPECT_EQ(std::get<2>(audit[0]), QFileInfo(first).fileName());
}

TEST_F(Fixture, LinkStateReachesTheFile)
{
    auto m = Make(Enabled());
    m->SetRecorded({Target(4)});
    Run(*m, {4}, 2000);
    sources.sinks.at(4).LinkState(false);
    Run(*m, {}, 3000);
    sources.sinks.at(4).LinkState(true);
    Run(*m, {4}, 2000, 9);
    const QString path = m->FileOf(4);
    m->CloseAll();
    TScreenFileReader r;
    ASSERT_TRUE(r.Open(path));
    ASSERT_EQ(r.Gaps().size(), 1u);
    EXPECT_EQ(r.Gaps()[0].FromMs, 2000);
    EXPECT_EQ(r.Gaps()[0].ToMs, 5000);
    EXPECT_TRUE(r.PictureAt(3000)->InGap);
}

// Links = 2: the first two keep their links; the third waits, reported once, and starts when
// one of them ends.
TEST_F(Fixture, LinksLimitKeepsTheOldestAndReportsTheRestOnce)
{
    auto m = Make(Enabled(2));
    m->SetRecorded({Target(1), Target(2)});
    m->SetRecorded({Target(1), Target(2), Target(3)});
    m->SetRecorded({Target(3), Target(2), Target(1)});
    EXPECT_EQ(m->Recording(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m->WaitingWorkstations(), std::vector<int32_t>{3});
    EXPECT_EQ(waiting, (std::vector<std::pair<int32_t, bool>>{{3, true}}));
    EXPECT_EQ(
        std::count_if(log.begin(), log.end(), [](const QString& l) { return l.contains(u"РМТ 3 не записывается"); }),
        1);
    EXPECT_EQ(sources.opened, (std::vector<int32_t>{1, 2}));
    Run(*m, {1, 2, 3}, 1000);
    m->SetRecorded({Target(3), Target(2)});
    EXPECT_EQ(m->Recording(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(waiting.back(), (std::pair<int32_t, bool>{3, false}));
    EXPECT_EQ(sources.opened, (std::vector<int32_t>{1, 2, 3}));
}

// Files that started more than KeepDays ago go once a day, each one an action; others stay.
TEST_F(Fixture, OldScreenFilesAreDeletedOnceADay)
{
    QDir().mkpath(screens);
    const int64_t day = 24 * 3600 * 1000LL;
    auto touch = [&](const QString& name) {
        QFile f(screens + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    auto name = [&](int64_t start) {
        TScreenFileName n;
        n.OperatorNumber = 5;
        n.StartUtcMs = start;
        n.Workstation = 2;
        return n.FileName();
    };
    const QString old = name(kStart - 31 * day), young = name(kStart - 28 * day),
                  older = name(kStart - 30 * day + 1000);
    touch(old);
    touch(young);
    touch(QStringLiteral("notes.mkv"));
    touch(QStringLiteral("5_20200101000000000_2.wav"));
    auto m = Make(Enabled());
    m->Tick();
    EXPECT_FALSE(QFile::exists(screens + old));
    EXPECT_TRUE(QFile::exists(screens + young));
    EXPECT_TRUE(QFile::exists(screens + QStringLiteral("notes.mkv")));
    EXPECT_TRUE(QFile::exists(screens + QStringLiteral("5_20200101000000000_2.wav")));
    ASSERT_EQ(Count("screen_delete"), 1);
    EXPECT_EQ(std::get<2>(audit.back()), old);
    EXPECT_EQ(std::get<1>(audit.back()), 2);
    touch(older); // 30 days old less a second: its turn comes with the next day's purge
    now += 3600 * 1000;
    m->Tick();
    EXPECT_TRUE(QFile::exists(screens + older));
    now += day;
    m->Tick();
    EXPECT_FALSE(QFile::exists(screens + older));
    EXPECT_EQ(Count("screen_delete"), 2);
}

// A full file system ends every screen recording with one message; the files so far read back.
TEST_F(Fixture, FullDiskEndsTheScreenRecordingsWithOneMessage)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    QTemporaryDir mountPoint;
    if (::mount("tmpfs", QFile::encodeName(mountPoint.path()).constData(), "tmpfs", 0, "size=256k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    struct Unmount
    {
        QString at;
        ~Unmount() { ::umount2(QFile::encodeName(at).constData(), MNT_DETACH); }
    } unmount{mountPoint.path()};
    const QString where = mountPoint.path() + QStringLiteral("/screens/");
    {
        auto m = Make(Enabled(), where);
        m->SetRecorded({Target(1), Target(2)});
        for (int i = 0; i < 200 && stopped.empty(); ++i) {
            sources.Send(1, NoiseFrame(kW, kH, uint32_t(i), 0));
            sources.Send(2, MakeFrame(kW, kH, i, 0));
            now += 500;
            m->Tick();
        }
        ASSERT_EQ(stopped.size(), 1u);
        EXPECT_TRUE(m->Recording().empty());
        EXPECT_TRUE(m->StoppedForSpace());
        EXPECT_TRUE(sources.sinks.empty());
        EXPECT_EQ(Count("screen_record_end"), 2);
        // Nothing starts again, nothing is reported again.
        m->SetRecorded({Target(1), Target(2), Target(3)});
        Run(*m, {1, 2, 3}, 3000);
        EXPECT_TRUE(m->Recording().empty());
        EXPECT_EQ(stopped.size(), 1u);
    }
    EXPECT_EQ(stopped.size(), 1u);
    for (const QString& f : QDir(where).entryList(QDir::Files)) {
        TScreenFileReader r;
        if (r.Open(where + f)) {
            const auto picture = r.PictureAt(0);
            EXPECT_TRUE(picture) << f.toStdString();
        }
    }
}

// Switching screen recording off in the parameters ends every recording at once, properly.
TEST_F(Fixture, SwitchedOffEndsEveryRecording)
{
    auto m = Make(Enabled());
    m->SetRecorded({Target(1), Target(2)});
    Run(*m, {1, 2}, 2000);
    const QString one = m->FileOf(1);
    m->SetSettings(TScreenRecordingSettings{}, screens);
    EXPECT_TRUE(m->Recording().empty());
    EXPECT_TRUE(sources.sinks.empty());
    EXPECT_EQ(Count("screen_record_end"), 2);
    TScreenFileReader r;
    ASSERT_TRUE(r.Open(one));
    EXPECT_FALSE(r.Damaged());
    // On again: the workstations still recorded get a new file each.
    m->SetSettings(Enabled(), screens);
    m->SetRecorded({Target(1), Target(2)});
    EXPECT_EQ(m->Recording(), (std::vector<int32_t>{1, 2}));
}

// Switched on, the workstations that were being recorded while it was off start at once.
TEST_F(Fixture, SwitchedOnStartsTheWorkstationsBeingRecorded)
{
    auto m = Make(TScreenRecordingSettings{});
    m->SetRecorded({Target(1), Target(2)});
    m->SetRecorded({Target(2)});
    EXPECT_TRUE(m->Recording().empty());
    m->SetSettings(Enabled(), screens);
    EXPECT_EQ(m->Recording(), std::vector<int32_t>{2});
    EXPECT_EQ(sources.opened, std::vector<int32_t>{2});
    EXPECT_EQ(Count("screen_record"), 1);
}

// A new rate or folder leaves the running files as they began (one file per recorded period);
// the recordings that start afterwards take them.
TEST_F(Fixture, NewRateAndFolderTakeTheNextFiles)
{
    TScreenRecordingSettings slow = Enabled();
    slow.Rate = 1;
    auto m = Make(slow);
    m->SetRecorded({Target(1)});
    const QString first = m->FileOf(1);
    const QString elsewhere = dir.path() + QStringLiteral("/elsewhere/");
    TScreenRecordingSettings fast = Enabled();
    fast.Rate = 5;
    m->SetSettings(fast, elsewhere);
    EXPECT_EQ(m->FileOf(1), first);
    EXPECT_EQ(Count("screen_record_end"), 0);
    m->SetRecorded({Target(1), Target(2)});
    const QString second = m->FileOf(2);
    EXPECT_TRUE(second.startsWith(elsewhere)) << second.toStdString();
    // Both screens change every 100 ms for 4 s.
    for (int t = 0; t < 4000; t += 100) {
        sources.Send(1, MakeFrame(kW, kH, t / 100, 0));
        sources.Send(2, MakeFrame(kW, kH, t / 100, 0));
        m->Tick();
        now += 100;
    }
    m.reset();
    TScreenFileReader a, b;
    ASSERT_TRUE(a.Open(first));
    ASSERT_TRUE(b.Open(second));
    EXPECT_LE(a.PictureCount(), 5);  // one a second
    EXPECT_GE(b.PictureCount(), 18); // five a second
}

// The limit of links applies at once: a lower one sends the recordings that started last back to
// waiting, their files closed; a higher one starts them again.
TEST_F(Fixture, NewLinksLimitAppliesAtOnce)
{
    auto m = Make(Enabled(3));
    m->SetRecorded({Target(1), Target(2), Target(3)});
    Run(*m, {1, 2, 3}, 1000);
    const QString third = m->FileOf(3);
    m->SetSettings(Enabled(1), screens);
    EXPECT_EQ(m->Recording(), std::vector<int32_t>{1});
    EXPECT_EQ(m->WaitingWorkstations(), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(Count("screen_record_end"), 2);
    EXPECT_EQ(waiting, (std::vector<std::pair<int32_t, bool>>{{2, true}, {3, true}}));
    EXPECT_EQ(sources.sinks.size(), 1u);
    TScreenFileReader r;
    ASSERT_TRUE(r.Open(third));
    EXPECT_FALSE(r.Damaged());

    now += 1000;
    m->SetSettings(Enabled(2), screens);
    EXPECT_EQ(m->Recording(), (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(m->WaitingWorkstations(), std::vector<int32_t>{3});
    m->SetSettings(Enabled(16), screens);
    EXPECT_EQ(m->Recording(), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_NE(m->FileOf(3), third);
    EXPECT_EQ(waiting.back(), (std::pair<int32_t, bool>{3, false}));
    EXPECT_EQ(Count("screen_record"), 5);
}

// A shorter keeping time deletes what it makes old at the next tick, not a day later.
TEST_F(Fixture, ShorterKeepingTimeDeletesAtOnce)
{
    QDir().mkpath(screens);
    TScreenFileName n;
    n.OperatorNumber = 5;
    n.StartUtcMs = kStart - 10 * 24 * 3600 * 1000LL;
    n.Workstation = 2;
    QFile f(screens + n.FileName());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    auto m = Make(Enabled());
    m->Tick();
    ASSERT_TRUE(f.exists());
    now += 1000;
    TScreenRecordingSettings week = Enabled();
    week.KeepDays = 7;
    m->SetSettings(week, screens);
    m->Tick();
    EXPECT_FALSE(f.exists());
    EXPECT_EQ(Count("screen_delete"), 1);
}

// A recording whose file cannot be made is logged and leaves no action behind: no end without a
// start, and the file that stood in its way untouched.
TEST_F(Fixture, FileThatCannotBeMadeIsLoggedOnly)
{
    QDir().mkpath(screens);
    QFile there(screens + QStringLiteral("103_20260314093015123_3.mkv"));
    ASSERT_TRUE(there.open(QIODevice::WriteOnly));
    there.write("someone else's");
    there.close();
    auto m = Make(Enabled());
    m->SetRecorded({Target(3)});
    Run(*m, {3}, 1000);
    m->SetRecorded({});
    EXPECT_TRUE(audit.empty());
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const QString& l) { return l.contains(u"103_2026"); }));
    ASSERT_TRUE(there.open(QIODevice::ReadOnly));
    EXPECT_EQ(there.readAll(), QByteArray("someone else's"));
}
