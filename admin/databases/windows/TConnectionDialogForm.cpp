/*
 * Edits a connection string as separate fields, with one page for each kind of database. The
 * constructor splits the string into TConnectionSettings and fills all the pages; settings()
 * gathers the fields again and connectionString() joins them into a string. Both the test and the
 * OK button work from settings() and refuse incomplete input with the same reason. The static
 * edit() wraps the whole round: build, run modally, return the new string or nothing.
 */
#include "TConnectionDialogForm.h"

#include "BesideWindows.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "TDatabaseConnectionParameters.h"
#include "TGException.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

using TKind = TConnectionSettings::TKind;

QLineEdit *lineEdit(QWidget *parent, const char *name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

// The entries of CB_Kind, the pages and the values of TKind must keep one common order: SQLite
// file, Firebird server, other string. The kind is cast to an index here and the index back to a
// kind in settings(), so a new kind has to be put at the same position in all three.
TConnectionDialogForm::TConnectionDialogForm(QWidget *owner, const QString &connectionString, bool fileByDefault)
    : TAbstractForm(owner), m_original(connectionString)
{
    setObjectName(QStringLiteral("ConnectionDialogForm"));
    setWindowTitle(QStringLiteral("Parametry připojení k databázi"));
    setProperty("helpContext", 1280);
    TConnectionSettings settings = TConnectionSettings::fromConnectionString(connectionString);
    // A blank string says nothing about the kind, so the caller's preference decides: with
    // fileByDefault false the dialog opens on the Firebird page. A string with content keeps the
    // kind found in it.
    if (connectionString.trimmed().isEmpty() && !fileByDefault)
        settings.kind = TKind::Firebird;

    CB_Kind = new QComboBox(this);
    CB_Kind->setObjectName(QStringLiteral("CB_Kind"));
    CB_Kind->addItem(QStringLiteral("Soubor databáze SQLite"));
    CB_Kind->addItem(QStringLiteral("Databázový server Firebird"));
    // Another provider's string is only kept and edited as text.
    if (settings.kind == TKind::Other)
        CB_Kind->addItem(QStringLiteral("Jiný řetězec spojení"));

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    auto *filePage = new QWidget(Pages);
    auto *fileLayout = new QFormLayout(filePage);
    auto *fileRow = new QHBoxLayout;
    E_File = lineEdit(filePage, "E_File");
    E_File->setMinimumWidth(320);
    B_Browse = new QPushButton(QStringLiteral("..."), filePage);
    B_Browse->setObjectName(QStringLiteral("B_Browse"));
    B_Browse->setToolTip(QStringLiteral("Vybrat soubor databáze"));
    B_Browse->setFixedWidth(B_Browse->fontMetrics().horizontalAdvance(B_Browse->text()) + 24);
    fileRow->addWidget(E_File, 1);
    fileRow->addWidget(B_Browse);
    fileLayout->addRow(QStringLiteral("Soubor databáze:"), fileRow);
    Pages->addWidget(filePage);

    auto *serverPage = new QWidget(Pages);
    auto *serverLayout = new QFormLayout(serverPage);
    E_Host = lineEdit(serverPage, "E_Host");
    // A placeholder is a hint and not a value: while it shows, text() returns an empty string, and
    // that is what settings() passes on.
    E_Host->setPlaceholderText(QStringLiteral("localhost"));
    E_Port = lineEdit(serverPage, "E_Port");
    E_Port->setPlaceholderText(QStringLiteral("3050"));
    // The validator limits what can be typed to whole numbers up to 65535, but the field can still
    // be left empty, and settings() reads it as it stands.
    E_Port->setValidator(new QIntValidator(1, 65535, E_Port));
    E_Database = lineEdit(serverPage, "E_Database");
    E_User = lineEdit(serverPage, "E_User");
    E_Password = lineEdit(serverPage, "E_Password");
    E_Password->setEchoMode(QLineEdit::Password);
    serverLayout->addRow(QStringLiteral("Server:"), E_Host);
    serverLayout->addRow(QStringLiteral("Port:"), E_Port);
    serverLayout->addRow(QStringLiteral("Databáze na serveru:"), E_Database);
    serverLayout->addRow(QStringLiteral("Uživatel:"), E_User);
    serverLayout->addRow(QStringLiteral("Heslo:"), E_Password);
    Pages->addWidget(serverPage);

    auto *otherPage = new QWidget(Pages);
    auto *otherLayout = new QFormLayout(otherPage);
    E_Other = lineEdit(otherPage, "E_Other");
    otherLayout->addRow(QStringLiteral("Connection string:"), E_Other);
    Pages->addWidget(otherPage);

    B_Test = new QPushButton(QStringLiteral("&Otestovat spojení"), this);
    B_Test->setObjectName(QStringLiteral("B_Test"));
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_OK->setObjectName(QStringLiteral("B_OK"));
    B_OK->setDefault(true);
    B_Cancel = new QPushButton(QStringLiteral("Storno"), this);
    B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
    B_Cancel->setShortcut(QKeySequence(Qt::Key_Escape));

    auto *layout = new QVBoxLayout(this);
    auto *kindRow = new QFormLayout;
    kindRow->addRow(QStringLiteral("Typ databáze:"), CB_Kind);
    layout->addLayout(kindRow);
    layout->addWidget(Pages);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(B_Test);
    buttons->addStretch(1);
    buttons->addWidget(B_OK);
    buttons->addWidget(B_Cancel);
    layout->addLayout(buttons);

    E_File->setText(settings.file);
    E_Host->setText(settings.host);
    E_Port->setText(settings.port);
    E_Database->setText(settings.database);
    E_User->setText(settings.user);
    E_Password->setText(settings.password);
    // The user sees and edits the masked form of the string. The unmasked one stays in m_original,
    // which settings() needs to put the hidden parts back.
    E_Other->setText(maskedConnectionString(settings.other));
    CB_Kind->setCurrentIndex(int(settings.kind));
    // The page is set by hand because the signal that makes Pages follow CB_Kind is connected
    // further down.
    Pages->setCurrentIndex(int(settings.kind));

    connect(CB_Kind, &QComboBox::currentIndexChanged, Pages, &QStackedWidget::setCurrentIndex);
    connect(B_Browse, &QPushButton::clicked, this, [this] {
        // A save dialog is used because it also accepts the name of a file that does not exist
        // yet. The question about overwriting is turned off, since choosing an existing database
        // is a normal case and here just the path is taken. Cancel gives an empty name and leaves
        // the field alone.
        const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("Soubor databáze"), E_File->text(),
                                                          QStringLiteral("Soubory databáze (*.db);;Všechny soubory (*)"),
                                                          nullptr, QFileDialog::DontConfirmOverwrite);
        if (!file.isEmpty())
            E_File->setText(file);
    });
    connect(B_Test, &QPushButton::clicked, this, [this] { testConnection(); });
    connect(B_OK, &QPushButton::clicked, this, [this] { acceptIfComplete(); });
    connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    FormCreate();
}

// An empty optional means Cancel, which the caller can tell apart from any string returned on OK.
std::optional<QString> TConnectionDialogForm::edit(QWidget *owner, const QString &connectionString,
                                                   bool fileByDefault)
{
    TConnectionDialogForm form(owner, connectionString, fileByDefault);
    PlaceDialogOverOwner(&form, owner);
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.connectionString();
}

// Reads the fields of all pages, not just the visible one, so values typed for another kind are
// still in the result. The kind field tells which page was selected.
TConnectionSettings TConnectionDialogForm::settings() const
{
    TConnectionSettings settings;
    settings.kind = TKind(CB_Kind->currentIndex());
    settings.file = E_File->text();
    settings.host = E_Host->text();
    settings.port = E_Port->text();
    settings.database = E_Database->text();
    settings.user = E_User->text();
    settings.password = E_Password->text();
    settings.other = unmaskedConnectionString(E_Other->text(), m_original);
    return settings;
}

QString TConnectionDialogForm::connectionString() const
{
    return settings().toConnectionString();
}

// Returns true after a successful connection, false when the input is incomplete or the attempt
// raises a TGException; in each case the user has seen a message. The dialog stays open either
// way.
bool TConnectionDialogForm::testConnection()
{
    const TConnectionSettings current = settings();
    if (const QString reason = current.incompleteReason(); !reason.isEmpty()) {
        ErrorMsg(reason);
        return false;
    }
    try {
        // The wait cursor lives inside the try block, so it has ended before either the error or
        // the success message opens.
        TWaitCursorScope wait;
        // A server that does not answer holds the test for the client's
        // time-out: the windows are painted meanwhile. The test's connection
        // is its own, made and closed in the test's thread.
        const QString connectionString = current.toConnectionString();
        // The lambda holds a reference to the local string, so this call must not return before
        // the test is over. The catch below also relies on the test's error being raised again
        // from this call.
        runBesideWindows([&connectionString] { TConnectionSettings::testConnection(connectionString); }, true);
    } catch (const TGException &e) {
        ErrorMsg(QStringLiteral("Spojení s databází se nepodařilo navázat:|") + e.message());
        return false;
    }
    InfoMsg(QStringLiteral("Spojení s databází je v pořádku."));
    return true;
}

// OK checks completeness and does not try the connection, so settings for a server that is not
// running at the moment can still be saved. When something is missing, the reason is shown and the
// dialog stays open with the fields unchanged.
void TConnectionDialogForm::acceptIfComplete()
{
    if (const QString reason = settings().incompleteReason(); !reason.isEmpty()) {
        ErrorMsg(reason);
        return;
    }
    accept();
}
