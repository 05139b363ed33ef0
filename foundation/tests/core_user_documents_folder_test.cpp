/*
 * Checks that a file name resolves into the user's documents folder, or into the home folder while
 * there is none.
 */
#include "UserDocumentsFolder.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

TEST(UserDocumentsFolder, TheDocumentsFolderWhenItExistsElseHome)
{
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    QTemporaryDir user;
    qputenv("HOME", user.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
    // A home without its documents folder: never the folder the program runs in.
    const QString before = userDocumentsFile(QStringLiteral("Export.xlsx"));
    ASSERT_TRUE(QDir(user.path()).mkdir(QStringLiteral("Documents")));
    const QString after = userDocumentsFile(QStringLiteral("Export.xlsx"));
    qputenv("HOME", home);
    // An unset variable reads as null and has to stay unset; writing it back would leave it set
    // but empty.
    if (!config.isNull())
        qputenv("XDG_CONFIG_HOME", config);
    EXPECT_EQ(before, user.filePath(QStringLiteral("Export.xlsx")));
    EXPECT_EQ(after, user.filePath(QStringLiteral("Documents/Export.xlsx")));
}
