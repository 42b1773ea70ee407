#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Deletes the screen files of a directory that started more than keepDays days before now (by
// the start in their names; other files are never touched), except those in use. Each deletion
// is reported with the file's name; the names of the files deleted are returned.
QStringList PurgeScreenFiles(const QString& directory, int keepDays, int64_t nowUtcMs, const QStringList& inUse,
                             const std::function<void(const QString& fileName)>& deleted);
