/*
 * Add cuts the signal into frames and keeps just the level and crossing rate of each; Finish
 * decides over the whole list at once. It marks the frames that stand out from the noise, clears
 * runs that look like tones or hiss, and hands the rest to Stretches, which joins near frames into
 * speech and measures the silences around them. The speech and silence results are set by Finish.
 */
#include "VoiceActivity.h"

#include <algorithm>
#include <cmath>

namespace {
// A frame of digital silence has no logarithm; this is far below every threshold.
constexpr double kSilentDb = -150;
} // namespace

// At 8000 Hz a frame is 80 samples. The lower limits keep a tiny or zero rate from giving empty
// frames or a division by zero.
TVoiceActivity::TVoiceActivity(int sampleRate)
    : m_rate(std::max(1, sampleRate)), m_frameLength(std::max(1, sampleRate / 100))
{
}

void TVoiceActivity::Add(const int16_t* samples, int64_t count)
{
    m_totalSamples += count;
    int64_t i = 0;
    while (i < count) {
        const int64_t n = std::min<int64_t>(count - i, m_frameLength - m_filled);
        // Integer sums: exact, and the loop vectorises.
        int64_t energy = 0;
        int crossings = 0;
        // Carried over from the previous portion, so a crossing at the seam is counted and the
        // result does not depend on how the signal was split.
        bool negative = m_lastNegative;
        for (int64_t k = 0; k < n; ++k) {
            const int s = samples[i + k];
            // The largest square, 2^30 for -32768, still fits an int before it joins the 64-bit
            // sum.
            energy += s * s;
            const bool neg = s < 0;
            crossings += neg != negative;
            negative = neg;
        }
        m_lastNegative = negative;
        m_energy += double(energy);
        m_crossings += crossings;
        m_filled += int(n);
        i += n;
        if (m_filled == m_frameLength)
            EndFrame();
    }
}

void TVoiceActivity::EndFrame()
{
    // Divided by the samples actually held, so a partial last frame is measured on the same scale
    // as a full one.
    const double meanSquare = m_energy / m_filled / (32768.0 * 32768.0);
    const double db = meanSquare > 0 ? 10 * std::log10(meanSquare) : kSilentDb;
    m_frames.push_back({float(db), float(m_crossings) / m_filled});
    m_lastLength = m_filled;
    m_filled = 0;
    m_energy = 0;
    m_crossings = 0;
}

void TVoiceActivity::Finish()
{
    if (m_filled > 0)
        EndFrame();
    const size_t n = m_frames.size();
    std::vector<bool> active(n, false);
    double noise = n ? m_frames[0].Db : 0;
    for (size_t i = 0; i < n; ++i) {
        const double db = m_frames[i].Db;
        // The floor falls at once to a quieter frame but rises slowly, so speech hardly lifts it.
        // From a floor of -60, a frame at -40 raises it to -59.95 and is active, being above both
        // -50 and -50.95.
        noise = db < noise ? db : std::min(db, noise + kNoiseRiseDbPerFrame);
        active[i] = db > kAbsoluteFloorDb && db > noise + kAboveNoiseDb;
    }
    // Steady runs: each frame close to the one before in level and in crossings.
    size_t runStart = 0;
    // Goes one past the last frame, to close a run that lasts until the end of the signal.
    for (size_t i = 1; i <= n; ++i) {
        const bool steady = i < n && std::abs(m_frames[i].Db - m_frames[i - 1].Db) < kSteadyDb &&
                            std::abs(m_frames[i].Crossings - m_frames[i - 1].Crossings) < kSteadyCrossings;
        if (steady)
            continue;
        if (i - runStart >= size_t(kToneFrames))
            std::fill(active.begin() + long(runStart), active.begin() + long(i), false);
        runStart = i;
    }
    // Hiss: a run of active frames that all cross zero like noise, longer than a fricative lasts.
    // Only active frames join a run: a fricative at the edge of a word stays speech even where the
    // line's own noise, crossing as often, surrounds it.
    runStart = 0;
    // Frames cleared as a tone above are no longer active and so break a run here.
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && active[i] && m_frames[i].Crossings > kHissCrossings)
            continue;
        if (i - runStart >= size_t(kHissFrames))
            std::fill(active.begin() + long(runStart), active.begin() + long(i), false);
        // The frame that breaks a run belongs to none, whereas in the tone pass it opens the next
        // one.
        runStart = i + 1;
    }
    TStretches st = Stretches(active, m_frameLength, m_totalSamples);
    m_active = std::move(active);
    m_speechSamples = st.SpeechSamples;
    m_longestSilenceSamples = st.LongestSilenceSamples;
    m_speech = std::move(st.Speech);
}

TVoiceActivity::TStretches TVoiceActivity::Stretches(const std::vector<bool>& active, int frameLength,
                                                     int64_t totalSamples)
{
    const size_t n = active.size();
    TStretches st;
    st.Speech.assign(n, false);
    const auto frameStart = [&](size_t f) { return std::min(totalSamples, int64_t(f) * frameLength); };
    // The last frame ends with the signal, since it may be shorter than the others.
    const auto frameEnd = [&](size_t f) {
        return f + 1 == n ? totalSamples : std::min(totalSamples, int64_t(f + 1) * frameLength);
    };
    int64_t silenceStart = 0;
    size_t i = 0;
    while (i < n) {
        if (!active[i]) {
            ++i;
            continue;
        }
        size_t last = i;
        int count = 0;
        // The difference of indexes is one more than the frames between. Active frames 10 and 56
        // have 45 between them and join; 10 and 57 do not.
        for (size_t j = i; j < n && j - last <= size_t(kBridgeFrames) + 1; ++j)
            if (active[j]) {
                last = j;
                ++count;
            }
        // With too few active frames silenceStart stays where it was, so a click does not split
        // the silence around it.
        if (count >= kOnsetFrames) {
            st.LongestSilenceSamples = std::max(st.LongestSilenceSamples, frameStart(i) - silenceStart);
            st.SpeechSamples += frameEnd(last) - frameStart(i);
            std::fill(st.Speech.begin() + long(i), st.Speech.begin() + long(last + 1), true);
            silenceStart = frameEnd(last);
        }
        i = last + 1;
    }
    // The silence after the last stretch, or the whole signal when there was no speech.
    st.LongestSilenceSamples = std::max(st.LongestSilenceSamples, totalSamples - silenceStart);
    return st;
}
