#pragma once

#include <QByteArray>
#include <QString>

// Short WAV recordings for the archive tests: 8000 Hz, 16-bit mono PCM (16000 bytes a second),
// a quiet tone so a player has something to play.
QByteArray MakeWaveBytes(int milliseconds);
// Writes dir + "/" + name; true when written.
bool WriteWave(const QString& dir, const QString& name, int milliseconds);
bool WriteFile(const QString& path, const QByteArray& bytes);

#include <ostream>
// Failing comparisons of names print as text.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
