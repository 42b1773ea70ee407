#pragma once

#include "FileLocations.h"

#include <QString>

// The folder of evaluation forms, [Review] Forms in zol.ini (the user's file first, then the
// administrator's defaults). A relative folder lies in the data folder. Without one: the example
// forms the package installs, or the copy of them beside the program when it runs from its build.
struct TReviewFormsFolder
{
    static constexpr const char* kSection = "Review";
    static constexpr const char* kKey = "Forms";

    static QString Decide(const QString& configured, const FileLocations& locations, const QString& installedForms,
                          const QString& sourceForms);
    // The program's own: its settings files and the folders this build knows.
    static QString Read(const FileLocations& locations);
};
