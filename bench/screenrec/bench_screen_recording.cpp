// Screen recording's cost: one recorded workstation at 2 pictures a second, 1280 × 720, with the
// simulator's drawn desktop and a real X desktop served by talv-screen on Xvfb (a scrolling
// terminal; office-like windows with typing). The pictures are taken over the screen link as the
// console gets them, with their arrival times, then written by each codec in question: processor
// time of a core per workstation and bytes per hour (aims <= 3 % and, office-like, <= 20 MB),
// sixteen workstations at once on one core (aim <= 40 %), and how long the reader takes for the
// picture at a position (random seeks and playback in 100 ms steps; aim: well under 100 ms), and
// the archive's screen pane in step with the audio: the picture it shows against the one due at
// the audio position through play, seeks, speed changes, pauses and loop jumps (aim <= 100 ms).
//
// Arguments: --seconds N (each capture, default 60: two key frames' worth at 2 a second).
// ZOL_BENCH_ZMBV_SWEEP=1 also tries ZMBV's zlib levels and block searches (-1: the codec's own).
#include "FileNodeData.h"
#include "ScreenBitmap.h"
#include "ScreenFileName.h"
#include "ScreenFileReader.h"
#include "ScreenLinkFrame.h"
#include "ScreenPane.h"
#include "ScreenRecorder.h"
#include "Settings.h"
#include "SimConfig.h"
#include "SimScreen.h"
#include "SimServer.h"
#include "uReceiveBmp.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kRate = 2;
// The display and screen port of whoever runs it (ZOL_BENCH_DISPLAY, ZOL_BENCH_SCREEN_PORT).
const char* Display()
{
    static const QByteArray display = qEnvironmentVariable("ZOL_BENCH_DISPLAY", QStringLiteral(":201")).toLatin1();
    return display.constData();
}
uint16_t SimScreenPort()
{
    bool ok = false;
    const int port = qEnvironmentVariableIntValue("ZOL_BENCH_SCREEN_PORT", &ok);
    return ok && port > 0 && port < 65536 ? uint16_t(port) : uint16_t(25201);
}

double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::vector<TScreenFrame> Capture(const QString& params, int seconds, const std::function<void()>& whileWaiting = {})
{
    std::vector<TScreenFrame> frames;
    QObject context;
    QElapsedTimer clock;
    tScreenReceiver receiver(&context);
    receiver.SetImageEvent([&](const QByteArray&, screen::TScreenPicture& picture) {
        TScreenFrame f;
        if (clock.isValid() && ScreenFrameFromPicture(picture, clock.elapsed(), f))
            frames.push_back(std::move(f));
    });
    receiver.start();
    receiver.SetConnectionParams(params);
    receiver.SetActive(true);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 10000 && receiver.ImagesReceived() == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    clock.start();
    while (clock.elapsed() < seconds * 1000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (whileWaiting)
            whileWaiting();
    }
    receiver.SetActive(false);
    return frames;
}

struct Result
{
    double cpuPercent = 0;   // of one core, per workstation
    double bytesPerHour = 0; // extrapolated from the capture's span
    int64_t pictures = 0;    // written
    int mismatches = -1;     // pictures read back that differ from those sent
    QString path;
};

const char* CodecName(TScreenCodec c)
{
    switch (c) {
    case TScreenCodec::Zmbv:
        return "ZMBV";
    case TScreenCodec::Ffv1:
        return "FFV1";
    case TScreenCodec::Vp9Lossless:
        return "VP9 lossless";
    }
    return "?";
}

// Writes the captured pictures as one recording at the recording rate, ticking every 100 ms as
// the console's timer does, and checks a few pictures read back.
Result Record(const std::vector<TScreenFrame>& frames, TScreenCodec codec, const QString& dir, int copies = 1,
              int level = TScreenRecorder::kZmbvLevel, int range = TScreenRecorder::kZmbvMotionRange)
{
    Result r;
    if (frames.empty())
        return r;
    const int64_t start = 1'800'000'000'000;
    const int64_t span = frames.back().TimeMs + 500;
    std::vector<std::unique_ptr<TScreenRecorder>> recs;
    for (int i = 0; i < copies; ++i) {
        TScreenRecordingInfo info;
        info.OperatorNumber = 100 + i;
        info.Workstation = 1 + i;
        info.StartUtcMs = start;
        TScreenRecorder::Options o;
        o.Rate = kRate;
        o.Codec = codec;
        o.CompressionLevel = level;
        o.MotionRange = range;
        recs.push_back(std::make_unique<TScreenRecorder>(dir, info, o));
        recs.back()->Open();
    }
    const double before = ThreadSeconds();
    size_t next = 0;
    for (int64_t t = 0; t <= span; t += 100) {
        for (; next < frames.size() && frames[next].TimeMs <= t; ++next) {
            TScreenFrame f = frames[next];
            f.TimeMs += start;
            for (auto& rec : recs)
                rec->Offer(f);
        }
        for (auto& rec : recs)
            rec->Tick(start + t);
    }
    for (auto& rec : recs)
        rec->Close(start + span);
    const double cpu = ThreadSeconds() - before;
    r.cpuPercent = cpu / (double(span) / 1000.0) * 100.0 / copies;
    r.path = recs[0]->FilePath();
    r.pictures = recs[0]->PicturesWritten();
    r.bytesPerHour = double(QFileInfo(r.path).size()) / (double(span) / 3600e3);
    // Read back: every picture written is one of those sent (the last sent at or before it).
    TScreenFileReader reader;
    if (reader.Open(r.path)) {
        r.mismatches = 0;
        const std::vector<int64_t> times = reader.PictureTimes();
        for (size_t i = 0; i < times.size(); i += std::max<size_t>(1, times.size() / 12)) {
            const auto p = reader.PictureAt(times[i]);
            auto sent = std::upper_bound(frames.begin(), frames.end(), times[i],
                                         [](int64_t t, const TScreenFrame& f) { return t < f.TimeMs; });
            if (!p || sent == frames.begin()) {
                ++r.mismatches;
                continue;
            }
            --sent;
            const auto* idx = reinterpret_cast<const uint8_t*>(sent->Indexes.constData());
            const auto* rgb = reinterpret_cast<const uint32_t*>(p->Rgb32.constData());
            for (qsizetype k = 0; k < sent->Indexes.size(); ++k)
                if (rgb[k] != (0xff000000u | sent->Palette[idx[k]])) {
                    ++r.mismatches;
                    break;
                }
        }
    }
    return r;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The reader's answer times: random positions, and playback in 100 ms steps from the start.
void MeasureReader(const QString& what, const QString& path)
{
    TScreenFileReader reader;
    QElapsedTimer t;
    t.start();
    if (!reader.Open(path)) {
        std::printf("  %s: cannot read back: %s\n", qPrintable(what), qPrintable(reader.Error()));
        return;
    }
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    std::mt19937 rng(7);
    std::vector<double> seek, play;
    for (int i = 0; i < 60; ++i) {
        const int64_t at = int64_t(rng() % uint32_t(std::max<int64_t>(1, reader.DurationMs())));
        t.restart();
        reader.PictureAt(at);
        seek.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    for (int64_t at = 0; at <= reader.DurationMs(); at += 100) {
        t.restart();
        reader.PictureAt(at);
        play.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("  %s: open %.1f ms (%lld pictures); PictureAt random seek median %.1f ms, p99 %.1f ms, max %.1f "
                "ms; playback in 100 ms steps median %.2f ms, max %.1f ms (aim: the picture within 100 ms)\n",
                qPrintable(what), openMs, (long long)reader.PictureCount(), Percentile(seek, 0.5),
                Percentile(seek, 0.99), *std::max_element(seek.begin(), seek.end()), Percentile(play, 0.5),
                *std::max_element(play.begin(), play.end()));
}

void Report(const char* desktop, const std::vector<TScreenFrame>& frames, const QString& dir,
            std::vector<QString>* zmbvFiles = nullptr)
{
    if (frames.empty()) {
        std::printf("%s: no pictures captured: not measured\n", desktop);
        return;
    }
    std::printf("%s: %zu pictures over %.1f s\n", desktop, frames.size(), double(frames.back().TimeMs) / 1000.0);
    for (TScreenCodec c : {TScreenCodec::Zmbv, TScreenCodec::Ffv1, TScreenCodec::Vp9Lossless}) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        const Result r = Record(frames, c, dir);
        std::printf("  %-13s %5.2f %% of a core, %7.1f MB an hour, %lld pictures written, read back %s\n", CodecName(c),
                    r.cpuPercent, r.bytesPerHour / 1e6, (long long)r.pictures,
                    r.mismatches == 0  ? "pixel-exact"
                    : r.mismatches < 0 ? "failed"
                                       : "DIFFERENT");
        if (c == TScreenCodec::Zmbv && zmbvFiles) {
            const QString keep =
                dir + QStringLiteral("/../") + QString::fromLatin1(desktop).left(8) + QStringLiteral(".mkv");
            QFile::remove(keep);
            QFile::copy(r.path, keep);
            zmbvFiles->push_back(keep);
        }
    }
    if (qEnvironmentVariableIsSet("ZOL_BENCH_ZMBV_SWEEP"))
        for (int level : {-1, 1, 4, 6, 9})
            for (int range : {0, 2, 8}) {
                QDir(dir).removeRecursively();
                QDir().mkpath(dir);
                const Result r = Record(frames, TScreenCodec::Zmbv, dir, 1, level, range);
                std::printf("  ZMBV level %d range %d: %5.2f %% of a core, %7.1f MB an hour\n", level, range,
                            r.cpuPercent, r.bytesPerHour / 1e6);
            }
    std::printf("  (aims per workstation: <= 3 %% of a core; <= 20 MB an hour for the office-like screen)\n");
}

std::vector<TScreenFrame> SimulatorDesktop(int seconds)
{
    talvsim::SimConfig config = talvsim::SimConfig::demo();
    config.operators.resize(1);
    config.operators[0].address =
        QStringLiteral("127.%1.%2.1").arg(128 + ((getpid() >> 8) & 0x7f)).arg(getpid() & 0xff);
    config.operators[0].recording = true;
    talvsim::SimServer server(config);
    server.start();
    talvsim::ScreenOptions options;
    options.width = kWidth;
    options.height = kHeight;
    options.port = SimScreenPort();
    talvsim::SimScreens screens(server, options);
    screens.sync();
    return Capture(QStringLiteral("0.0.0.0:0,%1:%2").arg(config.operators[0].address).arg(SimScreenPort()), seconds);
}

struct XDesktop
{
    pid_t xvfb = -1;
    std::vector<QProcess*> programs;
    QProcess server;
    int port = 0;

    bool Start()
    {
        xvfb = fork();
        if (xvfb == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            execlp("Xvfb", "Xvfb", Display(), "-screen", "0", "1280x720x24", "-nolisten", "tcp", "-noreset",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 50; ++i) {
            usleep(100000);
            QProcess probe;
            probe.setStandardOutputFile(QProcess::nullDevice());
            probe.setStandardErrorFile(QProcess::nullDevice());
            probe.start(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), QString::fromLatin1(Display())});
            if (probe.waitForFinished(5000) && probe.exitCode() == 0)
                return true;
        }
        return false;
    }
    void Run(const QString& program, const QStringList& args)
    {
        auto* p = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(Display()));
        p->setProcessEnvironment(env);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(program, args);
        p->waitForStarted();
        programs.push_back(p);
    }
    void StopPrograms()
    {
        for (QProcess* p : programs) {
            p->kill();
            p->waitForFinished();
            delete p;
        }
        programs.clear();
    }
    bool StartServer()
    {
#ifdef TALV_SCREEN_PROGRAM
        server.setProgram(QStringLiteral(TALV_SCREEN_PROGRAM));
        server.setArguments(
            {"--listen", "127.0.0.1:0", "--allow", "127.0.0.1/32", "--display", QString::fromLatin1(Display())});
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start();
        QByteArray out;
        QElapsedTimer clock;
        clock.start();
        while (port == 0 && clock.elapsed() < 20000 && server.state() != QProcess::NotRunning) {
            server.waitForReadyRead(100);
            out += server.readAll();
            const int at = out.indexOf("listening on 127.0.0.1:");
            if (at >= 0)
                port = out.mid(at + 23, 6).split(',').front().toInt();
        }
#endif
        return port != 0;
    }
    QString Params() const
    {
        return QStringLiteral("0.0.0.0:0,127.0.0.1:%1").arg(port);
    }
    ~XDesktop()
    {
        StopPrograms();
        server.kill();
        server.waitForFinished();
        if (xvfb > 0) {
            kill(xvfb, SIGTERM);
            waitpid(xvfb, nullptr, 0);
        }
    }
};

// xdotool on the benchmark's display; waits for it unless told not to (typing goes on while the
// pictures are taken, so that none is held up).
void XDo(const QStringList& args, bool wait = true)
{
    static QProcess* typing = nullptr;
    if (typing && typing->state() == QProcess::NotRunning) {
        delete typing;
        typing = nullptr;
    }
    if (!wait && typing)
        return; // the last burst is still being typed
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(Display()));
    auto* p = new QProcess;
    p->setProcessEnvironment(env);
    p->start(QStringLiteral("xdotool"), args);
    if (!wait) {
        typing = p;
        return;
    }
    p->waitForFinished(5000);
    delete p;
}

} // namespace

// The audio of a recording as the archive's player gives it: a position that moves on at the
// speed while playing, changed at once by a seek.
class TScriptedAudio
{
public:
    int64_t Position() const
    {
        if (!m_playing)
            return m_position;
        return m_position + int64_t(double(m_clock.elapsed() - m_since) * m_speed);
    }
    void Play() { Mark(), m_playing = true; }
    void Pause() { Mark(), m_playing = false; }
    void Seek(int64_t ms)
    {
        Mark();
        m_position = ms;
        m_jumped = m_clock.elapsed();
    }
    double Speed() const { return m_speed; }
    // When the position last jumped (a seek), on the same clock as Now.
    int64_t JumpedAt() const { return m_jumped; }
    int64_t Now() const { return m_clock.elapsed(); }
    void Speed(double s) { Mark(), m_speed = s; }
    bool Playing() const { return m_playing; }
    TScriptedAudio() { m_clock.start(); }

private:
    void Mark()
    {
        m_position = Position();
        m_since = m_clock.elapsed();
    }
    QElapsedTimer m_clock;
    int64_t m_position = 0;
    int64_t m_since = 0;
    double m_speed = 1.0;
    bool m_playing = false;
    int64_t m_jumped = -1000000;
};

// The archive's screen pane following scripted audio over a screen file; every 5 ms the picture
// shown is compared with the one due at the audio's position. A sample whose picture is not the
// one due counts how late it is: how long ago (in real time) the due picture became due, by the
// audio reaching its time or by the seek that jumped there, whichever was later.
void MeasureSync(const QString& screenFile, int seconds)
{
    TScreenFileReader reader;
    if (!reader.Open(screenFile)) {
        std::printf("  sync: cannot read %s\n", qPrintable(screenFile));
        return;
    }
    const std::vector<int64_t> times = reader.PictureTimes();
    QTemporaryDir folder;
    // Under the name the console gives it, which the archive finds it by.
    const TScreenRecordingInfo info = reader.Info();
    QFile::copy(screenFile,
                folder.filePath(TScreenFileName{info.OperatorNumber, info.StartUtcMs, info.Workstation}.FileName()));
    SetSettingsFileName(folder.filePath(QStringLiteral("none.ini")));
    TScreenPane pane;
    TScriptedAudio audio;
    pane.SetAudioClock([&] {
        TScreenPane::TAudio a;
        a.State = audio.Playing() ? TScreenSync::TState::Playing : TScreenSync::TState::Paused;
        a.PositionMs = audio.Position();
        return a;
    });
    QEventLoop wait;
    QObject::connect(&pane, &TScreenPane::IndexChanged, &wait, &QEventLoop::quit);
    pane.SetDirectory(folder.path());
    wait.exec();
    // The recording began 400 ms after its screen.
    TFileNodeData recording;
    recording.OperatorNumber = reader.Info().OperatorNumber;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(reader.StartUtcMs() + 400).toLocalTime();
    recording.RecordTime = TArchiveTime::FromDateTime(start.date(), start.time());
    pane.FollowRecording(&recording);
    const int64_t length = reader.DurationMs() - 400;
    audio.Play();

    std::vector<double> lag;
    int64_t samples = 0, wrong = 0;
    std::mt19937 rng(7);
    QElapsedTimer run;
    run.start();
    int64_t nextEvent = 2000;
    int event = 0;
    const double speeds[] = {1.0, 2.0, 0.75, 1.5, 1.25};
    QTimer sample;
    sample.setTimerType(Qt::PreciseTimer);
    sample.setInterval(5);
    QObject::connect(&sample, &QTimer::timeout, [&] {
        if (run.elapsed() >= nextEvent) {
            nextEvent += 2000;
            switch (event++ % 5) {
            case 0: // a seek anywhere
                audio.Seek(int64_t(rng() % uint32_t(std::max<int64_t>(1, length - 3000))));
                break;
            case 1: // another speed
                audio.Speed(speeds[size_t(event) % std::size(speeds)]);
                break;
            case 2: // paused, with a seek while paused, then on
                audio.Pause();
                audio.Seek(audio.Position() + 1500);
                QTimer::singleShot(600, [&] { audio.Play(); });
                break;
            case 3: // the loop's jump back
                audio.Seek(std::max<int64_t>(0, audio.Position() - 2500));
                break;
            default:
                break;
            }
        }
        if (run.elapsed() > seconds * 1000)
            QCoreApplication::quit();
        if (audio.Position() >= length)
            audio.Seek(0);
        const int64_t at = pane.Sync().ScreenTime(audio.Position());
        const auto due = std::upper_bound(times.begin(), times.end(), at);
        const int64_t dueTime = due == times.begin() ? times.front() : *(due - 1);
        // Settled only once the first picture has come.
        if (pane.PictureTime() < 0)
            return;
        ++samples;
        if (pane.PictureTime() != dueTime) {
            ++wrong;
            const double sinceJump = double(audio.Now() - audio.JumpedAt());
            const double sinceDue = audio.Playing() && at >= dueTime ? double(at - dueTime) / audio.Speed() : sinceJump;
            lag.push_back(std::min(sinceDue, sinceJump));
        } else {
            lag.push_back(0);
        }
    });
    sample.start();
    QCoreApplication::exec();
    SetSettingsFileName(QString());
    std::printf("  sync of the archive's picture with the audio (%s, %lld samples, %.1f %% not the picture due):\n"
                "    late by median %.0f ms, p99 %.0f ms, max %.0f ms (aim <= 100 ms)\n",
                qPrintable(QFileInfo(screenFile).baseName()), (long long)samples,
                samples ? 100.0 * double(wrong) / double(samples) : 0.0, Percentile(lag, 0.5), Percentile(lag, 0.99),
                lag.empty() ? 0.0 : *std::max_element(lag.begin(), lag.end()));
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int seconds = 60;
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--seconds")
            seconds = std::max(5, atoi(argv[i + 1]));
    QTemporaryDir tmp;
    const QString dir = tmp.path() + QStringLiteral("/work");
    std::vector<QString> zmbv;
    std::vector<TScreenFrame> office;

    std::printf("Screen recording at %d pictures a second, %dx%d, captures of %d s (a picture written only when the "
                "screen changed)\n",
                kRate, kWidth, kHeight, seconds);
    Report("simulator's desktop", SimulatorDesktop(seconds), dir, &zmbv);

    XDesktop x;
    if (!x.Start() || !x.StartServer()) {
        std::printf("no Xvfb or talv-screen: the real X desktop is not measured\n");
    } else {
        // A scrolling terminal: a loop printing lines.
        x.Run(QStringLiteral("xterm"),
              {"-geometry", "160x45+0+0", "-e", "sh", "-c",
               "i=0; while :; do i=$((i+1)); echo \"$i $(date +%T.%N) the quick brown fox jumps over the lazy dog\"; "
               "sleep 0.05; done"});
        Report("scrolling terminal", Capture(x.Params(), seconds), dir, &zmbv);
        x.StopPrograms();

        // Office-like: an editor being typed into beside a terminal with a page of text.
        QFile text(tmp.path() + QStringLiteral("/letter.txt"));
        text.open(QIODevice::WriteOnly);
        for (int i = 0; i < 40; ++i)
            text.write(QByteArray("Line ") + QByteArray::number(i) +
                       " of the customer's record: address, contract, the last calls and their notes.\n");
        text.close();
        x.Run(QStringLiteral("xedit"), {"-geometry", "820x680+0+0", text.fileName()});
        x.Run(QStringLiteral("xterm"),
              {"-geometry", "60x40+830+0", "-e", "sh", "-c", "cat " + text.fileName() + "; exec sleep 100000"});
        usleep(1500000);
        XDo({"mousemove", "400", "400"});
        XDo({"click", "1"});
        int typed = 0;
        QElapsedTimer typing;
        typing.start();
        office = Capture(x.Params(), seconds, [&] {
            // An operator typing a note in bursts, about 4 characters a second.
            if (typing.elapsed() > 1500) {
                typing.restart();
                XDo({"type", "--delay", "120", typed % 4 == 3 ? "caller asks about the contract\n" : "noted "}, false);
                ++typed;
            }
        });
        Report("office-like windows", office, dir, &zmbv);
        x.StopPrograms();
    }

    // Sixteen recorded workstations on one core: the office-like screen (else the last one taken).
    if (!office.empty()) {
        QDir(dir).removeRecursively();
        QDir().mkpath(dir);
        const Result r = Record(office, TScreenCodec::Zmbv, dir, 16);
        std::printf("16 workstations at once (ZMBV, office-like screen): %.1f %% of a core (aim <= 40 %%)\n",
                    r.cpuPercent * 16);
    }
    std::printf("the picture at a position (ZMBV files above):\n");
    for (const QString& f : zmbv)
        MeasureReader(QFileInfo(f).baseName(), f);
    std::printf("the archive's picture against the audio position (screen pane, every %d ms):\n", TScreenPane::kTickMs);
    for (const QString& f : zmbv)
        MeasureSync(f, 30);
    return 0;
}
