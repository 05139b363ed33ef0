/*
 * Runs a list window over a server query whose order, filter and quick search are kept as separate
 * pieces of m_statement and composed into one SQL text. A change of order or filter writes its
 * piece and calls RebuildSQL; when that answers false, the old piece, label and menu marks return,
 * so that the window describes the rows it still shows. ActivateSQL answers false both for a
 * refused statement and for one the user gave up, and m_activationCancelled tells the two apart.
 * Quick search either narrows the statement (selection) or only moves the current row by the
 * order's first column (location).
 */
#include "TAbstractClientServerBrowser.h"

#include "DBPlatform.h"
#include "DBUtils.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "QuickSearchCondition.h"
#include "TAbstractAppWindow.h"
#include "TBrowserFilter.h"
#include "TBrowserServices.h"
#include "TDBGrid.h"
#include "TDBGridColumnsSettings.h"
#include "TField.h"
#include "TGConfigurationContainer.h"
#include "TOrderAndGroupingSettings.h"
#include "ThenAlways.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include "OrderReadRights.h"

#include <QMenu>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kQuickSearchType = QStringLiteral("QuickSearchType");
const QString kSubstring = QStringLiteral("QuickSearchSelectionAccordingSubstring");
const QString kQuickField = QStringLiteral("QuickSearchFieldName");

QString firstOrderField(const QString &order)
{
    // For "NAME DESC, ID" only "NAME DESC" is handed on, so later columns of the order play no
    // part in the title mark or the location search.
    return TOrderAndGroupingSettings::OrderItemFieldName(order.section(u',', 0, 0).trimmed());
}

} // namespace

TAbstractClientServerBrowser::TAbstractClientServerBrowser(QWidget *owner, TGConfigurationContainer *settings,
                                                           const QString &idParameter, const TFormData &data)
    : TAbstractBrowser(owner, settings, idParameter, data)
{
    setWindowTitle(gtr("Obecný předek okna se seznamem vázaným na TQuery v prostředí client - server"));
    createQuickSearchControls();
}

TAbstractClientServerBrowser::~TAbstractClientServerBrowser() = default;

void TAbstractClientServerBrowser::createQuickSearchControls()
{
    QWidget *panel = quickSearchPanel();
    // The cast is unchecked: the panel built by the base class must be laid out by a QHBoxLayout.
    auto *layout = static_cast<QHBoxLayout *>(panel->layout());
    m_selection = new QRadioButton(gtr("Vý&běr"), panel);
    m_selection->setObjectName(QStringLiteral("RadioButtonQuickSearchTypeSelection"));
    m_location = new QRadioButton(gtr("Vy&hledání"), panel);
    m_location->setObjectName(QStringLiteral("RadioButtonQuickSearchTypeLocation"));
    m_substring = new QCheckBox(gtr("Vybírat podle podřetězce"), panel);
    m_substring->setObjectName(QStringLiteral("CB_QuickSearch_SelectAccordindToSubstring"));
    m_fieldCombo = new QComboBox(panel);
    m_fieldCombo->setObjectName(QStringLiteral("QuickSearchFieldCombo"));
    m_fieldCombo->setMinimumWidth(160);
    A_DisableQuickSearch = new QAction(gtr("Zrušení výběru"), this);
    A_DisableQuickSearch->setObjectName(QStringLiteral("A_DisableQuickSearch"));
    A_DisableQuickSearch->setToolTip(gtr("Zrušení výběru"));
    auto *disable = new QToolButton(panel);
    disable->setDefaultAction(A_DisableQuickSearch);
    layout->addWidget(new QLabel(gtr("v poli"), panel));
    layout->addWidget(m_fieldCombo);
    layout->addWidget(m_selection);
    layout->addWidget(m_location);
    layout->addWidget(m_substring);
    layout->addWidget(disable);
    // The clicked signal comes from the user only, unlike toggled. The setChecked calls in
    // initializeForm and locationClicked therefore set the mode without storing settings or
    // starting a search.
    connect(m_selection, &QRadioButton::clicked, this, [this] { runGuarded([this] { selectionClicked(); }); });
    connect(m_location, &QRadioButton::clicked, this, [this] { runGuarded([this] { locationClicked(); }); });
    connect(m_substring, &QCheckBox::clicked, this, [this] { runGuarded([this] { substringClicked(); }); });
    // For the same reason activated is used here: filling the combo and choosing its stored field
    // from code must not run a search.
    connect(m_fieldCombo, qOverload<int>(&QComboBox::activated), this,
            [this] { runGuarded([this] { fieldComboClicked(); }); });
    connect(A_DisableQuickSearch, &QAction::triggered, this, [this] { runGuarded([this] { disableQuickSearch(); }); });
    connect(A_Refresh, &QAction::triggered, this, [this] { runGuarded([this] { refreshEndsSelection(); }); });

    // Beside the filter's name in the tool bar: the rows a selection leaves out are never a mystery.
    m_quickSearchMark = new QLabel(labelFilterSetting()->parentWidget());
    m_quickSearchMark->setObjectName(QStringLiteral("LabelQuickSearch"));
    m_quickSearchMark->setFont(labelFilterSetting()->font());
    m_quickSearchMark->setMinimumHeight(labelFilterSetting()->minimumHeight());
    m_quickSearchMark->setAlignment(labelFilterSetting()->alignment());
    m_quickSearchMark->hide();
    if (auto *labels = qobject_cast<QGridLayout *>(labelFilterSetting()->parentWidget()->layout()))
        labels->addWidget(m_quickSearchMark, 1, 2);
}

void TAbstractClientServerBrowser::updateQuickSearchMark()
{
    if (!m_quickSearchMark)
        return;
    // The condition in the statement decides, not the text in the edit: text typed but not yet
    // searched leaves the mark as it was. With "nov" in force the mark reads výběr „nov“.
    const bool selecting = !m_statement.quickSearchCondition.isEmpty();
    m_quickSearchMark->setText(selecting ? gtr("výběr") + QStringLiteral(" „") + quickSearchEdit()->text()
                                               + QStringLiteral("“")
                                         : QString());
    m_quickSearchMark->setVisible(selecting);
    // The text of a selection in force stays in sight.
    if (selecting)
        quickSearchPanel()->show();
}

// Drops a selection in force and reads the whole list. Without a condition it does nothing, so a
// location search keeps its text and panel.
void TAbstractClientServerBrowser::refreshEndsSelection()
{
    if (m_statement.quickSearchCondition.isEmpty())
        return;
    // Taken before the timer is stopped and the text cleared, since both are part of what has to
    // be restored if the read fails.
    const QuickSearchKept search = keptQuickSearch();
    quickSearchTimer()->stop();
    quickSearchEdit()->clear();
    m_statement.quickSearchCondition.clear();
    TAbstractBrowser::HideQuickSearch();
    if (!RebuildSQL()) {
        // The rows read are still the selection's.
        restoreQuickSearch(search);
        return;
    }
    updateQuickSearchMark();
    UpdateRecordCount();
    UpdateStatusBar();
}

void TAbstractClientServerBrowser::initializeForm()
{
    // Reset before the base class's part and not after it, which would throw away any piece that
    // hooks called from there had filled in.
    m_statement = TListStatement();
    m_statement.fixedOrder = HasFixedOrder();
    TAbstractBrowser::initializeForm();
    TGConfigurationContainer *settings = settingsContainer();
    // A stored 0, a missing value and missing settings all mean selection; other numbers mean
    // location. The substring box and the field combo serve selection only, so they are disabled
    // for location.
    const bool location = settings && settings->currentGetIntegerDefault(kQuickSearchType, 0) != 0;
    (location ? m_location : m_selection)->setChecked(true);
    m_substring->setChecked(settings && settings->currentGetBooleanDefault(kSubstring, false));
    m_substring->setEnabled(!location);
    m_fieldCombo->setEnabled(!location);
    if (m_isQuery && HasFixedOrder())
        A_OrderSetting->setEnabled(false);
    // The list works by rewriting SQL text, so a data set that is not a query ends the
    // initialization with an exception.
    if (!m_isQuery)
        throw TGException(QStringLiteral("Ve třídě client/server browseru \"%1\" je nutno, aby přiřazený DataSet přes "
                                         "DataSource byl typu TADOQuery!").arg(className()));
}

// Answers the container the order settings live in, or null when the window has no settings.
TGConfigurationContainer *TAbstractClientServerBrowser::orderContainer()
{
    TGConfigurationContainer *settings = settingsContainer();
    if (!settings)
        return nullptr;
    TGConfigurationContainer *c = settings->setUnSortedContext(QStringLiteral("OrderSettings"), true);
    // The other methods read and write the quick search settings at the container's current
    // context, so the context is changed again as soon as the order's container is taken.
    settings->setContext(QString(), false);
    return c;
}

bool TAbstractClientServerBrowser::selectionMode() const
{
    // Asks the location button, so that while neither button is checked, as during construction,
    // the mode counts as selection.
    return !m_location->isChecked();
}

// --- statements ---

void TAbstractClientServerBrowser::DecomposeSQL()
{
    // Always starts from m_initialSQL, never from the text last activated, so conditions added by
    // earlier rebuilds do not pile up.
    m_statement.setInitialSQL(m_initialSQL, getDBPlatformOfDataSet(*GetDataSet()));
}

// Refreshes the pieces that can change without a call into this class (quick filter, restricted
// tables, fixed order). The order, filter and quick search conditions are used as their own
// methods left them.
QStringList TAbstractClientServerBrowser::ComposeSQL()
{
    m_statement.quickFilterCondition = GetQuickFilterCondition();
    m_statement.restrictedTables = TBrowserServices::instance().restrictedTables();
    m_statement.fixedOrder = HasFixedOrder();
    TDataSet *rows = GetDataSet();
    // The statement keeps this function together with a bare pointer to the data set, so it must
    // not be called once that data set is gone. Each compose replaces it.
    m_statement.collateOrder = [rows](const QString &order) { return collateNameOrder(order, *rows); };
    return m_statement.compose();
}

QStringList TAbstractClientServerBrowser::fallbackSQL() const
{
    // Works on a copy, so the order, filter and search of the live statement stay untouched.
    TListStatement s = m_statement;
    s.setInitialSQL(m_initialSQL, getDBPlatformOfDataSet(*GetDataSet()));
    s.quickFilterCondition = GetQuickFilterCondition();
    return s.restrictedInitial();
}

void TAbstractClientServerBrowser::openDataSet()
{
    TAbstractBrowser::openDataSet();
}

// Answers whether the data set now carries the composed statement. Without a data set there is
// nothing to refuse, so the answer is true and callers keep their new pieces.
bool TAbstractClientServerBrowser::RebuildSQL()
{
    if (!GetDataSet())
        return true;
    beginWaitCursor();
    bool ok = false;
    try {
        DecomposeSQL();
        ok = ActivateSQL(ComposeSQL(), m_statement.guard(), m_statement.restrictedReading());
    } catch (...) {
        endWaitCursor();
        throw;
    }
    endWaitCursor();
    return ok;
}

// Gives the data set a new statement, or leaves it with the old one and answers false. An error
// has then already been shown, so callers only add which order, filter or search failed.
bool TAbstractClientServerBrowser::ActivateSQL(const QStringList &lines, std::shared_ptr<const TUserSQLGuard> guard,
                                               std::shared_ptr<const TRestrictedTables> restricted)
{
    TDataSet *ds = GetDataSet();
    if (!ds)
        return true;
    const QStringList kept = ds->sqlLines();
    const std::shared_ptr<const TUserSQLGuard> keptGuard = ds->userSQLGuard();
    const std::shared_ptr<const TRestrictedTables> keptRestricted = ds->restrictedTables();
    const auto tables = [](const std::shared_ptr<const TRestrictedTables> &t) { return t ? *t : TRestrictedTables(); };
    // An unchanged statement is not read again. A null table of restrictions counts as an empty
    // one, and of the guards only their presence is compared.
    if (kept == lines && (keptGuard != nullptr) == (guard != nullptr) && tables(keptRestricted) == tables(restricted))
        return true;
    const bool wasOpen = ds->active();
    // Reset after the early returns above, so the flag has a meaning only when this call answers
    // false.
    m_activationCancelled = false;
    // An open list reads the new statement beside the window thread (a new
    // order of a large list takes the server a while), showing its rows meanwhile.
    // A statement with parameters takes their values as it opens (its open
    // hooks bind them): read here.
    const auto withoutParameters = [](const QString &sql) {
        TParameters parameters;
        parameters.parseSQL(sql);
        return parameters.count() == 0;
    };
    if (wasOpen && !ds->isDetailQuery() && ds->commandType() == TDataSet::TCommandType::Text
        && ds->parameters().count() == 0 && withoutParameters(lines.join(u'\n'))) {
        QString error;
        // Both pointers are moved away here, which is possible because each branch that follows
        // returns. On false the old text is not put back as it is further down, so reopenBeside
        // must leave the data set on it.
        if (reopenBeside(lines.join(u'\n'), std::move(guard), std::move(restricted), error))
            return true;
        // False with an empty error text is the user's Storno; a refusal by the server brings a
        // text.
        if (error.isEmpty()) {
            m_activationCancelled = true;
            return false;
        }
        ErrorMsg(gtr("Chyba při aktivaci nového SQL dotazu.\r\nSQL dotaz je chybný, bude aktivován původní SQL dotaz!")
                 + QStringLiteral("\r\r") + error);
        return false;
    }
    ds->disableControls();
    try {
        // A closed list only takes the new text and answers true; a mistake in the statement then
        // shows when the list is opened.
        if (wasOpen)
            ds->close();
        ds->setSQLLines(lines);
        ds->setUserSQLGuard(std::move(guard));
        ds->setRestrictedTables(std::move(restricted));
        if (wasOpen)
            ds->open();
    } catch (const TGException &e) {
        ErrorMsg(gtr("Chyba při aktivaci nového SQL dotazu.\r\nSQL dotaz je chybný, bude aktivován původní SQL dotaz!")
                 + QStringLiteral("\r\r") + e.message());
        // Text, guard and restrictions go back together, because they were set as one and the old
        // text must be read under its own restrictions.
        ds->setSQLLines(kept);
        ds->setUserSQLGuard(keptGuard);
        ds->setRestrictedTables(keptRestricted);
        // Reading the old statement can fail as well. The controls are enabled before that
        // exception leaves, or the grid would stay frozen.
        try {
            if (wasOpen && !ds->active())
                ds->open();
        } catch (...) {
            ds->enableControls();
            throw;
        }
        ds->enableControls();
        return false;
    }
    ds->enableControls();
    return true;
}

// --- ordering ---

void TAbstractClientServerBrowser::BuildOrderMenu()
{
    beginWaitCursor();
    orderMenu()->clear();
    if (!HasFixedOrder()) {
        // Created with the first menu, so the methods below do nothing about ordering until the
        // menu has been built once. A fixed order leaves the menu empty and never creates it.
        if (!m_orderSettings)
            m_orderSettings = std::make_unique<TOrderAndGroupingSettings>(orderContainer(), GetDataSet());
        QStringList names;
        m_orderSettings->fillSettingNames(names);
        for (const QString &name : names)
            orderMenu()->addAction(name)->setCheckable(true);
    }
    endWaitCursor();
}

void TAbstractClientServerBrowser::OrderMenuItemClick(QAction *item)
{
    if (!m_orderSettings)
        return;
    // An ampersand marks a mnemonic in a menu text, so it is taken out before the text serves as a
    // setting's name.
    m_orderSettings->setCurrentSetting(item->text().remove(u'&'));
    ActivateOrder();
}

void TAbstractClientServerBrowser::ShowOrderEditor()
{
    if (!m_orderSettings)
        return;
    m_orderSettings->showEditor(false);
    // The menu is rebuilt first, since ActivateOrder checks the item of the current setting and
    // the editor may have added or renamed settings.
    BuildOrderMenu();
    ActivateOrder();
}

// Makes the current order setting the list's order. On failure the statement, the label, the menu
// and the current setting return to the order the rows are still in.
void TAbstractClientServerBrowser::ActivateOrder()
{
    if (HasFixedOrder()) {
        // initialOrder() needs the statement taken apart first. Nothing is read again here: the
        // order is noted only for the column title and the location search.
        DecomposeSQL();
        m_statement.currentOrder = m_statement.initialOrder();
        GetOrderColumnName();
        return;
    }
    if (!m_orderSettings)
        return;
    // The label holds the name of the order in force, so it must be read before it is cleared.
    const QString oldName = labelOrderSetting()->text();
    labelOrderSetting()->clear();
    const QString old = m_statement.currentOrder;
    const QString name = m_orderSettings->getCurrentSettingName();
    if (name.isEmpty()) {
        m_titleClickColumn = nullptr;
        return;
    }
    QString list;
    m_orderSettings->getOrder(name, list);
    // A kept ordering may sort by a column whose right went since.
    if (TDataSet *ds = GetDataSet()) {
        try {
            checkOrderListReadable(*ds, list);
        } catch (const EOrderReadRightError &e) {
            ErrorMsg(gtr("Nastavení řazení: \"%1\" nelze aktivovat!").arg(name) + QStringLiteral("\r\r") + e.message());
            m_titleClickColumn = nullptr;
            return;
        }
    }
    m_statement.currentOrder = list;
    if (RebuildSQL()) {
        UpdateOrderColumnTitle(firstOrderField(m_statement.currentOrder));
        labelOrderSetting()->setText(name);
        for (QAction *a : orderMenu()->actions())
            a->setChecked(a->text().remove(u'&') == name);
        if (columnsSettings())
            columnsSettings()->updateKeyColumnsReadOnly();
    } else {
        // Given up by Storno: the list keeps its order without a word.
        if (!m_activationCancelled)
            ErrorMsg(gtr("Nastavení řazení: \"%1\" nelze aktivovat!").arg(name));
        // The list keeps its rows in the old order: its name stays beside it,
        // checked in the menu and current for the list's next opening.
        m_statement.currentOrder = old;
        // If "By date" is refused while "By name" was in force, "By name" becomes current again. A
        // name the editor has removed meanwhile is not restored, and no setting is current then.
        m_orderSettings->setCurrentSetting(m_orderSettings->settingExists(oldName) ? oldName : QString());
        labelOrderSetting()->setText(oldName);
        for (QAction *a : orderMenu()->actions())
            a->setChecked(!oldName.isEmpty() && a->text().remove(u'&') == oldName);
    }
    m_titleClickColumn = nullptr;
}

// Finds the column the location search jumps by. m_orderColumnName ends up empty when the order is
// empty or its first column may not be read, and ExecuteQuickSearch then goes to the first row.
void TAbstractClientServerBrowser::GetOrderColumnName()
{
    QString name = firstOrderField(m_statement.currentOrder);
    if (TDataSet *ds = GetDataSet(); ds && !name.isEmpty()) {
        // The quick search jumps by the order's column: only by one the user
        // may read.
        const TField *f = readableOrderField(*ds, name);
        name = f ? f->fieldName() : QString();
    }
    m_orderColumnName = name;
    UpdateOrderColumnTitle(name);
}

// Orders the list by a clicked column: an existing setting beginning with that column is used, a
// second click on the current one reverses it, and otherwise a new setting is stored under the
// column's title.
void TAbstractClientServerBrowser::OrderByColumn(TExtendedColumn *column)
{
    if (HasFixedOrder()) {
        A_EditRecord->trigger();
        return;
    }
    if (!m_orderSettings || !column || !column->field)
        return;
    TField *field = column->field;
    const TFieldKind kind = field->fieldKind();
    if (kind == TFieldKind::Calculated)
        return;
    if (kind == TFieldKind::Lookup) {
        const QString n = field->fieldName();
        // The suffix has 9 characters, so 10 is the shortest name that leaves something in front
        // of it. "CITY_LOOK_ORD" has 13, and its first 4 give the field CITY, which is ordered by
        // instead of the lookup.
        if (n.size() < 10 || !n.endsWith(QLatin1String("_LOOK_ORD"), Qt::CaseInsensitive))
            return;
        field = GetDataSet()->findField(n.left(n.size() - 9));
        if (!field)
            return;
    }
    // The origin is preferred to the field name when there is one, and the same text is used both
    // to find a setting and to store a new one, so a later click finds it.
    const QString orderName = field->origin().isEmpty() ? field->fieldName() : field->origin();
    const QString existing = m_orderSettings->findSettingByFirstField(orderName);
    if (!existing.isEmpty()) {
        QString chosen = existing;
        if (existing == m_orderSettings->getCurrentSettingName())
            chosen = m_orderSettings->getReversedOrderSetting(existing);
        // Rebuilt after the reversed setting was asked for, so that a setting made by that call is
        // already in the menu when ActivateOrder looks for its item.
        BuildOrderMenu();
        m_orderSettings->setCurrentSetting(chosen);
        ActivateOrder();
        return;
    }
    QString name = column->titleCaption;
    m_orderSettings->createSetting(name);
    m_orderSettings->storeOrder(name, orderName);
    BuildOrderMenu();
    ActivateOrder();
}

// --- filter ---

TAbstractClientServerBrowser::QuickSearchKept TAbstractClientServerBrowser::keptQuickSearch() const
{
    // isHidden() tells whether the panel itself was hidden; isVisible() would also be false while
    // the whole window is not shown.
    return {quickSearchEdit()->text(), m_statement.quickSearchCondition, !quickSearchPanel()->isHidden(),
            quickSearchTimer()->isActive()};
}

void TAbstractClientServerBrowser::restoreQuickSearch(const QuickSearchKept &kept)
{
    // Condition and text are both set before the mark is updated at the end, because the mark is
    // built from the two. A pending timer starts again with its full interval.
    m_statement.quickSearchCondition = kept.condition;
    quickSearchEdit()->setText(kept.text);
    if (kept.shown)
        quickSearchPanel()->show();
    if (kept.pending)
        quickSearchTimer()->start();
    updateQuickSearchMark();
}

void TAbstractClientServerBrowser::endQuickSearchForFilter()
{
    if (!quickSearchPanel()->isHidden()) {
        quickSearchEdit()->clear();
        m_statement.quickSearchCondition.clear();
        // The base class's version is called by name: the override would run a pending search at
        // once, and so read the new filter's statement outside ActivateFilter's handling of a
        // refused read.
        TAbstractBrowser::HideQuickSearch();
    }
    updateQuickSearchMark();
}

// Applies the filter chosen by name, or none for an empty name. The condition and the flag
// filterHoldsOwnCondition describe the same filter, so they are set, cleared and restored
// together.
void TAbstractClientServerBrowser::ActivateFilter()
{
    const QString old = m_statement.filterCondition;
    const QString oldName = labelFilterSetting()->text();
    const bool oldHoldsOwnCondition = m_statement.filterHoldsOwnCondition;
    if (!filter()) {
        endQuickSearchForFilter();
        labelFilterSetting()->clear();
        m_statement.filterCondition.clear();
        m_statement.filterHoldsOwnCondition = false;
        return;
    }
    const QString name = filter()->GetActualFilterName();
    if (!name.isEmpty()) {
        TGConfigurationContainer parameters;
        FillFilterParameters(parameters);
        try {
            TBrowserFilter::OwnConditionSource source;
            m_statement.filterCondition = filter()->GetFilterCondition(name, &parameters, &source);
            m_statement.filterHoldsOwnCondition = source.holdsOwnCondition;
        } catch (const TGException &e) {
            ErrorMsg(e.message());
            ErrorMsg(gtr("Filtr: \"%1\" je zadán chybně. Filtr není aktivován!").arg(name));
            // The exception came before the assignment, so the statement still holds the old
            // condition and only the name has to go back.
            keepFilter(oldName);
            return;
        }
    } else {
        labelFilterSetting()->clear();
        m_statement.filterCondition.clear();
        m_statement.filterHoldsOwnCondition = false;
    }
    // The list stays as it is until the new statement's rows are read: a read
    // refused or given up by Storno keeps its rows with the quick search that
    // selected them.
    const QuickSearchKept search = keptQuickSearch();
    endQuickSearchForFilter();
    if (!RebuildSQL()) {
        m_statement.filterCondition = old;
        m_statement.filterHoldsOwnCondition = oldHoldsOwnCondition;
        restoreQuickSearch(search);
        // Given up by Storno (without a word) or refused, the list keeps its
        // rows and the filter that selected them, named as before.
        if (!m_activationCancelled)
            ErrorMsg(gtr("Filtr: \"%1\" je zadán chybně. Filtr není aktivován!").arg(name));
        keepFilter(oldName);
        return;
    }
    labelFilterSetting()->setText(name);
    checkFilterMenuItem(name);
    UpdateRecordCount();
    UpdateStatusBar();
}

// Puts a filter's name back in the filter, the label and the menu without touching the statement.
// The filter must exist; ActivateFilter returns earlier when it does not.
void TAbstractClientServerBrowser::keepFilter(const QString &name)
{
    filter()->SetActualFilterName(name);
    labelFilterSetting()->setText(name);
    checkFilterMenuItem(name);
}

void TAbstractClientServerBrowser::checkFilterMenuItem(const QString &name)
{
    const QList<QAction *> items = filterMenu()->actions();
    // The first entry of the menu is never checked, whatever its text; the others are compared
    // without mnemonic marks.
    for (int i = 0; i < items.size(); ++i)
        items[i]->setChecked(i > 0 && items[i]->text().remove(u'&') == name);
}

// --- quick search ---

void TAbstractClientServerBrowser::StartQuickSearch()
{
    TAbstractBrowser::StartQuickSearch();
    FillQuickSearchFields();
}

// Entry 0 stands for all text fields and carries no field name; the others carry theirs as item
// data. A stored field that has no data column in the grid leaves entry 0 chosen.
void TAbstractClientServerBrowser::FillQuickSearchFields()
{
    m_fieldCombo->clear();
    m_fieldCombo->addItem(gtr("(všechna textová pole)"));
    m_fieldCombo->setCurrentIndex(0);
    const QString stored =
        settingsContainer() ? settingsContainer()->currentGetStringDefault(kQuickField, QString()) : QString();
    for (const auto &c : grid()->gridLayout().columns) {
        if (!c->field || !c->field->isDataField())
            continue;
        m_fieldCombo->addItem(c->field->displayLabel(), c->field->fieldName());
        if (c->field->fieldName().compare(stored, Qt::CaseInsensitive) == 0)
            m_fieldCombo->setCurrentIndex(m_fieldCombo->count() - 1);
    }
    m_fieldCombo->setEnabled(selectionMode());
}

QString TAbstractClientServerBrowser::BuildQuickSearchCondition(const TField &field)
{
    return buildQuickSearchCondition(field, quickSearchEdit()->text(), m_substring->isChecked(), TBrowserServices::instance().dialect());
}

QString TAbstractClientServerBrowser::BuildAllStringColumnsCondition()
{
    QList<const TField *> fields;
    for (const auto &c : grid()->gridLayout().columns)
        if (c->field)
            fields << c->field;
    return buildAllStringColumnsCondition(fields, quickSearchEdit()->text(), m_substring->isChecked(),
                                          TBrowserServices::instance().dialect());
}

void TAbstractClientServerBrowser::PrepareQuickSearchCondition()
{
    // Cleared first, so that a chosen field the data set no longer has yields no condition instead
    // of the previous one.
    m_statement.quickSearchCondition.clear();
    // While the field combo is shown it decides where to search; when it is hidden, the order's
    // column does.
    if (!m_fieldCombo->isHidden()) {
        const QString fieldName = m_fieldCombo->currentData().toString();
        if (m_fieldCombo->currentIndex() <= 0 || fieldName.isEmpty())
            m_statement.quickSearchCondition = BuildAllStringColumnsCondition();
        else if (TField *f = GetDataSet()->findField(fieldName))
            m_statement.quickSearchCondition = BuildQuickSearchCondition(*f);
    } else if (!m_orderColumnName.isEmpty()) {
        m_statement.quickSearchCondition = BuildQuickSearchCondition(GetDataSet()->fieldByName(m_orderColumnName));
    }
}

// In location mode the statement is left alone and only the current row moves; in selection mode
// the condition is built and the list read again.
void TAbstractClientServerBrowser::ExecuteQuickSearch()
{
    TDataSet *ds = GetDataSet();
    const QString text = quickSearchEdit()->text();
    if (!selectionMode()) {
        // The column is worked out anew at each search, as the order may have changed since the
        // last one. With an order by NAME, typing "nov" can stop at "Novák", because case is
        // ignored and the beginning is enough.
        GetOrderColumnName();
        if (text.isEmpty() || m_orderColumnName.isEmpty())
            ds->first();
        else
            ds->locate(m_orderColumnName, text, int(TLocateOption::CaseInsensitive) | int(TLocateOption::PartialKey));
        return;
    }
    const QString old = m_statement.quickSearchCondition;
    PrepareQuickSearchCondition();
    if (RebuildSQL()) {
        updateQuickSearchMark();
        UpdateRecordCount();
        UpdateStatusBar();
        return;
    }
    if (m_activationCancelled) {
        // Given up by Storno: the list keeps the rows of the search before,
        // and the text typed stays to be searched again.
        m_statement.quickSearchCondition = old;
        updateQuickSearchMark();
        return;
    }
    ErrorMsg(gtr("Nelze vyhledat!"));
    quickSearchEdit()->clear();
    m_statement.quickSearchCondition.clear();
    updateQuickSearchMark();
}

void TAbstractClientServerBrowser::searchNow()
{
    // Without this the delayed search would run a second time after the immediate one.
    quickSearchTimer()->stop();
    beginWaitCursor();
    thenAlways([this] { ExecuteQuickSearch(); }, [this] { endWaitCursor(); });
}

// In selection mode the panel closes only when its text is empty, so a typed selection cannot
// disappear from sight.
void TAbstractClientServerBrowser::HideQuickSearch()
{
    if (!selectionMode()) {
        TAbstractBrowser::HideQuickSearch();
        return;
    }
    if (!quickSearchEdit()->text().isEmpty())
        return;
    m_statement.quickSearchCondition.clear();
    // A running timer means the emptied text has not been searched yet and the rows are still the
    // former selection's, so the search runs now.
    if (quickSearchTimer()->isActive())
        searchNow();
    updateQuickSearchMark();
    quickSearchPanel()->hide();
}

void TAbstractClientServerBrowser::disableQuickSearch()
{
    // The text goes first: in selection mode HideQuickSearch does nothing while there is any.
    quickSearchEdit()->clear();
    const bool selection = selectionMode();
    HideQuickSearch();
    // HideQuickSearch reads the list only when a search was pending, so it is done here in any
    // case. If it was already read, ActivateSQL finds the same statement and returns at once.
    if (selection)
        ExecuteQuickSearch();
}

// Text typed for a location search stays and is applied as a selection immediately. The choice is
// stored as 0, the value initializeForm reads as selection.
void TAbstractClientServerBrowser::selectionClicked()
{
    if (quickSearchEdit()->isVisible())
        quickSearchEdit()->setFocus();
    if (settingsContainer())
        settingsContainer()->currentSetIntegerDefault(kQuickSearchType, 0, 0);
    m_substring->setEnabled(true);
    m_fieldCombo->setEnabled(true);
    searchNow();
}

void TAbstractClientServerBrowser::locationClicked()
{
    if (quickSearchEdit()->isVisible())
        quickSearchEdit()->setFocus();
    m_substring->setEnabled(false);
    m_fieldCombo->setEnabled(false);
    // ExecuteQuickSearch asks selectionMode(), and with the location button checked it would only
    // move to the first row, leaving the old condition in the statement. The buttons are switched
    // from code, so selectionClicked does not run.
    if (!quickSearchEdit()->text().isEmpty()) {
        quickSearchEdit()->clear();
        // Still as a selection, so that a selection in force goes.
        m_selection->setChecked(true);
        searchNow();
        m_location->setChecked(true);
    }
    if (settingsContainer())
        settingsContainer()->currentSetIntegerDefault(kQuickSearchType, 1, 0);
}

void TAbstractClientServerBrowser::substringClicked()
{
    if (settingsContainer())
        settingsContainer()->currentSetBooleanDefault(kSubstring, m_substring->isChecked(), false);
    if (quickSearchEdit()->isVisible())
        quickSearchEdit()->setFocus();
    // With an empty text the box changes nothing in the rows, so only the setting is stored.
    if (!quickSearchEdit()->text().isEmpty())
        searchNow();
}

void TAbstractClientServerBrowser::fieldComboClicked()
{
    PrepareQuickSearchCondition();
    ExecuteQuickSearch();
    // Entry 0 has no data and is stored as an empty name, which FillQuickSearchFields matches to
    // no column, so all text fields are offered again next time.
    if (settingsContainer())
        settingsContainer()->currentSetStringDefault(kQuickField, m_fieldCombo->currentData().toString(), QString());
}

void TAbstractClientServerBrowser::FillReportVariables(TGConfigurationContainer &variables)
{
    TAbstractBrowser::FillReportVariables(variables);
    // Taken afresh, since the quick filter may have changed after the statement was last composed.
    // The report then gets the conditions and the order as two variables.
    m_statement.quickFilterCondition = GetQuickFilterCondition();
    variables.currentSetString(QStringLiteral("FILTER"), m_statement.addedConditions(), true);
    variables.currentSetString(QStringLiteral("ORDERING"), m_statement.currentOrder, true);
}

void TAbstractClientServerBrowser::DataSetAfterScroll()
{
    // The rows of a detail query change with its master and not through the methods here, so the
    // count and the status bar are brought up to date as its rows move.
    if (IsDetailQuery()) {
        UpdateRecordCount();
        UpdateStatusBar();
    }
}
