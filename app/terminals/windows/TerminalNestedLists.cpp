/*
 * Runs two lists nested in the terminal form, each over its own query filtered by the terminal's
 * code. In both, GetDefaultDataSet builds the query and hangs display texts and change rules on
 * its fields after an open, and initializeForm adapts the base class's grid, actions and layout.
 * In the closures list the day boxes mirror the DenVTydnu mask: loadDays fills them on scroll, a
 * click writes them back through computeDays, and DataSetBeforePost checks the row. The default
 * times are edited in the grid, their relays in a dialog that posts at once.
 */
#include "TerminalNestedLists.h"

#include "GMessags.h"
#include "StandardIcons.h"
#include "TAbstractAppWindow.h"
#include "GTranslate.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDateTime.h"
#include "TFieldBinder.h"
#include "TForm_SpinaniRele.h"
#include "TerminalFormControls.h"
#include "TerminalMaskTexts.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A time of day shown "h:nn".
QString timeText(const TField &field)
{
    // A null time shows as an empty cell, so it cannot be mistaken for midnight, which shows as
    // 0:00.
    if (field.isNull())
        return {};
    const QTime t = field.asQDateTime().time();
    // Only the minutes are padded to two digits: five past seven gives 7:05, not 07:05.
    return QStringLiteral("%1:%2").arg(t.hour()).arg(t.minute(), 2, 10, QLatin1Char('0'));
}

void hideActions(std::initializer_list<QAction *> actions)
{
    for (QAction *a : actions) {
        a->setEnabled(false);
        a->setVisible(false);
    }
}

// The master terminal's code for a new row.
QVariant masterCode(TDataSet *master)
{
    // Without a master, or with a closed one, the answer is an invalid QVariant and no field is
    // looked up.
    return master && master->active() ? master->fieldByName(QStringLiteral("Kod")).value() : QVariant();
}

} // namespace

void registerTerminalNestedLists()
{
    // The initializer of a function-local static runs once, so later calls of this function
    // register nothing again.
    static const bool registered = [] {
        registerFormClass<TCSBI_SpinaniRele>();
        registerFormClass<TCSBI_ImplicitniCasyOperaci>();
        return true;
    }();
    Q_UNUSED(registered);
}

// ---------------------------------------------------------------------------
// Permanent relay closures

TCSBI_SpinaniRele::TCSBI_SpinaniRele(QWidget *owner, TGConfigurationContainer *settings, const QString &id,
                                     const TFormData &data)
    : TAbstractNestedBrowser(owner, settings, id, data)
{
    setWindowTitle(gtr("Spínání relé"));
}

// Defined here because the unique_ptr members need complete types to delete, and the header only
// declares TFieldBinder. m_binder is declared after m_query, so it is destroyed before the data
// set it was built on.
TCSBI_SpinaniRele::~TCSBI_SpinaniRele() = default;

TDataSet *TCSBI_SpinaniRele::GetDefaultDataSet()
{
    // The form keeps ownership; the caller gets a plain pointer that is valid as long as m_query
    // holds this data set.
    m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
    m_query->setObjectName(QStringLiteral("ADOQuery"));
    m_query->setSQLLines({QStringLiteral("SELECT *"), QStringLiteral("FROM SpinaniRele"),
                          QStringLiteral("WHERE (Terminal = :Kod) "),
                          QStringLiteral("ORDER BY MaskaRele, DenVTydnu, CasOd")});
    m_query->addCalculatedField(QStringLiteral("DnyVTydnuCalc"), TFieldType::String, 30)
        .setDisplayLabel(gtr("Dny v týdnu"));
    // The weekday text is worked out from the DenVTydnu mask of the same row, so it needs no
    // column in the table.
    m_query->onCalcFields = [](TDataSet &d) {
        d.fieldByName(QStringLiteral("DnyVTydnuCalc"))
            .setValue(weekDayText(d.fieldByName(QStringLiteral("DenVTydnu")).asInteger()));
    };
    // Fields are set up after the open, when the columns of SELECT * are known. The five listed
    // here become required, which is why DataSetNewRecord gives a new row starting values.
    m_query->afterOpen = [](TDataSet &d) {
        const std::pair<const char *, const char *> labels[] = {{"Terminal", "Terminál"},
                                                                {"MaskaRele", "Maska relé"},
                                                                {"DenVTydnu", "Dny v týdnu (kód)"},
                                                                {"CasOd", "Čas od"},
                                                                {"CasDo", "Čas do"}};
        for (const auto &[field, label] : labels)
            if (TField *f = d.findField(QLatin1String(field))) {
                f->setDisplayLabel(gtr(label));
                f->setRequired(true);
            }
        TField &mask = d.fieldByName(QStringLiteral("MaskaRele"));
        mask.onGetText = [](const TField &f, bool) { return closureRelayText(f.asInteger()); };
        // No relay is stored as no mask at all.
        mask.onChange = [](TField &f) {
            if (!f.isNull() && f.asInteger() == 0)
                f.clear();
        };
        for (const char *name : {"CasOd", "CasDo"})
            d.fieldByName(QLatin1String(name)).onGetText = [](const TField &f, bool) { return timeText(f); };
    };
    return m_query.get();
}

void TCSBI_SpinaniRele::initializeForm()
{
    // The base goes first: the lines below use its grid, actions, nested tool bar and box layout,
    // and the binder needs m_query to exist.
    TAbstractNestedBrowser::initializeForm();
    hideActions({A_NewRecordFromCopy, A_EditRecord, A_QuickSearch, A_ColumnsSetting, A_Reports, A_Exports,
                 A_FilterSetting});
    A_NewRecord->setEnabled(TBrowserServices::instance().tableInsertRight(QStringLiteral("SpinaniRele")));
    toolBarNested()->hide();

    TGridLayout &layout = grid()->gridLayout();
    layout.columns.clear();
    // The weekday column shows the calculated text instead of the DenVTydnu number. All four
    // columns are read-only, as the row is edited in the panel below.
    const TGridColumn columns[] = {{"MaskaRele", "Maska relé", 109},
                                   {"DnyVTydnuCalc", "Dny v týdnu", 131},
                                   {"CasOd", "Čas od", 60},
                                   {"CasDo", "Čas do", 67}};
    for (const TGridColumn &c : columns) {
        auto column = std::make_unique<TExtendedColumn>();
        column->fieldName = QLatin1String(c.field);
        column->titleCaption = gtr(c.title);
        column->width = c.width;
        column->readOnly = true;
        layout.columns.push_back(std::move(column));
    }
    layout.customized = true;
    layout.titleFont.bold = true;
    grid()->applyLayout();

    // The panel that edits the current row.
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("P_Editace"));
    // This local hides the grid() method, just as the layout variable above hides layout();
    // further down they are therefore reached as this->grid() and QWidget::layout().
    auto *grid = new QGridLayout(panel);
    m_binder = std::make_unique<TFieldBinder>(m_query.get());
    // Creates a time editor in the panel and binds it to its field, so the two times need no
    // loading or storing code like that of the day boxes.
    auto timeEdit = [&](const char *name, const char *field) {
        auto *e = new QDateTimeEdit(panel);
        e->setObjectName(QLatin1String(name));
        e->setDisplayFormat(QStringLiteral("H:mm"));
        e->setMaximumWidth(90);
        m_binder->bind(e, QLatin1String(field));
        return e;
    };
    E_CasOd = timeEdit("E_CasOd", "CasOd");
    E_CasDo = timeEdit("E_CasDo", "CasDo");
    grid->addWidget(makeLabel(gtr("Čas od"), panel), 0, 0);
    grid->addWidget(E_CasOd, 0, 1);
    grid->addWidget(makeLabel(gtr("Čas do"), panel), 0, 2);
    grid->addWidget(E_CasDo, 0, 3);
    A_MaskaRele = new QAction(gtr("Maska relé"), this);
    A_MaskaRele->setObjectName(QStringLiteral("A_MaskaRele"));
    connect(A_MaskaRele, &QAction::triggered, this, [this] { runGuarded([this] { EditRelayMask(); }); });
    // The link leads nowhere: its href only makes QLabel emit linkActivated, which triggers the
    // action.
    auto *link = makeLabel(QStringLiteral("<a href=\"#\" style=\"color: black\">%1</a>").arg(gtr("Maska relé")), panel,
                           true);
    link->setObjectName(QStringLiteral("Label6"));
    link->setCursor(Qt::PointingHandCursor);
    connect(link, &QLabel::linkActivated, A_MaskaRele, &QAction::trigger);
    L_MaskaRele = makeLabel(QString(), panel);
    L_MaskaRele->setObjectName(QStringLiteral("L_MaskaReleHodnota"));
    // All the relays wrap instead of widening the form.
    L_MaskaRele->setWordWrap(true);
    grid->addWidget(link, 1, 0);
    grid->addWidget(L_MaskaRele, 1, 1, 1, 3);
    grid->addWidget(makeLabel(gtr("Přístup pro jednotlivé dny"), panel, true), 2, 0, 1, 4);
    auto *days = new QHBoxLayout;
    // The position in these arrays is the day number handed to weekDayChecked and weekDayMask: 0
    // is Monday (Po) and 6 is Sunday (Ne). Changing the order would attach the stored days to the
    // wrong boxes.
    const char *const names[7] = {"CB_Po", "CB_Ut", "CB_St", "CB_Ct", "CB_Pa", "CB_So", "CB_Ne"};
    const char *const texts[7] = {"Po", "Út", "St", "Čt", "Pá", "So", "Ne"};
    for (int i = 0; i < 7; ++i) {
        auto *box = new QCheckBox(gtr(texts[i]), panel);
        box->setObjectName(QLatin1String(names[i]));
        // clicked comes from the user's action, while toggled would also fire on the setChecked
        // calls in loadDays and turn mere scrolling into an edit.
        connect(box, &QCheckBox::clicked, this, [this] { runGuarded([this] { dayClicked(); }); });
        days->addWidget(box);
        dayBoxes[size_t(i)] = box;
    }
    days->addStretch(1);
    grid->addLayout(days, 3, 0, 1, 4);
    grid->setColumnStretch(4, 1);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarSpinani"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    bar->addActions({A_NewRecord, A_DeleteRecord});
    bar->addSeparator();
    A_PostCurrentRecord->setText(gtr("Z&apsat změny"));
    A_CancelCurrentRecord->setText(gtr("&Obnovit původní hodnoty"));
    bar->addActions({A_PostCurrentRecord, A_CancelCurrentRecord});
    bar->addSeparator();
    A_Refresh->setText(gtr("O&bnovit obsah seznamu"));
    A_Refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    bar->addAction(A_Refresh);
    bar->addSeparator();
    A_OrderSetting->setText(gtr("Na&stavení řazení..."));
    A_OrderSetting->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    if (A_OrderSetting->icon().isNull())
        A_OrderSetting->setIcon(standardIconOnDemand(style(), QStyle::SP_FileDialogDetailedView));
    bar->addAction(A_OrderSetting);
    // The cast counts on the base class having given the window a vertical box layout. The panel
    // and the tool bar go right under the grid: with the grid at position 1, the panel takes 2 and
    // the bar 3.
    auto *box = static_cast<QVBoxLayout *>(QWidget::layout());
    const int at = box->indexOf(this->grid());
    box->insertWidget(at + 1, panel);
    box->insertWidget(at + 2, bar);
    // Scrolling refreshes the relay text through loadDays; this covers a change within the current
    // row, such as a mask just accepted in the relay dialog.
    connect(m_query.get(), &TDataSet::fieldChanged, this, [this] {
        L_MaskaRele->setText(m_query->active() && !m_query->isEmpty()
                                 ? closureRelayText(m_query->fieldByName(QStringLiteral("MaskaRele")).asInteger())
                                 : QString());
    });
    // A scroll that came before the boxes existed was ignored by loadDays, so the panel is filled
    // for the current row now.
    DataSetAfterScroll();
}

void TCSBI_SpinaniRele::NewRecord()
{
    // A row still being edited is posted before the new one is appended.
    PostIfEditing();
    m_query->append();
}

// Fills the required fields of a new closure except MaskaRele. That one stays unset, so the user
// has to choose relays before DataSetBeforePost lets the row through.
void TCSBI_SpinaniRele::DataSetNewRecord()
{
    TAbstractNestedBrowser::DataSetNewRecord();
    m_query->fieldByName(QStringLiteral("Terminal")).setValue(masterCode(m_query->masterDataSet()));
    // Zero stands for no day ticked; computeDays replaces it with the state of the boxes on a
    // click and again before the post.
    m_query->fieldByName(QStringLiteral("DenVTydnu")).setValue(0);
    // Times of day are stored on the day zero of the date-time numbers.
    m_query->fieldByName(QStringLiteral("CasOd")).setValue(dateTimeToQDateTime(0));
    m_query->fieldByName(QStringLiteral("CasDo")).setValue(dateTimeToQDateTime(0));
}

void TCSBI_SpinaniRele::DataSetAfterScroll()
{
    TAbstractNestedBrowser::DataSetAfterScroll();
    loadDays();
}

void TCSBI_SpinaniRele::loadDays()
{
    // A scroll can arrive before initializeForm has built the panel. L_MaskaRele is created before
    // the boxes, so testing the first box covers the label too.
    if (!dayBoxes[0] || !m_query)
        return;
    // While the flag is set, dayClicked ignores the boxes. The guard object lowers it on leaving
    // the function, even when a field lookup throws.
    m_loadingDays = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{m_loadingDays};
    const bool has = m_query->active() && !m_query->isEmpty();
    // Without a current row the mask counts as 0, which unticks all seven boxes instead of leaving
    // the previous row's days on show.
    const int mask = has ? m_query->fieldByName(QStringLiteral("DenVTydnu")).asInteger() : 0;
    for (int day = 0; day < 7; ++day)
        dayBoxes[size_t(day)]->setChecked(weekDayChecked(mask, day));
    L_MaskaRele->setText(has ? closureRelayText(m_query->fieldByName(QStringLiteral("MaskaRele")).asInteger())
                             : QString());
}

// Gathers the seven boxes into one mask and writes it to the row. It does not start an edit
// itself, so callers must have the data set in a state that accepts writes.
void TCSBI_SpinaniRele::computeDays()
{
    std::array<bool, 7> days{};
    for (int day = 0; day < 7; ++day)
        days[size_t(day)] = dayBoxes[size_t(day)]->isChecked();
    m_query->fieldByName(QStringLiteral("DenVTydnu")).setValue(weekDayMask(days));
}

void TCSBI_SpinaniRele::dayClicked()
{
    if (m_loadingDays || !m_query->active())
        return;
    // A click on a row that is only being viewed starts its edit first; with an edit or insert
    // already under way the mask is written directly. An empty list has no row to edit.
    if (m_query->state() == TDataSetState::Browse) {
        if (m_query->isEmpty())
            return;
        m_query->edit();
    }
    computeDays();
}

void TCSBI_SpinaniRele::DataSetBeforePost()
{
    // The boxes have the last word on the days: whatever DenVTydnu holds is overwritten here, also
    // for a new row on which no box was clicked.
    computeDays();
    // A closure switches at least one relay; without one it would fail on the
    // required column with no word of why.
    if (m_query->fieldByName(QStringLiteral("MaskaRele")).isNull())
        throw TGException(gtr("Spínání relé nemá vybrané žádné relé.|Vyberte relé v masce relé, nebo změny "
                              "záznamu zrušte."));
    // Within one day: a closure that ends before it starts would never switch.
    const TDateTime from = m_query->fieldByName(QStringLiteral("CasOd")).asDateTime();
    const TDateTime to = m_query->fieldByName(QStringLiteral("CasDo")).asDateTime();
    // Equal times pass, so 8:00 to 8:00 is accepted. 22:00 to 6:00 is refused, because both times
    // lie on the same day zero and 6:00 is the smaller value. The comparison takes in the date
    // part, so it holds only while both fields keep that common day.
    if (to < from)
        throw TGException(gtr("Spínání relé končí dříve, než začíná.|„Čas do“ musí být stejný nebo pozdější než "
                              "„Čas od“; spínání přes půlnoc zadejte jako dva záznamy."));
    // The base step comes last, so it is not reached when one of the checks above throws.
    TAbstractNestedBrowser::DataSetBeforePost();
}

void TCSBI_SpinaniRele::EditRelayMask()
{
    // An empty list is let through when a row is being inserted, so that a first closure can get
    // its relays before it is posted.
    if (!m_query->active() || (m_query->isEmpty() && !m_query->isEditing()))
        return;
    TForm_SpinaniRele dialog(this);
    dialog.SetRelayMask(m_query->fieldByName(QStringLiteral("MaskaRele")).asInteger());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The edit begins only after the dialog is accepted, so cancelling leaves the row untouched.
    // The new mask is not posted here; it waits with the times and days for the user to save the
    // record.
    if (!m_query->isEditing())
        m_query->edit();
    m_query->fieldByName(QStringLiteral("MaskaRele")).setValue(dialog.GetRelayMask());
}

// ---------------------------------------------------------------------------
// Default operation times

TCSBI_ImplicitniCasyOperaci::TCSBI_ImplicitniCasyOperaci(QWidget *owner, TGConfigurationContainer *settings,
                                                         const QString &id, const TFormData &data)
    : TAbstractNestedBrowser(owner, settings, id, data)
{
    setWindowTitle(QString());
}

TCSBI_ImplicitniCasyOperaci::~TCSBI_ImplicitniCasyOperaci() = default;

TDataSet *TCSBI_ImplicitniCasyOperaci::GetDefaultDataSet()
{
    m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
    m_query->setObjectName(QStringLiteral("ADOQuery"));
    m_query->setSQLLines(
        {QStringLiteral("select CasNastaveniOperace.*, PovolenaOperaceTerminalu.KodOperaceVTerminalu, "
                        "OperaceDochazky.Popis"),
         QStringLiteral("from CasNastaveniOperace , PovolenaOperaceTerminalu,  OperaceDochazky"),
         QStringLiteral("where (CasNastaveniOperace.Terminal = :Kod)"),
         QStringLiteral("  and (PovolenaOperaceTerminalu.Terminal = CasNastaveniOperace.Terminal)"),
         QStringLiteral("  and (PovolenaOperaceTerminalu.Operace = CasNastaveniOperace.Operace)"),
         QStringLiteral("  and (PovolenaOperaceTerminalu.poradoveCislo = CasNastaveniOperace.poradoveCislo)"),
         QStringLiteral("  and (OperaceDochazky.Kod = CasNastaveniOperace.Operace)"),
         QStringLiteral("order by CasNastaveniOperace.CasNastaveniOperace, CasNastaveniOperace.poradoveCislo")});
    // The select draws on three tables, but edits belong to this one. That is also why the two
    // joined columns, KodOperaceVTerminalu and Popis, are made read-only below.
    m_query->setUpdateTableName(QStringLiteral("CasNastaveniOperace"));
    m_query->afterOpen = [](TDataSet &d) {
        const std::pair<const char *, const char *> labels[] = {
            {"Terminal", "Terminál"},           {"Operace", "Kód operace"},
            {"poradoveCislo", "Pořadové číslo"}, {"CasNastaveniOperace", "Čas nastavení operace"},
            {"KodOperaceVTerminalu", "Kód v term."}, {"Popis", "Popis operace"},
            {"maskaRele", "Sepnutá relé"}};
        for (const auto &[field, label] : labels)
            if (TField *f = d.findField(QLatin1String(field)))
                f->setDisplayLabel(gtr(label));
        for (const char *readOnly : {"KodOperaceVTerminalu", "Popis"})
            if (TField *f = d.findField(QLatin1String(readOnly)))
                f->setReadOnly(true);
        if (TField *f = d.findField(QStringLiteral("CasNastaveniOperace")))
            f->onGetText = [](const TField &field, bool) { return timeText(field); };
        if (TField *f = d.findField(QStringLiteral("maskaRele"))) {
            f->onGetText = [](const TField &field, bool) { return defaultTimeRelayText(field.asInteger()); };
            // As in the closures list, 0 turns into null. Here the field is not made required, so
            // a default time without relays is a valid row.
            f->onChange = [](TField &field) {
                if (!field.isNull() && field.asInteger() == 0)
                    field.clear();
            };
        }
    };
    return m_query.get();
}

void TCSBI_ImplicitniCasyOperaci::initializeForm()
{
    TAbstractNestedBrowser::initializeForm();
    // Rows come and go only through the terminal form's buttons.
    hideActions({A_NewRecord, A_NewRecordFromCopy, A_EditRecord, A_DeleteRecord, A_Refresh, A_QuickSearch,
                 A_OrderSetting, A_FilterSetting, A_ColumnsSetting, A_Reports, A_Exports});
    toolBarNested()->hide();
    if (auto *status = findChild<QStatusBar *>(QStringLiteral("StatusBar")))
        status->hide();
    A_SepnutaRele = new QAction(gtr("Sepnutá relé…"), this);
    A_SepnutaRele->setObjectName(QStringLiteral("A_SepnutaRele"));
    connect(A_SepnutaRele, &QAction::triggered, this, [this] { runGuarded([this] { EditRelayMask(); }); });
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBarCasy"));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setIconSize(QSize(16, 16));
    // The bar shows icons only, and this action is given just a text, so it gets its own button
    // set to show text.
    auto *relays = new QToolButton(bar);
    relays->setObjectName(QStringLiteral("B_SepnutaRele"));
    relays->setDefaultAction(A_SepnutaRele);
    relays->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addWidget(relays);
    bar->addSeparator();
    bar->addActions({A_PostCurrentRecord, A_CancelCurrentRecord});
    auto *box = static_cast<QVBoxLayout *>(layout());
    box->insertWidget(box->indexOf(grid()) + 1, bar);
}

void TCSBI_ImplicitniCasyOperaci::PrepareGridColumns()
{
    TGridLayout &layout = grid()->gridLayout();
    layout.columns.clear();
    // Only the time is opened for typing, by the explicit false; the other columns take the
    // read-only default of TGridColumn. The relay column changes through EditRelayMask.
    const TGridColumn columns[] = {{"Popis", "Popis operace", 135},
                                   {"KodOperaceVTerminalu", "Kód v term.", 70},
                                   {"CasNastaveniOperace", "Čas nast.", 61, false},
                                   {"maskaRele", "Sepnutá relé", 90}};
    for (const TGridColumn &c : columns) {
        auto column = std::make_unique<TExtendedColumn>();
        column->fieldName = QLatin1String(c.field);
        column->titleCaption = gtr(c.title);
        column->width = c.width;
        column->readOnly = c.readOnly;
        // The number is in blue, green, red order: 0x40 blue, 0x80 green and 0x00 red, the same
        // colour as kDefaultTimesTitleColour.
        column->titleFontColor = 0x408000; // the list's green titles
        if (qstrcmp(c.field, "CasNastaveniOperace") == 0)
            column->alignment = 1;
        layout.columns.push_back(std::move(column));
    }
    layout.customized = true;
    layout.titleFont.bold = true;
    grid()->applyLayout();
}

void TCSBI_ImplicitniCasyOperaci::DataSetNewRecord()
{
    TAbstractNestedBrowser::DataSetNewRecord();
    // Ties the new row to the terminal shown in the form, whose code the query filters by; the
    // operation and its number are not set here.
    m_query->fieldByName(QStringLiteral("Terminal")).setValue(masterCode(m_query->masterDataSet()));
}

void TCSBI_ImplicitniCasyOperaci::EditRelayMask()
{
    if (!m_query->active() || m_query->isEmpty())
        return;
    TForm_SpinaniRele dialog(owner() ? owner() : this);
    dialog.SetRelayMask(m_query->fieldByName(QStringLiteral("maskaRele")).asInteger());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!m_query->isEditing())
        m_query->edit();
    m_query->fieldByName(QStringLiteral("maskaRele")).setValue(dialog.GetRelayMask());
    // Unlike in the closures list, the row is stored at once. If it was already being edited, a
    // time changed in the same row is posted along with the mask.
    m_query->post();
}
