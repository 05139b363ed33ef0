/*
 * Checks that changes made through a form's data sets arrive as rows in SYS_DB_LOG, with SQLite
 * and Firebird as backends. The fixture builds a two-row Osoba table and a QObject tree in which
 * one data set hangs below a panel and a second below the first. A test creates a
 * TDBLogDataSetManager on the form, changes records through the data set and reads the log back
 * with rows(). The manager works through the data set's hooks while it lives, so its scope decides
 * what is logged.
 */
#include "DBLog.h"
#include "DBLogDataSetManager.h"
#include "DbTestDatabase.h"
#include "SystemTableNames.h"
#include "TField.h"

#include <QObject>
#include <QSqlQuery>

namespace {

class DBLogDataSetsTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or fatal failure in the base set-up does not end this function, so it has to
        // return before conn is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DB_LOG);
        conn->execute(QStringLiteral("create table Osoba (RC varchar(15) not null primary key, Jmeno varchar(30) not null)"));
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno) values ('1', 'Eva')"));
        conn->execute(QStringLiteral("insert into Osoba (RC, Jmeno) values ('2', 'Adam')"));
        form = std::make_unique<QObject>();
        auto *panel = new QObject(form.get());
        osoby = new TDataSet(conn.get(), panel);
        osoby->setSQL(QStringLiteral("select * from Osoba order by RC"));
        owned = new TDataSet(conn.get(), osoby); // owned by a data set: not walked
        osoby->open();
    }
    struct Row {
        QString type, table, comment;
    };
    QList<Row> rows()
    {
        QSqlQuery q(conn->database());
        // GTimeStampAddValue orders rows that share a time stamp; without it, changes made in
        // quick succession could come back swapped.
        EXPECT_TRUE(q.exec(QStringLiteral("select GEventType, GTableName, GComment from SYS_DB_LOG "
                                          "order by GTimeStamp, GTimeStampAddValue")));
        QList<Row> out;
        while (q.next())
            out << Row{q.value(0).toString().trimmed(), q.value(1).toString(), q.value(2).toString()};
        return out;
    }
    // Owns the chain panel, osoby, owned through Qt parents, so the raw pointers below must not be
    // deleted by hand.
    std::unique_ptr<QObject> form;
    TDataSet *osoby = nullptr;
    TDataSet *owned = nullptr;
};

TEST_P(DBLogDataSetsTest, ChangesOfTheFormsDataSetsAreLogged)
{
    int ownHook = 0;
    osoby->beforePost = [&](TDataSet &) { ++ownHook; };
    {
        // The inner block ends the manager's life before the checks on restored hooks further
        // down.
        TDBLogDataSetManager manager(form.get(), conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"),
                                     QStringLiteral("Osoby <TBRF_Osoba>"));
        EXPECT_EQ(manager.count(), 1);

        osoby->first();
        osoby->edit();
        osoby->fieldByName(QStringLiteral("Jmeno")).setValue(QStringLiteral("Eva\r\nMarie"));
        osoby->post();
        EXPECT_EQ(ownHook, 1);

        // A post the database refuses: the row first, then the error.
        osoby->append();
        // RC '1' already belongs to Eva, so the primary key refuses this insert.
        osoby->fieldByName(QStringLiteral("RC")).setValue(QStringLiteral("1"));
        osoby->fieldByName(QStringLiteral("Jmeno")).setValue(QStringLiteral("Dvojník"));
        EXPECT_THROW(osoby->post(), TGException);
        osoby->cancel();

        osoby->last();
        osoby->deleteRecord();
    }
    const QList<Row> r = rows();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0].type, QStringLiteral("UPDATE"));
    EXPECT_EQ(r[0].table, QStringLiteral("Osoba"));
    const QString jmeno = osoby->fieldByName(QStringLiteral("Jmeno")).displayName();
    // The line break inside the new value is logged as "||", which keeps the entry for one field
    // on one line.
    EXPECT_TRUE(r[0].comment.contains(jmeno + QStringLiteral(":\tEva||Marie <old: Eva>"))) << r[0].comment.toStdString();
    EXPECT_EQ(r[1].type, QStringLiteral("INSERT"));
    EXPECT_EQ(r[2].type, QStringLiteral("ERROR"));
    EXPECT_TRUE(r[2].comment.startsWith(QStringLiteral("Chyba při vložení nového záznamu!\r")));
    EXPECT_EQ(r[3].type, QStringLiteral("DELETE"));

    // The data set has its own hooks back.
    ASSERT_TRUE(osoby->beforePost);
    EXPECT_FALSE(osoby->onPostError);
    osoby->first();
    osoby->edit();
    osoby->post();
    // One run each for the update, the refused insert and the post made after the manager was
    // gone; that last one adds no fifth log row.
    EXPECT_EQ(ownHook, 3); // the refused insert ran it too
    EXPECT_EQ(rows().size(), 4);
}

TEST_P(DBLogDataSetsTest, AHookThatStopsThePostStopsTheLogging)
{
    osoby->beforePost = [](TDataSet &) { throw EAbort(QString()); };
    TDBLogDataSetManager manager(form.get(), conn.get(), QStringLiteral("KVORIX"), QStringLiteral("U"), QString());
    osoby->first();
    osoby->edit();
    osoby->fieldByName(QStringLiteral("Jmeno")).setValue(QStringLiteral("Jana"));
    try {
        osoby->post();
    } catch (const TGException &) {
    }
    // Neither an UPDATE nor an ERROR row may appear, since the post was stopped before it reached
    // the database.
    EXPECT_TRUE(rows().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, DBLogDataSetsTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
