#include "DbFixture.h"

#include <QSqlQuery>

namespace {

class ReadOnlyConnectionTest : public DbTest {};

// A connection opened with "Mode=Read" reads what the database holds and can
// change nothing: commands and data-set writes are refused, and what slips
// past the data layer (a statement run straight on the Qt connection) is
// refused by SQLite or rolled back on Firebird when the connection closes.
TEST_P(ReadOnlyConnectionTest, ReadsButChangesNothing)
{
    exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"));
    exec(QStringLiteral("INSERT INTO T (ID, NAME) VALUES (1, 'a')"));

    TConnection reader(TConnection::readOnlyConnectionString(conn->connectionString()));
    EXPECT_TRUE(reader.readOnly());
    EXPECT_FALSE(conn->readOnly());
    reader.open();
    TDataSet rows(&reader);
    rows.setSQL(QStringLiteral("SELECT ID, NAME FROM T"));
    rows.open();
    EXPECT_EQ(rows.fieldByName(QStringLiteral("NAME")).asString(), QStringLiteral("a"));
    EXPECT_FALSE(rows.canModify());
    EXPECT_THROW(rows.edit(), TGException);
    rows.close();

    const QString refused = TConnection::readOnlyMessage();
    EXPECT_EQ(messageOf([&] { reader.execute(QStringLiteral("DELETE FROM T")); }), refused);
    EXPECT_EQ(messageOf([&] { reader.executeDirect(QStringLiteral("DROP TABLE T")); }), refused);
    EXPECT_EQ(messageOf([&] { reader.beginTransaction(); }), refused);
    TDataSet command(&reader);
    command.setSQL(QStringLiteral("DELETE FROM T"));
    EXPECT_EQ(messageOf([&] { command.execSQL(); }), refused);

    QSqlQuery raw(reader.database());
    const bool written = raw.exec(QStringLiteral("UPDATE T SET NAME = 'changed'"));
    EXPECT_EQ(written, firebird()) << "SQLite refuses the write itself";
    raw.finish();
    raw = QSqlQuery();
    reader.close();
    EXPECT_EQ(scalar(QStringLiteral("SELECT NAME FROM T WHERE ID = 1")).toString(), QStringLiteral("a"));
}

INSTANTIATE_TEST_SUITE_P(Backends, ReadOnlyConnectionTest, testing::Values(Backend::SQLite, Backend::Firebird),
                         backendName);

} // namespace
