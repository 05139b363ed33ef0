#pragma once
// The editor of an own SQL condition of a filter: the text, and the
// parameters the list offers (":NAME") to put in at the caret.

#include "TAbstractForm.h"

class QListWidget;
class QPlainTextEdit;
class QPushButton;
class TGConfigurationContainer;

class TForm_SQLEditor : public TAbstractForm {
    Q_OBJECT
public:
    TForm_SQLEditor(QWidget *owner, const TGConfigurationContainer *parameters, const QString &sql);
    QString text() const;
    QPlainTextEdit *memo() const { return m_memo; }
    QPushButton *parameterButton() const { return m_parameterButton; }
    // The names of the parameters offered (value elements, in container order).
    QStringList parameterNames() const;
    // Puts ":" and the name in at the caret, replacing the selection.
    void insertParameter(const QString &name);

private:
    void chooseParameter();
    const TGConfigurationContainer *m_parameters;
    QPlainTextEdit *m_memo;
    QPushButton *m_parameterButton;
};
