// The database list in the user's own file: an older list moves out of the
// application configuration, and only the owner can read what is written.
#include "DatabaseListFile.h"
#include "TGConfigurationContainer.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool listed(const TGConfigurationContainer &list, const QString &name)
{
    const TGConfigurationContainer *databases = list.currentFindElement(QStringLiteral("ListOfDatabases"));
    return databases && databases->currentFindElement(name);
}

class DatabaseListFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_oldHome = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_CONFIG_HOME", m_oldHome); }

    QTemporaryDir home;
    QByteArray m_oldHome;
};

TEST_F(DatabaseListFileTest, AnOlderListMovesIntoTheOwnersFile)
{
    EXPECT_EQ(DatabaseListFile::fileName(), home.path() + QStringLiteral("/kvorix/databases.ccf"));
    TGConfigurationContainer configuration;
    configuration.setContext(QStringLiteral("\\DatabaseList\\ListOfDatabases\\Firma"), true)
        ->currentSetBinaryObject(QStringLiteral("ConnectionStr"), QByteArray("scrambled"), true);
    configuration.setContext(QString(), false);
    configuration.currentSetString(QStringLiteral("Other"), QStringLiteral("kept"), true);

    TGConfigurationContainer list;
    DatabaseListFile::load(list, configuration, QStringLiteral("DatabaseList"));
    EXPECT_EQ(configuration.currentIndexOf(QStringLiteral("DatabaseList")), -1);
    EXPECT_EQ(configuration.currentGetStringDefault(QStringLiteral("Other"), QString()), QStringLiteral("kept"));
    ASSERT_TRUE(listed(list, QStringLiteral("Firma")));

    DatabaseListFile::save(list);
    const QFileInfo file(DatabaseListFile::fileName());
    EXPECT_EQ(file.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(QFileInfo(file.absolutePath()).permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser
                                                                 | QFileDevice::ExeUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Once the file exists it alone counts; a list left in a configuration stays there.
    TGConfigurationContainer later, again;
    later.setContext(QStringLiteral("\\DatabaseList\\ListOfDatabases\\Jiná"), true);
    later.setContext(QString(), false);
    DatabaseListFile::load(again, later, QStringLiteral("DatabaseList"));
    EXPECT_TRUE(listed(again, QStringLiteral("Firma")));
    EXPECT_FALSE(listed(again, QStringLiteral("Jiná")));
}

} // namespace
