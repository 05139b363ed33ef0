/*
 * Gives a dialog its keyboard handling by filtering the application's events before the controls
 * see them. A key press on the focused widget goes from the filter to the operation for that key,
 * which classifies the active control, decides whether the key belongs to it, and either acts or
 * lets the key through. Focus moves are queued until the key has been dealt with. Keys that no
 * control takes end in the form's own key handler, and the first showing translates the form
 * before its show hook runs.
 */
#include "TAbstractForm.h"
#include "GSysUtil.h"
#include "TDataBoundControl.h"
#include "TranslateComponent.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDate>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

bool canLeaveControl(TControlKind kind, bool forward, bool droppedDown, const TMemoPosition &memo)
{
    switch (kind) {
    case TControlKind::Memo:
        if (!forward)
            return memo.selectionStartLine == 0;
        return memo.empty || memo.selectionEndLine == memo.lastLine;
    case TControlKind::LookupComboBox:
    case TControlKind::ComboBox:
        return !droppedDown;
    case TControlKind::Edit:
    case TControlKind::Button:
        return true;
    case TControlKind::Other:
        return false;
    }
    return false;
}

namespace {
const TDataBoundControl *dataBound(const QWidget *w)
{
    return dynamic_cast<const TDataBoundControl *>(w);
}

// The visual line of a position: lines of the blocks before it, then the line
// within its block.
int visualLine(const QTextDocument *document, int position)
{
    // Lines are counted from 0 as wrapped on screen, and a block not laid out yet counts as one.
    // If the first paragraph wraps to three lines, a position on the second line of the next
    // paragraph gives 3 + 1 = 4.
    const QTextBlock block = document->findBlock(position);
    int line = 0;
    for (QTextBlock b = document->begin(); b.isValid() && b != block; b = b.next())
        line += (b.layout() && b.layout()->lineCount() > 0) ? b.layout()->lineCount() : 1;
    if (block.isValid() && block.layout() && block.layout()->lineCount() > 0) {
        const QTextLine inBlock = block.layout()->lineForTextPosition(position - block.position());
        if (inBlock.isValid())
            line += inBlock.lineNumber();
    }
    return line;
}

// The composite control that holds a focused inner widget.
QWidget *composite(QWidget *focused, const QWidget *form)
{
    // The search starts at the focused widget itself and stops below the form. The line edit
    // inside an editable combo box thus yields the combo box, and a widget with no composite
    // around it yields itself.
    for (QWidget *w = focused; w && w != form; w = w->parentWidget()) {
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w) ||
            qobject_cast<QCalendarWidget *>(w) || dataBound(w))
            return w;
    }
    return focused;
}
} // namespace

TControlKind controlKindOf(const QWidget *control)
{
    if (!control)
        return TControlKind::Other;
    // Tested before the widget classes, since a lookup control that is also a QComboBox would
    // otherwise be taken for a plain combo box.
    if (const TDataBoundControl *bound = dataBound(control);
        bound && bound->dataControlKind() == TDataBoundControl::Kind::LookupComboBox)
        return TControlKind::LookupComboBox;
    if (qobject_cast<const QPlainTextEdit *>(control) || qobject_cast<const QTextEdit *>(control))
        return TControlKind::Memo;
    if (qobject_cast<const QComboBox *>(control))
        return TControlKind::ComboBox;
    // A spin box counts as an edit, so Up and Down on it move the focus instead of stepping its
    // value.
    if (qobject_cast<const QLineEdit *>(control) || qobject_cast<const QAbstractSpinBox *>(control)) {
        // An editor inside a grid keeps the grid's arrow keys.
        for (const QWidget *p = control->parentWidget(); p; p = p->parentWidget())
            if (qobject_cast<const QAbstractItemView *>(p))
                return TControlKind::Other;
        return TControlKind::Edit;
    }
    if (qobject_cast<const QAbstractButton *>(control) || qobject_cast<const QCalendarWidget *>(control) ||
        qobject_cast<const QTabBar *>(control) || qobject_cast<const QTabWidget *>(control))
        return TControlKind::Button;
    return TControlKind::Other;
}

TMemoPosition memoPositionOf(const QWidget *memo)
{
    TMemoPosition position;
    QTextCursor cursor;
    const QTextDocument *document = nullptr;
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(memo)) {
        cursor = plain->textCursor();
        document = plain->document();
    } else if (auto *rich = qobject_cast<const QTextEdit *>(memo)) {
        cursor = rich->textCursor();
        document = rich->document();
    } else {
        return position;
    }
    position.empty = document->isEmpty();
    position.selectionStartLine = visualLine(document, cursor.selectionStart());
    position.selectionEndLine = visualLine(document, cursor.selectionEnd());
    // The character count includes the closing paragraph separator, so the last valid cursor
    // position is one less.
    position.lastLine = visualLine(document, qMax(document->characterCount() - 1, 0));
    return position;
}

bool isDroppedDown(const QWidget *comboBox)
{
    auto *combo = qobject_cast<const QComboBox *>(comboBox);
    return combo && combo->view() && combo->view()->isVisible();
}

TAbstractForm::TAbstractForm(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    // Key preview: the form sees every key before its controls.
    qApp->installEventFilter(this);
}

void TAbstractForm::FormCreate()
{
    if (m_translated)
        return;
    // Set before the translation starts, so a nested call during it returns at once.
    m_translated = true;
    TranslateComponent(this);
}

void TAbstractForm::showEvent(QShowEvent *event)
{
    FormCreate();
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; they do not run the show hook again.
    if (!event->spontaneous())
        FormShow();
    // A dialog would make its first push button the default one when shown,
    // and Enter in a grid would press it: only a button the form chose is.
    for (QPushButton *button : findChildren<QPushButton *>())
        if (!button->isDefault() && ownsWidget(button))
            button->setAutoDefault(false);
    QDialog::showEvent(event);
}

void TAbstractForm::keyPressEvent(QKeyEvent *event)
{
    // Here arrive only keys the focused control left alone. Enter presses the
    // form's default button; nothing else happens, and the key goes no further
    // (a dialog would close on Esc, a parent widget would get the key).
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // The keypad's Enter carries the keypad modifier, which is masked out so that it counts as a
    // plain Enter.
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        for (QPushButton *button : findChildren<QPushButton *>()) {
            if (button->isDefault() && button->isVisible() && ownsWidget(button)) {
                if (button->isEnabled())
                    button->click();
                break;
            }
        }
    }
    event->accept();
}

void TAbstractForm::FormShow()
{
    // The main form's setting replaces this form's own only if it has such a property; the main
    // form itself keeps its value.
    if (QWidget *main = applicationMainForm(); main && main != this) {
        const QVariant hint = main->property("showHint");
        if (hint.isValid())
            m_showHint = hint.toBool();
    }
}

bool TAbstractForm::ownsWidget(const QWidget *widget) const
{
    // The nearest base form above the widget handles its keys, within the
    // widget's own window: a message box, input box or file dialog opened
    // from the form is a window of its own and answers its own keys.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // This test must come before the window test: a form is normally a window itself, and the
        // reverse order would make it disown all its controls. With a form nested in another, the
        // inner one is met first, so only it answers.
        if (qobject_cast<const TAbstractForm *>(w))
            return w == this;
        if (w->isWindow())
            return false;
    }
    return false;
}

// Being installed on the application, the filter receives the events of every object in it,
// including those of other open forms; the ownership test keeps each form to its own widgets.
// Returning true swallows the event, which is also how tool tips are suppressed while hints are
// off.
bool TAbstractForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *widget = qobject_cast<QWidget *>(watched);
        // Only the first delivery, to the focused widget, not the propagation to its parents.
        if (widget && widget == QApplication::focusWidget() && ownsWidget(widget)) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (FormKeyDown(key->key(), key->modifiers()))
                return true;
        }
    } else if (event->type() == QEvent::ToolTip && !m_showHint) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && ownsWidget(widget))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TAbstractForm::FormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return DoEnterKey(shift);
    case Qt::Key_Up: return DoUpKey(shift);
    case Qt::Key_Down: return DoDownKey(shift);
    case Qt::Key_Insert: return DoInsertKey(shift);
    case Qt::Key_Delete: return DoDeleteKey(shift);
    // Passed on for any D, typed letters included; the operation itself checks for Ctrl and
    // declines the rest, so that they reach the control.
    case Qt::Key_D: return DoCtrlDKey(shift);
    default: return false;
    }
}

QWidget *TAbstractForm::activeControl() const
{
    QWidget *focused = QApplication::focusWidget();
    // When the focus is outside this form, the form's own remembered focus widget is used instead;
    // the result is null if there is none.
    if (!focused || !(focused == this || isAncestorOf(focused)))
        focused = focusWidget();
    return focused ? composite(focused, this) : nullptr;
}

bool TAbstractForm::CanLeaveActiveControl(bool forward) const
{
    QWidget *control = activeControl();
    const TControlKind kind = controlKindOf(control);
    // The memo's lines are measured only for a memo, as that walks its text blocks. A missing
    // control is of kind Other and cannot be left.
    return canLeaveControl(kind, forward, isDroppedDown(control),
                           kind == TControlKind::Memo ? memoPositionOf(control) : TMemoPosition());
}

namespace {
bool anyModifier(Qt::KeyboardModifiers shift)
{
    // The keypad modifier is left out on purpose: arrows, Enter and Delete from the keypad must
    // act like the plain keys.
    return shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}
} // namespace

void TAbstractForm::postFocusMove(bool forward)
{
    // The queued call runs from the event loop once the current key event is finished. With the
    // form as its context, it is dropped if the form is destroyed before then.
    QMetaObject::invokeMethod(this, [this, forward] { focusNextPrevChild(forward); }, Qt::QueuedConnection);
}

bool TAbstractForm::DoEnterKey(Qt::KeyboardModifiers shift)
{
    // A memo keeps Enter for its line breaks, even on its last line, where Down would leave it.
    if (controlKindOf(activeControl()) == TControlKind::Memo || anyModifier(shift))
        return false;
    // Enter on a button presses it: moving on from OK would leave a keyboard
    // user no key that confirms the form.
    if (auto *button = qobject_cast<QPushButton *>(activeControl()); button && button->isEnabled()) {
        button->click();
        return true;
    }
    // Check boxes, edits and closed combo boxes pass the focus on; an open list keeps Enter to
    // accept its choice.
    if (!CanLeaveActiveControl(true))
        return false;
    postFocusMove(true);
    return true;
}

bool TAbstractForm::DoDownKey(Qt::KeyboardModifiers shift)
{
    // Declining leaves the key to the control: a memo moves its cursor until the last line, and an
    // open list or a grid moves its selection.
    if (anyModifier(shift) || !CanLeaveActiveControl(true))
        return false;
    postFocusMove(true);
    return true;
}

bool TAbstractForm::DoUpKey(Qt::KeyboardModifiers shift)
{
    if (anyModifier(shift) || !CanLeaveActiveControl(false))
        return false;
    postFocusMove(false);
    return true;
}

bool TAbstractForm::DoInsertKey(Qt::KeyboardModifiers)
{
    // Insert goes to the control unless a descendant overrides this.
    return false;
}

bool TAbstractForm::DoCtrlDKey(Qt::KeyboardModifiers shift)
{
    // Ctrl must be the only modifier, so Ctrl+Shift+D is not taken.
    if ((shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) !=
        Qt::ControlModifier)
        return false;
    // The data interface is not a QObject, so qobject_cast cannot find it; dynamic_cast crosses
    // over from the widget and gives null for an unbound control.
    auto *bound = dynamic_cast<TDataBoundControl *>(activeControl());
    if (!bound || bound->dataControlKind() != TDataBoundControl::Kind::Edit || !bound->hasDataField() ||
        !bound->fieldIsDate() || bound->isReadOnly())
        return false;
    // The data set has to be in edit mode before its field is written.
    bound->editDataSet();
    bound->setFieldDate(QDate::currentDate());
    return true;
}

bool TAbstractForm::DoDeleteKey(Qt::KeyboardModifiers shift)
{
    if (anyModifier(shift))
        return false;
    QWidget *control = activeControl();
    auto *bound = dynamic_cast<TDataBoundControl *>(control);
    if (bound && bound->dataControlKind() == TDataBoundControl::Kind::LookupComboBox) {
        if (isDroppedDown(control))
            return false;
        if (!bound->hasDataSource()) {
            bound->clearKeyValue();
            return true;
        }
        // With a full binding the field is cleared in the data set, and the click tells the
        // control's listeners of the change, as a choice by mouse would.
        if (bound->hasDataSet() && bound->hasDataField()) {
            bound->editDataSet();
            bound->clearField();
            bound->click();
            return true;
        }
        if (!bound->hasDataField())
            return false;
        // Reached with a data source and a field but no data set: there is no record to edit, so
        // only the control's own key is emptied.
        bound->clearKeyValue();
        return true;
    }
    auto *combo = qobject_cast<QComboBox *>(control);
    // In an editable combo box Delete erases text, and in an open list it stays with the list.
    // Plain edits also end here, so their Delete works as usual.
    if (!combo || combo->isEditable() || isDroppedDown(combo))
        return false;
    // Index -1 means no choice. An unbound combo box is finished with this; a bound one has its
    // field cleared as well, so that the record matches the display.
    combo->setCurrentIndex(-1);
    if (bound && bound->dataControlKind() == TDataBoundControl::Kind::ComboBox && bound->hasDataSet() &&
        bound->hasDataField()) {
        bound->editDataSet();
        bound->clearField();
    }
    return true;
}
