/*
 * Declares the concrete host through which the main windows reach the data module, so they need to
 * know only TDBAppHost. The public methods are all overrides of that interface, and there are no
 * data members, so an instance can be created cheaply and holds nothing to keep in step. The data
 * module and the product family are reached through the two private accessors.
 */
#pragma once
// The database main windows' host over the program's data module (and the
// product family's, when it is one): each operation is the data module's,
// its security object's or its structure object's of the same meaning.

#include "TDBAppHost.h"

// Forward declarations are enough here, because the accessors return only a reference and a
// pointer.
class TAbstractDataModule;
class TQORAbstractDataModule;

class TDataModuleAppHost : public TDBAppHost {
public:
    // The result is a snapshot; ask again after connecting, disconnecting or a change of user.
    TDBAppMenuInput menuInput() override;
    void applyMenuRights(QWidget *menuRoot) override;
    bool connected() override;
    int platform() override;
    bool administrator() override;
    QString userName() override;
    int readReplicaType() override;
    QString connectionString() override;
    TConnection *connection() override;
    QString applicationID() override;

    void disconnectFromDatabase(bool storeUserSettings) override;
    int connectToDatabase() override;
    void forgetLoggedUser() override;
    void storeUserSettings() override;

    bool selectDatabaseFile() override;
    bool editConnectionString() override;
    void compactDatabase() override;
    bool showBackupDatabaseDialog() override;
    bool showRestoreDatabaseDialog() override;
    bool showCreateReplicaDialog() override;
    bool showSynchronizeWithReplicaDialog() override;
    bool isOnlyApplicationInDatabase() override;
    void restructureDatabase(bool quick, int defaultRecords) override;
    void restoreReportsAndScripts(bool failWhenMissing) override;
    void temporaryCloseAllDataSets() override;
    void openAllTemporaryClosedDataSets() override;
    void loadComputerDescriptions(TGConfigurationContainer &descriptions) override;
    void storeComputerDescriptions(const TGConfigurationContainer &descriptions) override;
    void addRecordToLog(const QString &description, const QString &category) override;

    QList<std::pair<QString, QString>> userLists() override;
    std::unique_ptr<TGConfigurationContainer> userScriptList() override;
    void runUserScript(const QString &category, const QString &script) override;
    // Writes category and script only when it returns true.
    bool chooseScript(QWidget *owner, QString &category, QString &script) override;
    void editScriptParameters(const QString &category, const QString &script,
                              TGConfigurationContainer *settings) override;
    // Returns while the window is still open, unlike chooseScript, which waits for its dialog.
    void openScriptManager(QWidget *owner) override;
    bool editUserScriptList(QWidget *owner) override;

    bool productFamily() override;
    bool databaseListInUse() override;
    bool databaseChosenOnCommandLine() override;
    bool showDatabaseSelector() override;
    QString selectedDatabase() override;
    QString firmLine1() override;
    QString firmLine2() override;
    QImage firmLogo() override;
    void showProcessedFirmDialog() override;
    void showBackupDialog() override;
    bool showRestoreDialog() override;
    bool backupOnClose() override;
    bool shippedDefinitionsNewer() override;
    void checkDatabaseVersion() override;

private:
    // A reference, so it presumes that the data module exists.
    TAbstractDataModule &module();
    // May be null; test it before each use.
    TQORAbstractDataModule *family();
};
