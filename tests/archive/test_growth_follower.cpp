// Following recordings that are still being written.
#include "GrowthFollower.h"
#include "WaveTestFiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

namespace {

struct TLook
{
    int64_t size;
    int64_t modifiedMs;
};

TLook Look(const QByteArray& path)
{
    struct stat st
    {
    };
    ::stat(path.constData(), &st);
    return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000};
}

bool Append(const QByteArray& path, int bytes)
{
    QFile f(QFile::decodeName(path));
    return f.open(QIODevice::Append) && f.write(QByteArray(bytes, '\x01')) == bytes;
}

TEST(GrowthFollower, FollowsRecentFilesUntilTheyRestAndSaysWhichChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray growing = QFile::encodeName(dir.filePath("1_20260101000000000.wav"));
    const QByteArray old = QFile::encodeName(dir.filePath("2_20260101000000000.wav"));
    ASSERT_TRUE(WriteFile(QFile::decodeName(growing), MakeWaveBytes(1000)));
    ASSERT_TRUE(WriteFile(QFile::decodeName(old), MakeWaveBytes(1000)));
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const utimbuf hourAgo{time_t(now / 1000 - 3600), time_t(now / 1000 - 3600)};
    ASSERT_EQ(::utime(old.constData(), &hourAgo), 0);

    TGrowthFollower follower;
    for (const QByteArray& path : {growing, old})
        follower.Consider(path, Look(path).size, Look(path).modifiedMs, now);
    EXPECT_EQ(follower.Count(), 1); // the file finished an hour ago is not followed
    EXPECT_TRUE(follower.Poll(now + 1000).isEmpty());

    ASSERT_TRUE(Append(growing, 16000));
    ASSERT_TRUE(Append(old, 16000)); // not followed: its row is read again by the next listing
    EXPECT_EQ(follower.Poll(now + 2000), QList<QByteArray>{growing});
    EXPECT_TRUE(follower.Poll(now + 3000).isEmpty());
    // A row read again tells what it saw; a file followed already stays followed.
    follower.Consider(growing, Look(growing).size, Look(growing).modifiedMs, now + 3000);
    EXPECT_EQ(follower.Count(), 1);

    // Left alone for kQuietMs the recording is finished.
    EXPECT_TRUE(follower.Poll(now + 2000 + TGrowthFollower::kQuietMs).isEmpty());
    EXPECT_EQ(follower.Count(), 1);
    EXPECT_TRUE(follower.Poll(now + 2001 + TGrowthFollower::kQuietMs).isEmpty());
    EXPECT_EQ(follower.Count(), 0);

    // A file that vanishes is dropped.
    follower.Consider(growing, Look(growing).size, Look(growing).modifiedMs, Look(growing).modifiedMs);
    ASSERT_TRUE(QFile::remove(QFile::decodeName(growing)));
    EXPECT_TRUE(follower.Poll(now).isEmpty());
    EXPECT_EQ(follower.Count(), 0);
}

} // namespace
