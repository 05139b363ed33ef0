#pragma once
// What the database main windows ask of the program around them: the state
// the menu rules are decided from, the session (log-out and log-in), the
// maintenance of the database, the user menus and, for the product family,
// the database list, the processed firm and the product's own backup.
//
// The program's host is the one over its data module (TDataModuleAppHost);
// tests install their own. Every operation of this base answers as a program
// without a database would: nothing connected, nothing done.
//
// The windows of the administration that the data module does not open
// itself (security, connected computers) are slots of TDBAppDialogs,
// installed by the subsystems that own them; a slot left empty makes its
// command report that the function is not available.

#include "DBAppMenuRules.h"

#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <utility>

class QAction;
class QWidget;
class TConnection;
class TGConfigurationContainer;

class TDBAppHost {
public:
    virtual ~TDBAppHost();

    // The installed host; else the one over the program's data module; none
    // when the program has no data module.
    static TDBAppHost *instance();
    // Installs a host (not owned); none goes back to the data module's.
    static void install(TDBAppHost *host);

    // --- state ---
    // Rights, security type, platform, replica type, structure state and the
    // switch "maintenance", for DBAppMenuRules.
    virtual TDBAppMenuInput menuInput() { return {}; }
    // Shows the items of a menu by the logged user's menu rights (items
    // without a right hidden, submenus without an allowed item hidden).
    virtual void applyMenuRights(QWidget *menuRoot);
    virtual bool connected() { return false; }
    virtual int platform() { return 5; }
    virtual bool administrator() { return false; }
    virtual QString userName() { return {}; }
    // The replica type read again from the database (0 when not replicable).
    virtual int readReplicaType() { return 0; }
    virtual QString connectionString() { return {}; }
    virtual TConnection *connection() { return nullptr; }
    virtual QString applicationID() { return {}; }

    // --- the session ---
    virtual void disconnectFromDatabase(bool storeUserSettings) {}
    // Connects and logs in, without the names of the command line: 0 not
    // connected, 1 connected but the login was refused, 2 logged in.
    virtual int connectToDatabase() { return 0; }
    // Nobody is logged in any more.
    virtual void forgetLoggedUser() {}
    // Stores the logged user's settings into the database.
    virtual void storeUserSettings() {}

    // --- maintenance (true where the program must log in again) ---
    virtual bool selectDatabaseFile() { return false; }
    virtual bool editConnectionString() { return false; }
    virtual void compactDatabase() {}
    virtual bool showBackupDatabaseDialog() { return false; }
    virtual bool showRestoreDatabaseDialog() { return false; }
    virtual bool showCreateReplicaDialog() { return false; }
    virtual bool showSynchronizeWithReplicaDialog() { return false; }
    virtual bool isOnlyApplicationInDatabase() { return true; }
    // Purges an oversized event log, resets the restructuring state, brings
    // the database to the shipped definition (defaultRecords: 0 none, 1 all,
    // 2 those for an upgrade) and loads the definition again. Raises.
    virtual void restructureDatabase(bool quick, int defaultRecords) {}
    virtual void restoreReportsAndScripts(bool failWhenMissing) {}
    virtual void temporaryCloseAllDataSets() {}
    virtual void openAllTemporaryClosedDataSets() {}
    // The public blob variable "ComputerDescriptions" (empty when missing;
    // other errors raise), and storing it.
    virtual void loadComputerDescriptions(TGConfigurationContainer &descriptions) {}
    virtual void storeComputerDescriptions(const TGConfigurationContainer &descriptions) {}
    virtual void addRecordToLog(const QString &description, const QString &category) {}

    // --- user menus ---
    // The user-defined lists (code, caption) in stored order; none on any error.
    virtual QList<std::pair<QString, QString>> userLists() { return {}; }
    // The user-script list (UserScriptList); an empty one on any error.
    virtual std::unique_ptr<TGConfigurationContainer> userScriptList();
    // Runs a script of the user-script list. Raises the run's error.
    virtual void runUserScript(const QString &category, const QString &script) {}
    // Lets the user choose a stored script; false on Storno.
    virtual bool chooseScript(QWidget *owner, QString &category, QString &script) { return false; }
    // Edits the user values of a script's variables (the dialog's state in
    // `settings`).
    virtual void editScriptParameters(const QString &category, const QString &script,
                                      TGConfigurationContainer *settings) {}
    // Opens the script manager as a window of its own.
    virtual void openScriptManager(QWidget *owner) {}
    // Edits the user-script list; true when it was saved.
    virtual bool editUserScriptList(QWidget *owner) { return false; }

    // --- product family ---
    // Whether the program's data module is the product family's.
    virtual bool productFamily() { return true; }
    // Whether the program works with a list of databases, and whether one of
    // them was chosen on the command line.
    virtual bool databaseListInUse() { return false; }
    virtual bool databaseChosenOnCommandLine() { return false; }
    virtual bool showDatabaseSelector() { return false; }
    virtual QString selectedDatabase() { return {}; }
    // The processed firm's two name lines and logo.
    virtual QString firmLine1() { return {}; }
    virtual QString firmLine2() { return {}; }
    virtual QImage firmLogo() { return {}; }
    virtual void showProcessedFirmDialog() {}
    // The product's own backup and restore of a database file.
    virtual void showBackupDialog() {}
    virtual bool showRestoreDialog() { return false; }
    // "BackupSetting" "backupFormOnCloseApplication" of the application's
    // configuration; false when missing or unreadable.
    virtual bool backupOnClose() { return false; }
    // Whether the shipped structure definition, or the shipped reports and
    // scripts, are newer than the database's.
    virtual bool shippedDefinitionsNewer() { return false; }
    // Offers the upgrade of an older database (and does it).
    virtual void checkDatabaseVersion() {}
};

// The windows of the administration the main window opens.
struct TDBAppDialogs {
    // The logged user's own password.
    std::function<void(QWidget *owner)> changePassword;
    // The security set-up over the main window's menu, with the menu items
    // hidden by the design; true when the user must log in again.
    std::function<bool(QWidget *mainWindow, const QList<QAction *> &hiddenMenuItems)> securitySetup;
    // The computers connected to the database, with the descriptions of
    // computers; true when the descriptions were changed.
    std::function<bool(QWidget *owner, TConnection *connection, TGConfigurationContainer &descriptions)>
        computerRoster;
    // The configuration of the user-defined lists, with its part of the
    // window's settings (the forms' own window when left empty).
    std::function<void(QWidget *owner, TGConfigurationContainer &settings)> userListsConfiguration;
};
TDBAppDialogs &dbAppDialogs();

// "Tato funkce není v této instalaci programu k dispozici."
void showFunctionNotAvailable();
