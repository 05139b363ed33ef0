#pragma once
// "Vytvoření repliky databáze": creates a replica of the open database as a
// database file or as a backup archive (TDatabaseReplicas).

#include "TReplicaDialogForm.h"

class QLineEdit;
class QPushButton;

// The choice: RadioButtonMDBFile is "RadioButtonCreateMDBFile",
// RadioButtonBakupFile "RadioButtonCreateBakupFile"; the medium's are
// RadioGroupMedium, ComboBoxDrive, EditDestinationFile and
// A_SelectDestinationDirectory.
class TCreateReplicaDialogtForm : public TReplicaDialogForm {
    Q_OBJECT
public:
    TCreateReplicaDialogtForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                              TMediaAccess media = {});

    QLineEdit *EditDescription;
    QPushButton *A_CreateReplica;

    // Stores the settings and creates the replica; closes with OK when done.
    void A_CreateReplicaExecute();

private:
    static TChoiceTexts choiceTexts();
};
