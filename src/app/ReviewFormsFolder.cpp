#include "ReviewFormsFolder.h"

#include "IniFile.h"

#include <QDir>

QString TReviewFormsFolder::Decide(const QString& configured, const FileLocations& locations,
                                   const QString& installedForms, const QString& sourceForms)
{
    const QString value = configured.trimmed();
    if (value.isEmpty())
        return locations.installed ? installedForms : sourceForms;
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(locations.dataDir + value);
}

QString TReviewFormsFolder::Read(const FileLocations& locations)
{
    const QString section = QString::fromLatin1(kSection);
    const QString key = QString::fromLatin1(kKey);
    QString configured;
    const TIniFile ini(locations.settingsFile);
    if (ini.KeyExists(section, key)) {
        configured = ini.ReadString(section, key, QStringLiteral(""));
    } else if (!locations.systemDefaultsFile.isEmpty()) {
        const TIniFile defaults(locations.systemDefaultsFile);
        if (defaults.KeyExists(section, key))
            configured = defaults.ReadString(section, key, QStringLiteral(""));
    }
    // A build keeps a copy of the example forms beside the program: no path of the tree it was
    // built from goes into the program, so two builds of one tree are alike byte for byte.
    return Decide(configured, locations, QStringLiteral(ZOL_INSTALLED_FORMS), locations.dataDir + QStringLiteral("forms"));
}
