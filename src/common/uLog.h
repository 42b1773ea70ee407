#pragma once

#include <QString>

// The program-wide diagnostic log. Returns false when there is no log or the write failed.
// Safe from any thread.
bool LogMessage(const QString& text, const QString& prefix = QString());
