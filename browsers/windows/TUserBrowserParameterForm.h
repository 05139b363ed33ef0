#pragma once
// "Nastavení parametru seznamu": the kind, caption, width and lookup
// statement of one parameter of a user-defined list.

#include "TAbstractForm.h"
#include "TUserBrowserDefinition.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;

class TUserBrowserParameterForm : public TAbstractForm {
    Q_OBJECT
public:
    TUserBrowserParameterForm(QWidget *owner, const TUserBrowserParameterDefinition &param, const QString &title);

    // Shows the dialog modally; true and the parameter updated after "OK".
    static bool EditParameter(QWidget *owner, TUserBrowserParameterDefinition &param, const QString &title);

    // The dialog's values written into the parameter (as "OK" does).
    void writeTo(TUserBrowserParameterDefinition &param) const;
    QComboBox *kindList() const { return m_kind; }

private:
    void kindChanged();

    QComboBox *m_kind = nullptr;
    QLineEdit *m_caption = nullptr;
    QSpinBox *m_width = nullptr;
    QPlainTextEdit *m_lookup = nullptr;
};
