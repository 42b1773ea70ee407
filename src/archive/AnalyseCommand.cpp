#include "AnalyseCommand.h"

#include "AudioSource.h"
#include "RecordingAnalysis.h"

#include <QFile>
#include <cmath>

namespace {

QString Number(double v, int decimals)
{
    if (std::isinf(v))
        return v < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    // A peak of 32767 is -0.0003 dBFS: printed as 0.0, never as "-0.0".
    const double scale = std::pow(10.0, decimals);
    double rounded = std::round(v * scale) / scale;
    if (rounded == 0)
        rounded = 0;
    return QString::number(rounded, 'f', decimals);
}

// A name with a comma, a quote or a line break in it stays one field.
QString CsvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

int AnalyseFiles(const QStringList& files, QTextStream& out, QTextStream& err)
{
    int code = 0;
    out << "file,seconds,speech_share,longest_silence,loudness_lufs,peak_dbfs,clipped_share\n";
    for (const QString& file : files) {
        std::unique_ptr<TAudioSource> source = audio::Open(QFile::encodeName(file));
        const std::optional<TRecordingFigures> figures = source ? analysis::Analyse(*source) : std::nullopt;
        if (!figures) {
            err << "analyse: cannot read " << file << "\n";
            err.flush();
            code = 2;
            continue;
        }
        const TRecordingFigures& f = *figures;
        out << CsvField(file) << ',' << Number(f.Seconds, 3) << ',' << Number(f.SpeechShare, 4) << ','
            << Number(f.LongestSilence, 2) << ',' << Number(f.LoudnessLufs, 1) << ',' << Number(f.PeakDbfs, 1) << ','
            << Number(f.ClippedShare, 6) << "\n";
        out.flush();
    }
    return code;
}
