#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// Labelled recordings for the analysis: speech spoken by espeak-ng (trimmed of its own leading
// and trailing silence), silence, noise and tones made by sox at known levels, all at one rate,
// 16-bit mono, joined in memory with every sample's truth (speech or not) kept beside it.
class TAnalysisMaterial
{
public:
    explicit TAnalysisMaterial(int rate = 8000);

    // Empty when espeak-ng and sox are there; otherwise what is missing.
    static QString MissingTools();

    // Each returns false (and sets Error) when the tool failed.
    bool Speech(const QString& text, double gainDb = 0);
    void Silence(double seconds);
    // sox's synth: "whitenoise", "pinknoise", "sine 425" and so on, at a peak level in dBFS.
    bool Synth(const QString& what, double seconds, double dbfs);

    // White noise of this RMS level over everything so far (the truth stays as it is).
    void AddNoise(double rmsDbfs, uint32_t seed = 1);

    const std::vector<int16_t>& Samples() const { return m_samples; }
    const std::vector<bool>& Truth() const { return m_truth; }
    int Rate() const { return m_rate; }
    double SpeechSeconds() const;
    // The longest run of samples that are no speech, in seconds.
    double LongestSilence() const;
    QString Error() const { return m_error; }

    // A 16-bit PCM WAV file of the samples (or of any samples at this rate and channel count).
    bool WriteWave(const QString& path) const;
    static QByteArray WaveBytes(const std::vector<int16_t>& interleaved, int rate, int channels);

private:
    bool RunSox(const QStringList& args, const QString& out);
    bool Append(const QString& wavPath, bool speech, double gainDb = 0);

    int m_rate;
    std::vector<int16_t> m_samples;
    std::vector<bool> m_truth;
    QString m_error;
    int m_counter = 0;
};
