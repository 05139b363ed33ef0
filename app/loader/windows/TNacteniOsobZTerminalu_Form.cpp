/*
 * Builds a modal dialog that creates persons from one terminal, either in bulk from its history or
 * card by card while a reader runs. The constructor opens the terminal's row and stacks the logged
 * SQL, the person loader and the card handling on it; both ways of loading use that row and that
 * loader. A set m_reader is the sign that card reading is on, and the bulk load stays disabled
 * meanwhile. Cards reach the window as queued signals. Cancelling or closing stops the reader
 * before the dialog goes.
 */
#include "TNacteniOsobZTerminalu_Form.h"

#include "GMessags.h"
#include "TAbstractAppWindow.h"
#include "GStrUtil.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "HelpPages.h"
#include "PersonLoader.h"
#include "TBrowserServices.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TNacitacKaret.h"
#include "TProgressObject.h"
#include "TStringListViewerForm.h"
#include "TTerminalSettings.h"
#include "TTerminalTaskRunner.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

TBrowserServices &services()
{
    return TBrowserServices::instance();
}

QLabel *boldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

// An empty terminalCode means the first master terminal. The services must already hold a
// connection, since it is used here without a test. A terminal that is not found does not stop the
// window from opening; the load actions report it when they are used.
TNacteniOsobZTerminalu_Form::TNacteniOsobZTerminalu_Form(QWidget *owner, const QString &terminalCode)
    : TAbstractDBForm(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("NacteniOsobZTerminalu_Form"));
    setWindowTitle(gtr("Načítání osob z terminálu"));
    setHelpContext(this, 10170);
    setModal(true);

    L_Terminal = new QLabel(this);
    L_Terminal->setObjectName(QStringLiteral("L_Terminal"));
    auto *inputs = new QGridLayout;
    ME_OznaceniMedia = new QLineEdit(this);
    ME_OznaceniMedia->setObjectName(QStringLiteral("ME_OznaceniMedia"));
    ME_OznaceniMedia->setMaxLength(15);
    DTP_DatumPocatkuEvidence = new QDateEdit(QDate::currentDate(), this);
    DTP_DatumPocatkuEvidence->setObjectName(QStringLiteral("DTP_DatumPocatkuEvidence"));
    DTP_DatumPocatkuEvidence->setCalendarPopup(true);
    DTP_DatumPocatkuEvidence->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    inputs->addWidget(boldLabel(gtr("Osoby číslovat od"), this), 0, 0);
    inputs->addWidget(ME_OznaceniMedia, 0, 1);
    inputs->addWidget(boldLabel(gtr("Datum počátku evidence"), this), 1, 0);
    inputs->addWidget(DTP_DatumPocatkuEvidence, 1, 1);
    // By default each person's record keeping starts on the day of its card's
    // earliest punch in the terminal, so that every punch read is attendance.
    CB_PocatekPrvnimZaznamem = new QCheckBox(gtr("Počátek evidence dnem prvního záznamu karty v terminálu"), this);
    CB_PocatekPrvnimZaznamem->setObjectName(QStringLiteral("CB_PocatekPrvnimZaznamem"));
    CB_PocatekPrvnimZaznamem->setToolTip(
        gtr("Osoby načítané postupně začínají dnešním dnem, karty jsou přikládány právě teď."));
    CB_PocatekPrvnimZaznamem->setChecked(true);
    // Set by hand to match the ticked box: the connection below is made after setChecked and so
    // misses that first change.
    DTP_DatumPocatkuEvidence->setEnabled(false);
    connect(CB_PocatekPrvnimZaznamem, &QCheckBox::toggled, DTP_DatumPocatkuEvidence,
            [this](bool fromPunches) { DTP_DatumPocatkuEvidence->setEnabled(!fromPunches); });
    inputs->addWidget(CB_PocatekPrvnimZaznamem, 2, 0, 1, 2);
    L_chyba = new QLabel(this);
    L_chyba->setObjectName(QStringLiteral("L_chyba"));
    L_chyba->setWordWrap(true);
    QPalette red = L_chyba->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    L_chyba->setPalette(red);

    // Adding the action to the window is what makes its shortcut work there, as the buttons only
    // trigger it. An empty hint leaves Qt's default tool tip, taken from the caption.
    auto action = [this](const char *name, const char *caption, const char *hint, const QKeySequence &key) {
        auto *a = new QAction(gtr(caption), this);
        a->setObjectName(QLatin1String(name));
        if (*hint)
            a->setToolTip(gtr(hint));
        if (!key.isEmpty())
            a->setShortcut(key);
        addAction(a);
        return a;
    };
    A_Nacist = action("A_Nacist", "&Načíst", "Načíst seznam osob z terminálu", QKeySequence(Qt::Key_F12));
    A_NacitatPostupne = action("A_NacitatPostupne", "Načítat postupně", "", QKeySequence());
    // Esc closes the window as its Storno does (the base form keeps Esc from closing a dialog).
    A_Cancel = action("A_Cancel", "&Storno", "Uzavřít formulář bez načtení osob", QKeySequence(Qt::Key_Escape));
    // The handlers throw on bad input or a terminal without a driver, and an exception must not
    // leave a slot into Qt's event loop, so they run through runGuarded.
    connect(A_Nacist, &QAction::triggered, this, [this] { runGuarded([this] { A_NacistExecute(); }); });
    connect(A_NacitatPostupne, &QAction::triggered, this, [this] { runGuarded([this] { A_NacitatPostupneExecute(); }); });
    connect(A_Cancel, &QAction::triggered, this, [this] { runGuarded([this] { A_CancelExecute(); }); });

    // The button follows its action's caption and enabled state through changed. Visibility is not
    // carried over, so whoever hides the action must hide the button as well.
    auto button = [this](QAction *a, const char *name) {
        auto *b = new QPushButton(a->text(), this);
        b->setObjectName(QLatin1String(name));
        b->setToolTip(a->toolTip());
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        connect(a, &QAction::changed, b, [a, b] {
            b->setText(a->text());
            b->setEnabled(a->isEnabled());
        });
        return b;
    };
    B_Nacist = button(A_Nacist, "B_Nacist");
    B_NacitatPostupne = button(A_NacitatPostupne, "B_NacitatPostupne");
    B_Cancel = button(A_Cancel, "B_Cancel");
    // Room for the longer caption shown during reading, so that the button need not grow when the
    // text changes.
    B_NacitatPostupne->setMinimumWidth(B_NacitatPostupne->fontMetrics().horizontalAdvance(gtr("Přerušit načítání")) + 24);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(B_Nacist);
    buttons->addWidget(B_NacitatPostupne);
    buttons->addStretch(1);
    buttons->addWidget(B_Cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(L_Terminal);
    layout->addLayout(inputs);
    layout->addWidget(L_chyba);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The terminal chosen, else the first master terminal (its code bound, never spliced).
    TConnection &connection = *services().connection();
    const QString code = !terminalCode.isEmpty()
        ? terminalCode
        : TTerminalTaskRunner(connection, services().applicationID(), services().userName()).GetFirstTerminalCode();
    // Stays open as long as the window does: the driver check, the settings and the reader all
    // take their values from this row.
    m_terminal = std::make_unique<TDataSet>(&connection);
    m_terminal->setSQL(QStringLiteral("SELECT * FROM Terminal WHERE (kod = :kod)"));
    m_terminal->parameters().paramByName(QStringLiteral("kod")).setValue(code);
    m_terminal->open();
    if (!m_terminal->isEmpty()) {
        const TTaskTerminal named{m_terminal->fieldByName(QStringLiteral("Kod")).asString().trimmed(),
                                  m_terminal->fieldByName(QStringLiteral("Popis")).asString().trimmed()};
        L_Terminal->setText(gtr("Terminál: %1").arg(named.label()));
    } else {
        L_Terminal->setText(gtr("Terminál: žádný"));
    }
    // Card by card only where the terminal can give the card read last (a
    // terminal whose settings cannot be read says why when it is read).
    bool byCards = true;
    try {
        if (!m_terminal->isEmpty())
            byCards = TNacitacKaret::readsCards(TTerminalSettings(*m_terminal));
    } catch (const TGException &) {
    }
    A_NacitatPostupne->setEnabled(byCards);
    A_NacitatPostupne->setVisible(byCards);
    B_NacitatPostupne->setVisible(byCards);
    // The order matters: the loader works on m_sql and the card handling on the loader, each by
    // reference.
    m_sql = std::make_unique<TLoggedSQL>(
        connection, TSQLLogContext{services().applicationID(), services().userName(), GetSourceDescription()});
    m_loader = std::make_unique<TPersonLoader>(*m_sql);
    if (!m_terminal->isEmpty())
        m_loader->setTerminal(m_terminal->fieldByName(QStringLiteral("Kod")).asString().trimmed());
    m_cardLoading = std::make_unique<TCardByCardLoading>(*m_loader);
}

TNacteniOsobZTerminalu_Form::~TNacteniOsobZTerminalu_Form()
{
    // The reader ends first, while the members its cards lead to still exist.
    m_reader.reset();
}

// Answers the trimmed code of a terminal that has a driver, and throws otherwise. Both ways of
// loading call it before they read the terminal; the card-by-card one needs only the check.
QString TNacteniOsobZTerminalu_Form::checkedTerminal() const
{
    // No terminal at all has no driver either (and no code to name).
    const bool none = m_terminal->isEmpty();
    const QString code = none ? QString() : m_terminal->fieldByName(QStringLiteral("Kod")).asString().trimmed();
    if (none || m_terminal->fieldByName(QStringLiteral("Driver")).asString().trimmed().isEmpty())
        throw TGException(QStringLiteral("Terminál s kódem: \"%1\" nemá nastavený driver!").arg(code));
    return code;
}

// Checks the number, the date and the terminal in that order, then loads and reports. An exception
// leaves the window open for another try; a finished run closes it, even one that was cancelled or
// met errors.
void TNacteniOsobZTerminalu_Form::A_NacistExecute()
{
    TPersonNumber first;
    try {
        first = parsePersonNumber(ME_OznaceniMedia->text());
    } catch (...) {
        // The cursor goes to the faulty field, and the exception travels on so that the message
        // still appears.
        ME_OznaceniMedia->setFocus();
        throw;
    }
    // No date: the day of each card's earliest punch.
    const QDate start = CB_PocatekPrvnimZaznamem->isChecked() ? QDate() : DTP_DatumPocatkuEvidence->date();
    // A null date is a valid request while the box is ticked, so only a date typed by the clerk is
    // tested.
    if (!CB_PocatekPrvnimZaznamem->isChecked() && !start.isValid())
        throw TGException(QStringLiteral("Chybně zadáno datum počátku evidence osoby!"));
    const QString code = checkedTerminal();
    const TTerminalSettings terminal(*m_terminal);

    // Declared outside the block because it outlives the wait cursor and the progress bar, which
    // must be gone before a message box asks for an answer.
    THistoryLoadResult result;
    {
        TWaitCursor wait;
        auto progress = TProgressObject::CreateProgressBar(gtr("Načítání osoby z terminálu") + QStringLiteral(": ")
                                                               + code,
                                                           true, true);
        try {
            result = loadPersonsFromHistory(terminal, *m_loader, first, start, *progress);
        } catch (...) {
            // The progress bar is hidden on this path too, or it would still be up while the error
            // is shown.
            progress->Hide();
            throw;
        }
        progress->Hide();
    }
    // With 2 persons created and 3 known cards the message reads "2 osoby" and adds a line with
    // the 3 skipped; the skipped and interrupted lines appear only when they apply. After errors
    // no counts are shown, only the offer of the error list.
    if (result.errors.isEmpty()) {
        InfoMsg(QStringLiteral("Načítání osob z terminálu proběhlo úspěšně.\r\nNačteno celkem: %1 %2.")
                    .arg(result.created)
                    .arg(QString::fromUtf8(czechCountForm(result.created, "osoba", "osoby", "osob")))
                + (result.known > 0
                       ? QStringLiteral("\r\nZáznamů s kartou již přidělenou osobě (přeskočeno): %1").arg(result.known)
                       : QString())
                + (result.cancelled ? QStringLiteral("\r\nNačítání bylo přerušeno.") : QString()));
    } else if (QuestMsg(QStringLiteral("Při načítání osob z terminálu došlo k chybám. Přejete si zobrazit seznam "
                                       "chyb?"))) {
        ShowStringListViewer(gtr("Seznam chyb při načítání osob z terminálu"), result.errors, true, false);
    }
    accept();
}

// One action both starts and stops: with a reader present the press means stop.
void TNacteniOsobZTerminalu_Form::A_NacitatPostupneExecute()
{
    if (m_reader) {
        stopReading();
        return;
    }
    checkedTerminal();
    L_chyba->clear();
    // Keeps the bulk load from starting while the reader uses the same terminal; stopReading
    // enables it again.
    A_Nacist->setEnabled(false);
    A_NacitatPostupne->setText(gtr("Přerušit načítání"));
    // The reader owns its copy of the settings and gets the connection string, not the window's
    // open connection.
    m_reader = std::make_unique<TNacitacKaret>(std::make_unique<TTerminalSettings>(*m_terminal),
                                               services().connection()->connectionString());
    // Queued, so the card is handled from the window's own event loop, not inside the reader's
    // call.
    connect(m_reader.get(), &TNacitacKaret::cardRead, this, [this](const QString &code) { cardRead(code); },
            Qt::QueuedConnection);
    connect(m_reader.get(), &TNacitacKaret::readingFailed, this,
            [this](const QString &message) { L_chyba->setText(message); }, Qt::QueuedConnection);
}

void TNacteniOsobZTerminalu_Form::cardRead(const QString &code)
{
    // A card already queued can still arrive after stopReading has dropped the reader, and must
    // not create a person then.
    if (!m_reader)
        return;
    // A card presented now starts its person today.
    const QDate start =
        CB_PocatekPrvnimZaznamem->isChecked() ? QDate::currentDate() : DTP_DatumPocatkuEvidence->date();
    // The number is taken from the field for each card, so a change typed by the clerk between two
    // cards counts for the next.
    const TCardByCardLoading::TOutcome outcome = m_cardLoading->handle(code, ME_OznaceniMedia->text(), start);
    // A skipped card leaves the last message and the number as they are.
    if (outcome.kind == TCardByCardLoading::TOutcome::Skipped)
        return;
    L_chyba->setText(outcome.message);
    // Only a created person uses up a number; after any other outcome the next card tries the same
    // one.
    if (outcome.kind == TCardByCardLoading::TOutcome::Created)
        ME_OznaceniMedia->setText(outcome.nextNumber);
}

// May be called at any time and does nothing without a reader, so the ways of closing can overlap.
// It undoes what starting changed: the caption and the disabled bulk load.
void TNacteniOsobZTerminalu_Form::stopReading()
{
    if (!m_reader)
        return;
    {
        TWaitCursor wait;
        m_reader.reset();
    }
    A_NacitatPostupne->setText(gtr("Načítat postupně"));
    A_Nacist->setEnabled(true);
}

void TNacteniOsobZTerminalu_Form::A_CancelExecute()
{
    stopReading();
    // Calls the base directly, since this class's own reject would lead back here without end.
    TAbstractDBForm::reject();
}

// A rejection by the dialog itself takes the same way as Storno, so the reader is stopped here as
// well.
void TNacteniOsobZTerminalu_Form::reject()
{
    A_CancelExecute();
}

void TNacteniOsobZTerminalu_Form::done(int result)
{
    // Accepting and rejecting both end in done. The base goes first because it hides this window,
    // and only then can the owner be made active.
    TAbstractDBForm::done(result);
    // The window that opened this one takes the keyboard back. Closed right
    // after the box of the outcome, this window leaves the window manager
    // giving the focus back to it while it goes, and then nothing is active.
    if (QWidget *owner = parentWidget())
        owner->window()->activateWindow();
}

void TNacteniOsobZTerminalu_Form::closeEvent(QCloseEvent *event)
{
    // The base may go on to reject, which stops the reader a second time without effect.
    stopReading();
    TAbstractDBForm::closeEvent(event);
}
