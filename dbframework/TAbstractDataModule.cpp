/*
 * Carries a program around one database connection: it keeps the configuration, checks and opens
 * the database, loads its structure and security, logs the user in, records changes and closes. A
 * program starts through create, which goes by createObjects and connectToDatabase to
 * logInToDatabase; a library starts through createInLibrary, on a container the host filled with
 * prepareContainerForLibrary. Application ID, library flag and configuration live outside the
 * object and are shared by all modules. Dialogs come from a table of functions that may be empty,
 * so each is tested before it is called.
 */
#include "TAbstractDataModule.h"

#include "AnsiCodePage.h"
#include "DBLog.h"
#include "DBLogDataSetManager.h"
#include "DBMaintenance.h"
#include "DBPlatform.h"
#include "DBSecurity.h"
#include "DBUtils.h"
#include "DisplayedUserName.h"
#include "EventLog.h"
#include "GStrUtil.h"
#include "MessageRequests.h"
#include "ProgramLayout.h"
#include "ProgramSwitches.h"
#include "SQLiteFileState.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDBStructure.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TerminationSignal.h"
#include "UserAndComputerName.h"
#include "WaitCursor.h"
#include "WholeSaveFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

// Points to the module whose createObjects ran last; it owns nothing, and the module's destructor
// clears it.
TAbstractDataModule *AbstractDataModule = nullptr;

namespace {

QString g_applicationID;
// Made at the first request by getConfigurationContainer, and passed over while a handed container
// is set.
std::unique_ptr<TGConfigurationContainer> g_configuration;
// The container handed to a module made in a library (not owned).
TGConfigurationContainer *g_handedConfiguration = nullptr;
// Decides which of the two starts is allowed: create throws when it is true, createInLibrary when
// it is false.
bool g_insideLibrary = false;

// These names are keys in the saved configuration file, so changing one would leave the values
// already stored under it unread.
const QString kDatabase = QStringLiteral("Database");
const QString kUserSettings = QStringLiteral("UserSettings");
// Holds what is valid for one run, such as the open counts and the data for a library;
// loadApplicationCCF drops it after reading.
const QString kTemp = QStringLiteral("Temp");
const QString kModuleLoginCategory = QStringLiteral("Přihlášení/odh. uživatele");
// How long the start looks for damaged pages of a database file at most.
constexpr std::chrono::seconds kDamageCheckBound{5};

// The key of a data set's open count.
QString referenceName(const TDataSet &dataSet)
{
    // The name alone may repeat, so the low 32 bits of the address follow as eight hexadecimal
    // digits: a data set "qry" at 0x7F001234ABCD gets the key qry_1234ABCD.
    return dataSet.objectName() + QLatin1Char('_')
        + QStringLiteral("%1").arg(quintptr(&dataSet) & 0xFFFFFFFFu, 8, 16, QLatin1Char('0')).toUpper();
}

TGConfigurationContainer &openReferences()
{
    // The counts sit under Temp in the shared configuration, so all modules using that container
    // count together, and both levels are created when absent.
    return *TAbstractDataModule::getConfigurationContainer()
                .currentChildContainer(kTemp, true)
                ->currentChildContainer(QStringLiteral("openReferences"), true);
}

QString lookupError(const TField &field, const TDataSet &dataSet)
{
    return QStringLiteral("Lookup pole: \"%1\" v DataSet komponentě: \"%2\", nemá nastavenou vlastnost LookupDataSet!")
        .arg(field.fieldName(), dataSet.objectName());
}

} // namespace

// --- the dialogs of the administration

TDataModuleDialogs &dataModuleDialogs()
{
    // Built at the first call and then shared. Only the display of exceptions has a default here;
    // a dialog the program does not set makes the functions that need it call notAvailable and
    // return false.
    static TDataModuleDialogs dialogs = [] {
        TDataModuleDialogs d;
        d.exceptionDisplay = [](const TGException &e) { FailureMsg(e); };
        return d;
    }();
    return dialogs;
}

namespace {

void notAvailable()
{
    ErrorMsg(QStringLiteral("Tato funkce není v této instalaci programu k dispozici."));
}

} // namespace

// --- class-level state

TAbstractDataModule::TAbstractDataModule(QObject *owner)
    : QObject(owner), m_connection(std::make_unique<TConnection>()), m_configuration(&getConfigurationContainer())
{
}

TAbstractDataModule::~TAbstractDataModule()
{
    // Nothing may leave a destructor, so a failing disconnect is swallowed. A library's module
    // just closes, because the user's settings and the logout record belong to the host program's
    // module.
    try {
        if (m_connection->connected()) {
            if (m_inLibrary)
                m_connection->close();
            else
                disconnectFromDatabase(true);
        }
    } catch (const TGException &) {
    }
    // Security was created with a pointer to the structure, and both with one to the connection,
    // so they go in this order, while the connection still exists.
    m_security.reset();
    m_structure.reset();
    // Another module may have taken the global pointer since; then it stays.
    if (AbstractDataModule == this)
        AbstractDataModule = nullptr;
}

void TAbstractDataModule::setApplicationID(const QString &id)
{
    // Exactly 15 characters still pass; with 16 the call throws and the former ID stays in force.
    if (id.size() > 15)
        throw TGException(methodErrorPrefix(QStringLiteral("TAbstractDataModule.setApplicationID"))
                          + QStringLiteral(" Identifikátor aplikace nesmí být delši než %1 znaků!").arg(15));
    g_applicationID = id;
}

QString TAbstractDataModule::getApplicationID()
{
    return g_applicationID;
}

TGConfigurationContainer &TAbstractDataModule::getConfigurationContainer()
{
    // A handed container comes before the module's own, so static callers inside a library see the
    // host's configuration too. The constructor runs before the handover, which is why
    // createInLibrary also replaces m_configuration.
    if (g_handedConfiguration)
        return *g_handedConfiguration;
    if (!g_configuration)
        g_configuration = TGConfigurationContainer::Create();
    return *g_configuration;
}

QString TAbstractDataModule::applicationCCFFileName()
{
    return programLayout().configurationFile();
}

bool TAbstractDataModule::loadApplicationCCF()
{
    TGConfigurationContainer &container = getConfigurationContainer();
    try {
        container.loadFromFile(programLayout().configurationFileToRead());
        // Leftovers of an earlier run, above all open counts keyed by old addresses, must not be
        // taken for those of this run.
        container.currentDeleteItem(kTemp);
        return true;
    } catch (const TGException &) {
        // A file that fails halfway could leave part of its values behind; the caller gets an
        // empty container and false instead.
        container.currentClear();
        return false;
    }
}

bool TAbstractDataModule::saveApplicationCCF(bool keepUserSettings, bool keepTemp, bool raiseOnError)
{
    TGConfigurationContainer &container = getConfigurationContainer();
    // The context may still point at an inner part, as setContext with a path leaves it; the items
    // below are to be found from the top.
    container.setContext(QString(), false);
    TGConfigurationContainer::Ptr userSettings, temp;
    // What is not to be saved is taken out of the live container and held here while the file is
    // written, since saveToStream writes the container as it stands.
    if (!keepUserSettings)
        userSettings = container.currentRemoveItem(kUserSettings);
    if (!keepTemp)
        temp = container.currentRemoveItem(kTemp);
    // Runs on success and on failure alike, because the running program still needs its user
    // settings and open counts. A pointer left empty, for an item kept or not found, adds nothing.
    auto putBack = [&] {
        if (userSettings)
            container.currentAddItem(kUserSettings, std::move(userSettings));
        if (temp)
            container.currentAddItem(kTemp, std::move(temp));
    };
    const QString fileName = applicationCCFFileName();
    try {
        // Written beside the old file and renamed over it, readable by the
        // owner only: it may hold the connection's password.
        // Installed, the user's folder may not be there yet.
        makeUserFolder(QFileInfo(fileName).absolutePath());
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            throw TGException(file.errorString());
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        container.saveToStream(file);
        if (const QString failure = commitWhole(file); !failure.isEmpty())
            throw TGException(failure);
    } catch (TGException &e) {
        putBack();
        if (!raiseOnError)
            return false;
        // The file's name goes in front of the cause, and the same exception travels on; without
        // raiseOnError the caller learns of the failure from false alone.
        e.setMessage(QStringLiteral("Chyba při uložení konfiguračního souboru: \"%1\" !\r").arg(fileName) + e.message());
        throw;
    }
    putBack();
    return true;
}

void TAbstractDataModule::openDataSet(TDataSet &dataSet)
{
    TGConfigurationContainer &references = openReferences();
    const QString name = referenceName(dataSet);
    // Computed before the opening but stored after it, so a data set that fails to open is not
    // counted. The first call opens and stores 1, a second one finds it active and stores 2.
    const int count = references.currentGetIntegerDefault(name, 0) + 1;
    if (!dataSet.active()) {
        // Parameters have to be settled before the statement is opened, as in createQueryFields.
        fixUnknownQueryParameters(dataSet);
        dataSet.open();
    }
    references.currentSetInteger(name, count, true);
}

void TAbstractDataModule::closeDataSet(TDataSet &dataSet)
{
    try {
        TGConfigurationContainer &references = openReferences();
        const QString name = referenceName(dataSet);
        // Each call takes back one openDataSet: a count of 2 becomes 1 and the data set stays
        // open, 1 becomes 0 and it closes. The count does not go below 0, so a data set opened
        // without being counted is closed by the first call.
        int count = references.currentGetIntegerDefault(name, 0);
        if (count > 0)
            --count;
        if (count < 1 && dataSet.active())
            dataSet.close();
        references.currentSetIntegerDefault(name, count, 0);
    } catch (const TGContainerException &) {
    }
}

void TAbstractDataModule::openDataSetWithLookups(TDataSet &dataSet)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *field = dataSet.field(i);
        if (field->fieldKind() != TFieldKind::Lookup)
            continue;
        // A lookup field without its data set is a mistake in the definition, reported by field
        // and data set name. Lookups handled earlier in the loop stay open and counted.
        if (!field->lookupDataSet())
            throw TGException(lookupError(*field, dataSet));
        // Recursion opens the lookups of the lookup first, so when the main data set opens, the
        // tables its fields look into are already there.
        openDataSetWithLookups(*field->lookupDataSet());
    }
    openDataSet(dataSet);
}

void TAbstractDataModule::closeDataSetWithLookups(TDataSet &dataSet)
{
    // The reverse of opening: the data set that reads from the lookups goes first, then the
    // lookups themselves.
    closeDataSet(dataSet);
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *field = dataSet.field(i);
        if (field->fieldKind() != TFieldKind::Lookup)
            continue;
        if (!field->lookupDataSet())
            throw TGException(lookupError(*field, dataSet));
        closeDataSet(*field->lookupDataSet());
    }
}

void TAbstractDataModule::setInsideLibrary(bool inside)
{
    // Has to be set before the module is started, since both starts check it first.
    g_insideLibrary = inside;
}

// --- the start

void TAbstractDataModule::createObjects()
{
    // The structure comes first because security receives a pointer to it. Both read the dialogs
    // table and the configuration now, so the program has to fill in its dialogs before the start;
    // later changes do not reach them from here.
    m_structure = createDBStructure(m_connection.get(), getApplicationID());
    m_structure->setRestructuringUI(dataModuleDialogs().restructuringUI);
    m_security = createSecurity(m_connection.get(), m_configuration->currentChildContainer(kUserSettings, true),
                                m_structure.get());
    // Prompts are handed over if at least one of the two exists; otherwise security keeps whatever
    // it has by itself.
    if (dataModuleDialogs().loginPrompts.askPassword || dataModuleDialogs().loginPrompts.loginDialog)
        m_security->setLoginPrompts(dataModuleDialogs().loginPrompts);
    // Set last, so whoever reaches the module through the global pointer finds structure and
    // security in place.
    AbstractDataModule = this;
}

TStartResult TAbstractDataModule::create()
{
    // The data-access components in use are Qt's.
    const QString version = QString::fromLatin1(qVersion());
    if (version < QLatin1String("2.8"))
        WarnInfoMsg(QStringLiteral("Aktuální verze ADO (MDAC) komponent %1 je zastaralá!\r\nProveďte upgrade ADO (MDAC) "
                                   "komponent na verzi %2 nebo vyšší!")
                        .arg(version, QStringLiteral("2.8")));
    if (g_insideLibrary)
        throw TGException(QStringLiteral("konstruktor TAbstractDataModule.Create nelze volat v DLL knihovně!"));
    // Runs before the ID is tested, so an ID set during this call still counts.
    doBeforeCreate();
    if (getApplicationID().isEmpty()) {
        ErrorMsg(QStringLiteral("V projektovém souboru není nastaven identifikátor aplikace (metodou "
                                "TAbstractDataModule.setApplicationID)!"));
        return {true, 1};
    }
    createObjects();
    // Asked before the database is touched, so that a program started during maintenance does not
    // open the file being worked on.
    if (isSystemMaintenanceInProgress())
        return {true, 0};
    m_connection->close();
    // The result is 0 without a usable database, 1 when the login did not succeed and 2 when the
    // user is in. Only 1 ends the start; 0 goes on with nobody logged in.
    const int result = connectToDatabase(true, true);
    if (result == 0) {
        // Without a database nobody is logged in and nothing is granted: the
        // program offers the choice of the database and its connection only.
        m_security->logOut();
        return {};
    }
    if (result == 1) {
        m_connection->close();
        return {true, 0};
    }
    // Old log records are cleared in an administrator's session only, after the login, because
    // both calls need the user's name and an open connection.
    if (m_security->admin()) {
        DB_DeleteOldLogRecords(m_connection.get(), getApplicationID(), m_security->userName());
        DBLog_DeleteOldRecords(m_connection.get(), getApplicationID(), m_security->userName());
    }
    return {};
}

void TAbstractDataModule::createInLibrary(TGConfigurationContainer *container, const QString &connectionString)
{
    if (!g_insideLibrary)
        throw TGException(QStringLiteral("konstruktor TAbstractDataModule.CreateInLibrary lze volat jen v DLL knihovně!"));
    doBeforeCreate();
    if (getApplicationID().isEmpty()) {
        ErrorMsg(QStringLiteral("V projektovém souboru není nastaven identifikátor aplikace (metodou "
                                "TAbstractDataModule.setApplicationID)!"));
        // Here there is no start result to hand back, so after the message the host learns of the
        // failure by an exception.
        throw TGException(QStringLiteral("V projektovém souboru není nastaven identifikátor aplikace!"));
    }
    // These three must precede createObjects, which takes the user settings from m_configuration;
    // otherwise security would be tied to the library's own container. The flag also changes
    // getConnectionTimeout and the destructor.
    m_inLibrary = true;
    g_handedConfiguration = container;
    m_configuration = container;
    createObjects();
    // Structure and rights come from the container, not from the database, and no login is made.
    // The paths have to match, letter for letter, those written by prepareContainerForLibrary.
    m_structure->loadFromContainer(*container->setContext(QStringLiteral("\\Temp\\Sructure"), true));
    m_security->loadFromContainer(*container->setContext(QStringLiteral("\\Temp\\Security"), true));
    // The container is the host's as well, so its context is put back before anything else uses
    // it.
    container->setContext(QString(), false);
    m_connection->setConnectionString(connectionString);
    // A failed opening is not caught and reaches the host.
    m_connection->open();
}

TGConfigurationContainer &TAbstractDataModule::prepareContainerForLibrary()
{
    TGConfigurationContainer &container = *m_configuration;
    // Writes what createInLibrary reads back. It is kept under Temp, which saveApplicationCCF
    // leaves out of the file unless told to keep it.
    m_security->storeToContainer(*container.setContext(QStringLiteral("\\Temp\\Security"), true));
    m_structure->storeToContainer(*container.setContext(QStringLiteral("\\Temp\\Sructure"), true));
    // The library's module takes the timeout from here, in getConnectionTimeout, instead of
    // reading command line switches.
    container.setContext(QStringLiteral("\\Temp"), true)
        ->currentSetInteger(QStringLiteral("ConnectionTimeout"), getConnectionTimeout(), true);
    container.setContext(QString(), false);
    return container;
}

std::unique_ptr<TSecurity> TAbstractDataModule::createSecurity(TConnection *connection,
                                                               TGConfigurationContainer *userSettings,
                                                               TDBStructure *structure)
{
    return std::make_unique<TSecurity>(connection, userSettings, structure);
}

std::unique_ptr<TDBStructure> TAbstractDataModule::createDBStructure(TConnection *connection,
                                                                     const QString &applicationID)
{
    return std::make_unique<TDBStructure>(connection, applicationID);
}

bool TAbstractDataModule::isSystemMaintenanceInProgress()
{
    // The existence of the file alone signals maintenance. Its first line lists computers that may
    // work anyway, and the following lines are the message for the others.
    QFile file(programLayout().maintenanceFile());
    if (!file.exists())
        return false;
    QString message = QStringLiteral("Právě probíhá údržba systému. Zkuste spustit aplikaci později.");
    QStringList lines;
    // A file that cannot be opened leaves no lines, so every computer is held back with the
    // standard message. The pattern tries \r\n first, so that such a line end does not yield an
    // extra empty line.
    if (file.open(QIODevice::ReadOnly))
        lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // A line end at the end of the file gives an empty last piece: "PC1\nText\n" splits into PC1,
    // Text and an empty string.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (!lines.isEmpty()) {
        // Both sides are put in upper case and the names trimmed, so "pc1; pc2" lets in PC2. An
        // unknown computer name matches nothing, otherwise an empty entry, as in "PC1,,PC2", would
        // let it in.
        const QString computer = czechUpper(getWindowsComputerName());
        const QStringList allowed = czechUpper(lines.first()).split(QRegularExpression(QStringLiteral("[,;]")));
        for (const QString &name : allowed)
            if (!computer.isEmpty() && name.trimmed() == computer)
                return false;
        // The first line is always taken as the list, even if it holds a message; a file of one
        // line therefore shows the standard text.
        lines.removeFirst();
        const QString rest = lines.join(QLatin1Char('\n'));
        if (!rest.trimmed().isEmpty())
            message = rest;
    }
    InfoMsg(message);
    return true;
}

// --- variables for reports and scripts

void TAbstractDataModule::setCommonVariables(TGConfigurationContainer &container)
{
    const QLocale locale;
    container.currentSetString(QStringLiteral("UserName"), m_security->userName(), true);
    container.currentSetString(QStringLiteral("DecimalSeparator"), locale.decimalPoint(), true);
    // The separator is the first character of the short date format that is not a letter:
    // yyyy-MM-dd gives a hyphen, dd.MM.yyyy a dot. The dot also stands in when the format has no
    // such character.
    QString dateSeparator = QStringLiteral(".");
    for (const QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter()) {
            dateSeparator = c;
            break;
        }
    container.currentSetString(QStringLiteral("DateSeparator"), dateSeparator, true);
}

void TAbstractDataModule::setReportVariables(TGConfigurationContainer &container)
{
    // Reports get the common variables plus the user's right to edit parameters, so security must
    // be loaded and the user known by now.
    setCommonVariables(container);
    container.currentSetBoolean(QStringLiteral("RIGHT_TO_EDIT_REPORT_PARAMS"),
                                m_security->getCustomRight(QStringLiteral("Edit_report_manager_report_parameters")),
                                true);
}

void TAbstractDataModule::setScriptVariables(TGConfigurationContainer &container)
{
    setCommonVariables(container);
}

// --- the connection

QString TAbstractDataModule::readDatabasePathOf(const TGConfigurationContainer *part)
{
    try {
        // An absent part, an absent value and an unreadable one all give an empty path, which
        // connectToDatabase reports as a path not set.
        return part ? part->currentGetStringDefault(QStringLiteral("MDBDatabasePath"), QString()) : QString();
    } catch (const TGException &) {
        return {};
    }
}

QString TAbstractDataModule::readConnectionStringOf(const TGConfigurationContainer *part)
{
    if (!part)
        return {};
    try {
        // ConnectionStr decides as soon as it exists: if it is not binary the result is empty, and
        // ConnectionString is not tried.
        if (const TGConfigurationContainer *e = part->currentFindElement(QStringLiteral("ConnectionStr")))
            return e->isBinaryObject() ? UnscrambleStr(e->binaryValue()) : QString();
        // Reached without a ConnectionStr. This value may be scrambled ANSI text or a plain
        // string; setConnectionString does not write it, so after the first change it is no longer
        // read.
        if (const TGConfigurationContainer *e = part->currentFindElement(QStringLiteral("ConnectionString"))) {
            if (e->isBinaryObject())
                return fromAnsi(UnscrambleAnsiStr(e->binaryValue()));
            if (e->isString())
                return e->readAsString();
        }
    } catch (const TGException &) {
    }
    return {};
}

QString TAbstractDataModule::getMDBDatabasePath()
{
    return readDatabasePathOf(m_configuration->currentChildContainer(kDatabase, false));
}

void TAbstractDataModule::setMDBDatabasePath(const QString &path)
{
    // Changes the configuration in memory; the caller has to save it, as selectMDBDatabaseFile
    // does.
    m_configuration->currentChildContainer(kDatabase, true)
        ->currentSetStringDefault(QStringLiteral("MDBDatabasePath"), path, QString());
}

QString TAbstractDataModule::getConnectionString()
{
    return readConnectionStringOf(m_configuration->currentChildContainer(kDatabase, false));
}

void TAbstractDataModule::setConnectionString(const QString &text)
{
    // Stored in memory under the name readConnectionStringOf looks for first. The open connection
    // keeps its old string until connectToDatabase runs again.
    m_configuration->currentChildContainer(kDatabase, true)
        ->currentSetBinaryObject(QStringLiteral("ConnectionStr"), ScrambleStr(text), true);
}

int TAbstractDataModule::getConnectionTimeout()
{
    // A library uses the number its host stored under Temp, and 15 if there is none.
    if (m_inLibrary) {
        const TGConfigurationContainer *temp = m_configuration->currentChildContainer(kTemp, false);
        return temp ? temp->currentGetIntegerDefault(QStringLiteral("ConnectionTimeout"), 15) : 15;
    }
    const std::optional<QString> value = ProgramSwitches::firstValue(ProgramSwitches::arguments(), QStringLiteral("CT:"));
    if (!value)
        return 15;
    // Blanks around the number are dropped, so " 30 " gives 30; text that is not a whole number,
    // such as "abc", gives 15, like a missing switch.
    bool number = false;
    const int seconds = value->trimmed().toInt(&number);
    return number ? seconds : 15;
}

QString TAbstractDataModule::sqliteConnectionString(const QString &file)
{
    TConnectionString text;
    text.setValue(QStringLiteral("Provider"), QStringLiteral("SQLite"));
    text.setValue(QStringLiteral("Data Source"), file);
    return text.toString();
}

bool TAbstractDataModule::isFileMode() const
{
    // The mode follows the connection's current string, not the configuration. A connection that
    // has no provider yet counts as file mode, so a first start asks for a database file; a string
    // whose platform cannot be told counts as a server.
    const QString provider = m_connection->provider();
    if (provider.isEmpty())
        return true;
    try {
        const TDBPlatformCode platform = getDBPlatformFromConnectionString(m_connection->connectionString(), QString());
        return platform == dbpSQLite || platform == dbpJet;
    } catch (const TGException &) {
        return false;
    }
}

int TAbstractDataModule::connectToDatabase(bool login, bool allowCommandLine)
{
    // Structure and connection are emptied first, so a failed attempt does not leave the former
    // database half in use. Returns 0 when no usable database was opened, otherwise the login's
    // result, or 2 if no login was asked for.
    m_structure->clear();
    m_connection->close();
    QString unchecked; // why the check of the file's pages said nothing
    if (isFileMode()) {
        const QString path = getMDBDatabasePath();
        if (path.isEmpty()) {
            ErrorMsg(QStringLiteral("Chyba připojení k databázi!\rNení nastavena cesta k databázi!"));
            return 0;
        }
        // A missing file is not created here: a database that is not where it
        // was is not replaced by an empty one.
        if (!QFileInfo(path).isFile()) {
            ErrorMsg(QStringLiteral("Chyba připojení k databázi!\rSoubor databáze \"%1\" neexistuje!").arg(path));
            return 0;
        }
        // Looked at only for reading before the program opens it for work
        // (which sets its journal): a file it cannot work with stays as it
        // was, with nothing beside it. While no program works with it (no
        // journal beside it), it is read as one that does not change, which
        // makes no journal.
        const QStringList companions = sqliteCompanionsOf(path);
        // Filled with the reason why the file is not to be used; it stays empty when the probe
        // fails to open, and the real opening then reports the error.
        QString refusal;
        try {
            TConnectionString probeString(sqliteConnectionString(path));
            probeString.setValue(QStringLiteral("Mode"), QStringLiteral("Read"));
            if (companions.isEmpty())
                probeString.setValue(QStringLiteral("Unchanging"), QStringLiteral("1"));
            // A separate connection, so that m_connection does not touch the file before it has
            // passed. It lives inside the try block and is gone, opened or not, before the
            // companions are tidied up.
            TConnection probe(probeString.toString());
            probe.open();
            refusal = unusableDatabase(probe, path);
            probe.close();
            // The pages are read only once the file is known to be the program's. Found damage
            // refuses the database, while a check that did not finish is kept for a warning after
            // the opening.
            if (refusal.isEmpty()) {
                const TSQLiteDamage check = sqliteDamageCheck(path, companions.isEmpty(), kDamageCheckBound);
                if (!check.damage.isEmpty())
                    refusal = QStringLiteral("Databázi \"%1\" nelze použít: %2").arg(path, check.damage);
                unchecked = check.unchecked;
            }
        } catch (const TGException &) {
            // Its opening fails again below, with its message.
        }
        // The list was taken before the probe, so files that were there earlier can be told from
        // those the probe left.
        removeCompanionsLeftEmpty(path, companions);
        if (!refusal.isEmpty()) {
            ErrorMsg(QStringLiteral("Chyba připojení k databázi!\r") + refusal);
            return 0;
        }
        m_connection->setConnectionString(sqliteConnectionString(path));
    } else {
        const QString text = getConnectionString();
        if (text.isEmpty()) {
            ErrorMsg(QStringLiteral("Chyba připojení k databázi!\rNejsou zadány parametry spojení!"));
            return 0;
        }
        m_connection->setConnectionString(text);
    }
    // Taken anew, just before the real opening, for the same tidying if that opening fails.
    const QStringList companions = isFileMode() ? sqliteCompanionsOf(getMDBDatabasePath()) : QStringList();
    try {
        m_connection->open();
    } catch (const TGException &e) {
        // Does not return here: the test below handles both an opening that threw and one that
        // ended without a connection.
        ErrorMsg(QStringLiteral("Chyba připojení k databázi!\r") + e.message());
    }
    if (!m_connection->connected()) {
        if (isFileMode())
            removeCompanionsLeftEmpty(getMDBDatabasePath(), companions);
        return 0;
    }
    // A database file went through this check on the probe; a server can be asked only over the
    // open connection, which is closed again on refusal.
    if (!isFileMode()) {
        const QString refusal =
            unusableDatabase(*m_connection, m_connection->parsedConnectionString().value(QStringLiteral("Data Source")));
        if (!refusal.isEmpty()) {
            ErrorMsg(QStringLiteral("Chyba připojení k databázi!\r") + refusal);
            m_connection->close();
            return 0;
        }
    }
    // Said before anything is done with it: a change would fail only when saved.
    if (sqliteOpenedReadOnly(m_connection->database()) && !m_connection->readOnly())
        WarnInfoMsg(QStringLiteral("Databáze \"%1\" je jen pro čtení: její soubor nebo disk nelze zapisovat.\r"
                                   "Program z ní může jen číst, žádnou změnu do ní neuloží.")
                        .arg(m_connection->parsedConnectionString().value(QStringLiteral("Data Source"))));
    // Neither sound nor damaged: the user is told the check did not end.
    if (!unchecked.isEmpty() && !terminationRequested())
        WarnInfoMsg(QStringLiteral("Databáze \"%1\": %2").arg(getMDBDatabasePath(), unchecked));
    // Structure and security settings are both needed before the login below, which asks security
    // alone.
    m_structure->loadFromDatabase();
    m_security->loadSecuritySettingsFromDatabase();
    // Passwords of older versions become hashes before anyone logs in; what
    // cannot be replaced now is replaced at its user's login.
    try {
        m_security->hashOldStoredPasswords();
    } catch (const TGException &) {
    }
    // A 2 without a login means just that the database is open, not that a user is logged in.
    return login ? logInToDatabase(allowCommandLine) : 2;
}

// Returns the reason for refusing the database, or an empty text if it may be used. The connection
// is a parameter because the check runs on the read-only probe as well as on the module's own
// connection.
QString TAbstractDataModule::unusableDatabase(TConnection &connection, const QString &name)
{
    if (const QString unreadable = sqliteUnreadableReason(connection.database()); !unreadable.isEmpty())
        return QStringLiteral("Databázi \"%1\" nelze číst: %2").arg(name, unreadable);
    QStringList tables;
    try {
        // A list of tables that cannot be read is no ground for refusal here; it counts as usable.
        tables = connection.tableNames();
    } catch (const TGException &) {
        return {};
    }
    // An empty database, or one whose first generation broke off, is (made)
    // the program's own; any other lacking the program's tables is another
    // program's.
    if (tables.isEmpty() || m_structure->generationBrokeOff(&connection, tables))
        return {};
    // Both tables must be there, in upper or lower case. A database with CUSTOMERS and SYS_DDEF is
    // refused with SYS_VAR named as the missing one.
    for (const QString &own : {SystemTableNames::SYS_DDEF, SystemTableNames::SYS_VAR})
        if (!tables.contains(own, Qt::CaseInsensitive))
            return QStringLiteral("Databáze \"%1\" není databází tohoto programu (chybí v ní jeho tabulka %2).\r"
                                  "Zvolte databázi programu, nebo ji nechte vytvořit v novém souboru.")
                .arg(name, own);
    return {};
}

int TAbstractDataModule::logInToDatabase(bool allowCommandLine)
{
    // The record is written after the login succeeded, since only then is the user's name known; a
    // refused login leaves no record here.
    if (!m_security->login(allowCommandLine))
        return 1;
    addRecordToLog(QStringLiteral("Přihlášení uživatele: ") + displayedUserName(m_security->userName()),
                   kModuleLoginCategory);
    return 2;
}

void TAbstractDataModule::disconnectFromDatabase(bool storeUserSettings)
{
    if (storeUserSettings && m_connection->connected()) {
        // Unless the type is 2, the settings are stored without asking for a user name, and a
        // security error is ignored. With type 2 they are stored only for a logged-in user, and an
        // error goes to the caller.
        if (m_security->typeOfSecurity() != 2) {
            try {
                m_security->userSettings()->deleteEmptyContainers();
                m_security->storeUserSettingCCFToDatabase();
            } catch (const TSecurityException &) {
            }
        } else if (!m_security->userName().isEmpty()) {
            m_security->userSettings()->deleteEmptyContainers();
            m_security->storeUserSettingCCFToDatabase();
        }
    }
    // The record goes into the database being left, so it must be written before the connection
    // closes.
    if (m_connection->connected())
        addRecordToLog(QStringLiteral("Odhlášení uživatele: ") + displayedUserName(m_security->userName()),
                       kModuleLoginCategory);
    m_structure->clear();
    m_connection->close();
}

void TAbstractDataModule::refreshDatabaseCache()
{
    refreshJetCache(*m_connection);
}

// --- services

void TAbstractDataModule::temporaryCloseAllDataSets()
{
    // An empty list also counts as closed, so calls must come in pairs even when no data set was
    // active; a second call would otherwise replace the list and lose what has to be opened again.
    if (m_temporarilyClosed)
        throw TGException(methodErrorPrefix(QStringLiteral("TAbstractDataModule.temporaryCloseAllDataSets"))
                          + QStringLiteral("\rDataSety jsou již, voláním této metody, dočasně uzavřeny!"));
    TWaitCursor wait;
    // Guarded pointers, because a data set may be destroyed before the reopening; its entry then
    // turns null and is skipped there.
    QList<QPointer<TDataSet>> closed;
    // Only active data sets are noted, so those that were closed beforehand do not get opened
    // later.
    for (TDataSet *dataSet : m_connection->dataSets())
        if (dataSet->active())
            closed << dataSet;
    for (const QPointer<TDataSet> &dataSet : closed)
        dataSet->close();
    m_temporarilyClosed = closed;
}

void TAbstractDataModule::openAllTemporaryClosedDataSets()
{
    if (!m_temporarilyClosed)
        throw TGException(methodErrorPrefix(QStringLiteral("TAbstractDataModule.openAllTemporaryClosedDataSets"))
                          + QStringLiteral("\rDataSety nejsou dočasně uzavřeny!"));
    TWaitCursor wait;
    // The state is cleared before the first opening, so if one fails, the module does not remain
    // marked as closed and can close its data sets again.
    const QList<QPointer<TDataSet>> closed = *m_temporarilyClosed;
    m_temporarilyClosed.reset();
    for (const QPointer<TDataSet> &dataSet : closed)
        if (dataSet)
            dataSet->open();
}

void TAbstractDataModule::addRecordToLog(const QString &description, const QString &category, const QString &comment)
{
    DB_AddRecordToLog(m_connection.get(), getApplicationID(), m_security->userName(), description, category, comment);
}

void TAbstractDataModule::logRecordDeletion(TDataSet &dataSet, const QString &sourceDescription)
{
    DBLog_RecordDeleted(m_connection.get(), getApplicationID(), m_security->userName(), dataSet, sourceDescription);
}

void TAbstractDataModule::logSQLCommand(const QString &sql, const QString &sourceDescription)
{
    DBLog_SQLCommand(m_connection.get(), getApplicationID(), m_security->userName(), sql, sourceDescription);
}

void TAbstractDataModule::logSQLError(const QString &sql, const QString &errorText, const QString &sourceDescription)
{
    DBLog_SQLError(m_connection.get(), getApplicationID(), m_security->userName(), sql, errorText, sourceDescription);
}

void TAbstractDataModule::executeLoggedSQLCommand(const QString &sql, const QString &sourceDescription, bool reraise)
{
    try {
        // The command is logged after it has run. On failure the error text is logged instead, and
        // without reraise that record is the only sign, because the method returns nothing.
        m_connection->execute(sql);
        logSQLCommand(sql, sourceDescription);
    } catch (const TGException &e) {
        logSQLError(sql, e.message(), sourceDescription);
        if (reraise)
            throw;
    }
}

void TAbstractDataModule::createQueryFields(TDataSet &query)
{
    // The fields come from the statement's columns and stay over closing.
    if (!query.active()) {
        fixUnknownQueryParameters(query);
        query.open();
        query.close();
    }
    // Done for an active query as well, whose fields already exist.
    setQueryFieldsOrigin(query, true);
    setFieldsDisplayLabels(query);
}

void TAbstractDataModule::setFieldsDisplayLabels(TDataSet &dataSet)
{
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField *field = dataSet.field(i);
        const QString title = m_structure->getFieldTitleOfField(field);
        // A field the structure has no title for keeps the label it has.
        if (!title.isEmpty())
            field->setDisplayLabel(title);
    }
}

void TAbstractDataModule::copyCurrentRecord(TDataSet &dataSet, bool append)
{
    // Without fields there is nothing to copy, and no new record is started.
    if (dataSet.fieldCount() == 0)
        return;
    TWaitCursor wait;
    const QString uniqueTable = dataSet.updateTableName();
    // Columns with these names, and those starting with Gen_, are left for the new record to get
    // its own values. A key column under another name is copied like the rest.
    static const QStringList skipped = {QStringLiteral("s_Generation"), QStringLiteral("s_GUID"),
                                        QStringLiteral("s_Lineage"), QStringLiteral("rowguid"),
                                        QStringLiteral("G_AUTO_SERIAL_ID")};
    QList<TField *> fields;
    QVariantList values;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        TField *field = dataSet.field(i);
        if (!field->isDataField() || field->fieldName().startsWith(QLatin1String("Gen_"), Qt::CaseInsensitive)
            || skipped.contains(field->fieldName(), Qt::CaseInsensitive))
            continue;
        // A query over several tables copies only the columns of the table it updates: with ORDERS
        // joined to CUSTOMERS and ORDERS as the update table, the customer's columns stay out.
        if (!uniqueTable.isEmpty()) {
            QString table, column;
            m_structure->getTableAndFieldNameFromField(field, table, column);
            if (table.compare(uniqueTable, Qt::CaseInsensitive) != 0)
                continue;
        }
        fields << field;
        values << field->value();
    }
    // The values were read beforehand because this moves the data set to the new record. Nothing
    // is posted here; the caller or the user finishes the record.
    if (append)
        dataSet.append();
    else
        dataSet.insert();
    for (qsizetype i = 0; i < fields.size(); ++i)
        fields[i]->setValue(values[i]);
}

bool TAbstractDataModule::deleteCurrentRecord(TDataSet &dataSet, bool checkRight, bool writeLog,
                                              const QString &sourceDescription)
{
    if (!dataSet.active())
        throw TGException(QStringLiteral("Chyba: Pokus o zrušení záznamu uzavřené tabulky!"));
    const QString table = getDataSetTableName(dataSet);
    const QString title = m_structure->getTableTitle(table);
    // The user is asked before the right is tested, and a refusal returns false. A closed data set
    // or a missing right raises an exception instead, so false means just that the user declined.
    if (!QuestMsg(QStringLiteral("Opravdu si přejete zrušit aktuální záznam tabulky: \"%1\" ?\r\r").arg(title)
                      + getRecordDescription(dataSet, 5, false, false),
                  false))
        return false;
    // With checkRight false nothing is tested here, and the caller answers for the right.
    if (checkRight && !m_security->getRightTableDelete(table))
        throw TGException(QStringLiteral("Na rušení záznamů v tabulce: \"%1\" nemáte právo!").arg(title));
    // What is logged is taken before and written after the deletion: the log
    // tells only of records that were deleted.
    const QString logTable = TDBStructure::dataSetTableName(dataSet);
    const QString description = writeLog ? DBLog_recordDescription(dataSet, false, false) : QString();
    {
        TWaitCursor wait;
        dataSet.deleteRecord();
    }
    if (writeLog)
        DBLog_AddRecord(m_connection.get(), getApplicationID(), m_security->userName(), logTable,
                        QStringLiteral("DELETE"), sourceDescription, description);
    return true;
}

int TAbstractDataModule::getDBPlatform() const
{
    // The :: is needed: without it the name would mean this method, which hides the free function.
    return ::getDBPlatform(TDBConnectionInfo(*m_connection));
}

QString TAbstractDataModule::dateTimeToSQLConst(double value) const
{
    return DB_DateTimeToSQLConst(TDBConnectionInfo(*m_connection), false, value);
}

QString TAbstractDataModule::dateToSQLConst(double value) const
{
    return DB_DateToSQLConst(TDBConnectionInfo(*m_connection), false, value);
}

bool TAbstractDataModule::selectMDBDatabaseFile()
{
    const QString current = getMDBDatabasePath();
    // The dialog starts at the current file if it still exists, otherwise at the default place.
    const QString proposed = QFileInfo(current).isFile() ? current : programLayout().defaultDatabaseFile();
    if (!dataModuleDialogs().databaseFile) {
        notAvailable();
        return false;
    }
    const std::optional<QString> chosen = dataModuleDialogs().databaseFile(proposed, false);
    if (!chosen)
        return false;
    QString file = *chosen;
    // Added before the existence test, so that the file tested is the one later used: "data"
    // becomes data.db, while "data.mdb" stays as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".db");
    if (!QFileInfo(file).exists()) {
        if (!QuestMsg(QStringLiteral("Databáze: \"%1\" neexistuje, má být vytvořena?").arg(file), false))
            return false;
        makeUserFolder(QFileInfo(file).absolutePath());
        // Reached only after the user agreed to create the file; its folder is made first because
        // it may be missing.
        createMDBDatabase(file, getDatabasePassword(), !getDatabasePassword().isEmpty());
    }
    createMDWFile(file);
    setMDBDatabasePath(file);
    // User settings and Temp stay out of the file. A failed save is not reported, and the new path
    // then holds for this run only.
    saveApplicationCCF(false, false, false);
    // The connection is still the one to the former database, so the change is recorded there;
    // switching to the new file is left to the caller.
    if (m_connection->connected())
        addRecordToLog(QStringLiteral("Změna cesty k databázi z: \"%1\" na: \"%2\"").arg(current, file),
                       QStringLiteral("Systém"));
    return true;
}

bool TAbstractDataModule::editConnectionString()
{
    if (!dataModuleDialogs().connectionStringEditor) {
        notAvailable();
        return false;
    }
    const QString old = getConnectionString();
    const std::optional<QString> edited = dataModuleDialogs().connectionStringEditor(old);
    // Cancelling and leaving the text unchanged both return false, so true tells the caller that
    // reconnecting makes sense.
    if (!edited || *edited == old)
        return false;
    setConnectionString(*edited);
    saveApplicationCCF(false, false, false);
    return true;
}

void TAbstractDataModule::compactDatabase()
{
    if (!m_connection->isSQLite())
        return;
    // Taken from the open connection, not from the configuration, where selectMDBDatabaseFile may
    // already have put another path.
    const QString file = m_connection->parsedConnectionString().value(QStringLiteral("Data Source"));
    if (!QuestMsg(QStringLiteral("Akt. databáze: %1\rOpravdu si přejete komprimovat aktuální databázi?").arg(file),
                  false))
        return;
    // Compaction in place waits for this program's own readers to let go.
    temporaryCloseAllDataSets();
    // Reopens the data sets however the method ends, also when the compaction throws. It is set up
    // after the closing, so if that refuses because they are already closed, the earlier caller's
    // list stays untouched. The error of a reopening is swallowed, since an exception leaving a
    // destructor would end the program.
    struct Reopen {
        TAbstractDataModule *module;
        ~Reopen()
        {
            try {
                module->openAllTemporaryClosedDataSets();
            } catch (const TGException &) {
            }
        }
    } reopen{this};
    compactMDBDatabase(file, getDatabasePassword(), !getDatabasePassword().isEmpty(), true);
}

bool TAbstractDataModule::showMaintenanceDialog(TDataModuleDialogs::Maintenance dialog, const QString &part)
{
    if (!dataModuleDialogs().maintenance) {
        notAvailable();
        return false;
    }
    // The dialog works directly on its part of the configuration, created if absent, and the file
    // is saved only when the dialog was confirmed.
    const bool ok = dataModuleDialogs().maintenance(dialog, *m_configuration->currentChildContainer(part, true));
    if (ok)
        saveApplicationCCF(false, false, false);
    return ok;
}

bool TAbstractDataModule::showBackupDatabaseDialog()
{
    // Each of the four dialogs has its own part, whose name is the key in the saved file; a
    // renamed part would start without the stored settings.
    return showMaintenanceDialog(TDataModuleDialogs::Maintenance::BackupDatabase,
                                 QStringLiteral("BackupDatabaseSetting"));
}

bool TAbstractDataModule::showRestoreDatabaseDialog()
{
    return showMaintenanceDialog(TDataModuleDialogs::Maintenance::RestoreDatabase,
                                 QStringLiteral("RestoreDatabaseSetting"));
}

bool TAbstractDataModule::showCreateReplicaDialog()
{
    return showMaintenanceDialog(TDataModuleDialogs::Maintenance::CreateReplica,
                                 QStringLiteral("CreateDatabaseReplicaSetting"));
}

bool TAbstractDataModule::showSynchronizeWithReplicaDialog()
{
    return showMaintenanceDialog(TDataModuleDialogs::Maintenance::SynchronizeWithReplica,
                                 QStringLiteral("SynchronizeDatabaseWithReplicaSetting"));
}
