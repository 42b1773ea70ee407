/*
 * Runs AnalyseFiles over a readable, a missing and a silent recording, and checks the CSV text,
 * the error text and the return code. The WAV files are made in a temporary directory from
 * computed samples, so the expected figures can be worked out by hand.
 */
#include "AnalyseCommand.h"
#include "AnalysisMaterial.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(AnalyseCommand, ARowPerFileAndExit2ForOneItCannotRead)
{
    QTemporaryDir dir;
    // 4 s at 8 kHz: 2 s of a 1 kHz sine at -20 dBFS (-23 LUFS), then 2 s of silence, with 80
    // samples at full scale.
    std::vector<int16_t> s(32000, 0);
    for (int i = 0; i < 16000; ++i)
        s[size_t(i)] = int16_t(std::lround(3276.7 * std::sin(2 * M_PI * 1000 * i / 8000.0)));
    // Overwrites samples 8000 to 8079, inside the tone, so the file's length stays the same.
    for (int i = 0; i < 80; ++i)
        s[size_t(8000 + i)] = 32767;
    // The comma in the name forces the CSV field to be quoted.
    const QString good = dir.filePath(QStringLiteral("a,b.wav"));
    {
        // The inner scope closes the file, so its data is written out before the analysis opens
        // it.
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(TAnalysisMaterial::WaveBytes(s, 8000, 1));
    }
    const QString silent = dir.filePath(QStringLiteral("silent.wav"));
    {
        QFile f(silent);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(TAnalysisMaterial::WaveBytes(std::vector<int16_t>(8000, 0), 8000, 1));
    }
    const QString missing = dir.filePath(QStringLiteral("missing.wav"));
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    EXPECT_EQ(AnalyseFiles({good, missing, silent}, out, err), 2);
    // QTextStream buffers; without the flush the string could still lack text.
    out.flush();
    err.flush();
    const QStringList lines = outText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header and two rows: the missing file gets no row, yet the silent one after it is still
    // handled.
    ASSERT_EQ(lines.size(), 3) << outText.toStdString();
    EXPECT_EQ(lines[0],
              QStringLiteral("file,seconds,speech_share,longest_silence,loudness_lufs,peak_dbfs,clipped_share"));
    EXPECT_TRUE(lines[1].startsWith(QLatin1Char('"') + good + QStringLiteral("\",4.000,"))) << lines[1].toStdString();
    // Skips the name with its two quotes and the comma, 3 characters more than the name, so
    // cells[0] is the seconds.
    const QStringList cells = lines[1].mid(good.size() + 3).split(QLatin1Char(','));
    ASSERT_EQ(cells.size(), 6);
    // A steady tone is no speech: the whole file is one silence.
    EXPECT_EQ(cells[1].toDouble(), 0.0);
    EXPECT_NEAR(cells[2].toDouble(), 4.0, 0.2);
    EXPECT_NEAR(cells[3].toDouble(), -23.0, 1.0);
    EXPECT_EQ(cells[4], QStringLiteral("0.0"));
    EXPECT_EQ(cells[5], QStringLiteral("0.002500")); // 80 of 32000
    EXPECT_EQ(lines[2], silent + QStringLiteral(",1.000,0.0000,1.00,-inf,-inf,0.000000"));
    EXPECT_TRUE(errText.contains(missing)) << errText.toStdString();

    QString none;
    QTextStream o2(&none), e2(&none);
    EXPECT_EQ(AnalyseFiles({silent}, o2, e2), 0);
}

} // namespace
