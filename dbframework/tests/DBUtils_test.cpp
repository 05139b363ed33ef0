/*
 * Checks the SQL text helpers, the record helpers and the maintenance of database files, mostly on
 * real SQLite files; for Firebird and SQL Server only the produced text is compared. The fixture
 * creates a file, connects to it and fills Poradi with three rows at positions 10, 20 and 30, and
 * the expected serial numbers and record orders follow from these. Within a test the steps build
 * on each other: rows added or removed earlier decide the numbers expected later, so statements
 * cannot be reordered freely.
 */
#include "DBMaintenance.h"
#include "DBUtils.h"
#include "DBPlatform.h"
#include "TGConfigurationContainer.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

class DBUtilsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("data.db"));
        // Has to come before the connection, because createMDBDatabase refuses a file that already
        // exists.
        createMDBDatabase(file);
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + file);
        conn->execute(QStringLiteral("create table Poradi (Kod integer primary key, Nazev varchar(20) not null, Pozice integer)"));
        for (int i = 1; i <= 3; ++i)
            conn->execute(QStringLiteral("insert into Poradi values (?, ?, ?)"), {i, QStringLiteral("R%1").arg(i), i * 10});
    }
    QTemporaryDir dir;
    QString file;
    std::unique_ptr<TConnection> conn;
};

TEST(DBUtilsText, TableNamesOfStatements)
{
    EXPECT_EQ(getTableNameFromSelect(QStringLiteral("select DateFrom, x from T")), QStringLiteral("x"));
    // The "from" inside the parentheses belongs to the subquery and is passed over, so the answer
    // is T and not U.
    EXPECT_EQ(getTableNameFromSelect(QStringLiteral("select (select max(a) from U) m from T where 1=1")), QStringLiteral("T"));
    EXPECT_EQ(getTableNameFromSelect(QStringLiteral("select 1")), QString());
    // The name ends at the parenthesis even with no space between them.
    EXPECT_EQ(getSQLStatementTableName(QStringLiteral("insert into Osoba(Jmeno) values ('a')")), QStringLiteral("Osoba"));
    EXPECT_EQ(getSQLStatementTableName(QStringLiteral("  delete from Osoba where Kod = 5")), QStringLiteral("Osoba"));
    EXPECT_EQ(getSQLStatementTableName(QStringLiteral("update Osoba set a=1")), QStringLiteral("Osoba"));
    // A statement of another kind gives an empty name, not an error.
    EXPECT_EQ(getSQLStatementTableName(QStringLiteral("exec p")), QString());
}

TEST_F(DBUtilsTest, ParametersBecomeQuotedLiterals)
{
    TGConfigurationContainer values;
    // Dates are day numbers with the time as a fraction: 45000 is 2023-03-15 at midnight and
    // 45000.5 is noon of the same day.
    values.currentSetDateTime(QStringLiteral("Od"), 45000, true);
    values.currentSetDateTime(QStringLiteral("Kdy"), 45000.5, true);
    values.currentSetBoolean(QStringLiteral("B"), true, true);
    values.currentSetString(QStringLiteral("S"), QStringLiteral("O'Brien"), true);
    values.currentSetFloat(QStringLiteral("F"), 1.25, true);
    values.currentSetFloat(QStringLiteral("Malo"), 0.00001, true);
    values.currentSetFloat(QStringLiteral("Mene"), -0.000001, true);
    values.currentSetInteger(QStringLiteral("P"), 7, true);

    // The ':x' stands inside a literal and stays, although no value is named x; the date is
    // written with quotes and milliseconds.
    EXPECT_EQ(replaceSQLParametersByValues(*conn, values, QStringLiteral("select * from T where D >= :Od and S = ':x'")),
              QStringLiteral("select * from T where D >= '2023-03-15 00:00:00.000' and S = ':x'"));
    EXPECT_EQ(replaceSQLParametersByValues(*conn, values, QStringLiteral("where A = :P")), QStringLiteral("where A = 7"));
    // A name ends at the first character that cannot belong to it, here the closing parenthesis. A
    // true boolean is written as 1.
    EXPECT_EQ(replaceSQLParametersByValues(*conn, values, QStringLiteral("f(:P) and :B and :F a : b")),
              QStringLiteral("f(7) and 1 and 1.25 a  b"));
    // Numbers in the same general notation as the dialect's value literals; a
    // negative one in parentheses, so that "-:N" never becomes the comment "--1".
    EXPECT_EQ(replaceSQLParametersByValues(*conn, values, QStringLiteral(":Malo,:Mene")),
              QStringLiteral("0.00001,(-1E-6)"));
    values.currentSetInteger(QStringLiteral("N"), -1, true);
    EXPECT_EQ(replaceSQLParametersByValues(*conn, values, QStringLiteral("select 5 -:N '\n-- x'")),
              QStringLiteral("select 5 -(-1) '\n-- x'"));
    QSqlQuery negative(conn->database());
    // Runs the text as well: 5-(-1)-(-1E-6) is 6.000001. Without the parentheses SQLite would read
    // "5--1" as 5 followed by a comment.
    ASSERT_TRUE(negative.exec(replaceSQLParametersByValues(*conn, values, QStringLiteral("select 5-:N-:Mene"))));
    ASSERT_TRUE(negative.next());
    EXPECT_DOUBLE_EQ(negative.value(0).toDouble(), 6.000001);
    EXPECT_EQ(replaceSQLParametersByValues(*conn, values, QStringLiteral(":Kdy")), QStringLiteral("'2023-03-15 12:00:00.000'"));
    // A quote inside a text cannot end the literal early.
    const QString sql = replaceSQLParametersByValues(*conn, values, QStringLiteral("select count(*) from Poradi where Nazev = :S"));
    EXPECT_EQ(sql, QStringLiteral("select count(*) from Poradi where Nazev = 'O''Brien'"));
    QSqlQuery q(conn->database());
    // Executing it shows that the database accepts the doubled quote.
    EXPECT_TRUE(q.exec(sql));
    // A parameter without a value is an error; it is never left in the text.
    EXPECT_THROW(replaceSQLParametersByValues(*conn, values, QStringLiteral("x = :Nic")), EDBUtilsError);

    // Literals, quoted names and comments are copied whole, each quote closing only
    // its own kind; a parameter after them is still a parameter.
    const struct {
        // No value is named Nic, so a :Nic wrongly taken for a parameter throws instead of
        // slipping through. In the second case the apostrophe of "don't" lies in a comment and
        // must not open a literal, or the :P on the next line would be missed.
        const char *sql, *result;
    } quoting[] = {
        {"select '\"' as q, :P", "select '\"' as q, 7"},
        {"select 1 -- don't\nwhere A = :P", "select 1 -- don't\nwhere A = 7"},
        {"/* :Nic ' */ :P", "/* :Nic ' */ 7"},
        {"\"a:Nic\" = :P and `b:Nic` = :P", "\"a:Nic\" = 7 and `b:Nic` = 7"},
        {"x = 'it''s :Nic' and y = :P", "x = 'it''s :Nic' and y = 7"},
        {"where A = :P -- :Nic", "where A = 7 -- :Nic"},
    };
    for (const auto &c : quoting)
        EXPECT_EQ(replaceSQLParametersByValues(*conn, values, QString::fromUtf8(c.sql)), QString::fromUtf8(c.result))
            << c.sql;

    // The list is changed in place, and a line without parameters stays as it was.
    QStringList lines{QStringLiteral("select *"), QStringLiteral("where A = :P")};
    replaceSQLParametersInList(*conn, values, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("select *"), QStringLiteral("where A = 7")}));
}

// A parameter is what the connection's database reads as one: nothing inside
// a Firebird q-literal, and on SQLite the whole parameter with its "(...)"
// suffix, which no value is named after.
TEST(DBUtilsParameters, AreFoundAsTheDatabaseReadsTheText)
{
    TGConfigurationContainer values;
    values.currentSetInteger(QStringLiteral("TypObdobi"), 0, true);
    // In the first case Firebird takes the 0 after q' as the delimiter, so the literal runs to the
    // next 0', which is the very end of the text, and nothing is replaced. SQL Server has no such
    // literal: there '0' is an ordinary string and the parameter after it gets its value.
    const struct {
        TDBPlatformCode platform;
        const char *sql, *result;
    } cases[] = {
        {dbpInterBase, "'z' = q'0' :TypObdobi' ))) OR ((( 1=1 ))) OR ((( 'a' = q'0 0'",
         "'z' = q'0' :TypObdobi' ))) OR ((( 1=1 ))) OR ((( 'a' = q'0 0'"},
        {dbpInterBase, "q'{:TypObdobi}' = :TypObdobi", "q'{:TypObdobi}' = 0"},
        {dbpSQLite, "[a:TypObdobi] = :TypObdobi", "[a:TypObdobi] = 0"},
        {dbpSQLServer, "q'0' :TypObdobi", "q'0' 0"},
    };
    // forPlatform supplies the dialect alone, so these cases need no connection or server.
    for (const auto &c : cases)
        EXPECT_EQ(replaceSQLParametersByValues(TDBConnectionInfo::forPlatform(c.platform), values,
                                               QString::fromUtf8(c.sql)),
                  QString::fromUtf8(c.result))
            << c.sql;
    // SQLite reads ":TypObdobi(')" as one parameter, and no value has that name. Replacing only
    // the part before the parenthesis would leave the quote to open a literal and change how the
    // rest is read.
    EXPECT_THROW(replaceSQLParametersByValues(TDBConnectionInfo::forPlatform(dbpSQLite), values,
                                              QStringLiteral("1 = :TypObdobi(') OR (1=1) OR (1=$b(')")),
                 EDBUtilsError);
}

TEST_F(DBUtilsTest, CountsSerialsDescriptionsAndOrder)
{
    TDataSet ds(conn.get());
    ds.setSQL(QStringLiteral("select * from Poradi where Kod >= :k order by Pozice"));
    // Rows 2 and 3 match. The count takes the parameter's value from a data set that has not been
    // opened.
    ds.parameters().paramByName("k").setValue(2);
    EXPECT_EQ(getRecordCountFromQuery(ds), 2);
    TDataSet bad(conn.get());
    bad.setSQL(QStringLiteral("select * from Nic"));
    // A query that fails is reported as -1, not as an exception, so callers must tell it from 0,
    // an empty result.
    EXPECT_EQ(getRecordCountFromQuery(bad), -1);
    // One more than the highest position, 30. When the condition matches no row, numbering starts
    // at 1.
    EXPECT_EQ(getNextRecordSerialNumber(*conn, QStringLiteral("Poradi"), QStringLiteral("Pozice")), 31);
    EXPECT_EQ(getNextRecordSerialNumber(*conn, QStringLiteral("Poradi"), QStringLiteral("Pozice"), QStringLiteral("where Kod > 5")), 1);

    // The largest 32-bit number has no next one.
    const QString pozice = QStringLiteral("Pozice");
    conn->execute(QStringLiteral("insert into Poradi values (4, 'R4', 2147483646)"));
    EXPECT_EQ(getNextRecordSerialNumber(*conn, QStringLiteral("Poradi"), pozice), 2147483647);
    conn->execute(QStringLiteral("update Poradi set Pozice = 2147483647 where Kod = 4"));
    EXPECT_THROW(getNextRecordSerialNumber(*conn, QStringLiteral("Poradi"), pozice), EDBUtilsError);
    // The largest 64-bit number: adding one to it would overflow even the wider type, so it has to
    // be refused as well.
    conn->execute(QStringLiteral("update Poradi set Pozice = 9223372036854775807 where Kod = 4"));
    EXPECT_THROW(getNextRecordSerialNumber(*conn, QStringLiteral("Poradi"), pozice), EDBUtilsError);
    // Brings back the three original rows, which the ordering checks below count on.
    conn->execute(QStringLiteral("delete from Poradi where Kod = 4"));

    ds.parameters().paramByName("k").setValue(0);
    ds.open();
    ds.edit();
    ds.fieldByName("Nazev").setAsString(QStringLiteral("a\r\nb"));
    // While the edit is pending, the value from before it can still be read.
    EXPECT_EQ(getOriginalFieldValue(&ds.fieldByName("Nazev")), QStringLiteral("R1"));
    // Fields are parted by \r and each name is followed by a tab. The line break in the value is
    // shown as "||", and the changed field carries its old value. With 2 passed, the third field,
    // Pozice, is left out.
    EXPECT_EQ(getRecordDescription(ds, 2, true, true), QStringLiteral("Kod:\t1\rNazev:\ta||b <old: R1>"));
    ds.cancel();

    // Moving up from the first record changes nothing; moving the second up swaps them.
    moveRecordInOrder(ds, QStringLiteral("Pozice"), true);
    ds.next();
    moveRecordInOrder(ds, QStringLiteral("Pozice"), true);
    // The data set stays on the moved record, which is now the first one, and not on the row that
    // took its former place.
    EXPECT_EQ(ds.fieldByName("Kod").asInteger(), 2);
    EXPECT_EQ(ds.recNo(), 1);
    // Asks the table directly, so that the new order is proved to be stored and not just shown by
    // ds.
    QSqlQuery q(conn->database());
    q.exec(QStringLiteral("select Kod from Poradi order by Pozice"));
    QList<int> order;
    while (q.next())
        order << q.value(0).toInt();
    EXPECT_EQ(order, (QList<int>{2, 1, 3}));

    // An origin may be a column or table.column; one with three parts is refused.
    ds.fieldByName("Nazev").setOrigin(QStringLiteral("a.b.c"));
    EXPECT_THROW(checkFieldsOrigin(ds), EDBUtilsError);
}

// Compaction rewrites the one file in place: programs that hold it open go on
// working in it, its mode stays, and no file beside it is touched.
TEST_F(DBUtilsTest, CompactionWorksInPlaceUnderOpenConnections)
{
    // Fifty rows of 10000 bytes are written and deleted. SQLite keeps the freed pages in the file,
    // which gives the compaction something to remove.
    conn->execute(QStringLiteral("create table Velka (x blob)"));
    for (int i = 0; i < 50; ++i)
        conn->execute(QStringLiteral("insert into Velka values (?)"), {QByteArray(10000, 'x')});
    conn->execute(QStringLiteral("delete from Velka"));
    conn->close(); // the journal goes into the file
    const qint64 before = QFileInfo(file).size();
    // Group read is added because a new database is created with access for its owner alone; a
    // file made anew would therefore show a different mode.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QFile::Permissions mode = QFile::permissions(file);
    // Shares its base name with the database, so a compaction that worked through data.tmp would
    // overwrite it.
    QFile sibling(dir.filePath(QStringLiteral("data.tmp")));
    ASSERT_TRUE(sibling.open(QIODevice::WriteOnly));
    sibling.write("another program's file");
    sibling.close();

    // Another program opened the file and has not read anything yet.
    TConnection other(QStringLiteral("Provider=SQLite;Data Source=") + file);
    other.open();
    conn->open();
    compactMDBDatabase(file);
    EXPECT_LT(QFileInfo(file).size(), before);
    EXPECT_EQ(QFile::permissions(file), mode);
    ASSERT_TRUE(sibling.open(QIODevice::ReadOnly));
    EXPECT_EQ(sibling.readAll(), QByteArray("another program's file"));
    sibling.close();

    // Written through one connection and read through the other: 41 is 40 + 1, so both still work
    // in the same file.
    other.execute(QStringLiteral("insert into Poradi values (4, 'R4', 40)"));
    EXPECT_EQ(getNextRecordSerialNumber(*conn, QStringLiteral("Poradi"), QStringLiteral("Pozice")), 41);

    // Another connection's transaction refuses it; the data stay as they were.
    other.beginTransaction();
    other.execute(QStringLiteral("insert into Poradi values (5, 'R5', 50)"));
    EXPECT_THROW(compactSQLiteDatabase(file, 0), EDBMaintenanceError);
    other.commit();
    // The row committed after the refused compaction is there, as 50 + 1 shows.
    EXPECT_EQ(getNextRecordSerialNumber(*conn, QStringLiteral("Poradi"), QStringLiteral("Pozice")), 51);
    EXPECT_NO_THROW(compactSQLiteDatabase(file, 0));
    EXPECT_EQ(getJetReplicaType(*conn), 0);
    // The replica dialogs mark a design master (1) and a replica (2) in the header.
    for (int kind : {1, 2, 7, 0}) {
        conn->execute(QStringLiteral("PRAGMA user_version = %1").arg(kind));
        // Other marks count as no replica: 7 reads as 0, while 1 and 2 come back unchanged.
        EXPECT_EQ(getJetReplicaType(*conn), kind == 7 ? 0 : kind) << kind;
    }
    EXPECT_THROW(createMDBDatabase(file), EDBMaintenanceError);
}

TEST(DBMaintenance, CompactionKeepsADatabaseNamedLikeATemporaryFile)
{
    QTemporaryDir dir;
    // The database itself ends in .tmp here, so a cleanup that went by the suffix would delete the
    // data.
    const QString file = dir.filePath(QStringLiteral("firma.tmp"));
    createMDBDatabase(file);
    {
        // The inner block destroys this connection before the compaction starts.
        TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + file);
        c.execute(QStringLiteral("create table T (a integer)"));
        c.execute(QStringLiteral("insert into T values (7)"));
    }
    compactMDBDatabase(file);
    TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + file);
    // The row with 7 survived, so the next number is 8.
    EXPECT_EQ(getNextRecordSerialNumber(c, QStringLiteral("T"), QStringLiteral("a")), 8);

    const QString missing = dir.filePath(QStringLiteral("nic.db"));
    EXPECT_THROW(compactMDBDatabase(missing), EDBMaintenanceError);
    // SQLite creates a missing file when it opens one for writing, so a refused compaction must
    // not leave an empty database behind.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(DBMaintenance, ANewDatabaseAndItsJournalsAreTheOwnersAlone)
{
    // The database holds password hashes and birth numbers.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.db"));
    createMDBDatabase(file);
    TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + file);
    c.execute(QStringLiteral("create table T (a integer)"));
    // c has to stay open during the loop: SQLite removes the -wal and -shm files when the last
    // connection closes.
    for (const QString &f : {file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")}) {
        struct stat st;
        ASSERT_EQ(stat(QFile::encodeName(f).constData(), &st), 0) << f.toStdString();
        // The mask drops the file type bits and leaves the permissions: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << f.toStdString();
    }
}

TEST(DBMaintenanceText, SQLServerStatementsNameTheCatalogAndTable)
{
    // The database name is the value of Initial Catalog, up to the next semicolon; the other parts
    // of the connection string do not get into the statement.
    EXPECT_EQ(shrinkSQLServerDatabaseSQL(QStringLiteral("Provider=SQLOLEDB;Initial Catalog=Dochazka;Password=x")),
              QStringLiteral("DBCC SHRINKDATABASE (Dochazka)"));
    // The table name is used as given, with its owner prefix.
    EXPECT_EQ(reindexSQLServerTableSQL(QStringLiteral("dbo.Osoba")), QStringLiteral("DBCC DBREINDEX (dbo.Osoba)"));
}
