// The recording name helpers, the WAV header reader and the play-time text.
#include "FileNodeData.h"
#include "WaveHeader.h"
#include "WaveName.h"
#include "WaveTestFiles.h"
#include "uTranslatorStrings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Shows the milliseconds too, so a comparison of two texts notices a difference of one
// millisecond.
QString Text(TArchiveTime t)
{
    return t.ToDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss.zzz"));
}

TEST(WaveName, ParseOperator)
{
    // The operator is the part before the first "_". The result -1 stands for any failure: no
    // separator, an empty part, letters, a blank inside or a number beyond 32 bits. Other negative
    // numbers, such as -3, are returned as they are.
    const struct
    {
        const char* name;
        int32_t expected;
    } cases[] = {
        {"12_20260314093015123_7_a321_o654_b101_b102", 12},
        {"5_20260101000000000", 5},
        {"x_20260101120000000", -1},
        {"_20260101120000000", -1},
        {"5", -1}, // no "_"
        {"-3_20260101120000000", -3},
        {"99999999999_20260101120000000", -1},
        {"1 2_20260101120000000", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseOperator(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(WaveName, ParseRecordTime)
{
    // The text for a stamp that is too short comes from the message table, so it has to be filled
    // before the comparison.
    InitMessageTable();
    // expected: the time as text, or the start of the error text.
    const struct
    {
        const char* name;
        bool ok;
        const char* expected;
    } cases[] = {
        {"12_20260314093015123_7_a321_o654_b101_b102", true, "14.03.2026 09:30:15.123"},
        {"5_20260101000000000", true, "01.01.2026 00:00:00.000"},
        {"20260314093015123", true, "14.03.2026 09:30:15.123"}, // no "_": the whole name
        {"5_202601011200000", true, "01.01.2026 12:00:00.000"}, // 15 characters: millisecond "0"
        {"5_20260101", false, "Некорректная дата"},
        {"5_20260101120000", false, "Некорректная дата"}, // 14 characters: no millisecond
        {"5_", false, "Некорректная дата"},
        {"5_2026010112000_a1", false, "'0_' is not a valid integer value"},
        {"5_2026-1011200000", false, "'-1' is not a valid integer value"},
        {"5_20261301000000000", false, "Invalid argument to date encode"},
        {"5_20260230000000000", false, "Invalid argument to date encode"},
        {"5_00000101000000000", false, "Invalid argument to date encode"},
        {"5_20260101240000000", false, "Invalid argument to time encode"},
        {"5_20260101006000000", false, "Invalid argument to time encode"},
    };
    for (const auto& c : cases) {
        const TRecordTimeResult r = ParseRecordTime(QString::fromUtf8(c.name));
        EXPECT_EQ(r.Ok, c.ok) << c.name;
        // Time is compared only after success and Error only after failure, as each means
        // something in its own case.
        if (c.ok)
            EXPECT_EQ(Text(r.Time), QString::fromUtf8(c.expected)) << c.name;
        else
            EXPECT_EQ(r.Error, QString::fromUtf8(c.expected)) << c.name;
    }
}

TEST(WaveName, RecordTimeCountsDaysFrom30December1899)
{
    // 14.03.2026 is day 46095; 09:30:15.123 is 34215123 ms into it.
    const TRecordTimeResult r = ParseRecordTime(u"12_20260314093015123");
    ASSERT_TRUE(r.Ok);
    // Day and time of day are separate whole numbers, so no rounding can shift a millisecond. Here
    // 9 h are 32400000 ms, 30 min are 1800000 ms and 15.123 s are 15123 ms, together 34215123.
    EXPECT_EQ(r.Time.Day(), 46095);
    EXPECT_EQ(r.Time.TimeOfDay(), 34215123);
    // Fixes the start of the count near its origin: 30 December 1899 is day 0, 31 December is day
    // 1, and 1 January 1900 is day 2.
    EXPECT_EQ(TArchiveTime::FromDateTime(QDate(1900, 1, 1), QTime(0, 0)).Day(), 2);
}

TEST(WaveName, ParseThirdField)
{
    // The closing "_" is required, so a third field at the very end of the name is not read and
    // gives -1, the same result as for a missing, empty or non-numeric field.
    const struct
    {
        const char* name;
        int32_t expected;
    } cases[] = {
        {"12_20260314093015123_7_a321_o654_b101_b102", 7},
        {"5_20260101000000000", -1},
        {"12_20260314093015123_7", -1}, // the third field ends at a "_"
        {"12_20260314093015123_x_a1", -1},
        {"12_20260314093015123__a1", -1},
        {"1_2_-4_a1", -4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseThirdField(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(WaveName, TaggedFields)
{
    // A part belongs to a tag when it begins with that letter, and its value is the rest.
    // TaggedField returns the first such value, TaggedFields all of them joined by commas, and
    // both give an empty string when there is none. The literal with "\x01" is split in two
    // because "b3" after it would be read as more hexadecimal digits.
    const struct
    {
        const char* name;
        char tag;
        const char* first; // TaggedField
        const char* all;   // TaggedFields
    } cases[] = {
        {"12_20260314093015123_7_a321_o654_b101_b102", 'a', "321", "321"},
        {"12_20260314093015123_7_a321_o654_b101_b102", 'o', "654", "654"},
        {"12_20260314093015123_7_a321_o654_b101_b102", 'b', "101", "101,102"},
        {"5_20260101000000000", 'a', "", ""},
        {"1_2_3_a11_a22", 'a', "11", "11,22"}, // the first "a" is the caller
        {"1_2 3\ta5__o6", 'a', "5", "5"},      // blanks and tabs end parts too
        {"1_2 3\ta5__o6", 'o', "6", "6"},
        {"__a7", 'a', "7", "7"},    // leading separators skipped
        {"1_A5_a6", 'a', "6", "6"}, // the tag is case-sensitive
        {"1_b1 b2\x01"
         "b3",
         'b', "1", "1,2,3"},
        {"a9_2", 'a', "9", "9"}, // any part, even the first
    };
    for (const auto& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(TaggedField(name, QChar::fromLatin1(c.tag)), QString::fromUtf8(c.first)) << c.name;
        EXPECT_EQ(TaggedFields(name, QChar::fromLatin1(c.tag)), QString::fromUtf8(c.all)) << c.name;
    }
}

TEST(WaveName, FileSizeKb)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Sizes are rounded down to whole units of 1024 bytes, so 1023 gives 0 and 2047 gives 1. The
    // last case is 4194304 + 2 units; a size cut to 32 bits would give just 2.
    const struct
    {
        qint64 bytes;
        int64_t kb;
    } cases[] = {
        {0, 0},
        {1023, 0},
        {1024, 1},
        {2047, 1},
        {5 * 1024 * 1024 + 5, 5120},
        // Beyond 32 bits the whole size counts (sparse, so it costs no disk).
        {(qint64(1) << 32) + 2048, 4194306},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::number(c.bytes));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(c.bytes));
        f.close();
        EXPECT_EQ(FileSizeKb(path), c.kb) << c.bytes;
    }
    // A missing file counts as size 0, the same answer as for an empty one, so callers cannot tell
    // the two apart by it.
    EXPECT_EQ(FileSizeKb(dir.filePath(QStringLiteral("missing.wav"))), 0);
}

TEST(WaveName, BaseNameOf)
{
    // The cut is made at the last dot of the file name alone. The dot in the directory "b.c" does
    // not count, and of "x.y.WAV" just the final part goes.
    EXPECT_EQ(BaseNameOf(u"/a/b.c/12_2026.wav"), QStringLiteral("12_2026"));
    EXPECT_EQ(BaseNameOf(u"/a/x.y.WAV"), QStringLiteral("x.y"));
    EXPECT_EQ(BaseNameOf(u"/a/.wav"), QString());
}

TEST(WaveName, FillNodeDataFromNameAndFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteWave(dir.path(), QStringLiteral("12_20260314093015123_7_a321_o654_b101_b102.wav"), 1500));
    const TFileNodeData d =
        FillNodeData(dir.filePath(QStringLiteral("12_20260314093015123_7_a321_o654_b101_b102.wav")));
    EXPECT_EQ(d.BaseName, QStringLiteral("12_20260314093015123_7_a321_o654_b101_b102"));
    EXPECT_EQ(d.OperatorNumber, 12);
    // Stops the test when the time is absent, because reading an empty optional on the next line
    // would be undefined.
    ASSERT_TRUE(d.RecordTime);
    EXPECT_EQ(Text(*d.RecordTime), QStringLiteral("14.03.2026 09:30:15.123"));
    EXPECT_EQ(d.CallerNumber, QStringLiteral("321"));
    EXPECT_EQ(d.DialledNumber, QStringLiteral("654"));
    EXPECT_EQ(d.Forms, QStringLiteral("101,102"));
    EXPECT_EQ(d.SizeKb, 23); // 44 + 24000 bytes
    EXPECT_EQ(d.DurationMs, 1500);

    // This file does not exist. What the name says is still filled in, such as operator 5, while
    // the size is 0 and the duration stays empty. The time is empty because the stamp has no time
    // of day.
    const TFileNodeData stray = FillNodeData(dir.filePath(QStringLiteral("5_20260101.wav")));
    EXPECT_EQ(stray.OperatorNumber, 5);
    EXPECT_FALSE(stray.RecordTime);
    EXPECT_EQ(stray.SizeKb, 0);
    EXPECT_FALSE(stray.DurationMs);
}

TEST(PlayTime, Format)
{
    // Hours appear when there are any or when they are forced, and a day count appears in front
    // from 24 hours on. For example, 3725004 ms are 1 h, 2 min, 5 s and 4 ms, and 25 hours become
    // 1 day and 1 hour.
    const struct
    {
        int64_t ms;
        bool forceHours;
        const char* expected;
    } cases[] = {
        {75500, false, "01:15.500"}, {3725004, false, "01:02:05.004"}, {0, false, "00:00.000"},
        {0, true, "00:00:00.000"},   {59999, false, "00:59.999"},      {90000000, false, "1:01:00:00.000"}, // 25 hours
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatPlayTime(c.ms, c.forceHours), QString::fromLatin1(c.expected)) << c.ms;
}

// The canonical 44-byte header of 8000 Hz 16-bit mono PCM with 16000 data bytes (one second).
const char kHeader[] = "RIFF\xa4\x3e\x00\x00WAVE"
                       "fmt \x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00"
                       "data\x80\x3e\x00\x00";

QByteArray Header()
{
    // The length is given because the header contains zero bytes; without it the QByteArray would
    // end at the first one. The tests patch this copy by offset: 16 is the format chunk's size, 28
    // the bytes per second, 36 the data chunk and 40 its size.
    return QByteArray(kHeader, 44);
}

TEST(WaveHeader, Duration)
{
    // The inserted chunk declares 3 bytes but takes 4, since RIFF chunks start at even offsets. A
    // reader that moved on by the declared size would land one byte early and miss "data".
    QByteArray withList = Header();
    // A 3-byte LIST chunk (padded to 4) between the format and the data.
    withList.insert(36, QByteArray("LIST\x03\x00\x00\x00xyz\x00", 12));
    // A writer that is still recording may not have filled in the size yet. With 0 in the field,
    // the bytes up to the end of the file count: 32000 at 16000 a second give 2000 ms.
    QByteArray streaming = Header();
    streaming.replace(40, 4, QByteArray("\x00\x00\x00\x00", 4));
    QByteArray unfinished = Header();
    unfinished.replace(40, 4, QByteArray("\xff\xff\xff\xff", 4));
    // The duration is a division by this field, so 0 has to give no result rather than a division
    // by zero.
    QByteArray noRate = Header();
    noRate.replace(28, 4, QByteArray(4, '\0'));
    QByteArray notWave = Header();
    notWave.replace(8, 4, "AVI ");
    QByteArray hugeChunk = Header();
    hugeChunk.replace(16, 4, QByteArray("\xff\xff\xff\x7f", 4));

    const struct
    {
        const char* what;
        QByteArray head;
        // Passed separately because the head holds no samples. The data counted is the smaller of
        // the declared size and what the file has room for: with 8000 of the declared 16000 bytes
        // present, the result is 500 ms.
        int64_t fileSize;
        std::optional<int64_t> expected;
    } cases[] = {
        {"plain", Header(), 44 + 16000, 1000},
        {"short file bounds the data", Header(), 44 + 8000, 500},
        {"list chunk first", withList, 56 + 16000, 1000},
        {"data size 0 while streaming", streaming, 44 + 32000, 2000},
        {"data size never set", unfinished, 44 + 4000, 250},
        {"no bytes per second", noRate, 44 + 16000, std::nullopt},
        {"not a WAVE", notWave, 44 + 16000, std::nullopt},
        {"cut in the format", Header().first(30), 44 + 16000, std::nullopt},
        {"no data chunk header", Header().first(38), 44 + 16000, std::nullopt},
        {"chunk beyond the head", hugeChunk, 44 + 16000, std::nullopt},
        {"empty", QByteArray(), 0, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wavheader::DurationMs(c.head, c.fileSize), c.expected) << c.what;
}

TEST(WaveHeader, FromFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(WriteWave(dir.path(), QStringLiteral("a.wav"), 750));
    // Ties the test helper to the header written out above. The tests that build files with
    // MakeWaveBytes depend on these offsets and rates.
    EXPECT_EQ(MakeWaveBytes(1000).first(44), Header());
    EXPECT_EQ(wavheader::FileDurationMs(dir.filePath(QStringLiteral("a.wav"))), 750);
    EXPECT_EQ(wavheader::FileDurationMs(dir.filePath(QStringLiteral("none.wav"))), std::nullopt);
    // A directory can be named like a recording, and must give no length instead of an error or a
    // crash.
    EXPECT_EQ(wavheader::FileDurationMs(dir.path()), std::nullopt); // a directory
}

// A chunk of `size` bytes (padded to even) with the given four-letter id.
QByteArray Chunk(const char* id, int size)
{
    QByteArray c(id, 4);
    for (int i = 0; i < 4; ++i)
        c.append(char((uint32_t(size) >> (8 * i)) & 0xFF));
    // The padding byte is added after an odd size but not counted in the size field: a chunk of
    // 3001 bytes declares 3001 and takes up 3002.
    c.append(QByteArray(size + (size & 1), 'x'));
    return c;
}

// Header() with extra chunks between "WAVE" and "fmt ", then 16000 data bytes (one second).
QByteArray WithChunksBeforeFormat(const QByteArray& chunks)
{
    QByteArray b = Header();
    // Byte 12 is just after "WAVE". The RIFF size in the header is left as it was, so the expected
    // lengths also require that the reader does not stop where that field says the file ends.
    b.insert(12, chunks);
    return b + QByteArray(16000, '\0');
}

TEST(WaveHeader, LongHeadersAreWalkedThroughTheFile)
{
    QByteArray manyChunks;
    for (int i = 0; i < 64; ++i)
        manyChunks += Chunk("junk", 2);
    QByteArray fewerChunks;
    // With the format and data chunks these make 64 chunks in all, which must still be read. The
    // other set has 64 before the format and must give no result, so the walk is bounded by the
    // number of chunks, while the sizes below show that a long header alone is no obstacle.
    for (int i = 0; i < 62; ++i)
        fewerChunks += Chunk("junk", 2);
    const struct
    {
        const char* what;
        QByteArray bytes;
        std::optional<int64_t> expected;
    } cases[] = {
        {"bext of 602 bytes", WithChunksBeforeFormat(Chunk("bext", 602)), 1000},
        {"bext and a LIST of 3001 bytes", WithChunksBeforeFormat(Chunk("bext", 602) + Chunk("LIST", 3001)), 1000},
        {"62 chunks, then format and data", WithChunksBeforeFormat(fewerChunks), 1000},
        {"64 chunks before the format", WithChunksBeforeFormat(manyChunks), std::nullopt},
        {"900 KiB of header", WithChunksBeforeFormat(Chunk("LIST", 900 * 1024)), 1000},
        {"bext of 1.5 MiB", WithChunksBeforeFormat(Chunk("bext", 1536 * 1024)), 1000},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("r.wav"));
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_EQ(wavheader::FileDurationMs(path), c.expected) << c.what;
        // The same bytes go through both ways in, from disk and from memory, and the answers must
        // agree.
        EXPECT_EQ(wavheader::DurationMs(c.bytes, c.bytes.size()), c.expected) << c.what;
    }
}

// Little-endian bytes of v, n of them.
QByteArray Le(uint64_t v, int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
    return b;
}

// G.722 as FFmpeg writes it: 16000 Hz, 4 bits a sample, bytes per second 16000 (its 8-bit
// codes' rate, half the real one), and a "fact" chunk counting the samples.
QByteArray G722(uint32_t factFrames, uint32_t bytesPerSecond, int dataBytes)
{
    // The RIFF size adds up what follows it: 4 bytes for "WAVE", 26 for the format chunk, 12 for
    // "fact", 8 for the data chunk's header, and then the data.
    return "RIFF" + Le(4 + 26 + 12 + 8 + uint32_t(dataBytes), 4) + "WAVEfmt " + Le(18, 4) + Le(0x028F, 2) + Le(1, 2) +
           Le(16000, 4) + Le(bytesPerSecond, 4) + Le(1, 2) + Le(4, 2) + Le(0, 2) + "fact" + Le(4, 4) +
           Le(factFrames, 4) + "data" + Le(uint32_t(dataBytes), 4) + QByteArray(dataBytes, 'x');
}

// RF64: the sizes are in "ds64"; the RIFF and data sizes say 0xFFFFFFFF.
QByteArray Rf64(uint64_t dataBytes, int bytesPresent, uint32_t dataSizeField = 0xFFFFFFFF)
{
    // The number of bytes present is separate from the size declared in "ds64", so a file cut
    // short can be built. The 72 covers "WAVE" (4), "ds64" (36), the format (24) and the data
    // header (8), and half the data bytes is the count of 16-bit samples.
    return "RF64" + Le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + Le(28, 4) + Le(dataBytes + 72, 8) + Le(dataBytes, 8) +
           Le(dataBytes / 2, 8) + Le(0, 4) + "fmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(8000, 4) + Le(16000, 4) +
           Le(2, 2) + Le(16, 2) + "data" + Le(dataSizeField, 4) + QByteArray(bytesPresent, '\0');
}

TEST(WaveHeader, LengthsOfCompressedAndWideFiles)
{
    // In the first case the bytes alone would give 40000 / 16000 = 2.5 s, so the 5 s can come only
    // from 80000 samples at 16000 Hz. With a count of 0 the bytes decide again: 40000 / 8000 = 5
    // s. For RF64, a data size that fits the 32-bit field is used before the one in "ds64": 32000
    // / 16000 = 2 s.
    const struct
    {
        const char* what;
        QByteArray bytes;
        std::optional<int64_t> expected;
    } cases[] = {
        {"G.722, 5 s by its fact chunk", G722(80000, 16000, 40000), 5000},
        {"G.722 with the 4-bit rate, 5 s", G722(80000, 8000, 40000), 5000},
        {"G.722 without a sample count: the bytes", G722(0, 8000, 40000), 5000},
        {"RF64, 3 s", Rf64(48000, 48000), 3000},
        {"RF64 cut short: what is there", Rf64(48000, 16000), 1000},
        {"RF64 with a 32-bit data size", Rf64(48000, 48000, 32000), 2000},
        {"BW64 reads as RF64", "BW64" + Rf64(48000, 48000).mid(4), 3000},
        {"RF64 without ds64 reads to the file's end", "RF64" + Header().mid(4) + QByteArray(8000, '\0'), 500},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        EXPECT_EQ(wavheader::DurationMs(c.bytes, c.bytes.size()), c.expected) << c.what;
        const QString path = dir.filePath(QStringLiteral("r.wav"));
        ASSERT_TRUE(WriteFile(path, c.bytes));
        EXPECT_EQ(wavheader::FileDurationMs(path), c.expected) << c.what;
    }
    // A PCM file's own bytes count, whatever a stale "fact" says (a writer still appending).
    QByteArray pcmWithFact = Header();
    // The stale count of 100 samples at 8000 Hz would give about 12 ms. The 16000 bytes that
    // follow the header must win and give 1000 ms.
    pcmWithFact.insert(36, "fact" + Le(4, 4) + Le(100, 4));
    EXPECT_EQ(wavheader::DurationMs(pcmWithFact, pcmWithFact.size() + 16000), 1000);
}

TEST(WaveHeader, LayoutOfTelephoneFormats)
{
    // 8000 Hz A-law mono: 8000 bytes a second; an extensible header naming mu-law.
    QByteArray alaw = Header();
    alaw.replace(20, 16, QByteArray("\x06\x00\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00", 16));
    // The data field still declares the 16000 bytes of the copied header, but the file size leaves
    // room for 4000. DataBytes must report what is there, and 4000 at 8000 a second last 500 ms.
    const auto a = wavheader::Layout(alaw, 44 + 4000);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->FormatTag, wavheader::kALaw);
    EXPECT_EQ(a->SampleRate, 8000u);
    EXPECT_EQ(a->BitsPerSample, 8);
    EXPECT_EQ(a->DataOffset, 44);
    EXPECT_EQ(a->DataBytes, 4000);
    EXPECT_EQ(a->DurationMs(), 500);

    // The lengths are passed with these literals because they contain zero bytes. The RIFF size is
    // left at 0, and the layout is still expected to be found.
    QByteArray ext("RIFF\0\0\0\0WAVEfmt \x28\0\0\0", 20);
    ext += QByteArray("\xfe\xff\x01\x00\x40\x1f\x00\x00\x40\x1f\x00\x00\x01\x00\x08\x00\x16\x00\x08\x00\x04\x00\x00\x00"
                      "\x07\x00\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71",
                      40);
    ext += QByteArray("data\x40\x1f\x00\x00", 8);
    const auto m = wavheader::Layout(ext, ext.size() + 8000);
    ASSERT_TRUE(m);
    // The layout must report the format named inside the extension, not the general tag at the
    // start of the format chunk, so callers need not know about extensible headers.
    EXPECT_EQ(m->FormatTag, wavheader::kMuLaw);
    EXPECT_EQ(m->DurationMs(), 1000);
}

} // namespace
