/*
 * Edits the parameters of one terminal and sends service commands to it. The text becomes a
 * ParameterList and then a form, and a binder copies between the form and the controls; storing
 * goes the same way back and also writes the text into the shared terminal settings. The controls
 * are built once regardless of terminal type, and groups of them are then shown or enabled by
 * type, line and the converter check box. A service button stores the parameters, asks for its
 * input and only then opens the line, so the command runs with the values on screen.
 */
#include "TMainWindow.h"

#include "BesideWindows.h"
#include "GMessags.h"
#include "TForm_SpinaniRele.h"
#include "TSplashWindow.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <memory>

namespace kvorix::editors::tarnik {

namespace K = TarnikKey;

namespace {

// Entering a delay field selects its whole text.
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;
    // The filter is installed only on line edits made in build(), which makes the cast valid. The
    // selection waits for the next pass of the event loop, because a mouse press that gave the
    // focus is handled after this event and would clear it. Returning false lets the field handle
    // the event as usual.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            auto *edit = static_cast<QLineEdit *>(watched);
            QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
        }
        return false;
    }
};

void showAll(const QList<QWidget *> &widgets, bool shown)
{
    for (QWidget *w : widgets)
        w->setVisible(shown);
}

void enableAll(const QList<QWidget *> &widgets, bool enabled)
{
    for (QWidget *w : widgets)
        w->setEnabled(enabled);
}

} // namespace

// The order matters: build() creates the controls that loadParameters() fills, and
// updateControls() reads the converter check box, so it comes last. The capabilities are taken
// from the type once and do not follow a later change. The settings are kept by reference and have
// to outlive the dialog.
TMainWindow::TMainWindow(QWidget *owner, const QString &params, EditorTerminalSettings &settings)
    : TParameterDialog(QStringLiteral("Editor parametrů terminálu Tarnik"), owner), m_settings(settings),
      m_params(ParameterList::fromText(params)), m_capabilities(TarnikTypeCapabilities::of(settings.settings().Type))
{
    setProperty("helpContext", 71210);
    build();
    resize(526, 447);
    loadParameters();
    updateControls();
}

// Nothing is opened here; the next service command passes both values to runOnTerminal.
void TMainWindow::setServiceLine(const kvorix::tarnik::LineEnvironment &environment, const ServiceTimeouts &timeouts)
{
    m_environment = environment;
    m_timeouts = timeouts;
}

// Finds a field by its parameter key, which build() gives it as object name. The result is null
// for a key bound to a check box, as for one without a control.
QLineEdit *TMainWindow::edit(const QString &key) const { return findChild<QLineEdit *>(key); }

// Builds all three pages and collects the controls into the groups that updateControls() switches.
// A new control that depends on type or line has to join its group here, otherwise it stays as it
// was created for every terminal.
void TMainWindow::build()
{
    FormBinder &b = binder();
    auto *selectAll = new SelectAllOnFocus(this);
    // A maxLength of 0 sets no limit and leaves the width alone. The key serves both as object
    // name for edit() and as the name that binds the field to the form.
    auto lineEdit = [&](const QString &key, QWidget *parent, int maxLength = 0, bool delay = false) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(key);
        if (maxLength > 0) {
            e->setMaxLength(maxLength);
            e->setMaximumWidth(70);
        }
        if (delay)
            e->installEventFilter(selectAll);
        b.bind(key, e);
        return e;
    };
    auto checkBox = [&](const QString &key, const QString &caption, QWidget *parent) {
        auto *box = new QCheckBox(caption, parent);
        box->setObjectName(key);
        b.bind(key, box);
        return box;
    };
    auto label = [](const QString &text, QWidget *parent) { return new QLabel(text, parent); };

    // Top panel: the addresses and the service panel.
    auto *top = new QHBoxLayout;
    auto *addresses = new QGridLayout;
    auto *addressLabel = label(QStringLiteral("Adresa terminálu"), this);
    auto *address = lineEdit(K::Address, this);
    address->setMaximumWidth(70);
    auto *headLabel = label(QStringLiteral("Adresa čtecí hlavy"), this);
    auto *head = lineEdit(K::FingerHeadAddress, this);
    head->setMaximumWidth(70);
    addresses->addWidget(addressLabel, 0, 0);
    addresses->addWidget(address, 0, 1);
    addresses->addWidget(headLabel, 1, 0);
    addresses->addWidget(head, 1, 1);
    m_addressControls = {addressLabel, address};
    m_fingerHeadControls = {headLabel, head};
    top->addLayout(addresses);
    top->addStretch(1);

    P_Service = new QGroupBox(QStringLiteral("Servis"), this);
    P_Service->setObjectName(QStringLiteral("P_Service"));
    auto *service = new QVBoxLayout(P_Service);
    B_OdeslatPrikaz = new QPushButton(QStringLiteral("Odeslat příkaz"), P_Service);
    B_OdeslatPrikaz->setObjectName(QStringLiteral("B_OdeslatPrikaz"));
    B_SendText = new QPushButton(QStringLiteral("Odeslat text"), P_Service);
    B_SendText->setObjectName(QStringLiteral("B_SendText"));
    B_SendLogo = new QPushButton(QStringLiteral("Odeslat LOGO"), P_Service);
    B_SendLogo->setObjectName(QStringLiteral("B_SendLogo"));
    for (QPushButton *button : {B_OdeslatPrikaz, B_SendText, B_SendLogo}) {
        // Otherwise the button could act as the dialog's default one, and Enter in a field would
        // send something to the terminal.
        button->setAutoDefault(false);
        button->setMinimumWidth(button->sizeHint().width() + 16);
        service->addWidget(button);
    }
    P_Service->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    top->addWidget(P_Service);
    body()->addLayout(top);

    PageControl = new QStackedWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));

    // The main page.
    TS_Main = new QWidget(PageControl);
    auto *main = new QGridLayout(TS_Main);
    int row = 0;
    main->addWidget(label(QStringLiteral("Prodleva mezi odesíláním záznamů do term."), TS_Main), row, 0);
    main->addWidget(lineEdit(K::SendRecordDelay, TS_Main, 4, true), row, 1);
    main->addWidget(label(QStringLiteral("(ms) - implicitně: 100"), TS_Main), row++, 2);
    auto *uniLabel = label(QStringLiteral("--> pro unifinger"), TS_Main);
    auto *uni = lineEdit(K::SendToFingerRecordDelay, TS_Main, 4, true);
    auto *uniUnit = label(QStringLiteral("(ms)"), TS_Main);
    main->addWidget(uniLabel, row, 0, Qt::AlignRight);
    main->addWidget(uni, row, 1);
    main->addWidget(uniUnit, row++, 2);
    m_uniFingerControls = {uniLabel, uni, uniUnit};

    CB_ResetTcpConverter = checkBox(K::ResetTcpConverter, QStringLiteral("Resetovat převodník"), TS_Main);
    auto *resetOnly = checkBox(K::ResetOnlyBeforeGenerating, QStringLiteral("Jen před generováním do terminálu"), TS_Main);
    main->addWidget(CB_ResetTcpConverter, row, 0);
    main->addWidget(resetOnly, row++, 1, 1, 2);
    auto *resetDelayLabel = label(QStringLiteral("Prodleva po resetování převodníku"), TS_Main);
    auto *resetDelay = lineEdit(K::DelayAfterConverterReset, TS_Main, 6, true);
    auto *resetDelayUnit = label(QStringLiteral("ms"), TS_Main);
    main->addWidget(resetDelayLabel, row, 0);
    main->addWidget(resetDelay, row, 1);
    main->addWidget(resetDelayUnit, row++, 2);
    m_converterControls = {CB_ResetTcpConverter, resetOnly, resetDelayLabel, resetDelay, resetDelayUnit};
    // The check box is in the group above but not in this one: it enables these controls, and
    // disabling it along with them would leave no way to tick it again.
    m_converterResetControls = {resetOnly, resetDelayLabel, resetDelay, resetDelayUnit};

    auto *switchLabel = label(QStringLiteral("Prodleva před přepnutím na příjem"), TS_Main);
    auto *switchDelay = lineEdit(K::SwitchToReceivingDelay, TS_Main, 4, true);
    auto *switchUnit = label(QStringLiteral("(ms) - implicitně: 0"), TS_Main);
    main->addWidget(switchLabel, row, 0);
    main->addWidget(switchDelay, row, 1);
    main->addWidget(switchUnit, row++, 2);
    m_receiveSwitchControls = {switchLabel, switchDelay, switchUnit};

    main->addWidget(checkBox(K::NoCommandDelays, QStringLiteral("Bez prodlev při odesílání příkazů"), TS_Main), row++, 0,
                    1, 3);
    main->addWidget(label(QStringLiteral("Interní kódy operací aktuálního terminálu"), TS_Main), row, 0);
    main->addWidget(lineEdit(K::EventCodes, TS_Main), row++, 1, 1, 2);

    auto *window = new QGroupBox(QStringLiteral("Celkové časové okno pro povolení spínání (otevírání) "), TS_Main);
    auto *windowLayout = new QGridLayout(window);
    auto *fromLabel = label(QStringLiteral("Čas od"), window);
    auto *from = lineEdit(K::UnlockTimeFrom, window);
    auto *toLabel = label(QStringLiteral(" - čas do"), window);
    auto *to = lineEdit(K::UnlockTimeTo, window);
    auto *hint = label(QStringLiteral("(hh:mm)"), window);
    for (QLineEdit *e : {from, to})
        e->setMaximumWidth(60);
    windowLayout->addWidget(fromLabel, 0, 0);
    windowLayout->addWidget(from, 0, 1);
    windowLayout->addWidget(toLabel, 0, 2);
    windowLayout->addWidget(to, 0, 3);
    windowLayout->addWidget(hint, 0, 4);
    auto *relaysLabel = label(QStringLiteral("Trvale sepnutá relé (bit. maska)"), window);
    // Three characters are enough for the decimal mask of eight relays, 255 at most.
    auto *relays = lineEdit(K::PermanentlyClosedRelays, window, 3);
    B_TrvaleSepnutaRele = new QPushButton(QStringLiteral("···"), window);
    B_TrvaleSepnutaRele->setObjectName(QStringLiteral("B_TrvaleSepnutaRele"));
    B_TrvaleSepnutaRele->setAutoDefault(false);
    B_TrvaleSepnutaRele->setMaximumWidth(30);
    windowLayout->addWidget(relaysLabel, 1, 0, 1, 2);
    windowLayout->addWidget(relays, 1, 2);
    windowLayout->addWidget(B_TrvaleSepnutaRele, 1, 3);
    auto *daysLabel = label(QStringLiteral("Dny v týdnu:"), window);
    auto *days = new QHBoxLayout;
    // Assigned before the loop, which appends the seven day boxes; the other way round, the
    // assignment would drop them from the group.
    m_timeWindowControls = {window, fromLabel, from, toLabel, to, hint, relaysLabel, relays, B_TrvaleSepnutaRele,
                            daysLabel};
    static const char16_t *const dayNames[] = {u"Po", u"Út", u"St", u"Čt", u"Pá", u"So", u"Ne"};
    for (int day = 0; day < 7; ++day) {
        // The key and the caption share one index, so 0 is Monday and 6 is Sunday.
        auto *box = checkBox(TarnikParameterForm::dayKey(day), QString::fromUtf16(dayNames[day]), window);
        days->addWidget(box);
        m_timeWindowControls << box;
    }
    windowLayout->addWidget(daysLabel, 2, 0);
    windowLayout->addLayout(days, 2, 1, 1, 4);
    main->addWidget(window, row++, 0, 1, 3);

    auto *summerLabel = label(QStringLiteral("Datum a čas přechodu na letní čas"), TS_Main);
    auto *summer = lineEdit(K::SummerTimeChange, TS_Main);
    auto *winterLabel = label(QStringLiteral("na zimní čas"), TS_Main);
    auto *winter = lineEdit(K::WinterTimeChange, TS_Main);
    summer->setPlaceholderText(QStringLiteral("dd.mm.rrrr hh:mm"));
    winter->setPlaceholderText(QStringLiteral("dd.mm.rrrr hh:mm"));
    main->addWidget(summerLabel, row, 0);
    main->addWidget(summer, row++, 1, 1, 2);
    main->addWidget(winterLabel, row, 0, Qt::AlignRight);
    main->addWidget(winter, row++, 1, 1, 2);
    m_clockChangeControls = {summerLabel, summer, winterLabel, winter};

    main->addWidget(checkBox(K::ThreadedHistoryWriting,
                             QStringLiteral("Zapisovat hist. událostí v samostatném vlákně (při načítání z terminálu)"),
                             TS_Main),
                    row++, 0, 1, 3);
    main->addWidget(checkBox(K::SuppressPins, QStringLiteral("Neposílat do terminálu PIN"), TS_Main), row++, 0, 1, 3);
    main->addWidget(label(QStringLiteral("Soubor záznamu načtené historie"), TS_Main), row, 0);
    main->addWidget(lineEdit(K::LogFile, TS_Main), row++, 1, 1, 2);
    main->setRowStretch(row, 1);
    PageControl->addWidget(TS_Main);

    // The page of the ID-medium reader head.
    TS_IdMedium = new QWidget(PageControl);
    auto *medium = new QGridLayout(TS_IdMedium);
    medium->addWidget(checkBox(K::IdMediumIsSubstring, QStringLiteral("ID média je podřetězec kódu"), TS_IdMedium), 0,
                      0, 1, 2);
    medium->addWidget(label(QStringLiteral("Index počátku ID média v kódu"), TS_IdMedium), 1, 0);
    medium->addWidget(lineEdit(K::IdMediumFirstCharacter, TS_IdMedium, 2), 1, 1);
    medium->addWidget(label(QStringLiteral("Počet znaků ID média v kódu"), TS_IdMedium), 2, 0);
    medium->addWidget(lineEdit(K::IdMediumLength, TS_IdMedium, 2), 2, 1);
    medium->addWidget(label(QStringLiteral("Přidat prefix id média"), TS_IdMedium), 3, 0);
    medium->addWidget(lineEdit(K::IdMediumPrefix, TS_IdMedium), 3, 1);
    medium->setRowStretch(4, 1);
    PageControl->addWidget(TS_IdMedium);

    // The page of the other reader heads.
    TS_ReaderHead = new QWidget(PageControl);
    auto *readerHead = new QGridLayout(TS_ReaderHead);
    auto *qualityLabel = label(QStringLiteral("Minimální požadovaná kvalita šablony"), TS_ReaderHead);
    auto *quality = lineEdit(K::MinimalTemplateQuality, TS_ReaderHead);
    quality->setMaximumWidth(60);
    auto *qualityRange = label(QStringLiteral("(0-100)"), TS_ReaderHead);
    readerHead->addWidget(qualityLabel, 0, 0);
    readerHead->addWidget(quality, 0, 1);
    readerHead->addWidget(qualityRange, 0, 2);
    m_templateQualityControls = {qualityLabel, quality, qualityRange};
    m_coreDetection = checkBox(K::TemplateCoreDetection, QStringLiteral("Detekce jádra otisku"), TS_ReaderHead);
    m_fingerprintImage = checkBox(K::ShowFingerPrintImage, QStringLiteral("Zobrazit otisk při načtení"), TS_ReaderHead);
    readerHead->addWidget(m_coreDetection, 1, 0, 1, 3);
    readerHead->addWidget(m_fingerprintImage, 2, 0, 1, 3);
    readerHead->setRowStretch(3, 1);
    PageControl->addWidget(TS_ReaderHead);
    body()->addWidget(PageControl, 1);

    // The clicked signal is not emitted by setChecked, so a change made by code does not reach
    // updateControls() this way.
    connect(CB_ResetTcpConverter, &QCheckBox::clicked, this, &TMainWindow::updateControls);
    connect(B_TrvaleSepnutaRele, &QPushButton::clicked, this, &TMainWindow::B_TrvaleSepnutaReleClick);
    connect(B_OdeslatPrikaz, &QPushButton::clicked, this, &TMainWindow::B_OdeslatPrikazClick);
    connect(B_SendText, &QPushButton::clicked, this, &TMainWindow::B_SendTextClick);
    connect(B_SendLogo, &QPushButton::clicked, this, &TMainWindow::B_SendLogoClick);
}

// Overwrites the controls with the values of m_params, which hold the last stored state.
// Visibility and enabling are left alone, so updateControls() has to follow.
void TMainWindow::loadParameters()
{
    m_form.load(m_params);
    binder().toControls(m_form);
}

void TMainWindow::updateControls()
{
    const TarnikTypeCapabilities &c = m_capabilities;
    // A stacked widget has no tabs, so the user sees this page alone. The ID-medium head wins if
    // both head flags are set, and a terminal with neither gets the main page.
    PageControl->setCurrentWidget(c.idMediumHead ? TS_IdMedium : c.otherReaderHead ? TS_ReaderHead : TS_Main);
    // storeParameters() drops the requirement for an address under the same condition that greys
    // the field out here; the two have to change together.
    enableAll(m_addressControls, !c.idMediumHead && !c.otherReaderHead);
    enableAll(m_fingerHeadControls, c.fingerprintHead);
    // Both have to agree: the type must have a service panel and the settings must allow service
    // commands. The text and logo buttons also need a display, so a type without one is left with
    // the instruction button.
    P_Service->setVisible(!c.noServicePanel && m_settings.settings().ServiceCommands);
    B_SendLogo->setVisible(c.display);
    B_SendText->setVisible(c.display);
    showAll(m_uniFingerControls, c.uniFingerDelay);
    showAll(m_templateQualityControls, c.templateQuality);
    m_coreDetection->setVisible(c.coreDetection);
    m_fingerprintImage->setVisible(c.fingerprintImage);
    enableAll(m_timeWindowControls, c.switchingTimeWindow);
    enableAll(m_clockChangeControls, c.clockChange);

    const int commType = m_settings.settings().CommType;
    // The converter group belongs to a TCP line and the receive switch to RS485; on other lines
    // both are hidden. With TCP, the reset details stay visible but greyed until the box is
    // ticked.
    showAll(m_converterControls, commType == kvorix::tarnik::CommTcp);
    enableAll(m_converterResetControls, CB_ResetTcpConverter->isChecked());
    showAll(m_receiveSwitchControls, commType == kvorix::tarnik::CommRS485);
}

// Takes the controls into the form, the form into the parameter list and its text into m_settings.
// A failure before setParams leaves m_settings as it was. Service commands call this too, so
// m_settings can already hold edited values before the dialog is accepted.
QString TMainWindow::storeParameters()
{
    binder().fromControls(m_form);
    m_form.setAddressRequired(!m_capabilities.idMediumHead && !m_capabilities.otherReaderHead);
    m_params = m_form.store();
    const QString text = m_params.text();
    m_settings.setParams(text);
    return text;
}

// A field that holds no number opens the relay dialog with mask 0. Cancelling leaves the text
// untouched, whatever it was.
void TMainWindow::B_TrvaleSepnutaReleClick()
{
    QLineEdit *field = edit(K::PermanentlyClosedRelays);
    // The dialog is freed here on every way out. A QObject deleted early takes itself off its
    // parent's list, so the parent does not delete it again.
    std::unique_ptr<TForm_SpinaniRele> dialog(TForm_SpinaniRele::createEightRelayDialog(this));
    dialog->SetRelayMask(integerOr(field->text(), 0));
    if (dialog->exec() == QDialog::Accepted)
        field->setText(QString::number(dialog->GetRelayMask()));
}

// Callers use what the work has written, such as the answer, as soon as this returns true, so the
// work has to be finished by then. The captures by reference rely on the same.
bool TMainWindow::runServiceCommand(const QString &waitText,
                                    const std::function<void(TTarnikServiceCommands &)> &work)
{
    return guarded([&] {
        storeParameters();
        // Local to the guarded work, so the wait window is gone before the caller shows its
        // success message.
        TSplashWindow wait(this, waitText, false, false, false);
        wait.show();
        wait.nextIteration(false);
        runBesideWindows([&] { runOnTerminal(m_settings.container(), m_environment, m_timeouts, work); }, true);
    });
}

// Bad parameters stop the command before the user is asked for anything, and a cancelled input
// ends it without a message. The form of the instruction is checked later, in
// SendServiceInstruction, when the line is already open.
void TMainWindow::B_OdeslatPrikazClick()
{
    if (!guarded([this] { storeParameters(); }))
        return;
    QString instruction;
    if (!Input(this, QStringLiteral("Odeslání příkazu do terminálu"), QStringLiteral("Příkaz"), 0, instruction))
        return;
    QString answer;
    if (runServiceCommand(QStringLiteral("Odesílání příkazu do terminálu..."),
                          [&](TTarnikServiceCommands &c) { answer = c.SendServiceInstruction(instruction); }))
        InfoMsg(QStringLiteral("Příkaz odeslán úspěšně.\rPřijatý řetězec: ") + answer);
}

void TMainWindow::B_SendTextClick()
{
    if (!guarded([this] { storeParameters(); }))
        return;
    QString text;
    // The length is limited here, in the input; SendText does not check it again.
    if (!Input(this, QStringLiteral("Text terminálu"), QStringLiteral("Odeslat text do terminálu:"),
               maxDisplayTextLength, text))
        return;
    if (runServiceCommand(QStringLiteral("Odesílání textu do terminálu..."),
                          [&](TTarnikServiceCommands &c) { c.SendText(text); }))
        InfoMsg(QStringLiteral("Text odeslán úspěšně."));
}

void TMainWindow::B_SendLogoClick()
{
    if (!guarded([this] { storeParameters(); }))
        return;
    QFileDialog dialog(this);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setNameFilter(QStringLiteral("Soubor BMP (*.bmp)"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString fileName = dialog.selectedFiles().first();
    QByteArray picture;
    // The file is read and checked before the line is opened, so a wrong file is reported without
    // touching the terminal.
    if (!guarded([&] { picture = TTarnikServiceCommands::loadLogo(fileName); }))
        return;
    if (runServiceCommand(QStringLiteral("Odesílání loga do terminálu..."),
                          [&](TTarnikServiceCommands &c) { c.SendLogo(picture); }))
        InfoMsg(QStringLiteral("Logo odesláno úspěšně."));
}

} // namespace kvorix::editors::tarnik
