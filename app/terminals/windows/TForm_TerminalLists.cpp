// The terminal form's two-list pages: permitted operations, their default
// times, permitted groups and persons, and the operations a group records as
// passages. Each add or remove runs one logged statement per row
// (TTerminalFormLists); a failing row is shown and the next one runs, and
// the lists are read again afterwards whether or not the change failed.
#include "TForm_Terminal.h"

#include "ApplicationSettings.h"
#include "DBUtils.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TAbstractNestedBrowser.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDBLookupComboBox.h"
#include "TDataSet.h"
#include "TForm_SpinaniRele.h"
#include "TLoggedSQL.h"
#include "TTerminalFormLists.h"
#include "TerminalFormControls.h"
#include "ThenAlways.h"

#include <QAction>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString text(TDataSet *ds, int row, const char *field)
{
    TField *f = ds->findField(QLatin1String(field));
    return f ? ds->valueAt(row, f).toString().trimmed() : QString();
}

QVariant value(TDataSet *ds, int row, const char *field)
{
    TField *f = ds->findField(QLatin1String(field));
    return f ? ds->valueAt(row, f) : QVariant();
}

QDateTime dateTime(TDataSet *ds, int row, const char *field)
{
    const QVariant v = value(ds, row, field);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0), Qt::UTC);
    // SQLite hands stored times back as text.
    QDateTime d = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    if (!d.isValid())
        d = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return d;
}

// Two lists with the four move buttons between them.
QWidget *twoListPage(QWidget *page, const QString &heading, const QString &leftTitle, QWidget *left,
                     const QString &rightTitle, QWidget *right, const QList<QAction *> &buttons,
                     QWidget *aboveRight = nullptr)
{
    auto *outer = new QVBoxLayout(page);
    auto *head = makeLabel(heading, page, true);
    outer->addWidget(head);
    auto *row = new QHBoxLayout;
    outer->addLayout(row, 1);
    auto *leftBox = new QVBoxLayout;
    leftBox->addWidget(makeLabel(leftTitle, page, true));
    leftBox->addWidget(left, 1);
    row->addLayout(leftBox, 1);
    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    for (QAction *a : buttons) {
        auto *b = new QToolButton(page);
        b->setDefaultAction(a);
        b->setObjectName(QStringLiteral("B_") + a->objectName().mid(2));
        b->setMinimumWidth(36);
        middle->addWidget(b);
    }
    middle->addStretch(1);
    row->addLayout(middle);
    auto *rightBox = new QVBoxLayout;
    auto *rightHead = new QHBoxLayout;
    rightHead->addWidget(makeLabel(rightTitle, page, true), 1);
    if (aboveRight)
        rightHead->addWidget(aboveRight);
    rightBox->addLayout(rightHead);
    rightBox->addWidget(right, 1);
    row->addLayout(rightBox, 1);
    return page;
}

} // namespace

void TForm_Terminal::createListActions()
{
    auto action = [this](QAction *&a, const char *name, const char *caption, const char *hint, const QKeySequence &key,
                         std::function<void()> work) {
        a = new QAction(QString::fromUtf8(caption), this);
        a->setObjectName(QLatin1String(name));
        if (*hint)
            a->setToolTip(gtr(hint));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        connect(a, &QAction::triggered, this, [this, work] { runGuarded(work); });
    };
    action(A_PridejOperaci, "A_PridejOperaci", ">", "Přidá vybranou operaci do seznamu přípustných operací.",
           QKeySequence(Qt::CTRL | Qt::Key_Right), [this] { AddOperations(false); });
    action(A_PridejVsechnyOperace, "A_PridejVsechnyOperace", ">>", "Přidá všechny operace do seznamu přípustných operací.",
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right), [this] { AddOperations(true); });
    action(A_ZrusOperaci, "A_ZrusOperaci", "<", "Zruší vybranou operaci ze seznamu přípustných operací.",
           QKeySequence(Qt::CTRL | Qt::Key_Left), [this] { RemoveOperations(false); });
    action(A_ZrusVsechnyOperace, "A_ZrusVsechnyOperace", "<<", "Zruší všechny přípustné operace.",
           QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left), [this] { RemoveOperations(true); });
    action(A_MoveUp_PovolenaOperaceTerminalu, "A_MoveUp_PovolenaOperaceTerminalu", "▲",
           "Přesun aktuální povolené operace o pozici nahoru", {}, [this] { MoveOperation(true); });
    action(A_MoveDown_PovolenaOperaceTerminalu, "A_MoveDown_PovolenaOperaceTerminalu", "▼",
           "Přesun aktuální povolené operace o pozici dolů", {}, [this] { MoveOperation(false); });
    action(A_SpinatRele, "A_SpinatRele", "Spínat relé…", "", {}, [this] { EditOperationRelays(); });
    action(A_PridejImplOperaci, "A_PridejImplOperaci", ">", "Přidá vybranou operaci do seznamu implicitních operací.",
           {}, [this] { AddDefaultTime(); });
    action(A_ZrusImplOperaci, "A_ZrusImplOperaci", "<", "Zruší vybranou operaci ze seznamu implicitních operací.", {},
           [this] { RemoveDefaultTimes(); });
    action(A_PridejSkupinu, "A_PridejSkupinu", ">", "Přidá vybranou skupinu do seznamu povolených skupin.", {},
           [this] { AddGroups(false); });
    action(A_PridejVsechnySkupiny, "A_PridejVsechnySkupiny", ">>", "Přidá všechny skupiny do seznamu povolených skupin.",
           {}, [this] { AddGroups(true); });
    action(A_ZrusSkupinu, "A_ZrusSkupinu", "<", "Zruší vybranou skupinu ze seznamu povolených skupin.", {},
           [this] { RemoveGroups(false); });
    action(A_ZrusVsechnySkupiny, "A_ZrusVsechnySkupiny", "<<", "Zruší všechny skupiny ze seznamu povolených skupin.", {},
           [this] { RemoveGroups(true); });
    action(A_PridatOsoby, "A_PridatOsoby", ">", "Přidat vybrané osoby do seznamu povolených osob", {},
           [this] { AddPersons(false); });
    action(A_PridatVsechnyOsoby, "A_PridatVsechnyOsoby", ">>", "Přidat všechny osoby do seznamu povolených osob", {},
           [this] { AddPersons(true); });
    action(A_ZrusitOsobu, "A_ZrusitOsobu", "<", "Zruší vybrané osoby ze seznamu povolených osob", {},
           [this] { RemovePersons(false); });
    action(A_ZrusitVsechnyOsoby, "A_ZrusitVsechnyOsoby", "<<", "Zruší všechny osoby ze seznamu povolených osob", {},
           [this] { RemovePersons(true); });
    action(A_PridejOperaciPruchodu, "A_PridejOperaciPruchodu", ">", "", {}, [this] { AddPassageOperations(false); });
    action(A_PridejVsechnyOperacePruchodu, "A_PridejVsechnyOperacePruchodu", ">>", "", {},
           [this] { AddPassageOperations(true); });
    action(A_ZrusOperaciPruchodu, "A_ZrusOperaciPruchodu", "<", "", {}, [this] { RemovePassageOperations(false); });
    action(A_ZrusVsechnyOperacePruchodu, "A_ZrusVsechnyOperacePruchodu", "<<", "",
           {}, [this] { RemovePassageOperations(true); });
}

void TForm_Terminal::buildListPages()
{
    // Permitted operations.
    QWidget *operace = page(pgOperace);
    DBGridNepouziteOperace = makeGrid(operace, "DBGridNepouziteOperace", m_nepouziteOperace.get(),
                                      {{"kod", "Kód", 55}, {"popis", "Popis", 180}});
    DBGridPlatneOperace = makeGrid(operace, "DBGridPlatneOperace", m_povoleneOperace.get(),
                                   {{"Operace", "Kód", 40},
                                    {"OperaceLook", "Popis operace", 130},
                                    {"KodOperaceVTerminalu", "Kód v term.", 79, !m_maintenance},
                                    {"OteviratZamek", "Spínat relé", 67}},
                                   false);
    auto *ops = new QWidget(operace);
    auto *opsLayout = new QHBoxLayout(ops);
    opsLayout->setContentsMargins(0, 0, 0, 0);
    for (QAction *a : {A_MoveUp_PovolenaOperaceTerminalu, A_MoveDown_PovolenaOperaceTerminalu, A_SpinatRele}) {
        auto *b = new QToolButton(ops);
        b->setDefaultAction(a);
        b->setObjectName(QStringLiteral("B_") + a->objectName().mid(2));
        opsLayout->addWidget(b);
    }
    twoListPage(operace, gtr("Povolené operace"), gtr("Dostupné operace"), DBGridNepouziteOperace,
                gtr("Povolené operace"), DBGridPlatneOperace,
                {A_PridejOperaci, A_PridejVsechnyOperace, A_ZrusOperaci, A_ZrusVsechnyOperace}, ops);
    for (TDBGrid *g : {DBGridNepouziteOperace, DBGridPlatneOperace}) {
        g->setContextMenuPolicy(Qt::ActionsContextMenu);
        g->addActions({A_PridejOperaci, A_PridejVsechnyOperace, A_ZrusOperaci, A_ZrusVsechnyOperace});
    }
    operace->addActions({A_PridejOperaci, A_PridejVsechnyOperace, A_ZrusOperaci, A_ZrusVsechnyOperace});
    if (m_maintenance) {
        connect(DBGridNepouziteOperace, &TDBGrid::rowDoubleClicked, A_PridejOperaci, &QAction::trigger);
        connect(DBGridPlatneOperace, &TDBGrid::rowDoubleClicked, A_ZrusOperaci, &QAction::trigger);
    }

    // Default operation times: the nested list goes into its panel when the page is first shown.
    QWidget *casy = page(pgCasyOperaci);
    DBGridPovoleneOperace = makeGrid(casy, "DBGridPovoleneOperace", m_povoleneOperace.get(),
                                     {{"OperaceLook", "Popis operace", 121}, {"KodOperaceVTerminalu", "Kód v term.", 68}});
    auto *panel = new QWidget(casy);
    panel->setObjectName(QStringLiteral("PanelImplicitniOperace"));
    twoListPage(casy, gtr("Časy implicitních operací"), gtr("Povolené operace"), DBGridPovoleneOperace,
                gtr("Implicitní operace"), panel, {A_PridejImplOperaci, A_ZrusImplOperaci});
    connect(DBGridPovoleneOperace, &TDBGrid::rowDoubleClicked, A_PridejImplOperaci, &QAction::trigger);

    // Permitted groups.
    QWidget *skupiny = page(pgSkupiny);
    DBGridSeznamSkupin = makeGrid(skupiny, "DBGridSeznamSkupin", m_dostupneSkupiny.get(),
                                  {{"KodTypuRozdeleni", "Druh", 40}, {"Kod", "Kód", 70}, {"Popis", "Popis", 160}});
    DBGridPovoleneSkupiny = makeGrid(skupiny, "DBGridPovoleneSkupiny", m_skupinyVTerminalu.get(),
                                     {{"TypRozdeleni", "Druh", 40}, {"Rozdeleni", "Kód", 70}, {"popis", "Popis", 120},
                                      {"PlatnostOd", "Platnost od", 80}});
    twoListPage(skupiny, gtr("Povolené skupiny"), gtr("Seznam skupin"), DBGridSeznamSkupin, gtr("Povolené skupiny"),
                DBGridPovoleneSkupiny, {A_PridejSkupinu, A_PridejVsechnySkupiny, A_ZrusSkupinu, A_ZrusVsechnySkupiny});
    connect(DBGridSeznamSkupin, &TDBGrid::rowDoubleClicked, A_PridejSkupinu, &QAction::trigger);
    connect(DBGridPovoleneSkupiny, &TDBGrid::rowDoubleClicked, A_ZrusSkupinu, &QAction::trigger);

    // Permitted persons.
    QWidget *osoby = page(pgOsoby);
    DBGridDostupneOsoby = makeGrid(osoby, "DBGridDostupneOsoby", m_dostupneOsoby.get(),
                                   {{"Prijmeni", "Příjmení", 100}, {"Jmeno", "Jméno", 80},
                                    {"OsobniCislo", "Os. číslo", 60}, {"DatumNastupu", "Nástup", 75}});
    DBGridPovoleneOsoby = makeGrid(osoby, "DBGridPovoleneOsoby", m_povoleneOsoby.get(),
                                   {{"Prijmeni", "Příjmení", 100}, {"Jmeno", "Jméno", 80},
                                    {"OsobniCislo", "Os. číslo", 60}, {"PlatnostOd", "Platnost od", 75}});
    twoListPage(osoby, gtr("Povolené osoby"), gtr("Seznam osob"), DBGridDostupneOsoby, gtr("Povolené osoby"),
                DBGridPovoleneOsoby, {A_PridatOsoby, A_PridatVsechnyOsoby, A_ZrusitOsobu, A_ZrusitVsechnyOsoby});
    connect(DBGridDostupneOsoby, &TDBGrid::rowDoubleClicked, A_PridatOsoby, &QAction::trigger);
    connect(DBGridPovoleneOsoby, &TDBGrid::rowDoubleClicked, A_ZrusitOsobu, &QAction::trigger);

    // Operations a group records as passages.
    QWidget *pruchody = page(pgOperaceSkupiny);
    DBGridOperaceDochazky = makeGrid(pruchody, "DBGridOperaceDochazky", m_operaceDochazky.get(),
                                     {{"operace", "Kód", 55}, {"Popis", "Popis operace", 195}});
    DBGridOperacePruchodu = makeGrid(pruchody, "DBGridOperacePruchodu", m_operacePruchodu.get(),
                                     {{"Kod", "Kód", 55}, {"Popis", "Popis operace", 195}});
    twoListPage(pruchody, gtr("Operace přiřazené pro průchody"), gtr("Operace jako docházka"), DBGridOperaceDochazky,
                gtr("Operace jako průchod"), DBGridOperacePruchodu,
                {A_PridejOperaciPruchodu, A_PridejVsechnyOperacePruchodu, A_ZrusOperaciPruchodu,
                 A_ZrusVsechnyOperacePruchodu});
    auto *groupRow = new QHBoxLayout;
    groupRow->addWidget(makeLabel(gtr("Skupina"), pruchody));
    DBLCB_SkupinaProOpeacePruchodu = new TDBLookupComboBox(pruchody);
    DBLCB_SkupinaProOpeacePruchodu->setObjectName(QStringLiteral("DBLCB_SkupinaProOpeacePruchodu"));
    DBLCB_SkupinaProOpeacePruchodu->setListSource(m_rozdeleni.get(), QStringLiteral("Kod"), QStringLiteral("Popis"));
    DBLCB_SkupinaProOpeacePruchodu->setMaxVisibleItems(20);
    DBLCB_SkupinaProOpeacePruchodu->setMinimumWidth(220);
    // Choosing a group moves the group cursor, and with it both lists.
    connect(DBLCB_SkupinaProOpeacePruchodu, &QComboBox::activated, this, [this](int index) {
        runGuarded([&] { m_rozdeleni->setRecNo(index + 1); });
    });
    // The combo follows the group cursor (also when the terminal moves and the groups are read again).
    auto showGroup = [this] {
        const QSignalBlocker quiet(DBLCB_SkupinaProOpeacePruchodu);
        const bool has = m_rozdeleni->active() && !m_rozdeleni->isEmpty();
        if (has && DBLCB_SkupinaProOpeacePruchodu->count() != m_rozdeleni->fetchedCount())
            DBLCB_SkupinaProOpeacePruchodu->reloadItems();
        DBLCB_SkupinaProOpeacePruchodu->setCurrentIndex(has ? m_rozdeleni->currentRow() : -1);
    };
    connect(m_rozdeleni.get(), &TDataSet::recordChanged, this, showGroup);
    connect(m_rozdeleni.get(), &TDataSet::dataSetChanged, this, showGroup, Qt::QueuedConnection);
    groupRow->addWidget(DBLCB_SkupinaProOpeacePruchodu);
    groupRow->addStretch(1);
    static_cast<QVBoxLayout *>(pruchody->layout())->insertLayout(1, groupRow);
    connect(DBGridOperaceDochazky, &TDBGrid::rowDoubleClicked, A_PridejOperaciPruchodu, &QAction::trigger);
    connect(DBGridOperacePruchodu, &TDBGrid::rowDoubleClicked, A_ZrusOperaciPruchodu, &QAction::trigger);

    // The page of persons in the terminal stays empty.
    new QVBoxLayout(page(pgSeznamOsob));
}

void TForm_Terminal::enableListActions()
{
    auto both = [](const char *a, const char *b, bool insert) {
        return insert ? TBrowserServices::instance().tableInsertRight(QLatin1String(a)) && (!b || TBrowserServices::instance().tableInsertRight(QLatin1String(b)))
                      : TBrowserServices::instance().tableDeleteRight(QLatin1String(a)) && (!b || TBrowserServices::instance().tableDeleteRight(QLatin1String(b)));
    };
    const struct {
        QAction *action;
        const char *table, *second;
        bool insert;
    } rights[] = {
        {A_PridejOperaci, "PovolenaOperaceTerminalu", nullptr, true},
        {A_PridejVsechnyOperace, "PovolenaOperaceTerminalu", nullptr, true},
        {A_ZrusOperaci, "PovolenaOperaceTerminalu", "OperacePruchoduProSkupinu", false},
        {A_ZrusVsechnyOperace, "PovolenaOperaceTerminalu", "OperacePruchoduProSkupinu", false},
        {A_PridejImplOperaci, "CasNastaveniOperace", nullptr, true},
        {A_ZrusImplOperaci, "CasNastaveniOperace", nullptr, false},
        {A_PridejSkupinu, "PovoleniPristupuRozdeleni", nullptr, true},
        {A_PridejVsechnySkupiny, "PovoleniPristupuRozdeleni", nullptr, true},
        {A_ZrusSkupinu, "PovoleniPristupuRozdeleni", nullptr, false},
        {A_ZrusVsechnySkupiny, "PovoleniPristupuRozdeleni", nullptr, false},
        {A_PridatOsoby, "PovoleniPristupuOsoby", nullptr, true},
        {A_PridatVsechnyOsoby, "PovoleniPristupuOsoby", nullptr, true},
        {A_ZrusitOsobu, "PovoleniPristupuOsoby", nullptr, false},
        {A_ZrusitVsechnyOsoby, "PovoleniPristupuOsoby", nullptr, false},
        {A_PridejOperaciPruchodu, "OperacePruchoduProSkupinu", nullptr, true},
        {A_PridejVsechnyOperacePruchodu, "OperacePruchoduProSkupinu", nullptr, true},
        {A_ZrusOperaciPruchodu, "OperacePruchoduProSkupinu", nullptr, false},
        {A_ZrusVsechnyOperacePruchodu, "OperacePruchoduProSkupinu", nullptr, false},
    };
    for (const auto &r : rights)
        r.action->setEnabled(both(r.table, r.second, r.insert));
}

bool TForm_Terminal::confirmMove(const QString &question) const
{
    bool confirm = true;
    try {
        TKvorixApplicationSettings settings;
        settings.attachUserSettings(*TBrowserServices::instance().userSettings());
        confirm = settings.getBoolean(1);
    } catch (const TGException &) {
        // Without the user's settings the default (ask) holds.
    }
    return !confirm || QuestMsg(question, true);
}

void TForm_Terminal::changeLists(const std::function<void(TTerminalFormLists &)> &change)
{
    PostRecord();
    const QString terminal = GetDataSet()->fieldByName(QStringLiteral("Kod")).asString().trimmed();
    TTerminalFormLists lists(*m_sql, terminal, [](const QString &message) { ErrorMsg(message); });
    noteBeforeOwnWrite();
    change(lists);
    noteOwnWrite();
}

QList<int> TForm_Terminal::rowsOf(TDBGrid *grid, bool all) const
{
    TDataSet *ds = grid->dataSet();
    QList<int> rows;
    if (!ds || !ds->active() || ds->isEmpty())
        return rows;
    if (all) {
        ds->fetchAll();
        for (int i = 0; i < ds->fetchedCount(); ++i)
            rows << i;
        return rows;
    }
    return grid->selectedRows();
}

TGroupRow TForm_Terminal::chosenGroup() const
{
    return {m_rozdeleni->fieldByName(QStringLiteral("KodTypuRozdeleni")).asInteger(),
            m_rozdeleni->fieldByName(QStringLiteral("Kod")).asString().trimmed()};
}

bool TForm_Terminal::groupChosen() const
{
    if (m_rozdeleni->active() && !m_rozdeleni->isEmpty() && DBLCB_SkupinaProOpeacePruchodu->currentIndex() >= 0)
        return true;
    InfoMsg(gtr("Vyberte skupinu!"));
    return false;
}

void TForm_Terminal::AddOperations(bool all)
{
    if (!A_PridejOperaci->isEnabled()
        || !confirmMove(all ? gtr("Přidat všechny operace do seznamu povolených operací?")
                            : gtr("Přidat vybrané operace do seznamu povolených operací?")))
        return;
    TWaitCursorScope wait;
    QStringList operations;
    for (int row : rowsOf(DBGridNepouziteOperace, all))
        operations << text(m_nepouziteOperace.get(), row, "kod");
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.addOperations(operations); }); }, [&] {
        DBGridNepouziteOperace->clearRowSelection();
        requery(m_povoleneOperace.get());
    });
}

void TForm_Terminal::RemoveOperations(bool all)
{
    if (!A_ZrusOperaci->isEnabled()
        || !confirmMove(all ? gtr("Odebrat všechny povolené operace ze seznamu povolených operací?")
                            : gtr("Odebrat vybrané povolené operace ze seznamu povolených operací?")))
        return;
    TWaitCursorScope wait;
    QList<TPermittedOperationRow> rows;
    TDataSet *ds = m_povoleneOperace.get();
    if (ds->isEditing())
        ds->post();
    for (int row : rowsOf(DBGridPlatneOperace, all))
        rows << TPermittedOperationRow{text(ds, row, "Operace"), value(ds, row, "poradoveCislo").toInt()};
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.removeOperations(rows); }); }, [&] {
        DBGridPlatneOperace->clearRowSelection();
        requery(ds);
        requery(m_operaceDochazky.get());
        requery(m_operacePruchodu.get());
    });
}

void TForm_Terminal::MoveOperation(bool up)
{
    TDataSet *ds = m_povoleneOperace.get();
    if (!ds->active() || ds->isEmpty())
        return;
    if (ds->isEditing())
        ds->post();
    moveRecordInOrder(*ds, QStringLiteral("poradoveCislo"), up);
}

void TForm_Terminal::EditOperationRelays()
{
    TDataSet *ds = m_povoleneOperace.get();
    if (!ds->active() || ds->isEmpty())
        return;
    TForm_SpinaniRele dialog(this);
    dialog.SetRelayMask(ds->fieldByName(QStringLiteral("OteviratZamek")).asInteger());
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!ds->isEditing())
        ds->edit();
    ds->fieldByName(QStringLiteral("OteviratZamek")).setValue(dialog.GetRelayMask());
    ds->post();
}

void TForm_Terminal::AddDefaultTime()
{
    TDataSet *ds = m_povoleneOperace.get();
    if (!A_PridejImplOperaci->isEnabled() || !DefaultTimesList || !ds->active() || ds->isEmpty() || ds->eof())
        return;
    TWaitCursorScope wait;
    const int row = ds->currentRow();
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.addDefaultTime({text(ds, row, "Operace"), value(ds, row, "poradoveCislo").toInt()}); }); }, [this] { DefaultTimesList->Refresh(); });
}

void TForm_Terminal::RemoveDefaultTimes()
{
    if (!A_ZrusImplOperaci->isEnabled() || !DefaultTimesList)
        return;
    TWaitCursorScope wait;
    TDataSet *ds = DefaultTimesList->GetDataSet();
    QList<TDefaultTimeRow> rows;
    if (ds && ds->active() && !ds->isEmpty())
        for (int row : DefaultTimesList->grid()->selectedRows())
            rows << TDefaultTimeRow{text(ds, row, "Operace"), value(ds, row, "poradoveCislo").toInt(),
                                    dateTime(ds, row, "CasNastaveniOperace")};
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.removeDefaultTimes(rows); }); }, [this] { DefaultTimesList->Refresh(); });
}

void TForm_Terminal::AddGroups(bool all)
{
    if (!A_PridejSkupinu->isEnabled()
        || !confirmMove(all ? gtr("Přidat všechny skupiny do seznamu povolených skupin?")
                            : gtr("Přidat vybrané skupiny do seznamu povolených skupin?")))
        return;
    TWaitCursorScope wait;
    TDataSet *ds = m_dostupneSkupiny.get();
    QList<TGroupRow> rows;
    for (int row : rowsOf(DBGridSeznamSkupin, all))
        rows << TGroupRow{value(ds, row, "KodTypuRozdeleni").toInt(), text(ds, row, "Kod")};
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.addGroups(rows, QDate::currentDate()); }); }, [&] {
        requery(ds);
        requery(m_skupinyVTerminalu.get());
    });
}

void TForm_Terminal::RemoveGroups(bool all)
{
    if (!A_ZrusSkupinu->isEnabled()
        || !confirmMove(all ? gtr("Odebrat všechny skupiny ze seznamu povolených skupin?")
                            : gtr("Odebrat vybrané skupiny ze seznamu povolených skupin?")))
        return;
    TWaitCursorScope wait;
    TDataSet *ds = m_skupinyVTerminalu.get();
    QList<TGroupPermissionRow> rows;
    for (int row : rowsOf(DBGridPovoleneSkupiny, all))
        rows << TGroupPermissionRow{value(ds, row, "TypRozdeleni").toInt(), text(ds, row, "Rozdeleni"),
                                    dateTime(ds, row, "PlatnostOd")};
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.removeGroups(rows); }); }, [&] {
        requery(m_dostupneSkupiny.get());
        requery(ds);
    });
}

void TForm_Terminal::AddPersons(bool all)
{
    if (!A_PridatOsoby->isEnabled()
        || !confirmMove(all ? gtr("Přidat všechny osoby do seznamu povolených osob?")
                            : gtr("Přidat vybrané osoby do seznamu povolených osob?")))
        return;
    TWaitCursorScope wait;
    TDataSet *ds = m_dostupneOsoby.get();
    QList<TEmploymentRow> rows;
    for (int row : rowsOf(DBGridDostupneOsoby, all))
        rows << TEmploymentRow{text(ds, row, "RC"), text(ds, row, "OsobniCislo"), dateTime(ds, row, "DatumNastupu")};
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.addPersons(rows, QDate::currentDate()); }); }, [&] {
        requery(ds);
        requery(m_povoleneOsoby.get());
    });
}

void TForm_Terminal::RemovePersons(bool all)
{
    if (!A_ZrusitOsobu->isEnabled()
        || !confirmMove(all ? gtr("Odebrat všechny osoby ze seznamu povolených osob?")
                            : gtr("Odebrat vybrané osoby ze seznamu povolených osob?")))
        return;
    TWaitCursorScope wait;
    TDataSet *ds = m_povoleneOsoby.get();
    QList<TPersonPermissionRow> rows;
    for (int row : rowsOf(DBGridPovoleneOsoby, all))
        rows << TPersonPermissionRow{text(ds, row, "RC"), text(ds, row, "OsobniCislo"), dateTime(ds, row, "DatumNastupu"),
                                     dateTime(ds, row, "PlatnostOd")};
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.removePersons(rows); }); }, [&] {
        requery(m_dostupneOsoby.get());
        requery(ds);
    });
}

void TForm_Terminal::AddPassageOperations(bool all)
{
    if (!A_PridejOperaciPruchodu->isEnabled() || !groupChosen()
        || !confirmMove(all ? gtr("Přidat všechny docházkové operace do seznamu průchodových operací?")
                            : gtr("Přidat vybrané docházkové operace do seznamu průchodových operací?")))
        return;
    TWaitCursorScope wait;
    QStringList operations;
    for (int row : rowsOf(DBGridOperaceDochazky, all))
        operations << text(m_operaceDochazky.get(), row, "operace");
    const TGroupRow group = chosenGroup();
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.addPassageOperations(group, operations); }); }, [&] {
        requery(m_operaceDochazky.get());
        requery(m_operacePruchodu.get());
    });
}

void TForm_Terminal::RemovePassageOperations(bool all)
{
    if (!A_ZrusOperaciPruchodu->isEnabled() || !groupChosen()
        || !confirmMove(all ? gtr("Odebrat všechny průchodové operace ze seznamu průchodových operací?")
                            : gtr("Odebrat vybrané průchodové operace ze seznamu průchodových operací?")))
        return;
    TWaitCursorScope wait;
    QStringList operations;
    for (int row : rowsOf(DBGridOperacePruchodu, all))
        operations << text(m_operacePruchodu.get(), row, "Kod");
    const TGroupRow group = chosenGroup();
    thenAlways([&] { changeLists([&](TTerminalFormLists &l) { l.removePassageOperations(group, operations); }); }, [&] {
        requery(m_operaceDochazky.get());
        requery(m_operacePruchodu.get());
    });
}
