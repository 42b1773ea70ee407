/*
 * Decides where the settings, language, log and data files live, and creates the private folders
 * for them. Decide works only from its arguments and the lookup it is given, apart from the home
 * directory fallback; ProgramLocations feeds it the real program path, build settings and
 * environment. CreateUserFolders then acts on the result, and ResolveArchiveDirectory places a
 * configured archive directory relative to the data folder.
 */
#include "FileLocations.h"

#include "Utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Paths here are built by plain concatenation, so every directory needs its closing slash; the
// root "/" stays as it is.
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
    // HOME is taken from the same lookup as the variable, so a caller that supplies its own
    // environment also controls the fallback folder.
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
    // Cleaning both sides makes "/usr/bin/" and "/usr/bin" equal. An empty or relative install
    // directory never counts as installed.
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
    // With HOME=/home/u and XDG_CONFIG_HOME unset, this gives /home/u/.config/zol/, and a program
    // named prog gets prog.ini in it.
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
    // Both calls run before the results are combined, so a failure on the settings folder doesn't
    // keep the data folder from being made.
    const bool config = MakePrivateDirectory(QFileInfo(settingsFile).absolutePath());
    const bool data = MakePrivateDirectory(dataDir);
    return config && data;
}

bool MakePrivateDirectory(const QString& dir, bool tighten)
{
    const QString clean = QDir::cleanPath(dir);
    if (clean.isEmpty())
        return false;
    // From the deepest existing folder down, each missing one made here.
    QStringList missing;
    QString at = clean;
    // For /home/u/.config/zol with only /home/u present, missing becomes .config, then .config/zol
    // (as full paths), and at stops at /home/u.
    while (!QFileInfo(at).exists()) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        // The parent of the root is the root itself; without this check the loop could run for
        // ever.
        if (parent == at)
            break;
        at = parent;
    }
    // The deepest existing entry may be a plain file, under which nothing can be created.
    if (!QFileInfo(at).isDir())
        return false;
    // Parents come first, since mkdir makes one level at a time. EEXIST is accepted because
    // another process may have made the folder since the check above.
    for (const QString& d : missing) {
        const QByteArray path = QFile::encodeName(d);
        if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
        // The process's umask may have taken more than the group's and others' rights.
        ::chmod(path.constData(), S_IRWXU);
    }
    // An empty list means dir existed before this call; folders made above already have their mode
    // set.
    if (tighten && missing.isEmpty()) {
        struct stat st
        {
        };
        const QByteArray path = QFile::encodeName(clean);
        // Only a folder of this user's own is changed.
        if (::stat(path.constData(), &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & (S_IRWXG | S_IRWXO)))
            ::chmod(path.constData(), S_IRWXU);
    }
    // Checked at the end because EEXIST is also reported when the name is taken by something other
    // than a folder.
    return QFileInfo(clean).isDir();
}

QString ConfiguredInstallBinDir()
{
#ifdef ZOL_INSTALL_BINDIR
    return QStringLiteral(ZOL_INSTALL_BINDIR);
#else
    // Without a configured directory, Decide treats the program as not installed and keeps its
    // files beside it.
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
    // With dataDir "/d/", the value "rec" gives "/d/rec/"; the join relies on dataDir ending in a
    // slash.
    if (QDir::isRelativePath(configured))
        return withSlash(locations.dataDir + configured);
    return withSlash(configured);
}
