#pragma once

#include "HistorySettings.h"

// The [History] settings as the program reads them: the user's settings file first, then the
// administrator's defaults; a relative database file lies in dataDir.
THistorySettings ReadHistorySettingsFile(const QString& settingsFile, const QString& defaultsFile,
                                         const QString& dataDir);
