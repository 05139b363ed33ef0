#include "DbTestDatabase.h"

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

void DbFrameworkTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    if (!firebird()) {
        connectionString = QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("data.db")));
    } else {
        const QString host = qEnvironmentVariable("KVORIX_FB_HOST");
        if (host.isEmpty()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "The Firebird server of the CI run is not in the environment (KVORIX_FB_HOST)";
            GTEST_SKIP() << "no Firebird server given (KVORIX_FB_HOST)";
        }
        const QString name = QStringLiteral("%1/%2:%3/%4.fdb")
                                 .arg(host, qEnvironmentVariable("KVORIX_FB_PORT"),
                                      qEnvironmentVariable("KVORIX_FB_DATA"), QUuid::createUuid().toString(QUuid::Id128));
        const QString user = qEnvironmentVariable("KVORIX_FB_USER");
        const QString password = qEnvironmentVariable("KVORIX_FB_PASSWORD");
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
    conn.reset();
}

std::unique_ptr<TConnection> DbFrameworkTest::newConnection() const
{
    auto c = std::make_unique<TConnection>(connectionString);
    c->open();
    return c;
}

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

void DbFrameworkTest::createTable(const TDBStructure &structure, const QString &table)
{
    QStringList columns, key;
    for (int i = 0; i < structure.getCountOfFields(table); ++i) {
        QString name, title;
        TDBFieldKind kind;
        int size = 0;
        bool required = false, primary = false;
        structure.getFieldByIndex(table, i, name, title, kind, size, required, primary);
        QString type;
        switch (kind) {
        case TDBFieldKind::String: type = QStringLiteral("VARCHAR(%1)").arg(size); break;
        case TDBFieldKind::Smallint: type = QStringLiteral("SMALLINT"); break;
        case TDBFieldKind::Integer: type = QStringLiteral("INTEGER"); break;
        case TDBFieldKind::Float: type = firebird() ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("DOUBLE"); break;
        case TDBFieldKind::Date: type = QStringLiteral("DATE"); break;
        case TDBFieldKind::Time: type = firebird() ? QStringLiteral("TIME") : QStringLiteral("DATETIME"); break;
        case TDBFieldKind::DateTime: type = firebird() ? QStringLiteral("TIMESTAMP") : QStringLiteral("DATETIME"); break;
        case TDBFieldKind::Memo: type = firebird() ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("TEXT"); break;
        default: type = firebird() ? QStringLiteral("BLOB SUB_TYPE 0") : QStringLiteral("BLOB"); break;
        }
        columns << name + u' ' + type + (required ? QStringLiteral(" NOT NULL") : QString());
        if (primary)
            key << name;
    }
    columns << QStringLiteral("primary key (%1)").arg(key.join(u", "));
    const TGConfigurationContainer *keys =
        structure.definition().currentFindElement(table)->currentFindElement(QStringLiteral("ForeignKeys"));
    static const char *rules[] = {"CASCADE", "NO ACTION", "SET NULL"};
    for (int i = 0; keys && i < keys->currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *fk = keys->currentGetElement(i);
        columns << QStringLiteral("foreign key (%1) references %2 (%3) on update %4 on delete %5")
                       .arg(fk->currentGetString(QStringLiteral("DetailTableFields")),
                            fk->currentGetString(QStringLiteral("MasterTableName")),
                            fk->currentGetString(QStringLiteral("MasterTableFields")),
                            QLatin1String(rules[fk->currentGetInteger(QStringLiteral("UpdateRule"))]),
                            QLatin1String(rules[fk->currentGetInteger(QStringLiteral("DeleteRule"))]));
    }
    conn->execute(QStringLiteral("create table %1 (%2)").arg(table, columns.join(u", ")));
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
    while (!pending.isEmpty()) {
        const qsizetype before = pending.size();
        for (const QString &table : QStringList(pending)) {
            const TGConfigurationContainer *keys =
                s.definition().currentFindElement(table)->currentFindElement(QStringLiteral("ForeignKeys"));
            bool ready = true;
            for (int k = 0; keys && k < keys->currentGetCountOfElements(); ++k) {
                const QString master = keys->currentGetElement(k)->currentGetString(QStringLiteral("MasterTableName"));
                ready = ready && (master.compare(table, Qt::CaseInsensitive) == 0 || created.contains(master));
            }
            if (!ready)
                continue;
            createTable(s, table);
            created << table;
            pending.removeAll(table);
        }
        ASSERT_LT(pending.size(), before) << "foreign keys in a circle: " << pending.join(u", ").toStdString();
    }
}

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
    conn->beginTransaction();
    QSqlQuery q(conn->database());
    ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1 (applicationID,GTimeStamp,GTimeStampAddValue,UserName) "
                                         "values (?,?,?,'X')")
                              .arg(table)));
    for (int i = 0; i < count; ++i) {
        q.bindValue(0, applicationID);
        q.bindValue(1, conn->toDbValue(first.addSecs(i)));
        q.bindValue(2, i % 30000);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    q.finish();
    conn->commit();
}
