/*
 * Reads a source chunk by chunk, passing each chunk to the peak and clipping counts, the loudness
 * meter and the voice detector, and turns the totals into figures. AnalyseFile puts an optional
 * cache in front of this pass and stores a failure to open as well as a result.
 */
#include "RecordingAnalysis.h"

#include "AnalysisCache.h"
#include "AudioSource.h"
#include "LoudnessMeter.h"
#include "VoiceActivity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace analysis {

std::optional<TRecordingFigures> Analyse(TAudioSource& source)
{
    const int rate = source.SampleRate();
    const int channels = source.Channels();
    // Has to come before the rest: the channels size the buffers, and both values are divisors
    // below.
    if (rate <= 0 || channels <= 0 || channels > kMaxChannels)
        return std::nullopt;
    TRecordingFigures f;
    constexpr int64_t kChunk = 8192;
    std::vector<int16_t> samples(size_t(kChunk * channels));
    std::vector<int16_t> mono(channels > 1 ? size_t(kChunk) : 0);
    TVoiceActivity voice(rate);
    TLoudnessMeter loudness(rate, channels);
    int peak = 0;
    int64_t clipped = 0;
    int64_t frames = 0;
    for (;;) {
        const int64_t got = source.Read(samples.data(), kChunk);
        if (got <= 0)
            break;
        frames += got;
        const int64_t n = got * channels;
        int chunkPeak = 0;
        int64_t chunkClipped = 0;
        for (int64_t i = 0; i < n; ++i) {
            // Widened to int first, since the magnitude of -32768 does not fit 16 bits.
            const int a = std::abs(int(samples[size_t(i)]));
            chunkPeak = std::max(chunkPeak, a);
            chunkClipped += a >= kClipLevel;
        }
        peak = std::max(peak, chunkPeak);
        clipped += chunkClipped;
        loudness.Add(samples.data(), got);
        if (channels == 1) {
            voice.Add(samples.data(), got);
        } else {
            for (int64_t i = 0; i < got; ++i) {
                int sum = 0;
                for (int c = 0; c < channels; ++c)
                    sum += samples[size_t(i * channels + c)];
                // The mean of 16-bit samples fits 16 bits again, and the sum of at most
                // kMaxChannels of them fits an int. Samples of 100 and -300 give -100.
                mono[size_t(i)] = int16_t(sum / channels);
            }
            voice.Add(mono.data(), got);
        }
    }
    // Speech and silence are decided here, so the getters below have to follow it.
    voice.Finish();
    f.Seconds = double(frames) / rate;
    f.SpeechSeconds = voice.SpeechSeconds();
    // The test for frames avoids dividing zero by zero for an empty source.
    f.SpeechShare = frames > 0 ? f.SpeechSeconds / f.Seconds : 0;
    f.LongestSilence = voice.LongestSilenceSeconds();
    f.LoudnessLufs = loudness.IntegratedLufs();
    // A peak of 32768 gives 0 dBFS and 16384 about -6; zero has no logarithm and is handled apart.
    f.PeakDbfs = peak > 0 ? 20 * std::log10(peak / 32768.0) : -std::numeric_limits<double>::infinity();
    f.ClippedShare = frames > 0 ? double(clipped) / double(frames * channels) : 0;
    return f;
}

std::optional<TRecordingFigures> AnalyseFile(const QByteArray& nativePath, TAnalysisCache* cache)
{
    const std::optional<TAnalysisCache::TKey> key = TAnalysisCache::KeyOf(nativePath);
    if (!key)
        return std::nullopt;
    std::optional<TRecordingFigures> figures;
    // A hit may carry no figures: the file could not be opened before, and it is not tried again
    // under the same key.
    if (cache && cache->Find(*key, &figures))
        return figures;
    if (std::unique_ptr<TAudioSource> source = audio::Open(nativePath))
        figures = Analyse(*source);
    // Kept under the key read before the analysis: a file that changes meanwhile is analysed again.
    if (cache)
        cache->Insert(*key, figures);
    return figures;
}

} // namespace analysis
