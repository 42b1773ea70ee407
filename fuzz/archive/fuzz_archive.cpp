// The recording name helpers, the matching rule and the WAV header reader over arbitrary input.
// Byte 0 chooses: 0 the name helpers, 1 matching a name against a filter taken from the next
// bytes, 2 the WAV header reader, 3 decoding a whole WAV file for the player and the playback
// bar's outline. The rest is the name (UTF-8), the header bytes or the file.
#include "FileNodeData.h"
#include "WaveHeader.h"
#include "WaveList.h"
#include "WaveName.h"
#include "AudioSource.h"
#include "Waveform.h"
#include "uTranslatorStrings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

void CheckAt(bool condition, int line)
{
    if (!condition) {
        std::fprintf(stderr, "check failed at line %d\n", line);
        std::abort();
    }
}
#define Check(condition) CheckAt((condition), __LINE__)

void Names(const QString& name)
{
    const int32_t op = ParseOperator(name);
    Check(op == -1 || name.contains(u'_'));
    const TRecordTimeResult t = ParseRecordTime(name);
    Check(t.Ok == t.Error.isEmpty());
    if (t.Ok) {
        // A time read back gives the same date and time.
        const QDateTime dt = t.Time.ToDateTime();
        Check(dt.isValid() && dt.time().msecsSinceStartOfDay() == t.Time.TimeOfDay());
        Check(t.Time.TimeOfDay() >= 0 && t.Time.TimeOfDay() < TArchiveTime::kMsPerDay);
    }
    ParseThirdField(name);
    const QString a = TaggedField(name, u'a');
    const QString all = TaggedFields(name, u'a');
    Check(a.isEmpty() || all.startsWith(a));
    Check(a.isEmpty() || name.contains(a));
    for (QChar c : a)
        Check(c != u'_' && (c.unicode() == 0 || c.unicode() > 32)); // code 0 is no separator
    FormatPlayTime(op);
}

void Matching(const uint8_t* data, size_t size)
{
    if (size < 12)
        return;
    int32_t v[3];
    std::memcpy(v, data, sizeof v);
    TWaveFilter f;
    for (int k = 0; k < kCriterionCount; ++k)
        f.Criteria[size_t(k)] = (data[8] >> k) & 1;
    f.DateFrom.Ms = int64_t(v[0]) * 60000; // minutes
    f.DateTo.Ms = int64_t(v[1]) * 60000;
    f.OperatorNumber = v[2];
    // A range around the operator's number, held inside the 32-bit range at its ends.
    f.OrderFrom = int32_t(std::max<int64_t>(int64_t(v[2]) - 5, INT32_MIN));
    f.OrderTo = int32_t(std::min<int64_t>(int64_t(v[2]) + 5, INT32_MAX));
    f.WorkplaceNumber = v[2];
    f.MinDuration = data[9];
    const QString rest = QString::fromUtf8(reinterpret_cast<const char*>(data + 12), qsizetype(size - 12));
    const qsizetype bar = rest.indexOf(u'|');
    f.CallerNumber = bar < 0 ? QString() : rest.left(bar);
    const QString name = bar < 0 ? rest : rest.mid(bar + 1);
    if (name.contains(u'/'))
        return;
    QString error;
    const bool passes = MatchesFilter(
        f, QStringLiteral("/archive/") + name + QStringLiteral(".wav"), QByteArray("/archive/x.wav"),
        [&](const QByteArray&) { return data[10] & 1 ? std::optional<int64_t>(int64_t(data[11]) * 100) : std::nullopt; },
        &error);
    // A name without a time stamp never passes a date or time criterion, and says why.
    if (!error.isEmpty())
        Check(!passes && (f.Criteria[ByDate] || f.Criteria[ByTime]));
    if (!f.AnyOn())
        Check(passes);
}

// The bytes as a file (in memory), decoded as the player and the outline would.
void Decoding(const uint8_t* data, size_t size)
{
    const int fd = ::memfd_create("fuzz.wav", MFD_CLOEXEC);
    if (fd < 0)
        return;
    if (::write(fd, data, size) == ssize_t(size)) {
        const QByteArray path = "/proc/self/fd/" + QByteArray::number(fd);
        if (const auto layout = wavheader::FileLayout(path))
            Check(layout->DataOffset + layout->DataBytes <= int64_t(size) && layout->DataBytes >= 0);
        if (auto source = audio::OpenWave(path)) {
            std::vector<int16_t> samples(size_t(source->Channels()) * 512);
            int64_t total = 0;
            while (const int64_t n = source->Read(samples.data(), 512)) {
                Check(n > 0 && n <= 512);
                total += n;
            }
            Check(total <= source->Frames());
        }
        const std::vector<uint8_t> peaks = ComputeWaveform(path, 16);
        Check(peaks.empty() || peaks.size() == 16);
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    InitMessageTable();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t kind = data[0] % 4;
    ++data;
    --size;
    switch (kind) {
    case 0:
        Names(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
        break;
    case 1:
        Matching(data, size);
        break;
    case 2: {
        const QByteArrayView head(reinterpret_cast<const char*>(data), qsizetype(size));
        const auto ms = wavheader::DurationMs(head, int64_t(size) + 100000);
        Check(!ms || *ms >= 0);
        break;
    }
    case 3:
        Decoding(data, size);
        break;
    }
    return 0;
}
