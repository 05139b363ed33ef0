/*
 * Answers the database main windows' questions and commands by forwarding them to the global data
 * module. The host keeps no state: a call fetches the module, its security object or its structure
 * object anew, so it sees the situation of that moment, for instance after a reconnect. Queries
 * that find no security, structure or product family mostly fall back to false, 0 or an empty
 * value. Scripts and shared variables go through short-lived helper objects that receive the
 * module's connection, the application ID and, for scripts that run, the user name.
 */
#include "TDataModuleAppHost.h"

#include "DBSecurityWidgets.h"
#include "EventLog.h"
#include "PictureImages.h"
#include "ProgramSwitches.h"
#include "PublicVariables.h"
#include "TConnection.h"
#include "TDBStructure.h"
#include "TQORAbstractDataModule.h"
#include "ScriptRights.h"
#include "TScriptManager.h"
#include "TScriptSelectionForm.h"
#include "TScriptStore.h"
#include "TTScriptManagerForm.h"
#include "TUserBrowserDefinition.h"
#include "TUserScriptListConfigurationForm.h"
#include "UserScriptList.h"

#include <QFileInfo>
#include <QObject>

namespace {

// Name under which the shared container is both read and written; loadComputerDescriptions and
// storeComputerDescriptions must keep using the same one or the stored data is no longer found.
const QString kComputerDescriptions = QStringLiteral("ComputerDescriptions");

} // namespace

// Dereferences the global pointer unchecked, so the data module has to exist before a method of
// this host is called and for as long as the host is used.
TAbstractDataModule &TDataModuleAppHost::module() { return *AbstractDataModule; }

// Null when the program has no product family module, so the family methods below test it first.
TQORAbstractDataModule *TDataModuleAppHost::family() { return QORAbstractDataModule; }

// Collects a snapshot for building the menu. The values are copied once and do not follow later
// changes; only menuRight asks the security object at the time it is called.
TDBAppMenuInput TDataModuleAppHost::menuInput()
{
    TDBAppMenuInput in;
    TDBStructure *structure = module().structure();
    TSecurity *security = module().security();
    in.connected = connected();
    in.structureLoaded = structure && structure->isLoaded();
    // Negative states are raised to 0, so -1 gives 0 while 2 stays 2.
    in.restructuringState = structure ? std::max(0, structure->getRestructuringUncompletedState()) : 0;
    if (structure)
        in.unfinishedApplications = QStringList{structure->uncompleteRestructuringApplicationCode()};
    in.securityType = security ? security->typeOfSecurity() : 0;
    in.platform = platform();
    in.replicaType = structure ? structure->replicaType() : 0;
    in.databaseFileExists = QFileInfo::exists(module().getMDBDatabasePath());
    in.maintenance = ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("maintenance"));
    in.administrator = administrator();
    // Asking for the right may raise a TGException; that counts as the right not being granted, so
    // the menu can still be built.
    try {
        in.editScriptsRight = security && security->getCustomRight(QStringLiteral("Edit_scripts"));
    } catch (const TGException &) {
        in.editScriptsRight = false;
    }
    // Without a security object the callback stays unset. It captures the raw pointer, so the
    // input must not be used for rights after that security object is gone.
    if (security)
        in.menuRight = [security](const QString &item) {
            // getRightMenu takes an object, not a string, so a temporary one carries the item's
            // name for the length of the call.
            QObject named;
            named.setObjectName(item);
            return security->getRightMenu(&named);
        };
    return in;
}

// With a security object its rights are applied to the menu tree; without one the base class
// decides.
void TDataModuleAppHost::applyMenuRights(QWidget *menuRoot)
{
    if (TSecurity *security = module().security())
        getRightMenuItem(*security, menuRoot);
    else
        TDBAppHost::applyMenuRights(menuRoot);
}

bool TDataModuleAppHost::connected() { return module().connection().connected(); }

int TDataModuleAppHost::platform() { return module().getDBPlatform(); }

bool TDataModuleAppHost::administrator() { return module().security() && module().security()->admin(); }

QString TDataModuleAppHost::userName() { return module().security() ? module().security()->userName() : QString(); }

// Has the structure read the type again before returning it, whereas menuInput takes the value
// already held. Without a structure the answer is 0.
int TDataModuleAppHost::readReplicaType()
{
    if (!module().structure())
        return 0;
    module().structure()->readReplicaType();
    return module().structure()->replicaType();
}

QString TDataModuleAppHost::connectionString() { return module().connection().connectionString(); }

TConnection *TDataModuleAppHost::connection() { return &module().connection(); }

QString TDataModuleAppHost::applicationID() { return TAbstractDataModule::getApplicationID(); }

void TDataModuleAppHost::disconnectFromDatabase(bool storeUserSettings)
{
    module().disconnectFromDatabase(storeUserSettings);
}

int TDataModuleAppHost::connectToDatabase() { return module().connectToDatabase(true, false); }

// Empties the user name in the security object and leaves the connection as it is.
void TDataModuleAppHost::forgetLoggedUser()
{
    if (module().security())
        module().security()->setUserName(QString());
}

void TDataModuleAppHost::storeUserSettings()
{
    if (module().security())
        module().security()->storeUserSettingCCFToDatabase();
}

bool TDataModuleAppHost::selectDatabaseFile() { return module().selectMDBDatabaseFile(); }
bool TDataModuleAppHost::editConnectionString() { return module().editConnectionString(); }
void TDataModuleAppHost::compactDatabase() { module().compactDatabase(); }
bool TDataModuleAppHost::showBackupDatabaseDialog() { return module().showBackupDatabaseDialog(); }
bool TDataModuleAppHost::showRestoreDatabaseDialog() { return module().showRestoreDatabaseDialog(); }
bool TDataModuleAppHost::showCreateReplicaDialog() { return module().showCreateReplicaDialog(); }
bool TDataModuleAppHost::showSynchronizeWithReplicaDialog() { return module().showSynchronizeWithReplicaDialog(); }

// Without a structure no other application is known, so the answer is true.
bool TDataModuleAppHost::isOnlyApplicationInDatabase()
{
    return !module().structure() || module().structure()->isOnlyApplicationInDatabase();
}

// The order matters: old log records go first, the remembered restructuring state is reset before
// the new run, and the structure is loaded again at the end so that the object in memory matches
// the changed database. A structure object must exist.
void TDataModuleAppHost::restructureDatabase(bool quick, int defaultRecords)
{
    TDBStructure *structure = module().structure();
    DB_DeleteOldLogRecords(connection(), applicationID(), userName());
    structure->resetRestructuringState();
    structure->restructureDatabase(connection(), userName(), defaultRecords, true, true, quick);
    structure->loadFromDatabase();
}

void TDataModuleAppHost::restoreReportsAndScripts(bool failWhenMissing)
{
    module().structure()->restoreReportsAndScripts(connection(), userName(), failWhenMissing);
}

void TDataModuleAppHost::temporaryCloseAllDataSets() { module().temporaryCloseAllDataSets(); }
void TDataModuleAppHost::openAllTemporaryClosedDataSets() { module().openAllTemporaryClosedDataSets(); }

void TDataModuleAppHost::loadComputerDescriptions(TGConfigurationContainer &descriptions)
{
    // A missing variable leaves the container empty; other failures go up.
    PublicVariablesDetail::VariableTable table(connection(), applicationID(),
                                               PublicVariablesDetail::VariableTable::Blob);
    // Receives the blob; its bytes are the serialized container that loadFromBytes unpacks.
    QVariant stored;
    if (!table.read("loadContainer", QString(), kComputerDescriptions, stored))
        return;
    descriptions.loadFromBytes(stored.toByteArray());
}

void TDataModuleAppHost::storeComputerDescriptions(const TGConfigurationContainer &descriptions)
{
    StorePublicBlobContainer(connection(), applicationID(), kComputerDescriptions, descriptions,
                             QStringLiteral("Mapování popisů počítačů"));
}

void TDataModuleAppHost::addRecordToLog(const QString &description, const QString &category)
{
    module().addRecordToLog(description, category);
}

// Gives the name and caption of each user-defined list. Without a connection, or when loading
// fails, the result is empty and no error reaches the caller.
QList<std::pair<QString, QString>> TDataModuleAppHost::userLists()
{
    QList<std::pair<QString, QString>> lists;
    if (!connected())
        return lists;
    try {
        const auto definitions = TUserBrowserDefinition::LoadDefinitions(connection(), applicationID());
        for (int i = 0; i < definitions->currentGetCountOfElements(); ++i) {
            // The pointer belongs to definitions, which lives until the end of the try block; the
            // names and captions are copied out before that. Elements that are no containers are
            // skipped.
            const TGConfigurationContainer *list = definitions->currentGetElement(i);
            if (list->isContainer())
                lists.append({definitions->currentGetNameOfElement(i), TUserBrowserDefinition::GetCaption(list)});
        }
    } catch (const std::exception &) {
        // Drops what was gathered before the failure: if the third list raises, the first two are
        // not returned either, so the caller sees the whole set or nothing.
        lists.clear();
    }
    return lists;
}

// Ownership of the loaded container passes to the caller.
std::unique_ptr<TGConfigurationContainer> TDataModuleAppHost::userScriptList()
{
    return UserScriptList::load(connection(), applicationID());
}

// The runner exists for this one call. Its hook lets the data module put its own variables among
// the script's values.
void TDataModuleAppHost::runUserScript(const QString &category, const QString &script)
{
    TAbstractDataModule &m = module();
    TScriptManager runner(connection(), applicationID(), userName(),
                          [&m](TGConfigurationContainer &values) { m.setScriptVariables(values); });
    runner.RunScript(category, script);
}

// True only when the dialog was accepted with a script selected; otherwise category and script
// keep the caller's values. The store is declared before the form and so is destroyed after it.
bool TDataModuleAppHost::chooseScript(QWidget *owner, QString &category, QString &script)
{
    TScriptStore store(connection(), applicationID());
    TScriptSelectionForm form(owner, store);
    if (form.exec() != QDialog::Accepted || form.selectedScript().isEmpty())
        return false;
    category = form.selectedCategory();
    script = form.selectedScript();
    return true;
}

// Sets up the runner as runUserScript does, but opens the editing of the script's variable values
// over the given settings and does not run the script.
void TDataModuleAppHost::editScriptParameters(const QString &category, const QString &script,
                                              TGConfigurationContainer *settings)
{
    TAbstractDataModule &m = module();
    TScriptManager runner(connection(), applicationID(), userName(),
                          [&m](TGConfigurationContainer &values) { m.setScriptVariables(values); });
    runner.EditUserVariableValues(category, script, settings);
}

// Opens the manager without waiting for it. The window outlives this call and deletes itself when
// closed, and its variables hook refers to the data module, which must therefore outlive the
// window.
void TDataModuleAppHost::openScriptManager(QWidget *owner)
{
    TAbstractDataModule &m = module();
    TScriptManagerContext context;
    context.connection = connection();
    context.applicationID = applicationID();
    context.userName = userName();
    context.variablesHook = [&m](TGConfigurationContainer &values) { m.setScriptVariables(values); };
    context.editScriptsRight = editScriptsRight(m.security());
    auto *form = new TTScriptManagerForm(owner, context);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

bool TDataModuleAppHost::editUserScriptList(QWidget *owner)
{
    return TUserScriptListConfigurationForm::Execute(owner, connection(), applicationID());
}

bool TDataModuleAppHost::productFamily() { return family() != nullptr; }

// True only if the family's configuration holds "ListOfDatabases" as a container with at least one
// element; a missing or empty list counts as not in use.
bool TDataModuleAppHost::databaseListInUse()
{
    if (!family())
        return false;
    const TGConfigurationContainer *databases =
        family()->databaseList().currentFindElement(QStringLiteral("ListOfDatabases"));
    return databases && databases->isContainer() && databases->currentGetCountOfElements() > 0;
}

// A switch whose value is only blanks does not count: "  " is trimmed to an empty string and gives
// false.
bool TDataModuleAppHost::databaseChosenOnCommandLine()
{
    const std::optional<QString> value =
        ProgramSwitches::firstValue(ProgramSwitches::arguments(), QStringLiteral("ML:"));
    return value && !value->trimmed().isEmpty();
}

bool TDataModuleAppHost::showDatabaseSelector() { return family() && family()->showDatabaseSelector(); }

QString TDataModuleAppHost::selectedDatabase() { return family() ? family()->getSelectedDatabase() : QString(); }

QString TDataModuleAppHost::firmLine1() { return family() ? family()->processedFirm().nazev1 : QString(); }
QString TDataModuleAppHost::firmLine2() { return family() ? family()->processedFirm().nazev2 : QString(); }

// The graphic is tested before the conversion, so a firm without a logo gives a null image, as
// does a program without a family.
QImage TDataModuleAppHost::firmLogo()
{
    return family() && family()->processedFirm().logo.hasGraphic() ? pictureImage(family()->processedFirm().logo) : QImage();
}

void TDataModuleAppHost::showProcessedFirmDialog()
{
    if (family())
        family()->showProcessedFirmDialog();
}

void TDataModuleAppHost::showBackupDialog()
{
    if (family())
        family()->showBackupDialog();
}

bool TDataModuleAppHost::showRestoreDialog() { return family() && family()->showRestoreDialog(); }

// A missing section, a missing value or a failure while reading all mean no backup form on
// closing.
bool TDataModuleAppHost::backupOnClose()
{
    try {
        const TGConfigurationContainer *part =
            TAbstractDataModule::getConfigurationContainer().currentFindElement(QStringLiteral("BackupSetting"));
        return part && part->isContainer()
            && part->currentGetBooleanDefault(QStringLiteral("backupFormOnCloseApplication"), false);
    } catch (const std::exception &) {
        return false;
    }
}

// One newer set, structure or reports, is enough for true.
bool TDataModuleAppHost::shippedDefinitionsNewer()
{
    const TDBStructure *structure = module().structure();
    if (!structure)
        return false;
    // Zero stands for an unknown time and never counts as newer or older. Shipped 45000.5 against
    // stored 45000.25 gives true; shipped 45000.5 against stored 0 gives false.
    auto newer = [](TDateTime shipped, TDateTime stored) { return shipped != 0 && stored != 0 && shipped > stored; };
    return newer(TDBStructure::getSDFVersionTimeStamp(), structure->databaseVersionTimeStamp())
        || newer(TDBStructure::getRDFVersionTimeStamp(), structure->reportsVersionTimeStamp());
}

void TDataModuleAppHost::checkDatabaseVersion()
{
    if (family())
        family()->checkDatabaseVersion();
}
