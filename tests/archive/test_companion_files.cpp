// Which screens go when their recordings are deleted.
#include "CompanionFiles.h"

#include <gtest/gtest.h>

namespace {

std::vector<QByteArray> Paths(const std::vector<TRecordingDeletion::TItem>& items)
{
    std::vector<QByteArray> paths;
    for (const auto& i : items)
        paths.push_back(i.NativePath);
    return paths;
}

} // namespace

TEST(CompanionFiles, OnlyFilesWhoseRecordingsAllWentAreDeleted)
{
    TCompanionFiles files;
    files.Add(1, "/s/a.mkv");
    files.Add(2, "/s/b.mkv");
    files.Add(3, "/s/b.mkv"); // two recordings in one screen period
    files.Add(4, "/s/c\xff.mkv");
    files.Add(5, "/s/d.mkv");
    files.Keep("/s/d.mkv"); // a recording not being deleted has it too
    files.Add(6, "");       // no screen
    EXPECT_EQ(files.Files(), (std::vector<QByteArray>{"/s/a.mkv", "/s/b.mkv", "/s/c\xff.mkv", "/s/d.mkv"}));

    const struct
    {
        std::vector<int> deleted;
        std::vector<QByteArray> want;
    } cases[] = {
        {{1, 2, 3, 4, 5, 6}, {"/s/a.mkv", "/s/b.mkv", "/s/c\xff.mkv"}},
        {{1, 2, 4}, {"/s/a.mkv", "/s/c\xff.mkv"}}, // row 3 failed: its screen stays
        {{3}, {}},
        {{}, {}},
        {{5}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Paths(files.ToDelete(c.deleted)), c.want) << c.deleted.size();
    // Named for the log by the file's own name; deleted by its bytes.
    const auto items = files.ToDelete({4});
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].NativePath, QByteArray("/s/c\xff.mkv"));
    EXPECT_TRUE(items[0].Name.startsWith(QStringLiteral("c")));
    EXPECT_TRUE(items[0].Name.endsWith(QStringLiteral(".mkv")));
    EXPECT_TRUE(TCompanionFiles().Empty());
}
