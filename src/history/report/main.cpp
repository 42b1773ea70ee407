#include "AnalyseCommand.h"
#include "FileLocations.h"
#include "HistorySettingsFile.h"
#include "ReportCommand.h"
#include "Utilities.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>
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
    // "analyse FILE…" reads recordings, not the history: no settings, no database.
    if (!args.isEmpty() && args.first() == QLatin1String("analyse")) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (args.size() < 2) {
            err << "zol-report: analyse needs files\n" << TReportCommand::Usage();
            return TReportCommand::kBadUse;
        }
        return AnalyseFiles(args.mid(1), out, err);
    }
    return TReportCommand::Run(
        args,
        [&](const QString& settingsFile) {
            return ReadHistorySettingsFile(settingsFile.isEmpty() ? locations.settingsFile : settingsFile,
                                           locations.systemDefaultsFile, locations.dataDir);
        },
        [](const QByteArray& bytes) { fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout); },
        [](const QString& text) { fputs(text.toLocal8Bit().constData(), stderr); });
}
