#pragma once
// The export definition editor "Editace sestavy : <name>": the available
// fields and the chosen columns of a list's export definition, the settings of
// each kind of target on its page, and the export run at once ("Export...").
// Every control writes its setting into the working copy as it changes
// (TExportDefinitionEditing); the definition given changes only when the user
// confirms with "&Uložit".

#include "TAbstractForm.h"
#include "TExportDefinitionEditing.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;
class TExportWriter;

class TEditExportForm : public TAbstractForm {
    Q_OBJECT
public:
    // The writer gives the data set, the grid and whether field rights are checked.
    TEditExportForm(QWidget *owner, bool canSave, const TGConfigurationContainer &definition,
                    const QString &reportName, TExportWriter &writer);
    ~TEditExportForm() override;

    // Shows the editor modally over the definition; on "&Uložit" the definition
    // takes the edited columns and settings, "CreateDateTime" when it had none
    // and "LastChangeDateTime". Answers whether it was saved.
    static bool EditDefinition(QWidget *owner, const QString &reportName, TGConfigurationContainer &definition,
                               bool canSave, TExportWriter &writer);

    // Runs the export of the definition's kind: asks for the file, writes it
    // and opens it in the desktop's program for it. Tests replace the question,
    // which is asked with the file offered first (in the user's documents folder).
    static void RunExport(QWidget *owner, TExportWriter &writer, const TGConfigurationContainer &definition);
    static std::function<QString(QWidget *owner, int kind, const QString &suggested)> askFileName;
    // Opens the written file in the desktop's program for it.
    static std::function<void(const QString &fileName)> openFile;

    TExportDefinitionEditing &editing() { return m_editing; }
    QListWidget *availableList() const { return m_available; }
    QListWidget *chosenList() const { return m_chosen; }
    QTabWidget *pages() const { return m_pages; }
    QPushButton *saveButton() const { return m_save; }

    void addSelected();
    void addAll();
    void removeSelected();
    void removeAll();
    void addEmptyColumn();
    void moveSelected(TExportDefinitionEditing::TMove move);
    void exportNow();

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildExcelPage();
    void buildWordPage();
    void buildTextPage();
    void showSettings();
    void fillLists(const QList<int> &chosenSelection = {});
    void updateButtons();
    void updateTextPage();
    QCheckBox *settingBox(const QString &caption, const QString &key);
    QLineEdit *charEdit(const QString &key);

    TExportDefinitionEditing m_editing;
    TExportWriter &m_writer;
    bool m_mayClose = false;
    QListWidget *m_available = nullptr;
    QListWidget *m_chosen = nullptr;
    QPushButton *m_add = nullptr, *m_addAll = nullptr, *m_remove = nullptr, *m_removeAll = nullptr;
    QPushButton *m_save = nullptr;
    QTabWidget *m_pages = nullptr;
    QList<std::function<void()>> m_showSettings;
    // Text page controls whose enabled state follows the width choice.
    QRadioButton *m_fixed = nullptr, *m_variable = nullptr, *m_otherSeparator = nullptr, *m_utf8 = nullptr;
    QList<QRadioButton *> m_separators;
    QCheckBox *m_replaceSeparators = nullptr, *m_replaceLineBreaks = nullptr, *m_before = nullptr, *m_after = nullptr;
    QLineEdit *m_fillChar = nullptr, *m_otherChar = nullptr, *m_separatorChar = nullptr, *m_lineBreakChar = nullptr;
    QCheckBox *m_fontsAndColors = nullptr;
};
