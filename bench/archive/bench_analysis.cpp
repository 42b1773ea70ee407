// The call analysis (length, speech and silences, loudness, peak, clipping) over an hour of
// 8 kHz mono audio, talk and pauses alternating: from memory, so the figure is the analysis's
// own, and from a WAV file in the page cache through the archive's reader. Aim: under 0.36 s on
// one core (10,000 times faster than real time). Usage: bench_analysis [RUNS]
#include "AudioSource.h"
#include "RecordingAnalysis.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 8000;
// The factor is widened to 64 bits before multiplying; the product is 28,800,000 frames.
constexpr int64_t kFrames = int64_t(3600) * kRate;

class TMemorySource : public TAudioSource
{
public:
    explicit TMemorySource(const std::vector<int16_t>& s) : m_s(s) {}
    int SampleRate() const override { return kRate; }
    int Channels() const override { return 1; }
    int64_t Frames() const override { return int64_t(m_s.size()); }
    int64_t Read(int16_t* out, int64_t frames) override
    {
        // Clamps the request to what is left, so a read at the end copies nothing and returns 0.
        // With 100 frames left, a request for 4096 gives 100.
        frames = std::min(frames, Frames() - m_pos);
        std::copy(m_s.begin() + m_pos, m_s.begin() + m_pos + frames, out);
        m_pos += frames;
        return frames;
    }
    void Seek(int64_t frame) override { m_pos = std::clamp<int64_t>(frame, 0, Frames()); }
    int64_t FramePosition() const override { return m_pos; }

private:
    // Borrowed, not copied: the vector has to outlive the source. A new source for each run starts
    // again at frame 0 without touching the samples.
    const std::vector<int16_t>& m_s;
    int64_t m_pos = 0;
};

// Syllables of low-passed noise (which crosses zero like voiced speech) shaped at 4 Hz for 3 s,
// then 2 s of quiet line noise.
std::vector<int16_t> Talk()
{
    std::vector<int16_t> s(static_cast<size_t>(kFrames));
    // The fixed seed gives every run of the program the same signal, so timings and figures can be
    // compared.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    double voiced = 0;
    for (int64_t i = 0; i < kFrames; ++i) {
        const double t = double(i % (5 * kRate)) / kRate;
        // The sine's absolute value falls to zero every 0.25 s, which makes four syllables a
        // second and twelve in each 3 s of talk.
        const double level = t < 3 ? 3000 * std::abs(std::sin(M_PI * 4 * t)) : 30;
        // A one-pole low-pass: each value keeps 0.9 of the previous one. Its spread settles near
        // 0.3 / sqrt(1 - 0.81) = 0.69, so talk peaks at a level of about 2,070.
        voiced = 0.9 * voiced + 0.3 * noise(random);
        // The clamp must come before the cast, as converting a double outside the range of int16_t
        // is undefined.
        s[size_t(i)] = int16_t(std::clamp(t < 3 ? level * voiced : level * noise(random), -32768.0, 32767.0));
    }
    return s;
}

// Appends the low bytes of v, least significant first, as RIFF wants: 8000 in 4 bytes becomes 40
// 1F 00 00.
void Put(QByteArray& b, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char** argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<int16_t> samples = Talk();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hour.wav"));
    {
        QByteArray b("RIFF");
        const uint32_t data = uint32_t(kFrames * 2);
        // The RIFF size leaves out its own 8-byte header: 4 for WAVE, 24 for the fmt chunk and 8
        // for the data header make 36.
        Put(b, 36 + data, 4);
        b.append("WAVEfmt ");
        Put(b, 16, 4);
        Put(b, 1, 2);
        Put(b, 1, 2);
        Put(b, kRate, 4);
        Put(b, kRate * 2, 4);
        Put(b, 2, 2);
        Put(b, 16, 2);
        b.append("data");
        Put(b, data, 4);
        b.append(reinterpret_cast<const char*>(samples.data()), qsizetype(data));
        // The file closes at the end of this block, so its data is written out before the first
        // run opens it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size())
            return 2;
    }
    std::vector<double> memory, file;
    TRecordingFigures figures;
    for (int r = 0; r < runs; ++r) {
        TMemorySource source(samples);
        QElapsedTimer t;
        t.start();
        figures = analysis::Analyse(source).value_or(TRecordingFigures{});
        memory.push_back(double(t.nsecsElapsed()) / 1e9);
        // Restarted before the open, so the file's time includes opening and reading the header.
        t.start();
        auto wav = audio::Open(QFile::encodeName(path));
        if (!wav)
            return 2;
        analysis::Analyse(*wav);
        file.push_back(double(t.nsecsElapsed()) / 1e9);
    }
    std::sort(memory.begin(), memory.end());
    std::sort(file.begin(), file.end());
    const double aim = 0.36;
    std::printf("an hour of 8 kHz mono, median of %d runs (aim: under %.2f s)\n", runs, aim);
    // The element at size / 2 is the median for an odd number of runs; for four it is the third
    // fastest.
    std::printf("  from memory:  %.3f s  (%.0f x real time)  %s\n", memory[memory.size() / 2],
                3600 / memory[memory.size() / 2], memory[memory.size() / 2] < aim ? "ok" : "MISSED");
    std::printf("  from a file:  %.3f s  (%.0f x real time)  %s\n", file[file.size() / 2], 3600 / file[file.size() / 2],
                file[file.size() / 2] < aim ? "ok" : "MISSED");
    std::printf("  figures: %.1f s, speech %.3f, longest silence %.2f s, %.2f LUFS, peak %.2f dBFS, clipped %.6f\n",
                figures.Seconds, figures.SpeechShare, figures.LongestSilence, figures.LoudnessLufs, figures.PeakDbfs,
                figures.ClippedShare);
    return 0;
}
