#pragma once
// One category of a report manager: a titled group of reports that all print
// over the category's query. Kept as a row of SYS_RMRC (the category container
// in its blob); each user's settings of the category (filter, orderings,
// groupings, print-only-sums) are a row of SYS_RMCS. Fixed categories are
// defined by the program with a query of its own; user-defined ones keep
// their statement in the container and get a query on the report session's
// read-only connection. A category is copied, renamed, deleted, edited and
// saved with its reports to an ".RMC" file.
//
// A user-defined statement must be one SELECT (CategoryStatement.h); it is
// checked when it is entered, imported and run.

#include "TReport.h"

#include <QList>
#include <QString>
#include <memory>

class TConnection;
class TDataSet;
class TReportManager;

class TReportCategory {
public:
    static inline const QString kEditRight = QStringLiteral("Create_edit_delete_report_manager_categories");

    ~TReportCategory();
    TReportCategory(const TReportCategory &) = delete;
    TReportCategory &operator=(const TReportCategory &) = delete;

    // Each appends the category to the manager, which owns it.
    static TReportCategory *Create(TReportManager *manager, bool fixed, bool system, const QString &name,
                                   const QString &title, const QString &ownerName, bool isPublic,
                                   TDataSet *programQuery, const QString &sqlText);
    static TReportCategory *CreateAsCopy(TReportManager *manager, TReportCategory &source, const QString &name,
                                         const QString &title, const QString &ownerName);
    static TReportCategory *loadFromDataSetRecord(TReportManager *manager, TDataSet &dataSet);
    static TReportCategory *loadFromCCF(TReportManager *manager, const QString &name, const QString &title,
                                        const QString &ownerName, const TGConfigurationContainer &container,
                                        const TReportClass &reportClass);

    static QString titleToName(const QString &title) { return TReport::titleToName(title); }

    TReportManager *manager() const { return m_manager; }
    int managerNumber() const;
    TDataSet &dataSet() const { return *m_dataSet; }
    // The data set's connection: the session's read-only one for a statement of users.
    TConnection &statementConnection();
    TGConfigurationContainer &container() { return m_container; }
    const QList<TReport *> &reports() const { return m_reports; }
    TReport *findReportByName(const QString &name) const;

    QString categoryName() const;
    void setCategoryName(const QString &name);
    QString categoryTitle() const;
    void setCategoryTitle(const QString &title);
    bool fixed() const;
    QString ownerName() const;
    void setOwnerName(const QString &name);
    bool isSystem() const;
    void setIsSystem(bool on);
    bool isPublic() const;
    void setIsPublic(bool on);
    bool modified() const;
    void setModified(bool on);
    QString description() const;
    void setDescription(const QString &text);
    QString originalSQLText() const;
    // Closes the data set and clears its statement, so the next use rebuilds it.
    void setOriginalSQLText(const QString &sql);
    TDateTime createDateTime() const;
    void setCreateDateTime(TDateTime value);
    TDateTime lastChangeDateTime() const;
    void setLastChangeDateTime(TDateTime value);
    bool printOnlySums();
    void setPrintOnlySums(bool on);
    QString getDisplayCaption(bool extended) const;
    bool canModify() const;

    // The user's settings of the category, read from SYS_RMCS at first use.
    TGConfigurationContainer &getSettingsCCF();
    void loadSettingsCCFFromDatabase();
    void storeSettingsCCFToDatabase();

    // Opens the data set without rows (its columns for designers); an error
    // of the statement is shown and leaves it closed.
    void openStructureDataSet(const TGConfigurationContainer *variables);
    void prepareFieldsForReports();

    void storeToDatabase();
    void storeReportsToDatabase();
    void storeToCCF(TGConfigurationContainer &target, bool withReports);
    // "<folder>/<title>.RMC" with the reports; false when the user keeps an existing file.
    bool saveToFile(const QString &folder);
    bool reportExistsInDB(const QString &name, TDateTime *lastChange = nullptr) const;
    bool anyReportInDB() const;

    bool editSQL(const TGConfigurationContainer *variables, bool newCategory);
    bool editProperties();
    bool rename();
    bool deleteCategory();

private:
    friend class TReport;
    friend class TReportManager;
    explicit TReportCategory(TReportManager *manager, const char *method);
    void makeOwnQuery();
    void setContainerType();
    bool ownerOrAdministrator() const;
    void appendReport(TReport *report) { m_reports.append(report); }
    // A report that goes stops being the manager's current one.
    void removeReport(TReport *report);

    TReportManager *m_manager;
    TDataSet *m_dataSet = nullptr;
    std::unique_ptr<TDataSet> m_ownQuery;
    TGConfigurationContainer m_container;
    std::unique_ptr<TGConfigurationContainer> m_settings;
    // The user's settings row as read (SYS_RMCS).
    TRowAsRead m_settingsAsRead;
    QList<TReport *> m_reports;
    // The row as last read or stored; empty for a category not read from the
    // database. A store changes the row only while it still is so.
    TRowAsRead m_asRead;
};
