#pragma once
// One report of the report manager: a named, titled report of one category,
// kept as a row of SYS_RMRE whose blob holds the report container. A report
// is designed (a band template), columnar (a definition built into a report at
// run time) or an export; it loads and stores itself, prints, previews and
// edits itself through a report generator, renames and deletes itself under
// the rights and ownership rules, and saves itself to an ".RMR" file.
//
// Reports are made through a report class (TReportClass), so an application
// that derives its own report binds its own generator. The category's list
// owns its reports; deleting a report takes it out of that list.
//
// Rules:
//  - changing or deleting a system report needs the switch "maintenance"
//    (and the owner or an administrator, and the custom right);
//  - an editor works on a copy of the body; only what it saves reaches the
//    report;
//  - names are compared as the users see them (letter case aside), so a row
//    that differs only in case is the same report and never stored twice.

#include "TAbstractReportGenerator.h"
#include "RowAsRead.h"
#include "TGConfigurationContainer.h"

#include <QString>
#include <functional>
#include <memory>

class TDataSet;
class TReport;
class TReportCategory;

// A class reference: makes an empty report of the application's class.
using TReportClass = std::function<std::unique_ptr<TReport>()>;

class TReport {
public:
    static inline const QString kImplicitUser = QStringLiteral("¤");
    static inline const QString kDesigned = QStringLiteral("DESIGNED");
    static inline const QString kColumnal = QStringLiteral("COLUMNAL");
    static inline const QString kExport = QStringLiteral("EXPORT");
    static inline const QString kEditRight = QStringLiteral("Create_edit_delete_report_manager_reports");

    TReport();
    virtual ~TReport();
    TReport(const TReport &) = delete;
    TReport &operator=(const TReport &) = delete;

    static TReportClass reportClass();

    // The four ways a report comes to be; each appends it to the category,
    // which owns it.
    static TReport *Create(const TReportClass &cls, TReportCategory *owner, bool fixed, bool system,
                           const QString &typeCode, const QString &name, const QString &title,
                           const QString &ownerName, bool isPublic, bool modified, const QString &description);
    static TReport *CreateAsCopy(const TReportClass &cls, TReportCategory *owner, TReport &source,
                                 const QString &name, const QString &title, const QString &ownerName);
    static TReport *loadFromDataSetRecord(const TReportClass &cls, TReportCategory *owner, TDataSet &dataSet);
    static TReport *loadFromCCF(const TReportClass &cls, TReportCategory *owner, const QString &name,
                                const QString &title, const QString &ownerName,
                                const TGConfigurationContainer &container);

    static int getTypeCount() { return 3; }
    static QString getTypeCode(int index);
    static QString getTypeTitle(int index);
    static QString titleToName(const QString &title);

    virtual TReportGeneratorClass getReportGeneratorClass() const;

    void reloadFromDataSet(TDataSet &dataSet);
    void reloadFromDatabase();
    void storeToDatabase();
    // The report container with its category's title and name (for ".RMC").
    void storeToCCF(TGConfigurationContainer &target);
    // "<folder>/<title>.RMR"; false when the user keeps an existing file.
    bool saveToFile(const QString &folder);

    virtual void print(const TGConfigurationContainer *variables, TDataSet &dataSet, bool showPrintDialog,
                       int printerIndex, int copies, const QString &groupingFields, bool printOnlySums);
    virtual void preview(const TGConfigurationContainer *variables, TDataSet &dataSet,
                         const QString &groupingFields, bool printOnlySums);
    virtual bool canModify() const;
    virtual bool edit(const TGConfigurationContainer *variables, bool newReport);
    virtual bool editProperties(TGConfigurationContainer *settings);
    virtual bool rename();
    virtual bool deleteReport();

    // --- the container's keys ---
    TReportCategory *category() const { return m_category; }
    int managerNumber() const;
    TGConfigurationContainer &container() { return m_container; }
    const TGConfigurationContainer &container() const { return m_container; }
    bool contentLoaded() const { return m_contentLoaded; }
    QString reportName() const;
    void setReportName(const QString &name);
    QString reportTitle() const;
    void setReportTitle(const QString &title);
    bool fixed() const;
    void setFixed(bool on);
    QString typeCode() const;
    void setTypeCode(const QString &code);
    QString ownerName() const;
    void setOwnerName(const QString &name);
    bool isSystem() const;
    void setIsSystem(bool on);
    bool isPublic() const;
    void setIsPublic(bool on);
    bool modified() const;
    void setModified(bool on);
    QString description() const;
    // Writes the translation of the current language when the report has one.
    void setDescription(const QString &text);
    TDateTime createDateTime() const;
    void setCreateDateTime(TDateTime value);
    TDateTime lastChangeDateTime() const;
    void setLastChangeDateTime(TDateTime value);

    // The body, made when missing (unsorted for columnar and export reports).
    TGConfigurationContainer &getReportCCF();
    // The translations of the user interface's language, none when missing.
    TGConfigurationContainer *getTranslationsCCF() const;
    QString translatedTitle() const;
    QString translatedDescription() const;
    QString getDisplayCaption(bool extended) const;

private:
    friend class TReportCategory;
    void attach(TReportCategory *owner, const char *method);
    void ensureContent();
    void checkNotFixed(const QString &message) const;
    bool ownerOrAdministrator() const;
    bool isType(const QString &code) const;
    void setContainerType();

    TReportCategory *m_category = nullptr;
    TGConfigurationContainer m_container;
    bool m_contentLoaded = false;
    // The row as last read or stored; empty for a report not read from the
    // database. A store changes the row only while it still is so.
    TRowAsRead m_asRead;
};
