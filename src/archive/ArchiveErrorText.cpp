#include "ArchiveErrorText.h"

#include "uTranslatorStrings.h"

#include <cerrno>
#include <cstring>

namespace {

// The errors that listing, deleting, copying and playing recordings meet.
constexpr struct
{
    int code;
    int message;
} kTexts[] = {
    {EPERM, 203},   {ENOENT, 204}, {EIO, 205},     {EACCES, 206}, {EBUSY, 207}, {EEXIST, 208},
    {ENOTDIR, 209}, {EISDIR, 210}, {EINVAL, 211},  {ENOSPC, 212}, {EROFS, 213}, {ENAMETOOLONG, 214},
    {ELOOP, 215},   {EDQUOT, 216}, {ETXTBSY, 217}, {EMFILE, 218},
};

constexpr int kUnknownError = 202;

} // namespace

QString ArchiveErrorText(int errorCode)
{
    QString text;
    for (const auto& t : kTexts)
        if (t.code == errorCode)
            text = Message(t.message);
    if (text.isEmpty())
        text = Message(kUnknownError).arg(errorCode);
    // strerror_r's GNU form: the text may be a static string rather than the buffer.
    char buffer[256];
    const char* system = strerror_r(errorCode, buffer, sizeof buffer);
    const QString own = QString::fromLocal8Bit(system);
    // A Russian system already says the same.
    return own.isEmpty() || own == text ? text : QStringLiteral("%1 (%2)").arg(text, own);
}
