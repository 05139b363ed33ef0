/*
 * Ties a run of the program to one database: picks it, connects, builds or upgrades its tables and
 * hands the firm's data to reports and scripts. The pick comes from the /ML: switch and the user's
 * database list, or else from the installation's configuration, and the overridden path and
 * connection string getters apply it. create() runs the base start, then checks the version of a
 * connected database or makes a first one. connectToDatabase() keeps a fixed order: provider,
 * connection, generation, login, connection row, firm. Member flags remember what was already
 * asked or reported in this run.
 */
#include "TQORAbstractDataModule.h"

#include "ConnectionRows.h"
#include "DBMaintenance.h"
#include "DatabaseListFile.h"
#include "DBSecurity.h"
#include "GStrUtil.h"
#include "MessageRequests.h"
#include "ProgramLayout.h"
#include "ProgramSwitches.h"
#include "PublicVariables.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDBStructure.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

TQORAbstractDataModule *QORAbstractDataModule = nullptr;

namespace {

// Also the value assumed when the configuration names no provider. Comparisons with a configured
// provider ignore case, so "sqlite" there means the same.
const QString kSQLite = QStringLiteral("SQLite");
// The part of the application configuration that held the database list
// before it moved to the user's own file.
const QString kDatabaseList = QStringLiteral("DatabaseList");
const QString kListOfDatabases = QStringLiteral("ListOfDatabases");
const QString kSelectedDatabase = QStringLiteral("selectedDatabase");
// The entry of the database the program made at its first start.
const QString kProgramDatabase = QStringLiteral("Výchozí databáze");

// The date follows the user's locale, while the time is always written with 24 hours and seconds,
// for example 07:05:09.
QString moduleTimeText(const QDateTime &moment)
{
    const QLocale locale;
    return locale.toString(moment.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + moment.time().toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TQORAbstractDataModule::TQORAbstractDataModule(QObject *owner) : TAbstractDataModule(owner)
{
    // Before the start: the selector that /ML: opens during the connection
    // hands its choice to this module (a module already there stays it).
    if (!QORAbstractDataModule)
        QORAbstractDataModule = this;
}

TQORAbstractDataModule::~TQORAbstractDataModule()
{
    // The base's destructor could no longer reach this class's disconnection.
    try {
        // In a destructor the virtual call reaches this class's disconnectFromDatabase, not an
        // override in a derived class. The security object is tested first because the
        // disconnection belongs to a session that has one. A TGException must not leave the
        // destructor, since that would end the program, so it is dropped below.
        if (!inLibrary() && connection().connected() && security())
            disconnectFromDatabase(true);
    } catch (const TGException &) {
    }
    // Another module may hold the global pointer; only the one it points to may clear it.
    if (QORAbstractDataModule == this)
        QORAbstractDataModule = nullptr;
}

QString TQORAbstractDataModule::commonFooterText()
{
    return QStringLiteral("Zpracováno systémem Kvorix, Torven");
}

// --- the installation's database and the list of databases

QString TQORAbstractDataModule::databaseProvider() const
{
    // The lookup is read-only: a missing "Database" part is not created, and an element of that
    // name that is no container counts as missing.
    const TGConfigurationContainer *database = configuration().currentFindElement(QStringLiteral("Database"));
    const QString provider = database && database->isContainer()
        ? database->currentGetStringDefault(QStringLiteral("Provider"), kSQLite).trimmed()
        : kSQLite;
    // A provider of blanks only is empty after the trimming and also falls back to SQLite.
    return provider.isEmpty() ? kSQLite : provider;
}

void TQORAbstractDataModule::setDatabaseProvider(const QString &provider)
{
    configuration().currentChildContainer(QStringLiteral("Database"), true)
        ->currentSetStringDefault(QStringLiteral("Provider"), provider, kSQLite);
}

// The entry's own connection string decides, not the installation's provider. An entry with
// "Provider=Firebird" gives "Firebird"; one that names no provider, or whose driver is Qt's
// QSQLITE, gives "SQLite". Without a usable /ML: name the installation's provider is returned.
QString TQORAbstractDataModule::providerInUse()
{
    QString name;
    if (!getSelectedDatabaseFromCommandLine(name))
        return databaseProvider();
    const TGConfigurationContainer *entry = listedDatabase(name);
    const TConnectionString text(readConnectionStringOf(entry));
    if (!text.provider().isEmpty() && text.driverName() != QLatin1String("QSQLITE"))
        return text.provider();
    return kSQLite;
}

// The driver name decides the branch, so any provider text that maps to QSQLITE is stored under
// the one name "SQLite". For a file only the "Data Source" part is kept, as the path; the other
// parts of the string are dropped. The caller saves the configuration afterwards, as
// editConnectionString does.
void TQORAbstractDataModule::useConnectionString(const QString &connectionString)
{
    const TConnectionString text(connectionString);
    if (text.driverName() == QLatin1String("QSQLITE")) {
        setDatabaseProvider(kSQLite);
        setMDBDatabasePath(text.value(QStringLiteral("Data Source")));
    } else {
        setDatabaseProvider(text.provider());
        setConnectionString(connectionString);
    }
}

QString TQORAbstractDataModule::installationConnectionString()
{
    // The base class getters are called by their qualified names on purpose: this class's
    // overrides would answer with the entry chosen by /ML:, and the dialog would then edit the
    // wrong database.
    if (databaseProvider().compare(kSQLite, Qt::CaseInsensitive) != 0)
        return TAbstractDataModule::getConnectionString();
    const QString path = TAbstractDataModule::getMDBDatabasePath();
    return path.isEmpty() ? QString() : sqliteConnectionString(path);
}

// Returns true only when the connection was really changed and stored. A missing dialog, a
// cancelled one and an unchanged string all give false, and in those cases nothing is written.
bool TQORAbstractDataModule::editConnectionString()
{
    if (!dataModuleDialogs().connectionStringEditor) {
        ErrorMsg(QStringLiteral("Tato funkce není v této instalaci programu k dispozici."));
        return false;
    }
    // The old string is kept to be compared with the edited one, so that confirming the dialog
    // without a change does not touch the configuration.
    const QString old = installationConnectionString();
    const std::optional<QString> edited = dataModuleDialogs().connectionStringEditor(old);
    if (!edited || *edited == old)
        return false;
    useConnectionString(*edited);
    saveApplicationCCF(false, false, false);
    return true;
}

// Loads the list at the first call and returns the same container afterwards, so changes made
// through the reference stay in memory until saveDatabaseList writes them. The container
// "ListOfDatabases" exists in whatever is returned, even after a failed load.
TGConfigurationContainer &TQORAbstractDataModule::databaseList()
{
    if (!m_databaseList) {
        m_databaseList = TGConfigurationContainer::Create();
        const DatabaseListFile::TLoadProblem problem =
            DatabaseListFile::load(*m_databaseList, configuration(), kDatabaseList);
        if (problem.damaged()) {
            // An empty keptAs means that the damaged file could not be put aside and is still in
            // its place. saveDatabaseList uses this flag to ask before writing over it.
            m_unreadListInPlace = problem.keptAs.isEmpty();
            WarnInfoMsg(QStringLiteral("Seznam databází \"%1\" nelze načíst, program pracuje s prázdným seznamem.\r%2\r")
                            .arg(DatabaseListFile::fileName(), problem.reason)
                        + (m_unreadListInPlace
                               ? QStringLiteral("Soubor zůstává beze změny; bez Vašeho souhlasu nebude přepsán.")
                               : QStringLiteral("Původní soubor byl uschován jako \"%1\".").arg(problem.keptAs)));
        }
        // Must be worked out before the next step creates "ListOfDatabases": after that a list
        // never written could no longer be told from an empty one. A damaged list does not count
        // as never written.
        m_listNeverWritten = !problem.damaged() && !m_databaseList->currentFindElement(kListOfDatabases);
    }
    m_databaseList->currentChildContainer(kListOfDatabases, true);
    return *m_databaseList;
}

// Gives the entry both the path and the scrambled connection string, because readers of the list
// ask for either. Nothing is added when no path is configured or the file is not on the disk, so
// the selector does not offer a database that is gone.
void TQORAbstractDataModule::listProgramDatabase(TGConfigurationContainer &databases)
{
    const QString file = TAbstractDataModule::getMDBDatabasePath();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    TGConfigurationContainer *entry = databases.currentChildContainer(kProgramDatabase, true);
    entry->currentSetBinaryObject(QStringLiteral("ConnectionStr"), ScrambleStr(sqliteConnectionString(file)), true);
    entry->currentSetStringDefault(QStringLiteral("MDBDatabasePath"), file, QString());
    entry->currentSetDateTime(QStringLiteral("creationDateTime"), qDateTimeToDateTime(QDateTime::currentDateTime()), true);
}

// The user is asked at most once. After a yes m_overwriteUnreadList stays set and later saves go
// straight on; after a no m_listSaveRefused makes every later call return false without a message.
// A failed write shows the error and also gives false, so callers need not report it again.
bool TQORAbstractDataModule::saveDatabaseList()
{
    if (m_unreadListInPlace && !m_overwriteUnreadList) {
        m_overwriteUnreadList =
            QuestMsg(QStringLiteral("Seznam databází \"%1\" se nepodařilo načíst.\rPřejete si jej přepsat seznamem, "
                                    "který je v programu?")
                         .arg(DatabaseListFile::fileName()),
                     false);
        if (!m_overwriteUnreadList) {
            // Asked once: the file stays as it is for the rest of the run.
            m_unreadListInPlace = false;
            m_listSaveRefused = true;
        }
    }
    if (m_listSaveRefused)
        return false;
    try {
        DatabaseListFile::save(databaseList());
        return true;
    } catch (const TGException &e) {
        ErrorMsg(QStringLiteral("Chyba při uložení seznamu databází: \"%1\" !\r").arg(DatabaseListFile::fileName())
                 + e.message());
        return false;
    }
}

// Collects the stored strings, the installation's first and then the list's in their order, and
// returns the first that means the same database. Being static, it needs no module and reads the
// list's file itself into a temporary container, so changes not yet saved in databaseList() are
// not seen.
QString TQORAbstractDataModule::withStoredPassword(const QString &connectionString)
{
    const TConnectionString wanted(connectionString);
    // The provider is compared without regard to case, the data source and the user exactly, apart
    // from blanks around them. So "firebird" matches "Firebird", but user "sysdba" does not match
    // "SYSDBA".
    const auto same = [&](const QString &stored) {
        const TConnectionString candidate(stored);
        if (candidate.provider().trimmed().compare(wanted.provider().trimmed(), Qt::CaseInsensitive) != 0)
            return false;
        for (const char *key : {"Data Source", "User ID"})
            if (candidate.value(QLatin1String(key)).trimmed() != wanted.value(QLatin1String(key)).trimmed())
                return false;
        return true;
    };
    QStringList stored{readConnectionStringOf(getConfigurationContainer().findContext(QStringLiteral("\\Database")))};
    try {
        // A missing file is normal, for instance before the list is first saved, and simply leaves
        // the installation's string as the only candidate.
        if (QFileInfo::exists(DatabaseListFile::fileName())) {
            TGConfigurationContainer list;
            list.loadFromFile(DatabaseListFile::fileName());
            if (const TGConfigurationContainer *entries = list.findContext(kListOfDatabases))
                for (int i = 0; i < entries->currentGetCountOfElements(); ++i)
                    stored << readConnectionStringOf(entries->currentGetElement(i));
        }
    } catch (const TGException &) {
        // An unreadable list keeps nothing to be found.
    }
    // Elements without a connection string were collected too and are skipped here, since an empty
    // text could be returned in place of the given one.
    for (const QString &candidate : std::as_const(stored))
        if (!candidate.isEmpty() && same(candidate))
            return candidate;
    return connectionString;
}

// Changes only the list in memory; saveDatabaseList has to follow for the name to last.
void TQORAbstractDataModule::setSelectedDatabaseName(const QString &name)
{
    databaseList().currentSetStringDefault(kSelectedDatabase, name, QString());
}

// The outer container is created when missing, the entry itself is not: an unknown name gives
// null, which getSelectedDatabaseFromCommandLine uses as its test for a listed database.
TGConfigurationContainer *TQORAbstractDataModule::listedDatabase(const QString &name)
{
    return databaseList().currentChildContainer(kListOfDatabases, true)->currentChildContainer(name, false);
}

// Leaves name untouched unless it returns true, so callers may rely on it only then. True also
// means that listedDatabase(name) has just found the entry, which is why the getters below use it
// without a further test.
bool TQORAbstractDataModule::getSelectedDatabaseFromCommandLine(QString &name)
{
    const std::optional<QString> value =
        ProgramSwitches::firstValue(ProgramSwitches::arguments(), QStringLiteral("ML:"));
    // No switch at all and /ML: with nothing after it are no error here; the second case belongs
    // to selectDatabaseFromCommandLine.
    if (!value || value->trimmed().isEmpty())
        return false;
    if (!listedDatabase(value->trimmed())) {
        // One connection asks for the name several times, for the provider, the path and the
        // string. Without this flag a misspelt name would bring up the same message each time.
        if (m_commandLineErrorShown)
            return false;
        m_commandLineErrorShown = true;
        ErrorMsg(QStringLiteral("Parametr \"ML:\" programu označuje databázi: \"%1\", která v seznamu databází "
                                "není!")
                     .arg(value->trimmed()));
        return false;
    }
    name = value->trimmed();
    return true;
}

void TQORAbstractDataModule::selectDatabaseFromCommandLine()
{
    const std::optional<QString> value =
        ProgramSwitches::firstValue(ProgramSwitches::arguments(), QStringLiteral("ML:"));
    // An absent switch gives no value and an empty switch gives an empty one; only the latter
    // opens the selector. Its result is not used, so a cancelled selector lets the connection go
    // on with the database set before.
    if (value && value->trimmed().isEmpty())
        showDatabaseSelector();
}

// A valid /ML: name wins over the stored one for this run and is not written to the list.
QString TQORAbstractDataModule::getSelectedDatabase()
{
    QString name;
    if (getSelectedDatabaseFromCommandLine(name))
        return name;
    return databaseList().currentGetStringDefault(kSelectedDatabase, QString());
}

QString TQORAbstractDataModule::getMDBDatabasePath()
{
    QString name;
    if (getSelectedDatabaseFromCommandLine(name))
        return readDatabasePathOf(listedDatabase(name));
    return TAbstractDataModule::getMDBDatabasePath();
}

QString TQORAbstractDataModule::getConnectionString()
{
    QString name;
    if (getSelectedDatabaseFromCommandLine(name))
        return readConnectionStringOf(listedDatabase(name));
    return TAbstractDataModule::getConnectionString();
}

bool TQORAbstractDataModule::showDatabaseSelector()
{
    if (!dataModuleDialogs().databaseSelector) {
        ErrorMsg(QStringLiteral("Tato funkce není v této instalaci programu k dispozici."));
        return false;
    }
    // Has to come before m_listNeverWritten is read, because the first load of the list is what
    // sets that flag.
    TGConfigurationContainer &list = databaseList();
    // The exchange clears the flag, so the entry is offered once; if the user deletes it in the
    // dialog, it does not come back at the next opening.
    if (std::exchange(m_listNeverWritten, false))
        listProgramDatabase(*list.currentChildContainer(kListOfDatabases, true));
    // The last argument tells the dialog whether the installation itself runs on SQLite, which can
    // differ from the database in use under /ML:.
    const bool ok = dataModuleDialogs().databaseSelector(list, true, databaseProvider().compare(kSQLite, Qt::CaseInsensitive) == 0);
    // Both saves run whatever the dialog returned, so edits made to the list before a cancel are
    // kept as well.
    saveDatabaseList();
    saveApplicationCCF(false, false, false);
    return ok;
}

// --- the start

TStartResult TQORAbstractDataModule::create()
{
    // The connection attempt belongs to the inherited start; everything below only reacts to its
    // outcome. The returned pair is the wish to end the program and its exit code.
    const TStartResult inherited = TAbstractDataModule::create();
    QORAbstractDataModule = this;
    if (inherited.terminate)
        return inherited;
    // With /NCD neither the version check nor the first start runs, and the inherited result
    // stands.
    if (ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("NCD")))
        return inherited;
    if (connection().connected()) {
        // False comes only from an error during the check. A user who declines the upgrade still
        // gets true and works on with the old structure.
        if (!checkDatabaseVersion())
            return {true, 0};
    } else if (isFileMode() && getMDBDatabasePath().isEmpty()) {
        try {
            // False means that the user gave up choosing a file or that the login ended with 1;
            // the program then ends with code 0, while an exception ends it with code 1. When a
            // path is configured but the connection failed, neither branch applies and the start
            // goes on unconnected.
            if (!createDatabaseOnFirstStart())
                return {true, 0};
        } catch (const TGException &e) {
            // A database that could not be made ends the start.
            if (dataModuleDialogs().exceptionDisplay)
                dataModuleDialogs().exceptionDisplay(e);
            return {true, 1};
        }
    }
    return inherited;
}

// Returns 2 when connected and 0 when there is no database or the connection or generation failed.
// Any other value comes unchanged from the base class or the login, and createDatabaseOnFirstStart
// treats 1 as the end of the start.
int TQORAbstractDataModule::connectToDatabase(bool login, bool allowCommandLine)
{
    // Cleared first so that the flag speaks of this call alone, even if it returns early.
    m_generatedOnConnect = false;
    connection().close();
    // The selector of an empty /ML: may choose a database of another platform:
    // the provider is known only after it.
    if (allowCommandLine)
        selectDatabaseFromCommandLine();
    connection().setConnectionString(QStringLiteral("Provider=") + providerInUse());
    // No message here: create() recognises the same state and offers to make the first database.
    if (isFileMode() && getMDBDatabasePath().isEmpty())
        return 0;
    // The login is held back with false even when the caller wants it, because an empty database
    // has no user table to log in against until generateDatabase has run.
    int result = TAbstractDataModule::connectToDatabase(false, allowCommandLine);
    if (result != 2)
        return result;
    if (!ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("NCD")) && databaseIsEmpty()) {
        try {
            generateDatabase();
            m_generatedOnConnect = true;
        } catch (const TGException &e) {
            ErrorMsg(QStringLiteral("Chyba připojení k databázi!\r") + e.message());
            // Closed so that callers that test connected() do not go on with a half-built
            // database.
            connection().close();
            return 0;
        }
    }
    // Without a login the assignment is not reached and result stays 2. The row and the firm below
    // are therefore handled only after a wanted login has succeeded.
    if (login && (result = logInToDatabase(allowCommandLine)) != 2)
        return result;
    registerConnection();
    m_processedFirm.loadFromDatabase(&connection(), getApplicationID());
    return 2;
}

void TQORAbstractDataModule::disconnectFromDatabase(bool storeUserSettings)
{
    // The row must go while the connection is still open, so this comes before the inherited
    // disconnection.
    unregisterConnection();
    TAbstractDataModule::disconnectFromDatabase(storeUserSettings);
}

// Skipped while no structure is loaded. An error is swallowed so that a missing row never stops
// the user from working.
void TQORAbstractDataModule::registerConnection()
{
    if (!structure()->isLoaded())
        return;
    try {
        ConnectionRows::registerOwn(connection(), getApplicationID());
    } catch (const TGException &) {
    }
}

void TQORAbstractDataModule::unregisterConnection()
{
    if (!structure()->isLoaded())
        return;
    try {
        ConnectionRows::unregisterOwn(connection(), getApplicationID());
    } catch (const TGException &) {
    }
}

bool TQORAbstractDataModule::databaseIsEmpty()
{
    // Without a generation done again no user could log in to a half-made one.
    try {
        const QStringList tables = connection().tableNames();
        return tables.isEmpty() || structure()->generationBrokeOff(&connection(), tables);
    } catch (const TGException &) {
        // Tables that cannot be listed count as present: a database in an unclear state must not
        // be generated over.
        return false;
    }
}

// The order matters. The tables must exist before reports and scripts can be stored in them, and
// the structure and security settings are read back last, so that the login that follows works
// with what was just written.
void TQORAbstractDataModule::generateDatabase()
{
    const QString user = security()->userName();
    structure()->resetRestructuringState();
    structure()->restructureDatabase(&connection(), user, 1, true, true, false);
    structure()->restoreReportsAndScripts(&connection(), user, false);
    structure()->loadFromDatabase();
    security()->loadSecuritySettingsFromDatabase();
}

bool TQORAbstractDataModule::createDatabaseOnFirstStart()
{
    const QString proposed = programLayout().defaultDatabaseFile();
    QString file = proposed;
    if (!QuestMsg(QStringLiteral("Toto je první start aplikace. Implicitní název souboru pro vytvoření databáze je:\r\n"
                                 "\"%1\", přejete si vygenerovat databázi do tohoto cílového souboru?")
                      .arg(proposed),
                  true)) {
        // Declining the proposed file leads to the file dialog; without such a dialog, or when it
        // is cancelled, the start is given up.
        if (!dataModuleDialogs().databaseFile)
            return false;
        const std::optional<QString> chosen = dataModuleDialogs().databaseFile(proposed, true);
        if (!chosen)
            return false;
        file = QFileInfo(*chosen).absoluteFilePath();
        // Only a name without any suffix is extended: "firma" becomes "firma.db", while
        // "firma.dat" stays as it is.
        if (QFileInfo(file).suffix().isEmpty())
            file += QStringLiteral(".db");
    }
    bool created = false;
    // An existing file is never created again; it is taken over, and the question below decides
    // whether its tables are rebuilt.
    if (!QFileInfo::exists(file)) {
        makeUserFolder(QFileInfo(file).absolutePath());
        createMDBDatabase(file, getDatabasePassword(), !getDatabasePassword().isEmpty());
        created = true;
    }
    createMDWFile(file);
    // The path must be set before connectToDatabase, which returns 0 at once in file mode while
    // the path is empty.
    setMDBDatabasePath(file);
    saveApplicationCCF(false, false, false);
    // From here on the variable means that the tables are to be generated: set for a new file, or
    // by the user's consent for an existing one.
    if (!created)
        created = QuestMsg(QStringLiteral("Byla zvolena již existující databáze: \"%1\",\r\n má se přesto provést "
                                          "přegenerování databáze?")
                               .arg(file),
                           false);
    // A new file is empty and gets its tables as it is connected; an existing
    // one is built anew only when the user asked for it.
    if (created && connectToDatabase(false, false) == 2 && !m_generatedOnConnect)
        generateDatabase();
    // The connection above ran without a login and only served the generation; this one connects
    // again and logs in. Both ignore the command line.
    const int result = connectToDatabase(true, false);
    if (result == 0) {
        ErrorMsg(QStringLiteral("Chyba připojení k databázi: %1 !").arg(file));
        security()->logOut();
    }
    // Only 1 ends the start. After a failed connection, result 0, the error has been shown and the
    // program goes on without a database.
    return result != 1;
}

// Two separate checks: the table structure against the shipped definition, then the reports and
// scripts. Declining or cancelling the first returns at once, so the second is not offered for a
// database whose structure is old.
bool TQORAbstractDataModule::checkDatabaseVersion()
{
    try {
        const TDateTime shipped = TDBStructure::getSDFVersionTimeStamp();
        const TDateTime stored = structure()->databaseVersionTimeStamp();
        bool upgraded = false;
        // A zero stamp on either side means there is nothing to compare, so no upgrade is offered;
        // equal stamps or a newer database pass too.
        if (shipped != 0 && stored != 0 && shipped > stored) {
            if (!QuestMsg(QStringLiteral("Verze struktury akt. databáze (%1) je starší než požaduje nainstalovaná "
                                         "aplikace.\r\nPravděpodobně byla nainstalována novější verze aplikace.\r\n\r\n"
                                         "Přejete si aktuální databázi restrukturalizovat?")
                              .arg(moduleTimeText(dateTimeToQDateTime(stored))),
                          false))
                return true;
            structure()->resetRestructuringState();
            if (structure()->restructureDatabase(&connection(), security()->userName(), 2, true, true, true).cancelled)
                return true;
            // The structure in memory still describes the old tables and is read again before
            // doAfterDatabaseUpgrade, which derived classes may fill in.
            structure()->loadFromDatabase();
            doAfterDatabaseUpgrade();
            upgraded = true;
        }
        const TDateTime reports = TDBStructure::getRDFVersionTimeStamp();
        // Unlike above, a stored stamp of zero is not excluded, so a database without one counts
        // as older than any shipped definition.
        if (reports != 0 && reports > structure()->reportsVersionTimeStamp()) {
            // The user has already agreed to the upgrade and is not asked again; without an
            // upgrade the renewal needs its own consent.
            if (upgraded)
                structure()->restoreReportsAndScripts(&connection(), security()->userName(), false);
            else if (structure()->isLoaded()
                     && QuestMsg(QStringLiteral("Verze definice sestav a skriptů je starší než požaduje nainstalovaná "
                                                "aplikace.\r\nPravděpodobně byla nainstalována novější definice sestav a "
                                                "skriptů.\r\n\r\nPřejete si obnovit aktuální definici sestav a skriptů?"),
                                 false))
                structure()->restoreReportsAndScripts(&connection(), security()->userName(), true);
        }
        if (upgraded)
            showVersionChangeLog();
        return true;
    } catch (const TGException &e) {
        if (dataModuleDialogs().exceptionDisplay)
            dataModuleDialogs().exceptionDisplay(e);
        return false;
    }
}

void TQORAbstractDataModule::showVersionChangeLog()
{
    QFile file(programLayout().shippedFile(QStringLiteral(".VER")));
    // The change log is optional: a missing file, an unreadable one or a missing viewer ends this
    // quietly.
    if (!file.exists() || !file.open(QIODevice::ReadOnly) || !dataModuleDialogs().stringListViewer)
        return;
    // "\r\n" stands first in the pattern so that it counts as one line break, not two.
    // "a\r\nb\r\n" splits into "a", "b" and an empty last piece, which the next step removes;
    // empty lines inside the text are kept.
    QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    dataModuleDialogs().stringListViewer(QStringLiteral("Soubor změn v jednotlivých verzích aplikace"), lines);
}

// --- the firm and the family's dialogs

void TQORAbstractDataModule::setFirmVariables(TGConfigurationContainer &container)
{
    // The table pairs each variable name with a pointer to the firm's field, so the texts are read
    // at the time of the call. A later change of the firm reaches a container only when it is
    // filled again.
    const TProcessedFirm &f = m_processedFirm;
    const std::pair<const char *, const QString *> texts[] = {
        {"COMPANY_NAME1", &f.nazev1},     {"COMPANY_NAME2", &f.nazev2},       {"COMPANY_STREET", &f.ulice},
        {"COMPANY_TOWN", &f.mesto},       {"COMPANY_ZIP", &f.psc},            {"COMPANY_REG", &f.registraceUSoudu},
        {"COMPANY_PHONE", &f.telefon},    {"COMPANY_FAX", &f.fax},            {"COMPANY_EMAIL", &f.eMail},
        {"COMPANY_WWW", &f.www},          {"COMPANY_CONTACT", &f.kontaktniOsoba}, {"COMPANY_ICO", &f.ico},
        {"COMPANY_DIC", &f.dic},
    };
    for (const auto &[name, text] : texts)
        container.currentSetString(QString::fromLatin1(name), *text, true);
}

void TQORAbstractDataModule::setScriptVariables(TGConfigurationContainer &container)
{
    TAbstractDataModule::setScriptVariables(container);
    setFirmVariables(container);
}

void TQORAbstractDataModule::setReportVariables(TGConfigurationContainer &container)
{
    TAbstractDataModule::setReportVariables(container);
    setFirmVariables(container);
    // A number takes the place of the picture; companyLogoOfHandle turns it back into the logo.
    container.currentSetInteger(QStringLiteral("COMPANY_LOGO_POINTER"), kCompanyLogoHandle, true);
    container.currentSetString(QStringLiteral("COMMON_FOOTER_TEXT"), commonFooterText(), true);
}

void TQORAbstractDataModule::showProcessedFirmDialog()
{
    if (!dataModuleDialogs().processedFirmDialog) {
        ErrorMsg(QStringLiteral("Tato funkce není v této instalaci programu k dispozici."));
        return;
    }
    // Errors of the dialog end here as a message and do not reach the caller.
    try {
        dataModuleDialogs().processedFirmDialog(m_processedFirm);
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
}

void TQORAbstractDataModule::showBackupDialog()
{
    showMaintenanceDialog(TDataModuleDialogs::Maintenance::Backup, QStringLiteral("BackupSetting"));
}

bool TQORAbstractDataModule::showRestoreDialog()
{
    return showMaintenanceDialog(TDataModuleDialogs::Maintenance::Restore, QStringLiteral("RestoreSetting"));
}

// Null for any other handle and while no module exists. The picture stays owned by the module, so
// the pointer must not be deleted or kept beyond the module's life.
const TGPicture *companyLogoOfHandle(qint32 handle)
{
    return handle == kCompanyLogoHandle && QORAbstractDataModule ? &QORAbstractDataModule->processedFirm().logo
                                                                 : nullptr;
}
