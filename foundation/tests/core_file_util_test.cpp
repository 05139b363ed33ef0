/*
 * Checks the path and folder helpers against real files in temporary folders, which QTemporaryDir
 * removes when each test ends. touch() lays down the files a test needs, then the helper runs and
 * its result is compared with what is on disk. The deletion test uses a second temporary folder to
 * show that nothing beyond a link is harmed.
 */
#include "GFileUti.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {
// ASSERT_TRUE returns from this function alone, so after a failed open the calling test is marked
// failed but carries on.
void touch(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

TEST(FileUtil, AddBackslashAppendsTheSeparatorOnce)
{
    // An empty path stays empty; a separator added to it would turn it into the root folder.
    const std::pair<const char *, const char *> cases[] = {
        {"", ""}, {"/", "/"}, {"/data", "/data/"}, {"/data/", "/data/"}, {"c", "c/"}, {"relative/dir", "relative/dir/"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(AddBackslash(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(FileUtil, GetFreeFileNameTakesTheFirstMissingNumber)
{
    QTemporaryDir dir;
    touch(dir.filePath("TVRepl0.mdb"));
    touch(dir.filePath("TVRepl1.mdb"));
    EXPECT_EQ(GetFreeFileName(dir.path(), QStringLiteral("TVRepl%d.mdb"), false), QStringLiteral("TVRepl2.mdb"));
    EXPECT_EQ(GetFreeFileName(dir.path(), QStringLiteral("TVRepl%d.mdb"), true), dir.path() + "/TVRepl2.mdb");
    // With F0 to F99 all taken the search gives up and returns an empty string.
    for (int n = 0; n < 100; ++n)
        touch(dir.filePath(QStringLiteral("F%1").arg(n)));
    EXPECT_EQ(GetFreeFileName(dir.path(), QStringLiteral("F%d"), true), QString());
}

TEST(FileUtil, GetFileSizeByName)
{
    QTemporaryDir dir;
    touch(dir.filePath("a.txt"), "12345");
    EXPECT_EQ(GetFileSizeByName(dir.filePath("a.txt")), 5);
    EXPECT_EQ(GetFileSizeByName(dir.filePath("missing.txt")), -1);
}

TEST(FileUtil, DeleteDirectoryEmptiesTheTreeAndOptionallyRemovesIt)
{
    QTemporaryDir dir;
    QTemporaryDir outside;
    touch(outside.filePath("keep.txt"));
    const QString root = dir.filePath("root");
    QDir().mkpath(root + "/sub/deeper");
    touch(root + "/a.txt");
    touch(root + "/.hidden");
    touch(root + "/sub/deeper/b.txt");
    QFile::setPermissions(root + "/a.txt", QFileDevice::ReadOwner);
    // A link to a folder elsewhere is removed, not followed.
    ASSERT_TRUE(QFile::link(outside.path(), root + "/link"));

    // With false the files and the link go but the folders stay, so sub/deeper is left standing
    // and empty.
    EXPECT_TRUE(DeleteDirectory(root, false));
    EXPECT_TRUE(QDir(root + "/sub/deeper").exists());
    EXPECT_TRUE(QDir(root + "/sub/deeper").isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_FALSE(QFile::exists(root + "/.hidden"));
    EXPECT_TRUE(QFile::exists(outside.filePath("keep.txt")));

    EXPECT_TRUE(DeleteDirectory(root, true));
    EXPECT_FALSE(QDir(root).exists());
    // The folder is already gone here, and a missing folder counts as failure.
    EXPECT_FALSE(DeleteDirectory(root, true));
}
