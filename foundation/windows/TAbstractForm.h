#pragma once
// The base of every dialog and window form: Enter and Down move the focus to
// the next control, Up to the previous one, Delete empties a choice, Ctrl+D
// enters today's date into a date field; the form is translated when created.
// A form is a dialog only in that it can be shown modally: a key that neither
// the form nor the focused control handles goes nowhere else. Enter presses a
// button only when the form made one its default (setDefault), and Esc closes
// nothing unless a button takes it as its shortcut.

#include <QDialog>

class TDataBoundControl;

// Kinds of the active control for the focus moves.
enum class TControlKind { Memo, LookupComboBox, ComboBox, Edit, Button, Other };

// Whether the focus may leave a control of that kind. For a memo: the lines of
// the selection's start and end, the last line, and whether it is empty.
struct TMemoPosition {
    int selectionStartLine = 0;
    int selectionEndLine = 0;
    int lastLine = 0;
    bool empty = true;
};
bool canLeaveControl(TControlKind kind, bool forward, bool droppedDown, const TMemoPosition &memo);

// The kind of a control, and its memo position when it is one.
TControlKind controlKindOf(const QWidget *control);
TMemoPosition memoPositionOf(const QWidget *memo);
bool isDroppedDown(const QWidget *comboBox);

class TAbstractForm : public QDialog {
    Q_OBJECT
    Q_PROPERTY(bool showHint READ showHint WRITE setShowHint)
public:
    explicit TAbstractForm(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Translates the form and all its components once. Runs by itself when the
    // form is first shown, after every constructor has built its controls; a
    // descendant that needs its texts earlier calls it at the end of its own
    // constructor.
    void FormCreate();
    bool isTranslated() const { return m_translated; }

    // Dispatches a key to the key operations; answers True when handled (the
    // key then goes no further).
    bool FormKeyDown(int key, Qt::KeyboardModifiers shift);
    bool CanLeaveActiveControl(bool forward) const;
    // The control that has the focus within the form (a composite control
    // such as a combo box for its inner edit).
    QWidget *activeControl() const;

    bool showHint() const { return m_showHint; }
    void setShowHint(bool show) { m_showHint = show; }

protected:
    virtual bool DoEnterKey(Qt::KeyboardModifiers shift);
    virtual bool DoDeleteKey(Qt::KeyboardModifiers shift);
    virtual bool DoInsertKey(Qt::KeyboardModifiers shift);
    virtual bool DoDownKey(Qt::KeyboardModifiers shift);
    virtual bool DoUpKey(Qt::KeyboardModifiers shift);
    virtual bool DoCtrlDKey(Qt::KeyboardModifiers shift);
    // Takes the hint setting of the main form.
    virtual void FormShow();

    // Moves the focus to the next or the previous control, after the key.
    void postFocusMove(bool forward);

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ownsWidget(const QWidget *widget) const;

    bool m_translated = false;
    bool m_showHint = true;
};
