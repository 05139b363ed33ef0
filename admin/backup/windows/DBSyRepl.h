#pragma once
// "Synchronizace databáze s replikou": synchronises the open database with a
// replica file or with a replica from a backup archive (TDatabaseReplicas),
// and offers the conflict list when there were conflicts.

#include "Compress.h"
#include "RemovableMedia.h"
#include "TAbstractForm.h"
#include "TBackupHost.h"
#include "TMediumChoice.h"

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TGConfigurationContainer;

class TSynchronizeDatabaseWithReplicaDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    // The settings may be none: then nothing is loaded or stored.
    TSynchronizeDatabaseWithReplicaDialogForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                                              TMediaAccess media = {});

    QRadioButton *RadioButtonSynchronizeWithMDBFile;
    QLabel *LabelMDBFile;
    QLineEdit *EditMDBFile;
    QPushButton *A_SelectMDBFile;
    QRadioButton *RadioButtonsynchronizeWithBakupFile;
    TMediumChoice *Medium; // RadioGroupMedium, ComboBoxDrive, EditSourceFile, A_SelectSourceDirectory
    QComboBox *ComboBoxSynchronizationType;
    QPushButton *A_Synchronize;
    QPushButton *A_Cancel;

    void applyChoice();
    // Stores the settings and synchronises; closes with OK when done.
    void A_SynchronizeExecute();
    void A_CancelExecute() { reject(); }

    std::function<QString(const QString &current)> chooseDatabaseFile;
    // Shows the conflict list (the string-list viewer; tests give their own).
    std::function<void(const QString &caption, const QStringList &lines)> showConflicts;

protected:
    void FormShow() override;

private:
    void storeSettings();

    TGConfigurationContainer *m_settings;
    TBackupHost &m_host;
    TMediaAccess m_media;
    TCompressionManager m_manager;
};
