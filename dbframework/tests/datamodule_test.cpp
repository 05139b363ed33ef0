// The application data module: its configuration file, the maintenance block,
// the connection and the services it offers.
#include "AnsiCodePage.h"
#include "DataModuleFixture.h"
#include "GStrUtil.h"
#include "GSysUtil.h"
#include "ProgramFolder.h"
#include "ProgramSwitches.h"
#include "PasswordHash.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "UserAndComputerName.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// WriteOnly truncates, so earlier content is replaced, and the file is closed on return. The
// ASSERT needs a void function and leaves only this one: a failure here is recorded, but the
// calling test runs on.
void writeFile(const QString &name, const QByteArray &content)
{
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST_P(DataModuleTest, ConfigurationFileKeepsNoRunStateAndOnlyItsOwnerReadsIt)
{
    // The connection string is kept in the shared configuration and not in the module, which is
    // why this one object can check it after each reload or edit below.
    TQORAbstractDataModule local;
    const QString secret = QStringLiteral("Provider=Firebird;Data Source=db:/x.fdb;User ID=u;Password=Tajne123");
    local.setConnectionString(secret);
    TGConfigurationContainer &configuration = TAbstractDataModule::getConfigurationContainer();
    // A path with a leading backslash starts from the root, so UserSettings and Temp become
    // neighbours although the context is not reset between the two lines.
    configuration.setContext(QStringLiteral("\\UserSettings"), true)->currentSetString(QStringLiteral("A"), QStringLiteral("a"), true);
    configuration.setContext(QStringLiteral("\\Temp"), true)->currentSetInteger(QStringLiteral("B"), 1, true);
    // currentFindElement searches from the current element; without the return to the root the
    // checks below would look inside Temp.
    configuration.setContext(QString(), false);

    ASSERT_TRUE(TAbstractDataModule::saveApplicationCCF());
    const QString fileName = TAbstractDataModule::applicationCCFFileName();
    EXPECT_EQ(QFileInfo(fileName).fileName(), QFileInfo(programSiblingFile(QString())).fileName() + ".CCF");
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFileInfo(fileName).permissions() & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFileInfo(fileName).permissions() & QFileDevice::ReadOwner);
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Searches the raw bytes, so the password must not stand in the file as plain text, whatever
    // structure the container gives it.
    EXPECT_FALSE(file.readAll().contains("Tajne123"));
    EXPECT_NE(configuration.currentFindElement(QStringLiteral("UserSettings")), nullptr) << "kept in memory";
    EXPECT_NE(configuration.currentFindElement(QStringLiteral("Temp")), nullptr);

    // Reads the file into a container of its own, since the shared one still holds both sections
    // and could not show what was left out of the file.
    TGConfigurationContainer saved;
    saved.loadFromFile(fileName);
    EXPECT_EQ(saved.currentFindElement(QStringLiteral("UserSettings")), nullptr);
    EXPECT_EQ(saved.currentFindElement(QStringLiteral("Temp")), nullptr);
    ASSERT_TRUE(TAbstractDataModule::loadApplicationCCF());
    EXPECT_EQ(local.getConnectionString(), secret);

    // The older forms of the connection string are read, the newer wins.
    TGConfigurationContainer *database = configuration.setContext(QStringLiteral("\\Database"), true);
    configuration.setContext(QString(), false);
    // ConnectionStr has to go first: while it exists it wins, and the older ConnectionString would
    // not be reached.
    database->currentDeleteItem(QStringLiteral("ConnectionStr"));
    database->currentSetString(QStringLiteral("ConnectionString"), QStringLiteral("Provider=SQLite;Data Source=a"), true);
    EXPECT_EQ(local.getConnectionString(), QStringLiteral("Provider=SQLite;Data Source=a"));
    // Builds the oldest form by hand: each ANSI byte is rotated left by its position counted from
    // 1, modulo 7. The first byte, P or 0x50, is turned by 1 to 0xA0; the second, r or 0x72, by 2
    // to 0xC9; the seventh stays as it is.
    QByteArray ansi = toAnsi(QStringLiteral("Provider=SQLite;Data Source=č"));
    for (qsizetype i = 0; i < ansi.size(); ++i) {
        const int amount = int((i + 1) & 0xFF) % 7;
        // Unsigned, because the byte for č lies above 0x7F and a signed char would drag its sign
        // bit into the right shift.
        const auto b = static_cast<unsigned char>(ansi[i]);
        ansi[i] = static_cast<char>(amount == 0 ? b : (b << amount | b >> (8 - amount)) & 0xFF);
    }
    // The same name serves two older forms, text and binary, so the text value is removed before
    // the binary one is set.
    database->currentDeleteItem(QStringLiteral("ConnectionString"));
    database->currentSetBinaryObject(QStringLiteral("ConnectionString"), ansi, true);
    EXPECT_EQ(local.getConnectionString(), QStringLiteral("Provider=SQLite;Data Source=č"));

    // A file that does not read leaves an empty configuration.
    writeFile(fileName, "garbage");
    // The shared configuration was full until now; a failed load must report false and also drop
    // the former content instead of letting it pass for the file's.
    EXPECT_FALSE(TAbstractDataModule::loadApplicationCCF());
    EXPECT_EQ(configuration.currentGetCountOfElements(), 0);
}

TEST_P(DataModuleTest, MaintenanceFileDecidesWhoMayStart)
{
    const QString computer = getWindowsComputerName();
    // With an empty name the case that lists this computer would prove nothing.
    ASSERT_FALSE(computer.isEmpty());
    // No value in file means that there is no file, which differs from an empty one: the first
    // lets the program start, the second blocks it. A null message stands for the default text.
    struct Case {
        const char *label;
        std::optional<QByteArray> file;
        bool blocked;
        const char *message;
    };
    const QString defaultMessage = QStringLiteral("Právě probíhá údržba systému. Zkuste spustit aplikaci později.");
    // The first line of the file lists the computers that may start, split by semicolons or commas
    // and compared without regard to case; the rest is the message. "PC1\nÚdržba do
    // 10:00\r\nDěkujeme" blocks this computer and shows two lines joined by a bare line feed. A
    // message of blanks only falls back to the default.
    const Case cases[] = {
        {"no file", std::nullopt, false, nullptr},
        {"this computer is named", "jiny;" + computer.toLower().toUtf8() + ", dalsi\nZpráva", false, nullptr},
        {"others only, default message", "PC1;PC2\n", true, nullptr},
        {"others only, own message", "PC1\nÚdržba do 10:00\r\nDěkujeme", true, "Údržba do 10:00\nDěkujeme"},
        {"blank message lines", "PC1\n  \n", true, nullptr},
        {"empty file", "", true, nullptr},
    };
    TQORAbstractDataModule local;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Removed in each round, so a case without a file does not meet the one written before it.
        QFile::remove(programDir.filePath(QStringLiteral("maintenance.txt")));
        if (c.file)
            writeFile(programDir.filePath(QStringLiteral("maintenance.txt")), *c.file);
        // Emptied so that the comparison below sees exactly the messages of this case: one when
        // blocked, none otherwise.
        infos.clear();
        EXPECT_EQ(local.isSystemMaintenanceInProgress(), c.blocked);
        if (c.blocked)
            EXPECT_EQ(infos, QStringList{c.message ? QString::fromUtf8(c.message) : defaultMessage});
        else
            EXPECT_TRUE(infos.isEmpty());
    }
    // The empty file of the last case still lies in the program folder, and that is what blocks
    // this start.
    useTestDatabase();
    startModule();
    EXPECT_TRUE(started.terminate);
    EXPECT_FALSE(module->connection().connected()) << "a blocked start connects nowhere";
}

TEST_P(DataModuleTest, InstalledTheUserHasHisOwnConfigurationAndTheFirmsIsReadWithoutOne)
{
    // A prefix laid out as the package installs it, the user's folders below the test's.
    const QString prefix = programDir.filePath(QStringLiteral("usr"));
    for (const char *folder : {"bin", "share/kvorix", "etc/kvorix"})
        ASSERT_TRUE(QDir().mkpath(prefix + u'/' + QLatin1String(folder)));
    // Both the value and whether it was set are noted, since an unset variable must be unset again
    // at the end and not left empty.
    const QByteArray previousConfigHome = qgetenv("XDG_CONFIG_HOME");
    const bool hadConfigHome = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", programDir.filePath(QStringLiteral("config")).toLocal8Bit());

    // The firm's configuration, made as the program writes one.
    TQORAbstractDataModule local;
    const QString firmDatabase = QStringLiteral("Provider=Firebird;Data Source=server:/srv/firma.fdb;User ID=u;Password=p");
    local.setConnectionString(firmDatabase);
    ASSERT_TRUE(TAbstractDataModule::saveApplicationCCF());
    // Taken while the program still runs from the test's folder. The same file name is expected in
    // the firm's folder and in the user's, only the folders differ.
    const QString name = QFileInfo(TAbstractDataModule::applicationCCFFileName()).fileName();
    const QString firm = prefix + QStringLiteral("/etc/kvorix/") + name;
    // Moved, not copied, so no configuration is left beside the program that a later load could
    // pick up.
    ASSERT_TRUE(QFile::rename(TAbstractDataModule::applicationCCFFileName(), firm));
    QFile firmFile(firm);
    ASSERT_TRUE(firmFile.open(QIODevice::ReadOnly));
    const QByteArray firmBytes = firmFile.readAll();
    // Closed here because the same object is opened again later to compare the firm's file with
    // these bytes.
    firmFile.close();

    // From here on the program counts as installed: it writes to the user's folder and reads the
    // firm's file below etc only as a fallback.
    setProgramFolder(prefix + QStringLiteral("/bin"));
    const QString own = programDir.filePath(QStringLiteral("config/kvorix/")) + name;
    EXPECT_EQ(TAbstractDataModule::applicationCCFFileName(), own);
    // The firm's string is still in memory from the setter above; only after emptying does the
    // next check prove that it came from the file.
    TAbstractDataModule::getConfigurationContainer().currentClear();
    ASSERT_TRUE(TAbstractDataModule::loadApplicationCCF()) << "the firm's, while the user has none";
    EXPECT_EQ(local.getConnectionString(), firmDatabase);

    // What the user changes is his own, in a folder of his alone; the firm's stays.
    const QString ownDatabase = QStringLiteral("Provider=SQLite;Data Source=/home/eva/data.db");
    // The setter changes just the shared configuration; the save then creates the user's file, in
    // a folder the test has not made itself.
    local.setConnectionString(ownDatabase);
    ASSERT_TRUE(TAbstractDataModule::saveApplicationCCF());
    EXPECT_EQ(QFileInfo(own).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(QFileInfo(QFileInfo(own).absolutePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    ASSERT_TRUE(firmFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(firmFile.readAll(), firmBytes);
    // Both files exist now. Emptied again, the configuration can get the user's string only by
    // load choosing his file over the firm's.
    TAbstractDataModule::getConfigurationContainer().currentClear();
    ASSERT_TRUE(TAbstractDataModule::loadApplicationCCF());
    EXPECT_EQ(local.getConnectionString(), ownDatabase) << "the user's own wins from then on";

    // The firm's maintenance.txt stops the start; nothing beside the program is read.
    writeFile(prefix + QStringLiteral("/bin/maintenance.txt"), "PC1\n");
    // The file beside the program names only PC1 and would block the start if it were read, so
    // false shows that it is passed over.
    EXPECT_FALSE(local.isSystemMaintenanceInProgress());
    writeFile(prefix + QStringLiteral("/etc/kvorix/maintenance.txt"), "PC1\n");
    EXPECT_TRUE(local.isSystemMaintenanceInProgress());

    // The program folder and the variable are state of the whole process, so both are set back
    // here for the tests that follow.
    setProgramFolder(programDir.path());
    if (hadConfigHome)
        qputenv("XDG_CONFIG_HOME", previousConfigHome);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

TEST_P(DataModuleTest, ConnectionTimeoutFromTheCommandLine)
{
    TQORAbstractDataModule local;
    // Without a switch the timeout is 15 seconds, and a value that is no number falls back to the
    // same 15. The switch may begin with a slash or a dash and is found in either letter case; of
    // two, the first wins, so 7 and not 8.
    const std::pair<QStringList, int> cases[] = {
        {{}, 15},
        {{QStringLiteral("/ct:30")}, 30},
        {{QStringLiteral("-CT:abc")}, 15},
        {{QStringLiteral("/CT:7"), QStringLiteral("/CT:8")}, 7},
    };
    for (const auto &[arguments, seconds] : cases) {
        ProgramSwitches::setArguments(arguments);
        EXPECT_EQ(local.getConnectionTimeout(), seconds) << arguments.join(u' ').toStdString();
    }
}

TEST_P(DataModuleTest, StartLogsInAndWithoutADatabaseGrantsNothing)
{
    // No application identifier: the program ends with exit code 1.
    TAbstractDataModule::setApplicationID(QString());
    startModule();
    EXPECT_TRUE(started.terminate);
    EXPECT_EQ(started.exitCode, 1);
    // The identifier is needed by the starts below, and the errors are emptied so that the later
    // count of one belongs to the next start alone.
    TAbstractDataModule::setApplicationID(QStringLiteral("KVORIX"));
    errors.clear();

    // A database that cannot be reached: the program runs, nobody is logged
    // in and no right is granted; the password is shown nowhere.
    TQORAbstractDataModule configurator;
    if (firebird()) {
        configurator.setDatabaseProvider(QStringLiteral("Firebird"));
        // Points to a database that does not exist by turning name.fdb into name-missing.fdb.
        // QString::replace works in place, so a copy is changed and the fixture's own string stays
        // usable.
        configurator.setConnectionString(QString(connectionString).replace(QStringLiteral(".fdb"),
                                                                           QStringLiteral("-missing.fdb")));
    } else {
        configurator.setMDBDatabasePath(dir.filePath(QStringLiteral("missing.db")));
    }
    startModule();
    EXPECT_FALSE(started.terminate);
    EXPECT_FALSE(module->connection().connected());
    // SQLite by default creates a missing database file when it is opened, so a start that simply
    // opened the path would leave an empty one behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("missing.db")))) << "no empty database is made";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Chyba připojení k databázi!")));
    if (firebird())
        EXPECT_FALSE(errors[0].contains(qEnvironmentVariable("KVORIX_FB_PASSWORD")));
    // The security object exists without a connection too, and callers may ask it for rights:
    // table, custom and menu rights are all refused.
    TSecurity &security = *module->security();
    EXPECT_FALSE(security.admin());
    EXPECT_FALSE(security.getRightTableRead(QStringLiteral("Zamestnanec")));
    EXPECT_FALSE(security.getCustomRight(QStringLiteral("Edit_scripts")));
    EXPECT_FALSE(security.getRightMenu(&configurator));

    // The test database, type 0: the implicit user, logged in and out, named
    // in the descriptions as the computer's user who works.
    const QString computerUser = getWindowsUserName();
    ASSERT_FALSE(computerUser.isEmpty());
    // Security type 0 logs in without asking and makes the user an administrator. The variable is
    // written before the start because the module reads it while starting.
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("0"));
    useTestDatabase();
    startModule();
    EXPECT_FALSE(started.terminate);
    EXPECT_TRUE(module->security()->admin());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG where GDecription = ?"),
                     {QStringLiteral("Přihlášení uživatele: ") + computerUser})
                  .toInt(),
              1);
    // Destroying the module is what logs the user out, so the logout row is looked for only after
    // it.
    module.reset();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG where GDecription = ?"),
                     {QStringLiteral("Odhlášení uživatele: ") + computerUser})
                  .toInt(),
              1);

    // A refused login ends the start.
    conn->execute(QStringLiteral("update SYS_VAR set Val = '2' where Name = 'SecurityType'"));
    startModule();
    EXPECT_TRUE(started.terminate);
    EXPECT_EQ(namesShownInDialog.size(), 1);
    EXPECT_FALSE(module->connection().connected());
}

TEST_P(DataModuleTest, StartTurnsOldStoredPasswordsIntoHashesBeforeTheLogin)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    // Stored scrambled, as older data has it, so that the start finds something to turn into a
    // hash.
    addUser(QStringLiteral("NOVÁK"), ScrambleStr(QStringLiteral("Heslo1")), false);
    useTestDatabase();
    startModule(); // the login is cancelled
    EXPECT_TRUE(started.terminate);
    // The login was cancelled and the password is converted all the same, which puts the
    // conversion ahead of the login dialog.
    EXPECT_FALSE(PasswordHash::isScrambled(storedPassword(QStringLiteral("NOVÁK"))));
    // Checking against the original text shows that the password was unscrambled before it was
    // hashed; verify accepts it and marks the hash as an old form.
    EXPECT_EQ(PasswordHash::verify(storedPassword(QStringLiteral("NOVÁK")), QStringLiteral("Heslo1")),
              TPasswordCheck::RightOldForm);
}

TEST_P(DataModuleTest, SharedDataSetsAndTemporaryClosing)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("0"));
    useTestDatabase();
    startModule();
    // Uses the module's connection. As a local object it is destroyed before the fixture's module,
    // so the connection outlives it.
    TDataSet employees(&module->connection());
    employees.setObjectName(QStringLiteral("Employees"));
    employees.setSQL(QStringLiteral("select * from Zamestnanec"));
    // Opening is counted: two opens make 2, the first close leaves 1 and the data set active, the
    // second brings 0 and closes it. The surplus close stays at 0; at -1 the next open would only
    // reach 0.
    TAbstractDataModule::openDataSet(employees);
    TAbstractDataModule::openDataSet(employees);
    TAbstractDataModule::closeDataSet(employees);
    EXPECT_TRUE(employees.active());
    TAbstractDataModule::closeDataSet(employees);
    EXPECT_FALSE(employees.active());
    TAbstractDataModule::closeDataSet(employees);
    EXPECT_FALSE(employees.active());
    TAbstractDataModule::openDataSet(employees);
    EXPECT_TRUE(employees.active()) << "a close without a count leaves the count at 0";

    // Temporary closing and reopening go strictly in pairs: reopening with nothing closed throws,
    // and so does a second closing before the reopening.
    EXPECT_THROW(module->openAllTemporaryClosedDataSets(), TGException);
    module->temporaryCloseAllDataSets();
    EXPECT_FALSE(employees.active());
    EXPECT_THROW(module->temporaryCloseAllDataSets(), TGException);
    module->openAllTemporaryClosedDataSets();
    EXPECT_TRUE(employees.active());
}

TEST_P(DataModuleTest, DeletingARecordLogsOnlyWhatWasDeleted)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("0"));
    addEmployee(1, QStringLiteral("Adam"), 1.0, QVariant(), true);
    useTestDatabase();
    startModule();
    module->structure()->setDefinition(structure->definition());
    TDataSet employees(&module->connection());
    employees.setSQL(QStringLiteral("select * from Zamestnanec"));
    employees.open();
    TSecurity &security = *module->security();
    // The type 0 login made the user an administrator, who needs no single rights; switched off,
    // the rights set below decide.
    security.setAdmin(false);
    // Grants reading only, so that deletion fails for want of its own right and not because the
    // whole table is barred.
    security.dbRights().setContext(QStringLiteral("Zamestnanec"), true)->currentSetBoolean(QStringLiteral("__READ__"), true, true);
    security.dbRights().setContext(QString(), false);

    // The question would be answered yes, so the refusal can come only from the missing right.
    questionAnswers = {true};
    try {
        module->deleteCurrentRecord(employees, true, true, QStringLiteral("test"));
        // Reached only when the call did not throw; without it a deletion that went through would
        // pass unnoticed.
        ADD_FAILURE();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Na rušení záznamů v tabulce: \"Zaměstnanci\" nemáte právo!"));
    }
    // A refused deletion must leave no trace: neither a log row for something that did not happen
    // nor a missing record.
    EXPECT_EQ(rows(QStringLiteral("SYS_DB_LOG")), 0);
    EXPECT_EQ(rows(QStringLiteral("Zamestnanec")), 1);

    questionAnswers = {false};
    // The right to delete is still missing here. With false as the second argument the call
    // returns false, where the call above threw, and the record stays.
    EXPECT_FALSE(module->deleteCurrentRecord(employees, false, true, QStringLiteral("test")));
    EXPECT_EQ(rows(QStringLiteral("Zamestnanec")), 1);

    security.dbRights().setContext(QStringLiteral("Zamestnanec"), true)->currentSetBoolean(QStringLiteral("__DELETE__"), true, true);
    security.dbRights().setContext(QString(), false);
    questionAnswers = {true};
    // With the right granted and the question answered yes, the record goes and exactly one DELETE
    // row is logged. The refused attempts before it add nothing to that count.
    EXPECT_TRUE(module->deleteCurrentRecord(employees, true, true, QStringLiteral("test")));
    EXPECT_EQ(rows(QStringLiteral("Zamestnanec")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_DB_LOG where GEventType = 'DELETE'")).toInt(), 1);
}

TEST_P(DataModuleTest, ReportVariablesNameTheUserAndTheFirm)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("0"));
    useTestDatabase();
    startModule();
    // Filled before the variables are set, since the name is taken over into the containers at
    // that moment.
    module->processedFirm().nazev1 = QStringLiteral("Firma");
    TGConfigurationContainer report, script;
    module->setReportVariables(report);
    module->setScriptVariables(script);
    EXPECT_EQ(report.currentGetString(QStringLiteral("UserName")), QStringLiteral("¤"));
    EXPECT_TRUE(report.currentGetBoolean(QStringLiteral("RIGHT_TO_EDIT_REPORT_PARAMS")));
    EXPECT_EQ(report.currentGetString(QStringLiteral("COMPANY_NAME1")), QStringLiteral("Firma"));
    // The container holds an integer, which companyLogoOfHandle turns back into an address. It
    // must be that of the module's own logo, so a report uses the module's picture and not a copy.
    EXPECT_EQ(companyLogoOfHandle(report.currentGetInteger(QStringLiteral("COMPANY_LOGO_POINTER"))),
              &module->processedFirm().logo);
    EXPECT_FALSE(report.currentGetString(QStringLiteral("COMMON_FOOTER_TEXT")).isEmpty());
    EXPECT_EQ(script.currentGetString(QStringLiteral("COMPANY_NAME1")), QStringLiteral("Firma"));
    // Scripts share the firm's name with reports, but get neither the logo handle nor the right to
    // edit report parameters.
    EXPECT_EQ(script.currentFindElement(QStringLiteral("COMPANY_LOGO_POINTER")), nullptr);
    EXPECT_EQ(script.currentFindElement(QStringLiteral("RIGHT_TO_EDIT_REPORT_PARAMS")), nullptr);
}

// Runs the tests of this fixture twice, once for each backend, so whatever they assert has to hold
// on SQLite and on Firebird alike.
INSTANTIATE_TEST_SUITE_P(Backends, DataModuleTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
