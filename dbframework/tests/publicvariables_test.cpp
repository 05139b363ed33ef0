/*
 * Stores, reads and deletes named variables of an application in four tables: text and blob
 * values, each with and without a context as part of the key. The cases use both the variable
 * classes and the free functions around them, then look into the tables with SQL to see what was
 * really written. They also pin down the errors for closed connections, missing blobs, a wrong
 * column type and texts that are too wide. Each case runs on SQLite and on Firebird.
 */
#include "DbTestDatabase.h"
#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "TGConfigurationContainer.h"

#include <QSemaphore>
#include <thread>

namespace {

// Supplies the four variable tables empty, together with the two applications whose variables the
// cases keep apart.
class PublicVariablesTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // The base SetUp may have skipped or failed, which does not stop this function by itself;
        // without a database the statements below could not run.
        if (IsSkipped() || HasFatalFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DDEF);
        conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('KVORIX')"));
        conn->execute(QStringLiteral("insert into SYS_DDEF (applicationID) values ('ZEP')"));
        for (const QString &t : {SystemTableNames::SYS_VAR, SystemTableNames::SYS_VAR_CONTEXT, SystemTableNames::SYS_BVAR,
                                 SystemTableNames::SYS_BVAR_CONTEXT})
            createSystemTable(t);
    }
    const QString app = QStringLiteral("KVORIX");
};

TEST_P(PublicVariablesTest, TextVariables)
{
    TDBPublicVariables vars(conn.get(), app);
    // No row exists yet, so the caller's default is returned.
    EXPECT_EQ(vars.getValueDefault(QStringLiteral("SecurityType"), QStringLiteral("0")), QStringLiteral("0"));
    // Blanks and control characters around the value are dropped: it reads back as a plain 2.
    vars.setValue(QStringLiteral("SecurityType"), QStringLiteral("  2\t"), QStringLiteral("typ zabezpečení"));
    EXPECT_EQ(vars.getValueDefault(QStringLiteral("SecurityType"), QStringLiteral("0")), QStringLiteral("2"));
    // An empty comment does not erase the stored one, so changing a value keeps its description.
    vars.setValue(QStringLiteral("SecurityType"), QStringLiteral("3"), QString());
    EXPECT_EQ(scalar(QStringLiteral("select GComment from SYS_VAR")).toString(), QStringLiteral("typ zabezpečení"));
    EXPECT_EQ(vars.getValueDefault(QStringLiteral("SecurityType"), QString()), QStringLiteral("3"));

    // Equal to its default: the row goes, and the default comes back.
    SetPublicVarValueDefault(conn.get(), app, QStringLiteral("SecurityType"), QStringLiteral("0"), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_VAR")).toInt(), 0);
    // The comparison with the default respects case: A differs from a and is therefore stored.
    SetPublicVarValueDefault(conn.get(), app, QStringLiteral("SecurityType"), QStringLiteral("A"), QStringLiteral("a"));
    EXPECT_EQ(GetPublicVarValueDefault(conn.get(), app, QStringLiteral("SecurityType"), QStringLiteral("a")),
              QStringLiteral("A"));

    // Another application, or a quote in a name, is just another variable.
    SetPublicVarValue(conn.get(), QStringLiteral("ZEP"), QStringLiteral("SecurityType"), QStringLiteral("9"), QString());
    SetPublicVarValue(conn.get(), app, QStringLiteral("O'Neil"), QStringLiteral("x'y"), QString());
    // The 9 written for ZEP must not show here, because the application is part of the key.
    EXPECT_EQ(GetPublicVarValueDefault(conn.get(), app, QStringLiteral("SecurityType"), QString()), QStringLiteral("A"));
    EXPECT_EQ(GetPublicVarValueDefault(conn.get(), app, QStringLiteral("O'Neil"), QString()), QStringLiteral("x'y"));
    DeletePublicVar(conn.get(), app, QStringLiteral("O'Neil"));
    // Deleting a variable that is already gone is no error.
    DeletePublicVar(conn.get(), app, QStringLiteral("O'Neil"));
    EXPECT_EQ(GetPublicVarValueDefault(conn.get(), app, QStringLiteral("O'Neil"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_P(PublicVariablesTest, ClosedConnection)
{
    // This connection is never opened. Reading with a default then falls back to the default,
    // while creating a variables object throws.
    TConnection closed(connectionString);
    EXPECT_EQ(GetPublicVarValueDefault(&closed, app, QStringLiteral("X"), QStringLiteral("def")), QStringLiteral("def"));
    try {
        TDBPublicContextVariables vars(&closed, app);
        // FAIL returns from the test, so a constructor that does not throw is reported here.
        FAIL();
    } catch (const TDBPublicContextVariablesException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chyba při vytvoření instance TDBPublicContextVariables, databáze s "
                                              "tabulkou proměnných není připojená!"));
    }
    EXPECT_THROW(TDBPublicBlobVariables(&closed, app), TDBPublicVariablesException);
}

TEST_P(PublicVariablesTest, ContextVariablesAreKeyedByContext)
{
    // The same name is used in two contexts. The third write repeats the first key and must update
    // that row to 3, not add another.
    SetPublicContextVarValue(conn.get(), app, QStringLiteral("CONNECTION"), QStringLiteral("PC1"), QStringLiteral("1"),
                             QString());
    SetPublicContextVarValue(conn.get(), app, QStringLiteral("OTHER"), QStringLiteral("PC1"), QStringLiteral("2"), QString());
    SetPublicContextVarValue(conn.get(), app, QStringLiteral("CONNECTION"), QStringLiteral("PC1"), QStringLiteral("3"),
                             QString());
    EXPECT_EQ(scalar(QStringLiteral("select Val from SYS_VAR_CONTEXT where GContext = 'CONNECTION'")).toString(),
              QStringLiteral("3"));
    DeletePublicContextVar(conn.get(), app, QStringLiteral("OTHER"), QStringLiteral("PC1"));
    // Only the row of the context OTHER was deleted, although both rows have the same name.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_VAR_CONTEXT")).toInt(), 1);
}

TEST_P(PublicVariablesTest, BlobVariablesAndContainers)
{
    TDBPublicBlobVariables blobs(conn.get(), app);
    // Empty bytes are stored as null and come back as empty bytes, without the error a missing
    // variable raises.
    blobs.storeStream(QStringLiteral("Empty"), QByteArray(), QString());
    EXPECT_TRUE(scalar(QStringLiteral("select Val from SYS_BVAR where Name = 'Empty'")).isNull());
    EXPECT_TRUE(blobs.loadStream(QStringLiteral("Empty")).isEmpty());

    TGConfigurationContainer firm;
    firm.currentSetString(QStringLiteral("nazev1"), QStringLiteral("Firma s.r.o."), true);
    StorePublicBlobContainer(conn.get(), app, QStringLiteral("ProcessedFirm"), firm, QString());
    TGConfigurationContainer loaded;
    LoadPublicBlobContainer(conn.get(), app, QStringLiteral("ProcessedFirm"), loaded);
    EXPECT_TRUE(loaded.currentIsEqual(firm));

    TGConfigurationContainer empty;
    StorePublicBlobContainer(conn.get(), app, QStringLiteral("EmptyCcf"), empty, QString());
    // An empty container still writes some bytes of its own format, so its value is not null,
    // unlike the empty stream above.
    EXPECT_FALSE(scalar(QStringLiteral("select Val from SYS_BVAR where Name = 'EmptyCcf'")).isNull());

    try {
        // Load throws when the variable does not exist, whereas the Try variant below returns
        // false.
        LoadPublicBlobContainer(conn.get(), app, QStringLiteral("Never"), loaded);
        FAIL();
    } catch (const TDBPublicBlobVariablesException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chyba v metodě TDBPublicBlobVariables.loadStream !\rVeřejná BLOB "
                                              "proměnná se jménem: \"Never\" neexistuje!"));
    }

    TGConfigurationContainer untouched;
    // Filled with known content first, so that a failed Try which cleared or changed its target
    // would be noticed.
    untouched.loadFromBytes(firm.saveToByteArray());
    EXPECT_FALSE(TryLoadPublicBlobContainer(conn.get(), app, QStringLiteral("Never"), untouched));
    EXPECT_TRUE(untouched.currentIsEqual(firm)) << "nothing found, nothing changed";
    TGConfigurationContainer tried;
    EXPECT_TRUE(TryLoadPublicBlobContainer(conn.get(), app, QStringLiteral("ProcessedFirm"), tried));
    EXPECT_TRUE(tried.currentIsEqual(firm));

    StorePublicContextBlobContainer(conn.get(), app, QStringLiteral("TCSB_Osoba"), QStringLiteral("BrowserRowColors"),
                                    firm, QStringLiteral("barvy"));
    LoadPublicContextBlobContainer(conn.get(), app, QStringLiteral("TCSB_Osoba"), QStringLiteral("BrowserRowColors"),
                                   loaded);
    EXPECT_TRUE(loaded.currentIsEqual(firm));
    // The name exists, but only in another context, so the lookup must fail.
    EXPECT_THROW(LoadPublicContextBlobContainer(conn.get(), app, QStringLiteral("Jiny"), QStringLiteral("BrowserRowColors"),
                                                loaded),
                 TDBPublicContextBlobVariablesException);
    TGConfigurationContainer kept;
    kept.loadFromBytes(firm.saveToByteArray());
    EXPECT_FALSE(TryLoadPublicContextBlobContainer(conn.get(), app, QStringLiteral("Jiny"),
                                                   QStringLiteral("BrowserRowColors"), kept));
    EXPECT_TRUE(kept.currentIsEqual(firm)) << "nothing found, nothing changed";
    TGConfigurationContainer found;
    EXPECT_TRUE(TryLoadPublicContextBlobContainer(conn.get(), app, QStringLiteral("TCSB_Osoba"),
                                                  QStringLiteral("BrowserRowColors"), found));
    EXPECT_TRUE(found.currentIsEqual(firm));
    DeletePublicContextBlobVar(conn.get(), app, QStringLiteral("TCSB_Osoba"), QStringLiteral("BrowserRowColors"));
    DeletePublicBlobVar(conn.get(), app, QStringLiteral("ProcessedFirm"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_BVAR_CONTEXT")).toInt(), 0);
    // Empty and EmptyCcf remain; only ProcessedFirm was deleted from this table.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_BVAR")).toInt(), 2);
}

// A blob variable table whose Val another program made a text column takes no
// bytes: the write is refused before anything reaches the table.
TEST_P(PublicVariablesTest, BlobValueOfATextColumnIsRefused)
{
    // Replaces the table from SetUp by one with the same key whose Val is a text column.
    conn->execute(QStringLiteral("drop table SYS_BVAR_CONTEXT"));
    conn->execute(QStringLiteral("create table SYS_BVAR_CONTEXT (applicationID char(15) not null, GContext char(40) "
                                 "not null, Name char(40) not null, Val char(100), GComment char(100), "
                                 "primary key (applicationID, GContext, Name))"));
    try {
        TDBPublicContextBlobVariables(conn.get(), app)
            .storeStream(QStringLiteral("TCSB_Osoba"), QStringLiteral("BrowserRowColors"), QByteArray("\x01\x02"),
                         QString());
        FAIL();
    } catch (const TDBPublicContextBlobVariablesException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Chyba v metodě TDBPublicContextBlobVariables.storeStream !\rPole: "
                                              "\"Val\", v tabulce: \"SYS_BVAR_CONTEXT\", není typu BLOB!"));
    }
    // The exception alone would not show that no row was left behind, so the table is counted too.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_BVAR_CONTEXT")).toInt(), 0);
}

// A name is the same name with blanks or control characters around it.
TEST_P(PublicVariablesTest, BlanksAroundANameAreNoPartOfIt)
{
    SetPublicVarValue(conn.get(), app, QStringLiteral(" SecurityType\t"), QStringLiteral("1"), QString());
    SetPublicVarValue(conn.get(), app, QStringLiteral("SecurityType "), QStringLiteral("2"), QString());
    // Both spellings lead to one row, and the second write updated it to 2.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_VAR")).toInt(), 1);
    EXPECT_EQ(GetPublicVarValueDefault(conn.get(), app, QStringLiteral("  SecurityType"), QString()), QStringLiteral("2"));
    // The context and the name are trimmed as well, so the delete with the plain texts finds this
    // row.
    SetPublicContextVarValue(conn.get(), app, QStringLiteral(" CONNECTION"), QStringLiteral("PC1 "), QStringLiteral("1"),
                             QString());
    DeletePublicContextVar(conn.get(), app, QStringLiteral("CONNECTION"), QStringLiteral("PC1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_VAR_CONTEXT")).toInt(), 0);
    DeletePublicVar(conn.get(), app, QStringLiteral("SecurityType\r\n"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_VAR")).toInt(), 0);
}

// A text wider than its column is refused alike on every database, before the
// database sees it; a name that wide never exists, so reading and deleting it
// find nothing.
TEST_P(PublicVariablesTest, TextsWiderThanTheirColumnsAreRefused)
{
    // These fill the columns exactly and must be accepted. The letter takes two bytes in UTF-8, so
    // the 100 characters are 200 bytes, and a limit counted in bytes would refuse them.
    const QString widest25(25, u'ž'), widest100(100, u'ž');
    SetPublicVarValue(conn.get(), app, widest25, widest100, widest100);
    EXPECT_EQ(GetPublicVarValueDefault(conn.get(), app, widest25, QString()), widest100);

    // Each entry is one character too long for a single column: 26 for a name, 101 for a value or
    // comment, 41 for a context. The message must name that column, its table and its width.
    struct Case {
        const char *what;
        std::function<void()> write;
        const char *message;
    } cases[] = {
        {"name", [&] { SetPublicVarValue(conn.get(), app, QString(26, u'n'), QStringLiteral("1"), QString()); },
         "Chyba v metodě TDBPublicVariables.setValue !\rHodnota pro pole: \"Name\", v tabulce: \"SYS_VAR\", je delší "
         "než 25 znaků!"},
        {"value", [&] { SetPublicVarValue(conn.get(), app, QStringLiteral("X"), QString(101, u'v'), QString()); },
         "Chyba v metodě TDBPublicVariables.setValue !\rHodnota pro pole: \"Val\", v tabulce: \"SYS_VAR\", je delší "
         "než 100 znaků!"},
        {"comment", [&] { SetPublicVarValue(conn.get(), app, QStringLiteral("X"), QStringLiteral("1"), QString(101, u'c')); },
         "Chyba v metodě TDBPublicVariables.setValue !\rHodnota pro pole: \"GComment\", v tabulce: \"SYS_VAR\", je "
         "delší než 100 znaků!"},
        {"context",
         [&] { SetPublicContextVarValue(conn.get(), app, QString(41, u'k'), QStringLiteral("PC"), QStringLiteral("1"), {}); },
         "Chyba v metodě TDBPublicContextVariables.setValue !\rHodnota pro pole: \"GContext\", v tabulce: "
         "\"SYS_VAR_CONTEXT\", je delší než 40 znaků!"},
        {"blob name", [&] { TDBPublicBlobVariables(conn.get(), app).storeStream(QString(26, u'b'), "x", QString()); },
         "Chyba v metodě TDBPublicBlobVariables.storeStream !\rHodnota pro pole: \"Name\", v tabulce: \"SYS_BVAR\", je "
         "delší než 25 znaků!"},
    };
    for (const Case &c : cases) {
        try {
            c.write();
            // Unlike FAIL this does not leave the test, so the remaining entries are still tried.
            ADD_FAILURE() << c.what << " was stored";
        } catch (const TGException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.what;
        }
    }
    // Only the row with the widest allowed texts is there; none of the refused writes left
    // anything.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_VAR")).toInt(), 1);

    // Sixty characters exceed both the 25 of a name and the 40 of a context.
    const QString tooLong(60, u'n');
    EXPECT_EQ(GetPublicVarValueDefault(conn.get(), app, tooLong, QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_NO_THROW(DeletePublicVar(conn.get(), app, tooLong));
    EXPECT_NO_THROW(DeletePublicContextBlobVar(conn.get(), app, tooLong, tooLong));
    // loadStream has no default to return, so a name that cannot exist raises an exception just as
    // a missing one does.
    EXPECT_THROW(TDBPublicBlobVariables(conn.get(), app).loadStream(tooLong), TDBPublicBlobVariablesException);
}

// Two connections create the same variable at once: the later one finds the key
// taken and updates the row the other made.
TEST_P(PublicVariablesTest, TwoConnectionsCreatingOneVariable)
{
    // The first semaphore tells that the other row is written but not committed; the second that
    // the other thread is finished with its connection.
    QSemaphore inserted, done;
    std::thread other([&] {
        std::unique_ptr<TConnection> own = newConnection();
        // The open transaction keeps the new row uncommitted, so the first connection cannot
        // simply find it and update it.
        own->beginTransaction();
        SetPublicVarValue(own.get(), app, QStringLiteral("ComputerDescriptions"), QStringLiteral("druhý"), QString());
        inserted.release();
        // Still uncommitted while the first connection looks for the row.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        own->commit();
        // Called in the thread that used the connection, before that thread ends.
        own->releaseThreadConnection();
        done.release();
    });
    // Without this wait the first connection could write before the other row exists, and the two
    // would never collide.
    inserted.acquire();
    // An EXPECT is needed here: an ASSERT would leave the test before join(), and destroying a
    // thread that is still joinable ends the program.
    EXPECT_NO_THROW(SetPublicVarValue(conn.get(), app, QStringLiteral("ComputerDescriptions"), QStringLiteral("první"),
                                      QString()));
    done.acquire();
    other.join();
    // One row remains, and it holds the text of the connection that came later.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_VAR")).toInt(), 1);
    EXPECT_EQ(GetPublicVarValueDefault(conn.get(), app, QStringLiteral("ComputerDescriptions"), QString()),
              QStringLiteral("první"));
}

INSTANTIATE_TEST_SUITE_P(Backends, PublicVariablesTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
