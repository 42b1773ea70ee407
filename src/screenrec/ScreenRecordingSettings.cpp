#include "ScreenRecordingSettings.h"

#include "IniText.h"
#include "ScreenRecText.h"
#include "ScreenRecorder.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace {

int Number(const IniText& ini, const char* key, int otherwise, int low, int high)
{
    const std::optional<QString> text = ini.value(u"ScreenRecording", QString::fromLatin1(key));
    bool ok = false;
    const int n = text ? text->trimmed().toInt(&ok) : 0;
    return ok && n >= low && n <= high ? n : otherwise;
}

// A label of the dialog without its colon, for the range message.
QString Label(int n)
{
    QString text = ScreenRecText(n).trimmed();
    if (text.endsWith(u':'))
        text.chop(1);
    return text;
}

QString Clean(const QString& dir)
{
    return QDir::cleanPath(QFileInfo(dir).absoluteFilePath());
}

// The same folder, by the paths' bytes or, where both exist, as the real folders (a link to the
// archive is the archive). A folder inside the archive is not in it: the archive's list does not
// look into subfolders, and the default screens/ lies in the data folder that is the default
// archive.
bool SameFolder(const QString& a, const QString& b)
{
    if (Clean(a) == Clean(b))
        return true;
    const QString realA = QFileInfo(Clean(a)).canonicalFilePath();
    return !realA.isEmpty() && realA == QFileInfo(Clean(b)).canonicalFilePath();
}

} // namespace

TScreenRecordingSettings TScreenRecordingSettings::Read(const IniText& ini)
{
    TScreenRecordingSettings s;
    s.Enabled = Number(ini, "Enabled", 0, 0, 1) == 1;
    s.Links = Number(ini, "Links", kDefaultLinks, 1, kMaxLinks);
    s.Rate = Number(ini, "Rate", TScreenRecorder::kDefaultRate, 1, TScreenRecorder::kMaxRate);
    s.KeepDays = Number(ini, "KeepDays", kDefaultKeepDays, 0, kMaxKeepDays);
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

QString ScreenRecordingSettingsProblem(const TScreenRecordingSettings& s, const QString& directory,
                                       const QString& archiveDirectory)
{
    const auto range = [](int label, int low, int high) {
        return ScreenRecText(457).arg(Label(label)).arg(low).arg(high);
    };
    if (s.Rate < 1 || s.Rate > TScreenRecorder::kMaxRate)
        return range(454, 1, TScreenRecorder::kMaxRate);
    if (s.Links < 1 || s.Links > TScreenRecordingSettings::kMaxLinks)
        return range(455, 1, TScreenRecordingSettings::kMaxLinks);
    if (s.KeepDays < 0 || s.KeepDays > TScreenRecordingSettings::kMaxKeepDays)
        return range(456, 0, TScreenRecordingSettings::kMaxKeepDays);
    if (!s.Enabled)
        return QString();
    const QString shown = QDir::toNativeSeparators(directory);
    if (!archiveDirectory.isEmpty() && SameFolder(directory, archiveDirectory))
        return ScreenRecText(460).arg(shown);
    // The folder, or the nearest of its parents that exists, must take a new entry.
    QFileInfo at(Clean(directory));
    if (at.exists() && !at.isDir())
        return ScreenRecText(458).arg(shown);
    while (!at.exists() && !at.isRoot() && at.absoluteFilePath() != at.absolutePath())
        at = QFileInfo(at.absolutePath());
    if (!at.isDir())
        return ScreenRecText(458).arg(QDir::toNativeSeparators(at.absoluteFilePath()));
    if (::access(QFile::encodeName(at.absoluteFilePath()).constData(), W_OK | X_OK) != 0)
        return ScreenRecText(459).arg(shown);
    return QString();
}
