// The floor board under a full floor: 127 workstations, 7680 configured nodes, 1000 ownership
// changes a second and a screen picture every 5 seconds for each of 32 tiles. Everything that
// runs on this thread during the measured time is the board's own work (the model, the repaints,
// decoding and scaling the pictures); the messages are made before it starts.
//
// Then a hostile server: node configurations at 500 a second, each with a type name never seen
// before, for a few seconds. It prints how late the window's thread gets meanwhile (a 10-ms timer's
// lateness) and what one ownership change costs the board afterwards, from the tracker to the
// drawn window.
//
// Last a real floor's day: 127 workstations on 480 lines, 120 calls a minute of a minute or two
// each, the board at 1920 × 1080 with compact tiles and the wallboard open beside it.
#include "BoardWindow.h"
#include "AlertRules.h"
#include "AlertStrip.h"
#include "Wallboard.h"
#include "uTranslatorStrings.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <random>

namespace {

constexpr int kSeconds = 10;
constexpr int kChangesPerSecond = 1000;
constexpr int kBatchMs = 10;
constexpr int kScreenPeriodMs = 5000;
constexpr int kTiles = 32;
constexpr double kCpuAim = 5.0;     // percent of one core
constexpr double kMemoryAim = 50.0; // MB
constexpr int kHostileSeconds = 5;
constexpr int kHostilePerSecond = 500;
constexpr int kTickMs = 10;
constexpr double kLatenessAimMs = 20.0; // the window's 99th-percentile lateness under the flood
constexpr double kChangeAimMs = 10.0;   // one ownership change drawn, after the flood
constexpr int kFloorSeconds = 20;
constexpr int kCallsPerMinute = 120;
constexpr double kFloorCpuAim = 5.0; // board, alerts and wallboard together, percent of one core

double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double ResidentMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

QByteArray Le(int32_t v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return b;
}

QByteArray Record(int32_t number, int32_t op, const char* service, const QByteArray& name)
{
    QByteArray b(128, '\0');
    b.replace(0, 4, Le(number));
    b.replace(4, 4, Le(op));
    b.replace(8, int(qstrlen(service)), service);
    b.replace(34, name.size(), name);
    return b;
}

// A take result (message 107, short form) giving node to owner (mode 1) or freeing it (mode 0).
QByteArray TakeResult(int32_t node, uint8_t mode, int32_t owner)
{
    return QByteArray(1, char(107)) + Le(node) + char(mode) + Le(owner) + Le(0) + Le(0);
}

// Message 14: the code and a 787-byte configuration; node at 0, the type name (length-prefixed) at
// 29, the direction at 40.
QByteArray NodeConfig(int32_t node, const QByteArray& type, const QByteArray& direction)
{
    QByteArray m(1 + 787, '\0');
    m[0] = char(14);
    m.replace(1, 4, Le(node));
    m[1 + 29] = char(std::min<qsizetype>(type.size(), 10));
    m.replace(1 + 30, std::min<qsizetype>(type.size(), 10), type.left(10));
    m[1 + 40] = char(std::min<qsizetype>(direction.size(), 10));
    m.replace(1 + 41, std::min<qsizetype>(direction.size(), 10), direction.left(10));
    return m;
}

// A screen picture as the screen link delivers it: a 1280 × 720 bitmap file with a palette.
QByteArray ScreenBitmap()
{
    QImage image(1280, 720, QImage::Format_RGB32);
    image.fill(QColor(0, 109, 170));
    QPainter p(&image);
    p.fillRect(60, 50, 1160, 580, QColor(218, 218, 218));
    p.setPen(Qt::black);
    p.drawText(90, 140, QStringLiteral("Оператор 101"));
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_Indexed8).save(&buffer, "BMP");
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InitMessageTable();

    std::mt19937 random(21);
    std::vector<QByteArray> changes;
    for (int i = 0; i < kChangesPerSecond * 2; ++i) {
        const int32_t node = std::uniform_int_distribution<int32_t>(0, 7679)(random);
        const bool take = std::uniform_int_distribution<int>(0, 1)(random) == 1;
        changes.push_back(TakeResult(node, take ? 1 : 0, std::uniform_int_distribution<int32_t>(1, 126)(random)));
    }
    QByteArray list(1, char(141));
    for (int32_t ws = 1; ws <= 126; ++ws)
        list += Record(ws, 100 + ws, "WSService", "Operator " + QByteArray::number(ws));
    list += Record(127, 25, "CWSService", "Supervisor");
    const QByteArray bitmap = ScreenBitmap();

    const double before = ResidentMb();
    TActiveRMTList workstations;
    workstations.Assign(list);
    TFloorTracker tracker;
    TBoardModel model(tracker);
    model.SetOwnWorkstation(127);
    tracker.SetWorkstations(workstations.Records());
    for (int32_t node = 0; node < TBoardModel::kNodeCount; ++node)
        tracker.SetNodeConfig(node, QStringLiteral("T%1").arg(node / 480),
                              node % 2 ? QStringLiteral("in") : QStringLiteral("out"));
    TBoardWindow window(model);
    window.SetMiniatures(true);
    window.resize(1280, 964);
    window.show();
    QApplication::processEvents();

    size_t next = 0;
    int applied = 0;
    QTimer feed;
    feed.setInterval(kBatchMs);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        for (int i = 0; i < kChangesPerSecond * kBatchMs / 1000; ++i) {
            tracker.ApplyServerMessage(changes[next]);
            next = (next + 1) % changes.size();
            ++applied;
        }
    });
    int pictures = 0;
    auto screens = [&] {
        for (int32_t ws : window.TilesInView().mid(0, kTiles)) {
            QImage image;
            image.loadFromData(bitmap, "BMP");
            const QRect tile = window.TileRect(ws);
            window.SetMiniature(ws, image.scaled(tile.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation), false);
            ++pictures;
        }
    };
    QTimer screenTimer;
    screenTimer.setInterval(kScreenPeriodMs);
    QObject::connect(&screenTimer, &QTimer::timeout, screens);

    QElapsedTimer wall;
    const double cpuStart = ThreadCpuSeconds();
    wall.start();
    feed.start();
    screenTimer.start();
    screens();
    QTimer::singleShot(kSeconds * 1000, &app, &QCoreApplication::quit);
    QApplication::exec();
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const double seconds = wall.elapsed() / 1000.0;
    const double after = ResidentMb();

    const double share = 100.0 * cpu / seconds;
    const double memory = after - before;
    std::printf("board: %d workstations, %d nodes, %d ownership changes in %.1f s, %d pictures, %d repaints\n", 127,
                TBoardModel::kNodeCount, applied, seconds, pictures, window.Repaints());
    std::printf("board CPU: %.2f%% of one core (aim <= %.0f%%) %s\n", share, kCpuAim,
                share <= kCpuAim ? "OK" : "MISSED");
    std::printf("board memory: %.1f MB (aim <= %.0f MB) %s\n", memory, kMemoryAim,
                memory <= kMemoryAim ? "OK" : "MISSED");

    // ---- the hostile server's configurations
    feed.stop();
    screenTimer.stop();
    int configs = 0;
    QTimer hostile;
    hostile.setInterval(kTickMs);
    QObject::connect(&hostile, &QTimer::timeout, [&] {
        for (int i = 0; i < kHostilePerSecond * kTickMs / 1000; ++i, ++configs)
            tracker.ApplyServerMessage(NodeConfig(configs % TBoardModel::kNodeCount,
                                                  "X" + QByteArray::number(configs, 36),
                                                  "d" + QByteArray::number(configs % 7)));
    });
    std::vector<double> lateness;
    QElapsedTimer since;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (since.isValid())
            lateness.push_back(std::max(0.0, double(since.nsecsElapsed()) / 1e6 - kTickMs));
        since.restart();
    });
    hostile.start();
    tick.start();
    QTimer::singleShot(kHostileSeconds * 1000, &app, &QCoreApplication::quit);
    QApplication::exec();
    hostile.stop();
    tick.stop();
    std::sort(lateness.begin(), lateness.end());
    const double p99 = lateness.empty() ? 0 : lateness[lateness.size() * 99 / 100];
    const double worst = lateness.empty() ? 0 : lateness.back();
    QApplication::processEvents();
    window.Refresh();
    QApplication::processEvents();
    // Board changes after it, drawn: a line taken, and a workstation leaving and coming back
    // (which lays the board out again).
    double change = 0;
    TActiveRMTList fewer;
    fewer.Assign(list.left(list.size() - 2 * 128) + list.right(128));
    for (int i = 0; i < 20; ++i) {
        QElapsedTimer one;
        one.start();
        if (i % 2)
            tracker.SetWorkstations(i % 4 == 1 ? fewer.Records() : workstations.Records());
        else
            tracker.ApplyServerMessage(TakeResult(100 + i, 1, 1 + i));
        window.Refresh();
        QApplication::processEvents();
        change = std::max(change, double(one.nsecsElapsed()) / 1e6);
    }
    std::printf("hostile configurations: %d in %d s, %zu groups shown\n", configs, kHostileSeconds,
                model.Groups().size());
    std::printf("window lateness under them: 99th percentile %.1f ms, worst %.1f ms (aim p99 <= %.0f ms) %s\n", p99,
                worst, kLatenessAimMs, p99 <= kLatenessAimMs ? "OK" : "MISSED");
    std::printf("a board change drawn afterwards: at most %.2f ms (aim <= %.0f ms) %s\n", change, kChangeAimMs,
                change <= kChangeAimMs ? "OK" : "MISSED");

    // ---- a floor's day: the board and the wallboard together
    {
        TFloorTracker floor;
        TBoardModel floorModel(floor);
        floorModel.SetOwnWorkstation(127);
        for (int32_t node = 0; node < 480; ++node)
            floor.SetNodeConfig(node, QStringLiteral("T%1").arg(node / 40),
                                node % 2 ? QStringLiteral("in") : QStringLiteral("out"));
        QByteArray full(1, char(141));
        for (int32_t ws = 1; ws <= 127; ++ws)
            full += Record(ws, 1000 + ws, "WSService", "Operator " + QByteArray::number(ws));
        full += Record(128, 25, "CWSService", "Supervisor");
        TActiveRMTList floorList;
        floorList.Assign(full);
        floor.SetWorkstations(floorList.Records());
        const double floorBefore = ResidentMb();
        TBoardWindow board(floorModel);
        board.resize(1920, 1020);
        board.show();
        TWallboard wallboard(floorModel);
        QObject::connect(&board, &TBoardWindow::modelChanged, &wallboard, &TWallboard::Follow);
        wallboard.ShowOnScreen(0);
        wallboard.resize(1920, 1080);
        // The alerts as the program runs them: evaluated every 250 ms, blinking with the header
        // line's 500 ms, on thresholds short enough that long calls and idle operators are
        // raised within the run.
        TAlertRules rules(floor);
        TAlertSettings alertSettings;
        alertSettings.Seconds[size_t(AlertRule::LongCall)] = 10;
        alertSettings.Seconds[size_t(AlertRule::Idle)] = 5;
        rules.SetSettings(alertSettings);
        auto* strip = new TAlertStrip;
        board.AddAboveTiles(strip);
        bool blinkOn = true;
        const auto mark = [&](int32_t ws) { return TAlertStrip::MarkColor(rules.ForWorkstation(ws), blinkOn); };
        board.SetAlertMark(mark);
        wallboard.SetAlertMark(mark);
        uint64_t shownRevision = 0;
        size_t mostOpen = 0;
        QTimer evaluate;
        evaluate.setInterval(250);
        QObject::connect(&evaluate, &QTimer::timeout, [&] {
            rules.Evaluate();
            if (rules.Revision() == shownRevision)
                return;
            shownRevision = rules.Revision();
            mostOpen = std::max(mostOpen, rules.Open().size());
            strip->SetAlerts(rules.Open());
            wallboard.SetOpenAlerts(int(rules.Open().size()));
            board.TilesWidget()->update();
        });
        QTimer blink;
        blink.setInterval(500);
        QObject::connect(&blink, &QTimer::timeout, [&] {
            blinkOn = !blinkOn;
            strip->SetBlinkOn(blinkOn);
            board.TilesWidget()->update();
            wallboard.update();
        });
        evaluate.start();
        blink.start();
        QApplication::processEvents();
        // Calls start at 2 a second on a free workstation's free line and last 60 to 120 s.
        std::vector<int64_t> endsAt(480, -1);
        QElapsedTimer clock;
        clock.start();
        int calls = 0;
        QTimer traffic;
        traffic.setInterval(1000 * 60 / kCallsPerMinute);
        QObject::connect(&traffic, &QTimer::timeout, [&] {
            const int64_t now = clock.elapsed();
            for (int32_t node = 0; node < 480; ++node)
                if (endsAt[size_t(node)] >= 0 && endsAt[size_t(node)] <= now) {
                    floor.ApplyServerMessage(TakeResult(node, 0, -1));
                    endsAt[size_t(node)] = -1;
                }
            for (int attempt = 0; attempt < 20; ++attempt) {
                const int32_t node = std::uniform_int_distribution<int32_t>(0, 479)(random);
                const int32_t ws = std::uniform_int_distribution<int32_t>(1, 127)(random);
                if (endsAt[size_t(node)] >= 0 || floorModel.Holds(ws))
                    continue;
                floor.ApplyServerMessage(TakeResult(node, 1, ws));
                endsAt[size_t(node)] = now + std::uniform_int_distribution<int64_t>(60'000, 120'000)(random);
                ++calls;
                break;
            }
        });
        QElapsedTimer floorWall;
        const double floorCpuStart = ThreadCpuSeconds();
        floorWall.start();
        traffic.start();
        QTimer::singleShot(kFloorSeconds * 1000, &app, &QCoreApplication::quit);
        QApplication::exec();
        const double floorCpu = ThreadCpuSeconds() - floorCpuStart;
        const double floorSeconds = floorWall.elapsed() / 1000.0;
        const double floorShare = 100.0 * floorCpu / floorSeconds;
        const double floorMemory = ResidentMb() - floorBefore;
        std::printf("floor: 127 workstations, %d calls in %.1f s (%d a minute), board and wallboard open, %d wallboard "
                    "updates\n",
                    calls, floorSeconds, kCallsPerMinute, wallboard.Updates());
        std::printf("alerts: at most %zu open at once\n", mostOpen);
        std::printf("board + alerts + wallboard CPU: %.2f%% of one core (aim <= %.0f%%) %s\n", floorShare,
                    kFloorCpuAim, floorShare <= kFloorCpuAim ? "OK" : "MISSED");
        std::printf("board + alerts + wallboard memory: %.1f MB (aim <= %.0f MB) %s\n", floorMemory, kMemoryAim,
                    floorMemory <= kMemoryAim ? "OK" : "MISSED");
    }
    return 0;
}
