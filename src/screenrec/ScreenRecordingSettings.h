#pragma once

#include <QString>

class IniText;

// [ScreenRecording] of the settings file.
struct TScreenRecordingSettings
{
    static constexpr int kDefaultLinks = 16;
    static constexpr int kDefaultKeepDays = 30;
    static constexpr const char* kDefaultDirectory = "screens/";
    static constexpr int kMaxLinks = 1000;
    static constexpr int kMaxKeepDays = 100000;

    bool Enabled = false;                                       // screens are personal data: the site decides
    QString Directory = QString::fromLatin1(kDefaultDirectory); // relative: under the data folder
    int Links = kDefaultLinks;                                  // recordings at once, at least 1
    int Rate = 2;                                               // pictures a second, 1 .. 5
    int KeepDays = kDefaultKeepDays;                            // 0: screen files are never deleted

    // The values of the section, each out of range or unreadable one at its default.
    static TScreenRecordingSettings Read(const IniText& ini);
};

// The screen files' directory that the setting names: relative to dataDir (which ends with '/'),
// the result ends with '/'.
QString ResolveScreenDirectory(const QString& configured, const QString& dataDir);

// Why these settings cannot be taken, as the parameters dialog tells it; empty when they can.
// directory: the resolved screen folder; archiveDirectory: the recordings' archive (the
// recorder's, never the screen folder itself; empty when none is known). The folder is checked
// only while recording is on: a folder that is not there yet is fine when it can be made.
QString ScreenRecordingSettingsProblem(const TScreenRecordingSettings& settings, const QString& directory,
                                       const QString& archiveDirectory);
