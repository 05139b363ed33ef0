#pragma once
// What the report-manager tests share: a database with the report-manager
// tables and users, services whose answers the test sets, and a generator
// that records what it was asked.

#include "DBPlatform.h"
#include "ReportManagerServices.h"
#include "RestrictedStatement.h"
#include "ReportsTestSupport.h"
#include "TReport.h"
#include "TReportCategory.h"
#include "TFavouriteReport.h"
#include "TReportManager.h"

#include <QSet>
#include <QStringList>
#include <deque>

class TTestManagerServices : public TReportManagerServices {
public:
    TTestManagerServices() : m_previous(install(this)) {}
    ~TTestManagerServices() override { install(m_previous); }

    bool categoryVisible(int, const QString &category) const override { return visibleCategories.contains(category); }
    bool reportVisible(int, const QString &, const QString &report) const override
    {
        return visibleReports.contains(report);
    }
    std::shared_ptr<const TRestrictedTables> restrictedTables() const override
    {
        return fromSecurity ? TReportManagerServices::restrictedTables() : restricted;
    }
    bool fastRM() const override { return fast; }
    bool confirm(const QString &question) override
    {
        questions << question;
        return answerYes;
    }
    bool inputText(const QString &, const QString &, int, QString &text) override
    {
        if (inputs.empty())
            return false;
        text = inputs.front();
        inputs.pop_front();
        return true;
    }
    void errorBox(const QString &message) override { errors << message; }
    void showException(const QString &message) override { errors << message; }
    bool editProperties(TReportCategory *, TReport *, TGConfigurationContainer *) override { return propertiesOk; }
    bool editCategorySQL(TReportCategory &category, const TGConfigurationContainer *variables) override;
    bool editFavouriteProperties(TFavouriteReport &favourite) override;
    void addRecordToLog(const QString &description, const QString &comment) override
    {
        log << (comment.isEmpty() ? description : description + QStringLiteral(" | ") + comment);
    }
    // Exports run as in the program (the file name comes from the editor's hook).
    void runExport(TDataSet &dataSet, const TGConfigurationContainer &definition) override;
    QStringList chooseImportFiles(const QString &) override { return importFiles; }
    QString chooseFolder(const QString &) override { return folder; }
    bool choosePrinter(int &printerIndex) override
    {
        printerIndex = printer;
        return printer >= 0;
    }

    QSet<QString> visibleCategories, visibleReports;
    // Whether the restrictions are the installed list services' (the
    // program's security object's), not those below.
    bool fromSecurity = false;
    // The user's rows of one table, read as the connection's database reads
    // restricted tables.
    void restrictRows(const QString &table, const QString &condition, const TConnection &connection)
    {
        restricted = std::make_shared<const TRestrictedTables>(withStatementReader(
            {{table, condition}}, getDBPlatformOfConnection(connection),
            {QStringLiteral("TESTOSOBA"), QStringLiteral("TESTDOCHAZKA"), QStringLiteral("OSOBA"),
             QStringLiteral("PRACOVNIPOMER"), QStringLiteral("TAJNE")}));
    }
    // The restriction table by table (table, condition over "table.column").
    std::shared_ptr<const TRestrictedTables> restricted;
    bool fast = false;
    bool answerYes = false;
    bool propertiesOk = true;
    std::deque<QString> inputs;
    QStringList questions, errors, log;
    // The statement a new category gets in its SQL dialog (none: cancelled).
    QString categorySQL;
    // What the favourite's properties dialog sets: copies (0: cancelled).
    int favouriteCopies = 0;
    QStringList importFiles;
    QString folder;
    int printer = -1;

private:
    TReportManagerServices *m_previous;
};

// A generator that changes the body it is given and records the calls.
class TRecordingGenerator : public TAbstractReportGenerator {
public:
    static inline QStringList calls;
    static inline bool designSaves = false;
    static inline int rowsSeen = 0;
    bool designColumnarReport(TDataSet &, const QString &, TGConfigurationContainer &definition, QTableView *, bool,
                              bool, const TGConfigurationContainer *, bool, TSavedCallback saved) override;
    void printColumnarReport(TDataSet &dataSet, const QString &name, TGConfigurationContainer &, QTableView *, bool,
                             bool, const TGConfigurationContainer *, const QString &grouping, bool, bool, int,
                             int copies) override;
};

class TRecordingReport : public TReport {
public:
    TReportGeneratorClass getReportGeneratorClass() const override
    {
        return [] { return std::make_unique<TRecordingGenerator>(); };
    }
    static TReportClass cls()
    {
        return [] { return std::make_unique<TRecordingReport>(); };
    }
};

class ReportManagerDbTest : public ReportsDbTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // A user-defined category stored with its row.
    TReportCategory *addCategory(const QString &title, const QString &owner = QStringLiteral("NOVAK"),
                                 const QString &sql = QStringLiteral("select Kod, Prijmeni, Stredisko, Hodiny from TestOsoba"));
    TReport *addReport(TReportCategory *category, const QString &title, const QString &owner = QStringLiteral("NOVAK"),
                       const QString &type = TReport::kColumnal);
    int count(const QString &table);

    TTestManagerServices services;
    std::unique_ptr<TReportManager> manager;
};
