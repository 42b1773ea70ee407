#include "Waveform.h"

#include "AudioSource.h"
#include "WaveList.h"

#include <algorithm>
#include <cstdlib>

std::vector<uint8_t> ComputeWaveform(const QByteArray& nativePath, int buckets, const TWorkControl* control)
{
    if (buckets <= 0)
        return {};
    std::unique_ptr<TAudioSource> source = audio::Open(nativePath);
    if (!source || source->Frames() == 0)
        return {};
    const int64_t frames = source->Frames();
    const int channels = source->Channels();
    std::vector<int> peaks(size_t(buckets), 0);
    constexpr int64_t kBlock = 4096;
    std::vector<int16_t> block(size_t(kBlock * channels));
    int64_t at = 0;
    while (at < frames) {
        if (control && control->Cancel)
            return {};
        const int64_t n = source->Read(block.data(), kBlock);
        if (n <= 0)
            break;
        for (int64_t i = 0; i < n; ++i) {
            const size_t bucket = size_t((at + i) * buckets / frames);
            int& peak = peaks[std::min(bucket, size_t(buckets - 1))];
            for (int c = 0; c < channels; ++c)
                peak = std::max(peak, std::abs(int(block[size_t(i * channels + c)])));
        }
        at += n;
    }
    std::vector<uint8_t> out(static_cast<size_t>(buckets));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(std::min(255, peaks[i] * 255 / 32767));
    return out;
}
