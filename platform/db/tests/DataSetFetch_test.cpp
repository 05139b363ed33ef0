// Rows read on demand: a data set opens with its first rows, reads the rest
// as they are reached, and behaves as if it had read them all.
#include "DbFixture.h"
#include "TCommand.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TDateTime.h"
#include "TSQLiteRows.h"

#include <QApplication>
#include <QSet>
#include <QSqlQuery>
#include <QTableView>

#include <chrono>
#include <cmath>
#include <future>
#include <thread>

namespace {
constexpr int kRows = 600; // more than two chunks
} // namespace

class DataSetFetchTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        static_assert(kRows > 2 * TDataSet::kFetchChunk);
        // Poradi runs against Id, so that an order by it walks its index.
        exec(QStringLiteral("create table Zaznam (Id integer not null primary key, Poradi integer, Kdy %1)")
                 .arg(type("datetime")));
        exec(QStringLiteral("create index ZaznamPoradi on Zaznam (Poradi)"));
        conn->beginTransaction();
        TCommand insert(conn.get());
        insert.setCommandText(QStringLiteral("insert into Zaznam (Id, Poradi, Kdy) values (:id, :poradi, :kdy)"));
        for (int i = 1; i <= kRows; ++i) {
            insert.parameters().paramByName("id").setValue(i);
            insert.parameters().paramByName("poradi").setValue(10 * (kRows - i));
            insert.parameters().paramByName("kdy").setValue(QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(i));
            insert.execute();
        }
        conn->commit();
    }
    // The Id of every row from the current one to the end.
    static QList<int> idsToEnd(TDataSet &ds)
    {
        QList<int> ids;
        for (; !ds.eof(); ds.next())
            ids << ds.fieldByName("Id").asInteger();
        return ids;
    }
    static QList<int> range(int from, int to)
    {
        QList<int> out;
        for (int i = from; i <= to; ++i)
            out << i;
        return out;
    }
};

TEST_P(DataSetFetchTest, OpensWithItsFirstRowsAndReadsTheRestAsTheyAreReached)
{
    auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
    ds->open();
    EXPECT_EQ(ds->fetchedCount(), TDataSet::kFetchChunk);
    EXPECT_TRUE(ds->canFetchMore());
    EXPECT_FALSE(ds->isEmpty());
    EXPECT_EQ(idsToEnd(*ds), range(1, kRows));
    EXPECT_FALSE(ds->canFetchMore());
    EXPECT_EQ(ds->recNo(), kRows);

    // The count, the last record and a record number read as far as they need.
    ds->close();
    ds->open();
    ds->setRecNo(400);
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 400);
    EXPECT_LT(ds->fetchedCount(), kRows);
    EXPECT_EQ(ds->moveBy(150), 150);
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 550);
    ds->last();
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), kRows);
    EXPECT_TRUE(ds->eof());
    ds->close();
    ds->open();
    EXPECT_EQ(ds->recordCount(), kRows);
    EXPECT_EQ(ds->recNo(), 1);

    // A query without rows is empty and has nothing more to read.
    auto none = query(QStringLiteral("select * from Zaznam where Id < 0"));
    none->open();
    EXPECT_TRUE(none->isEmpty());
    EXPECT_TRUE(none->eof());
    EXPECT_FALSE(none->canFetchMore());
}

TEST_P(DataSetFetchTest, LocateLookupBookmarksAndRefreshReachRowsNotReadYet)
{
    auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
    ds->open();
    EXPECT_EQ(ds->lookup("Id", 590, "Poradi").toInt(), 100);
    ASSERT_TRUE(ds->locate("Poradi", 50));
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 595);
    EXPECT_FALSE(ds->locate("Poradi", 55));
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 595);

    // A bookmark of a row far down survives a re-read, which reads up to it.
    const TBookmark mark = ds->getBookmark();
    exec(QStringLiteral("insert into Zaznam (Id, Poradi) values (0, 9999)"));
    ds->refresh();
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 595);
    EXPECT_EQ(ds->recNo(), 596);
    ds->first();
    EXPECT_TRUE(ds->bookmarkValid(mark));
    ds->gotoBookmark(mark);
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 595);

    // A bookmark of a row deleted meanwhile is not valid after the re-read.
    exec(QStringLiteral("delete from Zaznam where Id = 595"));
    ds->refresh();
    EXPECT_FALSE(ds->bookmarkValid(mark));
    EXPECT_EQ(ds->recNo(), 596); // the same place
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 596);
}

// Rows are kept side by side as read: editing, cancelling or re-reading one
// changes that row alone, in the data set and in a grid, and a re-read of
// the whole set reads the values afresh.
TEST_P(DataSetFetchTest, EachRowReadChangesAloneWhenEditedOrReadAgain)
{
    auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
    ds->open();
    ASSERT_EQ(ds->recordCount(), kRows);
    TDataSetModel model(ds.get());
    const TField *poradi = &ds->fieldByName("Poradi");
    const TField *kdy = &ds->fieldByName("Kdy");
    auto expected = [](int id) { return 10 * (kRows - id); };

    ds->setRecNo(300);
    ds->edit();
    ds->fieldByName("Poradi").setValue(-1);
    EXPECT_EQ(ds->valueAt(300, poradi).toInt(), expected(301)) << "the edit buffer is the current row's alone";
    ds->post();
    ds->setRecNo(301);
    ds->edit();
    ds->fieldByName("Poradi").setValue(-2);
    ds->cancel();
    ds->setRecNo(1);
    ds->edit();
    ds->fieldByName("Kdy").clear();
    ds->cancel();
    exec(QStringLiteral("update Zaznam set Poradi = 7 where Id = 2"));
    ds->setRecNo(2);
    ds->refreshRecord();

    for (int row = 0; row < kRows; ++row) {
        const int id = row + 1;
        const int want = id == 300 ? -1 : id == 2 ? 7 : expected(id);
        ASSERT_EQ(ds->valueAt(row, poradi).toInt(), want) << "row " << id;
        ASSERT_EQ(model.data(model.index(row, model.columnOfField("Poradi")), Qt::EditRole).toInt(), want)
            << "row " << id;
        ASSERT_EQ(ds->valueAt(row, kdy).toDateTime(), TField::normalize(TFieldType::DateTime, QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(id)))
            << "row " << id;
    }

    exec(QStringLiteral("update Zaznam set Poradi = Id"));
    ds->refresh();
    ds->last();
    for (int row = 0; row < kRows; ++row)
        ASSERT_EQ(ds->valueAt(row, poradi).toInt(), row + 1) << "row " << row + 1;
}

TEST_P(DataSetFetchTest, FilterAppliesToRowsReadLater)
{
    auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
    ds->setFilter(QStringLiteral("Id > 550 or Id = 3"));
    ds->setFiltered(true);
    ds->open();
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 3);
    ds->next(); // beyond the first chunk, none of which passes
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 551);
    EXPECT_EQ(ds->recordCount(), 51);

    // Filtering an open data set whose read rows all fail reads on to the first that passes.
    ds->setFiltered(false);
    ds->close();
    ds->open();
    ds->setFilter(QStringLiteral("Id > 590"));
    ds->setFiltered(true);
    EXPECT_FALSE(ds->isEmpty());
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 591);
    EXPECT_EQ(idsToEnd(*ds), range(591, kRows));
    ds->setFiltered(false);
    ds->first();
    EXPECT_EQ(idsToEnd(*ds), range(1, kRows));
}

// SQLite may hand a row over again when it was written while its statement
// is still being read; each row shows once, as the data set wrote it.
TEST_P(DataSetFetchTest, RowsWrittenWhileOthersAreUnreadShowOnce)
{
    auto ds = query(QStringLiteral("select * from Zaznam order by Poradi"));
    ds->open();
    ASSERT_TRUE(ds->canFetchMore());
    ASSERT_EQ(ds->fieldByName("Id").asInteger(), kRows);
    // Moved to the far end of the order that is being read.
    ds->edit();
    ds->fieldByName("Poradi").setAsInteger(100000);
    ds->post();
    // A new row that belongs far down the order.
    ds->next();
    ds->insert();
    ds->fieldByName("Id").setAsInteger(kRows + 1);
    ds->fieldByName("Poradi").setAsInteger(200000);
    ds->post();
    // A row deleted among those read.
    ds->next();
    const int deleted = ds->fieldByName("Id").asInteger();
    ds->deleteRecord();

    ds->first();
    const QList<int> ids = idsToEnd(*ds);
    EXPECT_EQ(ids.size(), kRows);
    EXPECT_EQ(QSet<int>(ids.begin(), ids.end()).size(), kRows);
    EXPECT_FALSE(ids.contains(deleted));
    EXPECT_TRUE(ids.contains(kRows + 1));
    // Appending reads to the end first: the new row is the last one.
    ds->append();
    ds->fieldByName("Id").setAsInteger(kRows + 2);
    ds->post();
    EXPECT_EQ(ds->recNo(), kRows + 1);
    EXPECT_EQ(ds->recordCount(), kRows + 1);

    // Rows without a key cannot be told apart: all are read before one is added.
    exec(QStringLiteral("create table Udalosti (Poradi integer, Popis varchar(10))"));
    exec(QStringLiteral("create index UdalostiPoradi on Udalosti (Poradi)"));
    exec(QStringLiteral("insert into Udalosti (Poradi, Popis) select Poradi, 'x' from Zaznam"));
    auto keyless = query(QStringLiteral("select * from Udalosti order by Poradi"));
    keyless->open();
    keyless->insert();
    keyless->fieldByName("Poradi").setAsInteger(300000);
    keyless->post();
    int added = 0, rows = 0;
    for (keyless->first(); !keyless->eof(); keyless->next(), ++rows)
        added += keyless->fieldByName("Poradi").asInteger() == 300000;
    EXPECT_EQ(rows, kRows + 2);
    EXPECT_EQ(added, 1);

    // Keys that differ in their milliseconds are different keys.
    exec(QStringLiteral("create table Okamzik (Kdy %1 not null primary key, Popis varchar(10))").arg(type("datetime")));
    TCommand insert(conn.get());
    insert.setCommandText(QStringLiteral("insert into Okamzik (Kdy, Popis) values (:kdy, 'x')"));
    conn->beginTransaction();
    for (int i = 0; i < kRows; ++i) {
        insert.parameters().paramByName("kdy").setValue(QDateTime(QDate(2024, 1, 1), QTime(8, 0)).addMSecs(i));
        insert.execute();
    }
    conn->commit();
    auto moments = query(QStringLiteral("select * from Okamzik order by Kdy"));
    moments->open();
    moments->edit();
    moments->fieldByName("Popis").setAsString(QStringLiteral("y"));
    moments->post();
    EXPECT_EQ(moments->recordCount(), kRows);
}

// Rows left unread keep their statement open, and with it SQLite's read of
// the database as it stood then. Another program's write since then must not
// lock this thread's writes out (nor make them fail at once while that
// program is still writing): each write is done, with the rows of the list all
// still there.
TEST_P(DataSetFetchTest, WritesGoOnWhileRowsAreLeftUnreadAndAnotherProgramWrites)
{
    struct Case {
        const char *name;
        std::function<void(TDataSet &)> write;
        int id; // the row the write moves to Poradi -1
    };
    const Case cases[] = {
        {"a statement", [&](TDataSet &) { conn->execute(QStringLiteral("update Zaznam set Poradi = -1 where Id = 1")); }, 1},
        {"a command",
         [&](TDataSet &) {
             TCommand update(conn.get());
             update.setCommandText(QStringLiteral("update Zaznam set Poradi = -1 where Id = :id"));
             update.parameters().paramByName("id").setValue(2);
             update.execute();
         },
         2},
        {"a transaction",
         [&](TDataSet &) {
             conn->beginTransaction();
             EXPECT_EQ(scalar(QStringLiteral("select count(*) from Zaznam where Id = 3")).toInt(), 1);
             conn->execute(QStringLiteral("update Zaznam set Poradi = -1 where Id = 3"));
             conn->commit();
         },
         3},
        {"the list's own row",
         [&](TDataSet &ds) {
             ds.locate(QStringLiteral("Id"), 4, {});
             ds.edit();
             ds.fieldByName("Poradi").setAsInteger(-1);
             ds.post();
         },
         4},
    };
    TConnection other(conn->connectionString());
    other.open();
    int written = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
        ds->open();
        ASSERT_TRUE(ds->canFetchMore());
        // Written after the list began reading, and again while the write waits.
        other.execute(QStringLiteral("update Zaznam set Kdy = Kdy where Id = :id"), {kRows});
        std::promise<void> holding;
        std::thread anotherProgram([&] {
            TConnection again(conn->connectionString());
            again.open();
            again.beginTransaction();
            again.execute(QStringLiteral("update Zaznam set Kdy = Kdy where Id = :id"), {kRows - 1});
            holding.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            again.commit();
            again.close();
        });
        holding.get_future().wait();
        EXPECT_EQ(messageOf([&] { c.write(*ds); }), "<no error>");
        anotherProgram.join();
        ++written;
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from Zaznam where Poradi = -1")).toInt(), written);
        EXPECT_EQ(scalar(QStringLiteral("select Poradi from Zaznam where Id = %1").arg(c.id)).toInt(), -1);
        ds->first();
        EXPECT_EQ(idsToEnd(*ds), range(1, kRows));
    }
    other.close();
}

// A Firebird statement ends with the transaction it was opened in: its rows
// are read before the transaction ends.
TEST_P(DataSetFetchTest, RowsOpenedInATransactionOutliveIt)
{
    for (const bool commit : {true, false}) {
        SCOPED_TRACE(commit ? "commit" : "rollback");
        auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
        conn->beginTransaction();
        ds->open();
        EXPECT_TRUE(conn->inTransaction());
        commit ? conn->commit() : conn->rollback();
        EXPECT_FALSE(conn->inTransaction());
        EXPECT_EQ(idsToEnd(*ds), range(1, kRows));
    }
}

// A number of a column with decimal places reads as the decimal the column
// holds (the double nearest to it), however the driver scales what the server
// stores: in the rows read, in a row read again, and in a total the server
// adds up. Every width a scaled number is stored in: 16, 32 and 64 bits.
TEST_P(DataSetFetchTest, ScaledNumbersReadAsTheDecimalsStored)
{
    exec(QStringLiteral("create table Platba (Id integer not null primary key, Castka numeric(12,2), "
                        "Sazba numeric(9,4), Mala numeric(4,1), Velka numeric(18,3))"));
    const auto decimal = [](qint64 units, int scale) {
        const QString digits = QString::number(std::abs(units)).rightJustified(scale + 1, u'0');
        return (units < 0 ? QStringLiteral("-") : QString()) + digits.left(digits.size() - scale) + u'.'
            + digits.right(scale);
    };
    // An amount a multiplying driver reads a bit off (-9604.05) and a spread of others.
    QList<QStringList> rows{{QStringLiteral("-9604.05"), QStringLiteral("0.0825"), QStringLiteral("-2.3"),
                             QStringLiteral("-9604.050")}};
    for (qint64 i = 1; i < 400; ++i)
        rows << QStringList{decimal((i * 7919 % 2000000) - 1000000, 2), decimal((i * 104729 % 2000000) - 1000000, 4),
                            decimal(i * 37 % 1999 - 999, 1), decimal(i * 982451653 - 150000000000, 3)};
    conn->beginTransaction();
    for (int r = 0; r < rows.size(); ++r)
        exec(QStringLiteral("insert into Platba values (%1, %2)").arg(r).arg(rows[r].join(u',')));
    conn->commit();
    const QStringList columns{"Castka", "Sazba", "Mala", "Velka"};
    auto ds = query(QStringLiteral("select * from Platba order by Id"));
    ds->open();
    int wrong = 0;
    for (int r = 0; !ds->eof(); ds->next(), ++r)
        for (int c = 0; c < columns.size(); ++c)
            if (ds->fieldByName(columns[c]).asFloat() != rows[r][c].toDouble() && ++wrong < 5)
                ADD_FAILURE() << columns[c].toStdString() << " " << rows[r][c].toStdString() << " read as "
                              << QString::number(ds->fieldByName(columns[c]).asFloat(), 'g', 17).toStdString();
    EXPECT_EQ(wrong, 0);
    ds->first();
    ds->refreshRecord();
    EXPECT_EQ(ds->fieldByName("Castka").asFloat(), -9604.05) << "a row read again";

    auto total = query(QStringLiteral("select sum(Castka) as Soucet from Platba where Castka < 0"));
    total->open();
    qint64 cents = 0;
    for (const QStringList &row : rows)
        if (row[0].startsWith(u'-'))
            cents += qint64(std::llround(row[0].toDouble() * 100));
    EXPECT_EQ(total->fieldByName("Soucet").asFloat(), decimal(cents, 2).toDouble());
}

// The statement of unread rows goes with its connection: the rows left say
// so, and a data set opened again reads them all.
TEST_P(DataSetFetchTest, RowsLeftUnreadWhenTheConnectionClosesSaySo)
{
    auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
    ds->open();
    ds->setRecNo(100);
    conn->close();
    EXPECT_EQ(messageOf([&] { ds->setRecNo(400); }), connectionClosedMessage());
    EXPECT_EQ(messageOf([&] { ds->recordCount(); }), connectionClosedMessage());
    EXPECT_TRUE(ds->canFetchMore());
    EXPECT_EQ(ds->fieldByName("Id").asInteger(), 100);
    ds->close();
    ds->open();
    EXPECT_EQ(ds->recordCount(), kRows);
}

// Only SQLite keeps a date column's text that is no date.
class DataSetUnreadableRowTest : public DataSetFetchTest {};

TEST_P(DataSetUnreadableRowTest, IsShownEmptyAndToldOnceWithItsTableKeyAndColumn)
{
    exec(QStringLiteral("update Zaznam set Kdy = 'nejaky text' where Id = 400"));
    exec(QStringLiteral("update Zaznam set Kdy = 'jiny text' where Id = 2"));
    // A day number SQLite reads as a Julian day, long before the year 1.
    exec(QStringLiteral("update Zaznam set Kdy = 46054 where Id = 3"));
    auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
    QStringList told;
    QObject::connect(ds.get(), &TDataSet::unreadableValue, [&told](const QString &notice) { told << notice; });
    ds->open();
    EXPECT_EQ(ds->recordCount(), kRows) << "every row is read";
    ASSERT_TRUE(ds->locate("Id", 400));
    EXPECT_TRUE(ds->fieldByName("Kdy").isNull());
    ASSERT_TRUE(ds->locate("Id", 401));
    EXPECT_EQ(ds->fieldByName("Kdy").value().toDateTime(), wallClockDateTime(QDate(2024, 1, 1), QTime(0, 0)).addSecs(401));
    EXPECT_EQ(told, (QStringList{
                        QStringLiteral("Tabulka \"Zaznam\", záznam (Id = 2), sloupec \"Kdy\": 'jiny text' není platné "
                                       "datum a čas. Hodnota je v seznamu prázdná."),
                        QStringLiteral("Tabulka \"Zaznam\", záznam (Id = 3), sloupec \"Kdy\": '46054' není platné "
                                       "datum a čas. Hodnota je v seznamu prázdná."),
                        QStringLiteral("Tabulka \"Zaznam\", záznam (Id = 400), sloupec \"Kdy\": 'nejaky text' není "
                                       "platné datum a čas. Hodnota je v seznamu prázdná.")}));

    // Mended, the rows read again show it.
    exec(QStringLiteral("update Zaznam set Kdy = '2024-05-01' where Id in (2, 3, 400)"));
    told.clear();
    ds->refresh();
    ASSERT_TRUE(ds->locate("Id", 400));
    EXPECT_EQ(ds->fieldByName("Kdy").value().toDateTime(), wallClockDateTime(QDate(2024, 5, 1), QTime(0, 0)));
    EXPECT_TRUE(told.isEmpty());
}

// Every form SQLite's own date functions read is read as they read it (a
// time zone gives UTC, a number is a Julian day or, beyond their days, a unix
// time), and the row is found again by it: changed and deleted through the
// data set.
TEST_P(DataSetUnreadableRowTest, EveryFormSQLitesDateFunctionsReadIsReadAndFoundAgain)
{
    exec(QStringLiteral("create table Den (Kdy datetime not null primary key, Pozn varchar(10))"));
    const QStringList forms = {
        "'2026-02-01T00:00:00+01:00'", "'2026-02-02T10:00:00Z'", "'2026-02-03 10:00'", "'2026-02-04T10:00:00.5'",
        "'2026-02-07 23:30:00-02:00'", "'2026-02-08 10:00:00.000'", "'2026-02-09'",
        // Julian days, with a time of day and a whole one (its noon).
        "2461076.25", "2461077", "2461078.123456789",
        // Unix times, whole and with a fraction, one before 1970.
        "1770285600", "1770372000.25", "-1",
        // The first and the last instant each number form reaches within the years.
        "1721425.5", "5373484.4999", "5373484.5", "253402300799"};
    for (const QString &form : forms)
        exec(QStringLiteral("insert into Den (Kdy) values (%1)").arg(form));
    QSqlQuery own(conn->database());
    ASSERT_TRUE(own.exec(QStringLiteral("select strftime('%Y-%m-%d %H:%M:%f', Kdy, 'auto') from Den order by rowid")));
    QList<QDateTime> expected;
    while (own.next())
        expected << TConnection::parseDateTimeText(own.value(0).toString());
    ASSERT_EQ(expected.size(), forms.size());

    auto ds = query(QStringLiteral("select * from Den order by rowid"));
    ds->open();
    for (int i = 0; i < forms.size(); ++i, ds->next()) {
        SCOPED_TRACE(forms[i].toStdString());
        ASSERT_TRUE(expected[i].isValid());
        EXPECT_EQ(ds->fieldByName("Kdy").value().toDateTime(), expected[i]);
        ds->edit();
        ds->fieldByName("Pozn").setValue(QStringLiteral("změna"));
        EXPECT_NO_THROW(ds->post());
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Den where Pozn = 'změna'")).toInt(), forms.size());
    ds->first();
    while (!ds->isEmpty())
        ASSERT_NO_THROW(ds->deleteRecord());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Den")).toInt(), 0);
}

TEST_P(DataSetFetchTest, GridShowsTheRowsReadAndAsksForMoreAsItScrolls)
{
    ensureWidgetApplication();
    auto ds = query(QStringLiteral("select * from Zaznam order by Id"));
    ds->open();
    TDataSetModel model(ds.get());
    EXPECT_EQ(model.rowCount(), TDataSet::kFetchChunk);
    EXPECT_TRUE(model.canFetchMore({}));
    QList<std::pair<int, int>> inserted;
    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &, int first, int last) { inserted.append({first, last}); });
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });

    // The view reads on as it reaches the bottom.
    QTableView view;
    view.setModel(&model);
    view.resize(400, 300);
    view.show();
    QApplication::processEvents();
    view.scrollToBottom();
    QApplication::processEvents();
    EXPECT_GT(model.rowCount(), TDataSet::kFetchChunk);
    EXPECT_EQ(model.rowCount(), ds->fetchedCount());

    // Rows the data set reads on its own come to the grid as added rows.
    ds->last();
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_FALSE(model.canFetchMore({}));
    ASSERT_GE(inserted.size(), 2);
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(inserted.first().first, TDataSet::kFetchChunk);
    EXPECT_EQ(inserted.last().second, kRows - 1);
    EXPECT_EQ(model.data(model.index(kRows - 1, 0)).toString(), QString::number(kRows));
    view.hide();
}

INSTANTIATE_TEST_SUITE_P(Backends, DataSetFetchTest, testing::Values(Backend::SQLite, Backend::Firebird), backendName);
INSTANTIATE_TEST_SUITE_P(Backends, DataSetUnreadableRowTest, testing::Values(Backend::SQLite), backendName);

// SQLite holds any value in any column: whatever a row holds, the data set
// gives each field the value Qt's driver reads, converted as the field's type
// converts it, for the first row (which Qt reads as it runs the statement) and
// for those read after it alike.
class DataSetStoredValuesTest : public DbTest {};

TEST_P(DataSetStoredValuesTest, EachValueIsTheDriversConvertedToTheFieldsType)
{
    exec(QStringLiteral("create table Smes (Id integer primary key, T varchar(20), D datetime, Dt date, Tm time, "
                        "I integer, F double, B blob, M text, U, Bo boolean)"));
    const QStringList rows = {
        "'prvni', '2024-01-01 00:00:00.000', '2024-01-01', '1899-12-30 08:00:00.000', 1, 1.5, x'01', 'm', 'u', 1",
        "'abc', '2024-02-29 13:45:59.123', '2024-02-29 00:00:00.000', '1899-12-30 23:59:59.999', 42, 2.25, "
        "x'00ff', 'Žluťoučký kůň', 'text', 0",
        "'', '2024-02-29', '1900-03-01', '12:30:15.500', -7, 3, '', '', 42, 'true'",
        "'Žluťoučký kůň', '2024-02-29T13:45', ' 2024-02-29 ', '12:30', '12', '4.5', 'abc', x'c3a1', 4.5, '0'",
        "NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL",
        "42, 2460000.5, 2460001, 0.5, 9223372036854775807, -2.5, 12, 'x', x'00ff', 2",
        "'x', ' 2024-02-29 13:45:59.123 ', '0001-01-01', '1899-12-30 00:00:00.000', 0, 1e300, x'', '', '', NULL",
        "'ščř', '9999-12-31 23:59:59.999', '2024-12-31 10:11:12.130', '1899-12-30 10:11:12.130', 1, -1, 1, 1, "
        "'Ž', 'no'",
    };
    for (int i = 0; i < rows.size(); ++i)
        exec(QStringLiteral("insert into Smes values (%1, %2)").arg(i).arg(rows[i]));

    const QString sql = QStringLiteral("select * from Smes order by Id");
    auto ds = query(sql);
    ds->open();
    QSqlQuery q(conn->database());
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec(sql));
    int row = 0;
    for (; q.next(); ++row, ds->next()) {
        ASSERT_FALSE(ds->eof());
        for (int c = 0; c < ds->fieldCount(); ++c) {
            const TField *f = ds->field(c);
            const QVariant want = isDateTimeType(f->dataType()) ? storedDateTime(q.value(c), f->dataType())
                                                                : TField::normalize(f->dataType(), q.value(c));
            const QVariant have = f->value();
            SCOPED_TRACE(QStringLiteral("row %1, field %2").arg(row).arg(f->fieldName()).toStdString());
            EXPECT_EQ(have.typeId(), want.typeId());
            EXPECT_EQ(have.isNull(), want.isNull());
            EXPECT_EQ(have, want);
            if (want.typeId() == QMetaType::QDateTime) {
                EXPECT_EQ(have.toDateTime().timeSpec(), want.toDateTime().timeSpec());
                EXPECT_EQ(have.toDateTime().date(), want.toDateTime().date());
                EXPECT_EQ(have.toDateTime().time(), want.toDateTime().time());
            }
        }
    }
    EXPECT_EQ(row, rows.size());
    EXPECT_TRUE(ds->eof());
}

INSTANTIATE_TEST_SUITE_P(Backends, DataSetStoredValuesTest, testing::Values(Backend::SQLite), backendName);

// The statement the reader steps belongs to Qt, which finalises it when its
// connection closes: a row asked for after that is an error, never a read of
// a freed statement.
TEST_P(DataSetStoredValuesTest, ARowAskedForAfterTheConnectionClosedIsAnError)
{
    exec(QStringLiteral("create table Mnoho (Id integer primary key)"));
    for (int i = 0; i < 3; ++i)
        exec(QStringLiteral("insert into Mnoho values (%1)").arg(i));
    const QString name = QStringLiteral("closing-under-the-reader");
    {
        QSqlDatabase db = QSqlDatabase::cloneDatabase(conn->database(), name);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.setForwardOnly(true);
        ASSERT_TRUE(q.exec(QStringLiteral("select Id from Mnoho order by Id")));
        ASSERT_TRUE(q.next());
        const std::unique_ptr<TSQLiteRows> rows(TSQLiteRows::take(q));
        ASSERT_TRUE(rows);
        ASSERT_TRUE(rows->next());
        EXPECT_EQ(rows->value(0, TFieldType::Integer).toInt(), 1);
        db.close();
        EXPECT_THROW(rows->next(), EDatabaseError);
    }
    QSqlDatabase::removeDatabase(name);
}
