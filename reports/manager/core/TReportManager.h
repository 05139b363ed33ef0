#pragma once
// The model behind a report-manager window: for one application and one
// manager number it holds the categories with their reports, loads the
// user-defined ones, removes what the logged-in user may not see, keeps the
// current category and report with the category's ordering, record filter and
// grouping, puts the category's state into the report variables, rebuilds the
// category's statement before a report prints, and imports ".RMR" and ".RMC"
// files. Several managers share a database, told apart by their number.

#include "RestrictedTableCopies.h"
#include "TReport.h"

#include <QList>
#include <QString>
#include <memory>

struct TUserSQLGuard;

class QTreeWidget;
class TBrowserFilter;
class TOrderAndGroupingSettings;
class TReportCategory;
class UserSettingsStores;

class TReportManager {
public:
    TReportManager(int managerNumber, TReportClass reportClass, TGConfigurationContainer *settings);
    ~TReportManager();
    TReportManager(const TReportManager &) = delete;
    TReportManager &operator=(const TReportManager &) = delete;

    int managerNumber() const { return m_number; }
    const TReportClass &reportClass() const { return m_reportClass; }
    TGConfigurationContainer *settings() const { return m_settings; }
    const QList<TReportCategory *> &categories() const { return m_categories; }

    TReportCategory *currentCategory() const { return m_currentCategory; }
    TReport *currentReport() const { return m_currentReport; }
    TOrderAndGroupingSettings *orderSettings() const { return m_orderSettings.get(); }
    TOrderAndGroupingSettings *groupingSettings() const { return m_groupingSettings.get(); }
    TBrowserFilter *recordFilter() const { return m_filter.get(); }

    // Stores the settings of the category left (a refusal is shown; the
    // category then holds the settings stored by the program that changed them).
    void setCurrentCategory(TReportCategory *category);
    // Stores the current category's settings into `stores` and leaves it (no
    // category is current afterwards).
    void leaveCurrentCategory(UserSettingsStores &stores);
    void setCurrentReport(TReport *report);
    void clearCurrentCategory();

    void loadUserDefinedCategoriesFromDatabase();
    void loadUserDefinedReportsFromDatabase(bool headerOnly);
    void applyUserRights();

    TReportCategory *findCategoryByName(const QString &name) const;
    TReportCategory *findCategoryByTitle(const QString &title) const;
    bool categoryExistsInDB(const QString &name) const;

    void setReportVariables(TGConfigurationContainer &variables) const;
    // Gives the current category's data set exactly the rows to print, read
    // anew (committed data as of this moment) for every report.
    void prepareCategoryDataSet(const TGConfigurationContainer &variables);
    // The statement prepareCategoryDataSet runs (empty without a category or
    // statement), the guard it runs under (none without an own SQL condition
    // in the filter) and the restriction table by table it reads under.
    QString categoryStatement(const TGConfigurationContainer &variables,
                              std::shared_ptr<const TUserSQLGuard> *guard = nullptr,
                              std::shared_ptr<const TRestrictedTables> *restrictedTables = nullptr) const;

    // What a file or container imported: the created category or report (none
    // when the user kept an existing report) and the report of the same name
    // that the imported one replaces (the caller takes it out and frees it).
    struct TImport {
        TReportCategory *category = nullptr;
        TReport *report = nullptr;
        TReport *replaced = nullptr;
    };
    TImport loadFromFile(const QString &fileName);
    TImport loadFromContainer(const QString &title, const TGConfigurationContainer &container,
                              const QString &fileName);
    TReport *importReport(const QString &title, const TGConfigurationContainer &container, const QString &fileName,
                          TReport **replaced);
    TReportCategory *importCategory(const QString &title, const TGConfigurationContainer &container);

private:
    friend class TReportCategory;
    void appendCategory(TReportCategory *category) { m_categories.append(category); }
    void removeCategory(TReportCategory *category);

    int m_number;
    TReportClass m_reportClass;
    TGConfigurationContainer *m_settings;
    QList<TReportCategory *> m_categories;
    TReportCategory *m_currentCategory = nullptr;
    TReport *m_currentReport = nullptr;
    std::unique_ptr<TOrderAndGroupingSettings> m_orderSettings, m_groupingSettings;
    std::unique_ptr<TBrowserFilter> m_filter;
};
