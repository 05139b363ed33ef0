/*
 * Copies values between a ParameterForm and the widgets bound to its keys, with one table for each
 * kind of control. A dialog binds its controls first, then calls toControls() to fill them and
 * fromControls() to collect them. Binding a key again within one table replaces the earlier
 * control. The widgets are held by QPointer and are not owned here.
 */
#include "FormBinder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace kvorix::editors {

void FormBinder::bind(const QString &key, QLineEdit *edit) { m_edits[key] = edit; }
void FormBinder::bind(const QString &key, QCheckBox *box) { m_boxes[key] = box; }
void FormBinder::bind(const QString &key, QComboBox *list) { m_lists[key] = list; }

void FormBinder::bind(const QString &key, QRadioButton *whenTrue, QRadioButton *whenFalse)
{
    m_radios[key] = {whenTrue, whenFalse};
}

void FormBinder::toControls(const ParameterForm &form) const
{
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        // A value longer than the field takes is shown whole, never cut: "&OK"
        // refuses it, or writes it as it stands.
        const QString text = form.text(it.key());
        // setText() cuts a text at maxLength, so the limit must be raised first: a field limited
        // to 5 that gets 8 characters is widened to 8.
        if (text.size() > it.value()->maxLength())
            it.value()->setMaxLength(text.size());
        it.value()->setText(text);
    }
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        it.value()->setChecked(form.flag(it.key()));
    // A key the form does not hold gives index -1, which leaves the list with nothing selected.
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it)
        it.value()->setCurrentIndex(form.index(it.key()));
    for (auto it = m_radios.begin(); it != m_radios.end(); ++it) {
        // The matching button is checked, because unchecking the checked one of an exclusive pair
        // has no effect. A key missing from the form reads as false and checks the second button.
        const bool value = form.flag(it.key());
        (value ? it.value().first : it.value().second)->setChecked(true);
    }
}

// Overwrites the bound keys only; other values in the form stay as they were.
void FormBinder::fromControls(ParameterForm &form) const
{
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it)
        form.setText(it.key(), it.value()->text());
    for (auto it = m_boxes.begin(); it != m_boxes.end(); ++it)
        form.setFlag(it.key(), it.value()->isChecked());
    for (auto it = m_lists.begin(); it != m_lists.end(); ++it)
        form.setIndex(it.key(), it.value()->currentIndex());
    // Only the first button is asked, so a pair with neither checked is stored as false.
    for (auto it = m_radios.begin(); it != m_radios.end(); ++it)
        form.setFlag(it.key(), it.value().first->isChecked());
}

QWidget *FormBinder::control(const QString &key) const
{
    if (auto it = m_edits.find(key); it != m_edits.end())
        return it.value();
    if (auto it = m_boxes.find(key); it != m_boxes.end())
        return it.value();
    if (auto it = m_lists.find(key); it != m_lists.end())
        return it.value();
    if (auto it = m_radios.find(key); it != m_radios.end())
        return it.value().first;
    return nullptr;
}

void FormBinder::focus(const QString &key) const
{
    QWidget *widget = control(key);
    // isVisibleTo() asks whether the control would show once its window does, so this also works
    // before the dialog is shown.
    if (!widget || !widget->isEnabled() || !widget->isVisibleTo(widget->window()))
        return;
    widget->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(widget))
        edit->selectAll();
}

} // namespace kvorix::editors
