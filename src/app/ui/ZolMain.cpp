#include "ZolMain.h"

#include "ActiveRMTs.h"
#include "FontUtils.h"
#include "Startup.h"
#include "Utf8Locale.h"
#include "ZolProgram.h"

#include <QApplication>

int ZolMain(int argc, char** argv, const std::function<void()>& beforeStart)
{
    // The workstation list lives from before the first unit to after the last window.
    TActiveRMTsScope activeRMTs;
    EnsureUtf8Locale();
    InitializeUnits();
    QApplication app(argc, argv);
    InstallFontSubstitutes();
    if (beforeStart)
        beforeStart();
    {
        TProgram program;
        program.Execute();
        // The units go first; the windows are destroyed after them, the main window last.
        FinalizeUnits();
    }
    return 0;
}
