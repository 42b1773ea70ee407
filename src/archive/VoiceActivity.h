#pragma once

#include <cstdint>
#include <vector>

// A voice activity detector on 10 ms frames of a mono signal, from each frame's energy and zero
// crossings. A frame is active when it stands clearly above both an absolute floor and the
// running noise floor; runs whose energy and crossings stay steady for kToneFrames frames are
// tones (dial and busy tones, hum), never speech; so are runs of kHissFrames active frames that
// all cross zero as often as noise does (hiss, a burst of line noise). Active frames with at
// most kBridgeFrames frames between them belong to one stretch of speech (the pauses between
// words); a stretch needs kOnsetFrames active frames to count (a click is no speech). Silences are measured between
// stretches, from the last active frame to the next, so the figures carry no hangover.
// The decision is taken at Finish over the frames' features (8 bytes a frame, 2.9 MB an hour).
class TVoiceActivity
{
public:
    static constexpr double kAbsoluteFloorDb = -50; // dBFS of a frame's mean square
    static constexpr double kAboveNoiseDb = 9;
    static constexpr double kNoiseRiseDbPerFrame = 0.05; // 5 dB a second
    static constexpr double kSteadyDb = 1.5;
    static constexpr double kSteadyCrossings = 0.02; // crossings per sample
    static constexpr int kToneFrames = 20;           // 200 ms
    static constexpr double kHissCrossings = 0.3;    // per sample: noise, or a fricative
    static constexpr int kHissFrames = 35;           // longer than any fricative
    static constexpr int kBridgeFrames = 45;         // 450 ms
    static constexpr int kOnsetFrames = 3;

    // Frames of rate / 100 samples (at least one).
    explicit TVoiceActivity(int sampleRate);

    int FrameLength() const { return m_frameLength; }
    // Samples of the mono signal in portions of any size.
    void Add(const int16_t* samples, int64_t count);
    // Ends the signal (a partial last frame is a frame of its own) and decides.
    void Finish();

    double SpeechSeconds() const { return double(m_speechSamples) / m_rate; }
    double LongestSilenceSeconds() const { return double(m_longestSilenceSamples) / m_rate; }
    double TotalSeconds() const { return double(m_totalSamples) / m_rate; }
    // After Finish, per frame: true where the frame lies within a stretch of speech.
    const std::vector<bool>& SpeechFrames() const { return m_speech; }

    // After Finish, per frame: the frame's own decision, before frames are joined into stretches.
    const std::vector<bool>& RawFrames() const { return m_active; }

    // The stretches over any frame decisions (the raw decisions of another detector too).
    struct TStretches
    {
        int64_t SpeechSamples = 0;
        int64_t LongestSilenceSamples = 0;
        std::vector<bool> Speech;
    };
    static TStretches Stretches(const std::vector<bool>& active, int frameLength, int64_t totalSamples);

private:
    struct TFrame
    {
        float Db;
        float Crossings; // per sample
    };
    void EndFrame();

    int m_rate;
    int m_frameLength;
    int m_filled = 0;
    double m_energy = 0;
    int m_crossings = 0;
    bool m_lastNegative = false;
    int m_lastLength = 0;
    std::vector<TFrame> m_frames;
    int64_t m_totalSamples = 0;
    int64_t m_speechSamples = 0;
    int64_t m_longestSilenceSamples = 0;
    std::vector<bool> m_active;
    std::vector<bool> m_speech;
};
