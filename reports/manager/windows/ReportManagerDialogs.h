#pragma once
// The dialogs of report-manager categories and reports: "Kategorie sestav"
// (the category's statement, with its parameter chooser), "Vlastnosti
// sestavy/kategorie" (public flag and description), the report tree, and the
// services that show the model's questions, inputs and errors in windows.

#include "ReportManagerServices.h"
#include "TAbstractForm.h"
#include "TGConfigurationContainer.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;
class TFavouriteReport;
class TReportManager;

class TReportCategoryDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    TReportCategoryDialogForm(QWidget *owner, const TGConfigurationContainer *variables, TReportCategory &category);

    QLabel *LabelCategoryName;
    QPlainTextEdit *MemoCategorySQL;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonInsertParameter;

    // The parameter chosen in the chooser goes in at the caret.
    void insertParameter(const QString &name);

private:
    void save();

    const TGConfigurationContainer *m_variables;
    TReportCategory &m_category;
};

class TCategoryAndReportPropertiesDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    // One of category and report.
    TCategoryAndReportPropertiesDialogForm(QWidget *owner, TGConfigurationContainer *settings,
                                           TReportCategory *category, TReport *report);

    QLabel *LabelName, *LabelOwnerName, *L_createDateTime, *L_LastChangeDateTime;
    QCheckBox *CheckBoxPublic;
    QPlainTextEdit *MemoDescription;
    QPushButton *ButtonOK, *ButtonCancel, *SB_Preklad;

    // "Překlad": the translations of a designed report, edited on a copy of its
    // body that reaches the report only with the dialog's OK.
    void translate();

private:
    void save();

    TGConfigurationContainer *m_settings;
    TReportCategory *m_category;
    TReport *m_report;
    std::unique_ptr<TGConfigurationContainer> m_body;
};

// "Vlastnosti oblíbené sestavy": copies, print-only-sums and the note of a
// favourite; its filter, ordering and grouping are shown as they were kept.
class TFavouriteReportPropertiesDialogForm : public TAbstractForm {
    Q_OBJECT
public:
    TFavouriteReportPropertiesDialogForm(QWidget *owner, TFavouriteReport &favourite);

    // Takes the values into the favourite and closes; a number of copies
    // below 1 or no number raises "Chybně zadaný počet kopií!" and changes nothing.
    void A_OKExecute();

    QLabel *LabelName, *LabelOrder, *LabelFilter, *LabelGrouping;
    QLineEdit *EditNumberOfCopies;
    QCheckBox *CheckBoxPrintOnlySums;
    QPlainTextEdit *MemoComment;
    QPushButton *ButtonOK, *ButtonCancel;

private:
    TFavouriteReport &m_favourite;
};

// One root per category with one child per report, the first node selected.
void fillReportTree(QTreeWidget *tree, const TReportManager &manager, bool extended);

// The model's questions and dialogs shown in windows.
class TWindowReportManagerServices : public TReportManagerServices {
public:
    bool confirm(const QString &question) override;
    bool inputText(const QString &caption, const QString &prompt, int maxLength, QString &text) override;
    void errorBox(const QString &message) override;
    void showException(const QString &message) override;
    void showCancelled(const QString &message) override;
    bool editProperties(TReportCategory *category, TReport *report, TGConfigurationContainer *settings) override;
    bool editCategorySQL(TReportCategory &category, const TGConfigurationContainer *variables) override;
    bool editFavouriteProperties(TFavouriteReport &favourite) override;
    // Through the list windows' export writer and definition editor, with the
    // user's field read rights checked.
    void runExport(TDataSet &dataSet, const TGConfigurationContainer &definition) override;
    bool editExportDefinition(TDataSet &dataSet, const QString &title, TGConfigurationContainer &definition,
                              bool canSave) override;
    QStringList chooseImportFiles(const QString &initialFolder) override;
    QString chooseFolder(const QString &initialFolder) override;
    bool choosePrinter(int &printerIndex) override;
    // The report-manager rights of the logged-in user (his security object's,
    // when the program's services have one; else the base answers).
    bool categoryVisible(int managerNumber, const QString &category) const override;
    bool reportVisible(int managerNumber, const QString &category, const QString &report) const override;
};
