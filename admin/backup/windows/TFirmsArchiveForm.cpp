/*
 * Provides the place controls, their settings and the run wrapper for the dialogs that work over
 * listed databases. User clicks and a chosen folder lead to the virtual mediumChanged, while
 * changes made by code do not, so a derived constructor loads the place and then applies it
 * itself. medium() turns the controls into a description of the place, and runListedWork gives the
 * derived class a prepared work object and closes the dialog on success.
 */
#include "TFirmsArchiveForm.h"

#include "BackupDialogSupport.h"
#include "GMessags.h"
#include "TGConfigurationContainer.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

TFirmsArchiveForm::TFirmsArchiveForm(QWidget *owner, TGConfigurationContainer *settings, TBackupHost &host,
                                     TMediaAccess media, const QString &groupCaption, const QString &disketteItem,
                                     const QString &hardDiskItem)
    : TAbstractForm(owner), m_settings(settings), m_host(host), m_media(std::move(media))
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    RadioGroup = new QGroupBox(groupCaption, this);
    RadioDiskettes = new QRadioButton(disketteItem, RadioGroup);
    RadioHardDisk = new QRadioButton(hardDiskItem, RadioGroup);
    m_group = new QButtonGroup(this);
    // The button ids are the medium index itself: mediumIndex returns them and storePlace writes
    // them to the settings.
    m_group->addButton(RadioDiskettes, 0);
    m_group->addButton(RadioHardDisk, 1);
    auto *radios = new QVBoxLayout(RadioGroup);
    radios->addWidget(RadioDiskettes);
    radios->addWidget(RadioHardDisk);

    LMechanika = new QLabel(QStringLiteral("Mechanika"), this);
    LMechanika->setObjectName(QStringLiteral("LMechanika"));
    CBMechanika = new QComboBox(this);
    CBMechanika->setObjectName(QStringLiteral("CBMechanika"));
    fillMediaCombo(CBMechanika, m_media.list(), -1);
    LCesta = new QLabel(QStringLiteral("Cesta"), this);
    LCesta->setObjectName(QStringLiteral("LCesta"));
    EditCesta = new QLineEdit(defaultFolder(), this);
    EditCesta->setObjectName(QStringLiteral("EditCesta"));
    AttachedButton1 = new QPushButton(QStringLiteral("..."), this);
    AttachedButton1->setObjectName(QStringLiteral("AttachedButton1"));
    // Wide enough for four dots plus 16 pixels, as a push button would otherwise take a much wider
    // default size.
    AttachedButton1->setFixedWidth(AttachedButton1->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 16);

    // Created without a parent; the derived class must add it to its own layout through
    // placeLayout.
    m_place = new QGridLayout;
    m_place->addWidget(RadioGroup, 0, 0, 2, 1);
    m_place->addWidget(LMechanika, 0, 1);
    m_place->addWidget(CBMechanika, 0, 2, 1, 2);
    m_place->addWidget(LCesta, 1, 1);
    m_place->addWidget(EditCesta, 1, 2);
    m_place->addWidget(AttachedButton1, 1, 3);
    m_place->setColumnStretch(2, 1);

    chooseFolder = [this](const QString &current) {
        return QFileDialog::getExistingDirectory(this, QString(), current);
    };
    // idClicked reports clicks, not setChecked. The call is virtual and happens after
    // construction, so it reaches the derived dialog's override.
    connect(m_group, &QButtonGroup::idClicked, this, [this] { mediumChanged(); });
    connect(AttachedButton1, &QPushButton::clicked, this, [this] {
        // Called through the member at each click, so a function set after construction is used.
        const QString chosen = chooseFolder(EditCesta->text());
        // Empty means the choice was cancelled; the present folder is kept.
        if (!chosen.isEmpty()) {
            // The folder is kept with a closing slash: "C:/Data" becomes "C:/Data/", and a root
            // such as "C:/" does not get a second one.
            EditCesta->setText(chosen.endsWith(QLatin1Char('/')) ? chosen : chosen + QLatin1Char('/'));
            // setText does not emit editingFinished, so the change has to be announced here.
            mediumChanged();
        }
    });
    // The same start value as the default in loadPlace. It does not touch the enabling, which
    // waits for applyMedium.
    setMediumIndex(1);
}

QString TFirmsArchiveForm::defaultFolder()
{
    return QDir::homePath() + QLatin1Char('/');
}

int TFirmsArchiveForm::mediumIndex() const
{
    // checkedId gives -1 when no button is checked; that counts as the hard disk too.
    return m_group->checkedId() == 0 ? 0 : 1;
}

// Selects without calling mediumChanged; a caller that needs the enabling updated must ask for it.
void TFirmsArchiveForm::setMediumIndex(int index)
{
    (index == 0 ? RadioDiskettes : RadioHardDisk)->setChecked(true);
}

void TFirmsArchiveForm::applyMedium()
{
    const bool hardDisk = mediumIndex() == 1;
    EditCesta->setEnabled(hardDisk);
    LCesta->setEnabled(hardDisk);
    AttachedButton1->setEnabled(hardDisk);
    CBMechanika->setEnabled(!hardDisk);
    LMechanika->setEnabled(!hardDisk);
}

TFirmsMedium TFirmsArchiveForm::medium() const
{
    // Both the medium's path and the folder are filled in; removable tells which one applies.
    // Spaces around the folder are removed here, not in the edit field.
    TFirmsMedium m;
    m.removable = mediumIndex() == 0;
    m.mediumPath = selectedMedium(CBMechanika);
    m.folder = EditCesta->text().trimmed();
    return m;
}

void TFirmsArchiveForm::loadPlace(const QString &mediumKey)
{
    if (!m_settings)
        return;
    // Any stored number other than 0 means the hard disk, so 5 is read as 1.
    setMediumIndex(m_settings->currentGetIntegerDefault(mediumKey, 1) == 0 ? 0 : 1);
    const int drive = m_settings->currentGetIntegerDefault(QStringLiteral("drive"), 0);
    // The drive is stored as a position in the list, which may be shorter now: with two media a
    // stored 3 is ignored and the present selection stays.
    if (drive >= 0 && drive < CBMechanika->count())
        CBMechanika->setCurrentIndex(drive);
    EditCesta->setText(m_settings->currentGetStringDefault(QStringLiteral("directoryOfArchive"), defaultFolder()));
}

void TFirmsArchiveForm::storePlace(const QString &mediumKey) const
{
    if (!m_settings)
        return;
    // The defaults here repeat those in loadPlace and must change together with them. The medium's
    // key comes from the dialog, the other two are fixed.
    m_settings->currentSetIntegerDefault(mediumKey, mediumIndex(), 1);
    // An empty list has the position -1, which is stored as 0.
    m_settings->currentSetIntegerDefault(QStringLiteral("drive"), std::max(0, CBMechanika->currentIndex()), 0);
    m_settings->currentSetStringDefault(QStringLiteral("directoryOfArchive"), EditCesta->text(), defaultFolder());
}

void TFirmsArchiveForm::addTickable(QListWidget *list, const QString &text)
{
    // Passing the list to the constructor appends the item and gives the list its ownership.
    auto *item = new QListWidgetItem(text, list);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // Needed even for an unticked row, because Qt draws no check box until a check state is set.
    item->setCheckState(Qt::Unchecked);
}

QStringList TFirmsArchiveForm::tickedTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            texts << list->item(i)->text();
    return texts;
}

void TFirmsArchiveForm::runListedWork(const std::function<bool(TListedDatabasesBackup &work)> &work)
{
    // Stays false when the work ends with an error before giving its answer, so the dialog remains
    // open.
    bool done = false;
    runShowingErrors([&] {
        TListedDatabasesBackup listed(m_host, m_manager);
        listed.progressFactory = progressWindowFactory();
        // A copy, so that the dialog can run the work again.
        listed.media = m_media;
        done = work(listed);
    });
    // Done after the wrapper returns, when the work object is already destroyed.
    if (done)
        accept();
}
