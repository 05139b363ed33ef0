// Copying rows keeps a NULL a NULL: the destination's column defaults do not
// replace values the source holds as NULL.
#include "DBUtils.h"
#include "DbTestDatabase.h"
#include "QtPrinters.h"

// Adds nothing to its base; a suite of its own can be instantiated with its own list of backends.
class DBUtilsTransferTest : public DbFrameworkTest {};

TEST_P(DBUtilsTransferTest, NullsAreCopiedAsNulls)
{
    conn->execute(QStringLiteral("create table Zdroj (Kod integer not null primary key, P varchar(10), N integer)"));
    // The defaults differ from the values in the source, so a NULL replaced by a default would
    // show: row 1 would read "1 nic 7".
    conn->execute(QStringLiteral("create table Cil (Kod integer not null primary key, P varchar(10) default 'nic', "
                                 "N integer default 7)"));
    conn->execute(QStringLiteral("insert into Zdroj (Kod, P, N) values (1, NULL, NULL)"));
    conn->execute(QStringLiteral("insert into Zdroj (Kod, P, N) values (2, 'a', 3)"));
    // A zero next to a NULL shows that the two are kept apart.
    conn->execute(QStringLiteral("insert into Zdroj (Kod, P, N) values (3, NULL, 0)"));
    TDataSet src(conn.get()), dst(conn.get());
    src.setSQL(QStringLiteral("select * from Zdroj order by Kod"));
    dst.setSQL(QStringLiteral("select * from Cil"));
    src.open();
    dst.open();
    SQL_transferData(nullptr, 0, src, dst, 0);

    // A new data set reads what the table holds, not what dst may still have in memory.
    TDataSet check(conn.get());
    check.setSQL(QStringLiteral("select Kod, P, N from Cil order by Kod"));
    check.open();
    QStringList rows;
    for (; !check.eof(); check.next()) {
        QStringList row;
        for (int i = 0; i < check.fieldCount(); ++i)
            row << (check.field(i)->isNull() ? QStringLiteral("NULL") : check.field(i)->asString());
        rows << row.join(QLatin1Char(' '));
    }
    EXPECT_EQ(rows, (QStringList{"1 NULL NULL", "2 a 3", "3 NULL 0"}));
}

// Runs the same test once on SQLite and once on Firebird, with testBackendName supplying the
// suffix of each test name.
INSTANTIATE_TEST_SUITE_P(Backends, DBUtilsTransferTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);
