#include "ScreenRecordingSettings.h"

#include "IniText.h"
#include "ScreenRecorder.h"

#include <QDir>

namespace {

int Number(const IniText& ini, const char* key, int otherwise, int low, int high)
{
    const std::optional<QString> text = ini.value(u"ScreenRecording", QString::fromLatin1(key));
    bool ok = false;
    const int n = text ? text->trimmed().toInt(&ok) : 0;
    return ok && n >= low && n <= high ? n : otherwise;
}

} // namespace

TScreenRecordingSettings TScreenRecordingSettings::Read(const IniText& ini)
{
    TScreenRecordingSettings s;
    s.Enabled = Number(ini, "Enabled", 0, 0, 1) == 1;
    s.Links = Number(ini, "Links", kDefaultLinks, 1, 1000);
    s.Rate = Number(ini, "Rate", TScreenRecorder::kDefaultRate, 1, TScreenRecorder::kMaxRate);
    s.KeepDays = Number(ini, "KeepDays", kDefaultKeepDays, 0, 100000);
    if (const std::optional<QString> dir = ini.value(u"ScreenRecording", u"Directory");
        dir && !dir->trimmed().isEmpty())
        s.Directory = dir->trimmed();
    return s;
}

QString ResolveScreenDirectory(const QString& configured, const QString& dataDir)
{
    QString dir = configured.isEmpty() ? QString::fromLatin1(TScreenRecordingSettings::kDefaultDirectory) : configured;
    if (QDir::isRelativePath(dir))
        dir = dataDir + dir;
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}
