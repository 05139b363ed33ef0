// Restructuring: bringing a database to the structure definition shipped
// beside the program, the flag of an unfinished restructuring, and the
// question whether other users are connected.

#include "TDBStructure.h"
#include "ConnectionRows.h"

#include "DBCreatorDetail.h"
#include "DBMaintenance.h"
#include "DBPlatform.h"
#include "EventLog.h"
#include "LogTableWriter.h"
#include "ProgramSwitches.h"
#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TSystemTables.h"
#include "TimeTexts.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

using DBCreatorDetail::CR;
using namespace SystemTableNames;

namespace {

// The flag is kept per application as a variable with this name. restructureDatabase writes "1"
// before its first change and deletes it after a good run, and getRestructuringUncompletedState
// selects by the same name and value. With another text here, the flags already standing in
// databases would go unnoticed.
const QString kFlag = QStringLiteral("UncompleteRestruct");
const QString kSysTablesStructure = QStringLiteral("DBSysTablesStructure");
const QString kDescriptions = QStringLiteral("DBObjectsDescriptions");
const QString kRestructuring = QStringLiteral("Restrukturalizace databáze");
const QString kSystem = QStringLiteral("Systém");

// A key of the .sdf, or the container's error with the sentence appended.
const TGConfigurationContainer &sdfContainer(const TGConfigurationContainer &sdf, const QString &key,
                                             const QString &sentence)
{
    // A missing key and a key that is a plain value are refused alike. The result refers to the
    // element found through sdf and is no copy, so callers keep sdf alive for as long as they use
    // it; restructureDatabase holds it until the default records, descriptions and objects have
    // been written.
    const TGConfigurationContainer *element = sdf.currentFindElement(key);
    if (!element || !element->isContainer())
        throw TGException(QStringLiteral("Element \"%1\" not found").arg(key) + CR + sentence);
    return *element;
}

// Runs the reader and, when it throws a TGException, throws a new one with the sentence on a line
// of its own, so the user sees both the cause and its consequence. Exceptions of other types pass
// through unchanged. The deduced return type lets one helper serve both the text and the time
// stamp read from the .sdf.
template <class Read>
auto sdfValue(Read read, const QString &sentence)
{
    try {
        return read();
    } catch (const TGException &e) {
        throw TGException(e.message() + CR + sentence);
    }
}

const QString kNotRestructurable = QStringLiteral("\r\nDatabázi nelze restrukturalizovat!");

// Builds the closing part of the log for good and failed runs alike. Two changed tables A and B
// give the heading, a dashed line, A, B, a dashed line and the count 2. That list is left out for
// addingType 1, while overwritten and refused records are reported for any type. The times always
// close it, so start must already be set when this is called.
QStringList summary(int addingType, const QStringList &changed, const QStringList &overwritten,
                    const QStringList &refused, TDateTime start, TDateTime end)
{
    const QString line80(80, u'-');
    QStringList lines;
    if (addingType != 1 && !changed.isEmpty())
        lines << CR + QStringLiteral("Seznam změněných tabulek") << line80 << changed << line80
              << QStringLiteral("Celkový počet změněných tabulek: %1").arg(changed.size());
    if (!overwritten.isEmpty())
        lines << CR + (QStringList{QStringLiteral("Přepsané implicitní záznamy"), line80} + overwritten).join(QStringLiteral("\r\n"));
    if (!refused.isEmpty())
        lines << CR + (QStringList{QStringLiteral("Odmítnuté implicitní záznamy (restrukturalizace skončila s chybami)"),
                                   line80}
                       + refused)
                          .join(QStringLiteral("\r\n"));
    lines << CR + QStringLiteral("Čas počátku: ") + dateAndTimeText(start)
          << QStringLiteral("Čas ukončení: ") + dateAndTimeText(end)
          << QStringLiteral("Celkový čas: ") + durationText(end - start);
    return lines;
}

} // namespace

bool TDBStructure::maintenanceMode() const
{
    // This tests whether a value was set, not what it is: an explicit false also wins over the
    // command line. The switch is consulted only while nothing was set.
    if (m_maintenanceMode)
        return *m_maintenanceMode;
    return ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("maintenance"));
}

// Resolved like maintenanceMode: a value that was set comes first, then the command line. When
// true, getRestructuringUncompletedState answers 0 without reading the flag.
bool TDBStructure::ignoreUncompletedRestructuring() const
{
    if (m_ignoreUncompleted)
        return *m_ignoreUncompleted;
    return ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("NCUR"));
}

// An empty name goes back to the default file, because sdfFileName and rdfFileName test for
// emptiness at each call. Each of the two can be overridden without the other.
void TDBStructure::setDefinitionFiles(const QString &sdfFileName, const QString &rdfFileName)
{
    m_sdfFileName = sdfFileName;
    m_rdfFileName = rdfFileName;
}

QString TDBStructure::sdfFileName() const
{
    return m_sdfFileName.isEmpty() ? definitionFilePath(QStringLiteral(".sdf")) : m_sdfFileName;
}

QString TDBStructure::rdfFileName() const
{
    return m_rdfFileName.isEmpty() ? definitionFilePath(QStringLiteral(".rdf")) : m_rdfFileName;
}

// Refreshes the stored definition and both time stamps. The two reads fail independently: a
// database without a readable definition can still deliver its reports stamp, and the other way
// round. Zero stands for a stamp that could not be read, and neither failure reaches the caller.
void TDBStructure::loadFromDatabase()
{
    TRestructuringWait wait(restructuringUI());
    TDatabaseCreator creator(m_connection, m_applicationID, &restructuringUI());
    readReplicaType();
    try {
        // The null second argument leaves out the list of database objects; restructureDatabase
        // passes both containers because it has to drop the old objects.
        m_databaseVersionTimeStamp = creator.loadDBStructureAndRefIntegrityFromDatabase(m_definition.get(), nullptr);
    } catch (const std::exception &) {
        m_databaseVersionTimeStamp = 0;
        // A load that broke off may have filled part of the definition. Clearing it keeps
        // definition and stamp in agreement: no stamp, no tables.
        m_definition->currentClear();
    }
    try {
        m_reportsVersionTimeStamp = creator.getReportsTimestampFromDatabase();
    } catch (const std::exception &) {
        m_reportsVersionTimeStamp = 0;
    }
}

// Forgets the cached answer. With -1 the next call of getRestructuringUncompletedState asks the
// database again, which is needed whenever the flag may have changed.
void TDBStructure::resetRestructuringState()
{
    m_restructuringUncompleted = -1;
    m_uncompleteRestructuringApplicationCode.clear();
}

// Answers from a cache: -1 not asked yet, 0 no unfinished restructuring, 1 one of this
// application, 2 only ones of other applications. The codes of all applications concerned are
// gathered in the same pass.
int TDBStructure::getRestructuringUncompletedState()
{
    // Without an open connection the state stays -1 instead of becoming 0, so the question is
    // still put once the connection is there.
    if (m_restructuringUncompleted != -1 || !m_connection || !m_connection->connected())
        return m_restructuringUncompleted;
    // Set before the switch is looked at, so a 0 given because of the switch is cached too and
    // holds until the state is reset.
    m_restructuringUncompleted = 0;
    m_uncompleteRestructuringApplicationCode.clear();
    if (ignoreUncompletedRestructuring())
        return 0;
    try {
        TDataSet q(m_connection);
        q.setReadOnly(true);
        q.setSQLLines({QStringLiteral("SELECT applicationID"), QStringLiteral("FROM ") + SYS_VAR,
                       QStringLiteral("WHERE (Name = '") + kFlag + QStringLiteral("')"),
                       QStringLiteral("  AND (Val = '1')"), QStringLiteral("ORDER BY applicationID")});
        q.open();
        QStringList ids;
        for (q.first(); !q.eof(); q.next()) {
            const QString id = q.field(0)->asString().trimmed();
            // This application's own flag outranks the others in whatever order the rows come. For
            // application B and the rows A, B, the first row turns 0 into 2 and the second sets 1;
            // for the rows B, C the state stays 1, since only 0 can become 2. The text lists both
            // codes in each case.
            if (id.compare(m_applicationID, Qt::CaseInsensitive) == 0)
                m_restructuringUncompleted = 1;
            else if (m_restructuringUncompleted == 0)
                m_restructuringUncompleted = 2;
            ids << id;
        }
        m_uncompleteRestructuringApplicationCode = ids.join(QStringLiteral(", "));
    } catch (const std::exception &) {
        // When the flag cannot be read, the database is taken as unfinished by this application.
        // The list of codes stays empty then, so state 1 does not guarantee a code to show.
        m_restructuringUncompleted = 1;
    }
    return m_restructuringUncompleted;
}

// Tells whether the given tables can be the remains of a first generation that stopped midway:
// each one belongs to this application's definition or the system tables, and no definition has
// been stored. Any doubt, be it an unreadable .sdf, a failed query or an empty list, gives false.
bool TDBStructure::generationBrokeOff(TConnection *connection, const QStringList &tables) const
{
    try {
        if (tables.isEmpty())
            return false;
        // A row in this table means that some application has stored its definition, and
        // restructureDatabase does that only after the tables exist. If the count cannot be read,
        // the answer is false as well. When the table is not in the list, generation may have
        // stopped before reaching it, so the check is skipped.
        if (tables.contains(SYS_DDEF, Qt::CaseInsensitive)) {
            QSqlQuery stored(connection->database());
            if (!stored.exec(QStringLiteral("SELECT COUNT(*) FROM ") + SYS_DDEF) || !stored.next()
                || stored.value(0).toInt() != 0)
                return false;
        }
        TGConfigurationContainer sdf;
        sdf.loadFromFile(sdfFileName());
        TGConfigurationContainer own;
        // Works on a deep copy so that the system tables can be added beside the application's
        // own. No sentence is passed because the error text is never shown: the handler below
        // turns it into false.
        sdfContainer(sdf, QStringLiteral("DatabaseStructure"), QString()).currentCopyTo(own, true);
        TSystemTables::addSystemTablesDefinition(own);
        for (const QString &table : tables) {
            // SQLite creates tables with this prefix for itself, such as sqlite_sequence for
            // autoincrement keys. They appear in no definition, so without the skip one of them
            // would make the answer false.
            if (table.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive))
                continue;
            const TGConfigurationContainer *found = own.currentFindElement(table);
            if (!found || !found->isContainer())
                return false;
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// Looks for a definition stored under any other application's code. An empty table counts as "only
// this one", and so does a failed query, for instance where the table does not exist yet.
bool TDBStructure::isOnlyApplicationInDatabase()
{
    TRestructuringWait wait(restructuringUI());
    try {
        TDataSet q(m_connection);
        q.setReadOnly(true);
        q.setSQLLines({QStringLiteral("select *"), QStringLiteral("from ") + SYS_DDEF,
                       QStringLiteral("where (applicationID <> :applicationID)")});
        q.parameters().paramByName(QStringLiteral("applicationID")).setValue(m_applicationID);
        q.open();
        return q.isEmpty();
    } catch (const std::exception &) {
        return true;
    }
}

// Up to three sources are asked in turn, and the first sign of somebody else ends the search. A
// source that fails never yields true: failing connection rows leave the decision to the server's
// own list, and a failing server list counts as nobody. On SQL Server the answer is final within
// its branch.
bool TDBStructure::getConnectedUsers(TConnection *connection)
{
    TRestructuringWait wait(restructuringUI());
    const QString computer = LogTable::computerName().trimmed();
    // The connection rows every running copy of the programs of the family
    // writes: any but this copy's own counts, unless a copy of this computer
    // left it behind when it ended (or an older version wrote it for this
    // computer, without its process).
    try {
        for (const ConnectionRows::TRow &row : ConnectionRows::list(*connection, QString()))
            if (!ConnectionRows::isOwnRow(row) && !ConnectionRows::isStaleRowOfThisComputer(row)
                && !(row.pid == 0 && row.computer.compare(computer, Qt::CaseInsensitive) == 0))
                return true;
    } catch (const std::exception &) {
    }
    // SQL Server: the sessions on this database; another host counts at once,
    // this host's own count from two on.
    if (getDBPlatform(TDBConnectionInfo(*connection)) == dbpSQLServer) {
        try {
            // sp_who covers the sessions of the whole server, so the database name from the
            // connection string is needed to pick those on this database. Its name columns are
            // padded with blanks, hence the trimming before each comparison.
            const QString catalog = connection->parsedConnectionString().value(QStringLiteral("Initial Catalog")).trimmed();
            QSqlQuery q(connection->database());
            q.setForwardOnly(true);
            int hosts = 0;
            if (q.exec(QStringLiteral("EXEC sp_who"))) {
                const int dbname = q.record().indexOf(QStringLiteral("dbname"));
                const int hostname = q.record().indexOf(QStringLiteral("hostname"));
                while (q.next()) {
                    if (q.value(dbname).toString().trimmed().compare(catalog, Qt::CaseInsensitive) != 0)
                        continue;
                    if (q.value(hostname).toString().trimmed().compare(computer, Qt::CaseInsensitive) != 0)
                        return true;
                    ++hosts;
                }
            }
            // This program's own session is in the list too. One session from this computer gives
            // hosts = 1 and false; a second on the same database gives 2 and true.
            return hosts >= 2;
        } catch (const std::exception &) {
            return false;
        }
    }
    // Firebird knows every attachment: one of another program counts at once
    // (the other connections of this program, its writer threads, do not).
    if (connection->isFirebird()) {
        try {
            QSqlQuery q(connection->database());
            q.setForwardOnly(true);
            // CURRENT_CONNECTION is repeated in each row, so the attachments and the number of our
            // own come from a single query. The condition on MON$SYSTEM_FLAG leaves out the
            // server's internal attachments.
            if (q.exec(QStringLiteral("select MON$ATTACHMENT_ID, MON$REMOTE_PID, MON$REMOTE_ADDRESS, CURRENT_CONNECTION "
                                      "from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"))) {
                // A program is its process on its host (the address without its port).
                struct Attachment {
                    qint64 id;
                    int pid;
                    QString host;
                };
                QList<Attachment> all;
                qint64 own = -1;
                while (q.next()) {
                    // A remote address like "host/5000" is cut to "host". The port differs for
                    // each connection, so with it kept, two connections of this same program would
                    // look like two hosts.
                    all.append({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString().section(u'/', 0, 0)});
                    own = q.value(3).toLongLong();
                }
                // Our own row supplies the process and host to compare with. Both must match,
                // since process numbers repeat across computers: process 120 on host A and process
                // 120 on host B are two programs. If our row is not in the list, there is nothing
                // to compare and the answer stays false.
                const auto me = std::find_if(all.cbegin(), all.cend(), [own](const Attachment &a) { return a.id == own; });
                if (me != all.cend())
                    for (const Attachment &a : all)
                        if (a.pid != me->pid || a.host != me->host)
                            return true;
            }
        } catch (const std::exception &) {
        }
    }
    return false;
}

// Does nothing here. It is called as the first step after the unfinished flag was set, while the
// old objects, foreign keys and tables are still in place; an exception thrown from it makes the
// whole run fail.
void TDBStructure::doBeforeRestructuring(TConnection *, TDatabaseCreator &, TDateTime, TDateTime,
                                         TGConfigurationContainer &, TGConfigurationContainer &)
{
}

// Upgrades rows of three system tables in databases whose stored definition is older than the
// cutoff. A stamp of 0, meaning that no definition could be read, counts as older too. It must run
// before createDatabase and the default records, so that the rows carry their GSystem mark when
// those steps begin.
void TDBStructure::doBeforeTablesRestructured(TConnection *connection, TDatabaseCreator &creator, TDateTime oldVersion,
                                              TDateTime, TGConfigurationContainer &, TGConfigurationContainer &newDefinition)
{
    if (oldVersion >= EncodeDate(2007, 1, 23))
        return;
    const QString implicitUser = QStringLiteral("¤");
    // Each table is paired with the update that marks its rows. For SYS_RPT only unmodified rows
    // of the implicit user are marked; for the other two, rows with GFixed = 1 are marked even if
    // they were modified.
    const QList<QPair<QString, QString>> tables{
        {SYS_RPT, QStringLiteral("update %1 set GSystem = 1 where ((GModified <> 1) or (GModified is null))   and "
                                 "(UserName = '%2')")
                      .arg(SYS_RPT, implicitUser)},
        {SYS_RMRC, QStringLiteral("update %1 set GSystem = 1 where (GModified <> 1) or (GModified is null) or (GFixed = 1)")
                       .arg(SYS_RMRC)},
        {SYS_RMRE, QStringLiteral("update %1 set GSystem = 1 where (GModified <> 1) or (GModified is null) or (GFixed = 1)")
                       .arg(SYS_RMRE)}};
    for (const auto &[table, mark] : tables) {
        const TGConfigurationContainer *definition = newDefinition.currentFindElement(table);
        if (!definition || !definition->isContainer())
            continue;
        try {
            // The table is brought to its new definition first because the update writes GSystem,
            // a column that an old table may not have. The handler is inside the loop, so a
            // failure with one table does not keep the next from being marked.
            creator.createOrRestructureTable(nullptr, table, true, *definition);
            connection->executeDirect(mark);
        } catch (const std::exception &) {
        }
    }
}

// Does nothing here. At this point the tables and default records are in place, but foreign keys
// and database objects are not created yet.
void TDBStructure::doAfterDefaultRecords(TConnection *, TDatabaseCreator &, TDateTime, TDateTime,
                                         TGConfigurationContainer &, TGConfigurationContainer &)
{
}

// Does nothing here. It is called with everything rebuilt but the unfinished flag still set, so an
// exception thrown from it leaves the database marked as unfinished.
void TDBStructure::doAfterRestructuring(TConnection *, TDatabaseCreator &, TDateTime, TDateTime,
                                        TGConfigurationContainer &, TGConfigurationContainer &)
{
}

// Everything that can refuse the run, from other users to an older .sdf or clashing names, is
// checked before changesBegan is set. A refusal therefore leaves no flag, while a failure after
// that point does. Callers get a result, a result with cancelled set, or an exception; errors
// inside the large try block are logged before they are thrown on. addingType is 0 for no default
// records, 1 for all and 2 for those meant for an upgrade.
TRestructuringResult TDBStructure::restructureDatabase(TConnection *connection, const QString &userName,
                                                       int addingType, bool storeDefinition, bool storeDescriptions,
                                                       bool quick)
{
    TRestructuringUI &ui = restructuringUI();
    TRestructuringResult result;
    QStringList &log = result.log;

    // 1. Other users: refused, or with the switch asked; nothing is logged.
    if (getConnectedUsers(connection)) {
        if (!maintenanceMode())
            throw TGException(QStringLiteral("K databázi jsou připojeni jiní uživatelé!\r\nDatabázi nelze "
                                             "restrukturalizovat!"));
        if (!ui.confirmWhileOthersConnected(
                QStringLiteral("K databázi jsou připojeni jiní uživatelé, restrukturalizace může způsobit "
                               "nekonzistenci dat v databázi!")
                + CR + QStringLiteral("Přejete si přesto pokračovat v restrukturalizaci?"))) {
            // The log and the lists are still empty here, so cancelled is the one thing that tells
            // this result from a run that changed nothing.
            result.cancelled = true;
            return result;
        }
        log << CR + QStringLiteral("Uživatel byl upozorněn že k databázi jsou připojeni jiní uživatele. Uživatel "
                                   "potvrdil restrukturalizaci!");
    }

    bool started = false;      // the wait cursor shows, the times count
    bool changesBegan = false; // the database is being changed: the flag is set
    TDateTime start = 0;
    const TDBPlatformCode platform = getDBPlatform(TDBConnectionInfo(*connection));
    try {
        // 2. What runs, on which database (never with its passwords).
        log << QStringLiteral("Parametry databáze:") << connectionStringForDisplay(connection->connectionString())
            << QStringLiteral("Verze aplikace: ") + QCoreApplication::applicationVersion()
            << QStringLiteral("Typ restrukturalizace : ") + (quick ? QStringLiteral("Rychlá") : QStringLiteral("Úplná"));
        if (addingType == 0)
            log << QStringLiteral("Typ generování implicitních záznamů : 0 - Negenerovat implicitní záznamy");
        else if (addingType == 1)
            log << QStringLiteral("Typ generování implicitních záznamů : 1 - Generovat všechny impicitní záznamy");
        else if (addingType == 2)
            log << QStringLiteral("Typ generování implicitních záznamů : 2 - Generovat jen implicitní záznamy určené "
                                  "pro upgrade");

        // 3. A replica, or the design master of replicas, is never restructured
        // (SQLite keeps the kind the replica dialogs give it).
        if (platform == dbpJet || platform == dbpSQLite) {
            const int replica = getJetReplicaType(*connection);
            if (replica == 2 || replica == 3)
                throw TGException(QStringLiteral("Aktuální databáze je replikou databáze.\r\nRepliku databáze nelze "
                                                 "restrukturalizovat!"));
            if (replica == 1)
                throw TGException(QStringLiteral("Aktuální databáze je řídícím vzorem pro repliky.\r\nŘídící vrzor "
                                                 "nelze restrukturalizovat!"));
        }

        // 4. The .sdf.
        const QString sdfPath = sdfFileName();
        TGConfigurationContainer sdf;
        sdf.loadFromFile(sdfPath);
        const QString fileID = sdfValue(
            [&] { return sdf.currentGetString(QStringLiteral("ApplicationID")); },
            QStringLiteral("V systémovém souboru aplikace nenalezen identifikátor aplikace.") + kNotRestructurable);
        // Keeps the database from being rebuilt to another application's definition. The
        // comparison is exact, so codes that differ only in case are refused.
        if (fileID != m_applicationID)
            throw TGException(QStringLiteral("Identifikátor aplikace v systémovém souboru: \"%1\" neodpovídá aktuální "
                                             "aplikaci.\r\nTento soubor je systémovým souborem aplikace s názvem: "
                                             "\"%2\".")
                                  .arg(sdfPath, sdf.currentGetStringDefault(QStringLiteral("ApplicationTitle"), QString())));
        const TDateTime newStamp = sdfValue(
            [&] { return sdf.currentGetDateTime(QStringLiteral("VersionTimeStamp")); },
            QStringLiteral("V systémovém souboru aplikace nenalezeno časové razítko verze definice databáze aplikace.")
                + kNotRestructurable);
        // The system tables are added to a copy, which leaves the container read from the file as
        // it was. This copy is also what gets stored later as the application's definition.
        TGConfigurationContainer newStructure;
        sdfContainer(sdf, QStringLiteral("DatabaseStructure"),
                     QStringLiteral("V systémovém souboru aplikace nenalezen kontejner s definicí struktury databáze.")
                         + kNotRestructurable)
            .currentCopyTo(newStructure, true);
        TSystemTables::addSystemTablesDefinition(newStructure);
        const TGConfigurationContainer &objects = sdfContainer(
            sdf, QStringLiteral("DBObjectList"),
            QStringLiteral("V systémovém souboru aplikace nenalezen kontejner se seznamem objektů databáze.")
                + kNotRestructurable);
        // The section is demanded only if it will be used: with addingType 0 an .sdf without
        // DefaultRecords is accepted, with 1 or 2 it stops the run here, before any change. The
        // descriptions below follow the same pattern.
        const TGConfigurationContainer *defaults =
            addingType > 0 ? &sdfContainer(sdf, QStringLiteral("DefaultRecords"),
                                           QStringLiteral("V systémovém souboru aplikace nenalezen kontejner s definicí "
                                                          "implicitních záznamů.")
                                               + kNotRestructurable)
                           : nullptr;
        const TGConfigurationContainer *descriptions =
            storeDescriptions ? &sdfContainer(sdf, kDescriptions,
                                              QStringLiteral("V systémovém souboru aplikace nenalezen kontejner s "
                                                             "uživatelskými popisy tabulek a sloupců.")
                                                  + kNotRestructurable)
                              : nullptr;

        // 5.
        ui.beginWait();
        started = true;
        // Taken after the questions and the checks of the .sdf, so the reported duration covers
        // the work alone.
        start = Now();

        // 6. SQLite takes Jet's compaction: before and after the rebuild.
        if (platform == dbpSQLite) {
            try {
                compactSQLiteDatabase(connection->parsedConnectionString().value(QStringLiteral("Data Source")), 10000);
            } catch (const TGException &e) {
                throw TGException(QStringLiteral("Při komprimaci a opravě databáze nastala chyba!") + CR + e.message());
            }
        }

        // 7. The creator and this application's stored definition.
        TDatabaseCreator creator(connection, m_applicationID, &ui);
        creator.onRebuildStep = rebuildHook;
        TGConfigurationContainer oldStructure, oldObjects;
        TDateTime oldStamp = 0;
        // A database that has no stored definition yet is no error. The old side is then empty
        // with stamp 0, which passes the version check below and counts as older than any cutoff
        // in the hooks.
        try {
            oldStamp = creator.loadDBStructureAndRefIntegrityFromDatabase(&oldStructure, &oldObjects);
        } catch (const std::exception &) {
            oldStructure.currentClear();
            oldObjects.currentClear();
            oldStamp = 0;
        }

        // 8. An older definition file is refused.
        if (oldStamp > newStamp)
            throw TGException(QStringLiteral("Databázi nelze restrukturalizovat.\r\nČasové razítko definice databáze v "
                                             "systémovém souboru aplikace je starší\r\nnež časové razítko verze struktury "
                                             "akt. databáze. Je potřeba nainstalovat novější\r\nverzi systémového souboru "
                                             "aplikace: \"%1\" !")
                                  .arg(sdfPath));

        // 9. The system tables' definition of databases from before it was stored.
        TGConfigurationContainer sysTables;
        // Where the old definition already knows the system tables, sysTables stays empty and the
        // separate dropping of their foreign keys is skipped later.
        if (!oldStructure.currentFindElement(SYS_DDEF)) {
            try {
                LoadPublicBlobContainer(connection, m_applicationID, kSysTablesStructure, sysTables);
            } catch (const std::exception &) {
                sysTables.currentClear();
            }
        }

        // 10. Every application's definitions merged.
        log << CR + QStringLiteral("Sloučení definic databází ostatních aplikací s původní definicí struktury databáze "
                                   "akt. aplikace.");
        // Several applications can share the database, so work on its tables has to know the
        // tables of all of them. The merged old side says what to drop and what to compare with,
        // the merged new side what to build. What gets stored at the end is the unmerged
        // newStructure, so that this application's entry does not absorb the others' tables.
        const auto mergedOld = creator.addDBStructuresFromOtherApplications(log, oldStructure, oldStamp);
        log << CR + QStringLiteral("Sloučení definic databází ostatních aplikací s novou definicí struktury databáze "
                                   "akt. aplikace.");
        const auto mergedNew = creator.addDBStructuresFromOtherApplications(log, newStructure, newStamp);
        const auto mergedOldObjects = creator.addDBObjectsFromOtherApplications(log, oldObjects, oldStamp);
        const auto mergedNewObjects = creator.addDBObjectsFromOtherApplications(log, objects, newStamp);
        // Names that the database would take as one are refused before anything changes.
        TDatabaseCreator::checkObjectNames(*mergedNew, platform);

        // 11. From here on the database changes.
        changesBegan = true;
        // A failure here is ignored: a database that has no table for the variables yet must still
        // be able to be generated. If the run fails later, the handler at the end tries to set the
        // flag again.
        try {
            SetPublicVarValue(connection, m_applicationID, kFlag, QStringLiteral("1"),
                              QStringLiteral("Uncomplete restructuring flag"));
        } catch (const std::exception &) {
        }
        // 12.
        if (platform == dbpInterBase) {
            // The steps that follow work on a freshly opened connection. Should the opening fail,
            // the handler at the end finds the connection closed and tries once more.
            connection->close();
            QThread::msleep(10);
            connection->open();
        }
        {
            // SQLite: the keys are not enforced while tables are rebuilt
            // (dropping a table would delete its details' rows).
            DBCreatorDetail::SQLiteForeignKeysOff keysOff(connection);

            // 13-16.
            doBeforeRestructuring(connection, creator, oldStamp, newStamp, *mergedOld, *mergedNew);
            // Database objects go first and foreign keys after them, since both can refer to
            // tables about to be rebuilt. They come back in the opposite order once the tables and
            // rows are ready: keys, then objects.
            creator.dropDatabaseObjects(*mergedOldObjects);
            creator.dropAllForeignKeys(*mergedOld);
            if (sysTables.currentGetCountOfElements() > 0)
                creator.dropAllForeignKeys(sysTables);
            // The rows of a rebuild that was interrupted come back first.
            creator.recoverInterruptedRebuilds(*mergedNew, mergedOld.get(), log);
            doBeforeTablesRestructured(connection, creator, oldStamp, newStamp, *mergedOld, *mergedNew);

            // 17. The tables.
            creator.createDatabase(*mergedNew, true, &result.changedTables, mergedOld.get(), quick);

            // 18. Default records.
            if (addingType > 0)
                creator.addDefaultRecordsFromCCFFile(defaults, *mergedNew, result.overwrittenRecords, addingType);
            // Refused records do not stop the run. They are carried in the result, so the caller
            // and the log learn of them although the restructuring itself is completed.
            result.refusedRecords = creator.refusedDefaultRecords();

            // 19-22.
            if (storeDefinition)
                creator.storeDBStructureAndRefIntegrityToDatabase(&newStructure, nullptr, newStamp);
            DeletePublicBlobVar(connection, m_applicationID, kSysTablesStructure);
            if (descriptions)
                StorePublicBlobContainer(connection, m_applicationID, kDescriptions, *descriptions, QString());
            doAfterDefaultRecords(connection, creator, oldStamp, newStamp, *mergedOld, *mergedNew);

            // 23-26.
            creator.createAllForeignKeys(*mergedNew);
            // The list of objects is stored by a second call, with a null structure, only after
            // the objects were really created. If creation fails, the database does not claim
            // objects that it lacks.
            creator.createDatabaseObjects(*mergedNewObjects);
            if (storeDefinition)
                creator.storeDBStructureAndRefIntegrityToDatabase(nullptr, &objects, newStamp);
            doAfterRestructuring(connection, creator, oldStamp, newStamp, *mergedOld, *mergedNew);
        }

        // 27.
        DeletePublicVar(connection, m_applicationID, kFlag);
        m_restructuringUncompleted = -1;

        // 28.
        if (platform == dbpSQLite)
            compactSQLiteDatabase(connection->parsedConnectionString().value(QStringLiteral("Data Source")), 10000);

        // 29-30.
        log << summary(addingType, result.changedTables, result.overwrittenRecords, result.refusedRecords, start, Now());
        DB_AddRecordToLog(connection, m_applicationID, userName, kRestructuring, kSystem, log.join(QStringLiteral("\r\n")));
        refreshJetCache(*connection);
        ui.endWait();
        started = false;
    } catch (const std::exception &failure) {
        const QString message = QString::fromUtf8(failure.what());
        // Without this test a run refused during the checks would report a duration counted from a
        // zero start and end a wait that never began.
        if (started) {
            log << summary(addingType, result.changedTables, result.overwrittenRecords, result.refusedRecords, start,
                           Now());
            ui.endWait();
        }
        // Both the flag and the log record need an open connection, and the reconnection for
        // InterBase may have left it closed.
        if (!connection->connected())
            try {
                connection->open();
            } catch (const std::exception &) {
            }
        // Only a run that changed something leaves the database marked unfinished.
        if (changesBegan)
            try {
                // Set once more because the first attempt may have failed before the system tables
                // existed, or the flag may already have been deleted when a late step failed.
                SetPublicVarValue(connection, m_applicationID, kFlag, QStringLiteral("1"),
                                  QStringLiteral("Uncomplete restructuring flag"));
            } catch (const std::exception &) {
            }
        m_restructuringUncompleted = -1;
        log << CR + message;
        DB_AddRecordToLog(connection, m_applicationID, userName, QStringLiteral("Chyba při restrukturalizaci databáze"),
                          kSystem, log.join(QStringLiteral("\r\n")));
        // Passes on the original exception with its type intact. The inner handlers above have
        // finished by now, so it is again the one being handled.
        throw;
    }

    // 31. The changes, shown.
    QStringList shown;
    const QString line80(80, u'-');
    if (addingType != 1 && !result.changedTables.isEmpty())
        shown << QStringLiteral("Seznam změněných tabulek") << line80 << result.changedTables << line80
              << QStringLiteral("Celkový počet změněných tabulek: %1").arg(result.changedTables.size())
              << QStringLiteral("Zkontrolujte nastavení práv uživatelů na tyto tabulky!") << QStringLiteral("\r\r");
    if (addingType != 1 && !result.overwrittenRecords.isEmpty())
        shown << QStringLiteral("Přepsané implicitní záznamy") << line80 << result.overwrittenRecords;
    // Refused records are shown after every run, the first included.
    if (!result.refusedRecords.isEmpty())
        shown << QStringLiteral("Odmítnuté implicitní záznamy (restrukturalizace skončila s chybami)") << line80
              << result.refusedRecords;
    // With nothing to report, no window appears.
    if (!shown.isEmpty())
        ui.showChanges(QStringLiteral("Změny v databázi"), shown);
    return result;
}
