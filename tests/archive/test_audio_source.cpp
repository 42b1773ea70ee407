// Decoding recordings for the player and the engine that feeds the audio output.
#include "AudioSource.h"
#include "PlaybackEngine.h"
#include "WaveList.h"
#include "WaveTestFiles.h"
#include "Waveform.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

namespace {

// A WAV file of the given format whose data bytes are given as they are stored.
QByteArray WaveOf(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, const QByteArray& data)
{
    auto le = [](uint32_t v, int n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    const uint16_t align = uint16_t(channels * bits / 8);
    return "RIFF" + le(36 + uint32_t(data.size()), 4) + "WAVEfmt " + le(16, 4) + le(tag, 2) + le(channels, 2) +
           le(rate, 4) + le(rate * align, 4) + le(align, 2) + le(bits, 2) + "data" + le(uint32_t(data.size()), 4) +
           data;
}

class AudioFiles : public ::testing::Test
{
protected:
    QByteArray Write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("r%1.wav").arg(++m_count));
        EXPECT_TRUE(WriteFile(path, bytes));
        return QFile::encodeName(path);
    }
    static std::vector<int16_t> ReadAll(TAudioSource& s)
    {
        std::vector<int16_t> out(size_t(s.Frames() * s.Channels()) + 16);
        const int64_t n = s.Read(out.data(), s.Frames() + 8);
        out.resize(size_t(n * s.Channels()));
        return out;
    }
    QTemporaryDir m_dir;
    int m_count = 0;
};

// Values from the G.711 tables: the smallest and largest steps of each sign.
TEST(G711, Expansion)
{
    const std::pair<uint8_t, int16_t> alaw[] = {{0xD5, 8}, {0x55, -8}, {0xAA, 32256}, {0x2A, -32256}};
    for (const auto& [code, value] : alaw)
        EXPECT_EQ(audio::ALawToLinear(code), value) << int(code);
    const std::pair<uint8_t, int16_t> mulaw[] = {{0xFF, 0}, {0x7F, 0}, {0x80, 32124}, {0x00, -32124}};
    for (const auto& [code, value] : mulaw)
        EXPECT_EQ(audio::MuLawToLinear(code), value) << int(code);
}

TEST_F(AudioFiles, TelephoneFormatsAreReadDirectly)
{
    const struct
    {
        const char* what;
        QByteArray file;
        int channels;
        std::vector<int16_t> samples;
    } cases[] = {
        {"8-bit PCM", WaveOf(1, 1, 8000, 8, QByteArray("\x00\x80\xff", 3)), 1, {-32768, 0, 32512}},
        {"16-bit PCM stereo",
         WaveOf(1, 2, 8000, 16, QByteArray("\x01\x00\xff\xff\x00\x80\xff\x7f", 8)),
         2,
         {1, -1, -32768, 32767}},
        {"A-law", WaveOf(6, 1, 8000, 8, QByteArray("\xd5\xaa", 2)), 1, {8, 32256}},
        {"mu-law", WaveOf(7, 1, 8000, 8, QByteArray("\x00\xff", 2)), 1, {-32124, 0}},
        {"24-bit PCM keeps its top bits", WaveOf(1, 1, 8000, 24, QByteArray("\x12\x34\x56", 3)), 1, {0x5634}},
    };
    for (const auto& c : cases) {
        auto source = audio::OpenWave(Write(c.file));
        ASSERT_TRUE(source) << c.what;
        EXPECT_EQ(source->Channels(), c.channels) << c.what;
        EXPECT_EQ(source->SampleRate(), 8000) << c.what;
        EXPECT_EQ(ReadAll(*source), c.samples) << c.what;
        source->Seek(1);
        std::vector<int16_t> rest(8);
        const int64_t n = source->Read(rest.data(), 4);
        EXPECT_EQ(n, int64_t(c.samples.size()) / c.channels - 1) << c.what;
    }
}

TEST_F(AudioFiles, OtherFilesGoThroughFfmpeg)
{
    // 64-bit float samples are no telephone format: FFmpeg decodes them.
    QByteArray data;
    for (double v : {0.5, -0.5, 0.0, 1.0}) {
        char b[8];
        std::memcpy(b, &v, 8);
        data.append(b, 8);
    }
    const QByteArray path = Write(WaveOf(3, 1, 8000, 64, data));
    EXPECT_FALSE(audio::OpenWave(path));
    auto source = audio::Open(path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->Frames(), 4);
    const std::vector<int16_t> samples = ReadAll(*source);
    ASSERT_EQ(samples.size(), 4u);
    EXPECT_NEAR(samples[0], 16384, 2);
    EXPECT_NEAR(samples[1], -16384, 2);
    EXPECT_EQ(samples[2], 0);

    EXPECT_FALSE(audio::Open(Write("RIFFnope")));
    EXPECT_FALSE(audio::Open(QFile::encodeName(m_dir.filePath(QStringLiteral("missing.wav")))));
    EXPECT_FALSE(audio::Open(QFile::encodeName(m_dir.path()))); // a directory
}

// Bytes read by this process so far (every read system call counts).
int64_t BytesRead()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    return -1;
}

// A GSM 6.10 recording of `minutes`: sox encodes two seconds, whose 65-byte blocks (320 samples
// each) are repeated, and the sizes and the "fact" count are set to match.
QByteArray LongGsm(const QString& dir, int minutes)
{
    const QString two = dir + QStringLiteral("/two.wav");
    const QString command = QStringLiteral("sox -n -r 8000 -c 1 -e gsm-full-rate '%1' synth 2 sine 440").arg(two);
    if (std::system(command.toLocal8Bit().constData()) != 0)
        return {};
    QFile f(two);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray small = f.readAll();
    const qsizetype fact = small.indexOf("fact");
    const qsizetype data = small.indexOf("data");
    if (fact < 0 || data < 0)
        return {};
    const QByteArray blocks = small.mid(data + 8, 50 * 65);
    const int repeats = minutes * 30;
    const uint32_t dataBytes = uint32_t(blocks.size()) * uint32_t(repeats);
    auto le32 = [](uint32_t v) {
        QByteArray b;
        for (int i = 0; i < 4; ++i)
            b.append(char((v >> (8 * i)) & 0xFF));
        return b;
    };
    QByteArray big = small.left(data + 8);
    big.replace(4, 4, le32(uint32_t(data) + dataBytes));
    big.replace(fact + 8, 4, le32(uint32_t(minutes) * 60 * 8000));
    big.replace(data + 4, 4, le32(dataBytes));
    big.reserve(big.size() + dataBytes);
    for (int i = 0; i < repeats; ++i)
        big += blocks;
    return big;
}

// A long recording that is no plain PCM opens by its header alone and then decodes as it is read:
// every frame of it, however long, with an exact place after a seek.
TEST_F(AudioFiles, CompressedRecordingsDecodeAsTheyAreRead)
{
    const QByteArray bytes = LongGsm(m_dir.path(), 20);
    if (bytes.isEmpty())
        GTEST_SKIP() << "sox cannot write GSM here";
    const QByteArray path = Write(bytes);
    const int64_t before = BytesRead();
    auto source = audio::Open(path);
    const int64_t opening = BytesRead() - before;
    ASSERT_TRUE(source);
    EXPECT_LT(opening, 256 * 1024) << "of a file of " << bytes.size() << " bytes";
    EXPECT_EQ(source->SampleRate(), 8000);
    EXPECT_EQ(source->Frames(), 20 * 60 * 8000);
    EXPECT_EQ(source->LengthMs(), 20 * 60 * 1000);

    std::vector<int16_t> block(65536);
    int64_t total = 0;
    while (const int64_t n = source->Read(block.data(), 65536))
        total += n;
    EXPECT_EQ(total, 20 * 60 * 8000);

    source->Seek(10 * 60 * 8000 + 100); // inside a block
    EXPECT_EQ(source->FramePosition(), 10 * 60 * 8000 + 100);
    int64_t rest = 0;
    while (const int64_t n = source->Read(block.data(), 65536))
        rest += n;
    EXPECT_EQ(rest, 10 * 60 * 8000 - 100);
}

TEST_F(AudioFiles, EngineAtOneToOnePassesTheSamplesAndCountsThePosition)
{
    TPlaybackEngine engine(audio::OpenWave(Write(MakeWaveBytes(1000))));
    EXPECT_EQ(engine.LengthMs(), 1000);
    engine.Start(250);
    std::vector<int16_t> out(8000);
    int64_t total = 0;
    while (const int64_t n = engine.Fill(out.data(), 1000))
        total += n;
    EXPECT_EQ(total, 6000); // 750 ms at 8000 Hz
    EXPECT_TRUE(engine.AtEnd());
    EXPECT_EQ(engine.PositionMs(0), 250);
    EXPECT_EQ(engine.PositionMs(4000), 750);
    EXPECT_EQ(engine.PositionMs(100000), 1000); // never past the end
    engine.Start(5000);
    EXPECT_EQ(engine.StartMs(), 1000);
    EXPECT_EQ(engine.Fill(out.data(), 10), 0);
}

TEST_F(AudioFiles, EngineTempoShortensTheOutputAndReachesTheEnd)
{
    const struct
    {
        double tempo;
        int64_t expectedFrames; // 4 s at 8000 Hz, divided by the tempo
    } cases[] = {{2.0, 16000}, {1.5, 21333}, {1.25, 25600}, {0.75, 42667}};
    const QByteArray path = Write(MakeWaveBytes(4000));
    for (const auto& c : cases) {
        TPlaybackEngine engine(audio::OpenWave(path));
        engine.SetTempo(c.tempo);
        engine.Start(0);
        std::vector<int16_t> out(1024);
        int64_t total = 0;
        for (int guard = 0; guard < 10000; ++guard) {
            const int64_t n = engine.Fill(out.data(), 1024);
            if (n == 0)
                break;
            total += n;
        }
        EXPECT_TRUE(engine.AtEnd()) << c.tempo;
        EXPECT_NEAR(double(total), double(c.expectedFrames), c.expectedFrames * 0.05) << c.tempo;
        EXPECT_EQ(engine.PositionMs(c.expectedFrames), 4000) << c.tempo;
        EXPECT_NEAR(double(engine.PositionMs(c.expectedFrames / 2)), 2000.0, 1.0) << c.tempo;
    }
}

TEST_F(AudioFiles, WaveformShowsWhereTheRecordingIsLoud)
{
    // One second of silence, then one second of the test tone (peak 800 of 32767: about 6 of 255).
    QByteArray data(16000, '\0');
    data += MakeWaveBytes(1000).mid(44);
    const QByteArray path = Write(WaveOf(1, 1, 8000, 16, data));
    const std::vector<uint8_t> peaks = ComputeWaveform(path, 10);
    ASSERT_EQ(peaks.size(), 10u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(peaks[size_t(i)], 0) << i;
    for (int i = 5; i < 10; ++i)
        EXPECT_EQ(peaks[size_t(i)], 6) << i;

    EXPECT_TRUE(ComputeWaveform(Write("RIFFnope"), 10).empty());
    EXPECT_TRUE(ComputeWaveform(path, 0).empty());
    TWorkControl cancelled;
    cancelled.Cancel = true;
    EXPECT_TRUE(ComputeWaveform(path, 10, &cancelled).empty());
}

} // namespace

namespace {

// The outline comes through the same source the player uses, so every format it plays has one:
// a second of silence and then a second of a loud tone, made by sox and ffmpeg.
TEST(Waveform, EveryFormatThePlayerPlaysHasAnOutline)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("source.wav"));
    const QString make =
        QStringLiteral("sox -n -r 8000 -c 1 -b 16 '%1' synth 1 sine 440 vol 0.5 pad 1 0 2>/dev/null").arg(source);
    ASSERT_EQ(std::system(make.toLocal8Bit().constData()), 0) << "sox makes the source";
    const struct
    {
        const char* name;
        const char* command; // %1 the source, %2 the file made
    } formats[] = {
        {"PCM", "cp '%1' '%2'"},
        {"GSM 6.10", "sox '%1' -e gsm-full-rate '%2'"},
        {"IMA ADPCM", "sox '%1' -e ima-adpcm '%2'"},
        {"MS ADPCM", "sox '%1' -e ms-adpcm '%2'"},
        {"MP3 in a WAV", "ffmpeg -loglevel error -y -i '%1' -c:a libmp3lame -b:a 32k -f wav '%2'"},
        {"G.722", "ffmpeg -loglevel error -y -i '%1' -ar 16000 -c:a g722 -f wav '%2'"},
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        const QString made = dir.filePath(QString::fromLatin1(f.name).replace(u' ', u'_') + QStringLiteral(".wav"));
        const QString command = QString::fromLatin1(f.command).arg(source, made) + QStringLiteral(" 2>/dev/null");
        if (std::system(command.toLocal8Bit().constData()) != 0) {
            ADD_FAILURE() << "could not make the file: " << command.toStdString();
            continue;
        }
        const std::vector<uint8_t> peaks = ComputeWaveform(QFile::encodeName(made), 20);
        ASSERT_EQ(peaks.size(), 20u);
        // The codecs smear the edge by a few milliseconds: the buckets next to it are left out.
        for (size_t i = 0; i < 9; ++i)
            EXPECT_LT(peaks[i], 20) << i;
        for (size_t i = 11; i < 20; ++i)
            EXPECT_GT(peaks[i], 80) << i;
    }
}

} // namespace
