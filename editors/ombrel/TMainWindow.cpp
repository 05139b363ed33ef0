/*
 * Lays out the Ombrel controls and moves the parameters through them and back. The incoming text
 * is parsed into m_params, loaded into m_form and shown by the binder, which ties each control to
 * a parameter name; storing runs the same path backwards. Two check boxes steer the view: one
 * picks the visible page, the other enables the fields for the part of the card code. Neither
 * clears a value, so what is hidden or disabled is still stored.
 */
#include "TMainWindow.h"

#include "OmbrelParameters.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kvorix::editors::ombrel {

namespace P = driver::ombrel::OmbrelParam;

namespace {

// The names are UTF-16 constants, while the binder and Qt's object names take a QString.
QString key(const char16_t *name) { return QString::fromUtf16(name); }

// A bold check box with its box on the right of the caption.
QCheckBox *boldCheckBox(const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    QFont font = box->font();
    font.setBold(true);
    box->setFont(font);
    box->setLayoutDirection(Qt::RightToLeft);
    return box;
}

} // namespace

TMainWindow::TMainWindow(QWidget *owner, const QString &params)
    : TParameterDialog(QStringLiteral("Editor parametrů terminálu typu Ombrel"), owner),
      m_params(ParameterList::fromText(params))
{
    setProperty("helpContext", 71230);
    FormBinder &b = binder();
    // Creates a line edit and binds it in one step, so that no field can be laid out without
    // taking part in loading and storing. The parameter name doubles as the object name, by which
    // the field can be found. A maxLength of 0 keeps Qt's own limit.
    auto edit = [&](const char16_t *name, QWidget *parent, int maxLength = 0) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(key(name));
        if (maxLength > 0)
            e->setMaxLength(maxLength);
        b.bind(key(name), e);
        return e;
    };

    CB_getDataByMail = boldCheckBox(QStringLiteral("Stahovat data přes e-mail"), this);
    CB_getDataByMail->setObjectName(QStringLiteral("CB_getDataByMail"));
    b.bind(key(P::MailboxMode), CB_getDataByMail);
    auto *top = new QHBoxLayout;
    top->addWidget(CB_getDataByMail);
    top->addStretch(1);
    body()->addLayout(top);

    // Both pages exist and stay bound all the time. The stack only changes which one is seen, so
    // switching it loses nothing typed on the other.
    PageControl = new QStackedWidget(this);
    TS_LocalFiles = new QWidget(PageControl);
    auto *files = new QFormLayout(TS_LocalFiles);
    files->addRow(QStringLiteral("Soubor operací"), edit(P::OperationsFile, TS_LocalFiles));
    files->addRow(QStringLiteral("Soubor časů implicitních operací"), edit(P::DefaultTimesFile, TS_LocalFiles));
    files->addRow(QStringLiteral("Soubor salda"), edit(P::SaldoFile, TS_LocalFiles));
    files->addRow(QStringLiteral("Soubor historie operací"), edit(P::HistoryFile, TS_LocalFiles));
    auto *missing = boldCheckBox(QStringLiteral("Hlásit neexistující soubor historie operací"), TS_LocalFiles);
    b.bind(key(P::ReportMissingHistory), missing);
    files->addRow(missing);
    PageControl->addWidget(TS_LocalFiles);

    TS_Mailbox = new QWidget(PageControl);
    auto *mail = new QFormLayout(TS_Mailbox);
    mail->addRow(QStringLiteral("Server POP3"), edit(P::Pop3Server, TS_Mailbox));
    // Six characters are one more than the largest port, 65535, needs. The limit does not keep
    // wrong numbers out; the range is checked when the form is stored.
    QLineEdit *port = edit(P::Pop3Port, TS_Mailbox, 6);
    port->setMaximumWidth(80);
    mail->addRow(QStringLiteral("Port"), port);
    mail->addRow(QStringLiteral("Uživatel"), edit(P::Pop3User, TS_Mailbox));
    E_Pop3Password = edit(P::Pop3Password, TS_Mailbox);
    E_Pop3Password->setEchoMode(QLineEdit::Password);
    mail->addRow(QStringLiteral("Heslo"), E_Pop3Password);
    mail->addRow(QStringLiteral("Maska souboru přílohy"), edit(P::AttachmentMask, TS_Mailbox));
    // Without it the password goes only inside TLS (POP3S, or STLS on port 110).
    CB_Pop3ClearText = boldCheckBox(QStringLiteral("Povolit nešifrované heslo (server bez TLS)"), TS_Mailbox);
    CB_Pop3ClearText->setObjectName(key(P::Pop3ClearText));
    b.bind(key(P::Pop3ClearText), CB_Pop3ClearText);
    mail->addRow(CB_Pop3ClearText);
    PageControl->addWidget(TS_Mailbox);
    body()->addWidget(PageControl);

    auto *medium = new QGroupBox(this);
    auto *mediumLayout = new QFormLayout(medium);
    CB_IDMediaJePodretezecKodu = boldCheckBox(QStringLiteral("ID média je podřetězec kódu karty"), medium);
    CB_IDMediaJePodretezecKodu->setObjectName(QStringLiteral("CB_IDMediaJePodretezecKodu"));
    b.bind(key(P::KeyIsPartOfCode), CB_IDMediaJePodretezecKodu);
    mediumLayout->addRow(CB_IDMediaJePodretezecKodu);
    auto *startLabel = new QLabel(QStringLiteral("Index počátku ID média v kódu karty"), medium);
    QLineEdit *start = edit(P::KeyStart, medium, 2);
    auto *countLabel = new QLabel(QStringLiteral("Počet znaků ID média v kódu karty"), medium);
    QLineEdit *count = edit(P::KeyLength, medium, 2);
    for (QLineEdit *e : {start, count})
        e->setMaximumWidth(50);
    mediumLayout->addRow(startLabel, start);
    mediumLayout->addRow(countLabel, count);
    // The labels are listed with their fields so that both are greyed together.
    m_keyPartControls = {startLabel, start, countLabel, count};
    body()->addWidget(medium);

    // clicked() is sent for the user's clicks and not when code sets the check mark. Loading
    // therefore does not trigger these handlers, and they are called by hand after it.
    connect(CB_getDataByMail, &QCheckBox::clicked, this, &TMainWindow::CB_getDataByMailClick);
    connect(CB_IDMediaJePodretezecKodu, &QCheckBox::clicked, this, &TMainWindow::CB_IDMediaJePodretezecKoduClick);

    // A starting size only: the first showEvent enlarges it if the layout needs more.
    resize(524, 323);
    loadParameters();
    // loadParameters() selects the page but does not set the enabled state, so this call has to
    // follow it, once the check box holds its loaded value.
    CB_IDMediaJePodretezecKoduClick();
}

void TMainWindow::loadParameters()
{
    // The order matters: the form takes the values from the list, the controls take them from the
    // form, and only then does the check box tell which page to show.
    m_form.load(m_params);
    binder().toControls(m_form);
    CB_getDataByMailClick();
}

void TMainWindow::CB_getDataByMailClick()
{
    PageControl->setCurrentWidget(CB_getDataByMail->isChecked() ? TS_Mailbox : TS_LocalFiles);
}

void TMainWindow::CB_IDMediaJePodretezecKoduClick()
{
    for (QWidget *w : m_keyPartControls)
        w->setEnabled(CB_IDMediaJePodretezecKodu->isChecked());
}

// Called by the "&OK" handler inside guarded(). The form first takes what the controls hold, then
// store() checks the numbers and may raise ParameterFieldError. In that case m_params keeps its
// former content, because the assignment is not reached. The list is built anew from the known
// parameters, so unknown lines of the incoming text are not written back.
QString TMainWindow::storeParameters()
{
    binder().fromControls(m_form);
    m_params = m_form.store();
    return m_params.text();
}

} // namespace kvorix::editors::ombrel
