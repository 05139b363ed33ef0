#pragma once
// The layout the data backup and restore dialogs of the listed databases
// share: the medium group (removable medium or hard disk), the medium's list
// with its label, the folder with its label and choice button, and the
// enabling between them.

#include "RemovableMedia.h"
#include "TAbstractForm.h"
#include "TListedDatabasesBackup.h"

#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class TGConfigurationContainer;

class TFirmsArchiveForm : public TAbstractForm {
    Q_OBJECT
public:
    QGroupBox *RadioGroup; // RGCilZalohovani or RGZdrojObnovy
    QRadioButton *RadioDiskettes;
    QRadioButton *RadioHardDisk;
    QLabel *LMechanika;
    QComboBox *CBMechanika;
    QLabel *LCesta;
    QLineEdit *EditCesta;
    QPushButton *AttachedButton1;

    // 0 the removable medium, 1 the hard disk.
    int mediumIndex() const;
    void setMediumIndex(int index);
    TFirmsMedium medium() const;

    // The folder dialog (tests give their own): the chosen folder, or empty.
    std::function<QString(const QString &current)> chooseFolder;
    // The default folder of the archives: the user's home.
    static QString defaultFolder();

protected:
    TFirmsArchiveForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host, TMediaAccess media,
                      const QString &groupCaption, const QString &disketteItem, const QString &hardDiskItem);
    // Enables the list or the folder by the medium.
    void applyMedium();
    // Called when the medium, the medium's choice or the folder changes.
    virtual void mediumChanged() { applyMedium(); }
    QGridLayout *placeLayout() const { return m_place; }
    // The place in the settings (none: nothing is loaded or stored): the
    // medium under its key, "drive" and "directoryOfArchive".
    void loadPlace(const QString &mediumKey);
    void storePlace(const QString &mediumKey) const;
    // The list of firms or archives, each with a tick, none ticked at first.
    static void addTickable(QListWidget *list, const QString &text);
    static QStringList tickedTexts(const QListWidget *list);
    // Runs the work over the listed databases with its progress window and
    // the media; closes with OK when the work answered true.
    void runListedWork(const std::function<bool(TListedDatabasesBackup &work)> &work);

    TGConfigurationContainer *m_settings;
    TBackupHost &m_host;
    TMediaAccess m_media;
    TCompressionManager m_manager;

private:
    QButtonGroup *m_group;
    QGridLayout *m_place;
};
