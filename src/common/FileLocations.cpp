#include "FileLocations.h"

#include "Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString withSlash(QString dir)
{
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

// An XDG base directory: the variable when it holds an absolute path (a relative one must be
// ignored), else the given folder under the home directory.
QString baseDirectory(const FileLocations::Environment& environment, const char* variable, const char* underHome)
{
    const QString value = environment(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return withSlash(QDir::cleanPath(value));
    QString home = environment("HOME");
    if (home.isEmpty())
        home = QDir::homePath();
    return withSlash(QDir::cleanPath(home + u'/' + QLatin1String(underHome)));
}

} // namespace

FileLocations FileLocations::Decide(const QString& programFilePath, const QString& installBinDir,
                                    const QString& sysconfDir, const Environment& environment)
{
    const QFileInfo program(programFilePath);
    const QString name = program.fileName();
    const QString programDir = withSlash(program.absolutePath());

    FileLocations l;
    l.installed = !installBinDir.isEmpty() && QDir::isAbsolutePath(installBinDir) &&
                  QDir::cleanPath(program.absolutePath()) == QDir::cleanPath(installBinDir);
    if (!l.installed) {
        l.settingsFile = programDir + name + QStringLiteral(".ini");
        l.languageFile = programDir + name + QStringLiteral(".lng");
        l.logDir = programDir;
        l.dataDir = programDir;
        return l;
    }
    const QString folder = QLatin1String(kFolderName) + u'/';
    const QString config = baseDirectory(environment, "XDG_CONFIG_HOME", ".config") + folder;
    l.settingsFile = config + name + QStringLiteral(".ini");
    l.languageFile = config + name + QStringLiteral(".lng");
    l.logDir = baseDirectory(environment, "XDG_STATE_HOME", ".local/state") + folder;
    l.dataDir = baseDirectory(environment, "XDG_DATA_HOME", ".local/share") + folder;
    if (!sysconfDir.isEmpty())
        l.systemDefaultsFile = withSlash(QDir::cleanPath(sysconfDir)) + folder + name + QStringLiteral(".ini");
    return l;
}

bool FileLocations::CreateUserFolders() const
{
    if (!installed)
        return true;
    // Private to the user, as the XDG rules ask of folders they create.
    const auto make = [](const QString& dir) {
        if (QFileInfo(dir).isDir())
            return true;
        if (!QDir().mkpath(dir))
            return false;
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return true;
    };
    const bool config = make(QFileInfo(settingsFile).absolutePath());
    const bool data = make(dataDir);
    return config && data;
}

QString ConfiguredInstallBinDir()
{
#ifdef ZOL_INSTALL_BINDIR
    return QStringLiteral(ZOL_INSTALL_BINDIR);
#else
    return QString();
#endif
}

QString ConfiguredSysconfDir()
{
#ifdef ZOL_INSTALL_SYSCONFDIR
    return QStringLiteral(ZOL_INSTALL_SYSCONFDIR);
#else
    return QString();
#endif
}

FileLocations ProgramLocations()
{
    return FileLocations::Decide(ProgramFilePath(), ConfiguredInstallBinDir(), ConfiguredSysconfDir(),
                                 [](const char* name) { return qEnvironmentVariable(name); });
}

QString ResolveArchiveDirectory(const QString& configured, const FileLocations& locations)
{
    if (configured.isEmpty())
        return locations.dataDir;
    if (QDir::isRelativePath(configured))
        return withSlash(locations.dataDir + configured);
    return withSlash(configured);
}
