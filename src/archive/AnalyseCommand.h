#pragma once

#include <QStringList>
#include <QTextStream>

// The report tool's "analyse FILE…": one CSV row of figures per file, after a header row
//   file,seconds,speech_share,longest_silence,loudness_lufs,peak_dbfs,clipped_share
// (shares as fractions from 0 to 1, times in seconds, levels "-inf" for digital silence). A file
// that cannot be read gets a message on `err` and no row; the others are still printed. Returns
// 0, or 2 when some file could not be read.
int AnalyseFiles(const QStringList& files, QTextStream& out, QTextStream& err);
