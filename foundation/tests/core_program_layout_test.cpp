/*
 * Checks where the program looks for its files in its two layouts, portable and installed, and
 * which of them a given folder leads to. Most tests hand TProgramLayout::of a folder, a program
 * name, a home and the two XDG folders, then compare the paths it answers, so those do not depend
 * on the account that runs them. InstalledPrefix supplies the folders on disk that make a layout
 * count as installed. The test of the running program instead changes the process-wide program
 * folder and has to reset it at its end.
 */
#include "ProgramFolder.h"
#include "ProgramLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Kind = TProgramLayout::Kind;

// A prefix laid out as the package installs it: bin/ and share/kvorix/.
struct InstalledPrefix {
    // Removed from the disk with the struct, which therefore has to outlive the checks that look
    // for its folders.
    QTemporaryDir root;
    QString prefix() const { return root.filePath(QStringLiteral("usr")); }
    InstalledPrefix()
    {
        QDir().mkpath(prefix() + QStringLiteral("/bin"));
        QDir().mkpath(prefix() + QStringLiteral("/share/kvorix"));
    }
};

// Installed needs a bin folder with share/kvorix next to it under the same prefix. The form of the
// path does not matter, so usr/bin/../bin/ counts as usr/bin, while a bin without share/kvorix is
// portable even though its name fits.
TEST(ProgramLayout, WhereTheProgramRunsFromDecidesTheLayout)
{
    InstalledPrefix installed;
    QTemporaryDir other;
    QDir().mkpath(other.filePath(QStringLiteral("build/bin")));
    QDir().mkpath(other.filePath(QStringLiteral("copy/share/kvorix")));
    struct Case {
        const char *what;
        QString folder;
        Kind kind;
    } cases[] = {
        {"bin beside share/kvorix", installed.prefix() + QStringLiteral("/bin"), Kind::Installed},
        {"the same through a longer path", installed.prefix() + QStringLiteral("/bin/../bin/"), Kind::Installed},
        {"a build's bin without share/kvorix", other.filePath(QStringLiteral("build/bin")), Kind::Portable},
        {"a folder not named bin beside share/kvorix", other.filePath(QStringLiteral("copy")), Kind::Portable},
        {"a folder that is not there", other.filePath(QStringLiteral("gone/bin")), Kind::Portable},
    };
    for (const Case &c : cases) {
        const TProgramLayout layout =
            TProgramLayout::of(c.folder, QStringLiteral("kvorix"), QStringLiteral("/home/eva"), {}, {});
        EXPECT_EQ(layout.kind(), c.kind) << c.what;
    }
}

TEST(ProgramLayout, PortableKeepsEveryFileBesideTheProgram)
{
    QTemporaryDir folder;
    const QString f = QDir::cleanPath(folder.path());
    // The config folder passed here has to go unused: the .CCF is expected beside the program and
    // not under /x/config.
    const TProgramLayout layout =
        TProgramLayout::of(f, QStringLiteral("kvorix"), QStringLiteral("/home/eva"), QStringLiteral("/x/config"), {});
    EXPECT_EQ(layout.driverFolder(), f + "/drivers");
    EXPECT_EQ(layout.moduleFolder(), f + "/modules");
    EXPECT_EQ(layout.shippedFile(".sdf"), f + "/kvorix.sdf");
    EXPECT_EQ(layout.localeFolder(), f + "/locale");
    EXPECT_EQ(layout.helpFolder(), f + "/help");
    EXPECT_EQ(layout.configurationFile(), f + "/kvorix.CCF");
    EXPECT_EQ(layout.configurationFileToRead(), f + "/kvorix.CCF");
    EXPECT_EQ(layout.maintenanceFile(), f + "/maintenance.txt");
    EXPECT_EQ(layout.defaultDatabaseFile(), f + "/data.db");
    EXPECT_EQ(layout.databaseListFile(), f + "/databases.ccf");
    // A copy under another name reads the files named like it.
    const TProgramLayout renamed = TProgramLayout::of(f, QStringLiteral("dochazka"), QStringLiteral("/home/eva"), {}, {});
    EXPECT_EQ(renamed.shippedFile(".rdf"), f + "/dochazka.rdf");
    EXPECT_EQ(renamed.configurationFile(), f + "/dochazka.CCF");
}

TEST(ProgramLayout, InstalledReadsFromThePrefixAndWritesInTheUsersFolders)
{
    InstalledPrefix installed;
    const QString p = QDir::cleanPath(installed.prefix());
    const TProgramLayout layout = TProgramLayout::of(p + "/bin", QStringLiteral("kvorix"), QStringLiteral("/home/eva"),
                                                     QStringLiteral("/x/config"), QStringLiteral("/x/data"));
    ASSERT_TRUE(layout.installed());
    // Only both ends are compared; what lies between lib/ and kvorix is left open.
    EXPECT_TRUE(layout.libraryFolder().startsWith(p + "/lib/")) << layout.libraryFolder().toStdString();
    EXPECT_TRUE(layout.libraryFolder().endsWith("/kvorix"));
    EXPECT_EQ(layout.driverFolder(), layout.libraryFolder() + "/drivers");
    EXPECT_EQ(layout.shippedFile(".sdf"), p + "/share/kvorix/kvorix.sdf");
    EXPECT_EQ(layout.helpFolder(), p + "/share/kvorix/help");
    EXPECT_EQ(layout.localeFolder(), p + "/share/kvorix/locale");
    // A prefix of its own keeps the firm's files in its own etc.
    EXPECT_EQ(layout.maintenanceFile(), p + "/etc/kvorix/maintenance.txt");
    // The folder passed in gets a kvorix subfolder, so /x/config leads to /x/config/kvorix, and
    // /x/data likewise for the database.
    EXPECT_EQ(layout.configurationFile(), "/x/config/kvorix/kvorix.CCF");
    EXPECT_EQ(layout.defaultDatabaseFile(), "/x/data/kvorix/data.db");
    EXPECT_EQ(layout.databaseListFile(), "/x/config/kvorix/databases.ccf");

    // Another program of the package reads the same shipped files, and the
    // program's configuration by its name.
    const TProgramLayout reader =
        TProgramLayout::of(p + "/bin", QStringLiteral("kvorix-reader"), QStringLiteral("/home/eva"), {}, {});
    EXPECT_EQ(reader.shippedFile(".sdf"), p + "/share/kvorix/kvorix.sdf");
    EXPECT_EQ(reader.configurationFile(QStringLiteral("kvorix")), "/home/eva/.config/kvorix/kvorix.CCF");
}

// An XDG folder counts only when its path is absolute. /srv/cfg/ gives /srv/cfg/kvorix, its
// trailing slash dropped, while relative/cfg is treated as if it were unset and the default under
// /home/eva applies.
TEST(ProgramLayout, UserFoldersFollowXdgOnlyForAbsolutePaths)
{
    InstalledPrefix installed;
    const QString bin = installed.prefix() + "/bin";
    struct Case {
        const char *configHome, *dataHome, *config, *data;
    } cases[] = {
        {"", "", "/home/eva/.config/kvorix", "/home/eva/.local/share/kvorix"},
        {"/srv/cfg/", "/srv/data", "/srv/cfg/kvorix", "/srv/data/kvorix"},
        {"relative/cfg", "./data", "/home/eva/.config/kvorix", "/home/eva/.local/share/kvorix"},
    };
    for (const Case &c : cases) {
        const TProgramLayout layout = TProgramLayout::of(bin, QStringLiteral("kvorix"), QStringLiteral("/home/eva"),
                                                         QLatin1String(c.configHome), QLatin1String(c.dataHome));
        EXPECT_EQ(layout.userConfigFolder(), QLatin1String(c.config)) << c.configHome;
        EXPECT_EQ(layout.userDataFolder(), QLatin1String(c.data)) << c.dataHome;
    }
}

TEST(ProgramLayout, TheFirmsConfigurationIsReadOnlyWhenTheUserHasNone)
{
    InstalledPrefix installed;
    QTemporaryDir home;
    // The home is a real folder here, because this choice depends on which files exist.
    const TProgramLayout layout = TProgramLayout::of(installed.prefix() + "/bin", QStringLiteral("kvorix"),
                                                     home.path(), {}, {});
    const QString user = layout.configurationFile();
    const QString firm = layout.firmFolder() + "/kvorix.CCF";
    // Makes an empty file, parent folders first, because QFile::open does not create them. Being
    // there is enough for the layout to pick it.
    auto touch = [](const QString &file) {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile f(file);
        return f.open(QIODevice::WriteOnly);
    };
    // Neither: the user's, which the first start then writes.
    EXPECT_EQ(layout.configurationFileToRead(), user);
    // The firm's file has to come first: once the user's exists, the firm's is no longer picked.
    ASSERT_TRUE(touch(firm));
    EXPECT_EQ(layout.configurationFileToRead(), firm);
    // What the program saves is the user's own, which wins from then on.
    EXPECT_EQ(layout.configurationFile(), user);
    ASSERT_TRUE(touch(user));
    EXPECT_EQ(layout.configurationFileToRead(), user);
}

TEST(ProgramLayout, TheRunningProgramsLayoutFollowsTheChosenFolderAndItsModulesTheExecutable)
{
    // Read before another folder is chosen, since programFolder() follows the choice from then on
    // while executableLayout() does not.
    const QString own = programFolder();
    EXPECT_EQ(programLayout().kind(), Kind::Portable);
    InstalledPrefix installed;
    setProgramFolder(installed.prefix() + "/bin");
    EXPECT_TRUE(programLayout().installed());
    EXPECT_EQ(programLayout().helpFolder(), QDir::cleanPath(installed.prefix()) + "/share/kvorix/help");
    EXPECT_EQ(executableLayout().moduleFolder(), own + "/modules");
    // Without this reset, later tests in the process would see the deleted prefix as the program
    // folder.
    setProgramFolder(QString());
}

TEST(ProgramLayout, UserFoldersAreMadeClosedToOthers)
{
    QTemporaryDir home;
    // None of the three levels exists yet, so the call also has to make the parents.
    const QString folder = home.filePath(QStringLiteral(".local/share/kvorix"));
    ASSERT_TRUE(makeUserFolder(folder));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    // st_mode also holds the file type; the mask leaves the permission bits, where 0700 is full
    // access for the owner and nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(makeUserFolder(folder)) << "a folder that is there";
    QFile file(home.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_FALSE(makeUserFolder(file.fileName())) << "a file in the way";
}

} // namespace
