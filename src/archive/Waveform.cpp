/*
 * Decodes a recording once, block by block, and derives from that pass both the peak of each
 * bucket and the stretches without speech. Peaks cover all channels, while the voice detector is
 * fed the first channel alone. The detector is finished after the last block, before its frames
 * become time ranges.
 */
#include "Waveform.h"

#include "AudioSource.h"
#include "VoiceActivity.h"
#include "WaveList.h"

#include <algorithm>
#include <cstdlib>

std::vector<uint8_t> ComputeWaveform(const QByteArray& nativePath, int buckets, const TWorkControl* control)
{
    return ComputeOutline(nativePath, buckets, control).Peaks;
}

TOutline ComputeOutline(const QByteArray& nativePath, int buckets, const TWorkControl* control)
{
    if (buckets <= 0)
        return {};
    std::unique_ptr<TAudioSource> source = audio::Open(nativePath);
    // Also keeps the bucket division below from dividing by zero.
    if (!source || source->Frames() == 0)
        return {};
    const int64_t frames = source->Frames();
    const int channels = source->Channels();
    std::vector<int> peaks(size_t(buckets), 0);
    constexpr int64_t kBlock = 4096;
    std::vector<int16_t> block(size_t(kBlock * channels));
    std::vector<int16_t> mono(static_cast<size_t>(kBlock));
    TVoiceActivity voice(source->SampleRate());
    int64_t at = 0;
    while (at < frames) {
        if (control && control->Cancel)
            return {};
        const int64_t n = source->Read(block.data(), kBlock);
        if (n <= 0)
            break;
        for (int64_t i = 0; i < n; ++i) {
            // Frame 48000 of 96000 with 100 buckets falls in bucket 50. The clamp on the next line
            // covers a source that delivers more frames than it announced.
            const size_t bucket = size_t((at + i) * buckets / frames);
            int& peak = peaks[std::min(bucket, size_t(buckets - 1))];
            for (int c = 0; c < channels; ++c)
                peak = std::max(peak, std::abs(int(block[size_t(i * channels + c)])));
            mono[size_t(i)] = block[size_t(i * channels)];
        }
        voice.Add(mono.data(), n);
        at += n;
    }
    TOutline out;
    out.Peaks.resize(static_cast<size_t>(buckets));
    // Half scale, 16384, becomes 127.
    for (size_t i = 0; i < out.Peaks.size(); ++i)
        out.Peaks[i] = uint8_t(std::min(255, peaks[i] * 255 / 32767));
    voice.Finish();
    const std::vector<bool>& speech = voice.SpeechFrames();
    // Hundredths limit rounding drift: 160 samples at 11025 Hz are 14.51 ms, so frame 100 starts
    // at 1451 ms, not 1400.
    const int64_t frameMs100 = int64_t(voice.FrameLength()) * 100000 / std::max(1, source->SampleRate()); // 1/100 ms
    // Uses the frames actually read, so a silence cannot run past decoded audio.
    const int64_t endMs = at * 1000 / std::max(1, source->SampleRate());
    for (size_t i = 0; i < speech.size();) {
        if (speech[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < speech.size() && !speech[j])
            ++j;
        const int64_t from = int64_t(i) * frameMs100 / 100;
        const int64_t to = std::min(endMs, int64_t(j) * frameMs100 / 100);
        if (to - from >= TOutline::kMinSilenceMs)
            out.Silences.emplace_back(from, to);
        i = j;
    }
    return out;
}
