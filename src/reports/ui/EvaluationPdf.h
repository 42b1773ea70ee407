#pragma once

#include "EvaluationSheet.h"

#include <vector>

// The sheet of one evaluation as an A4 portrait PDF, its lines top to bottom over as many pages
// as they need (a line is never split between two). Returns an empty text on success, else the
// reason.
namespace EvaluationPdf {

QString Write(const QString& path, const std::vector<TSheetLine>& lines);

} // namespace EvaluationPdf
