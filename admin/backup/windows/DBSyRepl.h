#pragma once
// "Synchronizace databáze s replikou": synchronises the open database with a
// replica file or with a replica from a backup archive (TDatabaseReplicas),
// and offers the conflict list when there were conflicts.

#include "TReplicaDialogForm.h"

class QComboBox;
class QPushButton;

// The choice: RadioButtonMDBFile is "RadioButtonSynchronizeWithMDBFile",
// RadioButtonBakupFile "RadioButtonsynchronizeWithBakupFile"; the medium's
// are RadioGroupMedium, ComboBoxDrive, EditSourceFile and
// A_SelectSourceDirectory.
class TSynchronizeDatabaseWithReplicaDialogForm : public TReplicaDialogForm {
    Q_OBJECT
public:
    // The settings may be none: then nothing is loaded or stored.
    TSynchronizeDatabaseWithReplicaDialogForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                                              TMediaAccess media = {});

    QComboBox *ComboBoxSynchronizationType;
    QPushButton *A_Synchronize;

    // Stores the settings and synchronises; closes with OK when done.
    void A_SynchronizeExecute();

    // Shows the conflict list (the string-list viewer; tests give their own).
    std::function<void(const QString &caption, const QStringList &lines)> showConflicts;

protected:
    void choiceApplied(bool asDatabase) override;
    void storeSettings() override;

private:
    static TChoiceTexts choiceTexts();
};
