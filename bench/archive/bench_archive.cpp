// The archive over a directory of 100,000 recordings (empty files named in the archive format):
//  - building the list against `ls -f` of the same directory (aim: within 2x);
//  - filtering by operator and by caller's number;
//  - the time from opening the archive window, and from a new search in it, until the first
//    screenful of rows is prepared, with the part after the directory read apart (aim: 100 ms),
//    and how many rows were prepared, i.e. how many files were looked at;
//  - the minimum-duration filter with no lengths kept yet (cold) and again (warm);
//  - deleting 10,000 selected rows in the window (aim 2 s, the window answering within 100 ms);
//  - the window over COUNT small real recordings analysed in the background from a cold cache:
//    how late a 10-ms timer of the window's event loop comes meanwhile (aim: never more than
//    50 ms), and how many recordings a second are analysed.
// Usage: bench_archive [COUNT] [DIR]. Without DIR a scratch directory is made and removed (and
// only then are the recordings for the analysis made, in a scratch directory of their own).
#include "ArchiveAnalytics.h"
#include "ArchiveModel.h"
#include "DurationCache.h"
#include "LkAudio.h"
#include "Settings.h"
#include "WaveList.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kRuns = 5;

template <typename F> double MedianMs(F&& f)
{
    std::vector<double> ms;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return ms[kRuns / 2];
}

// Lets the window work until its first rows are prepared. A window that never gets there ends
// the run, said, with a failing exit status: the benchmark does not wait for ever.
template <typename W> void WaitForFirstRows(W& window)
{
    constexpr qint64 kLimitMs = 60000;
    QElapsedTimer t;
    t.start();
    while (window.Model()->PreparedCount() == 0) {
        if (t.elapsed() > kLimitMs) {
            std::fprintf(stderr, "the archive window prepared no row within %lld ms\n", (long long)kLimitMs);
            std::exit(1);
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// One short call as the recorder writes it (8 kHz, 16-bit, mono): speech-like bursts of a tone
// with pauses, so that the analysis has speech, silence and a level to find.
QByteArray SmallRecording()
{
    constexpr int kRate = 8000;
    constexpr int kSamples = kRate / 4; // a quarter of a second: 100,000 of them fit in 400 MB
    QByteArray wav(44 + kSamples * 2, '\0');
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav[at + i] = char((v >> (8 * i)) & 0xff);
    };
    auto put16 = [&](int at, uint16_t v) {
        wav[at] = char(v & 0xff);
        wav[at + 1] = char(v >> 8);
    };
    std::memcpy(wav.data(), "RIFF", 4);
    put32(4, uint32_t(wav.size() - 8));
    std::memcpy(wav.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, 1);
    put16(22, 1);
    put32(24, kRate);
    put32(28, kRate * 2);
    put16(32, 2);
    put16(34, 16);
    std::memcpy(wav.data() + 36, "data", 4);
    put32(40, uint32_t(kSamples * 2));
    for (int i = 0; i < kSamples; ++i) {
        const bool speaking = (i / 400) % 3 != 2;
        const double v = speaking ? 8000.0 * std::sin(2 * M_PI * 300.0 * i / kRate) : 0.0;
        put16(44 + 2 * i, uint16_t(int16_t(v)));
    }
    return wav;
}

// One more call, named as the recorder names it, at the current time.
bool AddCall(const QString& dir, int n)
{
    static const QByteArray wav = SmallRecording();
    const QByteArray name = QFile::encodeName(dir) + '/' +
                            QDateTime::currentDateTime().toString(u"'7_'yyyyMMddhhmmsszzz").toLatin1() + "_1_a" +
                            QByteArray::number(5000000 + n) + "_o101_b1001.wav";
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, wav.constData(), size_t(wav.size())) == wav.size();
    ::close(fd);
    return written;
}

bool GenerateRecordings(const QString& dir, int count)
{
    QDir().mkpath(dir);
    const QByteArray wav = SmallRecording();
    for (int i = 0; i < count; ++i) {
        char name[128];
        std::snprintf(name, sizeof name, "%d_2026%02d%02d%02d%02d%02d000_%d_a%d_o%d_b%d.wav", 1 + i % 50,
                      1 + (i / (60 * 24 * 28)) % 12, 1 + (i / (60 * 24)) % 28, (i / 60) % 24, i % 60, i % 60, i % 7,
                      4950000 + (i * 7919) % 100000, 100 + i % 900, 1000 + i % 30);
        const int fd = ::open((QFile::encodeName(dir) + '/' + QByteArray(name)).constData(),
                              O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        const bool written = ::write(fd, wav.constData(), size_t(wav.size())) == wav.size();
        ::close(fd);
        if (!written)
            return false;
    }
    return true;
}

// The archive window over count real recordings, none analysed yet: the window lists them and
// analyses them in the background while its event loop runs a timer every 10 ms, whose lateness
// is what a supervisor would feel (a click or a repaint waiting that long).
int AnalysisInTheBackground(int count)
{
    QTemporaryDir scratch;
    const QString dir = scratch.path() + QStringLiteral("/calls");
    QElapsedTimer made;
    made.start();
    if (!GenerateRecordings(dir, count)) {
        std::fprintf(stderr, "cannot create the recordings in %s\n", qPrintable(dir));
        return 1;
    }
    std::printf("generated %d recordings of 0.25 s in %.0f ms\n", count, double(made.elapsed()));
    // The settings, and so the analysis cache beside them, in the scratch directory: a cold cache.
    SetSettingsFileName(scratch.filePath(QStringLiteral("zol.ini")));
    QFile ini(scratch.filePath(QStringLiteral("zol.ini")));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1/\n").arg(dir).toUtf8()) < 0)
        return 1;
    ini.close();

    constexpr int kTickMs = 10;
    constexpr qint64 kLimitMs = 15 * 60 * 1000;
    TfmLkAudio window;
    window.resize(1000, 700);
    window.show();
    TArchiveAnalytics& analytics = *window.Analytics();
    std::vector<double> late; // ms, one per tick while the analysis runs
    late.reserve(size_t(count));
    double lateBefore = 0; // while the list is read, before the analysis starts
    bool started = false;
    // The recorder goes on: a new call every second, which the window lists as it comes.
    constexpr qint64 kNewCallEveryMs = 1000;
    qint64 nextCallMs = kNewCallEveryMs;
    int added = 0;
    QElapsedTimer analysing;
    QElapsedTimer since;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double lateMs = std::max(0.0, double(since.nsecsElapsed()) / 1e6 - kTickMs);
        since.start();
        if (!started && analytics.Running()) {
            started = true;
            analysing.start();
        }
        if (!started) {
            lateBefore = std::max(lateBefore, lateMs);
            return;
        }
        late.push_back(lateMs);
        if (analysing.elapsed() >= nextCallMs) {
            nextCallMs += kNewCallEveryMs;
            AddCall(dir, ++added);
        }
        if ((!analytics.Running() && analytics.KnownCount() >= count + added) || analysing.elapsed() > kLimitMs)
            loop.quit();
    });
    since.start();
    tick.start();
    loop.exec();
    tick.stop();
    const double seconds = double(analysing.nsecsElapsed()) / 1e9;
    if (late.empty() || analytics.KnownCount() < count + added) {
        std::fprintf(stderr, "the analysis did not finish within %lld s (%d of %d known)\n",
                     (long long)(kLimitMs / 1000), analytics.KnownCount(), count);
        return 1;
    }
    std::vector<double> sorted = late;
    std::sort(sorted.begin(), sorted.end());
    const double p99 = sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * 0.99))];
    int figured = 0;
    for (int row = 0; row < window.Model()->rowCount() && row < 100; ++row)
        figured += window.Model()
                           ->data(window.Model()->index(row, TArchiveModel::colSpeech), Qt::DisplayRole)
                           .toString()
                           .isEmpty()
                       ? 0
                       : 1;
    std::printf("(%d new calls came meanwhile, one a second)\n", added);
    std::printf("analysis of %d in the window:  %8.1f s  (%.0f recordings/s; %d of the first 100 rows show figures)\n",
                count, seconds, count / seconds, figured);
    std::printf("  10-ms timer late meanwhile:  max %6.1f ms, p99 %5.1f ms  (aim: never more than 50 ms; %zu ticks)\n",
                sorted.back(), p99, sorted.size());
    std::printf("  late while the list was read:%6.1f ms\n", lateBefore);
    return 0;
}

bool Generate(const QString& dir, int count)
{
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        // Operators 1..50, one recording a minute from 01.01.2026, numbers that vary.
        const int op = 1 + i % 50;
        const int minute = i;
        char name[128];
        std::snprintf(name, sizeof name, "%d_2026%02d%02d%02d%02d%02d000_%d_a%d_o%d_b%d.wav", op,
                      1 + (minute / (60 * 24 * 28)) % 12, 1 + (minute / (60 * 24)) % 28, (minute / 60) % 24,
                      minute % 60, i % 60, i % 7, 4950000 + (i * 7919) % 100000, 100 + i % 900, 1000 + i % 30);
        const int fd =
            ::open((QFile::encodeName(dir) + '/' + QByteArray(name)).constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0)
            return false;
        ::close(fd);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitMessageTable();
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    QTemporaryDir scratch;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path() + QStringLiteral("/archive");
    if (QDir(dir).entryList(QDir::Files).size() < count) {
        QElapsedTimer t;
        t.start();
        if (!Generate(dir, count)) {
            std::fprintf(stderr, "cannot create the recordings in %s\n", qPrintable(dir));
            return 1;
        }
        std::printf("generated %d names in %.0f ms\n", count, double(t.elapsed()));
    }

    const double ls = MedianMs([&] {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("ls"), {QStringLiteral("-f"), dir});
        p.waitForFinished(-1);
    });
    int files = 0;
    const double list = MedianMs([&] { files = TFilteredWaveList(dir, TWaveFilter()).MatchCount(); });
    const double plain = MedianMs([&] { files = int(TWaveList(dir).Files().size()); });
    std::printf("ls -f:                         %8.1f ms\n", ls);
    std::printf("directory read and sorted:     %8.1f ms\n", plain);
    std::printf("list of all %d:            %8.1f ms  (%.2fx ls -f, aim within 2x)\n", files, list, list / ls);

    TWaveFilter byOperator;
    byOperator.Criteria[ByOperator] = true;
    byOperator.OperatorNumber = 17;
    int matches = 0;
    const double op = MedianMs([&] { matches = TFilteredWaveList(dir, byOperator).MatchCount(); });
    std::printf("filter by operator 17:         %8.1f ms  (%d matches)\n", op, matches);

    TWaveFilter byCaller;
    byCaller.Criteria[ByCallerNumber] = true;
    byCaller.CallerNumber = QStringLiteral("4999");
    const double caller = MedianMs([&] { matches = TFilteredWaveList(dir, byCaller).MatchCount(); });
    std::printf("filter by caller's number:     %8.1f ms  (%d matches)\n", caller, matches);

    TWaveFilter byDate;
    byDate.Criteria[ByDate] = true;
    byDate.DateFrom = TArchiveTime::FromDateTime(QDate(2026, 1, 3), QTime(0, 0));
    byDate.DateTo = TArchiveTime::FromDateTime(QDate(2026, 1, 5), QTime(0, 0));
    const double date = MedianMs([&] { matches = TFilteredWaveList(dir, byDate).MatchCount(); });
    std::printf("filter by date:                %8.1f ms  (%d matches)\n", date, matches);

    // The window as the program opens it: created, shown, and its first screenful painted.
    QTemporaryDir settings;
    SetSettingsFileName(settings.filePath(QStringLiteral("zol.ini")));
    QFile ini(settings.filePath(QStringLiteral("zol.ini")));
    if (!ini.open(QIODevice::WriteOnly) ||
        ini.write(QStringLiteral("[AUDIOPLAY]\nAUDIODIRECTORY=%1/\n").arg(dir).toUtf8()) < 0)
        return 1;
    ini.close();
    int prepared = 0;
    std::vector<double> openedAfterRead;
    const double firstScreen = MedianMs([&] {
        TfmLkAudio window;
        window.resize(1000, 700);
        window.show();
        WaitForFirstRows(window);
        openedAfterRead.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - window.ListReadAt()).count());
        prepared = window.Model()->PreparedCount();
    });
    std::sort(openedAfterRead.begin(), openedAfterRead.end());
    std::printf("window made, shown, first rows:%8.1f ms  (%d rows prepared of %d)\n", firstScreen, prepared, files);
    std::printf("  of which after the read:     %8.1f ms  (aim 100 ms)\n", openedAfterRead[openedAfterRead.size() / 2]);

    // What a search costs the supervisor in an open window: the list built again and the first
    // screenful of rows prepared and painted.
    auto searched = std::make_unique<TfmLkAudio>();
    TfmLkAudio& window = *searched;
    window.resize(1000, 700);
    window.show();
    WaitForFirstRows(window);
    // The directory read (with its sorting and filtering, off the window's thread) is timed apart
    // from what the window does once the list is there, which is what the aim is about.
    std::vector<double> afterRead;
    const double rebuild = MedianMs([&] {
        window.RebuildList();
        window.WaitForWork();
        WaitForFirstRows(window);
        afterRead.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - window.ListReadAt()).count());
        prepared = window.Model()->PreparedCount();
    });
    std::sort(afterRead.begin(), afterRead.end());
    std::printf("rebuild to first screenful:    %8.1f ms  (%d rows prepared of %d)\n", rebuild, prepared, files);
    std::printf("  of which after the read:     %8.1f ms  (aim 100 ms)\n", afterRead[afterRead.size() / 2]);

    // The minimum-duration criterion opens every file once; later searches take the kept lengths.
    const std::array<bool, kCriterionCount> minDuration{false, false, false, true};
    const TWaveFilter longer({}, {}, -1, 1, minDuration, -1, -1, -1, {}, {});
    TDurationCache cache;
    auto reader = [&](const QByteArray& path) { return cache.Duration(path); };
    QElapsedTimer cold;
    cold.start();
    matches = TFilteredWaveList(dir, longer, reader).MatchCount();
    std::printf("min. duration filter, cold:    %8.1f ms  (%d header reads)\n", double(cold.nsecsElapsed()) / 1e6,
                cache.HeaderReads());
    const double warm = MedianMs([&] { matches = TFilteredWaveList(dir, longer, reader).MatchCount(); });
    std::printf("min. duration filter, warm:    %8.1f ms  (%d header reads in all)\n", warm, cache.HeaderReads());

    // Deleting 10,000 selected rows in the open window (aim 2 s), with the longest time the
    // window's event loop went without turning (aim 100 ms). Only in the scratch directory: a
    // directory given by the user is never deleted from.
    if (argc > 2)
        return 0;
    const int toDelete = std::min(10000, files);
    window.SetPrompts({[](QWidget*, const QString&) { return QMessageBox::Yes; }, {}, {}});
    window.RebuildList();
    window.WaitForWork();
    QItemSelection selection;
    selection.select(window.Model()->index(0, 0), window.Model()->index(toDelete - 1, 0));
    window.vtFiles->selectionModel()->select(selection, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QElapsedTimer deleting;
    QElapsedTimer gap;
    qint64 longestGap = 0;
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] { longestGap = std::max(longestGap, gap.restart()); });
    deleting.start();
    gap.start();
    tick.start();
    window.btnDelete->click();
    window.WaitForWork(60000);
    tick.stop();
    longestGap = std::max(longestGap, gap.restart());
    std::printf("delete %d selected rows:    %8.1f ms  (aim 2000 ms; longest unanswered %lld ms; %d rows left)\n",
                toDelete, double(deleting.nsecsElapsed()) / 1e6, longestGap, window.Model()->rowCount());
    // A window of its own over recordings that can be analysed, this one gone with its work.
    searched.reset();
    return AnalysisInTheBackground(count);
}
