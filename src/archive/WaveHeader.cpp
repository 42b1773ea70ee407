/*
 * Walks the chunks of a WAVE file up to "data" and gathers the format and the place and size of
 * the samples, from which the duration follows. ReadLayout does the walk through a read callback;
 * Layout serves it from bytes in memory and FileLayout from an open file. The duration functions
 * build on those two. The "fmt " chunk has to come before "data", and an empty result means that
 * no usable layout was found.
 */
#include "WaveHeader.h"

#include <QFile>
#include <algorithm>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wavheader {
namespace {

// Each byte goes through uint8_t, as a negative char would otherwise spread its sign over the
// higher bits.
uint32_t Le32(const char* b)
{
    return uint32_t(uint8_t(b[0])) | uint32_t(uint8_t(b[1])) << 8 | uint32_t(uint8_t(b[2])) << 16 |
           uint32_t(uint8_t(b[3])) << 24;
}

uint16_t Le16(const char* b)
{
    return uint16_t(uint8_t(b[0]) | uint8_t(b[1]) << 8);
}

// Gives -1 for a value beyond int64_t; ReadLayout then ignores it as a data size and takes it as 0
// for a frame count.
int64_t Le64(const char* b)
{
    const uint64_t v = uint64_t(Le32(b)) | uint64_t(Le32(b + 4)) << 32;
    return v > uint64_t(INT64_MAX) ? -1 : int64_t(v);
}

// In RF64 and BW64 files a 32-bit field with this value refers to the 64-bit one in "ds64".
constexpr uint32_t kSizeInDs64 = 0xFFFFFFFF;

} // namespace

bool TWaveLayout::IsCompressed() const
{
    switch (FormatTag) {
    case kPcm:
    case kFloat:
    case kALaw:
    case kMuLaw:
        return false;
    default:
        return true;
    }
}

int64_t TWaveLayout::DurationMs() const
{
    // The byte rate of a compressed format may be just an average, so the frame count from "fact"
    // is preferred. Whole seconds and the remainder are converted apart, without first multiplying
    // the full count by 1000: 20000 frames at 8000 Hz give 2000 + 500 ms.
    if (IsCompressed() && FactFrames > 0 && SampleRate > 0)
        return FactFrames / SampleRate * 1000 + FactFrames % SampleRate * 1000 / SampleRate;
    return BytesPerSecond ? DataBytes / BytesPerSecond * 1000 + DataBytes % BytesPerSecond * 1000 / BytesPerSecond : 0;
}

std::optional<TWaveLayout> ReadLayout(const TReadAt& read, int64_t fileSize)
{
    char riff[12];
    // The overall size in bytes 4 to 7 is not used; the limits come from fileSize.
    if (fileSize < 12 || read(0, riff, 12) != 12 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const bool wide = std::memcmp(riff, "RF64", 4) == 0 || std::memcmp(riff, "BW64", 4) == 0;
    if (!wide && std::memcmp(riff, "RIFF", 4) != 0)
        return std::nullopt;
    TWaveLayout layout;
    bool haveFormat = false;
    int64_t wideData = -1;  // from "ds64"
    int64_t wideFrames = 0; // from "ds64", for a "fact" that says 0xFFFFFFFF
    int64_t at = 12;
    // An empty chunk moves the walk on by only 8 bytes, so kMaxChunks keeps a large file full of
    // them from being read to its end.
    for (int chunk = 0; chunk < kMaxChunks && at >= 0 && fileSize - at >= 8; ++chunk) {
        char head[8];
        if (read(at, head, 8) != 8)
            return std::nullopt;
        const uint32_t size = Le32(head + 4);
        const int64_t body = at + 8;
        if (wide && std::memcmp(head, "ds64", 4) == 0) {
            char ds64[24];
            if (size < 24 || read(body, ds64, 24) != 24)
                return std::nullopt;
            // The data size follows the 8-byte overall size, and the frame count follows the data
            // size.
            wideData = Le64(ds64 + 8);
            wideFrames = std::max<int64_t>(Le64(ds64 + 16), 0);
        } else if (std::memcmp(head, "fact", 4) == 0) {
            char fact[4];
            // A short or unreadable "fact" does not end the walk: the duration can still come from
            // the byte rate.
            if (size >= 4 && read(body, fact, 4) == 4)
                layout.FactFrames = Le32(fact) == kSizeInDs64 && wide ? wideFrames : Le32(fact);
        } else if (std::memcmp(head, "fmt ", 4) == 0) {
            char fmt[26] = {};
            if (size < 16)
                return std::nullopt;
            // The basic fields take 16 bytes; 26 reach just past the two at offset 24 that name
            // the real format.
            const int64_t want = size >= 26 ? 26 : 16;
            if (read(body, fmt, want) != want)
                return std::nullopt;
            layout.FormatTag = Le16(fmt);
            layout.Channels = Le16(fmt + 2);
            layout.SampleRate = Le32(fmt + 4);
            layout.BytesPerSecond = Le32(fmt + 8);
            layout.BlockAlign = Le16(fmt + 12);
            layout.BitsPerSample = Le16(fmt + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its GUID.
            if (layout.FormatTag == kExtensible && size >= 26) {
                char sub[2];
                if (size >= 26 && read(body + 24, sub, 2) == 2)
                    layout.FormatTag = Le16(sub);
            }
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            // Without a format the samples mean nothing, and a zero byte rate would give no
            // duration.
            if (!haveFormat || layout.BytesPerSecond == 0)
                return std::nullopt;
            const int64_t available = fileSize - body;
            int64_t dataBytes = size;
            if (wide && size == kSizeInDs64 && wideData >= 0)
                dataBytes = wideData;
            // A size of 0 or one beyond the end of the file is replaced by what is there, so a
            // recording whose size was not filled in still gets a length. With the samples at 44
            // in a file of 16044 bytes, that is 16000.
            if (dataBytes > available || dataBytes == 0)
                dataBytes = available;
            layout.DataOffset = body;
            layout.DataBytes = dataBytes;
            return layout;
        }
        // Chunks are padded to an even length.
        at = body + int64_t(size) + (size & 1);
    }
    return std::nullopt;
}

std::optional<TWaveLayout> Layout(QByteArrayView head, int64_t fileSize)
{
    // Bytes beyond head read as missing even when fileSize is larger, so head has to reach as far
    // as the header of "data" for a layout to be found.
    auto read = [head](int64_t offset, char* to, int64_t count) -> int64_t {
        if (offset < 0 || offset >= head.size())
            return 0;
        const int64_t n = std::min<int64_t>(count, head.size() - offset);
        std::memcpy(to, head.data() + offset, size_t(n));
        return n;
    };
    return ReadLayout(read, fileSize);
}

std::optional<int64_t> DurationMs(QByteArrayView head, int64_t fileSize)
{
    const auto layout = Layout(head, fileSize);
    return layout ? std::optional<int64_t>(layout->DurationMs()) : std::nullopt;
}

std::optional<TWaveLayout> FileLayout(const QByteArray& nativePath)
{
    // O_NONBLOCK keeps a FIFO named like a recording from blocking.
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat st
    {
    };
    std::optional<TWaveLayout> result;
    // Asked of the open descriptor, not of the path, so the check holds for the very file that is
    // read.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Most headers fit the first read; the rest of the walk reads only chunk headers.
        char first[512];
        const ssize_t got = ::pread(fd, first, sizeof first, 0);
        auto read = [&](int64_t offset, char* to, int64_t count) -> int64_t {
            // A range that is only partly in the first read is taken from the file whole. A failed
            // read counts as 0 bytes, which ReadLayout sees as a short one.
            if (got > 0 && offset >= 0 && offset + count <= got) {
                std::memcpy(to, first + offset, size_t(count));
                return count;
            }
            const ssize_t n = ::pread(fd, to, size_t(count), off_t(offset));
            return n < 0 ? 0 : n;
        };
        if (got > 0)
            result = ReadLayout(read, st.st_size);
    }
    ::close(fd);
    return result;
}

std::optional<int64_t> FileDurationMs(const QByteArray& nativePath)
{
    // An empty result means no layout; 0 can be the true length of a file with less than a
    // millisecond of samples.
    const auto layout = FileLayout(nativePath);
    return layout ? std::optional<int64_t>(layout->DurationMs()) : std::nullopt;
}

// For names that came through QString unharmed; a name whose bytes do not decode needs the
// overload that takes native bytes.
std::optional<int64_t> FileDurationMs(const QString& fullPath)
{
    return FileDurationMs(QFile::encodeName(fullPath));
}

} // namespace wavheader
