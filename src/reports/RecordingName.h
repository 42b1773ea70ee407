#pragma once

#include <QByteArray>
#include <QString>

// A recording's file name as the reports show and print it. The name is bytes the recorder chose:
// UTF-8 when they are, else the system's own code page (Windows-1251), as zol-report reads them.
// Characters that would change how the text around them is laid out or read (control
// characters, line breaks, bidirectional overrides and isolates, other invisible format
// characters) are shown as U+FFFD, so a name can neither break a table's line nor pass for
// another; a name longer than kMaxShown characters is cut with "…".
namespace RecordingName {

constexpr int kMaxShown = 160;

QString Shown(const QByteArray& bytes);

} // namespace RecordingName
