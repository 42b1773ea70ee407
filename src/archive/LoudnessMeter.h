#pragma once

#include <cstdint>
#include <vector>

// EBU R128 integrated loudness (ITU-R BS.1770: K-weighting, 400 ms blocks every 100 ms, the
// absolute gate at -70 LUFS and the relative gate 10 LU below), every channel weighted 1 (the
// telephone recordings are mono or a pair of sides), so a mono 1 kHz sine of -20 dBFS peak
// measures -23 LUFS.
//
// The K-weighting filter is a chain of two biquads whose every output depends on the one before:
// run sample after sample it is bound by the latency of that chain, about 10 ns a sample, which
// alone spends the analysis's budget on an hour of telephone audio. So the signal is cut into
// kLanes segments that are filtered side by side (independent chains the processor overlaps),
// each segment's filter first run over the kWarmUpBlocks 100 ms blocks before it. The filter
// forgets its start within a few milliseconds (its slowest pole is the 38 Hz high-pass), so
// after 100 ms what is left of the cut is below 1e-7 of the signal: the result matches one
// filter run straight through (and libebur128, which the tests compare against) to well within
// 0.01 LU.
class TLoudnessMeter
{
public:
    static constexpr int kLanes = 8;
    static constexpr int kBlocksPerLane = 10; // a lane filters one second at a time
    static constexpr int kWarmUpBlocks = 1;

    TLoudnessMeter(int sampleRate, int channels);

    // Interleaved frames in portions of any size.
    void Add(const int16_t* frames, int64_t count);
    // Integrated loudness in LUFS of everything added; minus infinity when no 400 ms block passes
    // the absolute gate (digital silence, or less than 400 ms).
    double IntegratedLufs();

private:
    void ProcessBatch(int lanes, int64_t laneFrames);
    void FilterLanes(int lanes, int64_t laneFrames);

    int m_rate;
    int m_channels;
    int64_t m_blockFrames; // 100 ms
    int64_t m_warmFrames;
    // Per channel: the warm-up history followed by the batch being filled, as floats.
    std::vector<std::vector<float>> m_buffer;
    int64_t m_filled = 0; // frames of the batch
    // Mean square over every 100 ms block so far, channels summed.
    std::vector<double> m_blocks;
    double m_pb[3], m_pa[3], m_ra[3];
};
