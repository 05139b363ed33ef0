// The SQL terminal's window offscreen, on SQLite: running, the commands' tabs,
// and the change log of rows edited in the grid.
#include "CapturedMessages.h"
#include "DBSecurity.h"
#include "DbTestDatabase.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TGConfigurationContainer.h"
#include "TSQLTerminalNMForm.h"
#include "TSQLTerminalRunner.h"

#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabBar>
#include <QTableView>

using kvorix::testkit::CapturedMessages;

namespace {

class SQLTerminalWindowTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DB_LOG);
        conn->execute(QStringLiteral("create table Pokus (Kod integer not null primary key, Nazev varchar(40))"));
        conn->execute(QStringLiteral("insert into Pokus (Kod, Nazev) values (1, 'jedna')"));
        security = std::make_unique<TSecurity>(conn.get(), &userSettings, nullptr);
        security->setUserName(QStringLiteral("SPRÁVCE"));
        security->setAdmin(true);
    }
    std::unique_ptr<TSQLTerminalNMForm> window()
    {
        auto form = std::make_unique<TSQLTerminalNMForm>(nullptr, settings, *security, QStringLiteral("KVORIX"));
        form->resize(700, 500);
        form->show();
        return form;
    }
    QStringList logged(const QString &column)
    {
        QStringList values;
        TDataSet q(conn.get());
        q.setSQL(QStringLiteral("select %1 from SYS_DB_LOG order by GTimeStamp, GTimeStampAddValue").arg(column));
        q.open();
        for (q.first(); !q.eof(); q.next())
            values << q.field(0)->asString().trimmed();
        return values;
    }

    TGConfigurationContainer userSettings, settings;
    std::unique_ptr<TSecurity> security;
};

TEST_P(SQLTerminalWindowTest, OnlyAnAdministratorOpensIt)
{
    security->setAdmin(false);
    EXPECT_THROW(TSQLTerminalNMForm(nullptr, settings, *security, QStringLiteral("KVORIX")), ESQLTerminalError);
}

TEST_P(SQLTerminalWindowTest, RunsQueriesIntoTheGridAndCommandsWithAMessage)
{
    CapturedMessages messages;
    auto form = window();
    form->M_SQLText->setPlainText(QStringLiteral("\n   \n-- all\nselect Kod, Nazev from Pokus"));
    form->A_Execute->trigger();
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'\n').toStdString();
    EXPECT_EQ(form->M_SQLText->toPlainText(), QStringLiteral("-- all\nselect Kod, Nazev from Pokus"));
    ASSERT_TRUE(form->Query->active());
    EXPECT_EQ(form->DBGrid->model()->rowCount(), 1);
    EXPECT_EQ(form->DBGrid->model()->index(0, 1).data().toString(), QStringLiteral("jedna"));
    EXPECT_GT(form->resultPanelHeight(), 0);
    if (const QString shots = qEnvironmentVariable("KVORIX_SCREENSHOTS"); !shots.isEmpty())
        form->grab().save(shots + QStringLiteral("/sql-terminal-result.png"));

    // A row edited in the grid is written to the change log.
    const int before = logged(QStringLiteral("GEventType")).size();
    ASSERT_TRUE(form->DBGrid->model()->setData(form->DBGrid->model()->index(0, 1), QStringLiteral("první")));
    form->Query->post(); // as leaving the row does
    EXPECT_EQ(scalar(QStringLiteral("select Nazev from Pokus where Kod = 1")).toString(), QStringLiteral("první"));
    EXPECT_EQ(logged(QStringLiteral("GEventType")).mid(before), QStringList{"UPDATE"});

    form->M_SQLText->setPlainText(QStringLiteral("delete from Pokus"));
    form->A_Execute->trigger();
    EXPECT_EQ(messages.texts, QStringList{"SQL příkaz proveden v pořádku."});
    EXPECT_FALSE(form->Query->active());
    EXPECT_EQ(form->resultPanelHeight(), 0);

    form->M_SQLText->setPlainText(QStringLiteral("delete from Nic"));
    form->A_Execute->trigger();
    ASSERT_EQ(messages.texts.size(), 2);
    EXPECT_TRUE(messages.texts[1].contains(QStringLiteral("Nic"))) << messages.texts[1].toStdString();
    EXPECT_EQ(logged(QStringLiteral("GEventType")).last(), QStringLiteral("ERROR"));
    form->M_SQLText->clear();
    form->A_Execute->trigger();
    EXPECT_EQ(messages.texts.value(2), QStringLiteral("Není zadán žádný SQL příkaz!"));
    EXPECT_EQ(logged(QStringLiteral("GSrcDescription")).last(), QStringLiteral("SQL Terminal"));
}

TEST_P(SQLTerminalWindowTest, KeepsTheCommandsInTabsAndSettings)
{
    CapturedMessages messages;
    {
        auto form = window();
        EXPECT_EQ(form->currentCommand(), QStringLiteral("SQL 1"));
        form->M_SQLText->setPlainText(QStringLiteral("select 1"));
        QStringList answers{QStringLiteral("sql 1"), QStringLiteral("Osoby")};
        form->askName = [&](const QString &, QString &name) {
            if (answers.isEmpty())
                return false;
            name = answers.takeFirst();
            return true;
        };
        form->A_NewCommand->trigger();
        EXPECT_EQ(messages.texts, QStringList{"SQL příkaz s takovým názvem již existuje!"});
        EXPECT_EQ(form->currentCommand(), QStringLiteral("Osoby"));
        EXPECT_TRUE(form->M_SQLText->toPlainText().isEmpty());
        form->M_SQLText->setPlainText(QStringLiteral("select * from Osoba"));
        form->TabControl->setCurrentIndex(0);
        EXPECT_EQ(form->M_SQLText->toPlainText(), QStringLiteral("select 1"));

        const QString file = dir.filePath(QStringLiteral("dotaz.sql"));
        form->saveToFile(file);
        form->openFile(file);
        form->openFile(file);
        EXPECT_EQ(form->currentCommand(), QStringLiteral("dotaz.sql (2)"));
        EXPECT_EQ(form->M_SQLText->toPlainText(), QStringLiteral("select 1"));
        form->A_DeleteCommand->trigger();
        EXPECT_EQ(form->TabControl->count(), 3);
        EXPECT_EQ(form->currentCommand(), QStringLiteral("SQL 1"));
    }
    // Closed and opened again: the texts were kept.
    auto form = window();
    EXPECT_EQ(form->TabControl->tabText(1), QStringLiteral("Osoby"));
    form->TabControl->setCurrentIndex(1);
    EXPECT_EQ(form->M_SQLText->toPlainText(), QStringLiteral("select * from Osoba"));
    for (int i = 0; i < 3; ++i)
        form->A_DeleteCommand->trigger();
    EXPECT_EQ(form->TabControl->count(), 1);
    EXPECT_EQ(form->currentCommand(), QStringLiteral("SQL 1"));
    EXPECT_TRUE(form->M_SQLText->toPlainText().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, SQLTerminalWindowTest, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
