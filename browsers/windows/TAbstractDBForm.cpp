/*
 * Connects the keyboard, the change log and date entry of a form to the database fields behind its
 * controls. The key handlers look at the active control, ask the browser services for the edit
 * right, put the data set into edit state and then write the field, showing a TGException as a
 * message. Shortcuts arrive through eventFilter, which tries the form's own actions when it is
 * embedded and then those of the nested list around the focused control. The change log exists
 * only once startChangeLog has been called with logging enabled and a connection present.
 */
#include "TAbstractDBForm.h"

#include "DBComboFilter.h"
#include "TDBLookupComboBox.h"
#include "DBLogDataSetManager.h"
#include "DataAwareControls.h"
#include "DateEntry.h"
#include "GMessags.h"
#include "TAbstractNestedBrowser.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"
#include "TFieldBinder.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>

namespace {

// The keypad flag is not in the mask, so Delete on the numeric keypad still counts as a key
// without modifiers.
bool anyModifier(Qt::KeyboardModifiers shift)
{
    return shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
}

// The nearest base form above a widget.
const TAbstractForm *formOf(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (auto *form = qobject_cast<const TAbstractForm *>(w))
            return form;
    return nullptr;
}

QKeySequence sequenceOf(const QKeyEvent *event)
{
    return QKeySequence(event->keyCombination());
}

} // namespace

TAbstractDBForm::TAbstractDBForm(QWidget *owner, Qt::WindowFlags flags)
    : TAbstractForm(owner, flags), m_comboFilters(std::make_unique<TDBComboFilterManager>())
{
}

// Both managers go before the base class destroys the child widgets. The destructor is defined
// here because the header only forward-declares their types, and unique_ptr needs them complete to
// delete them.
TAbstractDBForm::~TAbstractDBForm()
{
    m_logManager.reset();
    m_comboFilters.reset();
}

void TAbstractDBForm::startChangeLog()
{
    // A second call does nothing once the manager exists, and a call without a connection creates
    // none, so it can be repeated later. The caption is read at this moment: a title set
    // afterwards does not reach the description passed here.
    if (m_logManager || !IsDBLogEnabled() || !TBrowserServices::instance().connection())
        return;
    m_logManager = std::make_unique<TDBLogDataSetManager>(this, TBrowserServices::instance().connection(), TBrowserServices::instance().applicationID(),
                                                          TBrowserServices::instance().userName(), GetSourceDescription());
}

bool TAbstractDBForm::IsDBLogEnabled() const
{
    return TBrowserServices::instance().isDBLogEnabled();
}

QString TAbstractDBForm::className() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString TAbstractDBForm::GetSourceDescription() const
{
    return windowTitle() + QStringLiteral(" <") + className() + u'>';
}

void TAbstractDBForm::InstallDateEntry(TDataSet &dataSet)
{
    // The function called is a free one whose name differs from the member's only in the case of
    // its first letter.
    installDateEntry(dataSet);
}

void TAbstractDBForm::RemoveDateEntry(TDataSet &dataSet)
{
    removeDateEntry(dataSet);
}

void TAbstractDBForm::InstallDateEntryForControls(QWidget *parent)
{
    // The search goes through all levels below the parent, and an edit without a field is passed
    // over, so edits must be bound before the call.
    for (TDBEdit *edit : parent->findChildren<TDBEdit *>())
        if (TField *f = edit->field())
            installDateEntry(*f);
}

void TAbstractDBForm::RemoveDateEntryForControls(QWidget *parent)
{
    for (TDBEdit *edit : parent->findChildren<TDBEdit *>())
        if (TField *f = edit->field())
            removeDateEntry(*f);
}

void TAbstractDBForm::AddDateButtons(QWidget *parent)
{
    for (TDBEdit *edit : parent->findChildren<TDBEdit *>()) {
        if (edit->isReadOnly())
            continue;
        const TField *f = edit->field();
        if (!f)
            continue;
        // A date-time field formatted as dd.MM.yyyy gets the button, one formatted as dd.MM.yyyy
        // hh:mm does not.
        const bool date = f->dataType() == TFieldType::Date;
        const bool dateTime = (f->dataType() == TFieldType::DateTime || f->dataType() == TFieldType::TimeStamp)
            && !f->displayFormat().contains(u'h');
        if (date || dateTime)
            edit->addDateButton();
    }
}

void TAbstractDBForm::watchBinder(TFieldBinder *binder)
{
    // The edit is told to keep its refused text before the message comes up, and the focus is set
    // to the editor only afterwards. With the form as context, the connection ends when the form
    // is destroyed.
    connect(binder, &TFieldBinder::valueRefused, this, [](QObject *editor, const QString &message) {
        if (auto *edit = qobject_cast<TDBEdit *>(editor))
            edit->keepRefusedText();
        ErrorMsg(message);
        if (auto *w = qobject_cast<QWidget *>(editor))
            w->setFocus();
    });
}

bool TAbstractDBForm::DoDeleteKey(Qt::KeyboardModifiers shift)
{
    if (anyModifier(shift))
        return TAbstractForm::DoDeleteKey(shift);
    if (auto *lookup = qobject_cast<TDBLookupComboBox *>(activeControl()))
        return deleteLookupValue(lookup);
    auto *combo = qobject_cast<TDBComboBox *>(activeControl());
    if (!combo)
        return TAbstractForm::DoDeleteKey(shift);
    // While the combo box is editable or its list is open, Delete is reported as not handled here.
    if (combo->isEditable() || isDroppedDown(combo))
        return false;
    TField *f = combo->field();
    // A combo box without a field needs no right and is merely emptied on screen.
    const bool right = !f || TBrowserServices::instance().fieldEditRight(*f);
    // Without the right nothing is cleared, so the shown value stays too.
    if (!right)
        return true;
    combo->setCurrentIndex(-1);
    if (f) {
        try {
            combo->editDataSet();
            combo->clearField();
        } catch (const TGException &e) {
            ErrorMsg(e.message());
        }
    }
    return true;
}

bool TAbstractDBForm::deleteLookupValue(TDBLookupComboBox *lookup)
{
    if (isDroppedDown(lookup))
        return false;
    TDataSet *ds = lookup->dataSet();
    if (!ds) {
        lookup->setCurrentIndex(-1);
        return true;
    }
    if (lookup->dataField().isEmpty())
        return false;
    // A closed data set or an unknown field gives null, which ends like a missing right: the key
    // counts as handled and nothing changes.
    TField *f = ds->active() ? ds->findField(lookup->dataField()) : nullptr;
    // Without the edit right nothing is cleared, and the shown value stays.
    if (!f || !TBrowserServices::instance().fieldEditRight(*f))
        return true;
    try {
        // The order protects the display: if edit or clear throws, the index is not reset and the
        // old value stays visible.
        if (!ds->isEditing())
            ds->edit();
        f->clear();
        lookup->setCurrentIndex(-1);
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
    return true;
}

bool TAbstractDBForm::DoCtrlDKey(Qt::KeyboardModifiers shift)
{
    // Ctrl must stand alone among the three modifiers; Ctrl+Shift+D goes on to the base form.
    if ((shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != Qt::ControlModifier)
        return TAbstractForm::DoCtrlDKey(shift);
    auto *edit = qobject_cast<TDBEdit *>(activeControl());
    if (!edit)
        return TAbstractForm::DoCtrlDKey(shift);
    TField *f = edit->field();
    if (!f || !edit->fieldIsDate() || edit->isReadOnly() || !TBrowserServices::instance().fieldEditRight(*f))
        return false;
    try {
        edit->editDataSet();
        f->setAsDateTime(Date());
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
    return true;
}

TAbstractNestedBrowser *TAbstractDBForm::shortcutTargetBrowser() const
{
    return TAbstractNestedBrowser::FindNestedBrowserOfControl(QApplication::focusWidget());
}

bool TAbstractDBForm::triggerOwnShortcut(QKeyEvent *event)
{
    const QKeySequence key = sequenceOf(event);
    for (QAction *action : actions()) {
        // A disabled action is passed over rather than ending the search, so a later enabled
        // action with the same key can still run.
        if (!action->isEnabled() || !action->shortcuts().contains(key))
            continue;
        action->trigger();
        return true;
    }
    return false;
}

bool TAbstractDBForm::routeShortcutToNestedBrowser(QKeyEvent *event)
{
    TAbstractNestedBrowser *nested = shortcutTargetBrowser();
    if (!nested || static_cast<QWidget *>(nested) == this)
        return false;
    return nested->triggerOwnShortcut(event);
}

bool TAbstractDBForm::eventFilter(QObject *watched, QEvent *e)
{
    // A shortcut goes first to the nested list the user works in: the form
    // nearest to the focused control offers it to its nested list, or, being
    // a nested list itself, to its own actions, before any outer form's
    // actions could claim the same key.
    if (e->type() == QEvent::ShortcutOverride && watched == QApplication::focusWidget()
        && formOf(static_cast<QWidget *>(watched)) == this) {
        auto *key = static_cast<QKeyEvent *>(e);
        const bool embedded = !isWindow();
        if ((embedded && triggerOwnShortcut(key)) || routeShortcutToNestedBrowser(key)) {
            // An accepted ShortcutOverride keeps Qt from starting its own shortcut for the key,
            // which could run a second action for one key press.
            e->accept();
            return true;
        }
    }
    return TAbstractForm::eventFilter(watched, e);
}
