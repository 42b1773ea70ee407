/*
 * Checks TAnalysisCache by itself (lookup, bound, file format, keys) and then together with
 * analysis::AnalyseFile. An entry is found by name, size and modification time together, and its
 * value may be a remembered failure. So Find's result says whether the entry is known, while the
 * optional it fills says whether there are figures.
 */
#include "AnalysisCache.h"
#include "AnalysisMaterial.h"
#include "RecordingAnalysis.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Figures that are easy to tell apart by their seconds. The infinite peak is there because silence
// has that level and it must survive saving.
TRecordingFigures Figures(double seconds)
{
    return TRecordingFigures{seconds, seconds / 2, 0.5, 1.25, -23.5, -INFINITY, 0.001};
}

TEST(AnalysisCache, FoundOnlyForTheSameNameSizeAndTime)
{
    TAnalysisCache cache;
    const TAnalysisCache::TKey key{QByteArray("/a/\xff\x01.wav"), 1000, 55};
    // The name is raw bytes that are not valid UTF-8, as a file name may be.
    cache.Insert(key, Figures(10));
    cache.Insert({"/a/unreadable.wav", 10, 1}, std::nullopt);
    std::optional<TRecordingFigures> f;
    ASSERT_TRUE(cache.Find(key, &f));
    EXPECT_EQ(f->Seconds, 10);
    EXPECT_FALSE(cache.Find({key.Name, 1001, 55}, &f)); // grown
    EXPECT_FALSE(cache.Find({key.Name, 1000, 56}, &f)); // touched
    EXPECT_FALSE(cache.Find({"/a/other.wav", 1000, 55}, &f));
    ASSERT_TRUE(cache.Find({"/a/unreadable.wav", 10, 1}, &f)); // a failure is kept too
    // f held figures from the first Find, so this also shows that a stored failure clears them.
    EXPECT_FALSE(f.has_value());
    // Changed: the new figures replace the old.
    cache.Insert({key.Name, 2000, 60}, Figures(20));
    // One entry per name: the new size and time have displaced the old key, so the count below is
    // 2, not 3.
    EXPECT_FALSE(cache.Find(key, &f));
    ASSERT_TRUE(cache.Find({key.Name, 2000, 60}, &f));
    EXPECT_EQ(f->Seconds, 20);
    EXPECT_EQ(cache.Count(), 2);
}

TEST(AnalysisCache, BoundedByDroppingThoseKeptLongestAgo)
{
    TAnalysisCache cache(3);
    for (int i = 0; i < 4; ++i)
        cache.Insert({QByteArray::number(i), i, i}, Figures(i));
    std::optional<TRecordingFigures> f;
    // With a bound of 3, the fourth insert has pushed out "0".
    EXPECT_EQ(cache.Count(), 3);
    EXPECT_FALSE(cache.Find({"0", 0, 0}, &f));
    // Put in again, "1" is new: "2" goes next.
    cache.Insert({"1", 1, 1}, Figures(1));
    // The order of age is now 2, 3, 1, so adding "4" drops "2" and leaves 3, 1, 4.
    cache.Insert({"4", 4, 4}, Figures(4));
    EXPECT_TRUE(cache.Find({"1", 1, 1}, &f));
    EXPECT_FALSE(cache.Find({"2", 2, 2}, &f));
    EXPECT_TRUE(cache.Find({"3", 3, 3}, &f));
    // The same names over and over keep the bound.
    for (int round = 0; round < 1000; ++round)
        cache.Insert({"4", 4, 4}, Figures(4));
    EXPECT_EQ(cache.Count(), 3);
}

TEST(AnalysisCache, FileRoundTripAndDamagedFiles)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("analysis.cache"));
    TAnalysisCache cache;
    cache.Insert({QByteArray("/r/\xd0\x9e.wav"), 1, 2}, Figures(3));
    cache.Insert({"/r/x.mp3", 4, 5}, std::nullopt);
    ASSERT_TRUE(cache.Save(path));

    TAnalysisCache loaded;
    ASSERT_TRUE(loaded.Load(path));
    std::optional<TRecordingFigures> f;
    ASSERT_TRUE(loaded.Find({QByteArray("/r/\xd0\x9e.wav"), 1, 2}, &f));
    EXPECT_EQ(f->LoudnessLufs, -23.5);
    EXPECT_EQ(f->PeakDbfs, -INFINITY);
    EXPECT_EQ(f->ClippedShare, 0.001);
    ASSERT_TRUE(loaded.Find({"/r/x.mp3", 4, 5}, &f));
    EXPECT_FALSE(f.has_value());

    // The layout written out: magic, name length, name, size, time, flag (no figures).
    const QByteArray one = QByteArray("ZOLAC1") + QByteArray("\x01\x00\x00\x00", 4) + "x" +
                           QByteArray("\x07\x00\x00\x00\x00\x00\x00\x00", 8) +
                           QByteArray("\x09\x00\x00\x00\x00\x00\x00\x00", 8) + QByteArray("\x00", 1);
    // 28 bytes in all: 6 + 4 + 1 + 8 + 8 + 1. The numbers are little-endian, and the explicit
    // lengths above keep the zero bytes, at which a plain literal would be cut off.
    const auto parsed = TAnalysisCache::Parse(one);
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->size(), 1u);
    EXPECT_EQ((*parsed)[0].Key.Name, "x");
    EXPECT_EQ((*parsed)[0].Key.Size, 7);
    EXPECT_EQ((*parsed)[0].Key.MtimeNs, 9);
    // In turn: nothing at all, another magic, one byte short, a name length far past the end, a
    // byte left over, and a flag that is neither 0 nor 1.
    for (const QByteArray& bad :
         {QByteArray(), QByteArray("ZOLAC2"), one.left(one.size() - 1), one.left(6) + QByteArray("\xff\xff\xff\x7f", 4),
          one + QByteArray("\x01", 1), QByteArray(one).replace(one.size() - 1, 1, "\x02")})
        EXPECT_FALSE(TAnalysisCache::Parse(bad)) << bad.toHex().toStdString();
    TAnalysisCache untouched;
    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Opening for writing emptied the file saved earlier, so it now holds just the truncated
    // entry.
    damaged.write(one.left(one.size() - 1));
    damaged.close();
    EXPECT_FALSE(untouched.Load(path));
    EXPECT_EQ(untouched.Count(), 0);
}

TEST(AnalysisCache, KeyOfARegularFileOnly)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("a.wav")));
    QFile f(QFile::decodeName(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("12345");
    // Closed first, so that all 5 bytes are on disk when KeyOf looks at the size.
    f.close();
    const auto key = TAnalysisCache::KeyOf(path);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Size, 5);
    EXPECT_EQ(key->Name, path);
    // A directory exists but yields no key, the same as a missing path.
    EXPECT_FALSE(TAnalysisCache::KeyOf(QFile::encodeName(dir.path())));
    EXPECT_FALSE(TAnalysisCache::KeyOf(path + "-missing"));
}

TEST(AnalysisCache, AFileIsAnalysedOnceUntilItChanges)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("r.wav")));
    // Rewrites the same path with a constant signal of the given length. An ASSERT in here leaves
    // the lambda, not the test.
    const auto write = [&](int seconds) {
        QFile f(QFile::decodeName(path));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(TAnalysisMaterial::WaveBytes(std::vector<int16_t>(size_t(8000 * seconds), 100), 8000, 1));
    };
    write(2);
    TAnalysisCache cache;
    const auto first = analysis::AnalyseFile(path, &cache);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->Seconds, 2.0);
    // What the cache holds is what comes back while the file stays as it was.
    const auto key = TAnalysisCache::KeyOf(path);
    ASSERT_TRUE(key);
    // Plants a figure the file could not give: getting 99 back, not 2, proves that the cache
    // answered.
    cache.Insert(*key, Figures(99));
    EXPECT_EQ(analysis::AnalyseFile(path, &cache)->Seconds, 99);
    // A third second adds 16000 bytes, so the key differs by size even if the time stamp were
    // equal.
    write(3);
    EXPECT_DOUBLE_EQ(analysis::AnalyseFile(path, &cache)->Seconds, 3.0);
    // Still one entry, as the new analysis replaced the planted one under the same name.
    EXPECT_EQ(cache.Count(), 1);
    // Not a recording, and not there.
    QFile junk(dir.filePath(QStringLiteral("junk.wav")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    junk.close();
    EXPECT_FALSE(analysis::AnalyseFile(QFile::encodeName(junk.fileName()), &cache));
    // The junk file exists and has a key, so its failure is kept as a second entry.
    EXPECT_EQ(cache.Count(), 2);
    EXPECT_FALSE(analysis::AnalyseFile(path + ".missing", &cache));
    // Without a cache argument the result for a missing file is the same.
    EXPECT_FALSE(analysis::AnalyseFile(path + ".missing"));
}

} // namespace
