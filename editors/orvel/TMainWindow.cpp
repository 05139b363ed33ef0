/*
 * Edits the parameters of one terminal and runs maintenance operations on it. Values go from the
 * parameter text through m_form into the bound controls and the grids, and storeParameters() takes
 * the way back; the two button masks live in m_form alone. Each maintenance operation stores the
 * parameters first, because the line is opened with the time-out and attempts found in them, and
 * then works through withOpenTerminal() or its threaded form. updateControls() chooses the pages
 * and controls that suit the terminal type, the check boxes and the user's rights.
 */
#include "TMainWindow.h"

#include "BesideWindows.h"
#include "ConnectionTestLoop.h"
#include "FirmwareHexFile.h"
#include "GMessags.h"
#include "GStrUtil.h"
#include "NetworkAddressText.h"
#include "OrvelTerminalLine.h"
#include "OrvelTypeCodes.h"
#include "ScopedWaitCursor.h"
#include "TAllocMemForm.h"
#include "TForm_SpinaniRele.h"
#include "TLinkLabel.h"
#include "TProgressObject.h"
#include "TSplashWindow.h"
#include "UserFileReading.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QThread>
#include <QToolButton>
#include <memory>

namespace kvorix::editors::orvel {

namespace O = OrvelKey;

namespace {

// The relay state groups of the relay panel, in the order of the 48 bytes.
const char16_t *const stateGroups[] = {u"Stav", u"Kartou", u"Tlačítkem", u"Trvale", u"Příkazem", u"Dveře"};
// Index of the u"Příkazem" entry in stateGroups. It must move with that entry, since it picks the
// one column of the relay panel whose boxes can be clicked.
constexpr int byCommandGroup = 4;

// Rows count from 0, and each block of relays starts its own numbering at 1: row 15 is the 16th
// reader relay, row 16 the 1st internal one (16 - 15), row 23 the 8th, and row 24 the 1st on the
// external board (24 - 23).
QString relayName(int row)
{
    if (row < 16)
        return QStringLiteral("%1. relé externí čtečky").arg(row + 1);
    if (row < 24)
        return QStringLiteral("%1. interní relé").arg(row - 15);
    return QStringLiteral("%1. relé na externí desce").arg(row - 23);
}

// The flags replace the defaults of the item, so the cell is shown as enabled but can be neither
// edited nor selected.
QTableWidgetItem *fixedItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

// The order of the steps matters: updateControls() reads the two type flags, and build() must have
// made and bound the controls before loadParameters() fills them. If the type matches neither
// code, both flags are false and the controls meant for one kind alone are disabled.
TMainWindow::TMainWindow(QWidget *owner, const QString &params, EditorTerminalSettings &settings)
    : TParameterDialog(QStringLiteral("Editor parametrů terminálu Orvel"), owner), m_settings(settings),
      m_params(ParameterList::fromText(params))
{
    setProperty("helpContext", 71220);
    const QString type = settings.settings().Type;
    m_controlUnit = type == kvorix::orvel::controlUnitTypeCode();
    m_terminalType = type == kvorix::orvel::attendanceTerminalTypeCode();
    build();
    resize(552, 550);
    PageControl->setCurrentWidget(TS_Basic);
    // Decided once: relay and door times belong to a control unit of its own.
    PageControl->setTabVisible(PageControl->indexOf(TS_Times), m_controlUnit && settings.settings().CTCode.isEmpty());
    loadParameters();
}

// These lookups give null when the key is bound to a control of another class. The callers here
// use the result at once, so a key has to keep its kind of control.
QLineEdit *TMainWindow::edit(const QString &key) const { return qobject_cast<QLineEdit *>(binder().control(key)); }
QCheckBox *TMainWindow::checkBox(const QString &key) const { return qobject_cast<QCheckBox *>(binder().control(key)); }
QComboBox *TMainWindow::comboBox(const QString &key) const { return qobject_cast<QComboBox *>(binder().control(key)); }

// The boxes lie group by group, eight to a group, as buildMaintenancePage() appends them: group 4
// with relay 18 gives 4 * 8 + 1 = 33. The relay must be 17 to 24; 25 in group 0 would give index
// 8, which is relay 17 of group 1.
QCheckBox *TMainWindow::stateBox(int group, int relay) const
{
    return m_stateBoxes.value(group * 8 + (relay - 17));
}

// ---- building -------------------------------------------------------------------------------

namespace {

// Makes controls that are known by their parameter key. The key becomes the object name and also
// the name under which the binder moves the value, so both change together when a key is edited.
struct Builder {
    FormBinder &binder;
    QLineEdit *edit(const char *key, QWidget *parent, int width = 70)
    {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(key));
        // A width of 0 sets no maximum, so the field may grow with the page, as the conditional
        // event message does.
        if (width > 0)
            e->setMaximumWidth(width);
        binder.bind(QString::fromLatin1(key), e);
        return e;
    }
    QCheckBox *box(const char *key, const QString &caption, QWidget *parent)
    {
        auto *b = new QCheckBox(caption, parent);
        b->setObjectName(QString::fromLatin1(key));
        binder.bind(QString::fromLatin1(key), b);
        return b;
    }
    QComboBox *list(const char *key, const QStringList &items, QWidget *parent)
    {
        auto *c = new QComboBox(parent);
        c->setObjectName(QString::fromLatin1(key));
        c->addItems(items);
        binder.bind(QString::fromLatin1(key), c);
        return c;
    }
    // A number field with its caption and unit in a form row.
    QLineEdit *numberRow(QFormLayout *form, const QString &caption, const char *key, const QString &unit = {})
    {
        // The row is made without a parent and gets one through the form layout it is added to, so
        // nothing here has to delete it.
        auto *row = new QWidget;
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        QLineEdit *e = edit(key, row);
        layout->addWidget(e);
        if (!unit.isEmpty())
            layout->addWidget(new QLabel(unit, row));
        layout->addStretch(1);
        form->addRow(caption, row);
        return e;
    }
};

} // namespace

// Creates every page whatever the type of the terminal; what does not apply is hidden or disabled
// afterwards. The handlers and updateControls() can therefore use the page and control pointers
// without asking for the type first.
void TMainWindow::build()
{
    Builder b {binder()};
    auto *top = new QFormLayout;
    b.numberRow(top, QStringLiteral("Komunikační timeout"), "Comm timeout", QStringLiteral("(ms)"));
    b.numberRow(top, QStringLiteral("Počet pokusů"), "Comm attempts",
                QStringLiteral("(maximální počet neůspěšných pokusů o komunikaci)"));
    QCheckBox *online = b.box("Online", QStringLiteral("Provoz on-line"), this);
    top->addRow(online);
    body()->addLayout(top);

    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    // Every tab in view (the pages cannot wrap into rows here).
    PageControl->setUsesScrollButtons(false);
    PageControl->addTab(TS_Basic = buildBasicPage(), QStringLiteral("Základní parametry"));
    PageControl->addTab(TS_Door = buildDoorPage(), QStringLiteral("Funkce hlídaní dveří"));
    PageControl->addTab(TS_Conditional = buildConditionalPage(), QStringLiteral("Podmíněné operace"));
    PageControl->addTab(TS_Extended = buildExtendedPage(), QStringLiteral("Rozšiřující funkce terminálu"));
    PageControl->addTab(TS_Times = buildTimesPage(), QStringLiteral("Časy relé a vstupů"));
    PageControl->addTab(TS_Online = buildOnlinePage(), QStringLiteral("Provoz on-line"));
    PageControl->addTab(TS_Maintenance = buildMaintenancePage(), QStringLiteral("Údržba"));
    body()->addWidget(PageControl, 1);

    // setChecked() does not emit clicked, so filling the controls from the parameters does not
    // come through here. loadParameters() calls updateControls() itself for that reason.
    connect(online, &QCheckBox::clicked, this, &TMainWindow::updateControls);
    // Connected after the pages are in place, because adding the first tab already makes it
    // current and emits currentChanged.
    connect(PageControl, &QTabWidget::currentChanged, this, &TMainWindow::PageControlChange);
}

// The middle of the page has two variants on a stack, one for a terminal and one for a control
// unit. Both are built and their fields bound, while updateControls() puts one of them in front.
QWidget *TMainWindow::buildBasicPage()
{
    Builder b {binder()};
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(b.box("Tarnik id format", QStringLiteral("Používat Tarnik formát identifikačních médií"), page));

    PC_BasicType = new QStackedWidget(page);
    TS_BasicTerminal = new QWidget(PC_BasicType);
    auto *terminal = new QFormLayout(TS_BasicTerminal);
    terminal->addRow(QStringLiteral("Jazyk terminálu"),
                     b.list("Language", {QStringLiteral("Slovenština"), QStringLiteral("Čeština"),
                                         QStringLiteral("Angličtina")},
                            TS_BasicTerminal));
    terminal->addRow(b.box("Sounded keyboard", QStringLiteral("Ozvučená klávesnice"), TS_BasicTerminal));
    terminal->addRow(QStringLiteral("Typ přednastavení operace"),
                     b.list("Preset event type",
                            {QStringLiteral("Implicitní operace pro daný čas"),
                             QStringLiteral("Ponechá se naposledy zvolená operace"),
                             QStringLiteral("Operace se vždy musí zvolit")},
                            TS_BasicTerminal));
    b.numberRow(terminal, QStringLiteral("Čas sepnutí 1. relé"), "Lock1 time", QStringLiteral("(s)"));
    b.numberRow(terminal, QStringLiteral("Čas sepnutí 2. relé"), "Lock2 time", QStringLiteral("(s)"));
    b.numberRow(terminal, QStringLiteral("Čas zobrazení informací na terminálu"), "Scan display time",
                QStringLiteral("(0.1 s)"));
    b.numberRow(terminal, QStringLiteral("Kontrolovat v průměru každou"), "Checking", QStringLiteral("osobu"));
    QCheckBox *conditional = b.box("Use conditional events", QStringLiteral("Používat podmíněné operace"), TS_BasicTerminal);
    terminal->addRow(conditional);
    auto *note = new QLabel(QStringLiteral("(Povolení jednotlivých operací terminálu podle stavu vstupu na hlídání "
                                           "dveří). Funkce hlídání dveří nebude používána."),
                            TS_BasicTerminal);
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: gray"));
    terminal->addRow(note);
    PC_BasicType->addWidget(TS_BasicTerminal);

    TS_BasicControlUnit = new QWidget(PC_BasicType);
    auto *unit = new QFormLayout(TS_BasicControlUnit);
    b.numberRow(unit, QStringLiteral("Prodleva mezi pokusy o komunikaci se čtečkou která přestala komunikovat"),
                "Retry comm with reader delay", QStringLiteral("(minut)"));
    b.numberRow(unit,
                QStringLiteral("Požadovaný počet spojitě načtených hodnot vstupu pro změnu stavu (filtrace zákmitů)"),
                "Required num of changed inputs");
    auto *mappingBox = new QGroupBox(QStringLiteral("Mapování interních událostí na spínaní relé"), TS_BasicControlUnit);
    auto *mappingLayout = new QVBoxLayout(mappingBox);
    // Starts without rows; gridsFromForm() sets their number from the stored mapping.
    SG_EventRelayMapping = new QTableWidget(0, mappingColumns, mappingBox);
    SG_EventRelayMapping->setObjectName(QStringLiteral("SG_EventRelayMapping"));
    SG_EventRelayMapping->setHorizontalHeaderLabels({QStringLiteral("Interní událost"),
                                                     QStringLiteral("Číslo relé (17-24)"),
                                                     QStringLiteral("Spínat relé (0/1)"),
                                                     QStringLiteral("Čas sepnutí (s)")});
    SG_EventRelayMapping->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // Lets eventFilter() see the key presses of the table, which is how the user gets further
    // rows.
    SG_EventRelayMapping->installEventFilter(this);
    mappingLayout->addWidget(SG_EventRelayMapping);
    unit->addRow(mappingBox);
    PC_BasicType->addWidget(TS_BasicControlUnit);
    column->addWidget(PC_BasicType, 1);

    auto *change = new QHBoxLayout;
    auto *changeFields = new QFormLayout;
    auto *when = new QWidget(page);
    auto *whenLayout = new QHBoxLayout(when);
    whenLayout->setContentsMargins(0, 0, 0, 0);
    whenLayout->addWidget(b.edit("Date time of time change", when, 130));
    L_DateTimeHint = new QLabel(QStringLiteral("(dd.mm.rrrr hh:mm)"), when);
    whenLayout->addWidget(L_DateTimeHint);
    changeFields->addRow(QStringLiteral("Datum a čas posunu času"), when);
    change->addLayout(changeFields);
    auto *direction = new QGroupBox(QStringLiteral("  Směr posunu času  "), page);
    auto *directionLayout = new QVBoxLayout(direction);
    auto *back = new QRadioButton(QStringLiteral("-1 hodina"), direction);
    auto *forward = new QRadioButton(QStringLiteral("+1 hodina"), direction);
    back->setObjectName(QStringLiteral("RB_Backwards"));
    forward->setObjectName(QStringLiteral("RB_Forwards"));
    directionLayout->addWidget(back);
    directionLayout->addWidget(forward);
    // One key stands for the pair, with the -1 hour button given first; swapping the two arguments
    // would turn the meaning of the stored value round.
    binder().bind(O::TimeChangeBackwards, back, forward);
    change->addWidget(direction);
    column->addLayout(change);

    // Ticking this box swaps the door page for the page of conditional events, so the tabs have to
    // be worked out again at the click.
    connect(conditional, &QCheckBox::clicked, this, &TMainWindow::updateControls);
    return page;
}

QWidget *TMainWindow::buildDoorPage()
{
    Builder b {binder()};
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    auto *lockLabel = new QLabel(QStringLiteral("Relé které spíná hlídané dveře"), page);
    QComboBox *lock = b.list("Checked door lock", {QStringLiteral("1. Relé"), QStringLiteral("2. Relé")}, page);
    form->addRow(lockLabel, lock);
    auto *timeLabel = new QLabel(QStringLiteral("Doba pro hlídání neuzavření dveří"), page);
    auto *timeRow = new QWidget(page);
    auto *timeLayout = new QHBoxLayout(timeRow);
    timeLayout->setContentsMargins(0, 0, 0, 0);
    QLineEdit *time = b.edit("Openning door max time", timeRow);
    auto *unit = new QLabel(QStringLiteral("(s)"), timeRow);
    timeLayout->addWidget(time);
    timeLayout->addWidget(unit);
    timeLayout->addStretch(1);
    form->addRow(timeLabel, timeRow);
    // The labels and the unit are listed along with their inputs, so updateControls() greys the
    // whole row and not just the fields.
    m_terminalOnly << lockLabel << lock << timeLabel << time << unit;

    struct Flag {
        const char *key;
        const char16_t *caption;
        bool controlUnitOnly;
    };
    const Flag flags[] = {
        {"Rec open door violent", u"Zaznamenat násilné otevření dveří (operace 901)", false},
        {"Rec close door violent", u"Zaznamenat uzavření dveří po násilném otevření (operace 902)", false},
        {"Rec open door by card", u"Zaznamenat otevření dveří po nasnímání karty (operace 903)", false},
        {"Rec close door by card", u"Zaznamenat uzavření dveří po otevření kartou (operace 904)", false},
        {"Rec expired open door max time",
         u"Zaznamenat neuzavření dveří do nastavené doby po otevření kartou (operace 905)", false},
        {"Rec close after max time", u"Zaznamenat uzavření dveří po nastavené době po otevření kartou (operace 906)",
         false},
        {"Rec open button", u"Zaznamenat otevření dveří po sepnutí relé tlačítkem (operace 907)", true},
        {"Rec close button", u"Zaznamenat uzavření dveří po sepnutí relé tlačítkem (operace 908)", true},
        {"Rec open door permenent", u"Zaznamenat otevření dveří při permanentně sepnutém relé (operace 909)", true},
        {"Rec close door permenent", u"Zaznamenat uzavření dveří při permanentně sepnutém relé (operace 910)", true},
        {"Rec open door by pc", u"Zaznamenat otevření dveří při sepnutém relé příkazem po síti (operace 911)", true},
        {"Rec close door by pc", u"Zaznamenat uzavření dveří po otevření příkazem po síti (operace 912)", true},
    };
    // A box with controlUnitOnly set joins m_controlUnitOnly and is disabled for other types; the
    // remaining boxes are in neither list and stay enabled for every type.
    for (const Flag &f : flags) {
        QCheckBox *box = b.box(f.key, QString::fromUtf16(f.caption), page);
        form->addRow(box);
        if (f.controlUnitOnly)
            m_controlUnitOnly << box;
    }
    return page;
}

QWidget *TMainWindow::buildConditionalPage()
{
    Builder b {binder()};
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    b.numberRow(form, QStringLiteral("Minimální čas aktivního vstupu pro povolení operace"), "Min ce signal time",
                QStringLiteral("(x 100 ms)"));
    b.numberRow(form, QStringLiteral("Maximální čas povolení operace po deaktivaci vstupu"), "Max ce time after signal",
                QStringLiteral("(x 100 ms)"));
    form->addRow(QStringLiteral("Text hlášení nepovolené podmíněné operace"),
                 b.edit("Conditional event message", page, 0));
    CLB_ConditionalEvents = new QListWidget(page);
    CLB_ConditionalEvents->setObjectName(QStringLiteral("CLB_ConditionalEvents"));
    // The 32 items stand for the 32 bits of the mask by row, not by caption. The captions run from
    // 0 to 15 and then from 20 to 35, so row 16 reads "20" but is still bit 16, and row 31 reads
    // "35".
    for (int i = 0; i < 32; ++i) {
        auto *item = new QListWidgetItem(QString::number(i < 16 ? i : i + 4), CLB_ConditionalEvents);
        // The item can be ticked but not selected, so the tick is the one state a row carries, and
        // formFromGrids() reads exactly that.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    CLB_ConditionalEvents->setFlow(QListView::TopToBottom);
    CLB_ConditionalEvents->setWrapping(true);
    form->addRow(QStringLiteral("Podmíněné operace"), CLB_ConditionalEvents);
    return page;
}

QWidget *TMainWindow::buildExtendedPage()
{
    Builder b {binder()};
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    PC_ExtendedType = new QStackedWidget(page);
    TS_ButtonRelay = new QWidget(PC_ExtendedType);
    auto *buttonRelay = new QFormLayout(TS_ButtonRelay);
    buttonRelay->addRow(QStringLiteral("Relé pro spínání tlačítkem"),
                        b.list("Lock for button",
                               {QStringLiteral("Žádné"), QStringLiteral("1. Relé"), QStringLiteral("2. Relé")},
                               TS_ButtonRelay));
    PC_ExtendedType->addWidget(TS_ButtonRelay);
    TS_ButtonMasks = new QWidget(PC_ExtendedType);
    auto *masks = new QFormLayout(TS_ButtonMasks);
    auto *title1 = new TLinkLabel(QStringLiteral("Maska relé 1. tlačítka:"), TS_ButtonMasks, true);
    auto *title2 = new TLinkLabel(QStringLiteral("Maska relé 2. tlačítka:"), TS_ButtonMasks, true);
    title1->setObjectName(QStringLiteral("L_Button1RelayMaskTitle"));
    title2->setObjectName(QStringLiteral("L_Button2RelayMaskTitle"));
    // These labels just display the masks. The values stay in m_form and have no binder key, so
    // storing does not read anything from here; showButtonMasks() must run after each change.
    L_Button1RelayMask = new QLabel(TS_ButtonMasks);
    L_Button2RelayMask = new QLabel(TS_ButtonMasks);
    masks->addRow(title1, L_Button1RelayMask);
    masks->addRow(title2, L_Button2RelayMask);
    PC_ExtendedType->addWidget(TS_ButtonMasks);
    column->addWidget(PC_ExtendedType);
    connect(title1, &TLinkLabel::clicked, this, &TMainWindow::L_Button1RelayMaskTitleClick);
    connect(title2, &TLinkLabel::clicked, this, &TMainWindow::L_Button2RelayMaskTitleClick);

    struct Flag {
        const char *key;
        const char16_t *caption;
        int only; // 0 both, 1 terminal type, 2 control unit
    };
    const Flag flags[] = {
        {"Rec push button", u"Zaznamenat stisk tlačítka pro sepnutí relé (operace 913, 923)", 0},
        {"Rec release button", u"Zaznamenat uvolnění tlačítka po předchozím sepnutí relé (operace 914, 924)", 0},
        {"Rec open time zone", u"Zaznamenat událost permanentního sepnutí relé (operace 915)", 2},
        {"Rec close time zone", u"Zaznamenat událost permanentního rozepnutí relé (operace 916)", 2},
        {"Rec open relay by pc", u"Zaznamenat událost sepnutí relé příkazem po síti (operace 917)", 2},
        {"Rec close relay by pc", u"Zaznamenat událost rozepnutí relé příkazem po síti (operace 918)", 2},
        {"Rec open box", u"Zaznamenat otevření krabice terminálu (operace 919)", 1},
        {"Rec close box", u"Zaznamenat uzavření krabice terminálu (operace 920)", 1},
        {"Rec reset net params", u"Zaznamenat událost resetu síťových parametrů terminálu (operace 921)", 2},
        {"Rec terminal reset", u"Zaznamenat událost resetu terminálu (operace 922)", 2},
    };
    // The value of only sorts the box into a list: 1 is enabled for the terminal type, 2 for a
    // control unit, and a box with 0 joins neither list, so updateControls() leaves it alone.
    for (const Flag &f : flags) {
        QCheckBox *box = b.box(f.key, QString::fromUtf16(f.caption), page);
        column->addWidget(box);
        if (f.only == 1)
            m_terminalOnly << box;
        else if (f.only == 2)
            m_controlUnitOnly << box;
    }
    column->addStretch(1);
    return page;
}

QWidget *TMainWindow::buildTimesPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    auto *relayBox = new QGroupBox(QStringLiteral("  Časy sepnutí relé (s)"), page);
    auto *relayLayout = new QVBoxLayout(relayBox);
    SG_RelayTimes = new QTableWidget(relayCount, 3, relayBox);
    SG_RelayTimes->setObjectName(QStringLiteral("SG_RelayTimes"));
    for (int r = 0; r < relayCount; ++r) {
        SG_RelayTimes->setItem(r, 0, fixedItem(QStringLiteral("%1.").arg(r + 1)));
        SG_RelayTimes->setItem(r, 1, fixedItem(relayName(r)));
        // gridsFromForm() writes its text into this item instead of making a new one, so every row
        // needs an item before the parameters are loaded. This is also the column that
        // formFromGrids() reads back; the two before it are fixed texts.
        SG_RelayTimes->setItem(r, 2, new QTableWidgetItem);
    }
    SG_RelayTimes->horizontalHeader()->hide();
    SG_RelayTimes->verticalHeader()->hide();
    SG_RelayTimes->resizeColumnsToContents();
    SG_RelayTimes->horizontalHeader()->setStretchLastSection(true);
    relayLayout->addWidget(SG_RelayTimes);
    row->addWidget(relayBox, 2);

    auto *doorBox = new QGroupBox(QStringLiteral("  Doby pro hlídání neuzavření dveří (s)"), page);
    auto *doorLayout = new QVBoxLayout(doorBox);
    SG_DoorTimes = new QTableWidget(doorCount, 2, doorBox);
    SG_DoorTimes->setObjectName(QStringLiteral("SG_DoorTimes"));
    for (int r = 0; r < doorCount; ++r) {
        SG_DoorTimes->setItem(r, 0, fixedItem(QStringLiteral("%1.").arg(r + 1)));
        // As with the relay times, the item has to exist before gridsFromForm() runs, here in
        // column 1.
        SG_DoorTimes->setItem(r, 1, new QTableWidgetItem);
    }
    SG_DoorTimes->horizontalHeader()->hide();
    SG_DoorTimes->verticalHeader()->hide();
    SG_DoorTimes->horizontalHeader()->setStretchLastSection(true);
    doorLayout->addWidget(SG_DoorTimes);
    row->addWidget(doorBox, 1);
    return page;
}

QWidget *TMainWindow::buildOnlinePage()
{
    Builder b {binder()};
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("IP Adresa on-line serveru"), b.edit("Online server IP", page, 130));
    b.numberRow(form, QStringLiteral("UDP port on-line serveru"), "Online UDP port");
    b.numberRow(form, QStringLiteral("Max. počet pokusů o komunikaci"), "Online max comm attempts");
    b.numberRow(form, QStringLiteral("Timeou 1 pokusu o komunikaci"), "Online comm timeout", QStringLiteral("(ms)"));
    b.numberRow(form, QStringLiteral("Celkový timeou všech pokusů o komunikaci"), "Online total timeout",
                QStringLiteral("(x 100 ms)"));
    b.numberRow(form, QStringLiteral("Interval testování spojení se serverem"), "Online connection alive test interval",
                QStringLiteral("(s)"));
    b.numberRow(form, QStringLiteral("Interval obnovení spojení se serverem"), "Online reconnect interval",
                QStringLiteral("(s)"));
    // This link stands on a page of parameters but writes to the terminal, so updateControls()
    // hides it by the user's rights, separately from the page.
    L_SetOnlinenetParams = new TLinkLabel(QStringLiteral("Zapsat do terminálu"), page, true);
    L_SetOnlinenetParams->setObjectName(QStringLiteral("L_SetOnlinenetParams"));
    L_SetOnlinenetParams->setToolTip(QStringLiteral("Zapsat IP adresu a port on line serveru do terminálu"));
    form->addRow(L_SetOnlinenetParams);
    connect(L_SetOnlinenetParams, &TLinkLabel::clicked, this, &TMainWindow::L_SetOnlinenetParamsClick);
    return page;
}

QWidget *TMainWindow::buildMaintenancePage()
{
    Builder b {binder()};
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    auto link = [&](const char *name, const QString &text, QWidget *parent) {
        auto *l = new TLinkLabel(text, parent, true);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };

    auto *left = new QVBoxLayout;
    L_M_TerminalReset = link("L_M_TerminalReset", QStringLiteral("Reset terminálu"), page);
    left->addWidget(L_M_TerminalReset);

    L_M_SetNetParams = link("L_M_SetNetParams", QStringLiteral("Nastavení síťových parametrů ->"), page);
    auto *net = new QFormLayout;
    net->addRow(L_M_SetNetParams);
    // The inputs of this operation are ordinary bound parameters: they are loaded and stored with
    // all the others, and storing them does not yet send anything to the terminal.
    net->addRow(QStringLiteral("IP adresa"), b.edit("Maintenance ip", page, 130));
    net->addRow(QStringLiteral("UDP port"), b.edit("Maintenance port", page));
    net->addRow(QStringLiteral("Síťová maska"), b.edit("Maintenance netmask", page, 130));
    net->addRow(QStringLiteral("Brána"), b.edit("Maintenance gateway", page, 130));
    left->addLayout(net);

    auto *test = new QHBoxLayout;
    L_ConnectionTest = link("L_ConnectionTest", QStringLiteral("Opakovaný test spojení s prodlevou"), page);
    test->addWidget(L_ConnectionTest);
    test->addWidget(b.edit("Maintenance connection test delay", page, 60));
    test->addWidget(new QLabel(QStringLiteral("(ms)"), page));
    test->addStretch(1);
    left->addLayout(test);

    L_UploadFirmware = link("L_UploadFirmware", QStringLiteral("Nahrát firmware do terminálu"), page);
    // Not bound to a key, so the choice is not stored with the parameters and starts unticked each
    // time the dialog is made. uploadFirmware() reads it directly.
    CB_InitDefaults = new QCheckBox(QStringLiteral("Inicializovat implicitní konfigurační hodnoty"), page);
    CB_InitDefaults->setObjectName(QStringLiteral("CB_InitDefaults"));
    left->addWidget(L_UploadFirmware);
    left->addWidget(CB_InitDefaults);
    L_MemoryAllocation = link("L_MemoryAllocation", QStringLiteral("Alokace paměti"), page);
    L_SetReaderNumber = link("L_SetReaderNumber", QStringLiteral("Nastavení čísla čtečky"), page);
    left->addWidget(L_MemoryAllocation);
    left->addWidget(L_SetReaderNumber);
    left->addStretch(1);
    // The widgets in this list are hidden for other types, unlike those of m_controlUnitOnly,
    // which are greyed.
    m_controlUnitMaintenance << L_MemoryAllocation << L_SetReaderNumber;

    // The relay panel of a control unit.
    auto *relays = new QGroupBox(QStringLiteral("Spínání relé"), page);
    P_Relays = relays;
    auto *grid = new QGridLayout(relays);
    // Makes a box that switches its relay when clicked. The relay number is carried in the object
    // name, where ChangeRelayStatus() reads it back, so the pattern CB_Rele_n is part of how the
    // panel works and not just a label.
    auto relayCheck = [&](int relay) {
        auto *box = new QCheckBox(QString::number(relay), relays);
        box->setObjectName(QStringLiteral("CB_Rele_%1").arg(relay));
        m_relayBoxes[relay] = box;
        connect(box, &QCheckBox::clicked, this, [this, box] {
            if (!m_loadingRelays)
                ChangeRelayStatus(box);
        });
        return box;
    };
    grid->addWidget(new QLabel(QStringLiteral("Relé čteček"), relays), 0, 0, 1, 2);
    // The remainder runs down the rows and the quotient picks the column: relay 8 sits in row 8 of
    // column 0, and relay 9 in row 1 of column 1. Relays 25 to 32 then fill the same rows of
    // column 2.
    for (int r = 1; r <= 16; ++r)
        grid->addWidget(relayCheck(r), 1 + (r - 1) % 8, (r - 1) / 8);
    grid->addWidget(new QLabel(QStringLiteral("Externí"), relays), 0, 2);
    for (int r = 25; r <= 32; ++r)
        grid->addWidget(relayCheck(r), 1 + (r - 25), 2);
    auto *statesTitle = new QHBoxLayout;
    statesTitle->addWidget(new QLabel(QStringLiteral("Stav interních relé"), relays));
    auto *refresh = new QToolButton(relays);
    refresh->setObjectName(QStringLiteral("SpeedButton1"));
    refresh->setText(QStringLiteral("↻"));
    refresh->setToolTip(QStringLiteral("Načíst stavy relé"));
    statesTitle->addWidget(refresh);
    grid->addLayout(statesTitle, 9, 0, 1, 3);
    // The order of appending is relied on elsewhere: stateBox() and readRelayStates() find relay
    // 17 + i of a group at group * 8 + i. Six groups of eight make the 48 boxes. The boxes of the
    // command group come from relayCheck(), so they are in m_relayBoxes as well.
    for (int group = 0; group < 6; ++group) {
        grid->addWidget(new QLabel(QString::fromUtf16(stateGroups[group]), relays), 10, group);
        for (int i = 0; i < 8; ++i) {
            QCheckBox *box = group == byCommandGroup ? relayCheck(17 + i) : new QCheckBox(QString::number(17 + i), relays);
            // Only the relays closed by command can be switched here.
            if (group != byCommandGroup)
                box->setEnabled(false);
            m_stateBoxes << box;
            grid->addWidget(box, 11 + i, group);
        }
    }
    connect(refresh, &QToolButton::clicked, this, &TMainWindow::readRelayStates);
    m_controlUnitMaintenance << relays;

    auto *row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addWidget(relays);
    column->addLayout(row);

    // The press arrives before the click, so the modifier keys are already recorded when
    // L_M_TerminalResetClick() asks which kind of reset is wanted.
    connect(L_M_TerminalReset, &TLinkLabel::mousePressed, this, &TMainWindow::L_M_TerminalResetMouseDown);
    connect(L_M_TerminalReset, &TLinkLabel::clicked, this, &TMainWindow::L_M_TerminalResetClick);
    connect(L_M_SetNetParams, &TLinkLabel::clicked, this, &TMainWindow::L_M_SetNetParamsClick);
    connect(L_ConnectionTest, &TLinkLabel::clicked, this, &TMainWindow::L_ConnectionTestClick);
    connect(L_UploadFirmware, &TLinkLabel::clicked, this, &TMainWindow::L_UploadFirmwareClick);
    connect(L_MemoryAllocation, &TLinkLabel::clicked, this, &TMainWindow::L_MemoryAllocationClick);
    connect(L_SetReaderNumber, &TLinkLabel::clicked, this, &TMainWindow::L_SetReaderNumberClick);
    return page;
}

// ---- parameters -----------------------------------------------------------------------------

void TMainWindow::loadParameters()
{
    // The grids and the masks have no binder key and are filled apart from the bound controls.
    // updateControls() comes last because it reads the check boxes that toControls() has just set.
    m_form.load(m_params);
    binder().toControls(m_form);
    gridsFromForm();
    showButtonMasks();
    updateControls();
}

// Shows the parts of m_form that the binder does not carry. formFromGrids() is the way back, and
// the two must agree on columns, row order and bit order.
void TMainWindow::gridsFromForm()
{
    for (int r = 0; r < relayCount; ++r)
        SG_RelayTimes->item(r, 2)->setText(m_form.relayTimes[static_cast<size_t>(r)]);
    for (int r = 0; r < doorCount; ++r)
        SG_DoorTimes->item(r, 1)->setText(m_form.doorTimes[static_cast<size_t>(r)]);
    // One row more than there are items, at least two.
    const int rows = std::max<int>(2, static_cast<int>(m_form.mappingRows.size()) + 1);
    // With nothing stored this gives max(2, 0 + 1) = 2 rows, with three stored rows it gives 4, so
    // at least one blank row is left at the end to type into.
    SG_EventRelayMapping->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < mappingColumns; ++c) {
            // Rows beyond the stored ones and cells beyond the end of a short row come out empty.
            // setItem() replaces the item that was there, so no text of an earlier load remains.
            const QStringList cells = r < m_form.mappingRows.size() ? m_form.mappingRows[r] : QStringList();
            SG_EventRelayMapping->setItem(r, c, new QTableWidgetItem(c < cells.size() ? cells[c] : QString()));
        }
    const QList<bool> checked = [&] {
        QList<bool> l;
        // The mask is kept signed and is cast before the shift, so that bit 31 is handled like the
        // rest and no copies of the sign bit come in. A mask of 5 ticks rows 0 and 2.
        for (int i = 0; i < 32; ++i)
            l << ((static_cast<std::uint32_t>(m_form.conditionalEventMask) >> i) & 1u);
        return l;
    }();
    for (int i = 0; i < 32; ++i)
        CLB_ConditionalEvents->item(i)->setCheckState(checked[i] ? Qt::Checked : Qt::Unchecked);
}

void TMainWindow::formFromGrids()
{
    auto cell = [](QTableWidget *grid, int r, int c) {
        // A cell without an item reads as empty text, so the grid need not be filled completely.
        const QTableWidgetItem *item = grid->item(r, c);
        return item ? item->text() : QString();
    };
    for (int r = 0; r < relayCount; ++r)
        m_form.relayTimes[static_cast<size_t>(r)] = cell(SG_RelayTimes, r, 2);
    for (int r = 0; r < doorCount; ++r)
        m_form.doorTimes[static_cast<size_t>(r)] = cell(SG_DoorTimes, r, 1);
    m_form.mappingRows.clear();
    // Blank rows are taken as well, so mappingRows ends up with as many entries as the grid has
    // rows, each with mappingColumns cells. The list was cleared first, otherwise a second storing
    // would append the rows again.
    for (int r = 0; r < SG_EventRelayMapping->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < mappingColumns; ++c)
            cells << cell(SG_EventRelayMapping, r, c);
        m_form.mappingRows << cells;
    }
    // Collected unsigned, because bit 31 does not fit the positive range of a signed int. Rows 0
    // and 2 ticked give 1 + 4 = 5; with row 31 ticked the final cast yields a negative number,
    // which gridsFromForm() casts back.
    std::uint32_t mask = 0;
    for (int i = 0; i < 32; ++i)
        if (CLB_ConditionalEvents->item(i)->checkState() == Qt::Checked)
            mask |= 1u << i;
    m_form.conditionalEventMask = static_cast<std::int32_t>(mask);
}

// Gathers the dialog into m_form and passes the resulting text to m_settings, so that
// m_settings.settings() holds what is on the screen when a terminal is opened next. The button
// masks are in m_form already. A failure while the controls are read leaves m_params and the
// settings as they were, and callers inside guarded() then stop before reaching the terminal.
QString TMainWindow::storeParameters()
{
    binder().fromControls(m_form);
    formFromGrids();
    m_params = m_form.store();
    const QString text = m_params.text();
    m_settings.setParams(text);
    return text;
}

// Works everything out anew from the type flags, the check boxes and the settings, and keeps no
// state of its own, so it may be called again whenever one of them changes. The page of relay and
// door times is left out, since the constructor settles it.
void TMainWindow::updateControls()
{
    PC_BasicType->setCurrentWidget(m_controlUnit ? TS_BasicControlUnit : TS_BasicTerminal);
    PC_ExtendedType->setCurrentWidget(m_controlUnit ? TS_ButtonMasks : TS_ButtonRelay);
    PageControl->setTabVisible(PageControl->indexOf(TS_Online), checkBox(O::Online)->isChecked());
    // The tick alone is not enough. The box may come ticked from the parameters of another type,
    // and then the conditional page stays hidden and the door page stays in view; of these two
    // pages exactly one is shown.
    const bool conditional = checkBox(O::UseConditionalEvents)->isChecked() && m_terminalType;
    PageControl->setTabVisible(PageControl->indexOf(TS_Conditional), conditional);
    PageControl->setTabVisible(PageControl->indexOf(TS_Door), !conditional);
    // Parameters of the other kind are greyed but stay in sight, whereas the maintenance controls
    // of a control unit vanish for other types.
    for (QWidget *w : m_terminalOnly)
        w->setEnabled(m_terminalType);
    for (QWidget *w : m_controlUnitOnly)
        w->setEnabled(m_controlUnit);
    for (QWidget *w : m_controlUnitMaintenance)
        w->setVisible(m_controlUnit);
    // Maintenance talks to the terminal: only for users allowed to.
    const bool service = m_settings.settings().ServiceCommands;
    PageControl->setTabVisible(PageControl->indexOf(TS_Maintenance), service);
    // The online page itself stays available to users without service rights; they lose just the
    // link that writes to the terminal.
    L_SetOnlinenetParams->setVisible(service);
}

void TMainWindow::showButtonMasks()
{
    // Cast to unsigned first, so that a mask with its top bit set is passed as a plain set of 32
    // bits and not as a negative number.
    L_Button1RelayMask->setText(BitsToNumberList(static_cast<quint32>(m_form.button1Mask), QStringLiteral(", ")));
    L_Button2RelayMask->setText(BitsToNumberList(static_cast<quint32>(m_form.button2Mask), QStringLiteral(", ")));
}

// The reference leads straight to a mask in m_form, so accepting the dialog changes it there, and
// the settings follow with the next storeParameters(). Cancelling leaves both the mask and its
// label as they were.
void TMainWindow::editButtonMask(std::int32_t &mask)
{
    TForm_SpinaniRele dialog(this);
    dialog.SetRelayMask(mask);
    if (dialog.exec() != QDialog::Accepted)
        return;
    mask = dialog.GetRelayMask();
    showButtonMasks();
}

void TMainWindow::L_Button1RelayMaskTitleClick() { editButtonMask(m_form.button1Mask); }
void TMainWindow::L_Button2RelayMaskTitleClick() { editButtonMask(m_form.button2Mask); }

// Appends one row below the last and gives each cell its item, so the new row is made up like
// those of gridsFromForm().
void TMainWindow::addMappingRow()
{
    const int row = SG_EventRelayMapping->rowCount();
    SG_EventRelayMapping->insertRow(row);
    for (int c = 0; c < mappingColumns; ++c)
        SG_EventRelayMapping->setItem(row, c, new QTableWidgetItem);
}

bool TMainWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Down in the last row, or Tab in its last cell, adds an empty row.
    if (watched == SG_EventRelayMapping && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Taken before a row is added, so last + 1 below is the index of the new row. With two
        // rows and the cursor in row 1, last is 1 and the cursor goes to row 2.
        const int last = SG_EventRelayMapping->rowCount() - 1;
        const int row = SG_EventRelayMapping->currentRow();
        const int column = SG_EventRelayMapping->currentColumn();
        if (row == last && key->key() == Qt::Key_Down) {
            addMappingRow();
            SG_EventRelayMapping->setCurrentCell(last + 1, column);
            // The key is consumed because the cursor has been moved here; passed on, it would be
            // handled a second time by the table.
            return true;
        }
        // Not consumed, unlike Down: the row exists by the time the table handles Tab, and its own
        // navigation then steps from the last cell into the first cell of the new row.
        if (row == last && column == mappingColumns - 1 && key->key() == Qt::Key_Tab)
            addMappingRow();
    }
    return TParameterDialog::eventFilter(watched, event);
}

// ---- maintenance ----------------------------------------------------------------------------

void TMainWindow::L_M_TerminalResetMouseDown(Qt::KeyboardModifiers modifiers)
{
    // Shift, Alt and Ctrl must be held together at the press; two of them are not enough, while
    // other modifiers are masked out and make no difference. Each press sets the flag afresh, to
    // true or to false.
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier;
    m_initialiseMemory = (modifiers & all) == all;
}

void TMainWindow::L_M_TerminalResetClick()
{
    guarded([this] {
        storeParameters();
        // Copied because the member is cleared further down, before the terminal is addressed; the
        // question and the command must both go by the same value.
        const bool initialise = m_initialiseMemory;
        const bool confirmed =
            initialise ? WarnQuestMsg(QStringLiteral("Všechna data v terminálu budou smazána.|Opravdu si přejete provést "
                                                     "reset terminálu s inicializaí SDRAM?"),
                                      false)
                       : QuestMsg(QStringLiteral("Opravdu si přejete provést reset terminálu?"), true);
        if (!confirmed)
            return;
        m_initialiseMemory = false;
        {
            // The inner block ends the wait cursor before the message box opens. The other
            // maintenance operations that work beside the windows use the same block.
            ScopedWaitCursor wait;
            withOpenTerminalAside(m_settings.settings(),
                             [&](TOrvelAPI &, TOrvelMaintenance &m) { m.ResetTerminal(initialise); });
        }
        InfoMsg(QStringLiteral("Reset terminálu proběhl v pořádku."));
    });
}

namespace {

// An address field: refused with the field's sentence when it is no address
// or all zero.
std::array<std::uint8_t, 4> addressOf(const QString &key, const QString &text, const QString &failure,
                                      const QString &zeroFailure)
{
    try {
        const std::array<std::uint8_t, 4> address = parseNetworkAddress(text);
        if (isZeroAddress(address))
            throw TGException(zeroFailure);
        return address;
    } catch (const std::exception &e) {
        throw ParameterFieldError(key, withCause(failure, e));
    }
}

} // namespace

void TMainWindow::L_M_SetNetParamsClick()
{
    guarded([this] {
        storeParameters();
        if (!QuestMsg(QStringLiteral("Opravdu si přejete nastavit síťové parametry terminálu?"), false))
            return;
        // All four values are checked before the terminal is opened, so a faulty field means that
        // nothing is sent. They are collected here also because the work runs in another thread,
        // where widgets must not be touched; it gets plain values.
        kvorix::orvel::TOrvelNetworkSettings wanted;
        wanted.ipAddress = addressOf(O::MaintenanceIp, edit(O::MaintenanceIp)->text(),
                                     QStringLiteral("Chybně zadaná IP adresa!"),
                                     QStringLiteral("IP adresu nelze nastavit na nulovou hodnotu!"));
        try {
            wanted.udpPort = parseNetworkPort(edit(O::MaintenancePort)->text());
        } catch (const std::exception &e) {
            throw ParameterFieldError(O::MaintenancePort, withCause(QStringLiteral("Chybně zadan UDP port!"), e));
        }
        wanted.mask = addressOf(O::MaintenanceNetmask, edit(O::MaintenanceNetmask)->text(),
                                QStringLiteral("Chybně zadaná síťová maska!"),
                                QStringLiteral("Síťovaou masku nelze nastavit na nulovou hodnotu!"));
        wanted.gateway = addressOf(O::MaintenanceGateway, edit(O::MaintenanceGateway)->text(),
                                   QStringLiteral("Chybně zadaná brána!"),
                                   QStringLiteral("Bránu nelze nastavit na nulovou hodnotu!"));
        {
            ScopedWaitCursor wait;
            withOpenTerminalAside(m_settings.settings(), [&](TOrvelAPI &api, TOrvelMaintenance &m) {
                // The settings are written as one block, so they are read first and just four
                // fields are replaced. Without the reading, the other fields, such as the address
                // and port of the online server, would go out as default values.
                kvorix::orvel::TOrvelNetworkSettings current = api.ReadNetworkSettings();
                current.ipAddress = wanted.ipAddress;
                current.udpPort = wanted.udpPort;
                current.mask = wanted.mask;
                current.gateway = wanted.gateway;
                m.WriteNetworkSettings(networkBlockOf(current));
            });
        }
        InfoMsg(QStringLiteral("Nastavení síťových parametrů terminálu proběhlo v pořádku."));
    });
}

void TMainWindow::L_SetOnlinenetParamsClick()
{
    guarded([this] {
        storeParameters();
        if (!QuestMsg(QStringLiteral("Opravdu si přejete nastavit síťové parametry on-line serveru?"), false))
            return;
        const std::array<std::uint8_t, 4> server =
            addressOf(O::OnlineServerIp, edit(O::OnlineServerIp)->text(),
                      QStringLiteral("Chybně zadaná IP adresa on-line serveru!"),
                      QStringLiteral("IP adresu on-line serveru nelze nastavit na nulovou hodnotu!"));
        int port = 0;
        try {
            const QString text = edit(O::OnlineUdpPort)->text().trimmed();
            // Zero is picked out first to get a sentence of its own. Text that is no integer
            // yields -1 here, passes this test and is left to parseNetworkPort().
            if (integerOr(text, -1) == 0)
                throw TGException(QStringLiteral("UDP port on-line serveru nelze nastavit na nulovou hodnotu!"));
            port = parseNetworkPort(text);
        } catch (const std::exception &e) {
            throw ParameterFieldError(O::OnlineUdpPort,
                                      withCause(QStringLiteral("Chybně zadaný UDP port on-line serveru!"), e));
        }
        {
            ScopedWaitCursor wait;
            withOpenTerminalAside(m_settings.settings(), [&](TOrvelAPI &api, TOrvelMaintenance &m) {
                // The counterpart of L_M_SetNetParamsClick(): here the server's address and port
                // are replaced, while the terminal's own address, port, mask and gateway go back
                // as they were read.
                kvorix::orvel::TOrvelNetworkSettings current = api.ReadNetworkSettings();
                current.onlineServerIP = server;
                current.onlineServerPort = port;
                m.WriteNetworkSettings(networkBlockOf(current));
            });
        }
        InfoMsg(QStringLiteral("Nastavení síťových parametrů on-line serveru proběhlo v pořádku."));
    });
}

void TMainWindow::L_ConnectionTestClick()
{
    guarded([this] {
        storeParameters();
        int delay = 0;
        try {
            delay = parseInteger(edit(O::MaintenanceTestDelay)->text());
            // Zero is accepted and means no pause between the tests. A negative value has to be
            // stopped here, since QDeadlineTimer takes -1 as a time that does not expire, and the
            // waiting loop below would not end.
            if (delay < 0)
                throw EConvertError(QStringLiteral("Prodleva nesmí být záporná."));
        } catch (const std::exception &e) {
            throw ParameterFieldError(O::MaintenanceTestDelay,
                                      withCause(QStringLiteral("Chybně zadaná prodleva opakovaného testu spojení!"), e));
        }
        TSplashWindow splash(this, QStringLiteral("Test spojení..."), true, true, true);
        splash.show();
        // The terminal is opened once for the whole series and in this thread, because the loop
        // works with the splash window. Just the single test is moved to another thread, further
        // down.
        withOpenTerminal(m_settings.settings(), [&](TOrvelAPI &, TOrvelMaintenance &m) {
            runConnectionTests(
                splash,
                [&] {
                    // The window keeps answering while the delay runs.
                    QDeadlineTimer until(delay);
                    while (!until.hasExpired()) {
                        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
                        // Sleeping in pieces of at most 20 ms lets the loop return to the events
                        // often, and the last piece is cut to what remains: with 5 ms left it
                        // sleeps 5. remainingTime() is 0 after the expiry, so the value does not
                        // turn negative.
                        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(20, until.remainingTime())));
                    }
                },
                // The window is painted while the terminal is waited for; a
                // Storno pressed then is seen after the test, as the loop does.
                [&] { runBesideWindows([&] { m.TestConnection(); }, true); });
        });
    });
}

void TMainWindow::L_UploadFirmwareClick()
{
    // Stored in a guarded step of its own, so that a faulty field stops the operation before the
    // user is asked for a file. The questions that follow need no terminal.
    if (!guarded([this] { storeParameters(); }))
        return;
    const QString fileName = QFileDialog::getOpenFileName(this);
    if (fileName.isEmpty())
        return;
    if (!QuestMsg(QStringLiteral("Opravdu si přejete nahrát do terminálu firmware ze souboru: %1 ?").arg(fileName), false))
        return;
    uploadFirmware(fileName);
}

void TMainWindow::uploadFirmware(const QString &fileName)
{
    guarded([&] {
        // Stored here too, so the upload uses the values on the screen even when it is not started
        // through L_UploadFirmwareClick().
        storeParameters();
        QByteArray bytes;
        try {
            // A failure to read is wrapped with the file name, and this happens before the
            // progress window or the terminal comes into play.
            bytes = readUserFile(fileName);
        } catch (const TGException &e) {
            throw TGException(QStringLiteral("Soubor \"%1\" nelze otevřít!\r%2").arg(fileName, e.message()));
        }
        // Every record is checked before the first goes out.
        const QList<FirmwareRecord> records = parseFirmwareHex(firmwareLines(bytes), CB_InitDefaults->isChecked());
        auto progress = TProgressObject::CreateProgressBar(QStringLiteral("Upload firmware..."), false, true, true);
        progress->SetDetailLabelCaption(QStringLiteral("Upload firmware..."));
        progress->SetMaxValue(static_cast<long>(records.size()));
        progress->Show();
        // Runs in this thread because the progress window is stepped between the records. All of
        // them go out over one opened terminal, in the order of the list.
        withOpenTerminal(m_settings.settings(), [&](TOrvelAPI &, TOrvelMaintenance &m) {
            for (const FirmwareRecord &r : records) {
                progress->Step(1);
                try {
                    m.WriteHexRecord(r.addressBank, r.address, r.startProgramming, r.data);
                } catch (TGException &e) {
                    // The caught object itself is changed and thrown on, so its class is kept for
                    // the handlers further out. The number shown is the line noted in the record,
                    // not the position in the list. The loop ends at this record; those before it
                    // have already been sent.
                    e.setMessage(QStringLiteral("Chyba pří dekódování řádku č. %1 !\r").arg(r.line) + e.message());
                    throw;
                }
            }
        });
        progress->Hide();
        InfoMsg(QStringLiteral("Nahrání firmware do terminálu proběhlo úspěšně."));
    });
}

void TMainWindow::L_MemoryAllocationClick()
{
    guarded([this] {
        storeParameters();
        // Held by a pointer because the cursor has to end in the middle of the work: it covers
        // opening and reading and is released before the form asks the user.
        std::unique_ptr<ScopedWaitCursor> wait = std::make_unique<ScopedWaitCursor>();
        withOpenTerminal(m_settings.settings(), [&](TOrvelAPI &api, TOrvelMaintenance &m) {
            const kvorix::orvel::TControlUnitFunctionInfo info = api.ReadControlUnitFunctionInfo();
            wait.reset();
            // The form is shown while the terminal is open, so the values read and the values
            // written belong to one session, which lasts as long as the user takes. A window
            // cannot be shown from another thread, hence withOpenTerminal() and not its threaded
            // form.
            TAllocMemForm form(this);
            MemoryAllocation allocation;
            // The entries do not follow the order of the form: time plans are at index 44, cards
            // at 45 and events at 46.
            allocation.cards = info[45];
            allocation.timePlans = info[44];
            allocation.events = info[46];
            form.setAllocation(allocation);
            // Cancelling leaves just this function object; withOpenTerminal() then closes the
            // terminal as usual, and nothing is written.
            if (form.exec() != QDialog::Accepted)
                return;
            // Reading the fields again is expected to succeed, since okClick() accepts the form
            // after the same check has passed.
            allocation = form.allocation();
            ScopedWaitCursor busy;
            m.AllocateMemory(allocation.cards, allocation.timePlans, allocation.events);
            InfoMsg(QStringLiteral("Alokace paměti proběhla v pořádku."));
        });
    });
}

void TMainWindow::L_SetReaderNumberClick()
{
    guarded([this] {
        storeParameters();
        int version = 0;
        {
            // The version is fetched in a session of its own that is closed before the user is
            // asked for a number, so no terminal is kept open behind the input box. The change
            // itself opens a second one.
            ScopedWaitCursor wait;
            withOpenTerminalAside(m_settings.settings(), [&](TOrvelAPI &api, TOrvelMaintenance &) { version = api.firmwareVersion(); });
        }
        // Version 4 is refused with its number in the message, version 5 goes on. The test comes
        // before the input, so nobody types a number that cannot be used.
        if (version < 5) {
            throw TGException(QStringLiteral("Funkce změny čísla čtečky je podporována od verze firmware 5!\r"
                                             "Aktuální verze firmware je %1!")
                                  .arg(version));
        }
        QString text;
        // Cancelling the input ends the operation without a message and without a change.
        if (!Input(this, QStringLiteral("Změna čísla čtěčky"), QStringLiteral("Nové číslo čtečky"), 0, text))
            return;
        int number = 0;
        try {
            number = parseInteger(text.trimmed());
            // Thrown inside the try, so a number out of range such as 0 or 256 gets the same
            // leading sentence as text that is no number, with its own cause joined.
            if (number < 1 || number > 255)
                throw EConvertError(QStringLiteral("Číslo čtečky musí ležet v rozsahu 1 - 255!"));
        } catch (const std::exception &e) {
            throw TGException(withCause(QStringLiteral("Chybně zadáno číslo čtečky!"), e));
        }
        TOrvelMaintenance::ReaderAnswer answer;
        {
            ScopedWaitCursor wait;
            withOpenTerminalAside(m_settings.settings(), [&](TOrvelAPI &, TOrvelMaintenance &m) {
                // The answer of this first call supplies the old number and the version for the
                // message. The call with 0 follows in the same session and its answer is dropped;
                // assigning it would lose the values shown to the user.
                answer = m.SetReaderNumber(number);
                m.SetReaderNumber(0);
            });
        }
        InfoMsg(QStringLiteral("Číslo čtečky bylo změněno z %1 na %2.|Verze firmware čtečky: %3 .")
                    .arg(answer.oldNumber)
                    .arg(number)
                    .arg(answer.version));
    });
}

void TMainWindow::readRelayStates()
{
    guarded([this] {
        storeParameters();
        TSplashWindow splash(this, QStringLiteral("načtení stavů relé..."), false, false, true);
        splash.show();
        splash.nextIteration(false);
        // Filled by the work in the other thread and read after that work has returned. If the
        // terminal fails, guarded() is left before the boxes are touched, and they keep their
        // former state.
        RelayStates states{};
        withOpenTerminalAside(m_settings.settings(),
                         [&](TOrvelAPI &, TOrvelMaintenance &m) { states = m.ReadInternalRelayStates(); });
        // Filling the boxes must not count as switching: while the flag is set, the click handler
        // of the relay boxes sends no command.
        m_loadingRelays = true;
        // State i belongs to box i, eight to a group, and anything but 0 counts as closed: index
        // 40 is relay 17 of group 5, index 47 its relay 24.
        for (int i = 0; i < 48; ++i)
            m_stateBoxes[i]->setChecked(states[static_cast<size_t>(i)] != 0);
        m_loadingRelays = false;
    });
}

void TMainWindow::ChangeRelayStatus(QCheckBox *box)
{
    // The part after the second underscore is the relay number: "CB_Rele_17" splits into "CB",
    // "Rele" and "17".
    const int relay = box->objectName().section(u'_', 2, 2).toInt();
    // The box has already changed over when clicked arrives, so its state now is the one wanted
    // for the relay.
    const bool closed = box->isChecked();
    const bool done = guarded([&] {
        storeParameters();
        ScopedWaitCursor wait;
        withOpenTerminalAside(m_settings.settings(),
                         [&](TOrvelAPI &, TOrvelMaintenance &m) { m.SetRelayState(relay, closed); });
    });
    // After a successful command the states are read back, so the panel shows what the terminal
    // reports and not just what was clicked. The reading covers relays 17 to 24; the boxes of the
    // other relays keep the state the user gave them.
    if (done)
        readRelayStates();
}

void TMainWindow::PageControlChange()
{
    // isVisible() keeps the terminal from being contacted by a change of page before the dialog is
    // shown. Later on, each change to the maintenance page of a control unit reads the states
    // anew.
    if (m_controlUnit && PageControl->currentWidget() == TS_Maintenance && isVisible())
        readRelayStates();
}

} // namespace kvorix::editors::orvel
