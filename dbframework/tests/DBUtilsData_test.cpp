/*
 * Runs the data set helpers and the row copy SQL_transferData against a fresh SQLite file for each
 * test. The fixture gives source table Zdroj and target table Cil differing column types, so a
 * copy has to convert, and the tests then check what was stored, what was asked and how many rows
 * the destination fetched. Two tests copy the same rows twice, once plainly and once with an
 * afterPost hook on the destination, and demand identical text from both. The stored rows are read
 * back through a separate data set, so that the state of the destination cannot hide a wrong
 * write.
 */
#include "DBMaintenance.h"
#include "DBUtils.h"
#include "THeadlessProgress.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Derives from nothing, so the fill helpers have to take the combo type as a template parameter;
// clear and addItem are the calls it offers them.
struct FakeCombo {
    QStringList items;
    void clear() { items.clear(); }
    void addItem(const QString &s) { items << s; }
};

// Counts the steps of bar 0 and presses cancel when told to.
struct CountingProgress : THeadlessProgress {
    CountingProgress() : THeadlessProgress(QStringLiteral("x"), 1) {}
};

class DBUtilsDataTest : public testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once and googletest then skips the test body, so no test
    // meets a null conn.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("d.db"));
        // Against Cil, Aktivni goes from boolean to integer, Castka from double to boolean and
        // Mnozstvi from double to integer, while Nazev may be NULL here but not there. Changing a
        // type here removes a conversion from the tests below.
        conn->execute(QStringLiteral("create table Zdroj (Kod integer primary key, Nazev varchar(20), Aktivni boolean, "
                                     "Castka double, Mnozstvi double, Pozn text)"));
        conn->execute(QStringLiteral("create table Cil (Kod integer primary key, Nazev varchar(20) not null, "
                                     "Aktivni integer, Castka boolean, Mnozstvi integer, Pozn text)"));
        conn->execute(QStringLiteral("create table Osoba (Kod integer primary key, Jmeno varchar(20))"));
        conn->execute(QStringLiteral("create table OsobaKarta (Kod integer primary key, OsobaKod integer)"));
    }
    QTemporaryDir dir;
    // Declared after dir and therefore destroyed before it, so the connection is gone when the
    // directory is removed.
    std::unique_ptr<TConnection> conn;
};

TEST_F(DBUtilsDataTest, OriginsFromSelectListAndDatabase)
{
    TDataSet q(conn.get());
    // The list mixes a plain column, an alias, a bracketed expression and a literal with a comma
    // inside, which must not be taken for a separator between columns.
    q.setSQL(QStringLiteral("select o.Kod, o.Jmeno as Jm, k.OsobaKod, (o.Kod + 1) as Dalsi, 'a,b' as T "
                            "from Osoba o join OsobaKarta k on k.OsobaKod = o.Kod"));
    q.open();
    // Set before the call to show that an origin already present is kept.
    q.fieldByName("T").setOrigin(QStringLiteral("keep"));
    setQueryFieldsOrigin(q, true);
    EXPECT_EQ(q.fieldByName("Kod").origin(), QStringLiteral("o.Kod"));
    EXPECT_EQ(q.fieldByName("Jm").origin(), QStringLiteral("o.Jmeno"));
    EXPECT_EQ(q.fieldByName("OsobaKod").origin(), QStringLiteral("k.OsobaKod"));
    // An expression has no column to name, so its origin is its place in the select list, counted
    // from 1: (o.Kod + 1) is the fourth item.
    EXPECT_EQ(q.fieldByName("Dalsi").origin(), QStringLiteral("4"));
    EXPECT_EQ(q.fieldByName("T").origin(), QStringLiteral("keep"));
    EXPECT_NO_THROW(checkFieldsOrigin(q));
}

TEST_F(DBUtilsDataTest, CombosGetNonEmptyAndDistinctValues)
{
    // Rows 2 and 3 hold an empty text and a NULL, which both fills leave out. 'B' occurs twice to
    // tell the two fills apart: the query gives B, A, B in row order, the distinct one A, B.
    conn->execute(QStringLiteral("insert into Osoba (Kod, Jmeno) values (1, 'B'), (2, ''), (3, NULL), (4, 'A'), (5, 'B')"));
    FakeCombo combo;
    // A leftover item shows that filling empties the combo first.
    combo.items << QStringLiteral("old");
    TDataSet q(conn.get());
    q.setSQL(QStringLiteral("select Jmeno from Osoba order by Kod"));
    fillComboBoxFromQuery(combo, q, QStringLiteral("Jmeno"));
    EXPECT_EQ(combo.items, (QStringList{"B", "A", "B"}));
    // The query came in closed, so the fill opens it and has to close it again.
    EXPECT_FALSE(q.active());
    fillComboBoxWithDistinctValues(combo, *conn, QStringLiteral("Osoba"), QStringLiteral("Jmeno"));
    EXPECT_EQ(combo.items, (QStringList{"A", "B"}));
    EXPECT_THROW(fillComboBoxFromQuery(combo, q, QStringLiteral("Nic")), EDatabaseError);
    // The query must end up closed on the failing path too.
    EXPECT_FALSE(q.active());
}

TEST_F(DBUtilsDataTest, TransferConvertsTypesFillsRequiredAndAsksOnErrors)
{
    // Row 1 gives 0.000000001, which is below 1e-8 and so false, and 2.9, which is cut to 2. Row 2
    // gives 5, which is true, and -1.5, which becomes -1: the fraction is dropped towards zero,
    // not rounded down to -2.
    conn->execute(QStringLiteral("insert into Zdroj values (1, 'a', 1, 0.000000001, 2.9, 'x')"));
    conn->execute(QStringLiteral("insert into Zdroj values (2, NULL, 0, 5, -1.5, NULL)"));
    for (int i = 3; i <= 7; ++i)
        conn->execute(QStringLiteral("insert into Zdroj (Kod, Nazev) values (?, 'r')"), {i});
    // Takes the key 5 in advance, so that exactly one source row violates the primary key.
    conn->execute(QStringLiteral("insert into Cil (Kod, Nazev) values (5, 'taken')"));
    TDataSet src(conn.get()), dst(conn.get());
    src.setSQL(QStringLiteral("select * from Zdroj order by Kod"));
    dst.setSQL(QStringLiteral("select * from Cil"));
    src.open();
    dst.open();
    int rereads = 0;
    // Both hooks are set after open(), otherwise the first opening would count as a reread.
    dst.afterRefresh = [&](TDataSet &) { ++rereads; };
    dst.afterOpen = [&](TDataSet &) { ++rereads; };
    CountingProgress progress;
    int asked = 0;
    QString lastMessage;
    auto ask = [&](const QString &, const QString &message, const QStringList &buttons, int defaultButton) {
        ++asked;
        lastMessage = message;
        // value(2) returns an empty string when the list is too short, so a missing button fails
        // the comparison instead of stopping the program.
        EXPECT_EQ(buttons.value(2), QStringLiteral("Ignorovat vše"));
        EXPECT_EQ(defaultButton, 1);
        return 1; // ignore this row
    };
    SQL_transferData(&progress, 0, src, dst, 2, ask);
    EXPECT_EQ(progress.row(0).barValue(), TProgressRow::barMaximum); // seven steps of seven
    EXPECT_EQ(rereads, 0);   // rows are written as they are posted: the destination is never read again
    EXPECT_EQ(asked, 1);     // row 5 collides and is skipped
    EXPECT_TRUE(lastMessage.startsWith(QStringLiteral("Chyba při přenosu dat tabulky: \"Zdroj\".\r")));

    TDataSet check(conn.get());
    check.setSQL(QStringLiteral("select * from Cil order by Kod"));
    check.open();
    // Six rows copied plus the one that was there before.
    EXPECT_EQ(check.recordCount(), 7);
    EXPECT_EQ(check.fieldByName("Aktivni").asInteger(), 1);
    EXPECT_FALSE(check.fieldByName("Castka").asBoolean()); // within 1e-8 of zero
    EXPECT_EQ(check.fieldByName("Mnozstvi").asInteger(), 2);
    check.next();
    EXPECT_EQ(check.fieldByName("Nazev").asString(), QStringLiteral("¤")); // required and empty
    EXPECT_TRUE(check.fieldByName("Castka").asBoolean());
    EXPECT_EQ(check.fieldByName("Mnozstvi").asInteger(), -1);
    EXPECT_TRUE(check.fieldByName("Pozn").isNull());

    // Without a question the first failing row stops the copy; a cancel stops it too.
    src.first();
    // Cil still holds the first copy, so the row with Kod 1 collides at once; with no callback to
    // ask, the error reaches the caller. The null progress shows that a copy runs without one.
    EXPECT_THROW(SQL_transferData(nullptr, 0, src, dst, 0), EDBUtilsError);
    src.first();
    // The request comes after a row has been posted, so the copy has to notice it between rows.
    dst.afterPost = [&](TDataSet &) { progress.requestCancel(); };
    // Without emptying the table a key collision would come before the cancel. The delete bypasses
    // dst, hence the refresh after it.
    conn->execute(QStringLiteral("delete from Cil"));
    dst.refresh();
    try {
        SQL_transferData(&progress, 0, src, dst, 0, ask);
        FAIL();
    } catch (const EDBUtilsError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Přerušeno uživatelem!"));
    }
}

// A copy in one statement stores what the copy row by row stores: the
// conversions between the column types, NULLs and the fill of a required
// column. A hook on the destination makes the copy go row by row.
TEST_F(DBUtilsDataTest, TransferInOneStatementStoresWhatRowByRowStores)
{
    // Has the same columns as Cil, so that any difference between the results comes from the way
    // of copying.
    conn->execute(QStringLiteral("create table Cil2 (Kod integer primary key, Nazev varchar(20) not null, "
                                 "Aktivni integer, Castka boolean, Mnozstvi integer, Pozn text)"));
    // Row 3 adds a NULL boolean, a negative fraction and a number just below zero; row 4 an empty
    // required text, a NULL for a boolean and 1e12 + 0.75, which is too large for 32 bits and has
    // a fraction to drop.
    conn->execute(QStringLiteral("insert into Zdroj values (1, 'a', 1, 0.000000001, 2.9, 'x'), (2, NULL, 0, 5, -1.5, NULL), "
                                 "(3, 'c', NULL, -0.5, -0.000000001, ''), (4, '', 1, NULL, 1e12 + 0.75, 'ř')"));
    // Copies Zdroj into the given table and returns its rows as text, with NULL spelled out so
    // that it differs from an empty string.
    const auto copy = [&](const QString &table, bool rowByRow) {
        TDataSet src(conn.get()), dst(conn.get());
        src.setSQL(QStringLiteral("select * from Zdroj order by Kod"));
        dst.setSQL(QStringLiteral("select * from ") + table);
        src.open();
        dst.open();
        if (rowByRow)
            dst.afterPost = [](TDataSet &) {};
        SQL_transferData(nullptr, 0, src, dst, 0);
        // Rows copied in one statement never pass through the destination.
        EXPECT_EQ(dst.fetchedCount(), rowByRow ? 4 : 0);
        TDataSet check(conn.get());
        // SQLite may keep a real number in an integer column, so the storage class is compared
        // along with the value.
        check.setSQL(QStringLiteral("select Kod, Nazev, Aktivni, Castka, Mnozstvi, Pozn, typeof(Mnozstvi) from ") + table
                     + QStringLiteral(" order by Kod"));
        check.open();
        QStringList rows;
        for (; !check.eof(); check.next()) {
            QStringList row;
            for (int i = 0; i < check.fieldCount(); ++i)
                row << (check.field(i)->isNull() ? QStringLiteral("NULL") : check.field(i)->asString());
            rows << row.join(QLatin1Char('|'));
        }
        return rows;
    };
    const QString inOneStatement = copy(QStringLiteral("Cil"), false).join(QLatin1Char('\n'));
    // Compared as std::string, which googletest prints as readable text on a mismatch.
    EXPECT_EQ(inOneStatement.toStdString(), copy(QStringLiteral("Cil2"), true).join(QLatin1Char('\n')).toStdString());
    // Sections count from 0, so this is the row with Kod 2: the NULL name is filled, 5 becomes
    // True and -1.5 becomes the integer -1.
    EXPECT_EQ(inOneStatement.section(QLatin1Char('\n'), 1, 1), QStringLiteral("2|¤|0|True|-1|NULL|integer"));
}

// Rows from another database pass through one prepared insert where no
// column needs converting, and store what the copy through the data sets
// stores; a row the database refuses is asked about all the same.
TEST_F(DBUtilsDataTest, TransferFromAnotherDatabaseStoresWhatTheDataSetsStore)
{
    TConnection other(QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath("e.db"));
    other.execute(QStringLiteral("create table Zdroj (Kod integer primary key, Nazev varchar(20), Kdy datetime, Pozn text)"));
    // SQLite keeps these dates as the text given, so the source holds three spellings: a full time
    // with milliseconds, a bare date, and a "T" form with one decimal.
    other.execute(QStringLiteral("insert into Zdroj values (1, 'a', '2024-01-02 03:04:05.006', 'x'), (2, NULL, NULL, NULL), "
                                 "(3, 'c', '2024-02-29', ''), (4, 'd', '2024-03-01T10:20:30.4', 'y'), (5, 'e', NULL, 'ř')"));
    for (const char *table : {"Cil3", "Cil4"})
        conn->execute(QStringLiteral("create table %1 (Kod integer primary key, Nazev varchar(20) not null, Kdy datetime, "
                                     "Pozn text)")
                          .arg(QLatin1String(table)));
    const auto copy = [&](const QString &table, bool throughDataSets) {
        // Collides with source row 5, so each way of copying has one refused row to ask about.
        conn->execute(QStringLiteral("insert into %1 (Kod, Nazev) values (5, 'taken')").arg(table));
        TDataSet src(&other), dst(conn.get());
        src.setSQL(QStringLiteral("select * from Zdroj order by Kod"));
        dst.setSQL(QStringLiteral("select * from ") + table);
        src.open();
        dst.open();
        if (throughDataSets)
            dst.afterPost = [](TDataSet &) {};
        QStringList asked;
        SQL_transferData(nullptr, 0, src, dst, 0, [&](const QString &, const QString &message, const QStringList &, int) {
            asked << message;
            return 1;
        });
        // Through the data sets it is the row taken before plus four posted ones; the prepared
        // insert leaves only the row read on opening.
        EXPECT_EQ(dst.fetchedCount(), throughDataSets ? 5 : 1); // with the row taken before
        TDataSet check(conn.get());
        check.setSQL(QStringLiteral("select Kod, Nazev, Kdy, Pozn from ") + table + QStringLiteral(" order by Kod"));
        check.open();
        QStringList rows;
        for (; !check.eof(); check.next()) {
            QStringList row;
            for (int i = 0; i < check.fieldCount(); ++i)
                row << (check.field(i)->isNull() ? QStringLiteral("NULL") : check.field(i)->asString());
            rows << row.join(QLatin1Char('|'));
        }
        // The messages come first, which the startsWith below relies on. The table's own name is
        // replaced because Cil3 and Cil4 would otherwise make equal results differ.
        return (asked + rows).join(QLatin1Char('\n')).replace(table, QStringLiteral("Cil"));
    };
    const QString byPreparedInsert = copy(QStringLiteral("Cil3"), false);
    EXPECT_EQ(byPreparedInsert.toStdString(), copy(QStringLiteral("Cil4"), true).toStdString());
    EXPECT_TRUE(byPreparedInsert.startsWith(QStringLiteral("Chyba při přenosu dat tabulky: \"Zdroj\".\r")));
    // Dates are stored in the one form, and a required column gets its fill.
    const auto stored = [&](const char *sql) {
        QSqlQuery q(conn->database());
        return q.exec(QLatin1String(sql)) && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    };
    EXPECT_EQ(stored("select Kdy from Cil3 where Kod = 1"), QStringLiteral("2024-01-02 03:04:05.006"));
    EXPECT_EQ(stored("select Kdy from Cil3 where Kod = 3"), QStringLiteral("2024-02-29 00:00:00.000"));
    EXPECT_EQ(stored("select Kdy from Cil3 where Kod = 4"), QStringLiteral("2024-03-01 10:20:30.400"));
    EXPECT_EQ(stored("select Nazev from Cil3 where Kod = 2"), QStringLiteral("¤"));
}

TEST_F(DBUtilsDataTest, TransferPassesOnARefusedDefaultWithoutAsking)
{
    conn->execute(QStringLiteral("insert into Zdroj (Kod, Nazev) values (1, NULL)"));
    TDataSet src(conn.get()), dst(conn.get());
    src.setSQL(QStringLiteral("select * from Zdroj"));
    dst.setSQL(QStringLiteral("select * from Cil"));
    src.open();
    dst.open();
    TField &name = dst.fieldByName("Nazev");
    name.setRequired(true);
    name.setDefaultExpression(QStringLiteral("nic"));
    // Refuses just the default itself. The source name is NULL and the field required, so the copy
    // must try "nic" and fail there.
    name.onValidate = [](TField &, const QVariant &v) {
        if (v.toString() == QStringLiteral("nic"))
            throw EDatabaseError(QStringLiteral("refused"));
    };
    int asked = 0;
    // Counts the call and answers 1, which skips the row; if the copy did ask, it would go on to
    // FAIL().
    auto ask = [&](const QString &, const QString &, const QStringList &, int) { return ++asked, 1; };
    try {
        SQL_transferData(nullptr, 0, src, dst, 0, ask);
        FAIL();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chyba při nastavení implicitní hodnoty: \"nic\" pole: \"Nazev\" tabulky: "
                                              "\"Zdroj\" podle definice struktury databáze!\rrefused"));
    }
    EXPECT_EQ(asked, 0);
    // The row begun for the insert must be given up, not left pending in dst.
    EXPECT_EQ(dst.state(), TDataSetState::Browse);
}

} // namespace
