/*
 * Builds small WAV files in memory, header first and then a 440 Hz tone, and writes them to disk.
 */
#include "WaveTestFiles.h"

#include <QFile>
#include <cmath>

namespace {
// Low byte first, as RIFF requires, whatever the byte order of the host: 16000 (0x3E80) becomes 80
// 3E 00 00.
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
} // namespace

QByteArray MakeWaveBytes(int milliseconds)
{
    // 8000 samples a second are 8 per millisecond: 4000 ms give 32000 samples and 64000 data
    // bytes.
    const quint32 samples = quint32(8 * milliseconds);
    const quint32 dataBytes = samples * 2;
    QByteArray b;
    b.append("RIFF");
    // The RIFF size leaves out its own 8-byte chunk header: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36.
    Put32(b, 36 + dataBytes);
    b.append("WAVEfmt ");
    Put32(b, 16);
    Put16(b, 1);     // PCM
    Put16(b, 1);     // mono
    Put32(b, 8000);  // samples per second
    Put32(b, 16000); // bytes per second
    Put16(b, 2);     // block align
    Put16(b, 16);    // bits per sample
    b.append("data");
    Put32(b, dataBytes);
    for (quint32 i = 0; i < samples; ++i)
        Put16(b, quint16(qint16(800 * std::sin(i * 2 * M_PI * 440 / 8000))));
    return b;
}

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A short write also counts as failure.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool WriteWave(const QString& dir, const QString& name, int milliseconds)
{
    return WriteFile(dir + u'/' + name, MakeWaveBytes(milliseconds));
}
