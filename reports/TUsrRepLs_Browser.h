#pragma once
// List reports: the reports every list window and record form keeps for
// itself, rows of SYS_RPT (application, owner, browser class, report name;
// type "DESIGNED" or "COLUMNAL", the list report container, public, system
// and modified flags), and their ".rst" files. The class-level operations
// find and run them without a window; the window ("Tiskové sestavy") lists the
// reports of one list and creates, copies, edits, renames, deletes, previews,
// prints, loads and saves them (its rules are TListReportList's).
//
// List report container: "ReportTypeCode" and the body "ReportSetting" (a
// template container for DESIGNED, an unsorted columnar definition for
// COLUMNAL), with "CreateDateTime" and "LastChangeDateTime". Older rows hold
// a columnar definition at the root; convertOldColumnarReport brings them to
// this form before they run.

#include "TAbstractForm.h"
#include "TAbstractReportGenerator.h"
#include "TListReportList.h"

#include <QString>
#include <QStringList>

class QButtonGroup;
class QComboBox;
class QPushButton;
class QTableView;
class QTableWidget;
class QWidget;
class TDataSet;
class TGConfigurationContainer;

class TUsrRepLs_Browser : public TAbstractForm {
    Q_OBJECT
public:
    // The window over the reports of a list: the caller's settings container
    // (the list's "Reports"), data set and grid (nil from a record form, which
    // opens it for designed reports of the current record only).
    TUsrRepLs_Browser(QWidget *owner, TGConfigurationContainer &settings, const QString &browserClassName,
                      TDataSet &dataSet, QTableView *grid, TReportGeneratorClass generatorClass,
                      bool formReportsOnly, const TGConfigurationContainer *variables);
    ~TUsrRepLs_Browser() override;

    // "Výběr názvu a typu sestavy": true with "DESIGNED" or "COLUMNAL" and the name on OK.
    static bool askReportNameAndType(const QString &text, int maxLength, QString &typeCode, QString &reportName);
    // Replaces the name-and-type dialog (tests): answers whether it was confirmed.
    static std::function<bool(QString &typeCode, QString &reportName)> &askHook();

    const TListReportList &list() const { return m_list; }
    // The current row (nullptr for an empty list) and the listed rows.
    const TListReportRow *currentRow() const;
    const std::vector<TListReportRow> &rows() const { return m_rows; }
    void selectReport(const QString &name);
    TListReportActions currentActions() const { return m_list.actions(currentRow()); }
    TListReportFilter filter() const;
    void setFilter(const TListReportFilter &filter);

    // The actions of the window (each shows its own errors).
    void newReport();
    void newReportAsCopy();
    void editReport();
    void renameReport();
    void deleteReport();
    void previewCurrent();
    void printCurrent();
    void saveToFile(const QString &fileName = QString());
    void loadFromFile(const QString &fileName = QString());
    // "Překlad sestavy": the translation editor over a designed report.
    void translateReport();

    // Appends the names of the reports the user may run (trimmed; not sorted,
    // the list is not cleared), only designed ones when asked.
    static void getReportNames(const QString &browserClassName, QStringList &names, bool designedOnly);
    // Loads the report the user may run into the container and answers its type
    // code; his own report wins over a public one of the same name. Raises
    // "Sestava: '...' nebyla nalezena!".
    static void loadReport(const QString &browserClassName, const QString &reportName,
                           TGConfigurationContainer &container, QString &typeCode);
    static void previewReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet,
                              QTableView *grid, bool onlySelected, const TReportGeneratorClass &generatorClass,
                              const TGConfigurationContainer *variables);
    static void printReport(const QString &browserClassName, const QString &reportName, TDataSet &dataSet,
                            QTableView *grid, bool onlySelected, const TReportGeneratorClass &generatorClass,
                            const TGConfigurationContainer *variables, bool showPrintDialog, int printerIndex,
                            int copies);
    // An old columnar row (its definition at an unsorted root) in the form of today.
    static void convertOldColumnarReport(TGConfigurationContainer &container);

    // Whether a type code runs as COLUMNAL (empty or "COLUMNAL") or DESIGNED;
    // raises "Nelze rozeznat typ sestavy !" for any other.
    static bool isColumnar(const QString &typeCode);
    // The condition on SYS_RPT rows the user may run, with the values it binds.
    static QString visibilityCondition(QVariantList &values);

    // ".rst" files: the container (converted when columnar) with the browser
    // class and the public flag; loading checks both and the type.
    static void saveReportToFile(const QString &fileName, TGConfigurationContainer &container,
                                 const QString &browserClassName, int publicFlag);
    // The file's container without the two extra keys; its type code and public flag.
    static void loadReportFromFile(const QString &fileName, const QString &browserClassName,
                                   TGConfigurationContainer &container, QString &typeCode, int &publicFlag);

private:
    void refresh(const QString &select = QString());
    void updateActions();
    // Asks a new name until it is free; false when cancelled.
    bool askNewName(const QString &caption, QString &name, const QString &restart);
    // Designs the body of a report by its type; true when the user saved it.
    bool design(TGConfigurationContainer &container, bool columnar, const QString &name, bool canSave);
    bool onlySelected() const;
    void run(const std::function<void()> &action);

    TGConfigurationContainer &m_settings;
    TDataSet &m_dataSet;
    QTableView *m_grid;
    TReportGeneratorClass m_generatorClass;
    const TGConfigurationContainer *m_variables;
    TListReportList m_list;
    std::vector<TListReportRow> m_rows;
    QTableWidget *m_table = nullptr;
    QButtonGroup *m_typeGroup = nullptr;
    QButtonGroup *m_userGroup = nullptr;
    QComboBox *m_user = nullptr;
    QButtonGroup *m_mergeGroup = nullptr;
    QWidget *m_typePanel = nullptr;
    QWidget *m_mergePanel = nullptr;
    QHash<QString, QPushButton *> m_buttons;
};

// The script procedures of list reports (category "G Reporting utils"):
// PrintFormReport, PreviewFormReport and ExportFormReportToPDF. Each runs the
// report by its type on the current record of the data set it is given.
class TReportingUtilsRTTIModule {
public:
    static void registerProcedures();
};
