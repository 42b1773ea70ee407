// The player against the default audio output (a PulseAudio null sink serves): how far the
// reported position strays from the time the recording has been playing (aim: 50 ms over a
// 60-second recording), how soon playback goes on after a seek in each state (aim: 100 ms), that
// resuming after Pause starts where it paused, and that the end is reached.
// Then hour-long recordings that are no plain PCM (MP3 in a WAV at 44.1 kHz stereo, GSM 6.10),
// made with ffmpeg and sox when they are installed: how long Open holds the calling (window's)
// thread (aim: a few milliseconds), whether every frame decodes (the whole hour), and the last
// seconds played through to the end.
// Usage: bench_archive_player [SECONDS], 60 by default.
#include "AudioArchivePlayer.h"
#include "AudioSource.h"
#include "FileNodeData.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMediaDevices>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <cstdio>

namespace {

QByteArray Wave(int seconds)
{
    const quint32 samples = quint32(8000 * seconds);
    QByteArray b("RIFF");
    auto put32 = [&](quint32 v) {
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
    };
    auto put16 = [&](quint16 v) {
        b.append(char(v & 0xFF));
        b.append(char(v >> 8));
    };
    put32(36 + samples * 2);
    b.append("WAVEfmt ");
    put32(16);
    put16(1);
    put16(1);
    put32(8000);
    put32(16000);
    put16(2);
    put16(16);
    b.append("data");
    put32(samples * 2);
    for (quint32 i = 0; i < samples; ++i)
        put16(quint16(qint16(800 * std::sin(i * 2 * M_PI * 440 / 8000))));
    return b;
}

// Milliseconds from now until the position passes `from` + 20 ms: the output is playing again.
double Resumes(TAudioArchivePlayer& player, int64_t from)
{
    QElapsedTimer t;
    t.start();
    while (player.Position() < from + 20 && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    return double(t.nsecsElapsed()) / 1e6 - 20;
}

// The hour-long compressed recordings: made once per run in `dir`; empty when the tool is missing.
QString MakeMp3Hour(const QString& dir)
{
    const QString path = dir + QStringLiteral("/mp3.wav");
    const int rc = QProcess::execute(
        QStringLiteral("ffmpeg"),
        {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y"),
         QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
         QStringLiteral("sine=frequency=440:duration=3600:sample_rate=44100"), QStringLiteral("-ac"),
         QStringLiteral("2"), QStringLiteral("-c:a"), QStringLiteral("libmp3lame"), QStringLiteral("-b:a"),
         QStringLiteral("32k"), QStringLiteral("-f"), QStringLiteral("wav"), path});
    return rc == 0 ? path : QString();
}

QString MakeGsmHour(const QString& dir)
{
    const QString path = dir + QStringLiteral("/gsm.wav");
    const int rc = QProcess::execute(QStringLiteral("sox"),
                                     {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("8000"),
                                      QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-e"),
                                      QStringLiteral("gsm-full-rate"), path, QStringLiteral("synth"),
                                      QStringLiteral("3600"), QStringLiteral("sine"), QStringLiteral("440")});
    return rc == 0 ? path : QString();
}

void LongRecording(const char* what, const QString& path)
{
    if (path.isEmpty()) {
        std::printf("%s: not made (tool missing)\n", what);
        return;
    }
    const QByteArray native = QFile::encodeName(path);
    TAudioArchivePlayer player;
    QElapsedTimer t;
    t.start();
    const bool opened = player.Open(path, native);
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    if (!opened) {
        std::printf("%s: cannot be opened\n", what);
        return;
    }
    // Every frame, read as the feeder reads it.
    t.restart();
    auto source = audio::Open(native);
    std::vector<int16_t> block(size_t(65536 * source->Channels()));
    int64_t frames = 0;
    while (const int64_t n = source->Read(block.data(), 65536))
        frames += n;
    const double decodeMs = double(t.elapsed());
    std::printf("%s: Open on the window's thread %.1f ms (aim: a few ms); length %s; decoded %s in %.0f ms\n", what,
                openMs, qPrintable(FormatPlayTime(player.Length())),
                qPrintable(FormatPlayTime(frames * 1000 / source->SampleRate())), decodeMs);
    QSignalSpy ended(&player, &TArchivePlayer::Notify);
    player.Seek(player.Length() - 2000);
    t.restart();
    player.Play();
    const bool end = ended.wait(15000);
    std::printf("%s: the last 2 s played to the end: %s after %lld ms, position %s\n", what, end ? "yes" : "NO",
                (long long)t.elapsed(), qPrintable(FormatPlayTime(player.Position())));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 60;
    if (QMediaDevices::defaultAudioOutput().isNull()) {
        std::printf("no audio output\n");
        return 1;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.wav"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(Wave(seconds)) < 0)
        return 1;
    f.close();
    TAudioArchivePlayer player;
    if (!player.Open(path, QFile::encodeName(path)))
        return 1;
    QSignalSpy ended(&player, &TArchivePlayer::Notify);

    // Position against the wall clock once the output is under way: the output's own start (a
    // suspended sink waking) is reported apart, as the first play's wait.
    QElapsedTimer starting;
    starting.start();
    player.Play();
    while (player.Position() < 100 && starting.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    std::printf("first play: 100 ms heard after %lld ms\n", (long long)starting.elapsed());
    QElapsedTimer clock;
    clock.start();
    const int64_t start = player.Position();
    double worst = 0;
    double last = 0;
    while (clock.elapsed() < (seconds - 2) * 1000) {
        QTest::qWait(250);
        last = double(player.Position() - start) - double(clock.nsecsElapsed()) / 1e6;
        if (std::abs(last) > std::abs(worst))
            worst = last;
        if (qEnvironmentVariableIsSet("ZOL_BENCH_TRACE"))
            std::printf("  %6lld ms: %+.1f\n", (long long)clock.elapsed(), last);
    }
    std::printf("position against the clock over %d s: worst %+.1f ms, last %+.1f ms (aim 50 ms)\n", seconds, worst,
                last);
    ended.wait((seconds + 5) * 1000);
    std::printf("end reached: %s, position %lld of %lld ms\n", ended.size() == 1 ? "yes" : "NO",
                (long long)player.Position(), (long long)player.Length());

    const int64_t l = player.Length();
    player.Seek(l / 4); // stopped
    player.Play();
    std::printf("seek while stopped, playing again after %.1f ms (aim 100 ms)\n", Resumes(player, l / 4));
    player.Seek(l / 2); // playing
    std::printf("seek while playing, playing again after %.1f ms\n", Resumes(player, l / 2));
    player.Pause();
    const int64_t paused = player.Position();
    QTest::qWait(500);
    player.Seek(paused); // paused: the same place
    player.Play();
    std::printf("resume after Pause at %lld ms: playing again after %.1f ms\n", (long long)paused,
                Resumes(player, paused));
    player.Pause();
    player.Seek(l / 8);
    player.Play();
    std::printf("seek while paused, playing again after %.1f ms\n", Resumes(player, l / 8));
    std::printf("outputs made for the recording: %d (aim 1)\n", player.OutputsMade());
    player.Stop();

    LongRecording("MP3 in WAV, 1 h, 44.1 kHz stereo", MakeMp3Hour(dir.path()));
    LongRecording("GSM 6.10, 1 h", MakeGsmHour(dir.path()));
    return 0;
}
