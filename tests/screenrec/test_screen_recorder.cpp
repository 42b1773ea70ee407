// One recorded period of one screen: what is written, when, and what reads back.
#include "ScreenFileReader.h"
#include "ScreenPictureWorker.h"
#include "ScreenRecTestSupport.h"
#include "ScreenRecorder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kW = 320;
constexpr int kH = 200;

TScreenRecordingInfo Info(int64_t start = kStart)
{
    TScreenRecordingInfo info;
    info.OperatorNumber = 12;
    info.OperatorName = QStringLiteral("Иванова Анна");
    info.Workstation = 7;
    info.ConsoleWorkstation = 90;
    info.StartUtcMs = start;
    return info;
}

TScreenRecorder::Options Rate(int rate)
{
    TScreenRecorder::Options o;
    o.Rate = rate;
    return o;
}

struct Recording
{
    QTemporaryDir dir;
    QString path;
};

} // namespace

// A source sending a new picture every 100 ms for 10 s: at most Rate of them a second are
// written, each at least 1/Rate s after the one before, and the last change is not lost.
TEST(ScreenRecorder, WritesAtMostRatePicturesASecond)
{
    struct Case
    {
        int rate;
        int effective;
    } cases[] = {{1, 1}, {2, 2}, {5, 5}, {9, 5}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        QString path;
        {
            TScreenRecorder rec(dir.path(), Info(), Rate(c.rate));
            ASSERT_TRUE(rec.Open());
            for (int i = 0; i < 100; ++i)
                ASSERT_TRUE(rec.Offer(MakeFrame(kW, kH, i, kStart + i * 100)));
            ASSERT_TRUE(rec.Close(kStart + 10000));
            path = rec.FilePath();
        }
        TScreenFileReader reader;
        ASSERT_TRUE(reader.Open(path)) << reader.Error().toStdString();
        const std::vector<int64_t> times = reader.PictureTimes();
        const int64_t interval = 1000 / c.effective;
        // 10 s at the rate, plus the last picture held at the end.
        EXPECT_EQ(int64_t(times.size()), 10 * c.effective + 1) << "rate " << c.rate;
        for (size_t i = 1; i + 1 < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], interval) << "rate " << c.rate << " picture " << i;
        EXPECT_EQ(times.back(), 10000);
        // The last change (sent at 9.9 s) is what shows at the end.
        const auto last = reader.PictureAt(10000);
        ASSERT_TRUE(last);
        EXPECT_EQ(CompareRgb(MakeFrame(kW, kH, 99, 0), *last), "") << "rate " << c.rate;
    }
}

TEST(ScreenRecorder, WritesAPictureOnlyWhenTheScreenChanged)
{
    QTemporaryDir dir;
    QString path;
    {
        TScreenRecorder rec(dir.path(), Info(), Rate(2));
        ASSERT_TRUE(rec.Open());
        for (int i = 0; i < 50; ++i) {
            const int64_t t = kStart + i * 100;
            // the same screen, but for its palette from 2.3 s and its pixels from 3.7 s
            rec.Offer(MakeFrame(kW, kH, t >= kStart + 3700 ? 1 : 0, t, t >= kStart + 2300 ? 1 : 0));
        }
        EXPECT_EQ(rec.PicturesWritten(), 3);
        ASSERT_TRUE(rec.Close(kStart + 5000));
        path = rec.FilePath();
    }
    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.PictureTimes(), (std::vector<int64_t>{0, 2300, 3700, 5000}));
    EXPECT_FALSE(reader.Damaged());
    EXPECT_EQ(reader.DurationMs(), 5000);
    EXPECT_NEAR(double(ContainerDurationMs(path)), 5000, 100);
}

// Every picture written reads back pixel for pixel as it was sent, at its own time, wherever the
// reader is asked (forwards, backwards, across key frames, between pictures).
TEST(ScreenRecorder, PicturesReadBackPixelExact)
{
    QTemporaryDir dir;
    std::vector<TScreenFrame> sent;
    QString path;
    {
        TScreenRecorder::Options o = Rate(2);
        o.KeyFrameInterval = 7;
        TScreenRecorder rec(dir.path(), Info(), o);
        ASSERT_TRUE(rec.Open());
        for (int i = 0; i < 40; ++i) {
            sent.push_back(i % 9 == 4 ? NoiseFrame(kW, kH, uint32_t(i), kStart + i * 500)
                                      : MakeFrame(kW, kH, i, kStart + i * 500, i / 10));
            ASSERT_TRUE(rec.Offer(sent.back()));
        }
        ASSERT_TRUE(rec.Close(kStart + 20000));
        path = rec.FilePath();
    }
    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_EQ(reader.PictureCount(), 41);
    EXPECT_EQ(reader.Width(), kW);
    EXPECT_EQ(reader.Height(), kH);
    const int order[] = {0, 1, 2, 39, 38, 20, 7, 8, 14, 13, 33, 0, 27, 28, 29, 30, 5};
    for (int i : order) {
        for (int64_t offset : {0, 250, 499}) {
            const auto picture = reader.PictureAt(i * 500 + offset);
            ASSERT_TRUE(picture) << i;
            EXPECT_EQ(picture->PositionMs, i * 500);
            EXPECT_EQ(CompareRgb(sent[size_t(i)], *picture), "") << "picture " << i << " at +" << offset;
        }
    }
    EXPECT_EQ(CompareRgb(sent.back(), *reader.PictureAt(20000)), "");
    EXPECT_EQ(CompareRgb(sent.front(), *reader.PictureAt(-5)), "");
}

TEST(ScreenRecorder, FullSizeDesktopReadsBackPixelExact)
{
    QTemporaryDir dir;
    const TScreenFrame a = MakeFrame(1280, 720, 3, kStart + 40, 2);
    const TScreenFrame b = MakeFrame(1280, 720, 4, kStart + 900, 2);
    QString path;
    {
        TScreenRecorder rec(dir.path(), Info());
        ASSERT_TRUE(rec.Open());
        rec.Offer(a);
        rec.Offer(b);
        rec.Close(kStart + 1500);
        path = rec.FilePath();
    }
    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(CompareRgb(a, *reader.PictureAt(100)), "");
    EXPECT_EQ(CompareRgb(b, *reader.PictureAt(1000)), "");
    EXPECT_EQ(reader.PictureTimes(), (std::vector<int64_t>{40, 900, 1500}));
}

// The link drops from 3 s to 6 s: the picture before it is held through the gap, the gap is in
// the file, and the pictures after it come at their times.
TEST(ScreenRecorder, LinkThatDropsHoldsTheLastPictureAndNotesTheGap)
{
    QTemporaryDir dir;
    QString path;
    {
        TScreenRecorder rec(dir.path(), Info());
        ASSERT_TRUE(rec.Open());
        for (int i = 0; i <= 5; ++i)
            rec.Offer(MakeFrame(kW, kH, i, kStart + i * 500));
        rec.LinkLost(kStart + 3000);
        for (int t = 3000; t < 6000; t += 250)
            rec.Tick(kStart + t);
        rec.LinkRestored(kStart + 6000);
        for (int i = 12; i <= 16; ++i)
            rec.Offer(MakeFrame(kW, kH, i, kStart + i * 500));
        ASSERT_EQ(rec.Gaps().size(), 1u);
        ASSERT_TRUE(rec.Close(kStart + 8500));
        path = rec.FilePath();
    }
    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_EQ(reader.Gaps().size(), 1u);
    EXPECT_EQ(reader.Gaps()[0].FromMs, 3000);
    EXPECT_EQ(reader.Gaps()[0].ToMs, 6000);
    const auto held = reader.PictureAt(4500);
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->InGap);
    EXPECT_EQ(held->PositionMs, 2500);
    EXPECT_EQ(CompareRgb(MakeFrame(kW, kH, 5, 0), *held), "");
    const auto after = reader.PictureAt(6100);
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->InGap);
    EXPECT_EQ(CompareRgb(MakeFrame(kW, kH, 12, 0), *after), "");
    EXPECT_EQ(reader.DurationMs(), 8500);
}

TEST(ScreenRecorder, GapStillOpenAtTheEndLastsToTheEnd)
{
    QTemporaryDir dir;
    QString path;
    {
        TScreenRecorder rec(dir.path(), Info());
        ASSERT_TRUE(rec.Open());
        rec.Offer(MakeFrame(kW, kH, 1, kStart));
        rec.LinkLost(kStart + 1000);
        rec.Close(kStart + 4000);
        path = rec.FilePath();
    }
    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    ASSERT_EQ(reader.Gaps().size(), 1u);
    EXPECT_EQ(reader.Gaps()[0].ToMs, 4000);
    EXPECT_EQ(reader.DurationMs(), 4000);
}

// Who, when and by whom, in the file's own metadata; the start to the millisecond in UTC.
TEST(ScreenRecorder, MetadataNamesAndPermissions)
{
    QTemporaryDir parent;
    const QString dir = parent.path() + QStringLiteral("/screens");
    QString error;
    ASSERT_TRUE(PrepareScreenDirectory(dir, &error)) << error.toStdString();
    QString path;
    {
        TScreenRecorder rec(dir, Info());
        ASSERT_TRUE(rec.Open());
        rec.Offer(MakeFrame(kW, kH, 1, kStart + 10));
        rec.Close(kStart + 2000);
        path = rec.FilePath();
    }
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("12_20260314093015123_7.mkv"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    EXPECT_EQ(ContainerTag(path, "creation_time"), QStringLiteral("2026-03-14T09:30:15.123000Z"));
    EXPECT_EQ(ContainerTag(path, "ZOL_START_UTC"), QStringLiteral("2026-03-14T09:30:15.123Z"));
    EXPECT_EQ(ContainerTag(path, "ZOL_START_MS"), QStringLiteral("1773480615123"));
    EXPECT_EQ(ContainerTag(path, "ZOL_OPERATOR_NAME"), QStringLiteral("Иванова Анна"));
    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    EXPECT_EQ(reader.StartUtcMs(), kStart);
    EXPECT_EQ(reader.Info().OperatorNumber, 12);
    EXPECT_EQ(reader.Info().OperatorName, QStringLiteral("Иванова Анна"));
    EXPECT_EQ(reader.Info().Workstation, 7);
    EXPECT_EQ(reader.Info().ConsoleWorkstation, 90);

    // What the common players are built on reads it as a ZMBV picture track and a subtitle track.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name:format=duration"), QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                 path});
    if (probe.waitForFinished(20000) && probe.exitStatus() == QProcess::NormalExit) {
        EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                  (QStringList{QStringLiteral("zmbv"), QStringLiteral("subrip"), QStringLiteral("2.000000")}));
    } else {
        ADD_FAILURE() << "ffprobe (package ffmpeg) did not run";
    }

    // An existing folder of ours that others could read is closed to them.
    ::chmod(QFile::encodeName(dir).constData(), 0755);
    ASSERT_TRUE(PrepareScreenDirectory(dir, &error));
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(ScreenRecorder, NeverWritesOverAnExistingFile)
{
    QTemporaryDir dir;
    TScreenRecorder first(dir.path(), Info());
    ASSERT_TRUE(first.Open());
    first.Offer(MakeFrame(kW, kH, 1, kStart));
    EXPECT_TRUE(first.Close(kStart + 1000));
    {
        // The one refused leaves the file it found alone, also when it goes.
        TScreenRecorder second(dir.path(), Info());
        EXPECT_FALSE(second.Open());
        EXPECT_FALSE(second.Error().isEmpty());
    }
    TScreenFileReader reader;
    EXPECT_TRUE(reader.Open(first.FilePath()));
    EXPECT_EQ(reader.PictureCount(), 2);
}

TEST(ScreenRecorder, PeriodWithoutPictureLeavesNoFile)
{
    QTemporaryDir dir;
    QString path;
    {
        TScreenRecorder rec(dir.path(), Info());
        ASSERT_TRUE(rec.Open());
        path = rec.FilePath();
        EXPECT_TRUE(QFile::exists(path));
        rec.Close(kStart + 3000);
    }
    EXPECT_FALSE(QFile::exists(path));
}

// A writer killed with SIGKILL leaves a file that reads up to its last flush, each picture as sent.
TEST(ScreenRecorder, KilledWriterLeavesAFileReadableUpToTheLastFlush)
{
    QTemporaryDir dir;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const QString path = dir.path() + QStringLiteral("/12_20260314093015123_7.mkv");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        TScreenRecorder* rec = new TScreenRecorder(dir.path(), Info()); // never closed
        if (!rec->Open())
            ::_exit(2);
        for (int i = 0; i < 19; ++i) {
            rec->Offer(MakeFrame(kW, kH, i, kStart + i * 500));
            rec->Tick(kStart + i * 500 + 100);
        }
        const int64_t flushed = rec->LastFlushUtcMs() - kStart;
        if (::write(pipeFds[1], &flushed, sizeof flushed) != sizeof flushed)
            ::_exit(3);
        for (;;)
            ::pause();
    }
    ::close(pipeFds[1]);
    int64_t flushed = -1;
    ASSERT_EQ(::read(pipeFds[0], &flushed, sizeof flushed), ssize_t(sizeof flushed));
    ::close(pipeFds[0]);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(flushed, 6000); // flushes every 2 s: the last one at 8.1 s

    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path)) << reader.Error().toStdString();
    EXPECT_TRUE(reader.Damaged());
    EXPECT_FALSE(reader.Error().isEmpty());
    EXPECT_GE(reader.DurationMs() + 100, flushed);
    EXPECT_EQ(reader.StartUtcMs(), kStart);
    const std::vector<int64_t> times = reader.PictureTimes();
    ASSERT_FALSE(times.empty());
    // A player built on FFmpeg plays it too: every picture decodes.
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-select_streams"), QStringLiteral("v"),
                 QStringLiteral("-count_frames"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=nb_read_frames"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    ASSERT_TRUE(probe.waitForFinished(20000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed().toLongLong(), int64_t(times.size()));
    for (size_t i = 0; i < times.size(); ++i) {
        const auto picture = reader.PictureAt(times[i]);
        ASSERT_TRUE(picture);
        EXPECT_EQ(CompareRgb(MakeFrame(kW, kH, int(times[i] / 500), 0), *picture), "") << times[i];
    }
}

// Damaged files: cut at every few bytes, or with bytes overwritten, the reader refuses or reads
// what it can, and never claims a file is whole when it is not.
TEST(ScreenFileReader, CutFilesReadWhatTheyHold)
{
    QTemporaryDir dir;
    QString path;
    {
        TScreenRecorder rec(dir.path(), Info());
        ASSERT_TRUE(rec.Open());
        for (int i = 0; i < 12; ++i) {
            rec.Offer(MakeFrame(kW, kH, i, kStart + i * 500));
            rec.Tick(kStart + i * 500 + 10);
        }
        rec.Close(kStart + 6000);
        path = rec.FilePath();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    int readable = 0;
    for (qsizetype cut = 0; cut < whole.size(); cut += std::max<qsizetype>(1, whole.size() / 37)) {
        const QString part = dir.path() + QStringLiteral("/cut.mkv");
        QFile out(part);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(whole.left(cut));
        out.close();
        TScreenFileReader reader;
        if (!reader.Open(part))
            continue;
        ++readable;
        // Cut within the index at the end, every picture is still there.
        EXPECT_TRUE(reader.Damaged() || reader.PictureCount() == 13) << cut;
        for (int64_t t : reader.PictureTimes()) {
            const auto picture = reader.PictureAt(t);
            if (picture) {
                EXPECT_EQ(CompareRgb(MakeFrame(kW, kH, int(std::min<int64_t>(t / 500, 11)), 0), *picture), "")
                    << cut << " at " << t;
            }
        }
    }
    EXPECT_GT(readable, 10);
    TScreenFileReader none;
    EXPECT_FALSE(none.Open(dir.path() + QStringLiteral("/missing.mkv")));
    EXPECT_FALSE(none.Error().isEmpty());
    EXPECT_FALSE(none.PictureAt(0));
}

// The window's side: opening and pictures come back on the worker's thread, the newest position
// asked for is answered, and destroying the worker waits for it.
TEST(ScreenPictureWorker, AnswersTheNewestRequest)
{
    QTemporaryDir dir;
    QString path;
    {
        TScreenRecorder rec(dir.path(), Info());
        ASSERT_TRUE(rec.Open());
        for (int i = 0; i < 10; ++i)
            rec.Offer(MakeFrame(kW, kH, i, kStart + i * 500));
        rec.Close(kStart + 5000);
        path = rec.FilePath();
    }
    std::mutex lock;
    std::condition_variable changed;
    std::optional<TScreenPictureWorker::Opened> opened;
    std::vector<std::pair<int64_t, std::optional<TScreenFilePicture>>> answers;
    {
        TScreenPictureWorker worker(
            [&](const TScreenPictureWorker::Opened& o) {
                std::lock_guard l(lock);
                opened = o;
                changed.notify_all();
            },
            [&](int64_t at, const std::optional<TScreenFilePicture>& p) {
                std::lock_guard l(lock);
                answers.emplace_back(at, p);
                changed.notify_all();
            });
        worker.Open(path);
        for (int64_t at = 0; at <= 4000; at += 100)
            worker.Request(at);
        std::unique_lock l(lock);
        ASSERT_TRUE(changed.wait_for(l, std::chrono::seconds(20),
                                     [&] { return opened && !answers.empty() && answers.back().first == 4000; }));
    }
    ASSERT_TRUE(opened->Ok);
    EXPECT_EQ(opened->DurationMs, 5000);
    EXPECT_EQ(opened->Info.Workstation, 7);
    ASSERT_TRUE(answers.back().second);
    EXPECT_EQ(CompareRgb(MakeFrame(kW, kH, 8, 0), *answers.back().second), "");
    EXPECT_LT(answers.size(), 41u + 1u);
}

// A screen whose size changes mid-way stays within the file's first size: cropped, or padded
// with colour 0 of its palette.
TEST(ScreenRecorder, ResizedScreenKeepsTheFirstSize)
{
    QTemporaryDir dir;
    QString path;
    const TScreenFrame big = MakeFrame(kW + 40, kH + 20, 2, kStart + 500);
    const TScreenFrame small = MakeFrame(kW / 2, kH / 2, 3, kStart + 1000);
    {
        TScreenRecorder rec(dir.path(), Info());
        ASSERT_TRUE(rec.Open());
        rec.Offer(MakeFrame(kW, kH, 1, kStart));
        rec.Offer(big);
        rec.Offer(small);
        rec.Close(kStart + 1500);
        path = rec.FilePath();
    }
    TScreenFileReader reader;
    ASSERT_TRUE(reader.Open(path));
    const auto cropped = reader.PictureAt(500);
    const auto padded = reader.PictureAt(1000);
    ASSERT_TRUE(cropped && padded);
    ASSERT_EQ(cropped->Width, kW);
    ASSERT_EQ(padded->Height, kH);
    auto at = [](const TScreenFilePicture& p, int x, int y) {
        return reinterpret_cast<const uint32_t*>(p.Rgb32.constData())[y * p.Width + x];
    };
    auto sent = [](const TScreenFrame& f, int x, int y) {
        return 0xff000000u | f.Palette[uint8_t(f.Indexes[y * f.Width + x])];
    };
    for (int y = 0; y < kH; y += 7)
        for (int x = 0; x < kW; x += 5) {
            ASSERT_EQ(at(*cropped, x, y), sent(big, x, y)) << x << "," << y;
            const uint32_t want =
                x < small.Width && y < small.Height ? sent(small, x, y) : 0xff000000u | small.Palette[0];
            ASSERT_EQ(at(*padded, x, y), want) << x << "," << y;
        }
}
