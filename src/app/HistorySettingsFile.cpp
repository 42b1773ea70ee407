#include "HistorySettingsFile.h"

#include "IniFile.h"

THistorySettings ReadHistorySettingsFile(const QString& settingsFile, const QString& defaultsFile,
                                         const QString& dataDir)
{
    const TIniFile ini(settingsFile);
    const TIniFile defaults(defaultsFile);
    const QString section = QString::fromLatin1(THistorySettings::kSection);
    return THistorySettings::Read(
        [&](const QString& key) {
            if (ini.KeyExists(section, key))
                return ini.ReadString(section, key, QStringLiteral(""));
            if (!defaultsFile.isEmpty() && defaults.KeyExists(section, key))
                return defaults.ReadString(section, key, QStringLiteral(""));
            return QString();
        },
        dataDir);
}
