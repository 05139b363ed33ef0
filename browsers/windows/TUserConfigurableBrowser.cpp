/*
 * Runs a list whose SQL statement, caption and parameters come from a stored definition, and binds
 * the statement anew when a control above the grid changes. InitBrowser loads the definition,
 * builds the panel and binds the first values, in that order, because the values are read from the
 * controls. A control's signal leads to RefreshParameters, which collects the values through
 * currentValues, binds them and reopens the data set if it was open. The controls are reached
 * through the Control pointers in m_params, and collecting their values also rewrites the
 * remembered ones under "FastFilters".
 */
#include "TUserConfigurableBrowser.h"

#include "GMessags.h"
#include "GSysUtil.h"
#include "GTranslate.h"
#include "TAbstractAppWindow.h"
#include "TBrowserServices.h"
#include "TDateTime.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kFastFilters = QStringLiteral("FastFilters");
constexpr int kRowHeight = 24;
constexpr int kPanelHeight = 28;

bool sameDay(TDateTime value, QDate day)
{
    return dateTimeToQDateTime(value).date() == day;
}

} // namespace

TUserConfigurableBrowser::TUserConfigurableBrowser(QWidget *owner, TGConfigurationContainer *settings,
                                                   const QString &idParameter, const TFormData &data)
    : TAbstractClientServerBrowser(owner, settings, idParameter, data)
{
    m_topPanel = new QWidget(this);
    m_topPanel->setObjectName(QStringLiteral("TopPanel"));
    // Without this the panel would show its parent's background and the alternate colour set below
    // would not be seen.
    m_topPanel->setAutoFillBackground(true);
    QPalette p = m_topPanel->palette();
    p.setColor(QPalette::Window, p.color(QPalette::AlternateBase));
    m_topPanel->setPalette(p);
    m_topPanel->setFixedHeight(kPanelHeight);
    // Under the tool bar, above the grid.
    if (auto *box = qobject_cast<QVBoxLayout *>(layout()))
        box->insertWidget(box->indexOf(reinterpret_cast<QWidget *>(grid())), m_topPanel);
}

TUserConfigurableBrowser::~TUserConfigurableBrowser() = default;

// An unknown list code or a blank statement ends in TUserBrowserDefinitionException. The statement
// is only bound here; this method does not open it itself.
void TUserConfigurableBrowser::InitBrowser()
{
    TConnection *connection = TBrowserServices::instance().connection();
    m_query = std::make_unique<TDataSet>(connection);
    m_query->setObjectName(QStringLiteral("Q_Data"));
    auto definitions = TUserBrowserDefinition::LoadDefinitions(connection, TBrowserServices::instance().applicationID());
    // The element belongs to the definitions loaded just above, so what the window needs from it
    // is read before this method ends.
    TGConfigurationContainer *list = definitions->currentFindElement(GetIDParameter());
    if (!list || !list->isContainer())
        throw TUserBrowserDefinitionException(
            gtr("Uživatelský seznam \"%1\" neexistuje!").arg(GetIDParameter()));
    setWindowTitle(TUserBrowserDefinition::GetCaption(list));
    m_params = TUserBrowserDefinition::GetParams(list);
    // The panel writes its controls into m_params, so loading m_params again later would lose them
    // unless the panel were built again too.
    buildPanel();
    m_sql = TUserBrowserDefinition::GetSQL(list);
    if (m_sql.trimmed().isEmpty())
        throw TUserBrowserDefinitionException(gtr("Není zadán SQL dotaz!"));
    m_readOnly = TUserBrowserDefinition::GetReadOnly(list);
    // Reading the controls also stores their values: a remembered lookup code that the lookup no
    // longer returns leaves the blank row chosen and is dropped here.
    bindUserListStatement(*m_query, m_sql, *currentValues());
}

// Null when the window has no settings, or when the section is absent and create is false. An
// element of that name that is no container also gives null and is not replaced, so callers have
// to test the result even with create.
TGConfigurationContainer *TUserConfigurableBrowser::fastFilters(bool create) const
{
    TGConfigurationContainer *settings = settingsContainer();
    if (!settings)
        return nullptr;
    TGConfigurationContainer *c = settings->currentFindElement(kFastFilters);
    if (!c && create) {
        settings->currentAddItem(kFastFilters, TGConfigurationContainer::Create());
        c = settings->currentFindElement(kFastFilters);
    }
    return c && c->isContainer() ? c : nullptr;
}

QWidget *TUserConfigurableBrowser::parameterControl(const QString &name) const
{
    for (const TUserBrowserParameterDefinition &p : m_params)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return p.Control;
    return nullptr;
}

// Places labels and controls by hand from left to right, with x as the next free position. A label
// 50 wide at 10 moves x to 64; a control 150 wide then stands at 64 and the next parameter starts
// at 222.
void TUserConfigurableBrowser::buildPanel()
{
    m_building = true;
    const TGConfigurationContainer *remembered = fastFilters(false);
    int x = 10;
    int rowOffset = 0;
    for (TUserBrowserParameterDefinition &param : m_params) {
        // A second row lies 24 lower and the panel grows from 28 to 52.
        if (param.Type == TUserBrowserParameterDefinition::pkNewRow) {
            rowOffset += kRowHeight;
            m_topPanel->setFixedHeight(m_topPanel->height() + kRowHeight);
            x = 10;
            continue;
        }
        // The separator's Width is spent on the gap. If it has a lookup statement it still gets a
        // combo box, which therefore keeps its default width.
        if (param.Type == TUserBrowserParameterDefinition::pkSeparator)
            x += param.Width;
        QString labelText;
        // A check box carries its caption itself; only when a lookup turns it into a combo box
        // does it need a label.
        if (!param.LookupSQL.isEmpty() || param.Type != TUserBrowserParameterDefinition::pkCheckBox)
            labelText = param.Caption;
        QWidget *control = param.Type == TUserBrowserParameterDefinition::pkSeparator && param.LookupSQL.isEmpty()
                               ? nullptr
                               : makeControl(param, remembered);
        if (!labelText.isEmpty()) {
            auto *label = new QLabel(labelText, m_topPanel);
            label->adjustSize();
            label->move(x, rowOffset + 8);
            x += label->width() + 4;
        }
        if (control) {
            if (param.Width > 0 && param.Type != TUserBrowserParameterDefinition::pkSeparator)
                control->setFixedWidth(param.Width);
            // makeControl has set the height within a row, 4 or 6, so in the second row the
            // control lands at 28 or 30.
            control->move(x, control->y() + rowOffset);
            x += control->width() + 8;
            param.Control = control;
        }
    }
    m_building = false;
}

// A lookup statement decides before the kind does: it makes a combo box for a parameter of any
// kind that gets here. The remembered value is set before the signal is connected, so restoring it
// starts no refresh. The panel owns the control.
QWidget *TUserConfigurableBrowser::makeControl(const TUserBrowserParameterDefinition &param,
                                               const TGConfigurationContainer *remembered)
{
    const TGConfigurationContainer *value = remembered ? remembered->currentFindElement(param.Name) : nullptr;
    auto refresh = [this] {
        if (!m_building)
            runGuarded([this] { RefreshParameters(); });
    };
    QWidget *control = nullptr;
    if (!param.LookupSQL.isEmpty()) {
        auto lookup = std::make_unique<TDataSet>(TBrowserServices::instance().connection());
        lookup->setParamCheck(false);
        lookup->setSQL(param.LookupSQL);
        lookup->open();
        auto *combo = new QComboBox(m_topPanel);
        combo->setMaxVisibleItems(15);
        combo->view()->setMinimumWidth(400);
        // The blank row has no data, which currentValues takes as "no value"; the search for the
        // remembered code below therefore starts at 1.
        combo->addItem(QString());
        TField &key = lookup->fieldByName(QStringLiteral("kod"));
        TField &text = lookup->fieldByName(QStringLiteral("popis"));
        for (lookup->first(); !lookup->eof(); lookup->next())
            combo->addItem(text.asString(), key.value());
        lookup->close();
        if (value) {
            const QString wanted = value->readAsString();
            for (int i = 1; i < combo->count(); ++i)
                if (combo->itemData(i).toString() == wanted)
                    combo->setCurrentIndex(i);
        }
        combo->resize(150, combo->sizeHint().height());
        combo->move(0, 4);
        // Sent only for a choice made by the user, not for setCurrentIndex.
        connect(combo, &QComboBox::activated, this, refresh);
        control = combo;
    } else if (param.Type == TUserBrowserParameterDefinition::pkText) {
        auto *edit = new QLineEdit(m_topPanel);
        if (value)
            edit->setText(value->readAsString());
        edit->resize(150, edit->sizeHint().height());
        edit->move(0, 4);
        connect(edit, &QLineEdit::textChanged, this, refresh);
        control = edit;
    } else if (param.Type == TUserBrowserParameterDefinition::pkDate) {
        auto *edit = new QDateEdit(m_topPanel);
        edit->setCalendarPopup(true);
        // Today is never remembered: a list without a date starts with today.
        edit->setDate(value && value->isDateTime() ? dateTimeToQDateTime(value->readAsDateTime()).date()
                                                     : QDate::currentDate());
        edit->resize(100, edit->sizeHint().height());
        edit->move(0, 4);
        connect(edit, &QDateEdit::dateChanged, this, refresh);
        control = edit;
    } else if (param.Type == TUserBrowserParameterDefinition::pkInteger) {
        auto *spin = new QSpinBox(m_topPanel);
        spin->setRange(-999999999, 999999999);
        if (value)
            spin->setValue(value->readAsInteger());
        spin->resize(80, spin->sizeHint().height());
        spin->move(0, 4);
        connect(spin, &QSpinBox::valueChanged, this, refresh);
        control = spin;
    } else if (param.Type == TUserBrowserParameterDefinition::pkCheckBox) {
        auto *box = new QCheckBox(param.Caption, m_topPanel);
        box->setChecked(value && value->readAsInteger() == 1);
        box->resize(box->fontMetrics().horizontalAdvance(param.Caption) + 25, box->sizeHint().height());
        box->move(0, 6);
        connect(box, &QCheckBox::clicked, this, refresh);
        control = box;
    }
    if (control)
        control->setObjectName(QStringLiteral("P_") + param.Name);
    return control;
}

// The old value is deleted first, so every early way out below leaves the parameter without a
// remembered value. A parameter without a name is never stored, and a value of a type not listed
// in the switch throws.
void TUserConfigurableBrowser::StoreValueToCCF(const QString &name, const QVariant &value)
{
    if (name.isEmpty())
        return;
    TGConfigurationContainer *c = fastFilters(true);
    if (!c)
        return;
    if (c->currentIndexOf(name) >= 0)
        c->currentDeleteItem(name);
    if (!value.isValid() || value.isNull())
        return;
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        if (value.toDate() != QDate::currentDate())
            c->currentSetDateTime(name, qDateTimeToDateTime(wallClockDateTime(value.toDate(), QTime(0, 0))), true);
        break;
    case QMetaType::QDateTime:
        if (!sameDay(qDateTimeToDateTime(value.toDateTime()), QDate::currentDate()))
            c->currentSetDateTime(name, qDateTimeToDateTime(value.toDateTime()), true);
        break;
    case QMetaType::Double:
        c->currentSetFloatDefault(name, value.toDouble(), 0);
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Bool:
        c->currentSetIntegerDefault(name, value.toInt(), 0);
        break;
    case QMetaType::QString:
        c->currentSetStringDefault(name, value.toString(), QString());
        break;
    default:
        throw TUserBrowserDefinitionException(QStringLiteral("Chyba v metode TUserConfigurableBrowser.StoreValueToCCF"));
    }
}

// The control's class decides how a value is read, the parameter's kind how it is bound. A lookup
// on a text parameter thus binds its code as text, while on the kinds left to the default branch
// the code is turned into an integer. Parameters without a control are left out.
std::unique_ptr<TGConfigurationContainer> TUserConfigurableBrowser::currentValues()
{
    auto values = TGConfigurationContainer::Create();
    for (const TUserBrowserParameterDefinition &param : m_params) {
        if (!param.Control)
            continue;
        QVariant v;
        if (auto *combo = qobject_cast<QComboBox *>(param.Control))
            v = combo->currentData();
        else if (auto *edit = qobject_cast<QLineEdit *>(param.Control))
            v = edit->text();
        else if (auto *date = qobject_cast<QDateEdit *>(param.Control))
            v = date->date();
        else if (auto *spin = qobject_cast<QSpinBox *>(param.Control))
            v = spin->value();
        else if (auto *box = qobject_cast<QCheckBox *>(param.Control))
            v = box->isChecked() ? 1 : 0;
        StoreValueToCCF(param.Name, v);
        const bool none = !v.isValid() || v.isNull();
        switch (param.Type) {
        case TUserBrowserParameterDefinition::pkText:
            values->currentSetString(param.Name, none ? QString() : v.toString(), true);
            break;
        case TUserBrowserParameterDefinition::pkDate: {
            // A date parameter with a blank lookup is bound as 1 January 1900, since the statement
            // gets a value in any case.
            const QDate day = none ? QDate(1900, 1, 1) : v.toDate();
            values->currentSetDateTime(param.Name, qDateTimeToDateTime(wallClockDateTime(day, QTime(0, 0))), true);
            break;
        }
        default:
            values->currentSetInteger(param.Name, none ? 0 : v.toInt(), true);
            break;
        }
    }
    TBrowserServices::instance().getUserSQLParameters(*values);
    return values;
}

void TUserConfigurableBrowser::RefreshParameters()
{
    TDataSet *data = GetDataSet();
    if (!data)
        return;
    // The statement stays as the list composed it (order, filter and quick
    // search in force); only the values of its parameters change.
    std::vector<QVariant> previous;
    for (const TParameter &p : data->parameters())
        previous.push_back(p.value);
    // Noted before the binding, because only a list that was open is opened again.
    const bool wasOpen = data->active();
    const auto values = currentValues();
    bindUserListStatement(*data, data->sqlLines().join(u'\n'), *values);
    if (wasOpen) {
        TWaitCursorScope wait;
        try {
            data->open();
        } catch (const TGException &e) {
            // The old values go back by position. This relies on the statement text being the
            // same, so that its parameters come in the same order as when they were saved.
            int i = 0;
            for (TParameter &p : data->parameters())
                p.setValue(previous.at(size_t(i++)));
            ErrorMsg(gtr("Chyba při aktivaci nového SQL dotazu.\r\nSQL dotaz je chybný, bude aktivován původní SQL "
                         "dotaz!") + QStringLiteral("\r\n\r\n") + e.message());
            // This second opening is not caught here; if it fails too, the exception goes to the
            // caller and the counts below are not updated.
            data->open();
        }
    }
    UpdateRecordCount();
    UpdateStatusBar();
}

void TUserConfigurableBrowser::registerClasses()
{
    registerFormClass<TUserConfigurableBrowser>();
}
