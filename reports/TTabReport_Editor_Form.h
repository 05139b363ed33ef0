#pragma once
// "Editace sestavy": the modal window in which a user composes a columnar
// report: the available fields and the report's items (with line breaks and
// empty columns), the look of the selected columns and their titles, and the
// page, report and title settings. Every change is written into the
// definition at once; the window closes only by "&Uložit" (OK) or "&Storno".
// Preview and print go through the generator that opened it.

#include "TAbstractForm.h"
#include "TColumnarEditorModel.h"

#include <memory>

class QCheckBox;
class QLabel;
class QRadioButton;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableView;
class TAbstractReportGenerator;
class TDataSet;
class TGConfigurationContainer;

class TTabReport_Editor_Form : public TAbstractForm {
    Q_OBJECT
public:
    TTabReport_Editor_Form(QWidget *owner, TAbstractReportGenerator *generator, TDataSet *dataSet, QTableView *grid,
                           const QString &reportName, TGConfigurationContainer &definition, bool onlySelected,
                           bool canSave, bool fieldRights);
    ~TTabReport_Editor_Form() override;

    TColumnarEditorModel &model() { return *m_model; }
    QListWidget *sourceList() const { return m_src; }
    QListWidget *reportList() const { return m_dst; }

    // The actions of the buttons (also what tests drive).
    void addSelected();
    void addAll();
    void removeSelected();
    void removeAll();
    void newLine();
    void newEmptyColumn();
    void moveTop();
    void moveUp();
    void moveDown();
    void moveBottom();
    // "&Náhled": the error "Není vybráno žádné pole sestavy" without items.
    void preview();
    void print();
    void save();
    void cancel();
    // Fills the column panel from the selected items.
    void refreshPanel();

    // The controls of the panel and the pages (tests set them as a user would).
    QLineEdit *titleEdit() const { return m_title; }
    QLineEdit *widthEdit() const { return m_width; }
    QCheckBox *sumBox() const { return m_sum; }
    QComboBox *paperList() const { return m_paper; }
    QLineEdit *marginEdit(int index) const { return m_margins[index]; }
    QComboBox *reportTitleColorList() const { return m_reportTitleColor; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildUi();
    void loadSettings();
    void fillLists(int selectAvailable = -1, const QList<int> &selectItems = {});
    void updateButtons();
    // The warning (and its two remedies) when the columns are wider than the paper.
    void updatePaperWarning();
    QList<int> selectedItems() const;
    QList<int> selectedAvailable() const;
    QComboBox *colorList(QWidget *parent);
    void showError(const TGException &e);
    // Writes a setting at once (text and number edits and lists only while the window shows).
    template <class F>
    void writing(F f, bool always = false);

    TAbstractReportGenerator *m_generator;
    TDataSet *m_dataSet;
    QTableView *m_grid;
    QString m_reportName;
    TGConfigurationContainer &m_def;
    bool m_onlySelected, m_fieldRights;
    bool m_closeAllowed = false;
    bool m_updating = false;
    bool m_shown = false;
    std::unique_ptr<TColumnarEditorModel> m_model;

    QListWidget *m_src = nullptr, *m_dst = nullptr;
    QPushButton *m_add = nullptr, *m_addAll = nullptr, *m_remove = nullptr, *m_removeAll = nullptr;
    QPushButton *m_saveButton = nullptr;
    QGroupBox *m_panel = nullptr;
    QLineEdit *m_title = nullptr, *m_width = nullptr;
    QComboBox *m_titleColor = nullptr, *m_titleBackground = nullptr, *m_titleAlign = nullptr;
    QComboBox *m_columnColor = nullptr, *m_columnAlign = nullptr;
    QCheckBox *m_sum = nullptr;
    QTabWidget *m_pages = nullptr;
    QComboBox *m_paper = nullptr;
    QLineEdit *m_margins[4] = {};
    QComboBox *m_reportTitleColor = nullptr;
    QRadioButton *m_landscape = nullptr;
    QLabel *m_paperWarning = nullptr;
    QPushButton *m_turnButton = nullptr, *m_narrowButton = nullptr;
};
