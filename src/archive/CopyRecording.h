#pragma once

#include <QByteArray>

struct TWorkControl;

struct TCopyResult
{
    bool Copied = false;
    int ErrorCode = 0;  // errno of the failure
    QByteArray Target;  // the full path written, when copied
};

// Copies one recording into targetDir under its own name, or, when that name is taken, under
// "name (2).wav", "name (3).wav" and so on: nothing that exists is ever overwritten. Only a
// regular file is copied (a FIFO is never waited for); a copy that fails midway is removed.
TCopyResult CopyRecording(const QByteArray& sourcePath, const QByteArray& targetDir, const TWorkControl* control = nullptr);
