// Creating the tables of a definition, rebuilding changed tables with their
// rows, and recovering the rows of a rebuild that was interrupted.

#include "DBCreator.h"

#include "DBCreatorDetail.h"
#include "DBMaintenance.h"
#include "DBUtils.h"
#include "RestructuringUI.h"
#include "TConnection.h"
#include "TDataSet.h"

#include <QSqlQuery>

using namespace DBCreatorDetail;

namespace DBCreatorDetail {

// Acts only on a SQLite connection whose foreign key enforcement is currently on. A null
// connection, another platform or enforcement already off leaves the guard inactive. Guards can
// therefore be nested: the outermost one switches enforcement off, the inner ones read 0 and
// return, and only the outermost destructor switches it on again.
SQLiteForeignKeysOff::SQLiteForeignKeysOff(TConnection *connection)
{
    if (!connection || !connection->isSQLite())
        return;
    QSqlQuery q(connection->database());
    if (!q.exec(QStringLiteral("PRAGMA foreign_keys")) || !q.next() || q.value(0).toInt() == 0)
        return;
    q.finish();
    if (connection->inTransaction())
        throw EDatabseCreator(QStringLiteral("Tabulky nelze přegenerovat uvnitř transakce: kontrolu cizích klíčů nelze "
                                             "vypnout a zrušení tabulky by smazalo i záznamy podřízených tabulek!"));
    connection->executeDirect(QStringLiteral("PRAGMA foreign_keys = OFF"));
    m_connection = connection;
    m_restore = true;
}

SQLiteForeignKeysOff::~SQLiteForeignKeysOff()
{
    if (!m_restore)
        return;
    try {
        m_connection->executeDirect(QStringLiteral("PRAGMA foreign_keys = ON"));
    } catch (...) {
    }
}

} // namespace DBCreatorDetail

namespace {

// A transaction for a SQLite rebuild: rolled back unless committed.
class SQLiteTransaction {
public:
    // On any other platform, or with a null connection, the member stays null and begin, commit
    // and rollback all do nothing, so callers need no platform test of their own.
    explicit SQLiteTransaction(TConnection *connection)
        : m_connection(connection && connection->isSQLite() ? connection : nullptr)
    {
        if (m_connection)
            m_connection->beginTransaction();
    }
    // After a successful commit the connection is no longer in a transaction and nothing happens
    // here. On any earlier exit, such as a thrown row count check, the whole rebuild is undone.
    ~SQLiteTransaction()
    {
        if (m_connection && m_connection->inTransaction())
            try {
                m_connection->rollback();
            } catch (...) {
            }
    }
    void commit()
    {
        if (m_connection)
            m_connection->commit();
    }

private:
    TConnection *m_connection;
};

// ALTER TABLE ... RENAME TO on SQLite renaming only the table: views,
// triggers and the keys of other tables keep naming the table (dropped
// meanwhile) by the name the copy takes.
void renameSQLiteTable(TConnection &connection, const QString &from, const QString &to)
{
    // The setting belongs to the connection, not to one statement, so it is switched off again on
    // both the normal and the failing path; left on, it would change how later renames behave.
    // Keys in other tables stay untouched only while foreign key enforcement is off as well, which
    // the caller's guard provides.
    connection.executeDirect(QStringLiteral("PRAGMA legacy_alter_table = ON"));
    try {
        connection.executeDirect(QStringLiteral("ALTER TABLE ") + from + QStringLiteral(" RENAME TO ") + to);
    } catch (...) {
        connection.executeDirect(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
        throw;
    }
    connection.executeDirect(QStringLiteral("PRAGMA legacy_alter_table = OFF"));
}

// The condition 0=1 returns no rows, so the open costs nothing on a large table and yields just
// the column list. Names are upper-cased; a caller has to upper-case the name it looks for too.
QStringList columnsOf(TConnection *connection, const QString &table)
{
    TDataSet q(connection);
    q.setSQL(QStringLiteral("select * from ") + table + QStringLiteral(" where (0=1)"));
    q.open();
    QStringList names;
    for (int i = 0; i < q.fieldCount(); ++i)
        names << q.field(i)->fieldName().toUpper();
    return names;
}

// Returns the key columns in definition order and with the definition's spelling. A definition
// without "Fields" or without a primary field gives an empty list, which recovery takes as having
// no key to match rows by.
QStringList primaryKeyOf(const TGConfigurationContainer &definition)
{
    QStringList key;
    if (const TGConfigurationContainer *fields = child(&definition, QStringLiteral("Fields")))
        for (int i = 0; i < fields->currentGetCountOfElements(); ++i)
            if (fields->currentGetElement(i)->isContainer()
                && fields->currentGetElement(i)->currentGetBooleanDefault(QStringLiteral("Primary"), false))
                key << fields->currentGetNameOfElement(i);
    return key;
}

} // namespace

QString TDatabaseCreator::getDataSource() const
{
    if (!m_connection)
        return QString();
    return m_connection->parsedConnectionString().value(QStringLiteral("Data Source"));
}

void TDatabaseCreator::step(const QString &table, TRebuildStep step)
{
    if (onRebuildStep)
        onRebuildStep(table, step);
}

// Without an original structure each table counts as changed. With one, quick limits the work to
// the changed tables, while a normal run rebuilds the unchanged ones too and uses the comparison
// only to fill changedTables. With 10 tables of which 2 differ, quick processes 2, and
// changedTables receives 2 names in either mode.
void TDatabaseCreator::createDatabase(const TGConfigurationContainer &structure, bool tryExisting,
                                      QStringList *changedTables, const TGConfigurationContainer *originalStructure,
                                      bool quick)
{
    // Without the old structure nothing could be recognised as unchanged, so quick would skip no
    // table. The request is refused before anything is touched.
    if (quick && !originalStructure)
        throw EDatabseCreator(methodErrorPrefix(QStringLiteral("TDatabaseCreator.createDatabase")) + CR
                              + QStringLiteral("Pro rychlé přegenerování tabulek je potřeba předat odkaz na kontejner s "
                                               "původní strukturou databáze (parametr originalDBStructureCCF)!"));
    TRestructuringWait wait(*m_ui);
    if (!m_sink && (platform() == dbpJet || platform() == dbpSQLite)) {
        const int replica = getJetReplicaType(*m_connection);
        if (replica == 2 || replica == 3)
            throw EDatabseCreator(QStringLiteral("Aktuální databáze je replikou databáze.\r\nRepliku databáze nelze "
                                                 "restrukturalizovat!"));
    }
    // Held for the whole run, so the guards taken for single tables find enforcement off and leave
    // it alone. It comes back once, after the last table or when an exception leaves the method.
    SQLiteForeignKeysOff keysOff(m_connection);
    auto progress = m_ui->createProgress(QStringLiteral("Restrukturalizace databáze"), 2);
    const int count = structure.currentGetCountOfElements();
    progress->SetOneMaxValue(0, count);
    progress->SetOneMaxValue(1, 0);
    progress->SetOneBarPosition(0, 0);
    progress->SetOneBarPosition(1, 0);
    progress->SetOneDetailLabelCaption(0, QStringLiteral("Databáze: ") + getDataSource());
    progress->Show();
    // There is no transaction around the loop. If one table throws, the loop ends and the tables
    // before it keep their new form.
    for (int i = 0; i < count; ++i) {
        const TGConfigurationContainer *table = structure.currentGetElement(i);
        if (!table->isContainer())
            continue;
        const QString name = structure.currentGetNameOfElement(i);
        const bool changed = !originalStructure || isTableChanged(name, *table, *originalStructure);
        // The name is recorded before the table is processed, so after an exception the list may
        // end with the table that failed.
        if (changed && changedTables)
            *changedTables << name;
        if (changed || !quick)
            createOrRestructureTable(progress.get(), name, tryExisting, *table);
        progress->StepOneBar(0, 1);
    }
    progress->Hide();
}

// Compares only the parts that require the table to be built again; a table the old structure
// doesn't know counts as changed. Outside SQLite a difference in foreign keys alone does not mark
// the table.
bool TDatabaseCreator::isTableChanged(const QString &table, const TGConfigurationContainer &newDefinition,
                                      const TGConfigurationContainer &oldStructure) const
{
    const TGConfigurationContainer *old = child(&oldStructure, table);
    if (!old)
        return true;
    // SQLite declares the foreign keys with the table: a changed key means a new table.
    QStringList parts{QStringLiteral("Fields"), QStringLiteral("Indexes")};
    if (platform() == dbpSQLite)
        parts << QStringLiteral("ForeignKeys");
    for (const QString &part : parts) {
        const TGConfigurationContainer *mine = child(&newDefinition, part);
        const TGConfigurationContainer *theirs = child(old, part);
        // A part present on one side only is a change, and absent on both sides it is equal. Past
        // this test a non-null mine implies a non-null theirs, which the dereference below relies
        // on.
        if (bool(mine) != bool(theirs))
            return true;
        if (mine && !mine->currentIsEqual(*theirs))
            return true;
    }
    return false;
}

// Picks one of three ways: rebuild an existing table, restore a table that survives only as its
// temporary copy, or create a new one. Without tryExisting neither existence test is made and the
// table is simply created. progress may be null.
void TDatabaseCreator::createOrRestructureTable(TAbstractProgress *progress, const QString &table, bool tryExisting,
                                                const TGConfigurationContainer &definition)
{
    TRestructuringWait wait(*m_ui);
    // The returned number is not needed here. The call stands before the try block, so an
    // exception from it reaches the caller without the table name prefix added below.
    tableNumber(definition, table, QStringLiteral("Tuto tabulku nelze vygenerovat!"));
    try {
        if (progress) {
            progress->SetOneDetailLabelCaption(1, QStringLiteral("Tabulka : ") + table);
            progress->SetOneMaxValue(1, 0);
            progress->SetOneBarPosition(1, 0);
        }
        // The table itself is tested first, because rebuildTable deals with a leftover copy on its
        // own. The copy matters here only when the table is missing; creating an empty table at
        // that point would hide the rows still lying in the copy.
        if (tryExisting && tableExists(table)) {
            rebuildTable(progress, table, definition);
        } else if (tryExisting && tableExists(kTmpPrefix + table)) {
            // The table is gone and its rows lie only in its copy.
            SQLiteForeignKeysOff keysOff(m_connection);
            recoverInterruptedRebuild(table, definition);
        } else {
            createTable(table, definition, true);
            if (progress) {
                progress->SetOneMaxValue(1, 100);
                progress->SetOneBarPosition(1, 100);
            }
        }
    } catch (const TGException &e) {
        // The new exception is a plain TGException whatever derived type was caught, so callers
        // cannot tell the cause by type, only by the text.
        throw TGException(QStringLiteral("Restrukturalizace tabulky: '") + table + u'\'' + CR + e.message());
    }
}

// Copies the result of sourceSQL into target and returns how many error questions the user
// answered with something other than 0. Those are answers, not rows, so a caller can only use zero
// as proof that no loss was agreed to.
int TDatabaseCreator::transferRows(TAbstractProgress *progress, const QString &sourceSQL, const QString &target,
                                   const TGConfigurationContainer &definition)
{
    TDataSet source(m_connection);
    source.setSQL(sourceSQL);
    source.setReadOnly(true);
    source.open();
    TDataSet destination(m_connection);
    // The empty result set provides the target's columns without loading its rows; the transfer
    // writes through it.
    destination.setSQL(QStringLiteral("select * from ") + target + QStringLiteral(" where (0=1)"));
    destination.open();
    // Must follow open, since the fields are looked up in the opened data set. It gives them the
    // required flags and defaults of the new definition before any row is written.
    setFieldsRequiredAndDefaultExpressionProperties(destination, definition);
    int ignoredAnswers = 0;
    const TTransferErrorQuestion ask = [&](const QString &caption, const QString &message, const QStringList &buttons,
                                           int defaultButton) {
        const int choice = m_ui->askTransferError(caption, message, buttons, defaultButton);
        if (choice != 0)
            ++ignoredAnswers;
        return choice;
    };
    SQL_transferData(progress, 1, source, destination, 1000, ask);
    return ignoredAnswers;
}

// Copies the rows to a temporary table built from the new definition, drops the old table and puts
// the copy in its place. SQLite, SQL Server and Oracle rename the copy, so rows move once; the
// remaining platforms create the table again and copy the rows back. On SQLite all of this is one
// transaction, while elsewhere an interruption can leave the copy behind for
// recoverInterruptedRebuild.
void TDatabaseCreator::rebuildTable(TAbstractProgress *progress, const QString &table,
                                    const TGConfigurationContainer &definition)
{
    const QString copy = kTmpPrefix + table;
    const int number = tableNumber(definition, table, QStringLiteral("Tuto tabulku nelze vygenerovat!"));
    const TDBPlatformCode code = platform();
    // Has to be constructed before the transaction, because enforcement cannot be switched inside
    // one. Being destroyed after it, the guard also switches enforcement on only once the
    // transaction has been committed or rolled back.
    SQLiteForeignKeysOff keysOff(m_connection);
    // A copy left by an interrupted rebuild goes only once the table holds its rows.
    if (tableExists(copy))
        recoverInterruptedRebuild(table, definition);

    // Begins only after recovery, which runs and commits a transaction of its own. Recovery also
    // drops the old copy, so its name is free for the new one.
    SQLiteTransaction transaction(m_connection);
    step(table, TRebuildStep::CreateTemporary);
    // On SQLite the copy is made as the new table itself, keys and all, and
    // takes the table's name within the transaction: the rows are copied once.
    const bool copyBecomesTable = code == dbpSQLite;
    bool copyHasKey = false;
    if (copyBecomesTable) {
        // The statement is generated for the final name, then its head is cut off and replaced.
        // For table T the head "CREATE TABLE T (" has 16 characters, so mid(16) keeps everything
        // after the bracket. This requires getCreateTableSQL to begin with exactly this text; any
        // change of spacing or quoting there must be repeated here.
        const QString sql = getCreateTableSQL(table, definition, true, &copyHasKey);
        const QString head = QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (");
        execute(QStringLiteral("CREATE TABLE ") + copy + QStringLiteral(" (") + sql.mid(head.size()));
    } else {
        copyHasKey = createTableWith(copy, definition, false, false);
    }

    step(table, TRebuildStep::CopyToTemporary);
    const int ignored = transferRows(progress, QStringLiteral("select * from ") + table, copy, definition);
    // Counted before the drop, while the original can still be compared. With 100 rows and 98
    // copied, no ignored answer means an exception and the table stays; one ignored answer lets
    // the rebuild go on with 98.
    const int rows = rowCount(table), copied = rowCount(copy);
    // Rows the user chose to leave out are the only ones the copy may lack.
    if (copied < rows && ignored == 0)
        throw EDatabseCreator(QStringLiteral("Kopie tabulky \"%1\" obsahuje jen %2 z %3 záznamů, tabulka nebyla "
                                             "zrušena!")
                                  .arg(table)
                                  .arg(copied)
                                  .arg(rows));

    step(table, TRebuildStep::DropTable);
    // Outside SQLite the rows exist only in the copy from here until the rename or the copy back
    // succeeds, so no check that could still refuse the rebuild may be moved below this line.
    dropTable(table, true);
    if (copyBecomesTable) {
        step(table, TRebuildStep::CreateTable);
        renameSQLiteTable(*m_connection, copy, table);
        // The indexes are created under the table's final name, which exists only after the
        // rename.
        createTableIndexes(table, definition);
        // Nothing is left to copy back or drop; the steps are announced as on
        // the other platforms.
        step(table, TRebuildStep::CopyBack);
        step(table, TRebuildStep::DropTemporary);
    } else if (code == dbpSQLServer || code == dbpOracle) {
        step(table, TRebuildStep::CreateTable);
        // The renamed copy already holds the rows, so this branch announces no CopyBack or
        // DropTemporary step.
        renameTable(number, copy, copyHasKey, table);
        createTableIndexes(table, definition);
    } else {
        step(table, TRebuildStep::CreateTable);
        createTable(table, definition, true);
        step(table, TRebuildStep::CopyBack);
        copyTableRows(copy, table);
        const int back = rowCount(table);
        // Compared with copied, not with the original count, because rows left out with the user's
        // consent are already missing from the copy. If 98 of 100 were copied, exactly 98 must
        // return. On failure the copy is kept, and the next rebuild starts by recovering from it.
        if (back != copied)
            throw EDatabseCreator(QStringLiteral("Do tabulky \"%1\" se vrátilo jen %2 z %3 záznamů, jejich kopie "
                                                 "\"%4\" zůstává v databázi!")
                                      .arg(table)
                                      .arg(back)
                                      .arg(copied)
                                      .arg(copy));
        step(table, TRebuildStep::DropTemporary);
        dropTable(copy, false);
    }
    transaction.commit();
}

// Returns false when there is no copy, and true once the table holds the copy's rows and the copy
// is dropped. Every refusal is an exception thrown before the drop, so the copy survives it.
bool TDatabaseCreator::recoverInterruptedRebuild(const QString &table, const TGConfigurationContainer &definition)
{
    const QString copy = kTmpPrefix + table;
    if (!tableExists(copy))
        return false;
    SQLiteForeignKeysOff keysOff(m_connection);
    SQLiteTransaction transaction(m_connection);
    const int copied = rowCount(copy);
    if (!tableExists(table)) {
        // The copy is the only place of the rows.
        createTable(table, definition, true);
        transferRows(nullptr, QStringLiteral("select * from ") + copy, table, definition);
        const int back = rowCount(table);
        // The ignored answers are not considered here: a row the user skips also stops the
        // recovery, since dropping the copy would lose it for good. With 50 rows in the copy and
        // 48 back, the copy stays. Outside SQLite the partly filled table stays too, and the next
        // attempt takes the branch below.
        if (back < copied)
            throw EDatabseCreator(QStringLiteral("Z kopie \"%1\" se do tabulky \"%2\" vrátilo jen %3 z %4 záznamů, kopie "
                                                 "zůstává v databázi!")
                                      .arg(copy, table)
                                      .arg(back)
                                      .arg(copied));
    } else {
        // Both tables exist, either because the rebuild stopped before the old table was dropped
        // or because it stopped while rows were being copied back. Row counts alone don't tell
        // these apart, so rows are matched by primary key where possible.
        const QStringList key = primaryKeyOf(definition);
        const QStringList tableColumns = columnsOf(m_connection, table), copyColumns = columnsOf(m_connection, copy);
        bool byKey = !key.isEmpty();
        // The definition may be newer than either table. If it adds a key column that one of them
        // lacks, the comparison query could not run, so the count comparison is used instead.
        for (const QString &column : key)
            byKey = byKey && tableColumns.contains(column.toUpper()) && copyColumns.contains(column.toUpper());
        if (byKey) {
            // The rows of the copy whose key the table lacks go into the table.
            QStringList match;
            // Both %1 are replaced by the same name, so a key of A and B gives "y.A = x.A and y.B
            // = x.B".
            for (const QString &column : key)
                match << QStringLiteral("y.%1 = x.%1").arg(column);
            // With keys 1 and 2 in the table and 1, 2 and 3 in the copy, this selects only row 3.
            // A key present in both keeps the table's version of the row. The same text serves as
            // the transfer source and, wrapped, as the count.
            const QString lacking = QStringLiteral("select x.* from ") + copy + QStringLiteral(" x where not exists ")
                                    + QStringLiteral("(select 1 from ") + table + QStringLiteral(" y where ")
                                    + match.join(QStringLiteral(" and ")) + u')';
            const auto countLacking = [&] {
                TDataSet q(m_connection);
                // The alias z is needed because some servers, SQL Server among them, reject a
                // derived table without a name.
                q.setSQL(QStringLiteral("select count(*) from (") + lacking + QStringLiteral(") z"));
                q.open();
                return q.field(0)->asInteger();
            };
            if (countLacking() > 0) {
                transferRows(nullptr, lacking, table, definition);
                // Counting again checks the result instead of trusting the transfer: rows that
                // were skipped or not written still show up as lacking, and then the copy must not
                // be dropped.
                if (const int left = countLacking(); left > 0)
                    throw EDatabseCreator(QStringLiteral("Tabulce \"%1\" chybí %2 záznamů, které jsou jen v její kopii "
                                                         "\"%3\"; kopie zůstává v databázi!")
                                              .arg(table)
                                              .arg(left)
                                              .arg(copy));
            }
        } else if (copied > rowCount(table)) {
            // Without a key to match the rows by, a copy with more rows than the
            // table cannot be judged: both stay for the administrator.
            throw EDatabseCreator(QStringLiteral("Kopie \"%1\" přerušené restrukturalizace obsahuje více záznamů než "
                                                 "tabulka \"%2\" a záznamy nelze porovnat podle primárního klíče; obě "
                                                 "tabulky zůstávají v databázi!")
                                      .arg(copy, table));
        }
    }
    // Reached when the table lacks no key of the copy, or, without a usable key, when the copy has
    // no more rows than the table. A copy of 40 rows beside a table of 100 is dropped this way.
    dropTable(copy, true);
    transaction.commit();
    return true;
}

// Goes through the tables of the database and recovers each one whose name starts with the
// temporary prefix and whose remainder names a defined table. The first failure ends the pass with
// an exception; tables recovered before it stay recovered, and their messages are already in log.
void TDatabaseCreator::recoverInterruptedRebuilds(const TGConfigurationContainer &structure,
                                                  const TGConfigurationContainer *fallback, QStringList &log)
{
    if (m_sink)
        return;
    SQLiteForeignKeysOff keysOff(m_connection);
    for (const QString &name : m_connection->tableNames()) {
        const QString copy = name.trimmed();
        if (!copy.startsWith(kTmpPrefix, Qt::CaseInsensitive))
            continue;
        QString table = copy.mid(kTmpPrefix.size());
        const TGConfigurationContainer *definition = nullptr;
        // The current structure takes precedence; fallback, which may be null, is asked only when
        // the table isn't a container there.
        for (const TGConfigurationContainer *source : {&structure, fallback}) {
            const int index = source ? source->currentIndexOf(table) : -1;
            if (index >= 0 && source->currentGetElement(index)->isContainer()) {
                definition = source->currentGetElement(index);
                // The copy's name may differ in case from the definition, since the prefix test
                // ignores case. The definition's spelling is used from here on for the SQL and the
                // messages.
                table = source->currentGetNameOfElement(index); // as the definition spells it
                break;
            }
        }
        if (!definition) {
            // Without a definition the table could not be created or its key determined, so the
            // copy is only reported and left alone.
            log << QStringLiteral("Tabulka \"%1\" není kopií žádné definované tabulky, zůstává v databázi.").arg(copy);
            continue;
        }
        try {
            recoverInterruptedRebuild(table, *definition);
        } catch (const TGException &e) {
            throw TGException(QStringLiteral("Obnova záznamů z kopie tabulky: '") + copy + u'\'' + CR + e.message());
        }
        log << QStringLiteral("Záznamy tabulky \"%1\" byly obnoveny z kopie \"%2\" přerušené restrukturalizace.")
                   .arg(table, copy);
    }
}

// Changes only the properties of the opened data set, not the table in the database. Throws when
// the definition has no "Fields" container.
void TDatabaseCreator::setFieldsRequiredAndDefaultExpressionProperties(TDataSet &dataSet,
                                                                       const TGConfigurationContainer &definition)
{
    const TGConfigurationContainer *fields = child(&definition, QStringLiteral("Fields"));
    if (!fields)
        throw EDatabseCreator(QStringLiteral("Element \"Fields\" not found") + CR
                              + methodErrorPrefix(
                                  QStringLiteral("TDatabaseCreator.setFieldsRequiredAndDefaultExpressionProperties"))
                              + CR
                              + QStringLiteral("Předaný konfigurační kontejner s definicí tabulky neobsahuje seznam polí "
                                               "tabulky!"));
    for (int i = 0; i < fields->currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *field = fields->currentGetElement(i);
        if (!field->isContainer())
            continue;
        // The definition and the data set need not have the same columns: a defined field missing
        // from the data set is skipped, and a data set column missing from the definition keeps
        // its own settings.
        TField *target = dataSet.findField(fields->currentGetNameOfElement(i));
        if (!target)
            continue;
        // Both properties are overwritten even when the definition doesn't mention them: a missing
        // "Required" makes the field optional, and a missing "DefaultValue" clears its default
        // expression.
        target->setRequired(field->currentGetBooleanDefault(QStringLiteral("Required"), false));
        target->setDefaultExpression(field->currentGetStringDefault(QStringLiteral("DefaultValue"), QString()));
    }
}
