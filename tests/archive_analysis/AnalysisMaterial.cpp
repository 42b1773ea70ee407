/*
 * Builds test audio whose speech and non-speech stretches are known sample by sample. Speech and
 * Synth run external programs that write numbered WAV files into one scratch directory, then
 * Append reads each file back into memory with one label for the whole clip. m_samples and m_truth
 * grow together and keep equal length, so an index means the same moment in both. AddNoise changes
 * what has been added so far, so it belongs after the clips it should cover.
 */
#include "AnalysisMaterial.h"

#include "AudioSource.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <random>

namespace {
QTemporaryDir& Scratch()
{
    // Created at the first call, shared by every object in the process and removed at exit. Names
    // may repeat between objects, since each counts from 1, but Append has copied a clip into
    // memory before its caller returns.
    static QTemporaryDir dir;
    return dir;
}
void Put32(QByteArray& b, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
void Put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
bool Run(const QString& program, const QStringList& args, QString* error)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 60 s. The exit code means something only after a normal exit, so that is
    // checked first.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + ": " + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}
} // namespace

TAnalysisMaterial::TAnalysisMaterial(int rate) : m_rate(rate) {}

QString TAnalysisMaterial::MissingTools()
{
    QStringList missing;
    for (const char* tool : {"espeak-ng", "sox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            missing << QString::fromLatin1(tool);
    return missing.join(QLatin1Char(' '));
}

bool TAnalysisMaterial::Speech(const QString& text, double gainDb)
{
    const QString raw = Scratch().filePath(QStringLiteral("speech%1.wav").arg(++m_counter));
    if (!Run(QStringLiteral("espeak-ng"), {"-v", "ru", "-s", "150", "-w", raw, text}, &m_error))
        return false;
    // espeak-ng starts and ends with a little silence of its own: trimmed, so that all of the
    // clip is speech by label.
    const QString out = raw + QStringLiteral(".8k.wav");
    // sox's silence effect trims from the front, hence the reversal to trim the end and the second
    // one to restore the order. Pauses between words stay and count as speech.
    if (!Run(QStringLiteral("sox"),
             {raw, "-r", QString::number(m_rate), "-b", "16", "-c", "1", out, "silence", "1", "0.01", "1%", "reverse",
              "silence", "1", "0.01", "1%", "reverse"},
             &m_error))
        return false;
    return Append(out, true, gainDb);
}

void TAnalysisMaterial::Silence(double seconds)
{
    // Rounds to the nearest sample, so a product that lands just under a whole number does not
    // lose one: 3.2 s at 8000 is 25600.
    const size_t n = size_t(seconds * m_rate + 0.5);
    m_samples.insert(m_samples.end(), n, 0);
    m_truth.insert(m_truth.end(), n, false);
}

bool TAnalysisMaterial::Synth(const QString& what, double seconds, double dbfs)
{
    const QString out = Scratch().filePath(QStringLiteral("synth%1.wav").arg(++m_counter));
    QStringList args{"-n", "-r",    QString::number(m_rate), "-b", "16", "-c", "1",
                     out,  "synth", QString::number(seconds)};
    // No shell splits the arguments, so "sine 425" has to become two of them here. The vol effect
    // follows synth and scales its output.
    args += what.split(QLatin1Char(' '));
    args += {"vol", QString::number(dbfs) + "dB"};
    return RunSox(args, out) && Append(out, false);
}

bool TAnalysisMaterial::RunSox(const QStringList& args, const QString&)
{
    return Run(QStringLiteral("sox"), args, &m_error);
}

bool TAnalysisMaterial::Append(const QString& wavPath, bool speech, double gainDb)
{
    auto source = audio::OpenWave(QFile::encodeName(wavPath));
    // Another rate would make the sample counts stand for the wrong times, and a second channel
    // would break the one label per sample.
    if (!source || source->Channels() != 1 || source->SampleRate() != m_rate) {
        m_error = QStringLiteral("cannot read ") + wavPath;
        return false;
    }
    std::vector<int16_t> buffer(size_t(source->Frames()));
    const int64_t got = source->Read(buffer.data(), source->Frames());
    // A short read keeps what arrived, and a negative result counts as nothing.
    buffer.resize(size_t(std::max<int64_t>(0, got)));
    // Decibels to an amplitude factor: -20 gives 0.1, 0 gives 1. The clamp below keeps a loud
    // sample from wrapping round to the opposite sign.
    const double gain = std::pow(10.0, gainDb / 20);
    for (int16_t& v : buffer)
        v = int16_t(std::clamp(std::lround(v * gain), -32768L, 32767L));
    m_samples.insert(m_samples.end(), buffer.begin(), buffer.end());
    m_truth.insert(m_truth.end(), buffer.size(), speech);
    return true;
}

void TAnalysisMaterial::AddNoise(double rmsDbfs, uint32_t seed)
{
    std::mt19937 random(seed);
    // For noise with zero mean the RMS is the standard deviation: -40 dBFS gives 327.68.
    std::normal_distribution<double> normal(0.0, 32768.0 * std::pow(10.0, rmsDbfs / 20));
    for (int16_t& v : m_samples)
        v = int16_t(std::clamp(std::lround(v + normal(random)), -32768L, 32767L));
}

double TAnalysisMaterial::SpeechSeconds() const
{
    size_t n = 0;
    for (bool t : m_truth)
        n += t;
    return double(n) / m_rate;
}

double TAnalysisMaterial::LongestSilence() const
{
    size_t longest = 0, run = 0;
    for (bool t : m_truth) {
        // Tones and hiss extend the run as well: 1 s of silence, 1 s of hiss and 1 s of silence
        // make 3 s.
        run = t ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return double(longest) / m_rate;
}

QByteArray TAnalysisMaterial::WaveBytes(const std::vector<int16_t>& interleaved, int rate, int channels)
{
    const quint32 dataBytes = quint32(interleaved.size() * 2);
    QByteArray b;
    b.append("RIFF");
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36.
    Put32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    Put32(b, 16);
    Put16(b, 1);
    Put16(b, quint16(channels));
    Put32(b, quint32(rate));
    Put32(b, quint32(rate * channels * 2));
    Put16(b, quint16(channels * 2));
    Put16(b, 16);
    b.append("data");
    Put32(b, dataBytes);
    // Copied in the host's byte order, which is the one WAV needs on a little-endian machine.
    b.append(reinterpret_cast<const char*>(interleaved.data()), qsizetype(dataBytes));
    return b;
}

bool TAnalysisMaterial::WriteWave(const QString& path) const
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(WaveBytes(m_samples, m_rate, 1)) >= 0;
}
