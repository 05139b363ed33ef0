// Foreign keys, the triggers that stand in for them on Oracle and SQL Server,
// and the database objects of a definition.

#include "DBCreator.h"

#include "DBCreatorDetail.h"
#include "DBSQLUtils.h"
#include "GStrUtil.h"
#include "RestructuringUI.h"
#include "TConnection.h"
#include "TDataSet.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

using namespace DBCreatorDetail;

namespace {

// Creates and drops the foreign keys of a structure's tables, and the database objects whose
// create and destroy commands a definition holds. The settings of a key are read into a
// ForeignKey, from which come a constraint clause and, on Oracle and SQL Server, triggers for what
// the constraint does not cover. Creating stops at the first failure, with the names of key and
// table added to the message, whereas dropping by definition ignores failed statements. Both
// directions build names from the table number and key name through the same helpers, so these
// must change together. SQLite keys are passed over here and checked once at the end.
const QString kKeysAutoSerial = QStringLiteral("G_AUTO_SERIAL_ID");

// The keys of one foreign key, read with the creator's messages.
struct ForeignKey {
    // The column lists stay as the definition writes them, since masterFields and detailFields are
    // pasted into SQL unchanged. They are split into columns where single pairs are needed.
    QString master, masterFields, detailFields;
    // Rules are 0 cascade, 1 no action and 2 set null. readKey overwrites both or raises, so the
    // initial 1 belongs to a key not yet read.
    int updateRule = 1, deleteRule = 1;
    // On SQL Server either flag is enough to replace the constraint with the full set of three
    // triggers, not just the trigger it names.
    bool triggerForUpdate = false, triggerForDelete = false;
    bool triggers() const { return triggerForUpdate || triggerForDelete; }
    // The k-th pairs of master and detail columns.
    QStringList masterColumns() const { return columns(masterFields); }
    QStringList detailColumns() const { return columns(detailFields); }

    // Splits at spaces and commas, with words counted from 1: "A,B" gives A and B. The position in
    // the result matters, because master and detail columns are paired by index.
    static QStringList columns(const QString &list)
    {
        static const TCharSet separators = charSet(u" ,");
        QStringList words;
        for (int i = 1; i <= WordCount(list, separators); ++i)
            words << ExtractWord(i, list, separators);
        return words;
    }
};

// The placeholders take the key name and then the table. The line break at the end puts the reason
// on a line of its own.
const QString kPrefix = QStringLiteral("Cizí klíč s názvem: \"%1\" u tabulky \"%2\"\r\n");

// The last return serves DeleteRule without testing for it, so another mandatory key needs its own
// branch above or it is reported as a missing DeleteRule.
QString missingMessage(const char *key)
{
    const QString k = QLatin1String(key);
    if (k == u"MasterTableName")
        return QStringLiteral("nemá definovaný název master tabulky (proměnná MasterTableName)!");
    if (k == u"MasterTableFields")
        return QStringLiteral("nemá definovaný seznam sloupců master tabulky (proměnná MasterTableFields)!");
    if (k == u"DetailTableFields")
        return QStringLiteral("nemá definovaný seznam sloupců akt. tabulky (proměnná DetailTableFields)!");
    if (k == u"UpdateRule")
        return QStringLiteral("nemá definováno integritní pravidlo pro změnu klíče v záznamu master tabulky (proměnná "
                              "UpdateRule)!");
    return QStringLiteral("nemá definováno integritní pravidlo pro rušení záznamu v master tabulce (proměnná "
                          "DeleteRule)!");
}

// Being marked as not returning lets the readers below use the element right after the check, with
// no else branch.
[[noreturn]] void missing(const char *key, const QString &keyName, const QString &table)
{
    throw EDatabseCreator(kPrefix.arg(keyName, table) + missingMessage(key) + CR + kTableClosing);
}

// A container in the place of a value counts as missing. A value that is present but empty is
// accepted and goes into the SQL as it is.
QString readString(const TGConfigurationContainer &key, const char *name, const QString &keyName, const QString &table)
{
    const TGConfigurationContainer *e = key.currentFindElement(QLatin1String(name));
    if (!e || e->isContainer())
        missing(name, keyName, table);
    return e->readAsString();
}

// The range is not checked here: a rule other than 0, 1 or 2 passes, and referentialAction then
// gives no clause for it.
int readRule(const TGConfigurationContainer &key, const char *name, const QString &keyName, const QString &table)
{
    const TGConfigurationContainer *e = key.currentFindElement(QLatin1String(name));
    if (!e || e->isContainer())
        missing(name, keyName, table);
    return e->readAsInteger();
}

// The five mandatory settings are read in a fixed order, so the first one missing is the one
// reported. The trigger flags are optional and default to false.
ForeignKey readKey(const TGConfigurationContainer &key, const QString &keyName, const QString &table)
{
    ForeignKey k;
    k.master = readString(key, "MasterTableName", keyName, table);
    k.masterFields = readString(key, "MasterTableFields", keyName, table);
    k.detailFields = readString(key, "DetailTableFields", keyName, table);
    k.updateRule = readRule(key, "UpdateRule", keyName, table);
    k.deleteRule = readRule(key, "DeleteRule", keyName, table);
    k.triggerForUpdate = key.currentGetBooleanDefault(QStringLiteral("GenerateTriggerForUpdate"), false);
    k.triggerForDelete = key.currentGetBooleanDefault(QStringLiteral("GenerateTriggerForDelete"), false);
    return k;
}

// The referential actions of a platform for a rule (0 cascade, 1 no action,
// 2 set null; other values none).
QString referentialAction(TDBPlatformCode platform, bool update, int rule)
{
    // The leading blank lets the update and delete actions be appended straight to the constraint
    // text and to each other.
    const QString on = update ? QStringLiteral(" ON UPDATE ") : QStringLiteral(" ON DELETE ");
    switch (platform) {
    case dbpJet:
    case dbpInterBase:
    case dbpSQLite:
        if (rule == 0) return on + QStringLiteral("CASCADE");
        if (rule == 1) return on + QStringLiteral("NO ACTION");
        if (rule == 2) return on + QStringLiteral("SET NULL");
        return QString();
    // Rule 2 gives no clause on this platform. Set null is written out in createSQLServerTriggers,
    // for keys that ask for triggers.
    case dbpSQLServer:
        if (rule == 0) return on + QStringLiteral("CASCADE");
        if (rule == 1) return on + QStringLiteral("NO ACTION");
        return QString();
    // Oracle has no ON UPDATE action, so update rules 0 and 2 are carried out by
    // createOracleUpdateTrigger. Refusing a delete is its default and has no keyword, hence
    // nothing for delete rule 1.
    case dbpOracle:
        if (update) return QString();
        if (rule == 0) return on + QStringLiteral("CASCADE");
        if (rule == 2) return on + QStringLiteral("SET NULL");
        return QString();
    // Here rule 1 is worded RESTRICT, where the platforms above use NO ACTION.
    case dbpSybaseASA:
        if (rule == 0) return on + QStringLiteral("CASCADE");
        if (rule == 1) return on + QStringLiteral("RESTRICT");
        if (rule == 2) return on + QStringLiteral("SET NULL");
        return QString();
    }
    return QString();
}

// The work for each table of a structure, with the table named in the
// progress and one step for each.
void forEachTable(const TGConfigurationContainer &structure, TAbstractProgress &progress,
                  const std::function<void(const QString &, const TGConfigurationContainer &)> &work)
{
    for (int i = 0; i < structure.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *table = structure.currentGetElement(i);
        if (!table->isContainer())
            continue;
        const QString name = structure.currentGetNameOfElement(i);
        // The work comes before the caption and the step, so the progress names the table just
        // finished, and a table whose work raises is not counted.
        work(name, *table);
        progress.SetDetailLabelCaption(QStringLiteral("Tabulka: ") + name);
        progress.Step(1);
    }
}

// Table number 12 and key Customer give "T_FK12_Customer". The cut at 25 leaves 18 characters of
// the key name after "T_FK12_", so key names of one table must differ within that part.
QString oracleTriggerName(int number, const QString &keyName)
{
    return cut(QStringLiteral("T_FK%1_").arg(number) + keyName, 25);
}

// The prefix keeps the three triggers of one key apart: number 12 and key Customer give
// "T_FKM_DEL_12_Customer". With this prefix and number, 22 characters of the key name fit into the
// 35.
QString sqlServerTriggerName(const char *prefix, int number, const QString &keyName)
{
    return cut(QLatin1String(prefix) + QString::number(number) + u'_' + keyName, 35);
}

} // namespace

// The constraint name used for both ADD and DROP. Number 12 leaves 20 characters of the key name
// after "FK12_", so changing the format or the length would stop existing constraints from being
// found.
QString TDatabaseCreator::getForeignKeyName(int tableNumber, const QString &keyName)
{
    return cut(QStringLiteral("FK%1_").arg(tableNumber) + keyName, 25);
}

// Gives the bare constraint clause without ALTER TABLE. An empty result means that triggers take
// the constraint's place, so a caller must test for it before building a statement. On SQLite,
// rules 0 and 1 end the clause with " ON UPDATE CASCADE ON DELETE NO ACTION".
QString TDatabaseCreator::getForeignKeySQL(const QString &table, int tableNumber, const TGConfigurationContainer &key,
                                           const QString &keyName) const
{
    const ForeignKey k = readKey(key, keyName, table);
    const TDBPlatformCode code = platform();
    if (code == dbpSQLServer && k.triggers())
        return QString();
    QString clause = QStringLiteral("CONSTRAINT ") + getForeignKeyName(tableNumber, keyName)
                     + QStringLiteral(" FOREIGN KEY (") + k.detailFields + QStringLiteral(") REFERENCES ") + k.master
                     + QStringLiteral(" (") + k.masterFields + u')';
    clause += referentialAction(code, true, k.updateRule) + referentialAction(code, false, k.deleteRule);
    // Exempts changes made by replication agents from the check. The grammar wants this option
    // after the referential actions, so it is appended last.
    if (code == dbpSQLServer)
        clause += QStringLiteral(" NOT FOR REPLICATION");
    return clause;
}

// Adds the keys of one table in the order of its ForeignKeys container, and does nothing when
// there is none. Errors gather context on the way out: the inner handler adds the constraint's key
// name and the outer one the table.
void TDatabaseCreator::createTableForeignKeys(const QString &table, const TGConfigurationContainer &definition)
{
    const TGConfigurationContainer *keys = child(&definition, QStringLiteral("ForeignKeys"));
    if (!keys)
        return;
    try {
        // Read once before the loop, because all names of the table's keys are built from it.
        // Inside the try, a missing number also gets the table's message.
        const int number = tableNumber(definition, table, QStringLiteral("Této tabulce nelze vygenerovat cizí klíče!"));
        const TDBPlatformCode code = platform();
        for (int i = 0; i < keys->currentGetCountOfElements(); ++i) {
            const TGConfigurationContainer *key = keys->currentGetElement(i);
            if (!key->isContainer())
                continue;
            const QString keyName = keys->currentGetNameOfElement(i);
            // SQLite declares its keys with the table (createTable).
            if (code != dbpSQLite) {
                const QString clause = getForeignKeySQL(table, number, *key, keyName);
                // Empty for a SQL Server key with triggers: the ALTER TABLE is skipped, and
                // createSQLServerTriggers below does the work.
                if (!clause.isEmpty()) {
                    try {
                        execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + clause);
                    } catch (TGException &e) {
                        e.setMessage(QStringLiteral("Chyba při vytváření cizího klíče: '") + keyName + u'\'' + CR
                                     + e.message());
                        throw;
                    }
                }
            }
            if (code == dbpOracle)
                createOracleUpdateTrigger(table, number, *key, keyName);
            else if (code == dbpSQLServer)
                createSQLServerTriggers(table, number, *key, keyName);
        }
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba při vytváření cizích klíčů tabulky: \"%1\" !").arg(table) + CR + e.message());
        throw;
    }
}

// Puts a trigger on the master table that carries a changed key over to the detail rows, either
// copying the new value or setting null. Other rules need no trigger, as the constraint itself
// refuses the change.
void TDatabaseCreator::createOracleUpdateTrigger(const QString &table, int tableNumber,
                                                 const TGConfigurationContainer &key, const QString &keyName)
{
    const ForeignKey k = readKey(key, keyName, table);
    if (k.updateRule != 0 && k.updateRule != 2)
        return;
    // Declared outside the try so that the handler can append the statement to the message.
    QString sql;
    try {
        const QStringList masters = k.masterColumns(), details = k.detailColumns();
        QStringList sets;
        QString condition;
        for (int i = 0; i < masters.size(); ++i) {
            // Columns pair by position, so both lists must be equally long: past the end, value(i)
            // gives an empty name instead of failing. For master ID, detail CustID and rule 0 the
            // pair becomes " CustID = :NEW.ID", with "CustID = :OLD.ID" as the condition.
            const QString d = details.value(i), m = masters[i];
            sets << (k.updateRule == 0 ? QStringLiteral(" ") + d + QStringLiteral(" = ") + QStringLiteral(":NEW.") + m
                                       : QStringLiteral(" ") + d + QStringLiteral(" = null"));
            condition = joinSQLConditions({condition, d + QStringLiteral(" = ") + QStringLiteral(":OLD.") + m});
        }
        // OR REPLACE lets the statement run again over a trigger left from an earlier creation.
        // Naming the key columns after UPDATE OF keeps the trigger from firing on updates of other
        // columns.
        sql = QStringLiteral("CREATE OR REPLACE TRIGGER ") + oracleTriggerName(tableNumber, keyName) + CR
              + QStringLiteral("AFTER UPDATE OF ") + k.masterFields + QStringLiteral(" ON ") + k.master
              + QStringLiteral(" FOR EACH ROW") + CR + QStringLiteral("BEGIN") + CR + QStringLiteral("     UPDATE ")
              + table + QStringLiteral(" SET ") + sets.join(u',') + CR
              + QStringLiteral("     WHERE ") + condition + u';' + CR + QStringLiteral("END;");
        execute(sql);
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba při vytváření triggeru: '") + keyName + u'\'' + CR + e.message() + CR + CR
                     + sql);
        throw;
    }
}

// Tests the same two rules as createOracleUpdateTrigger, so a change of the condition there
// belongs here too. UpdateRule is the one setting read, and a key without it raises.
void TDatabaseCreator::dropOracleUpdateTrigger(const QString &table, int tableNumber,
                                               const TGConfigurationContainer &key, const QString &keyName)
{
    const int rule = readRule(key, "UpdateRule", keyName, table);
    if (rule != 0 && rule != 2)
        return;
    try {
        // The trigger may not exist, so a failed drop is passed over.
        execute(QStringLiteral("DROP TRIGGER ") + oracleTriggerName(tableNumber, keyName));
    } catch (const TGException &) {
    }
}

// Gives the table a numbered column that stays the same when the key of a row changes, which the
// update trigger needs to pair old and new rows. It is asked for once per key, so a second key to
// the same master meets an existing column and the failed statement is ignored.
void TDatabaseCreator::addIdentityColumn(const QString &table)
{
    try {
        execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + kKeysAutoSerial
                + QStringLiteral(" integer NOT NULL IDENTITY(1,1)") + QStringLiteral(" CONSTRAINT UIdent_") + table
                + QStringLiteral(" UNIQUE"));
    } catch (const TGException &) {
    }
}

// Writes the three triggers that enforce a key in place of the constraint: one for deletes on the
// master, one for updates on the master, and one for inserts and updates on the detail. Without a
// trigger flag it does nothing, as getForeignKeySQL then supplies a constraint.
void TDatabaseCreator::createSQLServerTriggers(const QString &table, int tableNumber,
                                               const TGConfigurationContainer &key, const QString &keyName)
{
    const ForeignKey k = readKey(key, keyName, table);
    if (!k.triggers())
        return;
    const QString &M = k.master;
    const QString &T = table;
    // Has to come before the triggers are created, since the text of the update trigger names this
    // column.
    addIdentityColumn(M);

    const QStringList masters = k.masterColumns(), details = k.detailColumns();
    QString J;
    QStringList setNew, setNull, updD, updM, notNull;
    for (int i = 0; i < masters.size(); ++i) {
        const QString d = details.value(i), m = masters[i];
        J = joinSQLConditions({J, QStringLiteral("D.") + d + QStringLiteral(" = M.") + m});
        setNew << QStringLiteral(" ") + d + QStringLiteral(" = I.") + m;
        setNull << QStringLiteral(" ") + d + QStringLiteral(" = null");
        updD << QStringLiteral("UPDATE(") + d + u')';
        updM << QStringLiteral("UPDATE(") + m + u')';
        // A detail row with a null in some key column needs no master, as with a constraint. The
        // detail trigger therefore counts just the fully filled rows: of three inserted rows with
        // one null, two must find a master, or the transaction is rolled back.
        notNull << QStringLiteral("(") + d + QStringLiteral(" is not null)");
    }
    // The UPDATE tests are joined by OR, because touching one key column is enough to require a
    // check, and the null tests by AND, because a reference exists just when all columns are
    // filled.
    const QString SETNEW = setNew.join(u','), SETNULL = setNull.join(u','), UPDD = updD.join(QStringLiteral(" OR ")),
                  UPDM = updM.join(QStringLiteral(" OR ")), NOTNULL = notNull.join(QStringLiteral(" AND "));
    const auto line = [](const QString &text) { return text + CR; };

    // Delete trigger on the master.
    QString del = line(QStringLiteral("CREATE TRIGGER ") + sqlServerTriggerName("T_FKM_DEL_", tableNumber, keyName))
                  + line(QStringLiteral("ON ") + M + QStringLiteral(" FOR DELETE")) + line(QStringLiteral("AS"))
                  + line(QStringLiteral("BEGIN")) + line(QStringLiteral("     IF @@ROWCOUNT <> 0"))
                  + line(QStringLiteral("     BEGIN"));
    // The trigger runs after the master rows are gone and finds them in the table named deleted.
    // Rule 0 deletes the matching details, rule 1 rolls back if a detail exists, and rule 2 sets
    // the detail columns to null. NOCOUNT keeps the row counts of the inner statements from
    // reaching the client.
    if (k.deleteRule == 0)
        del += line(QStringLiteral("        SET NOCOUNT ON")) + line(QStringLiteral("        DELETE FROM ") + T)
               + line(QStringLiteral("        FROM ") + T + QStringLiteral(" AS D"))
               + line(QStringLiteral("             JOIN deleted AS M ON ") + J)
               + line(QStringLiteral("        SET NOCOUNT OFF"));
    else if (k.deleteRule == 1)
        del += line(QStringLiteral("        IF EXISTS (SELECT *"))
               + line(QStringLiteral("                   FROM ") + T + QStringLiteral(" AS D"))
               + line(QStringLiteral("                       JOIN deleted AS M ON ") + J + u')')
               + line(QStringLiteral("        BEGIN"))
               + QStringLiteral("             RAISERROR('Table \"") + M
               + QStringLiteral("\" has detail records in table \"") + T
               + QStringLiteral("\". TRANSACTION rolled back.',16,1)")
               + line(QStringLiteral("             ROLLBACK TRANSACTION")) + QStringLiteral("        END");
    else if (k.deleteRule == 2)
        del += line(QStringLiteral("        SET NOCOUNT ON")) + line(QStringLiteral("        UPDATE ") + T)
               + line(QStringLiteral("        SET ") + SETNULL) + line(QStringLiteral("        FROM ") + T + QStringLiteral(" AS D"))
               + line(QStringLiteral("             JOIN deleted AS M ON ") + J)
               + line(QStringLiteral("        SET NOCOUNT OFF"));
    del += CR + CR + QStringLiteral("     END") + CR + QStringLiteral("END");

    // Update trigger on the master.
    const auto updateLines = [&](const QString &set) {
        // Pairs old and new master rows by the identity column, since the key itself has changed.
        // If the row with serial 7 goes from ID 5 to 9, deleted holds 5 and inserted holds 9, both
        // with serial 7, so details with 5 are found through M and receive 9 from I.
        return line(QStringLiteral("        SET NOCOUNT ON")) + line(QStringLiteral("        UPDATE ") + T)
               + line(QStringLiteral("        SET ") + set) + line(QStringLiteral("        FROM ") + T + QStringLiteral(" AS D"))
               + line(QStringLiteral("             JOIN deleted AS M ON ") + J)
               + line(QStringLiteral("                 JOIN inserted AS I ON (M.") + kKeysAutoSerial + QStringLiteral(" = I.")
                      + kKeysAutoSerial + u')')
               + line(QStringLiteral("        SET NOCOUNT OFF"));
    };
    // The row count is saved first, because later statements reset @@ROWCOUNT. Changes to the
    // identity column are refused before anything else, as the pairing of rows depends on it. The
    // rule's part follows ELSE IF and runs when a master key column is named in the update.
    QString upd = line(QStringLiteral("CREATE TRIGGER ") + sqlServerTriggerName("T_FKM_UPD_", tableNumber, keyName))
                  + line(QStringLiteral("ON ") + M + QStringLiteral(" FOR UPDATE")) + line(QStringLiteral("AS"))
                  + line(QStringLiteral("DECLARE @numrows int")) + line(QStringLiteral("BEGIN"))
                  + line(QStringLiteral("     SET @numrows = @@ROWCOUNT")) + line(QStringLiteral("     IF @numrows <> 0"))
                  + line(QStringLiteral("     BEGIN")) + CR
                  + line(QStringLiteral("          IF UPDATE(") + kKeysAutoSerial + u')')
                  + line(QStringLiteral("          BEGIN"))
                  + line(QStringLiteral("               RAISERROR('Update of field \"") + kKeysAutoSerial
                         + QStringLiteral("\" on table \"") + M
                         + QStringLiteral("\" is not allowed. TRANSACTION rolled back.',16,1)"))
                  + line(QStringLiteral("               ROLLBACK TRANSACTION")) + line(QStringLiteral("          END"))
                  + line(QStringLiteral("          ELSE IF ") + UPDM) + line(QStringLiteral("          BEGIN"));
    // Rule 0 copies the new key into the details and rule 2 sets their columns to null, both
    // through updateLines. Rule 1 refuses the change as soon as a detail row still refers to the
    // old key.
    if (k.updateRule == 0)
        upd += updateLines(SETNEW);
    else if (k.updateRule == 1)
        upd += line(QStringLiteral("        IF EXISTS (SELECT *"))
               + line(QStringLiteral("                   FROM ") + T + QStringLiteral(" AS D"))
               + line(QStringLiteral("                       JOIN deleted AS M ON ") + J + u')')
               + line(QStringLiteral("        BEGIN"))
               + line(QStringLiteral("             RAISERROR('Table \"") + M
                      + QStringLiteral("\" has detail records in table\"") + T
                      + QStringLiteral("\". Primary key update is not allowed. TRANSACTION rolled back.',16,1)"))
               + line(QStringLiteral("             ROLLBACK TRANSACTION")) + QStringLiteral("        END");
    else if (k.updateRule == 2)
        upd += updateLines(SETNULL);
    // One END more than in the delete trigger, for the block opened after ELSE IF.
    upd += CR + CR + QStringLiteral("          END") + CR + QStringLiteral("     END") + CR + QStringLiteral("END");

    // Insert and update trigger on the detail.
    const QString det =
        line(QStringLiteral("CREATE TRIGGER ") + sqlServerTriggerName("T_FKD_", tableNumber, keyName))
        + line(QStringLiteral("ON ") + T + QStringLiteral(" FOR INSERT, UPDATE")) + line(QStringLiteral("AS"))
        + line(QStringLiteral("BEGIN")) + line(QStringLiteral("     DECLARE @numrows int"))
        + line(QStringLiteral("     IF (@@ROWCOUNT <> 0)")) + line(QStringLiteral("     BEGIN"))
        + line(QStringLiteral("          IF ") + UPDD) + line(QStringLiteral("          BEGIN"))
        + line(QStringLiteral("               SELECT @numrows = COUNT(*) from inserted where (") + NOTNULL + u')') + CR
        + line(QStringLiteral("               IF @numrows <> (SELECT count(*) FROM ") + M + QStringLiteral(" AS M"))
        + line(QStringLiteral("                                JOIN inserted D ON ") + J + u')')
        + line(QStringLiteral("               BEGIN"))
        + line(QStringLiteral("                    RAISERROR('Inserted/updated rows in table \"") + T
               + QStringLiteral("\" do not have master record in table \"") + M
               + QStringLiteral("\". TRANSACTION rolled back.',16,1)"))
        + line(QStringLiteral("                    ROLLBACK TRANSACTION")) + line(QStringLiteral("               END"))
        + line(QStringLiteral("          END")) + line(QStringLiteral("     END")) + QStringLiteral("END");

    // Sent one at a time, because SQL Server wants CREATE TRIGGER as the first statement of its
    // batch. The message of a failure carries the whole trigger text, which shows which of the
    // three it was.
    for (const QString &trigger : {del, upd, det}) {
        try {
            execute(trigger);
        } catch (TGException &e) {
            e.setMessage(QStringLiteral("Chyba při vytváření triggeru") + CR + e.message() + CR + CR + trigger);
            throw;
        }
    }
}

// Reads the two flags directly and not through readKey, so triggers can be dropped even when the
// key lacks other settings. The identity column added to the master stays.
void TDatabaseCreator::dropSQLServerTriggers(const QString &table, int tableNumber, const TGConfigurationContainer &key,
                                             const QString &keyName)
{
    const bool triggers = key.currentGetBooleanDefault(QStringLiteral("GenerateTriggerForUpdate"), false)
                          || key.currentGetBooleanDefault(QStringLiteral("GenerateTriggerForDelete"), false);
    if (!triggers)
        return;
    // These prefixes must match those in createSQLServerTriggers. Each drop has its own handler,
    // so one absent trigger does not keep the others in place.
    for (const char *prefix : {"T_FKM_DEL_", "T_FKM_UPD_", "T_FKD_"}) {
        try {
            execute(QStringLiteral("DROP TRIGGER ") + sqlServerTriggerName(prefix, tableNumber, keyName));
        } catch (const TGException &) {
        }
    }
}

// Undoes createTableForeignKeys for one table. Failed constraint drops are ignored, but a missing
// table number still raises, since no constraint name can be built without it.
void TDatabaseCreator::dropTableForeignKeys(const QString &table, const TGConfigurationContainer &definition)
{
    const TGConfigurationContainer *keys = child(&definition, QStringLiteral("ForeignKeys"));
    if (!keys)
        return;
    const TDBPlatformCode code = platform();
    // SQLite cannot drop a constraint; its keys go with their table's rebuild.
    if (code == dbpSQLite)
        return;
    try {
        const int number = tableNumber(definition, table, QStringLiteral("Této tabulce nelze zrušit cizí klíče!"));
        for (int i = 0; i < keys->currentGetCountOfElements(); ++i) {
            const TGConfigurationContainer *key = keys->currentGetElement(i);
            if (!key->isContainer())
                continue;
            const QString keyName = keys->currentGetNameOfElement(i);
            try {
                execute(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" DROP CONSTRAINT ")
                        + getForeignKeyName(number, keyName));
            } catch (const TGException &) {
                // A key that was never created, or one made by triggers.
            }
            // Reached even when dropping the constraint has failed, because a SQL Server key made
            // by triggers has no constraint and its triggers must still go.
            if (code == dbpOracle)
                dropOracleUpdateTrigger(table, number, *key, keyName);
            else if (code == dbpSQLServer)
                dropSQLServerTriggers(table, number, *key, keyName);
        }
    } catch (TGException &e) {
        e.setMessage(QStringLiteral("Chyba při rušení cizích klíčů tabulky: \"%1\"!").arg(table) + CR + e.message());
        throw;
    }
}

// On InterBase this makes two passes: first the keys the server itself lists, then those the
// definition names. The first also finds keys whose names the definition no longer gives; the
// second then meets keys already gone, which dropTableForeignKeys tolerates.
void TDatabaseCreator::dropAllForeignKeys(const TGConfigurationContainer &structure)
{
    TRestructuringWait wait(*m_ui);
    const int count = structure.currentGetCountOfElements();
    auto progress = m_ui->createProgress(QStringLiteral("Rušení cizích klíčů v databázi"), 1);
    progress->SetMaxValue(count);
    progress->Show();
    if (platform() == dbpInterBase && !m_sink) {
        // Every foreign key the server holds on a defined table, dropped one by
        // one: the system table of constraints cannot be written to, and the
        // keys of tables the definition does not name stay.
        QSqlQuery q(m_connection->database());
        q.setForwardOnly(true);
        // The system table pads names with blanks, so without trim the lookup in the structure
        // would find no table.
        if (!q.exec(QStringLiteral("select trim(RDB$RELATION_NAME), trim(RDB$CONSTRAINT_NAME) "
                                   "from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")))
            TConnection::raise(q.lastError());
        // The names are collected and the query is finished before the first ALTER TABLE, so no
        // cursor is open on the constraints while they are being removed.
        QList<QPair<QString, QString>> keys;
        while (q.next())
            if (child(&structure, q.value(0).toString()))
                keys << qMakePair(q.value(0).toString(), q.value(1).toString());
        q.finish();
        // Not guarded like the drops by name: the server has just listed these keys, so a failure
        // is an error and ends the run.
        for (const auto &key : keys)
            execute(QStringLiteral("ALTER TABLE ") + key.first + QStringLiteral(" DROP CONSTRAINT ") + key.second);
    }
    forEachTable(structure, *progress, [this](const QString &name, const TGConfigurationContainer &table) {
        dropTableForeignKeys(name, table);
    });
    progress->Hide();
}

// A separate pass over the whole structure, because a key may refer to a table that comes later in
// it. The tables must exist by then. A failure in one table ends the pass.
void TDatabaseCreator::createAllForeignKeys(const TGConfigurationContainer &structure)
{
    TRestructuringWait wait(*m_ui);
    const int count = structure.currentGetCountOfElements();
    auto progress = m_ui->createProgress(QStringLiteral("Vytváření cizích klíčů v databázi"), 1);
    progress->SetMaxValue(count);
    progress->Show();
    forEachTable(structure, *progress, [this](const QString &name, const TGConfigurationContainer &table) {
        createTableForeignKeys(name, table);
    });
    progress->Hide();
    if (platform() == dbpSQLite && !m_sink) {
        // The keys were declared with the tables and held no row back meanwhile:
        // every row must have its master now, as an added constraint demands.
        QSqlQuery q(m_connection->database());
        q.setForwardOnly(true);
        if (!q.exec(QStringLiteral("PRAGMA foreign_key_check")))
            TConnection::raise(q.lastError());
        QStringList violations;
        while (q.next())
            violations << QStringLiteral("%1 (rowid %2) -> %3").arg(q.value(0).toString(), q.value(1).toString(),
                                                                    q.value(2).toString());
        q.finish();
        // Whatever the number of violations, one is enough to raise. The message lists the first
        // 50 at the most, to keep its length bounded.
        if (!violations.isEmpty())
            throw EDatabseCreator(QStringLiteral("Chyba při vytváření cizích klíčů: záznamy bez nadřízeného záznamu "
                                                 "v master tabulce:")
                                  + CR + violations.mid(0, 50).join(CR));
    }
}

// Padding with zeros makes the order of the texts agree with the order of the numbers: 20 and 100
// become "00000020_" and "00000100_", whereas a bare "100" would sort before "20". This holds for
// orders from 0 up to eight digits. The name keeps objects of equal order apart.
QString TDatabaseCreator::databaseObjectOrderKey(int createOrder, const QString &name)
{
    return QStringLiteral("%1").arg(createOrder, 8, 10, QLatin1Char('0')) + u'_' + name;
}

namespace {

// The objects under their order keys, in a sorted container.
std::unique_ptr<TGConfigurationContainer> orderedObjects(const TGConfigurationContainer &objects)
{
    // The copies belong to the new container, which passes to the caller, so the definition's own
    // objects keep their names and order.
    auto ordered = std::make_unique<TGConfigurationContainer>();
    for (int i = 0; i < objects.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *object = objects.currentGetElement(i);
        if (!object->isContainer())
            continue;
        const QString key = TDatabaseCreator::databaseObjectOrderKey(
            object->currentGetInteger(QStringLiteral("create_order")), objects.currentGetNameOfElement(i));
        TGConfigurationContainer *copy = ordered->setContext(key, true);
        object->currentCopyTo(*copy, true);
    }
    // The callers count and index through the current context, so it is set anew before the
    // container is handed over.
    ordered->setContext(QString(), false);
    return ordered;
}

} // namespace

// Runs the destroy commands from the highest order key down, the reverse of creation, so that an
// object goes before those it may have been built on. Failures are ignored, since an object may
// not exist in the database.
void TDatabaseCreator::dropDatabaseObjects(const TGConfigurationContainer &objects)
{
    if (objects.currentGetCountOfElements() == 0)
        return;
    const auto ordered = orderedObjects(objects);
    auto progress = m_ui->createProgress(QStringLiteral("Rušení objektů v databázi"), 1);
    progress->SetMaxValue(ordered->currentGetCountOfElements());
    progress->Show();
    for (int i = ordered->currentGetCountOfElements() - 1; i >= 0; --i) {
        progress->SetDetailLabelCaption(QStringLiteral("Objekt: ") + ordered->currentGetNameOfElement(i));
        progress->Step(1);
        const QString command =
            ordered->currentGetElement(i)->currentGetString(QStringLiteral("destroy_command")).trimmed();
        // An object without a destroy command is passed over after its step, so the progress still
        // reaches the end.
        if (command.isEmpty())
            continue;
        try {
            execute(command);
        } catch (const TGException &) {
        }
    }
    progress->Hide();
}

// Runs the create commands in ascending order, so an object must have a higher create_order than
// those it depends on. Unlike dropping, the first failure ends the run. An empty collection
// returns before a progress window is made.
void TDatabaseCreator::createDatabaseObjects(const TGConfigurationContainer &objects)
{
    if (objects.currentGetCountOfElements() == 0)
        return;
    const auto ordered = orderedObjects(objects);
    auto progress = m_ui->createProgress(QStringLiteral("Vytváření objektů v databázi"), 1);
    progress->SetMaxValue(ordered->currentGetCountOfElements());
    progress->Show();
    for (int i = 0; i < ordered->currentGetCountOfElements(); ++i) {
        // The order key and not the bare name, so both the progress and the error message show a
        // text such as "00000020_" followed by the name.
        const QString key = ordered->currentGetNameOfElement(i);
        progress->SetDetailLabelCaption(QStringLiteral("Objekt: ") + key);
        progress->Step(1);
        const QString command = ordered->currentGetElement(i)->currentGetString(QStringLiteral("create_command")).trimmed();
        if (command.isEmpty())
            continue;
        try {
            execute(command);
        } catch (TGException &e) {
            // The full command follows the database's message, set off by an empty line, because
            // the key alone does not show which statement was refused.
            e.setMessage(QStringLiteral("Chyba při vytváření objektu databáze: '") + key + u'\'' + CR + e.message()
                         + QStringLiteral("\r\r") + command);
            throw;
        }
    }
    progress->Hide();
}
