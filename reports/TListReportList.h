#pragma once
// The list the list-report window keeps over the list reports of one browser
// class: which rows it lists under its filters, which actions the current row
// allows, and the changes it stores (every change is written at once and marks
// the row modified). The window is a thin view over it.

#include "RowAsRead.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class TDataSet;
class TGConfigurationContainer;

// Adds a value to the list and answers its parameter (":f0", ":f1", ...).
QString bindListValue(QVariantList &values, const QVariant &value);
// A read-only query on the session's connection, open, with those values bound.
std::unique_ptr<TDataSet> openListQuery(const QString &sql, const QVariantList &values);

// The key of a SYS_RPT or SYS_EXPT row (application, owner, browser class,
// name) as a condition whose values follow those already in the list
// (":f0", ":f1", ... in the order they appear in the text).
QString listRowKeyCondition(const QString &user, const QString &browserClassName, const QString &name,
                            QVariantList &values);

// One listed SYS_RPT row (names trimmed), and the row as the list read it:
// a change of it is stored only while the row still is so.
struct TListReportRow {
    QString user;
    QString name;
    QString typeCode;
    int isPublic = 0;
    bool isSystem = false;
    bool isModified = false;
    TRowAsRead asRead;
};

// "Sloupcové", "V editoru", "Všechny" (F_Filtr_TypSestavy).
enum class TListReportTypeFilter { Columnar = 0, Designed = 1, All = 2 };
// "Osobní", "Jiného uživatele", "Všichni" (F_Filtr_Uzivatel_Vyber).
enum class TListReportUserFilter { Personal = 0, OtherUser = 1, All = 2 };

struct TListReportFilter {
    TListReportTypeFilter type = TListReportTypeFilter::All;
    TListReportUserFilter user = TListReportUserFilter::All;
    QString otherUser;
};

// What the actions of the window may do on the current row.
struct TListReportActions {
    bool newReport = false;
    bool newAsCopy = false;
    bool edit = false;
    bool rename = false;
    bool remove = false;
    bool translate = false;
    bool preview = false;
    bool print = false;
    bool load = false;
    bool save = false;
    bool publicEditable = false;
};

class TListReportList {
public:
    // Form-reports mode lists designed reports only.
    TListReportList(QString browserClassName, bool formReportsOnly);

    // The condition on SYS_RPT of the window's list, with the values it binds
    // (":f0", ":f1", ...). Under security type 2 a user who is not an
    // administrator sees his own and the public rows; otherwise every user's.
    QString filterCondition(const TListReportFilter &filter, QVariantList &values) const;
    // The listed rows, ordered by name.
    std::vector<TListReportRow> rows(const TListReportFilter &filter) const;
    // The users the user combo box offers, under the same visibility.
    QStringList users() const;

    TListReportActions actions(const TListReportRow *current) const;
    // The user already keeps a report of this name in this list (other users' rows do not count).
    bool reportNameExists(const QString &name) const;
    bool canModifyCurrentReport(const TListReportRow &row) const;
    // The error a new name gets ("Název sestavy musí být zadán!", "Sestava s
    // takovým názvem, pro daného uživatele, již existuje!"), or nothing.
    QString nameError(const QString &name) const;

    // A new row of the logged-in user (modified); an error of the database propagates and nothing is stored.
    void appendReport(const QString &name, const QString &typeCode, const TGConfigurationContainer &container,
                      int isPublic = 0) const;
    // Stores the container into the row loadContainer() read, while it still
    // is as read (else rowNotLocatedMessage()).
    void storeReport(TRowAsRead &loaded, const TGConfigurationContainer &container) const;
    // Nothing happens for an unchanged (trimmed) name.
    void renameReport(const TListReportRow &row, const QString &newName) const;
    // A shipped (system) report is deleted only when the program runs with
    // "maintenance", as it is edited; answers whether the row was deleted.
    bool deleteReport(const TListReportRow &row) const;
    // Flips the public flag when the user may change the row.
    void togglePublic(const TListReportRow &row) const;
    // The row's container (an empty one for a NULL or empty blob), and the row
    // as read (empty when it is gone).
    TRowAsRead loadContainer(const TListReportRow &row, TGConfigurationContainer &container) const;

    // The name the window shows: a designed report's translated title for the current language.
    static QString translatedName(const TListReportRow &row, const TGConfigurationContainer &container);

    const QString &browserClassName() const { return m_browserClassName; }
    bool formReportsOnly() const { return m_formReportsOnly; }

private:
    QString keyCondition(const TListReportRow &row, QVariantList &values) const;

    QString m_browserClassName;
    bool m_formReportsOnly;
};
