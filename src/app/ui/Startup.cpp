#include "Startup.h"

#include "BLK.h"
#include "Utilities.h"
#include "Version.h"
#include "fmMain.h"
#include "uExchange.h"
#include "uTranslatorStrings.h"

void InitializeUnits()
{
    // Built-in texts only: the language file is applied by the entry, after every unit that
    // copies texts at initialisation has taken the built-in ones.
    InitMessageTable();
    InitializeUtilities();
    InitializeVersion();
    CreateBLK([](const QByteArray& packet) { SendToServerText(packet); });
    InitializeMainFormUnit();
}

void FinalizeUnits()
{
    CloseLanguageFile();
    DestroyBLK();
}
