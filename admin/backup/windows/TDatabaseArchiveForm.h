#pragma once
// The layout the backup and restore dialogs of the open database share: the
// heading, the medium with its list or file (TMediumChoice), and the two
// buttons; the settings "Medium", "Drive" and the file.

#include "Compress.h"
#include "RemovableMedia.h"
#include "TAbstractForm.h"
#include "TDatabaseBackup.h"
#include "TMediumChoice.h"

class QLabel;
class QPushButton;
class TGConfigurationContainer;

class TDatabaseArchiveForm : public TAbstractForm {
    Q_OBJECT
public:
    enum class TKind { Backup, Restore };

    QLabel *LabelHeading;
    TMediumChoice *Medium;
    QPushButton *A_Run; // A_Backup or A_Restore
    QPushButton *A_Cancel;

protected:
    TDatabaseArchiveForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host, TMediaAccess media,
                         TKind kind);
    void storeSettings();
    // The work of the button, with its windows.
    TDatabaseBackup backupWork();

    TGConfigurationContainer *m_settings;
    TBackupHost &m_host;
    TMediaAccess m_media;
    TCompressionManager m_manager;

private:
    QString m_fileKey;
};
