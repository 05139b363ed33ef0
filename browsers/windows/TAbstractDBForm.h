#pragma once
// The base of every form that works on database data: list windows, record
// forms, the filter editors and the dialogs of later parts. On top of the base
// form it adds
//   - a combo filter manager for its lookup combo boxes;
//   - a change-log manager that writes the inserts, edits and deletes of the
//     form's data sets into the change log, when the program logs them;
//   - shorthand date and time entry in the fields behind its edits and a
//     calendar button on date edits;
//   - Delete and Ctrl+D that respect the user's edit right of the field and
//     put the data set into edit state;
//   - shortcuts offered first to the nested list window that holds the focus.
// The form is never used as it is, only through its descendants.

#include "TAbstractForm.h"

#include <memory>
#include <utility>

class TDataSet;
class TDBComboFilterManager;
class TDBLogDataSetManager;
class TFieldBinder;
class TAbstractNestedBrowser;
class QAction;

class TAbstractDBForm : public TAbstractForm {
    Q_OBJECT
public:
    explicit TAbstractDBForm(QWidget *owner = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TAbstractDBForm() override;

    // Gives the fields of a data set (or those behind the edits of a control)
    // the shorthand entry; the Remove forms take it away again.
    virtual void InstallDateEntry(TDataSet &dataSet);
    virtual void InstallDateEntryForControls(QWidget *parent);
    virtual void RemoveDateEntry(TDataSet &dataSet);
    virtual void RemoveDateEntryForControls(QWidget *parent);
    // A calendar button on every editable edit of a date field inside the
    // parent (a date-time field whose display format shows no hours).
    void AddDateButtons(QWidget *parent);

    // Whether the form logs its data changes (the program's choice).
    virtual bool IsDBLogEnabled() const;
    // "Caption <ClassName>": the form in change-log entries.
    virtual QString GetSourceDescription() const;
    // The class name as the program names its windows (registry name).
    virtual QString className() const;

    TDBLogDataSetManager *logManager() const { return m_logManager.get(); }
    // Narrows the lookup combo boxes of the form while they are dropped down.
    TDBComboFilterManager *comboFilterManager() const { return m_comboFilters.get(); }

    // Starts the change log (called by descendants once their data sets
    // exist, since the manager hooks the data sets the form owns).
    void startChangeLog();

    // Offers a key to the enabled actions of the nested list the shortcut
    // goes to first (shortcutTargetBrowser); whether one took it.
    bool routeShortcutToNestedBrowser(QKeyEvent *event);
    // Triggers the form's own enabled action of the key; whether there was one.
    bool triggerOwnShortcut(QKeyEvent *event);

protected:
    bool DoDeleteKey(Qt::KeyboardModifiers shift) override;
    bool DoCtrlDKey(Qt::KeyboardModifiers shift) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The nested list whose actions a shortcut goes to first; by default the
    // one holding the focused control.
    virtual TAbstractNestedBrowser *shortcutTargetBrowser() const;
    // Shows the error of a value a bound field refused.
    void watchBinder(TFieldBinder *binder);
    // Delete on a lookup combo box: the key field cleared with the edit right.
    bool deleteLookupValue(class TDBLookupComboBox *lookup);

private:
    std::unique_ptr<TDBComboFilterManager> m_comboFilters;
    std::unique_ptr<TDBLogDataSetManager> m_logManager;
};

// Constructs a form with the arguments and initializes it (initializeForm);
// a failure deletes it and passes on.
template <class Form, class... Args>
Form *newInitializedForm(Args &&...args)
{
    auto *form = new Form(std::forward<Args>(args)...);
    try {
        form->initializeForm();
    } catch (...) {
        delete form;
        throw;
    }
    return form;
}
