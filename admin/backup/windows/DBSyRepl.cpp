/*
 * Lets the user pick a replica database or an archived replica and a direction, then hands both to
 * the synchronising work. The base form supplies the choice controls and the run wrapper; this
 * class supplies their texts, the direction list and the run button. The constructor builds the
 * controls first, then loads the stored choice and direction, and applies the choice last. On a
 * run the controls are read afresh into a source description.
 */
#include "DBSyRepl.h"

#include "TDatabaseReplicas.h"
#include "TGConfigurationContainer.h"
#include "TStringListViewerForm.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Static, because the constructor passes the result to the base class before this object's own
// part exists.
TReplicaDialogForm::TChoiceTexts TSynchronizeDatabaseWithReplicaDialogForm::choiceTexts()
{
    TChoiceTexts texts;
    texts.fileChoice = QStringLiteral("Synchronizovat s replikou MDB databáze ");
    texts.fileChoiceName = QStringLiteral("RadioButtonSynchronizeWithMDBFile");
    texts.fileLabel = QStringLiteral("Replikovaná databáze");
    texts.archiveChoice = QStringLiteral("Synchronizovat se zálohou repliky databáze");
    texts.archiveChoiceName = QStringLiteral("RadioButtonsynchronizeWithBakupFile");
    texts.mediumCaption = QStringLiteral(" Zdrojové médium ");
    texts.mediumFileLabel = QStringLiteral("Zdrojový soubor");
    texts.mediumFileName = QStringLiteral("EditSourceFile");
    texts.mediumSelectName = QStringLiteral("A_SelectSourceDirectory");
    texts.mediumSelectTip = QStringLiteral("Vybrat zdojový adresář");
    texts.mediumSettingsKey = QStringLiteral("SourceFile");
    texts.cancelTip = QStringLiteral("Uzavřít formulář bez synchronizace databáze");
    // Here the archive is a source that gets read, not a target.
    texts.archiveWritten = false;
    return texts;
}

TSynchronizeDatabaseWithReplicaDialogForm::TSynchronizeDatabaseWithReplicaDialogForm(QWidget *owner,
                                                                                     TGConfigurationContainer *settings,
                                                                                     TBackupHost &host, TMediaAccess media)
    : TReplicaDialogForm(owner, settings, host, std::move(media), choiceTexts())
{
    setObjectName(QStringLiteral("SynchronizeDatabaseWithReplicaDialogForm"));
    setWindowTitle(QStringLiteral("Synchronizace databáze s replikou"));

    ComboBoxSynchronizationType = new QComboBox(this);
    ComboBoxSynchronizationType->setObjectName(QStringLiteral("ComboBoxSynchronizationType"));
    // The order matters: the position is stored as SyncType, choiceApplied picks Import by
    // position 1, and A_SynchronizeExecute turns the position into a TSyncType.
    ComboBoxSynchronizationType->addItems(
        {QStringLiteral("Export"), QStringLiteral("Import"), QStringLiteral("Import / Export")});
    A_Synchronize = new QPushButton(QStringLiteral("S&ynchronizovat"), this);
    A_Synchronize->setObjectName(QStringLiteral("A_Synchronize"));
    A_Synchronize->setToolTip(QStringLiteral("Synchronizovat databázi s replikou"));
    A_Synchronize->setDefault(true);
    auto *typeRow = new QFormLayout;
    typeRow->addRow(QStringLiteral("Typ synchronizace"), ComboBoxSynchronizationType);
    layOut(typeRow, A_Synchronize);

    // A cancelled file dialog gives an empty string.
    chooseDatabaseFile = [this](const QString &current) {
        return QFileDialog::getOpenFileName(this, QString(), current,
                                            QStringLiteral("Soubory databáze") + QStringLiteral(" (*.db);;") +
                                                QStringLiteral("Všechny soubory") + QStringLiteral(" (*)"));
    };
    showConflicts = [](const QString &caption, const QStringList &lines) {
        ShowStringListViewer(caption, lines, true, false);
    };
    connect(A_Synchronize, &QPushButton::clicked, this, [this] { A_SynchronizeExecute(); });

    loadChoice();
    const int type = m_settings ? m_settings->currentGetIntegerDefault(QStringLiteral("SyncType"), 0) : 0;
    // A stored number outside the three items falls back to Export: 2 selects Import / Export,
    // while 3 or -1 selects 0.
    ComboBoxSynchronizationType->setCurrentIndex(type >= 0 && type < 3 ? type : 0);
    // Comes after the stored direction is set, so that the rule for archives has the last word
    // over it.
    applyChoice();
}

void TSynchronizeDatabaseWithReplicaDialogForm::choiceApplied(bool asDatabase)
{
    // Going back to a database unlocks the list but does not bring back the earlier direction;
    // Import stays selected until the user changes it.
    ComboBoxSynchronizationType->setEnabled(asDatabase);
    // A backup of a replica is only ever imported.
    if (!asDatabase)
        ComboBoxSynchronizationType->setCurrentIndex(1);
}

void TSynchronizeDatabaseWithReplicaDialogForm::storeSettings()
{
    // The base stores its own part first; the direction is added here, with the same default 0
    // that the constructor loads with.
    TReplicaDialogForm::storeSettings();
    if (m_settings)
        m_settings->currentSetIntegerDefault(QStringLiteral("SyncType"), ComboBoxSynchronizationType->currentIndex(), 0);
}

void TSynchronizeDatabaseWithReplicaDialogForm::A_SynchronizeExecute()
{
    runReplicaWork([this](TDatabaseReplicas &work) {
        // Taken over at the time of the run, so a viewer replaced after construction is the one
        // used.
        work.showConflicts = showConflicts;
        TReplicaSource source;
        // Both the database file and the archive are filled in whatever the choice; this flag
        // tells which of them counts.
        source.fromDatabase = RadioButtonMDBFile->isChecked();
        source.databaseFile = EditMDBFile->text();
        source.archive = Medium->medium();
        // List positions start at 0 and the type values at 1: Export 0 becomes 1, Import 1 becomes
        // 2, Import / Export 2 becomes 3. A new item in the list needs a matching enum value.
        source.type = TSyncType(ComboBoxSynchronizationType->currentIndex() + 1);
        work.synchronize(source);
    });
}
