/*
 * Shows the persons in a grid, under a strip whose check box narrows the list to those active
 * today, and deletes the current person. GetDefaultDataSet supplies the query, PrepareGridColumns
 * picks and sizes the columns, and GetQuickFilterCondition turns the check box into a condition.
 * Adding and editing happen in TBRF_Osoba, which works on this list's row and saves through
 * store(). List and form thus share one TPersonStore and one TLoggedSQL, both made at first use.
 */
#include "TCSB_Osoba.h"

#include "DBUtils.h"
#include "GMessags.h"
#include "TAbstractAppWindow.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "PersonList.h"
#include "TBRF_Osoba.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TDateTime.h"
#include "TGConfigurationContainer.h"
#include "TPersonStore.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TBrowserServices &services()
{
    return TBrowserServices::instance();
}

// Key of the saved check box state; InitBrowser reads it and CB_JenAktivniClick writes it.
const QString kJenAktivni = QStringLiteral("QF_JenAktivni");

// The grid's columns in their order, with their widths (0: as the field asks).
struct TColumnWidth {
    const char *field;
    // A lower bound in pixels: PrepareGridColumns widens the column when its title needs more.
    int width;
};
constexpr TColumnWidth kColumns[] = {{"RC", 0},           {"Jmeno", 121},         {"Prijmeni", 112},
                                    {"DatumNastupu", 85}, {"DatumUkonceni", 82}, {"KodKarty", 76}};

} // namespace

TCSB_Osoba::TCSB_Osoba(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                       const TFormData &data)
    : TAbstractClientServerBrowser(owner, settings, idParameter, data)
{
    setWindowTitle(gtr("Seznam osob"));
    setProperty("helpContext", 10100);
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("P_QuickFilter"));
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, QColor(0xff, 0xfb, 0xf0)); // cream
    panel->setPalette(palette);
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(6, 3, 6, 3);
    CB_JenAktivni = new QCheckBox(gtr("Jen aktivní k aktuálnímu datu"), panel);
    CB_JenAktivni->setObjectName(QStringLiteral("CB_JenAktivni"));
    layout->addWidget(CB_JenAktivni);
    layout->addStretch(1);
    // Taking the grid's own index puts the strip directly above it: with the grid at 1, the strip
    // gets 1 and the grid moves to 2.
    if (auto *main = qobject_cast<QVBoxLayout *>(this->layout()))
        main->insertWidget(main->indexOf(grid()), panel);
    // The signal is clicked, not toggled, so setChecked in InitBrowser neither writes the setting
    // back nor filters again.
    connect(CB_JenAktivni, &QCheckBox::clicked, this, [this] { runGuarded([this] { CB_JenAktivniClick(); }); });
}

TCSB_Osoba::~TCSB_Osoba() = default;

// m_query owns the data set and the caller gets a plain pointer; a second call would destroy the
// first data set.
TDataSet *TCSB_Osoba::GetDefaultDataSet()
{
    m_query = std::make_unique<TDataSet>(services().connection());
    m_query->setObjectName(QStringLiteral("ADOQuery"));
    m_query->setSQLLines(personListSQL());
    // The person row is the one the list stands for; its other columns are
    // written by the person form through the store, never by the grid.
    m_query->setUpdateTableName(QStringLiteral("Osoba"));
    return m_query.get();
}

TRecordFormClass TCSB_Osoba::GetRecordFormClass() const
{
    return recordFormClass<TBRF_Osoba>();
}

void TCSB_Osoba::PrepareGridColumns()
{
    TDataSet *ds = GetDataSet();
    const std::pair<const char *, const char *> labels[] = {{"DatumNastupu", "Počátek evidence"},
                                                            {"DatumUkonceni", "Konec evidence"},
                                                            {"RC", "Rodné číslo / ID"},
                                                            {"KodKarty", "Kód ID média"}};
    for (const auto &[name, label] : labels)
        if (TField *f = ds->findField(QLatin1String(name)))
            f->setDisplayLabel(gtr(label));
    // Fields outside kColumns are hidden but stay in the data set, because the person form reads
    // some of them by name, such as OsobniCislo and Titul.
    for (int i = 0; i < ds->fieldCount(); ++i) {
        TField *f = ds->field(i);
        bool shown = false;
        for (const TColumnWidth &c : kColumns)
            shown = shown || f->fieldName().compare(QLatin1String(c.field), Qt::CaseInsensitive) == 0;
        f->setVisible(shown);
    }
    TAbstractClientServerBrowser::PrepareGridColumns();
    QStringList names;
    for (const TColumnWidth &wanted : kColumns)
        names << QLatin1String(wanted.field);
    // Each column as wide as its title, and the card's as a code of 16 digits:
    // neither is cut in the grid's own font.
    const QFontMetrics title(grid()->horizontalHeader()->font());
    const QFontMetrics cells(grid()->font());
    constexpr int kPadding = 14;
    // The callback's i indexes kColumns, so names must keep the same order and length as that
    // table.
    grid()->gridLayout().putFirst(names, [&](TExtendedColumn &column, int i) {
        if (column.field)
            column.titleCaption = column.field->displayLabel();
        // RC has width 0: it gets its caption but keeps the width it already has.
        if (kColumns[i].width <= 0)
            return;
        // For Jmeno (121), a title 90 pixels wide needs 90 + 14 = 104, so 121 stays; a title of
        // 130 gives 144.
        int width = std::max(kColumns[i].width, title.horizontalAdvance(column.titleCaption) + kPadding);
        if (column.field && column.field->fieldName().compare(QLatin1String("KodKarty"), Qt::CaseInsensitive) == 0)
            width = std::max(width, cells.horizontalAdvance(QString(16, u'0')) + kPadding);
        column.width = width;
    });
}

void TCSB_Osoba::InitBrowser()
{
    TAbstractClientServerBrowser::InitBrowser();
    CB_JenAktivni->setChecked(settingsContainer() && settingsContainer()->getBooleanDefault(kJenAktivni, false));
}

// The date is taken anew at each call, so a list left open past midnight uses the new day when the
// condition is next built.
QString TCSB_Osoba::GetQuickFilterCondition() const
{
    return personActiveOnlyCondition(services().dialect(), CB_JenAktivni->isChecked(), Date());
}

void TCSB_Osoba::CB_JenAktivniClick()
{
    if (settingsContainer())
        settingsContainer()->setBooleanDefault(kJenAktivni, CB_JenAktivni->isChecked(), false);
    ActivateFilter();
}

// The log context is filled once, at the first call, and serves all later statements of this list
// and its form.
TLoggedSQL &TCSB_Osoba::loggedSQL()
{
    if (!m_sql)
        m_sql = std::make_unique<TLoggedSQL>(
            *services().connection(),
            TSQLLogContext{services().applicationID(), services().userName(), GetSourceDescription()});
    return *m_sql;
}

// The form reads creditedPassages() after save(), so both calls must reach the same store object.
TPersonStore &TCSB_Osoba::store()
{
    if (!m_store)
        m_store = std::make_unique<TPersonStore>(loggedSQL());
    return *m_store;
}

// Returns false only when the user declines; an empty list or a missing right throws instead.
bool TCSB_Osoba::DeleteRecord()
{
    TDataSet *ds = GetDataSet();
    if (!ds->active() || ds->isEmpty())
        throw TGException(QStringLiteral("Seznam neobsahuje žádný záznam pro smazání!"));
    // A pending edit is settled first, so the question and the RC below come from the row as it
    // stands afterwards.
    PostIfEditing();
    const QString table = QStringLiteral("Osoba");
    const QString title = services().tableTitle(table);
    if (!QuestMsg(QStringLiteral("Opravdu si přejete zrušit aktuální záznam tabulky: \"%1\" ?\r\r").arg(title)
                      + getRecordDescription(*ds, 5, false, false),
                  false))
        return false;
    if (!services().tableDeleteRight(table))
        throw TGException(QStringLiteral("Na rušení záznamů v tabulce: \"%1\" nemáte právo!").arg(title));
    const QString rc = ds->fieldByName(QStringLiteral("RC")).asString().trimmed();
    // The row is removed through the store, not the data set, so the before and after steps are
    // called by hand. If remove() throws, the refresh and the after step are skipped.
    DataSetBeforeDelete();
    {
        TWaitCursor wait;
        store().remove(rc);
    }
    Refresh();
    DataSetAfterDelete();
    return true;
}
