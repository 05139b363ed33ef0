/*
 * Lets the user pick a removable medium from a combo box or an archive file on the hard disk, and
 * hands the pick on as a TBackupMedium. The checked radio button is the one record of the medium:
 * mediumIndex() reads it back from the button group, and RadioGroupMediumClick() shows the widgets
 * that belong to it. A click on a radio button does that by itself, but setMediumIndex() just
 * checks the button, so RadioGroupMediumClick() has to follow it, as in the constructor and
 * loadSettings().
 */
#include "TMediumChoice.h"

#include "BackupDialogSupport.h"
#include "TGConfigurationContainer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TMediumChoice::TMediumChoice(QWidget *parent, const QString &groupCaption, const QString &fileLabel,
                             const QString &fileName, const QString &selectName, const QVector<TRemovableMedium> &media)
    : QWidget(parent), m_fileLabel(fileLabel)
{
    RadioGroupMedium = new QGroupBox(groupCaption, this);
    RadioGroupMedium->setObjectName(QStringLiteral("RadioGroupMedium"));
    RadioDiskette = new QRadioButton(QStringLiteral("Výměnné médium"), RadioGroupMedium);
    RadioHardDisk = new QRadioButton(QStringLiteral("Pevný disk"), RadioGroupMedium);
    m_group = new QButtonGroup(this);
    m_group->addButton(RadioDiskette, 0);
    m_group->addButton(RadioHardDisk, 1);
    auto *radios = new QHBoxLayout(RadioGroupMedium);
    radios->addWidget(RadioDiskette);
    radios->addWidget(RadioHardDisk);
    radios->addStretch();

    LabelDestination = new QLabel(this);
    LabelDestination->setObjectName(QStringLiteral("LabelDestination"));
    ComboBoxDrive = new QComboBox(this);
    ComboBoxDrive->setObjectName(QStringLiteral("ComboBoxDrive"));
    EditFile = new QLineEdit(this);
    EditFile->setObjectName(fileName);
    A_Select = new QPushButton(QStringLiteral("..."), this);
    A_Select->setObjectName(selectName);
    A_Select->setFixedWidth(A_Select->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);
    fillMediaCombo(ComboBoxDrive, media, -1);

    auto *where = new QHBoxLayout;
    where->addWidget(ComboBoxDrive, 1);
    where->addWidget(EditFile, 1);
    where->addWidget(A_Select);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(RadioGroupMedium);
    layout->addWidget(LabelDestination);
    layout->addLayout(where);

    // idClicked comes from clicks and not from setChecked(), so loading the settings emits no
    // mediumChanged. The widgets are switched first, so a receiver of the signal finds them
    // already matching the new medium.
    connect(m_group, &QButtonGroup::idClicked, this, [this] {
        RadioGroupMediumClick();
        emit mediumChanged();
    });
    connect(A_Select, &QPushButton::clicked, this, [this] {
        // With no chooseFile set the button does nothing, and an empty answer leaves the file as
        // it was.
        const QString chosen = chooseFile ? chooseFile(EditFile->text()) : QString();
        if (!chosen.isEmpty())
            EditFile->setText(chosen);
    });
    setMediumIndex(1);
    RadioGroupMediumClick();
}

int TMediumChoice::mediumIndex() const
{
    // With nothing checked checkedId() is -1, which counts as the hard disk.
    return m_group->checkedId() == 0 ? 0 : 1;
}

void TMediumChoice::setMediumIndex(int index)
{
    (index == 0 ? RadioDiskette : RadioHardDisk)->setChecked(true);
}

void TMediumChoice::setFileChoiceAllowed(bool allowed)
{
    // The flag is kept because each later switch of the medium works out the button's visibility
    // again; a plain hide here would be undone by the next click on the hard disk.
    m_fileChoiceAllowed = allowed;
    A_Select->setEnabled(allowed);
    RadioGroupMediumClick();
}

void TMediumChoice::RadioGroupMediumClick()
{
    const bool hardDisk = mediumIndex() == 1;
    EditFile->setVisible(hardDisk);
    A_Select->setVisible(hardDisk && m_fileChoiceAllowed);
    ComboBoxDrive->setVisible(!hardDisk);
    LabelDestination->setText(hardDisk ? m_fileLabel : QStringLiteral("Mechanika"));
}

TBackupMedium TMediumChoice::medium() const
{
    // The medium's path and the file are both filled in whatever the choice; removable says which
    // one was chosen.
    TBackupMedium m;
    m.removable = mediumIndex() == 0;
    m.mediumPath = selectedMedium(ComboBoxDrive);
    m.file = EditFile->text();
    return m;
}

void TMediumChoice::loadSettings(const TGConfigurationContainer &settings, const QString &fileKey)
{
    setMediumIndex(settings.currentGetIntegerDefault(QStringLiteral("Medium"), 1) == 0 ? 0 : 1);
    const int drive = settings.currentGetIntegerDefault(QStringLiteral("Drive"), 0);
    // The list may be shorter than when the index was stored: with two media a stored 2 is ignored
    // and the combo box keeps its current item.
    if (drive >= 0 && drive < ComboBoxDrive->count())
        ComboBoxDrive->setCurrentIndex(drive);
    EditFile->setText(settings.currentGetStringDefault(fileKey, QString()));
    RadioGroupMediumClick();
}

void TMediumChoice::storeSettings(TGConfigurationContainer &settings, const QString &fileKey) const
{
    // The last arguments repeat the defaults used in loadSettings() and have to change together
    // with them.
    settings.currentSetIntegerDefault(QStringLiteral("Medium"), mediumIndex(), 1);
    // An empty combo box has the index -1, which is stored as 0.
    settings.currentSetIntegerDefault(QStringLiteral("Drive"), std::max(0, ComboBoxDrive->currentIndex()), 0);
    settings.currentSetStringDefault(fileKey, EditFile->text(), QString());
}
