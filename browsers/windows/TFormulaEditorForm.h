#pragma once
// The formula editor "Editor vzorců": the formula in a coloured edit, buttons
// that insert operators, the conjunctions, functions and variables to insert,
// the switch between the Czech and the international spelling, and the test
// of the formula ("Test", "OK"). It parses formulas only; it never
// evaluates one.

#include "FormulaEditorSyntax.h"
#include "TAbstractForm.h"

#include <memory>

class QCheckBox;
class QListWidget;
class QRadioButton;
class QTableWidget;
class QTextEdit;
class TConnection;
class TExpressionEvaluator;

class TFormulaEditorForm : public TAbstractForm {
    Q_OBJECT
public:
    TFormulaEditorForm(QWidget *owner, TConnection *connection);
    ~TFormulaEditorForm() override;

    // Shows the editor over the formula with the variables of the evaluator;
    // on OK the formula takes the edited text. Answers whether it was OK.
    static bool ShowFormulaEditor(QWidget *owner, TConnection *connection, QString &formula,
                                  const TExpressionEvaluator &variables);

    void AddVariable(const QString &name, const QString &title);
    QString formula() const;
    void setFormula(const QString &text);
    // Parses the formula; raises the editor's message with the position.
    void testFormula();
    void setInternational(bool international);
    void insertText(const QString &text, int caretFromStart = -1);

    QTextEdit *edit() const { return m_edit; }

private:
    void recolour();

    std::unique_ptr<TExpressionEvaluator> m_evaluator;
    bool m_czech = true;
    bool m_colouring = false;
    QTextEdit *m_edit = nullptr;
    QCheckBox *m_colours = nullptr;
    QListWidget *m_conjunctions = nullptr;
    QTableWidget *m_functions = nullptr;
    QTableWidget *m_variables = nullptr;
};
