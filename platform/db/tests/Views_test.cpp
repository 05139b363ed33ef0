/*
 * Drives a three-row Osoba table through a dataset and the views laid over it, on SQLite and on
 * Firebird. The fixture gives each test a dataset with its SQL set but not yet open; a test opens
 * it and then stores a container in a blob field, reads it through a table model or binds its
 * fields to editors. A change made through a view puts the dataset into edit state, reaches the
 * database with post and is dropped by cancel. Where the two backends differ, the expectations
 * branch on firebird(). The connection string tests at the end use neither the fixture nor a
 * database that can be reached.
 */
#include "ContainerBlob.h"
#include "DbFixture.h"
#include "ScopedTimeZone.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TFieldBinder.h"
#include "TGConfigurationContainer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QSqlError>
#include <QThread>

#include <sqlite3.h>

class ViewsTest : public DbTest {
protected:
    void SetUp() override
    {
        // Qt lets no widget be made before a QApplication exists, and the binder test makes
        // several.
        ensureWidgetApplication();
        DbTest::SetUp();
        // A skip or a fatal failure leaves only the base SetUp, not this one, so without the check
        // the schema would be created on a connection that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSchema();
        ds = std::make_unique<TDataSet>(conn.get());
        ds->setSQL(QStringLiteral("select Kod, Jmeno, Narozen, Plat, Foto from Osoba order by Kod"));
    }
    void TearDown() override
    {
        // The dataset was built on the raw pointer of conn, so it goes before the base teardown
        // runs.
        ds.reset();
        DbTest::TearDown();
    }
    std::unique_ptr<TDataSet> ds;
};

TEST_P(ViewsTest, ContainerStoredInBlobAndReadBack)
{
    ds->open();
    TGConfigurationContainer c;
    c.currentSetString(QStringLiteral("Jméno"), QStringLiteral("Žofie"), true);
    c.currentSetInteger(QStringLiteral("Počet"), 42, true);
    // This value goes in under a nested context, so the round trip also covers a level below the
    // two values before it.
    c.setContext(QStringLiteral("Okno\\Grid"), true)->currentSetFloat(QStringLiteral("Šířka"), 1.5, true);
    c.setContext(QString(), false);

    TGConfigurationContainer empty;
    EXPECT_TRUE(isEqualToBlobField(empty, ds->fieldByName("Foto"))); // null column
    EXPECT_FALSE(isEqualToBlobField(c, ds->fieldByName("Foto")));
    EXPECT_EQ(messageOf([&] { storeToBlobField(c, ds->fieldByName("Foto")); }),
              QStringLiteral("Dataset není v editačním nebo vkládacím módu"));
    ds->edit();
    // Edit state alone is not enough: a read-only field refuses the store as well, with its own
    // message. The flag has to be cleared again for the store that must succeed.
    ds->fieldByName("Foto").setReadOnly(true);
    EXPECT_EQ(messageOf([&] { storeToBlobField(c, ds->fieldByName("Foto")); }),
              QStringLiteral("Pole '%1' nelze měnit").arg(ds->fieldByName("Foto").displayName()));
    ds->fieldByName("Foto").setReadOnly(false);
    storeToBlobField(c, ds->fieldByName("Foto"));
    ds->post();

    // A second dataset fetches the row anew, so the comparison does not rest on what ds still
    // holds in memory.
    TDataSet again(conn.get());
    again.setSQL(QStringLiteral("select Foto, Jmeno from Osoba where Kod = 1"));
    again.open();
    TGConfigurationContainer back;
    // Put in before the load and expected to be gone after it: loading replaces the contents and
    // does not merge into them.
    back.currentSetString(QStringLiteral("staré"), QStringLiteral("x"), true);
    loadFromBlobField(back, again.fieldByName("Foto"));
    EXPECT_TRUE(back.currentIsEqual(c));
    EXPECT_EQ(back.currentFindElement(QStringLiteral("staré")), nullptr);
    EXPECT_TRUE(isEqualToBlobField(c, again.fieldByName("Foto")));
    // Loading from the name column raises an exception, unlike the comparison at the end of the
    // test, which answers false for bytes it cannot use.
    EXPECT_THROW(loadFromBlobField(back, again.fieldByName("Jmeno")), TGContainerException);

    // A memo column keeps the saved bytes as they are, though they are no text;
    // a database whose text columns refuse such bytes says so and stores nothing.
    TDataSet memo(conn.get());
    memo.setSQL(QStringLiteral("select Kod, Poznamka from Osoba where Kod = 1"));
    memo.open();
    memo.edit();
    storeToBlobField(c, memo.fieldByName("Poznamka"));
    if (firebird()) {
        EXPECT_THROW(memo.post(), TGException);
        memo.cancel();
    } else {
        memo.post();
        memo.close();
        memo.open();
        EXPECT_TRUE(isEqualToBlobField(c, memo.fieldByName("Poznamka")));
    }

    // Garbage in the column is "not equal", not an error.
    ds->edit();
    // The length 8 is the byte 07 and the seven letters of garbage; the hex escape ends before g,
    // which is no hex digit.
    ds->fieldByName("Foto").setValue(QByteArray("\x07garbage", 8));
    ds->post();
    EXPECT_FALSE(isEqualToBlobField(c, ds->fieldByName("Foto")));
}

TEST_P(ViewsTest, TableModelShowsAndEditsRows)
{
    ds->open();
    ds->fieldByName("Jmeno").setDisplayLabel(QStringLiteral("Jméno"));
    ds->fieldByName("Plat").setDisplayFormat(QStringLiteral("0.00"));
    // Hidden before the model is built: of the five selected fields four columns remain, and Plat
    // stands at column 3.
    ds->fieldByName("Foto").setVisible(false);
    TDataSetModel model(ds.get());
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.columnCount(), 4);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Jméno"));
    EXPECT_EQ(model.data(model.index(2, 1)).toString(), QStringLiteral("Dvořák"));
    // The expected text is built through QLocale because the decimal sign follows the locale:
    // 100.5 shows as 100.50 or 100,50.
    EXPECT_EQ(model.data(model.index(0, 3)).toString(), QLocale().toString(100.5, 'f', 2));

    int resets = 0;
    QObject::connect(&model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    // Writing to a cell moves the dataset to that row and opens the edit. Model rows count from 0
    // and recNo from 1, so row 1 is record 2.
    ASSERT_TRUE(model.setData(model.index(1, 1), QStringLiteral("Svobodová")));
    EXPECT_EQ(ds->recNo(), 2);
    EXPECT_EQ(ds->state(), TDataSetState::Edit);
    ds->post();
    EXPECT_EQ(model.data(model.index(1, 1)).toString(), QStringLiteral("Svobodová"));

    ds->append();
    EXPECT_EQ(model.rowCount(), 4);
    ds->cancel();
    EXPECT_EQ(model.rowCount(), 3);
    // Only a lower bound is asked, so further resets from the edit and the post do no harm.
    EXPECT_GE(resets, 2);
    // Display and text-entry hooks stand between the cells and the values.
    TField &plat = ds->fieldByName("Plat");
    // The display flag separates the two texts of a cell: 300 is painted as 300 Kč but offered for
    // editing as the bare 300.
    plat.onGetText = [](const TField &f, bool display) {
        return display ? QStringLiteral("%1 Kč").arg(f.asInteger()) : QString::number(f.asInteger());
    };
    // Takes what stands before the first blank, so 350 Kč is stored as 350.
    plat.onSetText = [](TField &f, const QString &s) { f.setAsFloat(s.section(QLatin1Char(' '), 0, 0).toDouble()); };
    EXPECT_EQ(model.data(model.index(2, 3)).toString(), QStringLiteral("300 Kč"));
    ASSERT_TRUE(model.setData(model.index(2, 3), QStringLiteral("350 Kč")));
    EXPECT_DOUBLE_EQ(plat.asFloat(), 350);
    ds->cancel();
    plat.onGetText = nullptr;
    plat.onSetText = nullptr;
    // A value the field refuses leaves the cell as it was, and says why.
    QStringList refusals;
    QObject::connect(&model, &TDataSetModel::valueRefused, [&refusals](const QString &m) { refusals << m; });
    EXPECT_FALSE(model.setData(model.index(0, 3), QStringLiteral("abc")));
    // Past the width of Firebird's INTEGER (SQLite keeps any 64-bit integer).
    EXPECT_NE(model.setData(model.index(0, 0), QStringLiteral("99999999999")), firebird());
    ds->cancel();
    // An assertion that stops the test, because the refusals are indexed below: abc is refused on
    // both backends, the large key only on Firebird.
    ASSERT_EQ(refusals.size(), firebird() ? 2 : 1);
    EXPECT_TRUE(refusals[0].contains(QStringLiteral("abc")));
    if (firebird())
        EXPECT_TRUE(refusals[1].contains(QStringLiteral("nevejde"))) << refusals[1].toStdString();
    // A grid painting another row sees its values without moving to it.
    ds->first();
    QString seen;
    // The index counts from 0, so 2 is the third row, Dvořák. The fields give that row only while
    // the callback runs.
    ds->viewRecord(2, [&] { seen = ds->fieldByName("Jmeno").asString(); });
    EXPECT_EQ(seen, QStringLiteral("Dvořák"));
    EXPECT_EQ(ds->fieldByName("Jmeno").asString(), QStringLiteral("Novák"));
    EXPECT_EQ(ds->recNo(), 1);
}

TEST_P(ViewsTest, FieldBinderFollowsRecordAndWritesBack)
{
    // The editor shows and gives the wall clock, also a time the zone skips.
    ScopedTimeZone tz("Europe/Prague");
    const QDateTime skipped = wallClockDateTime(QDate(2021, 3, 28), QTime(2, 30, 9));
    ds->open();
    QLineEdit name;
    QDateTimeEdit born;
    TFieldBinder binder(ds.get());
    binder.bind(&name, QStringLiteral("Jmeno"));
    binder.bind(&born, QStringLiteral("Narozen"));
    EXPECT_EQ(name.text(), QStringLiteral("Novák"));
    ds->next();
    EXPECT_EQ(name.text(), QStringLiteral("Svoboda"));

    // The first change opens the edit, and that must not write the field's old value back over the
    // new text.
    name.setText(QStringLiteral("Svobodová"));
    EXPECT_EQ(ds->state(), TDataSetState::Edit);
    EXPECT_EQ(name.text(), QStringLiteral("Svobodová")) << "what was typed stays";
    born.setDateTime(skipped);
    ds->post();
    TDataSet check(conn.get());
    check.setSQL(QStringLiteral("select Jmeno, Narozen from Osoba where Kod = 2"));
    check.open();
    EXPECT_EQ(check.fieldByName("Jmeno").asString(), QStringLiteral("Svobodová"));
    EXPECT_EQ(check.fieldByName("Narozen").asQDateTime(), skipped);
    // Leaving the record and coming back makes the binder fill the editor from the dataset again,
    // so the time is not merely what setDateTime left there.
    ds->first();
    ds->next();
    EXPECT_EQ(born.dateTime().time(), QTime(2, 30, 9));

    // A value the field refuses is announced, and the field keeps its own.
    QLineEdit plat;
    binder.bind(&plat, QStringLiteral("Plat"));
    QString refused;
    QObject::connect(&binder, &TFieldBinder::valueRefused,
                     [&refused](QObject *, const QString &message) { refused = message; });
    plat.setText(QStringLiteral("abc"));
    EXPECT_FALSE(refused.isEmpty());
    EXPECT_DOUBLE_EQ(ds->fieldByName("Plat").asFloat(), 200);
    ds->cancel();

    // A change made in code shows in the editor.
    ds->edit();
    ds->fieldByName("Jmeno").setAsString(QStringLiteral("Kód"));
    EXPECT_EQ(name.text(), QStringLiteral("Kód"));
    ds->cancel();
    EXPECT_EQ(name.text(), QStringLiteral("Svobodová"));

    // Typed letter by letter into a plain-text editor, the first letter,
    // which put the record into edit, stays.
    binder.unbind(&name);
    QPlainTextEdit typed;
    binder.bind(&typed, QStringLiteral("Jmeno"));
    typed.moveCursor(QTextCursor::End);
    typed.insertPlainText(QStringLiteral("a"));
    // Had opening the edit set the whole text again, the cursor would be back at the start and b
    // would land before Svobodová instead of after a.
    typed.insertPlainText(QStringLiteral("b"));
    EXPECT_EQ(ds->fieldByName("Jmeno").asString(), QStringLiteral("Svobodováab"));
    ds->cancel();
}

TEST_P(ViewsTest, EachThreadHasItsOwnConnection)
{
    QString mainName = conn->database().connectionName();
    QString otherName;
    int rows = -1;
    // The thread writes rows and otherName without a lock; they are read only after wait() has
    // seen it end. If it never got that far, rows stays -1.
    std::unique_ptr<QThread> t(QThread::create([&] {
        TDataSet other(conn.get());
        other.setSQL(QStringLiteral("select * from Osoba"));
        other.open();
        rows = other.recordCount();
        otherName = conn->database().connectionName();
        // Closed before the thread gives up the connection the dataset reads through. The release
        // is made here because Qt allows a connection to be used only in the thread that made it.
        other.close();
        conn->releaseThreadConnection();
    }));
    t->start();
    t->wait();
    EXPECT_EQ(rows, 3);
    EXPECT_NE(otherName, mainName);
    if (!firebird()) {
        // Writers in other threads and the main thread share the file.
        QSqlQuery q(conn->database());
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
        // A write waits for another connection's lock (the program's own
        // busy handler) instead of being refused at once.
        sqlite3 *holder = nullptr;
        // A handle outside the program's own connections. It is opened with the full mutex because
        // this thread begins the transaction and another one commits it.
        ASSERT_EQ(sqlite3_open_v2(conn->database().databaseName().toUtf8().constData(), &holder,
                                  SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr),
                  SQLITE_OK);
        // IMMEDIATE takes the write lock at once, without a row being written.
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::unique_ptr<QThread> release(QThread::create([holder] {
            QThread::msleep(300);
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        }));
        release->start();
        EXPECT_TRUE(q.exec(QStringLiteral("update Osoba set Jmeno = Jmeno"))) << q.lastError().text().toStdString();
        // The thread may still be inside its COMMIT, so it is joined before the handle is closed.
        release->wait();
        sqlite3_close(holder);
    }
    EXPECT_FALSE(otherName.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, ViewsTest, testing::Values(Backend::SQLite, Backend::Firebird), backendName);

// Every value written reads back as it was set, blanks at its ends included (a
// Firebird password " lead" is not "lead"), also through a connection.
TEST(ConnectionString, ValuesReadBackAsTheyWereSet)
{
    for (const char *value : {" lead", "trail ", " both ", "\tx", "x\n", "  ", "a;b", "q\"x", " \"; ", "plain", ""}) {
        SCOPED_TRACE(value);
        TConnectionString cs;
        cs.setValue(QStringLiteral("Provider"), QStringLiteral("Firebird"));
        cs.setValue(QStringLiteral("Password"), QString::fromUtf8(value));
        // Set after the password, so a value with a semicolon or a quote that ran over its end
        // would spoil this one.
        cs.setValue(QStringLiteral("User ID"), QStringLiteral("SYSDBA"));
        const TConnectionString read(cs.toString());
        EXPECT_EQ(read.value(QStringLiteral("Password")), QString::fromUtf8(value)) << cs.toString().toStdString();
        EXPECT_EQ(read.value(QStringLiteral("User ID")), QStringLiteral("SYSDBA"));
        // Never opened: building it is enough to parse the string.
        const TConnection connection(cs.toString());
        EXPECT_EQ(connection.parsedConnectionString().value(QStringLiteral("Password")), QString::fromUtf8(value));
    }
}

TEST(ConnectionString, ProviderChoosesDriverAndPasswordsStayHidden)
{
    // The data source is quoted because it holds a semicolon, which would otherwise end the value;
    // the quotes are not part of what is read back.
    TConnectionString cs(QStringLiteral("Provider=LCPI.IBProvider.3;Data Source=\"h/3050:/d;b.fdb\";Password=tajne;User ID=SYSDBA"));
    EXPECT_EQ(cs.driverName(), QStringLiteral("QIBASE"));
    EXPECT_EQ(cs.value(QStringLiteral("data source")), QStringLiteral("h/3050:/d;b.fdb"));
    EXPECT_FALSE(cs.toDisplayString().contains(QStringLiteral("tajne")));
    EXPECT_EQ(cs.keys(), (QStringList{"Provider", "Data Source", "Password", "User ID"}));
    for (const char *key : {"Password", "PWD", "Jet OLEDB:Database Password", "pwd"})
        EXPECT_TRUE(TConnectionString::isPasswordKey(QString::fromLatin1(key))) << key;
    EXPECT_FALSE(TConnectionString::isPasswordKey(QStringLiteral("User ID")));
    EXPECT_EQ(TConnectionString(QStringLiteral("Provider=SQLite;Data Source=/x.db")).driverName(), QStringLiteral("QSQLITE"));
    EXPECT_EQ(TConnectionString(QStringLiteral("Provider=SQLOLEDB.1;Data Source=srv")).driverName(), QStringLiteral("QODBC"));

    // An unknown provider is reported by open(), not by the constructor, which stands outside the
    // try.
    TConnection c(QStringLiteral("Provider=Nic;Password=tajne"));
    try {
        c.open();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("tajne")));
    }
}
