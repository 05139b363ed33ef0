// The main window's failure texts: a duplicate key explained on SQLite and
// Firebird as the databases report it, other failures unchanged.

#include "DBAppWindowTexts.h"

#include "DbTestDatabase.h"
#include "TDataSet.h"
#include "TDbTypes.h"
#include "TField.h"

#include <gtest/gtest.h>

namespace {

// Provokes failures in a real database and compares explainedErrorMessage with the message of the
// exception it was given. DbFrameworkTest supplies the connection for the backend that is the
// test's parameter.
class DBAppWindowTexts : public DbFrameworkTest {};

TEST_P(DBAppWindowTexts, DuplicateKeyIsExplained)
{
    conn->execute(QStringLiteral("create table K (Kod integer not null primary key, Nazev varchar(10))"));
    conn->execute(QStringLiteral("insert into K values (1, 'a')"));
    TDataSet d(conn.get());
    d.setSQL(QStringLiteral("select * from K"));
    d.open();
    d.append();
    // Key 1 is already in the table, so the post below must fail.
    d.fieldByName(QStringLiteral("Kod")).setAsInteger(1);
    try {
        d.post();
        ADD_FAILURE() << "posted a duplicate key";
    } catch (const TGException &e) {
        const QString text = explainedErrorMessage(e);
        // The explanation comes first, then an empty line, then the database's own message
        // unchanged at the end.
        EXPECT_TRUE(text.startsWith(QStringLiteral("Záznam se stejným kódem již v tabulce existuje!\r\n\r\n"))) << e.what();
        EXPECT_TRUE(text.endsWith(e.message()));
    }
    // Drops the appended record whose post failed.
    d.cancel();
    try {
        // The table does not exist: a failure other than a duplicate key, so its text must come
        // back as it was.
        conn->execute(QStringLiteral("insert into Chybi values (1)"));
        ADD_FAILURE() << "no error";
    } catch (const TGException &e) {
        EXPECT_EQ(explainedErrorMessage(e), e.message());
    }
}

INSTANTIATE_TEST_SUITE_P(Db, DBAppWindowTexts, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
