// The archive over a directory of 100,000 recordings (empty files named in the archive format):
//  - building the list against `ls -f` of the same directory (aim: within 2x);
//  - filtering by operator and by caller's number;
//  - the time from opening the archive window, and from a new search in it, until the first
//    screenful of rows is prepared, with the part after the directory read apart (aim: 100 ms),
//    and how many rows were prepared, i.e. how many files were looked at;
//  - the minimum-duration filter with no lengths kept yet (cold) and again (warm);
//  - deleting 10,000 selected rows in the window (aim 2 s, the window answering within 100 ms).
// Usage: bench_archive [COUNT] [DIR]. Without DIR a scratch directory is made and removed.
#include "ArchiveModel.h"
#include "DurationCache.h"
#include "LkAudio.h"
#include "Settings.h"
#include "WaveList.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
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
    TfmLkAudio window;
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
    return 0;
}
