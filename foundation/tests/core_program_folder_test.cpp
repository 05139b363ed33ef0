/*
 * Checks that the program folder is the executable's own, whatever the environment says, until
 * another is chosen, and that an empty choice brings it back.
 */
#include "ProgramFolder.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

TEST(ProgramFolder, TheExecutablesFolderUnlessAnotherIsChosen)
{
    // The folder of this test executable, whatever the environment says.
    qputenv("KVORIX_PROGRAM_DIR", "/nonexistent");
    const QString own = programFolder();
    qunsetenv("KVORIX_PROGRAM_DIR");
    EXPECT_TRUE(QFileInfo(own).isDir());
    EXPECT_FALSE(own.endsWith('/'));
    EXPECT_TRUE(QDir(own).exists(QStringLiteral("foundation_core_tests")));

    QTemporaryDir dir;
    // sub is never made, so the .. is resolved in the text.
    setProgramFolder(dir.path() + "/sub/..");
    EXPECT_EQ(programFolder(), QDir::cleanPath(dir.path()));
    setProgramFolder(QString());
    EXPECT_EQ(programFolder(), own);
}
