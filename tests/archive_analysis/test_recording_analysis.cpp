/*
 * Measures generated sound and compares the figures with truths found another way: a formula for
 * sines, libebur128 and ffmpeg for loudness, and labelled speech for silences. Samples go either
 * straight into the loudness meter, in portions of a chosen size, or through a memory source into
 * the whole analysis. The joining of active frames into speech is tested on hand-written frame
 * runs, without sound. Tests on speech share a fixture that skips them where the tools for making
 * speech are missing.
 */
#include "AnalysisMaterial.h"
#include "LabelledCalls.h"
#include "LoudnessMeter.h"
#include "MemorySource.h"
#include "RecordingAnalysis.h"
#include "VoiceActivity.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <ebur128.h>
#include <gtest/gtest.h>
#include <random>

namespace {

// Returns interleaved samples with the same value in every channel. A peak of -20 dBFS gives an
// amplitude of 32767 * 0.1 = 3276.7; the peak must not be above 0, or the values no longer fit 16
// bits.
std::vector<int16_t> Sine(int rate, int channels, double seconds, double hz, double peakDbfs)
{
    const double amplitude = 32767.0 * std::pow(10.0, peakDbfs / 20);
    std::vector<int16_t> s;
    for (int64_t i = 0; i < int64_t(seconds * rate); ++i)
        for (int c = 0; c < channels; ++c)
            s.push_back(int16_t(std::lround(amplitude * std::sin(2 * M_PI * hz * double(i) / rate))));
    return s;
}

// Noise whose level moves like speech, so both gates of the integration have work.
std::vector<int16_t> Talk(int rate, int channels, double seconds, uint32_t seed)
{
    // Seeded, so a failing run can be repeated on the same samples.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1);
    std::vector<int16_t> s;
    for (int64_t i = 0; i < int64_t(seconds * rate); ++i) {
        const double t = double(i) / rate;
        // A cycle of 5 s: for 3 s the level swings between 0 and 4000, three times a second, then
        // it stays at 20 for 2 s.
        const double level = std::fmod(t, 5) < 3 ? 4000 * std::abs(std::sin(M_PI * 3 * t)) : 20;
        // Each channel draws its own noise, so unlike in Sine() the channels differ.
        for (int c = 0; c < channels; ++c)
            s.push_back(int16_t(std::clamp(level * noise(random), -32768.0, 32767.0)));
    }
    return s;
}

// The reference value from the library, which is given all samples in one call. It counts frames,
// hence the division by the channels.
double Libebur128(const std::vector<int16_t>& s, int rate, int channels)
{
    ebur128_state* st = ebur128_init(unsigned(channels), unsigned(rate), EBUR128_MODE_I);
    ebur128_add_frames_short(st, s.data(), s.size() / size_t(channels));
    double l = 0;
    ebur128_loudness_global(st, &l);
    ebur128_destroy(&st);
    return l;
}

// Feeds the meter `portion` frames at a time, the last call taking what is left. For 16000 stereo
// samples and a portion of 4096 the calls get 4096 and then 7808 / 2 = 3904 frames.
double MeterOf(const std::vector<int16_t>& s, int rate, int channels, size_t portion)
{
    TLoudnessMeter meter(rate, channels);
    for (size_t i = 0; i < s.size(); i += portion * size_t(channels))
        meter.Add(s.data() + i, int64_t(std::min(portion * size_t(channels), s.size() - i)) / channels);
    return meter.IntegratedLufs();
}

struct SineCase
{
    int Rate;
    int Channels;
    double PeakDbfs;
    double Lufs; // BS.1770 for a 1 kHz sine: peak level - 3.01 (mean square) + 0.69 (K-weighting at 1 kHz)
                 // - 0.691 + 10 log10(channels)
};

TEST(Loudness, SinesOfKnownLevelMeasureByTheFormula)
{
    // Mono at -20: -20 - 3.01 + 0.69 - 0.691 = -23.01. A second channel adds 3.01, so stereo at
    // -23 reads -23 as well, and stereo at -20 reads -20.
    const SineCase cases[] = {
        {48000, 1, -20, -23.0}, {48000, 2, -23, -23.0}, {44100, 1, -10, -13.0},
        {16000, 1, -20, -23.0}, {8000, 1, -20, -23.0},  {8000, 2, -20, -20.0},
    };
    for (const SineCase& c : cases) {
        const auto s = Sine(c.Rate, c.Channels, 5, 1000, c.PeakDbfs);
        const double measured = MeterOf(s, c.Rate, c.Channels, 4096);
        EXPECT_NEAR(measured, c.Lufs, 0.2) << c.Rate << " Hz, " << c.Channels << " channels";
        // Much tighter than the check against the formula, whose terms are rounded.
        EXPECT_NEAR(measured, Libebur128(s, c.Rate, c.Channels), 0.01) << c.Rate;
    }
}

// However the samples are cut into calls, the result must stay the same, so the meter has to carry
// unfinished blocks over from one Add() to the next.
TEST(Loudness, MatchesLibebur128WhateverThePortionsAndTheLanes)
{
    // Long enough for several batches of lanes, odd lengths so the tail is partial.
    for (const auto& [rate, channels, seconds] :
         {std::tuple{8000, 1, 37.33}, std::tuple{8000, 2, 21.7}, std::tuple{44100, 1, 19.05}}) {
        const auto s = Talk(rate, channels, seconds, 3);
        const double reference = Libebur128(s, rate, channels);
        // From a single frame per call up to everything at once: s.size() is at least the number
        // of frames, so the first call takes it all.
        for (size_t portion : {size_t(1), size_t(333), size_t(8192), s.size()})
            EXPECT_NEAR(MeterOf(s, rate, channels, portion), reference, 0.01) << rate << " " << portion;
    }
}

// Compared with EXPECT_EQ because a tolerance does not work here: the difference of two infinities
// is not a number.
TEST(Loudness, NothingToMeasureIsMinusInfinity)
{
    EXPECT_EQ(MeterOf(std::vector<int16_t>(8000 * 5, 0), 8000, 1, 4096), -INFINITY); // digital silence
    EXPECT_EQ(MeterOf(Sine(8000, 1, 0.39, 1000, -20), 8000, 1, 4096), -INFINITY);    // no whole 400 ms block
    EXPECT_EQ(MeterOf(Sine(8000, 1, 3, 1000, -75), 8000, 1, 4096), -INFINITY);       // below the absolute gate
}

TEST(Analysis, PeakAndClippingCountEverySampleOfEveryChannel)
{
    // 10 s of stereo at 8 kHz: 160,000 samples; 1,200 at +full scale and 400 at -full scale in
    // the right channel only, the rest a quiet tone.
    auto s = Sine(8000, 2, 10, 300, -30);
    // In interleaved stereo the odd indices are the right channel. The two loud runs cover frames
    // 1000 to 2199 and 50000 to 50399 of 80000, so they do not overlap.
    for (int i = 0; i < 1200; ++i)
        s[size_t(2 * (1000 + i) + 1)] = 32767;
    for (int i = 0; i < 400; ++i)
        s[size_t(2 * (50000 + i) + 1)] = -32768;
    TMemorySource source(s, 8000, 2);
    const TRecordingFigures f = analysis::Analyse(source).value();
    EXPECT_DOUBLE_EQ(f.Seconds, 10.0);
    // The share is taken over the samples of both channels: 1600 of 160000 is 0.01. Over frames it
    // would come out twice as large.
    EXPECT_NEAR(f.ClippedShare, 1600.0 / 160000.0, 1e-12);
    // Nearly and not exactly 0: -32768 lies about 0.0003 dB above 32767, which the tolerance
    // covers whichever of the two is taken as full scale.
    EXPECT_NEAR(f.PeakDbfs, 0.0, 0.001);

    TMemorySource quiet(Sine(8000, 1, 2, 1000, -6), 8000, 1);
    const TRecordingFigures q = analysis::Analyse(quiet).value();
    EXPECT_NEAR(q.PeakDbfs, -6.0, 0.01);
    EXPECT_EQ(q.ClippedShare, 0);

    TMemorySource none(std::vector<int16_t>(8000, 0), 8000, 1);
    const TRecordingFigures n = analysis::Analyse(none).value();
    EXPECT_EQ(n.PeakDbfs, -INFINITY);
    EXPECT_EQ(n.LoudnessLufs, -INFINITY);
    EXPECT_EQ(n.SpeechShare, 0);
    EXPECT_DOUBLE_EQ(n.LongestSilence, 1.0);
}

TEST(Analysis, EmptyAndTruncatedSources)
{
    TMemorySource empty({}, 8000, 1);
    // An empty source still gives figures, and its shares are 0 instead of the result of 0 / 0.
    const TRecordingFigures e = analysis::Analyse(empty).value();
    EXPECT_EQ(e.Seconds, 0);
    EXPECT_EQ(e.SpeechShare, 0);
    EXPECT_EQ(e.ClippedShare, 0);
    // A source that stops after 3 of its 10 seconds is measured over the 3 it gave.
    TMemorySource cut(Sine(8000, 1, 10, 1000, -20), 8000, 1, 3 * 8000);
    EXPECT_DOUBLE_EQ(analysis::Analyse(cut)->Seconds, 3.0);
    // A header claiming more channels than a recording has, or no rate, is refused.
    TMemorySource wide(std::vector<int16_t>(9 * 100, 0), 8000, 9);
    // Nine channels are refused and eight, below, are accepted, which pins the limit between them.
    EXPECT_FALSE(analysis::Analyse(wide));
    TMemorySource eight(std::vector<int16_t>(8 * 8000, 0), 8000, 8);
    EXPECT_DOUBLE_EQ(analysis::Analyse(eight)->Seconds, 1.0);
    TMemorySource noRate(std::vector<int16_t>(100, 0), 0, 1);
    EXPECT_FALSE(analysis::Analyse(noRate));
}

// One row of the table: runs of active and inactive frames, and what must come out of them,
// counted in frames.
struct StretchCase
{
    const char* Name;
    std::vector<std::pair<int, bool>> Runs; // frames, active
    int SpeechFrames;
    int LongestSilenceFrames;
};

TEST(VoiceActivity, FramesJoinIntoStretchesOfSpeech)
{
    // These rows fix two limits. A pause of 45 frames is bridged, so the speech is 20 + 45 + 20 =
    // 85; with 46 it stays silence and the speech is 40. Two active frames alone count as silence,
    // 30 + 2 + 30 = 62, while three are speech.
    const StretchCase cases[] = {
        {"nothing", {{100, false}}, 0, 100},
        {"one stretch", {{10, false}, {50, true}, {40, false}}, 50, 40},
        {"a pause between words is speech", {{10, false}, {20, true}, {45, false}, {20, true}, {5, false}}, 85, 10},
        {"a longer pause is silence", {{10, false}, {20, true}, {46, false}, {20, true}, {5, false}}, 40, 46},
        {"a click is no speech", {{30, false}, {2, true}, {30, false}}, 0, 62},
        {"three frames are", {{30, false}, {3, true}, {30, false}}, 3, 30},
    };
    for (const StretchCase& c : cases) {
        std::vector<bool> active;
        for (const auto& [n, a] : c.Runs)
            active.insert(active.end(), size_t(n), a);
        // A frame is 80 samples here, and the total length is given in samples, so the expected
        // frames are multiplied by 80 too.
        const auto st = TVoiceActivity::Stretches(active, 80, int64_t(active.size()) * 80);
        EXPECT_EQ(st.SpeechSamples, int64_t(c.SpeechFrames) * 80) << c.Name;
        EXPECT_EQ(st.LongestSilenceSamples, int64_t(c.LongestSilenceFrames) * 80) << c.Name;
    }
}

const QString kA = QString::fromUtf8("Добрый день, служба заказа такси, оператор слушает.");
const QString kB = QString::fromUtf8("Назовите, пожалуйста, адрес, откуда вас забрать и куда поедем.");
const QString kC = QString::fromUtf8("Спасибо, машина будет через десять минут, ожидайте звонка.");

// A skip in SetUp() keeps the test body from running, so the tests below can take the speech tools
// for granted.
class SpeechMaterial : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!TAnalysisMaterial::MissingTools().isEmpty())
            GTEST_SKIP() << "missing " << TAnalysisMaterial::MissingTools().toStdString();
    }
};

// Each labelled call builds its sound and keeps count of its own speech and silence, and the
// analysis must find both from the samples alone.
TEST_F(SpeechMaterial, SpeechAndTheLongestSilenceWithinAFifthOfASecond)
{
    for (const TLabelledCall& c : LabelledCalls()) {
        TAnalysisMaterial m(8000);
        ASSERT_TRUE(c.Make(m)) << m.Error().toStdString();
        TMemorySource source(m.Samples(), 8000, 1);
        const TRecordingFigures f = analysis::Analyse(source).value();
        const double seconds = double(m.Samples().size()) / 8000;
        EXPECT_NEAR(f.Seconds, seconds, 1e-9) << c.Name;
        EXPECT_NEAR(f.SpeechSeconds, m.SpeechSeconds(), 0.2) << c.Name;
        // The share is turned back into seconds so that the same tolerance of 0.2 s applies.
        EXPECT_NEAR(f.SpeechShare * seconds, m.SpeechSeconds(), 0.2) << c.Name;
        EXPECT_NEAR(f.LongestSilence, m.LongestSilence(), 0.2) << c.Name;
    }
}

TEST_F(SpeechMaterial, LoudnessOfSpeechWithinOneLuOfFfmpeg)
{
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "no ffmpeg";
    QTemporaryDir dir;
    // The same phrases at two levels 12 dB apart, so agreement at one level only is not enough.
    for (double gain : {0.0, -12.0}) {
        TAnalysisMaterial m(8000);
        ASSERT_TRUE(m.Speech(kA, gain) && m.Speech(kB, gain)) << m.Error().toStdString();
        m.Silence(1);
        const QString path = dir.filePath(QStringLiteral("speech.wav"));
        ASSERT_TRUE(m.WriteWave(path));
        QProcess p;
        p.start(ffmpeg, {"-nostats", "-i", path, "-filter_complex", "ebur128", "-f", "null", "-"});
        ASSERT_TRUE(p.waitForFinished(60000));
        // ffmpeg writes its log, and with it the filter's summary, to the standard error.
        const QString log = QString::fromUtf8(p.readAllStandardError());
        // The summary at the end: "Integrated loudness: ... I: -23.4 LUFS".
        const auto match = QRegularExpression(QStringLiteral("I:\\s+(-?[0-9.]+) LUFS")).globalMatch(log);
        // The filter also logs running values in the same form while it works, so only the last
        // match is the summary.
        QString last;
        for (auto it = match; it.hasNext();)
            last = it.next().captured(1);
        ASSERT_FALSE(last.isEmpty()) << log.toStdString();
        // Read back from the file, so that both programs measure the same recording.
        auto source = audio::Open(QFile::encodeName(path));
        ASSERT_TRUE(source);
        EXPECT_NEAR(analysis::Analyse(*source)->LoudnessLufs, last.toDouble(), 1.0) << gain;
    }
}

} // namespace
