/*
 * Carries the reader from its options to a logged-in database with nobody to ask. The constructor
 * collects the secrets, start() chooses the database and installs login prompts that answer from
 * them, and connectAndLogIn() connects, turns a refusal into EReaderSetup and checks the
 * structure's version. reconnect() repeats that last part with the same prompts. The prompts and
 * connectAndLogIn() talk through two fields: one limits the password to a single use per login,
 * the other holds the reason when there was nothing to give.
 */
#include "TReaderDataModule.h"

#include "GTranslate.h"
#include "MessageRequests.h"
#include "ReaderJournal.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDBStructure.h"
#include "TGConfigurationContainer.h"

namespace {

// A file takes precedence over the variable; an empty file gives nullopt and does not fall back to
// the variable's value.
std::optional<QString> secret(const QString &file, const char *variable)
{
    // Taken out of the environment in any case, so that no driver inherits it.
    std::optional<QString> fromEnvironment = takeSecretFromEnvironment(variable);
    if (file.isEmpty())
        return fromEnvironment;
    // An empty file gives no password (a database without one).
    const QString fromFile = readSecretFile(file);
    return fromFile.isEmpty() ? std::nullopt : std::optional<QString>(fromFile);
}

} // namespace

// Both secrets are read here, so an unusable password file raises EReaderSetup before any
// connection is tried.
TReaderDataModule::TReaderDataModule(const TReaderOptions &options, TReaderJournal &journal)
    : m_options(options), m_journal(journal),
      m_password(secret(options.passwordFile, kReaderPasswordVariable)),
      m_databasePassword(secret(options.databasePasswordFile, kReaderDatabasePasswordVariable))
{
    setObjectName(QStringLiteral("ReaderDataModule"));
}

TReaderDataModule::~TReaderDataModule()
{
    // The base's destructor would no longer reach the override.
    try {
        // An exception leaving a destructor would end the process, so a failed disconnect is
        // swallowed. Without a connection or a security object there is no login to end.
        if (connection().connected() && security())
            disconnectFromDatabase(false);
    } catch (const TGException &) {
    }
}

void TReaderDataModule::disconnectFromDatabase(bool)
{
    // The argument is dropped on purpose: whatever the caller asks for, false goes to the base.
    TQORAbstractDataModule::disconnectFromDatabase(false);
}

bool TReaderDataModule::getSelectedDatabaseFromCommandLine(QString &name)
{
    if (m_options.firm.isEmpty())
        return false;
    name = m_options.firm;
    return true;
}

QString TReaderDataModule::databaseText()
{
    if (!m_options.firm.isEmpty())
        return gtr("firma \"%1\" seznamu databází").arg(m_options.firm);
    QString text = connection().connectionString();
    // A connection string without a data source names no database, so the text comes from the
    // configured file path or connection string instead. connectAndLogIn() takes an empty result
    // to mean that no database is configured.
    if (TConnectionString(text).value(QStringLiteral("Data Source")).isEmpty())
        text = isFileMode() ? getMDBDatabasePath() : getConnectionString();
    return connectionStringForDisplay(text);
}

void TReaderDataModule::start()
{
    if (!m_options.firm.isEmpty()) {
        TGConfigurationContainer *list =
            databaseList().currentChildContainer(QStringLiteral("ListOfDatabases"), true);
        // Checked before connecting, so that a mistyped firm is reported by its name and not as a
        // failed connection.
        if (!list->currentChildContainer(m_options.firm, false))
            throw EReaderSetup(gtr("Databáze \"%1\" v seznamu databází uživatele není.").arg(m_options.firm));
    }
    if (!m_options.connection.isEmpty()) {
        TConnectionString text(m_options.connection);
        // An SQLite file has no server login, so the database password is left out for that
        // driver.
        if (m_databasePassword && text.driverName() != QLatin1String("QSQLITE"))
            text.setValue(QStringLiteral("Password"), *m_databasePassword);
        // Into the configuration in memory only: the reader never saves it.
        useConnectionString(text.toString());
    }
    // Each prompt gives what the reader was given, once: a wrong password is
    // not tried again.
    TLoginPrompts prompts;
    // Returning false gives up the login. The reason is noted just when no password was supplied;
    // a second request means the first answer was not accepted, and connectAndLogIn() then reports
    // a refusal.
    prompts.askPassword = [this](QString &password) {
        if (!m_password) {
            m_missingForLogin = gtr("Databáze je chráněna heslem: zadejte je v souboru (--password-file) nebo v "
                                    "proměnné prostředí %1.")
                                    .arg(QLatin1String(kReaderPasswordVariable));
            return false;
        }
        if (m_passwordGiven)
            return false;
        m_passwordGiven = true;
        password = *m_password;
        return true;
    };
    prompts.loginDialog = [this](QString &userName, QString &password) {
        if (m_options.user.isEmpty() || !m_password) {
            m_missingForLogin = gtr("Do databáze se přihlašují uživatelé: zadejte uživatele (--user) a jeho heslo "
                                    "(--password-file nebo proměnná prostředí %1).")
                                    .arg(QLatin1String(kReaderPasswordVariable));
            return false;
        }
        if (m_passwordGiven)
            return false;
        m_passwordGiven = true;
        userName = m_options.user;
        password = *m_password;
        return true;
    };
    // Must be in place before connectAndLogIn(), whose login calls them. They capture this module
    // and serve later reconnects too.
    dataModuleDialogs().loginPrompts = prompts;
    createObjects();
    connectAndLogIn();
}

void TReaderDataModule::reconnect()
{
    connection().close();
    connectAndLogIn();
}

void TReaderDataModule::connectAndLogIn()
{
    // Cleared for each attempt; otherwise a reconnect would find the password already used up and
    // be refused.
    m_missingForLogin.clear();
    m_passwordGiven = false;
    // Here 0 is handled as no connection and 1 as a refused login; other results go on to the
    // version check.
    const int result = connectToDatabase(true, false);
    if (result == 0 && databaseText().isEmpty())
        throw EReaderSetup(gtr("Konfigurace programu \"%1\" neurčuje databázi: zadejte --firm nebo --connection.")
                               .arg(applicationCCFFileName()));
    if (result == 0)
        throw EReaderSetup(gtr("K databázi (%1) se nelze připojit.").arg(databaseText()));
    if (result == 1) {
        // The connection is open although the login failed, so it is closed before the error
        // leaves.
        connection().close();
        throw EReaderSetup(m_missingForLogin.isEmpty() ? gtr("Přihlášení do databáze (%1) bylo odmítnuto.").arg(databaseText())
                                                       : m_missingForLogin);
    }
    checkStructureVersion();
}

void TReaderDataModule::checkStructureVersion()
{
    const TDateTime shipped = TDBStructure::getSDFVersionTimeStamp();
    const TDateTime stored = structure()->databaseVersionTimeStamp();
    // A structure newer than the shipped definition is accepted, and a shipped stamp of 0 skips
    // the comparison.
    if (shipped != 0 && stored < shipped) {
        disconnectFromDatabase(false);
        throw EReaderSetup(gtr("Struktura databáze (%1) je starší, než jakou potřebuje nainstalovaný program. Spusťte "
                               "program kvorix, který ji převede, a potom znovu tento program.")
                               .arg(databaseText()));
    }
}

bool TReaderDataModule::maintenanceBlocks()
{
    QString message;
    // The check may show a message; this handler keeps its text for the journal and answers with
    // the default button, so nothing waits for a user. The previous handler must return before
    // this method ends, because the lambda refers to a local variable.
    const TMessageHandler previous = setMessageHandler([&message](const TMessageRequest &request) {
        message = request.text;
        return std::optional<TMsgButton>(request.defaultButton);
    });
    const bool blocks = isSystemMaintenanceInProgress();
    setMessageHandler(previous);
    // Called again for each round, so just a change is told: ten rounds within one maintenance
    // give one warning, and the first round after it one notice.
    if (blocks != m_maintenance) {
        m_maintenance = blocks;
        if (blocks)
            m_journal.warning(gtr("Údržba systému (maintenance.txt): terminály se nečtou, dokud neskončí. %1").arg(message));
        else
            m_journal.info(gtr("Údržba systému skončila, terminály se čtou."));
    }
    return blocks;
}
