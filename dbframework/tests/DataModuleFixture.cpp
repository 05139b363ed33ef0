/*
 * Sets up and dismantles the process-wide state a data module starts from: program folder,
 * application ID, configuration, dialog callbacks and message handler. A test queues its answers,
 * may call useTestDatabase, then calls startModule and checks the start result, the prompts
 * counted and the texts collected.
 */
#include "DataModuleFixture.h"

#include "ProgramFolder.h"
#include "ProgramSwitches.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"

void DataModuleTest::SetUp()
{
    SecurityTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so without this
    // check the code below would run on a half-made fixture.
    if (IsSkipped() || HasFatalFailure())
        return;
    if (prepareTables())
        for (const QString &table : {SystemTableNames::SYS_VAR_CONTEXT, SystemTableNames::SYS_BVAR,
                                     SystemTableNames::SYS_DB_LOG})
            createSystemTable(table);
    setProgramFolder(programDir.path());
    TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    TAbstractDataModule::getConfigurationContainer().currentClear();
    TDataModuleDialogs &dialogs = dataModuleDialogs();
    dialogs.restructuringUI = nullptr;
    // Counts refused prompts too; with no answers queued it refuses and leaves the password as it
    // was.
    dialogs.loginPrompts.askPassword = [this](QString &password) {
        ++passwordPrompts;
        if (passwordAnswers.empty() || !passwordAnswers.front())
            return false;
        password = *passwordAnswers.front();
        passwordAnswers.pop_front();
        return true;
    };
    dialogs.loginPrompts.loginDialog = [this](QString &userName, QString &password) {
        // Noted before the answer overwrites it, so the list holds the name the dialog was
        // offered.
        namesShownInDialog << userName;
        if (dialogAnswers.empty() || !dialogAnswers.front()) {
            // A null entry cancels one dialog and is used up: with null, then a name and password,
            // the first call returns false and the second logs in.
            if (!dialogAnswers.empty())
                dialogAnswers.pop_front();
            return false;
        }
        userName = dialogAnswers.front()->first;
        password = dialogAnswers.front()->second;
        dialogAnswers.pop_front();
        return true;
    };
    // Information boxes are collected beside errors and questions.
    setMessageHandler([this, previous = setMessageHandler({})](const TMessageRequest &request) {
        if (request.kind == TMsgKind::Info) {
            infos << request.text;
            return std::optional<TMsgButton>(TMsgButton::Ok);
        }
        // The inner setMessageHandler({}) runs while the lambda is being built, so previous is the
        // handler in force until then.
        return previous(request);
    });
}

void DataModuleTest::TearDown()
{
    module.reset();
    // These callbacks capture this fixture and would dangle once it is destroyed.
    dataModuleDialogs().loginPrompts = {};
    setProgramFolder(QString());
    TAbstractDataModule::getConfigurationContainer().currentClear();
    SecurityTest::TearDown();
}

void DataModuleTest::useTestDatabase()
{
    TQORAbstractDataModule configurator;
    if (firebird()) {
        configurator.setDatabaseProvider(QStringLiteral("Firebird"));
        configurator.setConnectionString(connectionString);
    } else {
        configurator.setMDBDatabasePath(dir.filePath(QStringLiteral("data.db")));
    }
}

TQORAbstractDataModule &DataModuleTest::startModule(const QStringList &arguments)
{
    // Destroyed first, because plain assignment would build the new module while the old one still
    // lived.
    module.reset();
    ProgramSwitches::setArguments(arguments);
    module = std::make_unique<TQORAbstractDataModule>();
    // The module is returned whatever the result, so tests of failed starts check started; the
    // reference holds until the next startModule or TearDown.
    started = module->create();
    return *module;
}

int DataModuleTest::rows(const QString &table)
{
    // The table name goes into the statement unquoted, as a name cannot be a bound parameter.
    return scalar(QStringLiteral("select count(*) from ") + table).toInt();
}
