#pragma once
// List reports: the reports every list window and record form keeps for
// itself, rows of SYS_RPT (application, owner, browser class, report name;
// type "DESIGNED" or "COLUMNAL", the list report container, public, system
// and modified flags), and their ".rst" files. The class-level operations
// find and run them without a window; the list-report window that maintains
// them is built on the list framework.
//
// List report container: "ReportTypeCode" and the body "ReportSetting" (a
// template container for DESIGNED, an unsorted columnar definition for
// COLUMNAL), with "CreateDateTime" and "LastChangeDateTime". Older rows hold
// a columnar definition at the root; convertOldColumnarReport brings them to
// this form before they run.

#include "TAbstractReportGenerator.h"

#include <QString>
#include <QStringList>

class QTableView;
class TDataSet;
class TGConfigurationContainer;

class TUsrRepLs_Browser {
public:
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
};

// The script procedures of list reports (category "G Reporting utils"):
// PrintFormReport, PreviewFormReport and ExportFormReportToPDF. Each runs the
// report by its type on the current record of the data set it is given.
class TReportingUtilsRTTIModule {
public:
    static void registerProcedures();
};
