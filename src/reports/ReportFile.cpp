/*
 * An allowed path goes through a temporary file in the target's folder, which the writer fills and
 * a rename puts in place. Failures before the rename return with the target untouched.
 */
#include "ReportFile.h"

#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ReportFile {

Result Save(const QString& path, const OverwritePrompt& mayReplace, const Writer& write)
{
    if (path.isEmpty())
        return {Status::Declined, {}};
    const QFileInfo target(path);
    // exists() follows a link to its target, so a link pointing nowhere is caught by isSymLink()
    // alone and still prompts.
    if (target.exists() || target.isSymLink()) {
        if (target.isDir())
            return {Status::Failed, QStringLiteral("is a folder")};
        if (!mayReplace || !mayReplace(path))
            return {Status::Declined, {}};
    }
    // Written beside the target and renamed over it: the rename replaces the old file at once.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.zol-report-XXXXXX"));
    if (!temp.open())
        return {Status::Failed, temp.errorString()};
    const QString tempPath = temp.fileName();
    // Closing does not delete the file; temp's destructor does, on the failing returns below.
    temp.close();
    const QString error = write(tempPath);
    if (!error.isEmpty())
        return {Status::Failed, error};
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0)
        return {Status::Failed, QString::fromLocal8Bit(std::strerror(errno))};
    temp.setAutoRemove(false);
    return {Status::Written, {}};
}

} // namespace ReportFile
