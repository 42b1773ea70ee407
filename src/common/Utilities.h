#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <mutex>

// Packed program versions: major in bits 24-31, minor in bits 8-23, build in bits 0-7.
QString VersionToText(uint32_t version);
// "major.minor.build"; each part is trimmed and an unreadable part counts as 0; a fourth part is
// ignored. A minor above 65535 or a build above 255 spills into the next field, as the server
// expects of the packed form.
uint32_t ParseVersion(QStringView text);

// The running program's file: its full path, its directory (with a trailing '/') and its name.
// Settings, language file and logs are derived from these. Tests point them at a scratch
// directory with SetProgramFilePath; an empty path goes back to the real executable.
QString ProgramFilePath();
QString ProgramDir();
QString ProgramFileName();
void SetProgramFilePath(const QString& path);
// The program's path with an extension appended: the executable has none of its own, so
// "/opt/zol/zol" gives "/opt/zol/zol.lng".
QString ProgramPathWith(const QString& extension);

// Guards the server information block and the status line's clock text, which the server link
// and the status timer share.
std::recursive_mutex& ServerInfoLock();

// Fills the program path from the executable and creates the lock; part of the units'
// start-up order, before the first window exists.
void InitializeUtilities();
