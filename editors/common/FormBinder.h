#pragma once
// Ties a dialog's controls to the values of its ParameterForm by key: edit
// fields to texts, check boxes to flags, combo boxes to indexes, and a pair of
// radio buttons to a flag (the first button checked = true). A text longer
// than its field's limit widens the limit: what the parameter text holds is
// shown whole.

#include "ParameterForm.h"

#include <QHash>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace kvorix::editors {

class FormBinder {
public:
    void bind(const QString &key, QLineEdit *edit);
    void bind(const QString &key, QCheckBox *box);
    void bind(const QString &key, QComboBox *list);
    void bind(const QString &key, QRadioButton *whenTrue, QRadioButton *whenFalse);

    void toControls(const ParameterForm &form) const;
    void fromControls(ParameterForm &form) const;

    // The control of a key (the first radio button of a pair); null when none.
    QWidget *control(const QString &key) const;
    // Puts the focus on the key's control when it can take it.
    void focus(const QString &key) const;

private:
    QHash<QString, QPointer<QLineEdit>> m_edits;
    QHash<QString, QPointer<QCheckBox>> m_boxes;
    QHash<QString, QPointer<QComboBox>> m_lists;
    QHash<QString, std::pair<QPointer<QRadioButton>, QPointer<QRadioButton>>> m_radios;
};

} // namespace kvorix::editors
