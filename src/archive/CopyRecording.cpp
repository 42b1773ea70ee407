/*
 * Copies a file in blocks into a newly created target, trying numbered names until one is free.
 * The source is opened first and checked through its descriptor, so the file checked is the file
 * read. A failure or a cancel after the target exists removes it again, and the result carries the
 * errno.
 */
#include "CopyRecording.h"

#include "WaveList.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kMaxSuffix = 9999;

QByteArray WithSuffix(const QByteArray& name, int n)
{
    if (n == 1)
        return name;
    // "call.wav" with 2 gives "call (2).wav"; a name whose only dot comes first, or with no dot,
    // gets the suffix at its end.
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray suffix = " (" + QByteArray::number(n) + ")";
    return dot > 0 ? name.left(dot) + suffix + name.mid(dot) : name + suffix;
}

bool WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part of the block; the rest goes out on the next round.
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

TCopyResult CopyRecording(const QByteArray& sourcePath, const QByteArray& targetDir, const TWorkControl* control)
{
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, so the type check below
    // can refuse it.
    const int in = ::open(sourcePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return {false, errno, {}};
    struct stat st
    {
    };
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(in);
        return {false, error, {}};
    }
    const QByteArray name = sourcePath.mid(sourcePath.lastIndexOf('/') + 1);
    QByteArray dir = targetDir;
    if (!dir.endsWith('/'))
        dir += '/';
    int out = -1;
    QByteArray target;
    for (int n = 1; n <= kMaxSuffix && out < 0; ++n) {
        target = dir + WithSuffix(name, n);
        // O_EXCL: a name taken between the look and the write is never overwritten either.
        out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (out < 0 && errno != EEXIST) {
            // Saved before close, which may change errno.
            const int error = errno;
            ::close(in);
            return {false, error, {}};
        }
    }
    if (out < 0) {
        ::close(in);
        return {false, EEXIST, {}};
    }
    char buffer[65536];
    int error = 0;
    for (;;) {
        // Looked at before each block, so a cancel takes effect within one read and write.
        if (control && control->Cancel) {
            error = ECANCELED;
            break;
        }
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            break;
        }
        if (n == 0)
            break;
        if (!WriteAll(out, buffer, n)) {
            error = errno;
            break;
        }
    }
    ::close(in);
    // Some file systems report a failed write only at close, so the copy counts as done only after
    // this.
    if (::close(out) != 0 && error == 0)
        error = errno;
    if (error != 0) {
        ::unlink(target.constData());
        return {false, error, {}};
    }
    return {true, 0, target};
}
