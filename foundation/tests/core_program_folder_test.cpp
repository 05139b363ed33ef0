#include "ProgramFolder.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(ProgramFolder, EnvironmentOverridesTheExecutableFolder)
{
    const QByteArray saved = qgetenv("KVORIX_PROGRAM_DIR");
    QTemporaryDir dir;
    qputenv("KVORIX_PROGRAM_DIR", (dir.path() + "/sub/..").toUtf8());
    EXPECT_EQ(programFolder(), QDir::cleanPath(dir.path()));

    // Without the variable: the folder of this test executable.
    qunsetenv("KVORIX_PROGRAM_DIR");
    const QString own = programFolder();
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_FALSE(own.endsWith('/'));
    EXPECT_TRUE(QDir(own).exists(QStringLiteral("foundation_core_tests")));
    if (!saved.isNull())
        qputenv("KVORIX_PROGRAM_DIR", saved);
}
