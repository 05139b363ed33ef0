/*
 * Shows the raw attendance records as a read-only list with a quick-filter panel above the grid,
 * and writes the listed rows to a history file for a terminal. The panel's controls hold the
 * working filter: they are loaded from the settings when the browser is initialised, and a user's
 * change is written back there before the list is filtered again. The filter condition is built
 * from the controls each time it is asked for, not from the settings. The m_loading flag keeps the
 * loading of the controls from being taken for a user's change.
 */
#include "TCSB_PuvDochazka.h"

#include "BesideWindows.h"
#include "DBPlatform.h"
#include "DBSQLUtils.h"
#include "GMessags.h"
#include "StandardIcons.h"
#include "TAbstractAppWindow.h"
#include "GTranslate.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"
#include "TLoggedSQL.h"
#include "TProgressObject.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QTimeEdit>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace {

TBrowserServices &services()
{
    return TBrowserServices::instance();
}

// Labels of the list's fields, in the grid's order.
constexpr std::pair<const char *, const char *> kLabels[] = {
    {"DatumCasOperace", "Datum a čas"},
    {"RC", "Rodné číslo"},
    {"OsobniCislo", "Osobní číslo"},
    {"DatumNastupu", "Datum nástupu"},
    {"KodOperace", "Kód operace"},
    {"OperacePopis", "Operace"},
    {"Terminal", "Terminál"},
    {"Karta", "Číslo karty/čipu"},
    {"VlozenoManualne", "Vloženo manuálně (kód)"},
    {"ManualneVlozenoPopis", "Vloženo manuálně"},
    {"Uzivatel", "Uživatel"},
    {"jmeno", "Jméno"},
    {"prijmeni", "Příjmení"},
    {"titul", "Titul"},
    {"Poznamka", "Poznámka"},
};

const QColor kActiveText(Qt::black);
const QColor kInactiveText(0x80, 0x80, 0x80);

// Sets three text roles because which of them a widget draws its text with depends on its class
// and style; the rest of its palette stays as it was.
void setTextColour(QWidget *w, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    p.setColor(QPalette::Text, colour);
    w->setPalette(p);
}

void makeBold(QWidget *w)
{
    QFont f = w->font();
    f.setBold(true);
    w->setFont(f);
}

// A look-up: the shown text and the key in a drop-down of two columns.
QComboBox *makeLookup(QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    auto *view = new QTableView(box);
    view->horizontalHeader()->hide();
    view->verticalHeader()->hide();
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->setMinimumWidth(400);
    // The box takes over the view here. Column widths can't be set yet, as the columns exist only
    // once fillLookup has given the box a model.
    box->setView(view);
    box->setMaxVisibleItems(30);
    box->setMinimumContentsLength(18);
    // The box's width follows the 18 characters above, not the longest entry, so a long name can't
    // stretch the filter panel.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return box;
}

// Replaces the box's whole list with the given rows and selects the one whose key is current. The
// trimmed key is stored twice: as the visible second column, and under Qt::UserRole on the first
// column's item, where findData and currentData look for it. The comparison is exact, so current
// has to be in trimmed form to be found.
void fillLookup(QComboBox *box, const QList<QVariantList> &rows, int keyColumn, int textColumn,
                const QString &current)
{
    auto *model = new QStandardItemModel(int(rows.size()), 2, box);
    for (int r = 0; r < rows.size(); ++r) {
        auto *text = new QStandardItem(rows[r].value(textColumn).toString().trimmed());
        text->setData(rows[r].value(keyColumn).toString().trimmed(), Qt::UserRole);
        model->setItem(r, 0, text);
        model->setItem(r, 1, new QStandardItem(rows[r].value(keyColumn).toString().trimmed()));
    }
    // Keeps the index changes made while the list is swapped from being signalled.
    const QSignalBlocker block(box);
    box->setModel(model);
    if (auto *view = qobject_cast<QTableView *>(box->view())) {
        // The widths are set after setModel, since a column has to exist to be resized. 260 and
        // 130 make 390 pixels, which fits the 400 that makeLookup gives the drop-down as its least
        // width.
        view->setColumnWidth(0, 260);
        view->setColumnWidth(1, 130);
    }
    // setModel has already selected the first row by itself, so this must come after it. For a key
    // that isn't in the list findData gives -1 and the box is left with no choice, rather than
    // showing the first entry as if it were chosen.
    box->setCurrentIndex(box->findData(current, Qt::UserRole));
}

// With nothing selected the key is a null string; filterOfControls tests the index itself to tell
// this case apart.
QString keyOf(const QComboBox *box)
{
    return box->currentIndex() < 0 ? QString() : box->currentData(Qt::UserRole).toString();
}

TDateTime dayOf(const QDate &date)
{
    return qDateTimeToDateTime(wallClockDateTime(date, QTime(0, 0)));
}

// 30 December 1899 is day zero of TDateTime, so the result is only the fraction of a day: 6:00
// gives 0.25 and 18:00 gives 0.75. With another date whole days would be added to the time.
TDateTime timeOf(const QTime &time)
{
    return qDateTimeToDateTime(wallClockDateTime(QDate(1899, 12, 30), time));
}

} // namespace

// The base class has to have built its layout and grid by now, because createFilterPanel places
// the panel relative to them. The controls are only created here; their values come with
// InitBrowser.
TCSB_PuvDochazka::TCSB_PuvDochazka(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                                   const TFormData &data)
    : TAbstractClientServerBrowser(owner, settings, idParameter, data)
{
    setWindowTitle(gtr("Seznam původní docházky"));
    setProperty("helpContext", 10010);
    createFilterPanel();
    A_GenerovaniSouboruProTerminal = new QAction(gtr("Generování souboru hist. operací pro terminál (Ombrel)"), this);
    A_GenerovaniSouboruProTerminal->setObjectName(QStringLiteral("A_GenerovaniSouboruProTerminal"));
    A_GenerovaniSouboruProTerminal->setToolTip(
        gtr("Z akt. seznamu záznamů vygeneruje souboru hist. operací pro terminál typu Ombrel."));
    A_GenerovaniSouboruProTerminal->setStatusTip(A_GenerovaniSouboruProTerminal->toolTip());
    A_GenerovaniSouboruProTerminal->setIcon(standardIconOnDemand(style(), QStyle::SP_DialogSaveButton));
    connect(A_GenerovaniSouboruProTerminal, &QAction::triggered, this,
            [this] { runGuarded([this] { A_GenerovaniSouboruProTerminalExecute(); }); });
    // The export goes into the window's menu when there is one, and only otherwise onto the tool
    // bar, so it is offered in one place.
    if (QMenu *menu = currentWindowMenu()) {
        menu->addSeparator();
        menu->addAction(A_GenerovaniSouboruProTerminal);
    } else {
        toolBar()->addSeparator();
        addToolButton(A_GenerovaniSouboruProTerminal);
    }
}

// Defined here, where TDataSet.h is included, because destroying m_query needs the complete type.
TCSB_PuvDochazka::~TCSB_PuvDochazka() = default;

void TCSB_PuvDochazka::createFilterPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("P_Filter"));
    // A child widget doesn't paint its own background by default, so without this the palette
    // colour set below would not show.
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xff, 0xf0));
    panel->setPalette(palette);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(4);

    CB_QF_JenDatumCasOdDo = new QCheckBox(gtr("Jen datum čas od"), panel);
    CB_QF_JenDatumCasOdDo->setObjectName(QStringLiteral("CB_QF_JenDatumCasOdDo"));
    auto datePicker = [panel](const char *name) {
        auto *edit = new QDateEdit(panel);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("d.M.yyyy"));
        return edit;
    };
    auto timePicker = [panel](const char *name) {
        auto *edit = new QTimeEdit(panel);
        edit->setObjectName(QLatin1String(name));
        edit->setDisplayFormat(QStringLiteral("H:mm:ss"));
        return edit;
    };
    DTP_QF_DatumOd = datePicker("DTP_QF_DatumOd");
    DTP_CasOd = timePicker("DTP_CasOd");
    L_QF_do = new QLabel(gtr(" - do"), panel);
    L_QF_do->setObjectName(QStringLiteral("L_QF_do"));
    DTP_QF_DatumDo = datePicker("DTP_QF_DatumDo");
    DTP_CasDo = timePicker("DTP_CasDo");
    CB_QF_JenOsoba = new QCheckBox(gtr("Jen osoba"), panel);
    CB_QF_JenOsoba->setObjectName(QStringLiteral("CB_QF_JenOsoba"));
    DBLCB_QF_Osoba = makeLookup(panel, "DBLCB_QF_Osoba");
    CB_QF_JenOperace = new QCheckBox(gtr("Jen operace"), panel);
    CB_QF_JenOperace->setObjectName(QStringLiteral("CB_QF_JenOperace"));
    DBLCB_QF_Operace = makeLookup(panel, "DBLCB_QF_Operace");
    for (QWidget *w : {static_cast<QWidget *>(CB_QF_JenDatumCasOdDo), static_cast<QWidget *>(L_QF_do),
                       static_cast<QWidget *>(CB_QF_JenOsoba), static_cast<QWidget *>(CB_QF_JenOperace)})
        makeBold(w);

    layout->addWidget(CB_QF_JenDatumCasOdDo);
    layout->addWidget(DTP_QF_DatumOd);
    layout->addWidget(DTP_CasOd);
    layout->addWidget(L_QF_do);
    layout->addWidget(DTP_QF_DatumDo);
    layout->addWidget(DTP_CasDo);
    layout->addSpacing(10);
    layout->addWidget(CB_QF_JenOsoba);
    layout->addWidget(DBLCB_QF_Osoba, 1);
    layout->addSpacing(10);
    layout->addWidget(CB_QF_JenOperace);
    layout->addWidget(DBLCB_QF_Operace, 1);
    // Puts the panel directly above the grid. If the window's layout is not a QVBoxLayout, the
    // panel stays a child of the window that no layout positions.
    if (auto *main = qobject_cast<QVBoxLayout *>(this->layout()))
        main->insertWidget(main->indexOf(grid()), panel);

    // One handler serves all the controls. The date and time editors also signal when code sets
    // their value, so m_loading has to be checked; the check boxes' clicked and the look-ups'
    // activated come only from the user.
    const auto changed = [this] {
        if (!m_loading)
            runGuarded([this] { filterChanged(); });
    };
    for (QCheckBox *box : {CB_QF_JenDatumCasOdDo, CB_QF_JenOsoba, CB_QF_JenOperace})
        connect(box, &QCheckBox::clicked, this, changed);
    for (QDateEdit *edit : {DTP_QF_DatumOd, DTP_QF_DatumDo})
        connect(edit, &QDateEdit::dateChanged, this, changed);
    for (QTimeEdit *edit : {DTP_CasOd, DTP_CasDo})
        connect(edit, &QTimeEdit::timeChanged, this, changed);
    for (QComboBox *box : {DBLCB_QF_Osoba, DBLCB_QF_Operace})
        connect(box, qOverload<int>(&QComboBox::activated), this, changed);
}

// The window keeps ownership through m_query and the caller only borrows the pointer. Another call
// replaces the data set and destroys the previous one, so a pointer from an earlier call must not
// be kept.
TDataSet *TCSB_PuvDochazka::GetDefaultDataSet()
{
    m_query = std::make_unique<TDataSet>(services().connection());
    m_query->setObjectName(QStringLiteral("ADOQuery"));
    m_query->setReadOnly(true);
    m_query->setSQLLines(rawAttendanceSQL());
    return m_query.get();
}

// Labels and the origin are set on the fields before the base class prepares the columns, and the
// columns are arranged after it. A labelled field missing from the query is skipped.
void TCSB_PuvDochazka::PrepareGridColumns()
{
    TDataSet *ds = GetDataSet();
    for (const auto &[name, label] : kLabels)
        if (TField *f = ds->findField(QLatin1String(name)))
            f->setDisplayLabel(gtr(label));
    // The operation's name (its code where it has none): filters, searches
    // and rights go by the column of the names.
    if (TField *f = ds->findField(QStringLiteral("OperacePopis")))
        f->setOrigin(QStringLiteral("OperaceDochazky.popis"));
    TAbstractClientServerBrowser::PrepareGridColumns();
    // The grid's columns in the order of the labels, the rest after them.
    QStringList names;
    for (const auto &[name, label] : kLabels)
        names << QLatin1String(name);
    // The captions are taken from the fields' display labels, which the first loop has set in
    // translated form; columns without a field keep their caption.
    grid()->gridLayout().putFirst(names, [](TExtendedColumn &column, int) {
        if (column.field)
            column.titleCaption = column.field->displayLabel();
    });
}

void TCSB_PuvDochazka::InitBrowser()
{
    TAbstractClientServerBrowser::InitBrowser();
    // From here to the reset below, setDate and setTime would otherwise run filterChanged, which
    // would store a half-loaded filter over the saved one and filter the list at each step.
    m_loading = true;
    TRawAttendanceFilter f;
    // Without a settings container both dates start at today and the other values at the filter's
    // defaults.
    f.dateFrom = f.dateTo = Date();
    if (settingsContainer())
        f = readRawAttendanceFilter(*settingsContainer(), Date());
    // The look-ups must be filled before the stored keys are searched for in them further down.
    fillLookups();
    CB_QF_JenDatumCasOdDo->setChecked(f.byDateTime);
    DTP_QF_DatumOd->setDate(dateTimeToQDateTime(f.dateFrom).date());
    DTP_QF_DatumDo->setDate(dateTimeToQDateTime(f.dateTo).date());
    // Only the fraction of the day is wanted, so the whole days are taken off: a stored 45000.25
    // becomes 0.25, which is 6:00.
    DTP_CasOd->setTime(dateTimeToQDateTime(f.timeFrom - std::trunc(f.timeFrom)).time());
    DTP_CasDo->setTime(dateTimeToQDateTime(f.timeTo - std::trunc(f.timeTo)).time());
    CB_QF_JenOsoba->setChecked(f.byPerson);
    DBLCB_QF_Osoba->setCurrentIndex(DBLCB_QF_Osoba->findData(f.personRC, Qt::UserRole));
    CB_QF_JenOperace->setChecked(f.byOperation);
    DBLCB_QF_Operace->setCurrentIndex(DBLCB_QF_Operace->findData(f.operation, Qt::UserRole));
    m_loading = false;
    // Needed here because setChecked doesn't emit clicked, so no handler has coloured the boxes
    // for the loaded state.
    updateBoxColours();
}

void TCSB_PuvDochazka::fillLookups()
{
    TLoggedSQL sql(*services().connection(), TSQLLogContext{services().applicationID(), services().userName(),
                                                            GetSourceDescription()});
    const TRawAttendanceFilter stored =
        settingsContainer() ? readRawAttendanceFilter(*settingsContainer(), Date()) : TRawAttendanceFilter{};
    // Only the persons the user's row restriction lets him see are offered.
    QStringList persons = rawAttendancePersonLookupSQL(*services().connection());
    addSQLWhereCondition(persons, services().tableRestrictionCondition(QStringLiteral("Osoba")),
                         getDBPlatformOfConnection(*services().connection()));
    const QString operations = rawAttendanceOperationLookupSQL(*services().connection()).join(u'\n');
    // The persons of a large firm take the server a while: read beside the
    // window thread, on a connection of the reading thread's own.
    QList<QVariantList> personRows, operationRows;
    // The lambda fills local variables by reference and they are read right after the call, so the
    // call must not return before the reading has ended. Both statements are prepared beforehand,
    // leaving only the queries for the other thread.
    runBesideWindows(
        [&] {
            // The guard gives the thread's connection back however the lambda is left, also when a
            // query throws.
            const auto release = qScopeGuard([&sql] { sql.connection().releaseThreadConnection(); });
            personRows = sql.rows(persons.join(u'\n'));
            operationRows = sql.rows(operations);
        },
        true);
    // Back on the window thread, the only one allowed to touch widgets. Column 0 of both queries
    // is taken as the key and column 1 as the shown text.
    fillLookup(DBLCB_QF_Osoba, personRows, 0, 1, stored.personRC);
    fillLookup(DBLCB_QF_Operace, operationRows, 0, 1, stored.operation);
}

// The keys are returned even when their check box is off, so a person chosen earlier is still
// remembered when the box is ticked again; the by... flags say which parts apply.
TRawAttendanceFilter TCSB_PuvDochazka::filterOfControls() const
{
    TRawAttendanceFilter f;
    f.byDateTime = CB_QF_JenDatumCasOdDo->isChecked();
    f.dateFrom = dayOf(DTP_QF_DatumOd->date());
    f.timeFrom = timeOf(DTP_CasOd->time());
    f.dateTo = dayOf(DTP_QF_DatumDo->date());
    f.timeTo = timeOf(DTP_CasDo->time());
    f.byPerson = CB_QF_JenOsoba->isChecked();
    f.personRC = keyOf(DBLCB_QF_Osoba);
    f.byOperation = CB_QF_JenOperace->isChecked();
    f.operation = keyOf(DBLCB_QF_Operace);
    // A stored choice that is no longer offered stays what it was.
    if (settingsContainer()) {
        // For instance, a stored person whom the row restriction now hides leaves the look-up at
        // index -1 and keyOf empty. Without this step, a click on the date box alone would make
        // filterChanged overwrite the stored person with an empty key.
        const TRawAttendanceFilter stored = readRawAttendanceFilter(*settingsContainer(), Date());
        if (DBLCB_QF_Osoba->currentIndex() < 0)
            f.personRC = stored.personRC;
        if (DBLCB_QF_Operace->currentIndex() < 0)
            f.operation = stored.operation;
    }
    return f;
}

QString TCSB_PuvDochazka::GetQuickFilterCondition() const
{
    return rawAttendanceFilterCondition(services().dialect(), filterOfControls());
}

// The settings are written first, so they already match the controls when the list is filtered.
// Without a settings container the choice still filters the list but isn't kept.
void TCSB_PuvDochazka::filterChanged()
{
    if (settingsContainer())
        writeRawAttendanceFilter(*settingsContainer(), filterOfControls(), Date());
    ActivateFilter();
}

void TCSB_PuvDochazka::ActivateFilter()
{
    // Done here rather than in filterChanged, so that the colours also follow when the filter is
    // activated from elsewhere.
    updateBoxColours();
    TAbstractClientServerBrowser::ActivateFilter();
}

void TCSB_PuvDochazka::updateBoxColours()
{
    setTextColour(CB_QF_JenOsoba, CB_QF_JenOsoba->isChecked() ? kActiveText : kInactiveText);
    const QColor range = CB_QF_JenDatumCasOdDo->isChecked() ? kActiveText : kInactiveText;
    setTextColour(CB_QF_JenDatumCasOdDo, range);
    setTextColour(L_QF_do, range);
}

void TCSB_PuvDochazka::A_GenerovaniSouboruProTerminalExecute()
{
    // The dialog's own overwrite question is switched off because this method asks it below, which
    // also covers names supplied by askFileName. An empty name means the choice was cancelled.
    const QString fileName =
        askFileName ? askFileName()
                    : QFileDialog::getSaveFileName(nullptr, gtr("Soubor historie operací pro terminál"), QString(),
                                                   gtr("Textové soubory (*.txt);;Všechny soubory (*)"), nullptr,
                                                   QFileDialog::DontConfirmOverwrite);
    if (fileName.isEmpty())
        return;
    TDataSet *ds = GetDataSet();
    auto progress = TProgressObject::CreateProgressBar(gtr("Generování souboru terminálu"), true, true);
    progress->SetBarPosition(0);
    progress->SetDetailLabelCaption(gtr("Generování souboru historie operací..."));
    progress->SetMaxValue(ds->recordCount());
    progress->Show();
    QApplication::processEvents();
    // Asked before the bookmark is taken and the controls are disabled, so a refusal leaves both
    // the existing file and the list's position untouched.
    if (QFile::exists(fileName)
        && !QuestMsg(QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(fileName)))
        return;
    bool completed = false;
    // The export works on the same data set the grid shows. The position is remembered and the
    // controls are disabled, so that the grid doesn't follow the export and the user returns to
    // the same row.
    const TBookmark position = ds->getBookmark();
    ds->disableControls();
    try {
        completed = writeRawAttendanceHistoryFile(*ds, fileName, *progress);
    } catch (...) {
        // The same restoring as after a normal end, done before the exception goes on; otherwise a
        // failed export would leave the grid disconnected from its data. Each disableControls
        // needs its enableControls on both ways out.
        ds->gotoBookmark(position);
        ds->enableControls();
        progress->Hide();
        throw;
    }
    ds->gotoBookmark(position);
    ds->enableControls();
    progress->Hide();
    // False means the export was broken off without an error; errors arrive as exceptions and
    // never get this far.
    if (completed)
        InfoMsg(QStringLiteral("Soubor historie operací: \"%1\" vygenerován úspěšně.").arg(fileName));
    else
        WarnInfoMsg(QStringLiteral("Generování souboru historie operací: \"%1\" bylo přerušeno.").arg(fileName));
}
