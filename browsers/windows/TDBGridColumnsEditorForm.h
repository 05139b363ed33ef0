#pragma once
// The grid appearance editor "Editor nastavení vzhledu" of a list window.
//
// "Nastavení sloupců" edits a working copy of the grid's columns under the
// named column settings (TDBGridColumnsSettings): order, titles, widths,
// alignments, colours, read-only and hidden columns, the two fonts; settings
// are created, renamed, deleted and switched here. Visibility, the default
// arrangement and the settings' names reach the settings at once; the rest
// when switching settings, creating one, and on "&OK".
//
// "Nastavení řádků" edits the row-colour rules of the list's row manager in
// place; "&OK" stores them into the manager's container, ".rowset" files keep
// them, and an administrator stores them for every user of the list
// ("BrowserRowColors" of the list's key).
//
// "&Storno" stores nothing more; the list restores its grid and reloads its
// rules afterwards.

#include "TAbstractForm.h"
#include "TGridLayout.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QPlainTextEdit;
class QRadioButton;
class QTableWidget;
class QTabWidget;
class TAbstractBrowser;
class TDBGridColumnsSettings;
class TDBGridRowSettingsManager;
class TGConfigurationContainer;

class TDBGridColumnsEditorForm : public TAbstractForm {
    Q_OBJECT
public:
    TDBGridColumnsEditorForm(QWidget *owner, TDBGridRowSettingsManager &rows, TDBGridColumnsSettings &columns);
    ~TDBGridColumnsEditorForm() override;

    // Runs the editor over the list's grid; true after "&OK". The grid is
    // restored from the current setting afterwards in any case.
    static bool execute(TAbstractBrowser *list);

    QTabWidget *pages() const { return m_pages; }
    // The list's key ("Uložit pro všechny" needs one); empty when the owner
    // is no list window.
    QString reportsClassName() const { return m_reportsClassName; }

    // --- columns page ---
    QComboBox *settingNames() const { return m_settingNames; }
    QListWidget *columnList() const { return m_columnList; }
    const TColumnCollection &workingColumns() const { return m_columns; }
    QList<int> selectedColumns() const;
    void selectColumns(const QList<int> &rows);
    void chooseSetting(const QString &name);
    // Raise on a name the settings refuse.
    void newSetting(const QString &name);
    void renameSetting(const QString &name);
    void deleteSetting(bool ask = true);
    void restoreDefaultSetting(bool ask = true);
    enum TMove { MoveFirst, MoveUp, MoveDown, MoveLast };
    void moveColumns(TMove move);
    void toggleReadOnly();
    void toggleInvisible();
    // The property edits applied to the selected columns (as typed).
    void setTitleCaption(const QString &text);
    void setColumnWidth(const QString &text);
    void setAlignment(bool title, int alignment);
    void setColor(bool title, bool text, TColor color);
    QLineEdit *titleCaptionEdit() const { return m_titleCaption; }
    QLineEdit *widthEdit() const { return m_width; }
    QComboBox *alignmentList(bool title) const { return title ? m_titleAlignment : m_alignment; }
    TGridFont titleFont() const { return m_titleFont; }
    TGridFont dataFont() const { return m_dataFont; }
    void setFonts(const TGridFont &title, const TGridFont &data);

    // --- rows page ---
    QTableWidget *rulesTable() const { return m_rules; }
    int currentRule() const;
    void selectRule(int index);
    void newRule();
    void deleteRule(bool ask = true);
    void moveRule(int target);
    // Writes the detail panel into the selected rule.
    void writePanel();
    // Opens the selected rule's formula in the formula editor.
    void editFormula();
    void saveRulesToFile(const QString &fileName);
    void loadRulesFromFile(const QString &fileName, bool ask = true);
    QPushButton *saveForAllButton() const { return m_saveForAll; }
    // The rules as the shared rules of the list (administrators only).
    void saveRulesForAll(bool ask = true);

    void accept() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createColumnsPage();
    QWidget *createRowsPage();
    void fillSettingNames();
    void fillColumns();
    void fillProperties();
    void restoreWorkingColumns();
    void storeWorkingColumns();
    void showFont(QLineEdit *edit, const TGridFont &font);
    void chooseFont(bool title);
    void askSettingName(bool rename);
    void fillRules();
    void fillPanel();

    TDBGridRowSettingsManager &m_rows;
    TDBGridColumnsSettings &m_settings;
    QString m_reportsClassName;
    TColumnCollection m_columns;
    TGConfigurationContainer *m_currentSetting = nullptr;
    TGridFont m_titleFont, m_dataFont;
    bool m_updating = false;
    bool m_columnsUpdating = false;
    QTabWidget *m_pages = nullptr;

    QComboBox *m_settingNames = nullptr;
    QListWidget *m_columnList = nullptr;
    QWidget *m_properties = nullptr;
    QLineEdit *m_titleCaption = nullptr;
    QComboBox *m_titleAlignment = nullptr;
    QPushButton *m_titleColor = nullptr, *m_titleFontColor = nullptr;
    QLineEdit *m_width = nullptr;
    QComboBox *m_alignment = nullptr;
    QPushButton *m_color = nullptr, *m_fontColor = nullptr;
    QLineEdit *m_titleFontEdit = nullptr, *m_dataFontEdit = nullptr;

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
    QPushButton *m_saveForAll = nullptr;
};
