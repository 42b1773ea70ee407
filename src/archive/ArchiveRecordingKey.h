#pragma once

#include "ReviewRecords.h"

#include <QByteArray>

// What ties a recording of the archive to its notes and evaluations: the bytes of its file
// name as the directory gives them, its size in bytes as it is now, and the recording time its
// name carries (none when the name has no readable one). Size 0 when the file cannot be read.
TRecordingKey ArchiveRecordingKey(const QByteArray& nativePath);
