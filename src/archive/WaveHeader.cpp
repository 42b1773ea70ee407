#include "WaveHeader.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wavheader {
namespace {

uint32_t Le32(QByteArrayView b, qsizetype at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

} // namespace

std::optional<int64_t> DurationMs(QByteArrayView head, int64_t fileSize)
{
    if (head.size() < 12 || head.first(4) != "RIFF" || head.sliced(8, 4) != "WAVE")
        return std::nullopt;
    uint32_t bytesPerSecond = 0;
    qsizetype at = 12;
    while (head.size() - at >= 8) {
        const QByteArrayView id = head.sliced(at, 4);
        const uint32_t size = Le32(head, at + 4);
        const qsizetype body = at + 8;
        if (id == "fmt ") {
            // Byte rate at offset 8 of the format chunk.
            if (size < 16 || head.size() - body < 12)
                return std::nullopt;
            bytesPerSecond = Le32(head, body + 8);
        } else if (id == "data") {
            if (bytesPerSecond == 0)
                return std::nullopt;
            int64_t dataBytes = size;
            const int64_t available = fileSize - body;
            if (available < 0)
                return std::nullopt;
            if (dataBytes > available || dataBytes == 0)
                dataBytes = available;
            return dataBytes * 1000 / bytesPerSecond;
        }
        // Chunks are padded to an even length.
        const int64_t next = int64_t(body) + size + (size & 1);
        if (next > head.size())
            return std::nullopt;
        at = qsizetype(next);
    }
    return std::nullopt;
}

std::optional<int64_t> FileDurationMs(const QString& fullPath)
{
    // O_NONBLOCK keeps a FIFO named like a recording from blocking the window.
    const int fd = ::open(QFile::encodeName(fullPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    std::optional<int64_t> result;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        char buffer[kHeadBytes];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            result = DurationMs(QByteArrayView(buffer, n), st.st_size);
    }
    ::close(fd);
    return result;
}

} // namespace wavheader
