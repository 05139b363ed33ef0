#pragma once
// "Vytvoření repliky databáze": creates a replica of the open database as a
// database file or as a backup archive (TDatabaseReplicas).

#include "Compress.h"
#include "RemovableMedia.h"
#include "TAbstractForm.h"
#include "TBackupHost.h"
#include "TMediumChoice.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TGConfigurationContainer;

class TCreateReplicaDialogtForm : public TAbstractForm {
    Q_OBJECT
public:
    TCreateReplicaDialogtForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                              TMediaAccess media = {});

    QRadioButton *RadioButtonCreateMDBFile;
    QLabel *LabelMDBFile;
    QLineEdit *EditMDBFile;
    QPushButton *A_SelectMDBFile;
    QRadioButton *RadioButtonCreateBakupFile;
    TMediumChoice *Medium; // RadioGroupMedium, ComboBoxDrive, EditDestinationFile, A_SelectDestinationDirectory
    QLineEdit *EditDescription;
    QPushButton *A_CreateReplica;
    QPushButton *A_Cancel;

    // The enabling of the two choices, with the focus where the choice begins.
    void applyChoice();
    // Stores the settings and creates the replica; closes with OK when done.
    void A_CreateReplicaExecute();
    void A_CancelExecute() { reject(); }

    // The file dialog of the replica file (tests give their own).
    std::function<QString(const QString &current)> chooseDatabaseFile;

protected:
    void FormShow() override;

private:
    void storeSettings();

    TGConfigurationContainer *m_settings;
    TBackupHost &m_host;
    TMediaAccess m_media;
    TCompressionManager m_manager;
};
