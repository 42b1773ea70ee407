#include "SystemErrorText.h"

#include "uTranslatorStrings.h"

#include <cerrno>
#include <cstring>

namespace {

struct ErrorMessage
{
    int error;
    int message;
};

constexpr ErrorMessage kErrorMessages[] = {
    {ENOENT, 165},    {EACCES, 166}, {EPERM, 167},  {EEXIST, 168}, {ENOTDIR, 169},
    {EISDIR, 170},    {ENOSPC, 171}, {EDQUOT, 172}, {EROFS, 173},  {EBUSY, 174},
    {ENOTEMPTY, 175}, {EIO, 176},    {EMFILE, 177}, {ENFILE, 177}, {ENAMETOOLONG, 178},
};
constexpr int kOtherErrorMessage = 179;

QString SystemText(int error)
{
    char buffer[256] = {};
    // The GNU form: it returns the text, which need not be in the buffer.
    const char* text = strerror_r(error, buffer, sizeof buffer);
    return text ? QString::fromLocal8Bit(text) : QString();
}

} // namespace

QString RussianSystemErrorText(int error)
{
    if (error == 0)
        return QString();
    QString russian;
    for (const ErrorMessage& e : kErrorMessages)
        if (e.error == error)
            russian = Message(e.message);
    if (russian.isEmpty())
        russian = Message(kOtherErrorMessage).replace(QStringLiteral("%1"), QString::number(error));
    const QString system = SystemText(error);
    if (system.isEmpty() || system == russian)
        return russian;
    return russian + QStringLiteral(" (") + system + u')';
}
