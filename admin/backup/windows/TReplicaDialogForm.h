#pragma once
// What the two replica dialogs share: the choice between a replica database
// file and a replica in a backup archive on a medium, laid out above the
// dialog's own row and its buttons; the enabling of the two choices; the
// settings that keep them ("CreateAsMDB", "MDBFilePath" and the medium's);
// and the run of the replica work from the dialog's button.

#include "Compress.h"
#include "RemovableMedia.h"
#include "TAbstractForm.h"
#include "TBackupHost.h"
#include "TMediumChoice.h"

#include <functional>

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TDatabaseReplicas;
class TGConfigurationContainer;

class TReplicaDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    QRadioButton *RadioButtonMDBFile;
    QLabel *LabelMDBFile;
    QLineEdit *EditMDBFile;
    QPushButton *A_SelectMDBFile;
    QRadioButton *RadioButtonBakupFile;
    TMediumChoice *Medium;
    QPushButton *A_Cancel;

    // The enabling of the two choices, with the focus where the choice begins.
    void applyChoice();
    void A_CancelExecute() { reject(); }

    // The file dialog of the replica file (tests give their own).
    std::function<QString(const QString &current)> chooseDatabaseFile;

protected:
    // The texts and object names of the choice; the archive is written
    // (a save dialog chooses it) or read (an open dialog).
    struct TChoiceTexts {
        QString fileChoice;
        QString fileChoiceName;
        QString fileLabel;
        QString archiveChoice;
        QString archiveChoiceName;
        QString mediumCaption;
        QString mediumFileLabel;
        QString mediumFileName;
        QString mediumSelectName;
        QString mediumSelectTip;
        QString mediumSettingsKey;
        QString cancelTip;
        bool archiveWritten = false;
    };

    // The settings may be none: then nothing is loaded or stored.
    TReplicaDialogForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host, TMediaAccess media,
                       TChoiceTexts texts);

    // Makes "Storno" and lays out the choice, the dialog's row below it and
    // the two buttons.
    void layOut(QLayout *row, QPushButton *run);
    // Loads the choice from the settings (none: the replica file).
    void loadChoice();
    // What a dialog adds to the enabling of the choice.
    virtual void choiceApplied(bool asDatabase) {}
    // Stores the settings and runs the work; closes with OK when done.
    void runReplicaWork(const std::function<void(TDatabaseReplicas &work)> &work);
    virtual void storeSettings();

    void FormShow() override;

    TGConfigurationContainer *m_settings;

private:
    TBackupHost &m_host;
    TMediaAccess m_media;
    TCompressionManager m_manager;
    TChoiceTexts m_texts;
};
