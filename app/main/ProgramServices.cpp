/*
 * Connects the program's windows, reports and dialogs to the libraries through global hooks. The
 * free functions run before the main window: they register window classes and the start dialogs,
 * and report what an interrupted backup or restore left. The TProgramServices constructor then
 * builds service objects over the data module, keeps them in Installed and hands the libraries raw
 * pointers or lambdas to them. The data module must therefore outlive TProgramServices, and the
 * destructor clears those hooks before the objects go.
 */
#include "ProgramServices.h"

#include "DBSecurity.h"
#include "DBSecurityDialogs.h"
#include "DatabaseDialogs.h"
#include "TDBAppHost.h"
#include "TListReportServices.h"
#include "BackupRecords.h"
#include "DBBackup.h"
#include "DBCrRepl.h"
#include "DBRestor.h"
#include "DBSyRepl.h"
#include "FirebirdBackup.h"
#include "GMessags.h"
#include "RestoreSteps.h"
#include "LogBrowsers.h"
#include "MaintenanceSwitch.h"
#include "PersonWindows.h"
#include "TCSB_OperaceTerminalu.h"
#include "QorArchivace.h"
#include "QorDeArchivace.h"
#include "ReportManagerDialogs.h"
#include "TDataModuleBackupHost.h"
#include "TMainDataModule.h"
#include "TOrderAndGroupingEditorForm.h"
#include "ReportManagerServices.h"
#include "TSecurityBrowserServices.h"
#include "TListReportServices.h"
#include "TSecurityReportSession.h"
#include "TSQLTerminalNMForm.h"
#include "GSysUtil.h"

#include <QMainWindow>
#include <QMenuBar>

void registerApplicationWindows()
{
    registerLogBrowsers();
    registerPersonAndAttendanceLists();
    registerOperationWindows();
    registerSQLTerminal();
}

void installStartDialogs()
{
    installDatabaseDialogs();
}

void finishInterruptedBackupWork()
{
    removeStaleBackupFolders();
    // What they left names its database without the password: it is read
    // where the program keeps it.
    const auto withPassword = TQORAbstractDataModule::withStoredPassword;
    // Both calls return texts for the user, joined into one list, so a start after several
    // interruptions shows a single message box.
    const QStringList messages =
        recoverInterruptedFirebirdRestores(withPassword) + recordInterruptedBackups(withPassword);
    if (!messages.isEmpty())
        WarnInfoMsg(messages.join(QStringLiteral("\r\r")));
}

namespace {

// The report session asks for maintenance at each use: another user may log
// in while the program runs, and maintenance counts for administrators only.
class TProgramReportSession : public TSecurityReportSession {
public:
    using TSecurityReportSession::TSecurityReportSession;
    bool maintenanceMode() const override { return maintenanceInForce(); }
};

} // namespace

// Owns what the hooks point at. It lives on the heap behind m, so the address of reportManager,
// held by value, stays the same for as long as it is installed.
struct TProgramServices::Installed {
    std::unique_ptr<TSecurityBrowserServices> browsers;
    std::unique_ptr<TSecurityReportSession> reports;
    TWindowReportManagerServices reportManager;
    std::unique_ptr<TDataModuleBackupHost> backupHost;
};

namespace {

// A dialog of the data module's maintenance, modal over the main window;
// answers whether it closed with OK.
template <class Form>
bool runMaintenanceDialog(TGConfigurationContainer &settings, TBackupHost &host)
{
    // The form is built anew for each call and ends with it; it works directly on the caller's
    // settings, so what it changes there is seen by the caller.
    Form form(applicationMainForm(), &settings, host);
    return form.exec() == QDialog::Accepted;
}

} // namespace

TProgramServices::TProgramServices(TMainDataModule &dataModule) : m(std::make_unique<Installed>())
{
    TSecurity *security = dataModule.security();
    const QString applicationID = TAbstractDataModule::getApplicationID();

    m->browsers = std::make_unique<TSecurityBrowserServices>(&dataModule.connection(), security,
                                                             dataModule.structure(), applicationID);
    // The hook keeps a reference to the data module, not a copy, and asks it for the script
    // variables at each call.
    m->browsers->setScriptVariablesHook(
        [&dataModule](TGConfigurationContainer &values) { dataModule.setScriptVariables(values); });
    TBrowserServices::install(m->browsers.get());

    // Without a security object there is no report session: m->reports stays null, and the
    // destructor tests it to know whether these hooks were set.
    if (security) {
        TSecurityReportSession::Program program;
        program.connection = &dataModule.connection();
        program.applicationID = applicationID;
        program.reportVariables = [&dataModule](TGConfigurationContainer &variables) {
            dataModule.setReportVariables(variables);
        };
        program.refreshDatabaseCache = [&dataModule] { dataModule.refreshDatabaseCache(); };
        // The session takes over program with its callbacks; program is not to be used after this
        // line.
        m->reports = std::make_unique<TProgramReportSession>(*security, std::move(program));
        TReportSession::install(m->reports.get());
        installBrowserReportServices();
    }
    TReportManagerServices::install(&m->reportManager);
    TOrderAndGroupingEditorForm::install();

    // The security set-up and the password change of the main window, each
    // through an object made for the one call.
    dbAppDialogs().changePassword = [security](QWidget *) {
        TSecurityDialogs dialogs(security);
        dialogs.changeCurrentUserPassword();
    };
    dbAppDialogs().securitySetup = [security](QWidget *mainWindow, const QList<QAction *> &hiddenMenuItems) {
        // The rights editors walk the main menu itself.
        auto *window = qobject_cast<QMainWindow *>(mainWindow);
        TSecurityDialogs dialogs(security);
        // A window that is not a QMainWindow, or none, makes the cast null, and the pointer
        // received is passed on in place of the menu bar.
        return dialogs.showSecuritySetup(window ? window->menuBar() : mainWindow, hiddenMenuItems);
    };

    m->backupHost = std::make_unique<TDataModuleBackupHost>(dataModule);
    // The lambda holds the bare host pointer while m->backupHost keeps ownership, so this hook
    // must be emptied before m is destroyed.
    dataModuleDialogs().maintenance = [host = m->backupHost.get()](TDataModuleDialogs::Maintenance dialog,
                                                                    TGConfigurationContainer &settings) {
        using M = TDataModuleDialogs::Maintenance;
        switch (dialog) {
        case M::BackupDatabase: return runMaintenanceDialog<TBackupDatabaseForm>(settings, *host);
        case M::RestoreDatabase: return runMaintenanceDialog<TRestoreDatabaseForm>(settings, *host);
        case M::CreateReplica: return runMaintenanceDialog<TCreateReplicaDialogtForm>(settings, *host);
        case M::SynchronizeWithReplica:
            return runMaintenanceDialog<TSynchronizeDatabaseWithReplicaDialogForm>(settings, *host);
        case M::Backup: return runMaintenanceDialog<TArchivaceForm>(settings, *host);
        case M::Restore: return runMaintenanceDialog<TDearchivaceForm>(settings, *host);
        }
        // Reached by a value outside the cases above; it is answered like a dialog that was
        // cancelled.
        return false;
    };
}

TProgramServices::~TProgramServices()
{
    // Members are destroyed after this body, so the objects still exist while their hooks are
    // emptied, and no hook is left pointing at freed memory.
    dbAppDialogs().changePassword = nullptr;
    dbAppDialogs().securitySetup = nullptr;
    dataModuleDialogs().maintenance = nullptr;
    TReportManagerServices::install(nullptr);
    if (m->reports) {
        TBrowserReportServices::install(nullptr);
        TReportSession::install(nullptr);
    }
    TBrowserServices::install(nullptr);
}
