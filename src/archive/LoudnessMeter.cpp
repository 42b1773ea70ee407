/*
 * Measures integrated loudness by filtering the signal into mean squares of 100 ms blocks and
 * gating overlapping groups of four of them at the end. Add fills a per-channel buffer and, at
 * each full batch, has the lanes filtered together; IntegratedLufs filters the whole blocks still
 * waiting in a single lane and then gates over the entire block list. Both paths append to that
 * list in time order and move the newest samples to the front of the buffer as history for the
 * next filtering.
 */
#include "LoudnessMeter.h"

#include <algorithm>
#include <cmath>
#include <limits>

TLoudnessMeter::TLoudnessMeter(int sampleRate, int channels)
    : m_rate(std::max(1, sampleRate)), m_channels(std::max(1, channels))
{
    // Integer division sets the block: 800 frames at 8000 Hz, 1102 at 11025 Hz. The lower limit of
    // 1 keeps later divisions by it valid.
    m_blockFrames = std::max<int64_t>(1, m_rate / 10);
    m_warmFrames = kWarmUpBlocks * m_blockFrames;
    // At 8000 Hz this is 800 + 8 * 10 * 800 = 64800 frames per channel. The zeros stand as silence
    // before the first sample, so the first lane has a warm-up to read.
    m_buffer.assign(size_t(m_channels),
                    std::vector<float>(size_t(m_warmFrames + kLanes * kBlocksPerLane * m_blockFrames), 0.f));
    // BS.1770's pre-filter (a high shelf) and its RLB high-pass, from their analogue prototypes
    // by the bilinear transform at this rate.
    double f0 = 1681.974450955533;
    const double g = 3.999843853973347;
    double q = 0.7071752369554196;
    double k = std::tan(M_PI * f0 / m_rate);
    const double vh = std::pow(10.0, g / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double a0 = 1.0 + k / q + k * k;
    m_pb[0] = (vh + vb * k / q + k * k) / a0;
    m_pb[1] = 2.0 * (k * k - vh) / a0;
    m_pb[2] = (vh - vb * k / q + k * k) / a0;
    m_pa[0] = 1.0;
    m_pa[1] = 2.0 * (k * k - 1.0) / a0;
    m_pa[2] = (1.0 - k / q + k * k) / a0;
    f0 = 38.13547087602444;
    q = 0.5003270373238773;
    k = std::tan(M_PI * f0 / m_rate);
    a0 = 1.0 + k / q + k * k;
    m_ra[0] = 1.0;
    m_ra[1] = 2.0 * (k * k - 1.0) / a0;
    m_ra[2] = (1.0 - k / q + k * k) / a0;
}

void TLoudnessMeter::Add(const int16_t* frames, int64_t count)
{
    const int64_t batch = kLanes * kBlocksPerLane * m_blockFrames;
    while (count > 0) {
        const int64_t n = std::min(count, batch - m_filled);
        for (int c = 0; c < m_channels; ++c) {
            float* to = m_buffer[size_t(c)].data() + m_warmFrames + m_filled;
            const int16_t* from = frames + c;
            for (int64_t i = 0; i < n; ++i)
                to[i] = float(from[i * m_channels]);
        }
        m_filled += n;
        frames += n * m_channels;
        count -= n;
        // ProcessBatch sets m_filled back to 0, so the next pass has room again and the loop
        // always moves on.
        if (m_filled == batch)
            ProcessBatch(kLanes, kBlocksPerLane * m_blockFrames);
    }
}

void TLoudnessMeter::ProcessBatch(int lanes, int64_t laneFrames)
{
    FilterLanes(lanes, laneFrames);
    // The batch's last frames are the next batch's warm-up.
    const int64_t used = lanes * laneFrames;
    for (auto& channel : m_buffer)
        std::copy(channel.begin() + long(used), channel.begin() + long(used + m_warmFrames), channel.begin());
    m_filled = 0;
}

void TLoudnessMeter::FilterLanes(int lanes, int64_t laneFrames)
{
    const int64_t blocksPerLane = laneFrames / m_blockFrames;
    const size_t first = m_blocks.size();
    // New blocks must start at 0, because each channel adds its share to them in turn.
    m_blocks.resize(first + size_t(lanes * blocksPerLane), 0.0);
    constexpr double kScale = 1.0 / 32768.0;
    const double b0 = m_pb[0], b1 = m_pb[1], b2 = m_pb[2], a1 = m_pa[1], a2 = m_pa[2];
    const double r1 = m_ra[1], r2 = m_ra[2];
    for (int c = 0; c < m_channels; ++c) {
        const float* data = m_buffer[size_t(c)].data();
        // The filter memory is per lane and starts from zero for each channel; the warm-up run
        // then brings it to its proper state.
        double x1[kLanes] = {}, x2[kLanes] = {}, y1[kLanes] = {}, y2[kLanes] = {}, z1[kLanes] = {}, z2[kLanes] = {};
        double sum[kLanes] = {};
        // Lane l starts at frame l * laneFrames of the batch, which is m_warmFrames into the buffer
        // past its own warm-up.
        for (int64_t i = -m_warmFrames; i < laneFrames; ++i) {
            for (int l = 0; l < lanes; ++l) {
                const double x = data[m_warmFrames + l * laneFrames + i] * kScale;
                const double y = b0 * x + b1 * x1[l] + b2 * x2[l] - a1 * y1[l] - a2 * y2[l];
                // The high-pass has the numerator 1, -2, 1, so y1 and y2 serve both as the shelf's
                // past outputs and as this filter's past inputs. They must be shifted only after
                // this line.
                const double z = y - 2 * y1[l] + y2[l] - r1 * z1[l] - r2 * z2[l];
                x2[l] = x1[l];
                x1[l] = x;
                y2[l] = y1[l];
                y1[l] = y;
                z2[l] = z1[l];
                z1[l] = z;
                sum[l] += z * z;
            }
            // Warm-up frames belong to blocks counted elsewhere, so their energy is thrown away
            // while the filter state is kept.
            if (i < 0) {
                std::fill(std::begin(sum), std::end(sum), 0.0);
                continue;
            }
            if ((i + 1) % m_blockFrames == 0) {
                const int64_t block = i / m_blockFrames;
                for (int l = 0; l < lanes; ++l) {
                    // Lane 2, block 3 of a full batch goes to first + 2 * 10 + 3, which keeps the
                    // list in time order although the lanes advance together.
                    m_blocks[first + size_t(l * blocksPerLane + block)] += sum[l] / double(m_blockFrames);
                    sum[l] = 0;
                }
            }
        }
    }
}

double TLoudnessMeter::IntegratedLufs()
{
    // What is left: whole 100 ms blocks in one lane; a partial block never makes a 400 ms block.
    const int64_t whole = m_filled / m_blockFrames * m_blockFrames;
    if (whole > 0) {
        FilterLanes(1, whole);
        // Keep the remainder and the warm-up in place so more may still be added.
        const int64_t rest = m_filled - whole;
        // With 800-frame blocks and 1900 frames waiting, 1600 are filtered and 300 remain; the 800
        // frames before them move along as their warm-up. The ranges may overlap, which a forward
        // copy to a lower place allows.
        for (auto& channel : m_buffer)
            std::copy(channel.begin() + long(whole), channel.begin() + long(whole + m_warmFrames + rest),
                      channel.begin());
        m_filled = rest;
    }
    const auto lufs = [](double meanSquare) { return -0.691 + 10 * std::log10(meanSquare); };
    // The gate is turned into a mean square, so blocks are compared without a logarithm and
    // silence never reaches log10(0).
    const double absoluteGate = std::pow(10.0, (-70.0 + 0.691) / 10.0);
    double sum = 0;
    int64_t count = 0;
    std::vector<double> gated;
    // Each 400 ms block is four neighbouring 100 ms ones, so the first ends at index 3 and fewer
    // than four give no result.
    for (size_t b = 3; b < m_blocks.size(); ++b) {
        const double z = (m_blocks[b] + m_blocks[b - 1] + m_blocks[b - 2] + m_blocks[b - 3]) / 4;
        if (z >= absoluteGate) {
            gated.push_back(z);
            sum += z;
            ++count;
        }
    }
    if (count == 0)
        return -std::numeric_limits<double>::infinity();
    const double relativeGate = std::pow(10.0, (lufs(sum / double(count)) - 10.0 + 0.691) / 10.0);
    sum = 0;
    count = 0;
    for (double z : gated)
        if (z >= relativeGate) {
            sum += z;
            ++count;
        }
    // The count cannot be 0 here: the loudest gated block is at least the mean, and the gate lies
    // 10 LU below that mean.
    return lufs(sum / double(count));
}
