#pragma once
// The choice of where an archive goes or comes from, as several dialogs show
// it: the medium (a removable medium in place of the diskette, or the hard
// disk), the media's list, or the archive file with the button that chooses
// it; and the settings that keep it ("Medium", "Drive" and the file's key).

#include "RemovableMedia.h"
#include "TDatabaseBackup.h"

#include <QWidget>
#include <functional>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TGConfigurationContainer;

class TMediumChoice : public QWidget {
    Q_OBJECT
public:
    // groupCaption: the medium group's caption; fileLabel: the label of the
    // file edit; fileName and selectName: the names of the edit and its button.
    TMediumChoice(QWidget *parent, const QString &groupCaption, const QString &fileLabel, const QString &fileName,
                  const QString &selectName, const QVector<TRemovableMedium> &media);

    QGroupBox *RadioGroupMedium;
    QRadioButton *RadioDiskette;
    QRadioButton *RadioHardDisk;
    QLabel *LabelDestination;
    QComboBox *ComboBoxDrive;
    QLineEdit *EditFile;
    QPushButton *A_Select;

    // 0 the removable medium, 1 the hard disk.
    int mediumIndex() const;
    void setMediumIndex(int index);
    // Shows the list or the file by the medium (RadioGroupMediumClick).
    void RadioGroupMediumClick();
    // The file choice can be switched off for good (a file on a server).
    void setFileChoiceAllowed(bool allowed);
    TBackupMedium medium() const;

    void loadSettings(const TGConfigurationContainer &settings, const QString &fileKey);
    void storeSettings(TGConfigurationContainer &settings, const QString &fileKey) const;

    // The file dialog (tests give their own): the chosen file, or empty.
    std::function<QString(const QString &current)> chooseFile;

signals:
    void mediumChanged();

private:
    QButtonGroup *m_group;
    QString m_fileLabel;
    bool m_fileChoiceAllowed = true;
};
