/*
 * Builds definition files in memory, runs the restructuring with them and reads the database back
 * as plain values that tests can compare. A TestDefinition grows one element tree; a table has to
 * be declared before its fields, indexes and foreign keys, since these look it up by name.
 * restructure() saves the tree to a file and hands it to a TDBStructure on the fixture's
 * connection, and the readers then query that same connection. At the end, runChildTest starts the
 * running program again with a single test, so that a process can die without taking the caller
 * with it.
 */
#include "RestructuringFixture.h"

#include "CzechOrderKey.h"
#include "TConnection.h"
#include "TDataSet.h"

#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

// ---- definitions -------------------------------------------------------------

TestDefinition::TestDefinition(TDateTime versionTimeStamp, const QString &applicationID)
{
    m_sdf->currentSetString(QStringLiteral("ApplicationID"), applicationID, true);
    m_sdf->currentSetString(QStringLiteral("ApplicationTitle"), QStringLiteral("Kvorix"), true);
    m_sdf->currentSetDateTime(QStringLiteral("VersionTimeStamp"), versionTimeStamp, true);
    // The four sections exist from the start, even if a test adds nothing to them, so tableOf can
    // look into DatabaseStructure without checking for it.
    for (const char *key : {"DatabaseStructure", "DBObjectList", "DefaultRecords", "DBObjectsDescriptions"})
        m_sdf->setContext(QLatin1String(key), true);
    // The current* methods work on the context set last. Without going back to the top, the next
    // lookup or stamp would land inside the last section of the loop.
    m_sdf->setContext(QString(), false);
}

TestDefinition::TestDefinition(const TGConfigurationContainer &sdf)
{
    sdf.currentCopyTo(*m_sdf, true);
    // New records are named from 001000 on, which keeps them apart from copied ones counted from
    // 000000, as long as those stay below a thousand.
    m_records = 1000;
}

// Lets one definition be run again as a newer one; a stamp older than the one stored in the
// database is refused.
void TestDefinition::setStamp(TDateTime stamp)
{
    m_sdf->currentSetDateTime(QStringLiteral("VersionTimeStamp"), stamp, true);
}

// Needs the context at the top of the definition. An unknown name throws, so a misspelling or a
// forgotten table() call ends the test with the name in the message instead of a null pointer.
TGConfigurationContainer *TestDefinition::tableOf(const QString &name)
{
    TGConfigurationContainer *table = m_sdf->currentFindElement(QStringLiteral("DatabaseStructure"))->currentFindElement(name);
    if (!table)
        throw TGException(QStringLiteral("no table ") + name);
    return table;
}

// The number ends up in the names the database gets: the index Zakaznik of table 501 becomes
// I501_Zakaznik, and its foreign keys start with FK501_.
void TestDefinition::table(const QString &name, int number)
{
    TGConfigurationContainer *t = m_sdf->setContext(QStringLiteral("DatabaseStructure\\") + name, true);
    t->currentSetInteger(QStringLiteral("Number"), number, true);
    t->currentSetString(QStringLiteral("Title"), name, true);
    // Columns are to stay in the order of the field() calls, so this section is made unsorted,
    // unlike the others.
    t->setUnSortedContext(QStringLiteral("Fields"), true);
    // The table has a context of its own, now inside Fields. Both it and the definition's go back
    // to their tops, or later calls would write into the wrong element.
    t->setContext(QString(), false);
    m_sdf->setContext(QString(), false);
}

void TestDefinition::field(const QString &table, const QString &name, const QString &type, const QString &flags,
                           const QString &defaultValue)
{
    TGConfigurationContainer *fields = tableOf(table)->currentFindElement(QStringLiteral("Fields"));
    auto f = std::make_unique<TGConfigurationContainer>();
    f->currentSetString(QStringLiteral("Title"), name, true);
    f->currentSetString(QStringLiteral("Type"), type, true);
    // "P" alone writes both Required and Primary, "R" writes only Required, and empty flags write
    // neither.
    if (flags.contains(u'R') || flags.contains(u'P'))
        f->currentSetBoolean(QStringLiteral("Required"), true, true);
    if (flags.contains(u'P'))
        f->currentSetBoolean(QStringLiteral("Primary"), true, true);
    // An empty default is the same as none, so a column whose default is the empty text can't be
    // described through this method.
    if (!defaultValue.isEmpty())
        f->currentSetString(QStringLiteral("DefaultValue"), defaultValue, true);
    fields->currentAddItem(name, std::move(f));
}

// The column is first added as an ordinary optional CHAR and then marked with OrderKeyOf. Its
// length comes from czechOrderKeyLength, so the definition follows that function if the key's
// length ever changes.
void TestDefinition::orderKeyField(const QString &table, const QString &name, const QString &ofField, int ofLength)
{
    field(table, name, QStringLiteral("CHAR(%1)").arg(czechOrderKeyLength(ofLength)));
    tableOf(table)->currentFindElement(QStringLiteral("Fields"))->currentFindElement(name)->currentSetString(
        QStringLiteral("OrderKeyOf"), ofField, true);
}

// Indexes, foreign keys and default records that name the field are left alone; the caller removes
// them as needed.
void TestDefinition::removeField(const QString &table, const QString &name)
{
    tableOf(table)->currentFindElement(QStringLiteral("Fields"))->currentDeleteItem(name);
}

// The field must already be in the table. Its flags and default stay as they were.
void TestDefinition::setFieldType(const QString &table, const QString &name, const QString &type)
{
    tableOf(table)->currentFindElement(QStringLiteral("Fields"))->currentFindElement(name)->currentSetString(
        QStringLiteral("Type"), type, true);
}

void TestDefinition::index(const QString &table, const QString &name, const QString &fields, bool unique,
                           bool descending)
{
    TGConfigurationContainer *t = tableOf(table);
    // The first index of a table also creates its Indexes section. The call moves the table's
    // context into the new index, so the next line resets it, while the pointer keeps the index at
    // hand.
    TGConfigurationContainer *i = t->setContext(QStringLiteral("Indexes\\") + name, true);
    t->setContext(QString(), false);
    i->currentSetString(QStringLiteral("indexFields"), fields, true);
    if (unique)
        i->currentSetBoolean(QStringLiteral("Unique"), true, true);
    if (descending)
        i->currentSetBoolean(QStringLiteral("Descending"), true, true);
}

void TestDefinition::removeIndex(const QString &table, const QString &name)
{
    TGConfigurationContainer *indexes = tableOf(table)->currentFindElement(QStringLiteral("Indexes"));
    indexes->currentDeleteItem(name);
    // The section goes with its last entry, leaving the table as if it had never had an index. In
    // smallDefinitionV2 this happens to Objednavka, and the index() call that follows creates the
    // section anew.
    if (indexes->currentGetCountOfElements() == 0)
        tableOf(table)->currentDeleteItem(QStringLiteral("Indexes"));
}

// The rules are stored as the numbers given. smallDefinition passes 0 for both, and the upgrade
// test relies on that: deleting a master then deletes its details.
void TestDefinition::foreignKey(const QString &table, const QString &name, const QString &master,
                                const QString &masterFields, const QString &detailFields, int updateRule,
                                int deleteRule)
{
    TGConfigurationContainer *t = tableOf(table);
    TGConfigurationContainer *k = t->setContext(QStringLiteral("ForeignKeys\\") + name, true);
    t->setContext(QString(), false);
    k->currentSetString(QStringLiteral("MasterTableName"), master, true);
    k->currentSetString(QStringLiteral("MasterTableFields"), masterFields, true);
    k->currentSetString(QStringLiteral("DetailTableFields"), detailFields, true);
    k->currentSetInteger(QStringLiteral("UpdateRule"), updateRule, true);
    k->currentSetInteger(QStringLiteral("DeleteRule"), deleteRule, true);
}

void TestDefinition::removeForeignKey(const QString &table, const QString &name)
{
    TGConfigurationContainer *keys = tableOf(table)->currentFindElement(QStringLiteral("ForeignKeys"));
    keys->currentDeleteItem(name);
    // As with indexes, an emptied section is removed too.
    if (keys->currentGetCountOfElements() == 0)
        tableOf(table)->currentDeleteItem(QStringLiteral("ForeignKeys"));
}

void TestDefinition::record(const QString &table, const QMap<QString, QString> &values, bool updateExisting,
                            bool notOnUpgrade, TDateTime insertSince)
{
    TGConfigurationContainer *records = m_sdf->setContext(QStringLiteral("DefaultRecords\\") + table, true);
    // One counter serves all tables, so names are not reused within a definition: the first record
    // is 000000, the next 000001, whichever table it belongs to. The zeros make the order by name
    // equal the order of the calls.
    TGConfigurationContainer *r = records->setContext(QStringLiteral("%1").arg(m_records++, 6, 10, QLatin1Char('0')), true);
    records->setContext(QString(), false);
    m_sdf->setContext(QString(), false);
    // Values stay texts whatever the type of the column; turning them into numbers or dates is
    // left to the restructuring, so "1,5" is a fair value for a FLOAT.
    for (auto it = values.begin(); it != values.end(); ++it)
        r->currentSetString(it.key(), it.value(), true);
    // The markers sit among the column values, and the double underscores keep them from meeting a
    // column's name. A marker that is not asked for is left out, not written as false.
    if (updateExisting)
        r->currentSetBoolean(QStringLiteral("__UpdateExistingRecord__"), true, true);
    if (notOnUpgrade)
        r->currentSetBoolean(QStringLiteral("__NotInsertIfUpgrade__"), true, true);
    // Zero means no date limit, so the element is left out.
    if (insertSince != 0)
        r->currentSetDateTime(QStringLiteral("__InsertSinceDate__"), insertSince, true);
}

void TestDefinition::object(const QString &name, int order, const QString &create, const QString &destroy)
{
    TGConfigurationContainer *o = m_sdf->setContext(QStringLiteral("DBObjectList\\") + name, true);
    m_sdf->setContext(QString(), false);
    o->currentSetInteger(QStringLiteral("create_order"), order, true);
    o->currentSetString(QStringLiteral("create_command"), create, true);
    o->currentSetString(QStringLiteral("destroy_command"), destroy, true);
}

// The columns of Zakaznik cover the kinds of value a rebuild has to carry over: whole number,
// text, long text, date with time, float and binary. Objednavka depends on it through a foreign
// key and the view reads from it, so rebuilding Zakaznik touches both.
TestDefinition smallDefinition(TDateTime stamp)
{
    TestDefinition d(stamp);
    d.table(QStringLiteral("Zakaznik"), 500);
    d.field(QStringLiteral("Zakaznik"), QStringLiteral("Id"), QStringLiteral("INTEGER"), QStringLiteral("P"));
    d.field(QStringLiteral("Zakaznik"), QStringLiteral("Jmeno"), QStringLiteral("CHAR(30)"), QStringLiteral("R"));
    d.field(QStringLiteral("Zakaznik"), QStringLiteral("Poznamka"), QStringLiteral("BLOB(0,1)"));
    d.field(QStringLiteral("Zakaznik"), QStringLiteral("Narozen"), QStringLiteral("TIMESTAMP"));
    d.field(QStringLiteral("Zakaznik"), QStringLiteral("Castka"), QStringLiteral("FLOAT"));
    d.field(QStringLiteral("Zakaznik"), QStringLiteral("Foto"), QStringLiteral("BLOB(0,0)"));
    d.table(QStringLiteral("Objednavka"), 501);
    d.field(QStringLiteral("Objednavka"), QStringLiteral("Id"), QStringLiteral("INTEGER"), QStringLiteral("P"));
    d.field(QStringLiteral("Objednavka"), QStringLiteral("ZakaznikId"), QStringLiteral("INTEGER"), QStringLiteral("R"));
    d.field(QStringLiteral("Objednavka"), QStringLiteral("Popis"), QStringLiteral("CHAR(20)"));
    d.index(QStringLiteral("Objednavka"), QStringLiteral("Zakaznik"), QStringLiteral("ZakaznikId"));
    d.foreignKey(QStringLiteral("Objednavka"), QStringLiteral("PatriZakaznikovi"), QStringLiteral("Zakaznik"),
                 QStringLiteral("Id"), QStringLiteral("ZakaznikId"), 0, 0);
    d.object(QStringLiteral("V_Zakaznik"), 10, QStringLiteral("create view V_Zakaznik as select Id, Jmeno from Zakaznik"),
             QStringLiteral("drop view V_Zakaznik"));
    // Default rows start at Id 1000, clear of the rows fillSmallTables numbers from 1. This one is
    // marked as not to be inserted by an upgrade.
    d.record(QStringLiteral("Zakaznik"), {{"Id", "1000"}, {"Jmeno", "Výchozí"}}, false, true);
    // TDateTime counts days, so this row is due a year from now and must not appear in any run of
    // the tests.
    d.record(QStringLiteral("Zakaznik"), {{"Id", "1001"}, {"Jmeno", "Budoucí"}}, false, false, Now() + 365);
    return d;
}

TestDefinition smallDefinitionV2(TDateTime stamp)
{
    TestDefinition d = smallDefinition(stamp);
    d.setFieldType(QStringLiteral("Zakaznik"), QStringLiteral("Jmeno"), QStringLiteral("CHAR(40)"));
    // Existing rows have no value for a required column, so the default has to fill them during
    // the copy.
    d.field(QStringLiteral("Zakaznik"), QStringLiteral("Aktivni"), QStringLiteral("SMALLINT"), QStringLiteral("R"),
            QStringLiteral("1"));
    d.removeIndex(QStringLiteral("Objednavka"), QStringLiteral("Zakaznik"));
    d.index(QStringLiteral("Objednavka"), QStringLiteral("Popis"), QStringLiteral("Popis"), false, true);
    d.record(QStringLiteral("Zakaznik"), {{"Id", "1002"}, {"Jmeno", "Nový"}});
    return d;
}

void fillSmallTables(TConnection &connection, int rows)
{
    // One transaction for the lot: if an insert throws, nothing is committed.
    connection.beginTransaction();
    for (int i = 1; i <= rows; ++i) {
        // Each column has NULLs in its own rhythm, so rows differ in which values are missing: row
        // 6 has a note and the amount 7.5 but no date or photo, row 5 a date, an amount and a
        // photo but no note. Months stay within 1 to 12 and days within 1 to 28, so every date is
        // valid. The bytes are given with their length because the first is zero.
        connection.execute(QStringLiteral("insert into Zakaznik (Id, Jmeno, Poznamka, Narozen, Castka, Foto) "
                                          "values (?, ?, ?, ?, ?, ?)"),
                           {i, QStringLiteral("Zákazník č. %1 ěščřžýáíé").arg(i),
                            i % 2 ? QVariant() : QVariant(QStringLiteral("Poznámka\r\nřádek %1").arg(i)),
                            i % 3 ? QVariant(QDateTime(QDate(1950 + i % 50, 1 + i % 12, 1 + i % 28), QTime(i % 24, 30, 15, 250)))
                                  : QVariant(),
                            i % 4 ? QVariant(i * 1.25) : QVariant(),
                            i % 5 ? QVariant() : QVariant(QByteArray("\x00\x01\xff foto", 9))});
        // Details of master 3 get the Ids 30 and 31, the first with a NULL text and the second
        // with "obj 3". With only two per master the Ids can't collide.
        for (int k = 0; k < 2; ++k)
            connection.execute(QStringLiteral("insert into Objednavka (Id, ZakaznikId, Popis) values (?, ?, ?)"),
                               {i * 10 + k, i, k ? QVariant(QStringLiteral("obj %1").arg(i)) : QVariant()});
    }
    connection.commit();
}

// ---- the database read back --------------------------------------------------

void RestructuringTest::SetUp()
{
    DbFrameworkTest::SetUp();
}

// The application code has to match the ApplicationID in the definition, or the run is refused.
// The strict settings are chosen: other connected users stop a run, and unfinished restructurings
// are counted.
std::unique_ptr<TDBStructure> RestructuringTest::structure(const QString &sdf, const QString &rdf)
{
    auto s = std::make_unique<TDBStructure>(conn.get(), QStringLiteral("KVORIX"));
    s->setDefinitionFiles(sdf, rdf);
    s->setMaintenanceMode(false);
    s->setIgnoreUncompletedRestructuring(false);
    return s;
}

// The tests pass 1 as addingType for a new database, 2 for an upgrade, and 0 where no default
// records are to arrive. A structure passed in keeps its hook and settings and only gets the new
// file.
TRestructuringResult RestructuringTest::restructure(TestDefinition &definition, const QString &fileName,
                                                    int addingType, bool quick, TDBStructure *with)
{
    definition.save(path(fileName));
    // Declared outside the branch because the pointer used below may point into it until the run
    // ends.
    std::unique_ptr<TDBStructure> own;
    if (!with) {
        own = structure(path(fileName));
        with = own.get();
    } else {
        with->setDefinitionFiles(path(fileName), QString());
    }
    return with->restructureDatabase(conn.get(), QStringLiteral("TESTER"), addingType, true, true, quick);
}

void RestructuringTest::createSmallDatabase(TDateTime stamp, int rows)
{
    // Even with no rows asked for, Zakaznik holds the default row 1000; with 30 rows it holds 31.
    TestDefinition v1 = smallDefinition(stamp);
    restructure(v1, QStringLiteral("v1.sdf"), 1, false);
    if (rows > 0)
        fillSmallTables(*conn, rows);
}

// A value as the data layer reads it, as text.
static QString valueText(const TField &field)
{
    // Asked first, so that NULL and an empty text read differently.
    if (field.isNull())
        return QStringLiteral("NULL");
    const QVariant v = field.value();
    switch (v.typeId()) {
    case QMetaType::QByteArray: return QString::fromLatin1(v.toByteArray().toHex());
    case QMetaType::QDateTime: return v.toDateTime().toString(Qt::ISODateWithMs);
    // Fifteen significant digits hide the last-bit noise of a double, so 1.5 reads "1.5" on both
    // backends.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

QStringList RestructuringTest::rows(const QString &table, const QString &orderBy, const QStringList &columns)
{
    TDataSet q(conn.get());
    q.setReadOnly(true);
    // Table, order and columns go into the statement as they are, so an expression would work as
    // well as a name.
    const QString list = columns.isEmpty() ? QStringLiteral("*") : columns.join(u',');
    q.setSQL(QStringLiteral("select %1 from %2 order by %3").arg(list, table, orderBy));
    QStringList out;
    try {
        q.open();
    } catch (const TGException &e) {
        // A failed query marks the test as failed and yields an empty list, so the test goes on to
        // its other checks.
        ADD_FAILURE() << e.message().toStdString();
        return out;
    }
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i)
            values << valueText(*q.field(i));
        out << values.join(u'|');
    }
    return out;
}

int RestructuringTest::count(const QString &table)
{
    return scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

bool RestructuringTest::tableExists(const QString &table)
{
    // Firebird folds unquoted names to upper case and may pad them with blanks, hence the trimming
    // and the comparison without case.
    for (const QString &name : conn->tableNames())
        if (name.trimmed().compare(table, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool RestructuringTest::indexExists(const QString &index)
{
    // Firebird holds the unquoted name in upper case, while SQLite keeps it as written; there both
    // sides are raised before comparing.
    if (firebird())
        return scalar(QStringLiteral("select count(*) from RDB$INDICES where RDB$INDEX_NAME = ?"), {index.toUpper()})
                   .toInt()
               > 0;
    return scalar(QStringLiteral("select count(*) from sqlite_master where type = 'index' and upper(name) = ?"),
                  {index.toUpper()})
               .toInt()
           > 0;
}

bool RestructuringTest::foreignKeyExists(const QString &table, const QString &master)
{
    // d is the detail's constraint, r leads from it to the unique constraint it refers to, and m
    // tells which table owns that one.
    if (firebird())
        return scalar(QStringLiteral("select count(*) from RDB$RELATION_CONSTRAINTS d "
                                     "join RDB$REF_CONSTRAINTS r on r.RDB$CONSTRAINT_NAME = d.RDB$CONSTRAINT_NAME "
                                     "join RDB$RELATION_CONSTRAINTS m on m.RDB$CONSTRAINT_NAME = r.RDB$CONST_NAME_UQ "
                                     "where d.RDB$RELATION_NAME = ? and m.RDB$RELATION_NAME = ?"),
                      {table.toUpper(), master.toUpper()})
                   .toInt()
               > 0;
    QSqlQuery q(conn->database());
    q.exec(QStringLiteral("PRAGMA foreign_key_list(%1)").arg(table));
    while (q.next())
        if (q.value(2).toString().compare(master, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Reads the row directly, past the state a TDBStructure keeps. Empty means no mark; "1" means a
// run began and did not finish.
QString RestructuringTest::flag()
{
    QSqlQuery q(conn->database());
    q.exec(QStringLiteral("select Val from SYS_VAR where applicationID = 'KVORIX' and Name = 'UncompleteRestruct'"));
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

int RestructuringTest::logRows(const QString &description)
{
    QSqlQuery q(conn->database());
    // Without the log table the statement can't be prepared, which counts as no rows.
    if (!q.prepare(QStringLiteral("select count(*) from SYS_LOG where GDecription = ?")))
        return 0;
    q.bindValue(0, description);
    return q.exec() && q.next() ? q.value(0).toInt() : 0;
}

// ---- a child process ---------------------------------------------------------

int runChildTest(const QString &testName, const QStringList &environment, int seconds)
{
    // On Linux this link leads to the program now running, wherever it was started from.
    const QByteArray exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe")).toLocal8Bit();
    const QByteArray filter = "--gtest_filter=" + testName.toLocal8Bit();
    std::vector<QByteArray> env;
    for (char **e = environ; *e; ++e)
        env.emplace_back(*e);
    // Pairs are added behind the inherited variables and replace none, so they should use names
    // the parent does not have set.
    for (const QString &pair : environment)
        env.push_back(pair.toLocal8Bit());
    // Everything the child needs is made before the fork: it only calls execve.
    std::vector<char *> envp;
    // The pointers lead into env, which must not change from here on.
    for (QByteArray &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(exe.constData()), const_cast<char *>(filter.constData()), nullptr};
    const pid_t pid = fork();
    if (pid == 0) {
        execve(exe.constData(), argv, envp.data());
        // Reached only if execve failed. _exit skips the exit handlers and buffers copied from the
        // parent; the caller sees 127.
        _exit(127);
    }
    int status = 0;
    // Twenty polls of 50 ms make a second, so 60 seconds allow 1200 polls.
    for (int waited = 0; waited < seconds * 20; ++waited) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
        QThread::msleep(50);
    }
    kill(pid, SIGKILL);
    // Waiting once more collects the killed child, so no zombie stays behind. The result -1000
    // can't be mistaken for a signal or an exit code.
    waitpid(pid, &status, 0);
    return -1000;
}
