/*
 * Gives each test a database it alone uses, opens the fixture's connection on it and builds tables
 * there through the product's creator. SetUp settles the connection string once, and both the
 * fixture's connection and the later ones are opened from it, so they reach the same database.
 * Single tables go through createTable, which the creation of the whole shipped structure calls
 * repeatedly in an order that satisfies the foreign keys. The query and log helpers work on the
 * fixture's connection, so they need a SetUp that ran to its end.
 */
#include "DbTestDatabase.h"

#include "DBCreator.h"
#include "FirebirdDatabase.h"
#include "ShippedDefinition.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"
#include "TSystemTables.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

std::string testBackendName(const testing::TestParamInfo<TestBackend> &info)
{
    return info.param == TestBackend::SQLite ? "SQLite" : "Firebird";
}

// The fatal assertions and the skip return from here at once and leave conn null; GoogleTest then
// leaves out the test body but still calls TearDown.
void DbFrameworkTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    if (!firebird()) {
        connectionString = QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("data.db")));
    } else {
        const QString host = qEnvironmentVariable("KVORIX_FB_HOST");
        if (host.isEmpty()) {
            // Under CI a missing server is a failure, since a skip would let the run pass with the
            // Firebird cases untested.
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "The Firebird server of the CI run is not in the environment (KVORIX_FB_HOST)";
            GTEST_SKIP() << "no Firebird server given (KVORIX_FB_HOST)";
        }
        // The random identifier in the file name keeps tests that share the server, even in
        // parallel runs, out of each other's databases.
        const QString name = QStringLiteral("%1/%2:%3/%4.fdb")
                                 .arg(host, qEnvironmentVariable("KVORIX_FB_PORT"),
                                      qEnvironmentVariable("KVORIX_FB_DATA"), QUuid::createUuid().toString(QUuid::Id128));
        const QString user = qEnvironmentVariable("KVORIX_FB_USER");
        const QString password = qEnvironmentVariable("KVORIX_FB_PASSWORD");
        // The database must exist before its write mode can be changed, and both steps come before
        // the fixture connects.
        createFirebirdDatabase(name, user, password);
        // A database of one test: its writes need not wait for the disk.
        setFirebirdForcedWrites(name, user, password, false);
        connectionString = QStringLiteral("Provider=Firebird;Data Source=%1;User ID=%2;Password=%3").arg(name, user, password);
    }
    conn = std::make_unique<TConnection>(connectionString);
    conn->open();
}

void DbFrameworkTest::TearDown()
{
    // The connection goes before the fixture's members are destroyed, so the SQLite file is closed
    // by the time the temporary directory removes it. A null conn, left by a skipped SetUp, is
    // fine here.
    conn.reset();
}

std::unique_ptr<TConnection> DbFrameworkTest::newConnection() const
{
    auto c = std::make_unique<TConnection>(connectionString);
    c->open();
    return c;
}

// Returns null when isql cannot be started or gives no answer. The caller owns the process;
// destroying the QProcess kills it and so ends the attachment.
std::unique_ptr<QProcess> DbFrameworkTest::attachAnotherProgram() const
{
    const TConnectionString cs(connectionString);
    auto isql = std::make_unique<QProcess>();
    isql->setProcessChannelMode(QProcess::MergedChannels);
    isql->start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-user"), cs.value(QStringLiteral("User ID")),
                                             QStringLiteral("-password"), cs.value(QStringLiteral("Password")),
                                             cs.value(QStringLiteral("Data Source"))});
    if (!isql->waitForStarted())
        return nullptr;
    // Attached once it answers a query.
    isql->write("select 'ATTACHED' from rdb$database;\n");
    QByteArray output;
    // The answer may come in pieces, so the output is gathered until the word is complete. The
    // limit of 10 seconds applies to each wait, not to the whole loop.
    while (!output.contains("ATTACHED") && isql->waitForReadyRead(10000))
        output += isql->readAll();
    if (!output.contains("ATTACHED"))
        return nullptr;
    return isql;
}

void DbFrameworkTest::createSystemTable(const QString &table)
{
    TGConfigurationContainer tables;
    TSystemTables::addSystemTablesDefinition(tables);
    TDBStructure structure(conn.get(), QStringLiteral("KVORIX"));
    structure.setDefinition(tables);
    createTable(structure, table);
}

// Foreign keys are added in a second step, once the table itself exists. The assertion leaves just
// this method, so a caller's loop goes on after a failure.
void DbFrameworkTest::createTable(const TDBStructure &structure, const QString &table)
{
    // As the program makes it: the product's creator, with its indexes and keys.
    const TGConfigurationContainer *definition = structure.definition().currentFindElement(table);
    ASSERT_TRUE(definition) << "no table " << table.toStdString() << " in the definition";
    TDatabaseCreator creator(conn.get(), QStringLiteral("KVORIX"));
    creator.createTable(table, *definition, true);
    creator.createTableForeignKeys(table, *definition);
}

void DbFrameworkTest::createShippedTables()
{
    const TDBStructure &s = shippedStructure();
    QStringList pending;
    for (int i = 0; i < s.getCountOfTables(); ++i) {
        QString name, title;
        int number = 0;
        bool system = false;
        s.getTableByIndex(i, name, title, number, system);
        pending << name;
    }
    QStringList created;
    // Each pass creates the tables whose masters exist already. If C refers to B and B to A, and
    // the list is C, B, A, the first pass makes A, the second B and the third C.
    while (!pending.isEmpty()) {
        const qsizetype before = pending.size();
        // Walks a copy, because the body removes finished tables from pending.
        for (const QString &table : QStringList(pending)) {
            const TGConfigurationContainer *keys =
                s.definition().currentFindElement(table)->currentFindElement(QStringLiteral("ForeignKeys"));
            bool ready = true;
            for (int k = 0; keys && k < keys->currentGetCountOfElements(); ++k) {
                const QString master = keys->currentGetElement(k)->currentGetString(QStringLiteral("MasterTableName"));
                // A table that refers to itself does not wait for itself, or it could never become
                // ready.
                ready = ready && (master.compare(table, Qt::CaseInsensitive) == 0 || created.contains(master));
            }
            if (!ready)
                continue;
            createTable(s, table);
            created << table;
            pending.removeAll(table);
        }
        // A pass that creates nothing would repeat for ever, so it fails here and names the tables
        // left.
        ASSERT_LT(pending.size(), before) << "foreign keys in a circle: " << pending.join(u", ").toStdString();
    }
}

// A failed query or an empty result is reported as a non-fatal failure, because a fatal assertion
// cannot be used in a method that returns a value; the caller then gets an invalid QVariant.
QVariant DbFrameworkTest::scalar(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(conn->database());
    q.prepare(sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, conn->toDbValue(params[i]));
    if (!q.exec() || !q.next())
        ADD_FAILURE() << sql.toStdString() << ": " << q.lastError().text().toStdString();
    return q.value(0);
}

void DbFrameworkTest::insertLogRows(const QString &table, int count, const QDateTime &first, const QString &applicationID)
{
    // One transaction and one prepared statement serve the whole batch, which keeps large counts
    // fast.
    conn->beginTransaction();
    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1 (applicationID,GTimeStamp,GTimeStampAddValue,UserName) "
                                         "values (?,?,?,'X')")
                              .arg(table)));
    for (int i = 0; i < count; ++i) {
        q.bindValue(0, applicationID);
        q.bindValue(1, conn->toDbValue(first.addSecs(i)));
        // The added value starts again at 0 after 29999: row 30000 gets 0, row 30001 gets 1.
        q.bindValue(2, i % 30000);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // Releases the statement before the transaction it ran in is committed.
    q.finish();
    conn->commit();
}
