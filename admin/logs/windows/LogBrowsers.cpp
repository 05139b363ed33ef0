/*
 * Lets a panel of filters drive the query of a log window. A change in the panel goes into
 * m_filters; a toggled button recomposes the statement, while a new value or day only reopens it.
 * The statement takes its condition from GetQuickFilterCondition and its values in beforeOpen, so
 * both come from the same object. During initialization the settings are loaded before the panel
 * is built, and the panel is built before its lists are filled, as each step reads what the last
 * one left.
 */
#include "LogBrowsers.h"

#include "DisplayedUserName.h"
#include "GMessags.h"
#include "GSysUtil.h"
#include "LogRecordForms.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <QComboBox>
#include <QDateEdit>
#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kUserColumn = QStringLiteral("UserName");
const QString kImplicitUser = QStringLiteral("¤");

// The implicit user of a database without named users is shown as the
// computer's user who wrote the row (stored beside it), else as this one's.
void showUsersByTheirNames(TDataSet &query)
{
    TField *user = query.findField(kUserColumn);
    // This runs after each open; a field that already has a handler keeps it.
    if (!user || user->onGetText)
        return;
    user->onGetText = [](const TField &field, bool displayText) {
        const QString stored = field.asString();
        // Only text meant for display is replaced; a caller asking for the raw text gets the
        // stored sign.
        if (!displayText || stored.trimmed() != kImplicitUser)
            return stored;
        // Looked up through the field at each call, so the handler captures nothing and reads the
        // current row. A stored "¤" beside "jan " is shown as "jan"; with that column missing or
        // blank, displayedUserName decides.
        const TField *netUser = field.dataSet() ? field.dataSet()->findField(QStringLiteral("GNetUser")) : nullptr;
        const QString writer = netUser ? netUser->asString().trimmed() : QString();
        return writer.isEmpty() ? displayedUserName(kImplicitUser) : writer;
    };
}

} // namespace

TLogBrowser::TLogBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                         const TFormData &data, TLogKind kind)
    : TAbstractClientServerBrowser(owner, settings, idParameter, data), m_filters(kind)
{
}

TLogBrowser::~TLogBrowser() = default;

void TLogBrowser::initializeForm()
{
    // Whoever creates the window: the menu, or the windows of the last run.
    if (!TBrowserServices::instance().isAdministrator())
        throw TGException(QStringLiteral("Log soubory smí prohlížet pouze správce."));
    // Stays until the method ends, so it covers the queries that fill the lists too.
    TWaitCursorScope wait;
    // Loaded first: the buttons take their checked state, and the lists their selection, from the
    // filters.
    if (settingsContainer())
        m_filters.load(*settingsContainer());
    createFilterPanel();
    fillFilterLists();
    TAbstractClientServerBrowser::initializeForm();
    // Set after the base class has initialized, so that its set-up cannot undo it. The action only
    // shows the row here.
    A_EditRecord->setEnabled(true);
}

TDataSet *TLogBrowser::GetDefaultDataSet()
{
    // The day starts at today whenever the data set is made.
    m_filters.setDate(QDate::currentDate());
    // The window owns the data set and the caller only borrows it. Another call would destroy the
    // one handed out before.
    m_query = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
    m_query->setObjectName(QStringLiteral("Query"));
    m_query->setReadOnly(true);
    m_query->setSQLLines({QStringLiteral("select *"), QStringLiteral("from ") + m_filters.table()});
    // The filters' values go in as parameters whatever statement the list composed.
    m_query->beforeOpen = [this](TDataSet &query) { m_filters.bindValues(query.parameters()); };
    m_query->afterOpen = [](TDataSet &query) { showUsersByTheirNames(query); };
    return m_query.get();
}

// Gives text with parameter names only; it relies on beforeOpen to supply the values.
QString TLogBrowser::GetQuickFilterCondition() const
{
    return m_filters.condition();
}

void TLogBrowser::createFilterPanel()
{
    auto *panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("FilterPanel"));
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(4, 2, 4, 2);
    for (int i = 0; i < m_filters.count(); ++i) {
        const TLogFilterDefinition &definition = m_filters.definitions()[size_t(i)];
        auto *button = new QToolButton(panel);
        button->setObjectName(QStringLiteral("SB_") + definition.switchKey);
        button->setText(definition.caption);
        button->setToolTip(definition.hint);
        button->setCheckable(true);
        // Set before the toggled signal is connected below, so showing the saved state does not
        // run the query.
        button->setChecked(m_filters.isOn(i));
        layout->addWidget(button);
        filterButtons << button;
        QComboBox *list = nullptr;
        if (definition.isDate()) {
            datePicker = new QDateEdit(m_filters.date(), panel);
            datePicker->setObjectName(QStringLiteral("DTP_Datum"));
            datePicker->setCalendarPopup(true);
            layout->addWidget(datePicker);
            // The picker already holds its day when this is connected, so only later changes
            // arrive.
            connect(datePicker, &QDateEdit::dateChanged, this, [this](const QDate &date) { dateChosen(date); });
        } else {
            list = new QComboBox(panel);
            list->setObjectName(QStringLiteral("CB_") + definition.valueKey);
            list->setMaxVisibleItems(20);
            // Sized by a few characters, not by its longest value (a long
            // source description made the panel wider than the main window);
            // the list that drops down shows the values whole.
            list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            list->setMinimumContentsLength(3);
            layout->addWidget(list, 1);
            // The activated signal comes from the user's choice and not from setCurrentIndex. The
            // stored value is passed on, not the text shown for it.
            connect(list, &QComboBox::activated, this,
                    [this, i, list](int index) { valueChosen(i, list->itemData(index).toString()); });
        }
        // The date filter adds a null entry, which keeps this list's indexes equal to the filters'
        // numbers.
        valueLists << list;
        connect(button, &QToolButton::toggled, this, [this, i](bool on) { filterToggled(i, on); });
    }
    layout->addStretch();
    // Second place in the window's column, after its first item.
    if (auto *main = qobject_cast<QVBoxLayout *>(this->layout()))
        main->insertWidget(1, panel);
}

void TLogBrowser::fillFilterLists()
{
    TConnection &connection = *TBrowserServices::instance().connection();
    for (int i = 0; i < m_filters.count(); ++i) {
        QComboBox *list = valueLists[i];
        if (!list)
            continue;
        // Clearing and refilling move the current index; the blocker keeps those changes from
        // being signalled.
        const QSignalBlocker block(list);
        list->clear();
        // Each value as stored behind the text it is shown by.
        const bool users = m_filters.definitions()[size_t(i)].column == kUserColumn;
        for (const QString &value : m_filters.distinctValues(connection, i))
            list->addItem(users ? displayedUserName(value) : value, value);
        // The drop-down is as wide as its longest text plus 24 pixels, up to 480: a text of 300
        // gives 324, one of 600 gives 480.
        list->view()->setMinimumWidth(std::min(list->view()->sizeHintForColumn(0) + 24, 480));
        // A stored value that is no longer offered selects nothing; the
        // condition keeps it.
        list->setCurrentIndex(list->findData(m_filters.value(i), Qt::UserRole, Qt::MatchFixedString));
    }
}

// Switching a filter adds or removes a part of the condition, so the statement is composed anew
// and the record count follows.
void TLogBrowser::filterToggled(int filter, bool on)
{
    m_filters.setOn(filter, on);
    // Stored before the query runs, so the choice is kept even if the query fails.
    if (settingsContainer())
        m_filters.store(*settingsContainer());
    runGuarded([this] {
        RebuildSQL();
        UpdateRecordCount();
        UpdateStatusBar();
    });
}

// While the filter is off, the value is only remembered and stored; it takes effect when the
// button is switched on.
void TLogBrowser::valueChosen(int filter, const QString &value)
{
    m_filters.setValue(filter, value);
    if (settingsContainer())
        m_filters.store(*settingsContainer());
    // The condition's text stays; its parameter changed.
    if (m_filters.isOn(filter))
        runGuarded([this] { Refresh(); });
}

// The day is not written to the settings, unlike the other values. The query is reopened only if
// the date filter is on.
void TLogBrowser::dateChosen(const QDate &date)
{
    m_filters.setDate(date);
    for (int i = 0; i < m_filters.count(); ++i)
        if (m_filters.definitions()[size_t(i)].isDate() && m_filters.isOn(i))
            runGuarded([this] { Refresh(); });
}

void TLogBrowser::EditRecord()
{
    TDataSet *query = GetDataSet();
    if (!query || !query->active() || query->isEmpty())
        return;
    // The form works on this window's own query, so stepping in it moves the current row here.
    // exec() returns only once the form is closed, so the reference it holds does not outlive this
    // call.
    TLogRecordForm form(this, *query, m_filters.kind());
    form.exec();
}

TLogCSBrowser::TLogCSBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                             const TFormData &data)
    : TLogBrowser(owner, settings, idParameter, data, TLogKind::EventLog)
{
    setWindowTitle(QStringLiteral("Log soubor událostí"));
}

TDBLogCSBrowser::TDBLogCSBrowser(QWidget *owner, TGConfigurationContainer *settings, const QString &idParameter,
                                 const TFormData &data)
    : TLogBrowser(owner, settings, idParameter, data, TLogKind::ChangeLog)
{
    setWindowTitle(QStringLiteral("DB Log soubor událostí"));
}

void registerLogBrowsers()
{
    registerFormClass<TLogCSBrowser>();
    registerFormClass<TDBLogCSBrowser>();
}
