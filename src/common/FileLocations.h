#pragma once

#include <QString>
#include <functional>

// Where the program keeps the files it writes and reads at run time: the settings file, the
// language file, the log directory and the base of a relative archive directory.
//
// Run from a build folder or a folder it was copied to, the program keeps them all beside its
// own file, as it always has. Installed by the packages, the program file lies in the system's
// program directory, which a user cannot write; then the files follow the user's folders of the
// XDG base directory rules, and an administrator's file in the system configuration directory
// gives the defaults.
//
// "Installed" means: the program file lies in the directory the build was configured to install
// programs into (CMAKE_INSTALL_FULL_BINDIR, /usr/bin for the packages). A build tree never is
// that directory, so tests, scripts/run and a copied folder keep the files beside the program.
struct FileLocations
{
    // The name of the program's folder under each of the user's folders and under the system
    // configuration directory.
    static constexpr const char* kFolderName = "zol";

    bool installed = false;
    QString settingsFile;       // <name>.ini
    QString languageFile;       // <name>.lng
    QString logDir;             // holds the "Logs/" tree; ends with '/'
    QString dataDir;            // a relative archive directory lies under it; ends with '/'
    QString systemDefaultsFile; // the administrator's defaults; empty when not installed

    // Looks up an environment variable; an unset one gives an empty text.
    using Environment = std::function<QString(const char* name)>;

    static FileLocations Decide(const QString& programFilePath, const QString& installBinDir, const QString& sysconfDir,
                                const Environment& environment);

    // The user's folders that must exist before the program writes there: the settings folder
    // and the data folder (the log makes its own directories). Nothing when not installed.
    // False when one of them could not be made.
    bool CreateUserFolders() const;
};

// Makes dir with every missing parent, each created one private to the user (mode 0700, as the
// XDG rules ask of folders a program creates); with tighten, dir itself is made 0700 too when it
// existed already. False when it could not be made.
bool MakePrivateDirectory(const QString& dir, bool tighten = false);

// The directories this build installs to, as configured.
QString ConfiguredInstallBinDir();
QString ConfiguredSysconfDir();

// The locations of the running program (its file as ProgramFilePath gives it, the configured
// install directories and the process environment).
FileLocations ProgramLocations();

// The archive directory that a configured value names: an empty value is the data folder itself,
// a relative one lies under it; the result ends with '/'.
QString ResolveArchiveDirectory(const QString& configured, const FileLocations& locations = ProgramLocations());
