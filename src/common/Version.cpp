#include "Version.h"

#include "Utilities.h"

#include <QStringList>

namespace {

uint32_t g_versionNumber = kDefaultVersionNumber;
QString g_versionText;

QString normalizedFileVersion(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return QString();
    QStringList numbers;
    for (const QString& part : parts) {
        bool ok = false;
        const uint value = part.trimmed().toUInt(&ok);
        if (!ok || value > 0xFFFF)
            return QString();
        numbers << QString::number(value);
    }
    return numbers.join(u'.');
}

} // namespace

uint32_t VersionNumber()
{
    return g_versionNumber;
}

QString VersionText()
{
    return g_versionText;
}

void InitializeVersion(const QString& versionText, const QString& fileVersion)
{
    g_versionNumber = versionText.isEmpty() ? kDefaultVersionNumber : ParseVersion(versionText.left(255));
    g_versionText = normalizedFileVersion(fileVersion);
}

void InitializeVersion()
{
#if defined(ZOL_VERSION_TEXT) && defined(ZOL_FILE_VERSION)
    InitializeVersion(QStringLiteral(ZOL_VERSION_TEXT), QStringLiteral(ZOL_FILE_VERSION));
#else
    InitializeVersion(QString(), QString());
#endif
}
