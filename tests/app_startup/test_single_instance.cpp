/*
 * Checks the marker's rules inside one process, with SingleInstance objects on fresh temporary
 * directories playing the competing programs. Holding the marker means owning it through acquire()
 * and release(); the mere presence of the file means nothing. The cases also cover the file's
 * permissions, a path that must be refused and the choice of directory.
 */
#include "SingleInstance.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(SingleInstance, OneHolderAtATime)
{
    QTemporaryDir dir;
    SingleInstance first(dir.path());
    // Two objects in one process must exclude each other just as two processes do.
    SingleInstance second(dir.path());
    EXPECT_EQ(first.path(), dir.filePath(QStringLiteral("ZOLSTARTEVENT")));
    ASSERT_EQ(first.acquire(), SingleInstance::Result::Acquired);
    EXPECT_TRUE(first.held());
    EXPECT_EQ(first.acquire(), SingleInstance::Result::Acquired); // holding it already
    EXPECT_EQ(second.acquire(), SingleInstance::Result::AlreadyRunning);
    EXPECT_FALSE(second.held());

    first.release();
    EXPECT_FALSE(first.held());
    EXPECT_EQ(second.acquire(), SingleInstance::Result::Acquired);
}

TEST(SingleInstance, TheMarkerIsOpenToEveryUser)
{
    QTemporaryDir dir;
    // With umask 022 a file created with mode 0666 ends up as 0644, so the check below passes only
    // if the mode is set regardless of the umask. The next check is an EXPECT so that the old
    // umask is restored even when it fails.
    const mode_t old = ::umask(022);
    SingleInstance instance(dir.path());
    EXPECT_EQ(instance.acquire(), SingleInstance::Result::Acquired);
    ::umask(old);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(instance.path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u);
}

TEST(SingleInstance, ALeftoverMarkerFileDoesNotBlock)
{
    QTemporaryDir dir;
    QFile stale(dir.filePath(QStringLiteral("ZOLSTARTEVENT")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); // left by an instance that crashed
    stale.close();
    SingleInstance instance(dir.path());
    EXPECT_EQ(instance.acquire(), SingleInstance::Result::Acquired);
}

TEST(SingleInstance, NeitherALinkNorAMissingDirectoryIsFollowed)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("victim"));
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.close();
    // The target exists and can be opened, so the refusal is due to the link itself and not to a
    // dangling path.
    ASSERT_TRUE(QFile::link(target, dir.filePath(QStringLiteral("ZOLSTARTEVENT"))));
    SingleInstance linked(dir.path());
    EXPECT_EQ(linked.acquire(), SingleInstance::Result::Unavailable);

    SingleInstance nowhere(dir.filePath(QStringLiteral("no/such/dir")));
    EXPECT_EQ(nowhere.acquire(), SingleInstance::Result::Unavailable);
}

TEST(SingleInstance, TheDirectoryComesFromTheEnvironment)
{
    qputenv(SingleInstance::kDirectoryVariable, "/some/where");
    EXPECT_EQ(SingleInstance::DefaultDirectory(), QStringLiteral("/some/where"));
    qunsetenv(SingleInstance::kDirectoryVariable);
    EXPECT_EQ(SingleInstance::DefaultDirectory(), QStringLiteral("/tmp"));
}

} // namespace
