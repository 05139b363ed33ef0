/*
 * Fills the dialog hooks of dbAppDialogs() and dataModuleDialogs() with functions that open the
 * forms of this program. Nothing is shown at installation; a form is built when its hook is
 * called, runs modally on the stack and is gone when the hook returns. The caller gets back just a
 * result: whether a database was chosen, whether descriptions changed, or the edited connection
 * string.
 */
#include "DatabaseDialogs.h"

#include "GMessags.h"
#include "ProgramSwitches.h"
#include "TComputerRosterDialogForm.h"
#include "TConnectionDialogForm.h"
#include "TConnection.h"
#include "TDBAppHost.h"
#include "TDatabaseSelectorDialogForm.h"
#include "TQORAbstractDataModule.h"

#include <QApplication>

namespace {

bool showDatabaseSelector(TGConfigurationContainer &list, bool offerToCreateFile, bool fileMode)
{
    TQORAbstractDataModule *module = QORAbstractDataModule;
    const TSecurity *security = module ? module->security() : nullptr;
    // Without a database nobody can log in: the list (the user's own file) is
    // then open to editing, or the first database could never be added.
    const bool connected = module && module->connection().connected();
    // Once connected, a missing security object counts as no administrator rights.
    const bool administrator = !connected || (security && security->admin());
    const bool maintenance = ProgramSwitches::hasSwitch(ProgramSwitches::arguments(), QStringLiteral("maintenance"));
    QWidget *owner = QApplication::activeWindow();
    TDatabaseSelectorDialogForm form(owner, list, offerToCreateFile, administrator, maintenance, fileMode);
    PlaceDialogOverOwner(&form, owner);
    // Cancel returns before the module is touched, so its present connection string stays in use.
    if (form.exec() != QDialog::Accepted)
        return false;
    if (module)
        module->useConnectionString(form.connectedString());
    return true;
}

bool showComputerRoster(QWidget *owner, TConnection *connection, TGConfigurationContainer &descriptions)
{
    if (!connection) {
        showFunctionNotAvailable();
        return false;
    }
    // Without a host the form opens with administrator rights off.
    TDBAppHost *host = TDBAppHost::instance();
    TComputerRosterDialogForm form(owner, descriptions, *connection, host && host->administrator());
    PlaceDialogOverOwner(&form, owner);
    form.exec();
    // The result of exec() is ignored, because descriptions can change however the window is
    // closed.
    return form.descriptionsChanged();
}

} // namespace

void installDatabaseDialogs()
{
    dbAppDialogs().computerRoster = showComputerRoster;
    dataModuleDialogs().databaseSelector = showDatabaseSelector;
    dataModuleDialogs().connectionStringEditor = [](const QString &connectionString) {
        return TConnectionDialogForm::edit(QApplication::activeWindow(), connectionString, false);
    };
}
