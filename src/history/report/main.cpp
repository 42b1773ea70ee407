#include "FileLocations.h"
#include "HistorySettingsFile.h"
#include "ReportCommand.h"
#include "Utilities.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

// zol-report: the floor's history without a window, for scheduled reports and administrators.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The files are those of the program beside this one: zol's settings and data folder.
    const QString zol = QFileInfo(ProgramFilePath()).absolutePath() + QStringLiteral("/zol");
    const FileLocations locations = FileLocations::Decide(zol, ConfiguredInstallBinDir(), ConfiguredSysconfDir(),
                                                          [](const char* name) { return qEnvironmentVariable(name); });
    QStringList args = app.arguments();
    args.removeFirst();
    return TReportCommand::Run(
        args,
        [&](const QString& settingsFile) {
            return ReadHistorySettingsFile(settingsFile.isEmpty() ? locations.settingsFile : settingsFile,
                                           locations.systemDefaultsFile, locations.dataDir);
        },
        [](const QByteArray& bytes) { fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout); },
        [](const QString& text) { fputs(text.toLocal8Bit().constData(), stderr); });
}
