#pragma once
// The grid appearance editor "Editor nastavení vzhledu" of a list: its page
// "Nastavení řádků" edits the row-colour rules of the list's row manager in
// place (description, row kind, condition by values or formula, colours,
// order); "&OK" stores them into the manager's container, "&Storno" stores
// nothing (the list reloads its rules from the container afterwards).

#include "TAbstractForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class TDBGridRowSettingsManager;

class TDBGridColumnsEditorForm : public TAbstractForm {
    Q_OBJECT
public:
    // The field names are those the value rules may test.
    TDBGridColumnsEditorForm(QWidget *owner, TDBGridRowSettingsManager &rows, const QStringList &fieldNames);

    QTableWidget *rulesTable() const { return m_rules; }
    QTabWidget *pages() const { return m_pages; }
    int currentRule() const;
    void selectRule(int index);

    void newRule();
    void deleteRule(bool ask = true);
    void moveRule(int target);
    // Writes the detail panel into the selected rule.
    void writePanel();
    // Opens the selected rule's formula in the formula editor.
    void editFormula();
    void accept() override;

private:
    void fillRules();
    void fillPanel();

    TDBGridRowSettingsManager &m_rows;
    bool m_updating = false;
    QTabWidget *m_pages = nullptr;
    QTableWidget *m_rules = nullptr;
    QWidget *m_panel = nullptr;
    QLineEdit *m_description = nullptr;
    QCheckBox *m_ignoreColumns = nullptr;
    QRadioButton *m_allRows = nullptr, *m_evenRows = nullptr, *m_oddRows = nullptr;
    QRadioButton *m_noCondition = nullptr, *m_valuesCondition = nullptr, *m_formulaCondition = nullptr;
    QComboBox *m_field = nullptr;
    QLineEdit *m_values = nullptr;
    QPlainTextEdit *m_formula = nullptr;
    QCheckBox *m_background = nullptr, *m_text = nullptr;
    QPushButton *m_backgroundColor = nullptr, *m_textColor = nullptr;
    QPushButton *m_editFormula = nullptr;
};
