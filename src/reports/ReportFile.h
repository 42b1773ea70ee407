#pragma once

#include <QString>
#include <functional>

// Saving an export: an existing file is replaced only when the user says so (asked through the
// prompt, which tests answer themselves), and only once the new file is complete, so a failed
// or cancelled export never leaves the old one damaged. The file is the user's alone: reports
// hold personal data.
namespace ReportFile {

enum class Status { Written, Declined, Failed };
struct Result
{
    Status State = Status::Failed;
    QString Error;
};

using OverwritePrompt = std::function<bool(const QString& path)>;
// Writes the complete file at the path it is given and returns the reason of a failure, or "".
using Writer = std::function<QString(const QString& path)>;

Result Save(const QString& path, const OverwritePrompt& mayReplace, const Writer& write);

} // namespace ReportFile
