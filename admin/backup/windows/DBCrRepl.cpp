/*
 * Builds the replica dialog on top of TReplicaDialogForm and starts the replica's creation. The
 * base constructor receives the texts and object names; this class then adds the comment field and
 * the run button and hands both to layOut(). On a click, the widgets are read into a
 * TReplicaTarget, which goes to TDatabaseReplicas.
 */
#include "DBCrRepl.h"

#include "TDatabaseReplicas.h"

#include <QFileDialog>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Static because its result is an argument of the base constructor, when no member of this form
// exists yet.
TReplicaDialogForm::TChoiceTexts TCreateReplicaDialogtForm::choiceTexts()
{
    TChoiceTexts texts;
    texts.fileChoice = QStringLiteral("Vytvořit repliku jako cílovou MDB databázi");
    texts.fileChoiceName = QStringLiteral("RadioButtonCreateMDBFile");
    texts.fileLabel = QStringLiteral("Cílová databáze");
    texts.archiveChoice = QStringLiteral("Vytvořit repliku jako zálohu databáze");
    texts.archiveChoiceName = QStringLiteral("RadioButtonCreateBakupFile");
    texts.mediumCaption = QStringLiteral(" Zálohovací médium ");
    texts.mediumFileLabel = QStringLiteral("Cílový soubor");
    texts.mediumFileName = QStringLiteral("EditDestinationFile");
    texts.mediumSelectName = QStringLiteral("A_SelectDestinationDirectory");
    texts.mediumSelectTip = QStringLiteral("Vybrat cílový adresář");
    texts.mediumSettingsKey = QStringLiteral("DestinationFile");
    texts.cancelTip = QStringLiteral("Uzavřít formulář bez vytvoření repliky databáze");
    texts.archiveWritten = true;
    return texts;
}

TCreateReplicaDialogtForm::TCreateReplicaDialogtForm(QWidget *owner, TGConfigurationContainer *settings,
                                                     TBackupHost &host, TMediaAccess media)
    : TReplicaDialogForm(owner, settings, host, std::move(media), choiceTexts())
{
    setObjectName(QStringLiteral("CreateReplicaDialogtForm"));
    setWindowTitle(QStringLiteral("Vytvoření repliky databáze"));

    EditDescription = new QLineEdit(this);
    EditDescription->setObjectName(QStringLiteral("EditDescription"));
    A_CreateReplica = new QPushButton(QStringLiteral("&Vytvořit"), this);
    A_CreateReplica->setObjectName(QStringLiteral("A_CreateReplica"));
    A_CreateReplica->setToolTip(QStringLiteral("Vytvořit repliku databáze"));
    A_CreateReplica->setDefault(true);
    auto *description = new QFormLayout;
    description->addRow(QStringLiteral("Komentář"), EditDescription);
    layOut(description, A_CreateReplica);

    // Save mode lets the user name a file that does not exist yet, and the suffix turns a typed
    // "replica" into "replica.db". Cancelling returns an empty string.
    chooseDatabaseFile = [this](const QString &current) {
        QFileDialog dialog(this, QString(), current, QStringLiteral("Soubory databáze") + QStringLiteral(" (*.db)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("db"));
        return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles().value(0) : QString();
    };
    connect(A_CreateReplica, &QPushButton::clicked, this, [this] { A_CreateReplicaExecute(); });

    // Kept last, when the form's own widgets and chooseDatabaseFile are already set.
    loadChoice();
    applyChoice();
}

void TCreateReplicaDialogtForm::A_CreateReplicaExecute()
{
    // The widgets are read when runReplicaWork() calls this lambda, not when it is created. Both
    // destinations are filled in whichever radio button is checked; asDatabase tells
    // createReplica() which one was chosen.
    runReplicaWork([this](TDatabaseReplicas &work) {
        TReplicaTarget target;
        target.asDatabase = RadioButtonMDBFile->isChecked();
        target.databaseFile = EditMDBFile->text();
        target.archive = Medium->medium();
        target.description = EditDescription->text();
        work.createReplica(target);
    });
}
