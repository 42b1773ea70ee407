// The screen file reader over damaged files: a file of any bytes is opened, and the pictures at a
// few positions that the first byte chooses are asked for. A picture handed out always holds
// exactly its pixels.
#include "ScreenFileReader.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t choice = data[0];
    ++data;
    --size;
    const int fd = memfd_create("screen", MFD_CLOEXEC);
    if (fd < 0)
        return 0;
    if (size > 0 && ::write(fd, data, size) != ssize_t(size)) {
        ::close(fd);
        return 0;
    }
    TScreenFileReader reader;
    if (reader.Open(QStringLiteral("/proc/self/fd/%1").arg(fd))) {
        const int64_t span = std::max<int64_t>(1, reader.DurationMs());
        for (int i = 0; i < 1 + (choice & 3); ++i) {
            const int64_t at = (choice >> 2) * span / 63 - i * span / 3;
            if (const auto p = reader.PictureAt(at))
                if (p->Rgb32.size() != qsizetype(p->Width) * p->Height * 4)
                    __builtin_trap();
        }
    }
    ::close(fd);
    return 0;
}
