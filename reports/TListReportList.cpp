/*
 * Reads and changes the reports of one browser class in SYS_RPT, and decides which of them a user
 * sees and what he may do with them. The first three functions after the local helpers are shared
 * with the export list: bindListValue() numbers the values, listRowKeyCondition() builds a key
 * from them, and openListQuery() binds them by the same numbers. Conditions and value lists
 * therefore travel together from filterCondition() or keyCondition() to the query. The session
 * supplies user, rights and connection.
 */
#include "TListReportList.h"

#include "DBSQLUtils.h"
#include "DatabaseCollation.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TReportSession.h"
#include "TReportTranslation.h"

#include <QCoreApplication>

namespace {

QString trReportList(const char *text)
{
    return QCoreApplication::translate("TUsrRepLs_Browser", text);
}

const QString kEditRight = QStringLiteral("Edit_reports_in_lists");
const QString kPublishRight = QStringLiteral("Publish_reports_in_lists");

// Letter case does not matter here; a missing or empty type code counts as not designed.
bool isDesigned(const QString &typeCode)
{
    return typeCode.compare(QLatin1String("DESIGNED"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The number in the mark is the value's index in the list, so with two values already there the
// next one becomes :f2. Values must not be removed or reordered afterwards, or the marks in the
// SQL would point to the wrong ones.
QString bindListValue(QVariantList &values, const QVariant &value)
{
    values << value;
    return QStringLiteral(":f%1").arg(values.size() - 1);
}

// Expects the marks :f0, :f1 and so on, one for each value, as bindListValue() makes them. The
// query comes back open and belongs to the caller.
std::unique_ptr<TDataSet> openListQuery(const QString &sql, const QVariantList &values)
{
    auto q = std::make_unique<TDataSet>(&TReportSession::current().connection());
    q->setReadOnly(true);
    q->setSQL(sql);
    // The parameters are looked up by name, so the SQL must be set first.
    for (int i = 0; i < values.size(); ++i)
        q->parameters().paramByName(QStringLiteral("f%1").arg(i)).setValue(values.at(i));
    q->open();
    return q;
}

// Adds its four values after those already in the list and does not clear it; with an empty list
// the marks are :f0 to :f3. The name is trimmed here, the user is taken as given.
QString listRowKeyCondition(const QString &user, const QString &browserClassName, const QString &name,
                            QVariantList &values)
{
    // Each value is bound in its own statement, because the order of evaluation inside one call is
    // not fixed and the numbering would vary with it.
    const QString application = bindListValue(values, TReportSession::current().applicationID());
    const QString owner = bindListValue(values, user);
    const QString browser = bindListValue(values, browserClassName);
    const QString named = bindListValue(values, name.trimmed());
    return QStringLiteral("applicationID = %1 AND UserName = %2 AND BrowserClassName = %3 AND ReportName = %4")
        .arg(application, owner, browser, named);
}

TListReportList::TListReportList(QString browserClassName, bool formReportsOnly)
    : m_browserClassName(std::move(browserClassName)), m_formReportsOnly(formReportsOnly)
{
}

// Collects the conditions one by one and clears the values first, so numbering starts at :f0.
// Example: for a user who is not an administrator under type 2, filtering by another user, :f2 is
// the logged-in user and :f3 the other one.
QString TListReportList::filterCondition(const TListReportFilter &filter, QVariantList &values) const
{
    const TReportSession &session = TReportSession::current();
    values.clear();
    QStringList conditions;
    const QString application = bindListValue(values, session.applicationID());
    conditions << QStringLiteral("(applicationID = %1) AND (BrowserClassName = %2)")
                      .arg(application, bindListValue(values, m_browserClassName));
    // A row with NULL or an empty type code counts as columnar, as does one marked COLUMNAL.
    const QString columnar = QStringLiteral("((TypeCode='COLUMNAL') OR  (TypeCode IS NULL) OR (TypeCode = ''))");
    const QString designed = QStringLiteral("(TypeCode='DESIGNED')");
    // A list limited to form reports ignores the type chosen in the filter.
    if (m_formReportsOnly)
        conditions << designed;
    else if (filter.type == TListReportTypeFilter::Columnar)
        conditions << columnar;
    else if (filter.type == TListReportTypeFilter::Designed)
        conditions << designed;
    // This is about what the user may see, so it is added whatever the filter says; the filter's
    // own user condition comes as a further one.
    if (session.securityType() == 2 && !session.isAdministrator()) {
        const QString user = bindListValue(values, session.userName());
        conditions << QStringLiteral("(UserName = %1) OR (GPublic = 1)").arg(user);
    }
    if (filter.user == TListReportUserFilter::Personal)
        conditions << QStringLiteral("UserName = %1").arg(bindListValue(values, session.userName()));
    else if (filter.user == TListReportUserFilter::OtherUser && !filter.otherUser.isEmpty())
        conditions << QStringLiteral("UserName = %1").arg(bindListValue(values, filter.otherUser));
    return joinSQLConditions(conditions);
}

std::vector<TListReportRow> TListReportList::rows(const TListReportFilter &filter) const
{
    QVariantList values;
    const QString where = filterCondition(filter, values);
    // The report's content is not selected here; loadContainer() reads it for one row. The sort
    // item is built for the connection in use.
    auto q = openListQuery(QStringLiteral("SELECT applicationID, UserName, BrowserClassName, ReportName, TypeCode, GPublic, "
                                          "GSystem, GModified FROM %1 "
                                          "WHERE %2 ORDER BY %3")
                               .arg(SystemTableNames::SYS_RPT, where,
                                    nameOrderItem(TReportSession::current().connection(),
                                                  QStringLiteral("ReportName"))),
                           values);
    std::vector<TListReportRow> result;
    for (q->first(); !q->eof(); q->next()) {
        TListReportRow row;
        row.user = q->fieldByName(QStringLiteral("UserName")).asString().trimmed();
        row.name = q->fieldByName(QStringLiteral("ReportName")).asString().trimmed();
        row.typeCode = q->fieldByName(QStringLiteral("TypeCode")).asString().trimmed();
        row.isPublic = q->fieldByName(QStringLiteral("GPublic")).asInteger();
        // The system and modified flags become true only for the value 1, while the public flag
        // keeps the number as stored.
        row.isSystem = q->fieldByName(QStringLiteral("GSystem")).asInteger() == 1;
        row.isModified = q->fieldByName(QStringLiteral("GModified")).asInteger() == 1;
        // Must be taken before next(), while the query still stands on this row.
        row.asRead = TRowAsRead(*q, SystemTableNames::SYS_RPT);
        result.push_back(row);
    }
    return result;
}

// Uses a default filter, so the names come from the reports the logged-in user may see. Grouping
// gives a user with several reports just once.
QStringList TListReportList::users() const
{
    QVariantList values;
    const QString where = filterCondition({}, values);
    auto q = openListQuery(QStringLiteral("SELECT UserName FROM %1 WHERE %2 GROUP BY UserName")
                       .arg(SystemTableNames::SYS_RPT, where),
                   values);
    QStringList result;
    for (q->first(); !q->eof(); q->next())
        result << q->fieldByName(QStringLiteral("UserName")).asString().trimmed();
    return result;
}

// An administrator passes without the edit right; anyone else needs both to own the report and to
// have that right.
bool TListReportList::canModifyCurrentReport(const TListReportRow &row) const
{
    const TReportSession &session = TReportSession::current();
    if (session.isAdministrator())
        return true;
    return row.user == session.userName() && session.customRight(kEditRight);
}

// Works in layers, where a later one overrides an earlier one: first the edit right, then the
// rules of security type 2, last the lock on system reports. A change in the order would change
// the outcome.
TListReportActions TListReportList::actions(const TListReportRow *current) const
{
    const TReportSession &session = TReportSession::current();
    const bool mayEdit = session.customRight(kEditRight);
    TListReportActions a;
    // Creating and loading need no current row, so they are decided before the test for one.
    a.newReport = mayEdit;
    a.load = mayEdit;
    if (!current)
        return a;
    a.newAsCopy = a.edit = a.rename = a.remove = a.translate = mayEdit;
    a.preview = a.print = true;
    a.save = mayEdit;
    a.publicEditable = true;
    if (session.securityType() == 2) {
        // An administrator may rename, delete and publish even without the edit right, but edit,
        // save, copy and translate still follow that right.
        if (session.isAdministrator()) {
            a.rename = a.remove = a.publicEditable = true;
        } else if (current->user != session.userName() || !mayEdit) {
            a.rename = a.remove = a.publicEditable = false;
        } else {
            a.rename = a.remove = true;
            // Publishing one's own report takes a right of its own besides the edit right.
            a.publicEditable = session.customRight(kPublishRight);
        }
    }
    // A shipped report is changed, translated or deleted only in maintenance.
    if (current->isSystem && !session.maintenanceMode())
        a.edit = a.rename = a.translate = a.remove = false;
    return a;
}

// Looks only among the logged-in user's reports of this browser class; the same name under another
// user is no clash.
bool TListReportList::reportNameExists(const QString &name) const
{
    QVariantList values;
    const QString where = listRowKeyCondition(TReportSession::current().userName(), m_browserClassName, name, values);
    return !openListQuery(QStringLiteral("SELECT ReportName FROM %1 WHERE %2").arg(SystemTableNames::SYS_RPT, where), values)
                ->isEmpty();
}

QString TListReportList::nameError(const QString &name) const
{
    // Tested before the database is asked, so a name of spaces is refused without a query.
    if (name.trimmed().isEmpty())
        return trReportList("Název sestavy musí být zadán!");
    if (reportNameExists(name))
        return trReportList("Sestava s takovým názvem, pro daného uživatele, již existuje!");
    return QString();
}

// The owner comes from the row and not from the session, since an administrator also works on
// reports of others.
QString TListReportList::keyCondition(const TListReportRow &row, QVariantList &values) const
{
    return listRowKeyCondition(row.user, m_browserClassName, row.name, values);
}

// The report is stored under the logged-in user as not a system one and already modified. The
// caller decides whether it is public, unlike with exports, which start as not public.
void TListReportList::appendReport(const QString &name, const QString &typeCode,
                                   const TGConfigurationContainer &container, int isPublic) const
{
    TReportSession &session = TReportSession::current();
    session.connection().execute(
        QStringLiteral("INSERT INTO %1 (applicationID, UserName, BrowserClassName, ReportName, TypeCode, ReportCCF, "
                       "GPublic, GSystem, GModified) VALUES (:a, :u, :b, :n, :t, :c, :p, 0, 1)")
            .arg(SystemTableNames::SYS_RPT),
        {session.applicationID(), session.userName(), m_browserClassName, name.trimmed(), typeCode,
         container.saveToByteArray(), isPublic});
}

// Content and modified flag go in one update, so a changed report is not left without its mark.
// The first argument must be what loadContainer() returned for the same report.
void TListReportList::storeReport(TRowAsRead &loaded, const TGConfigurationContainer &container) const
{
    loaded.update(TReportSession::current().connection(),
                  {{QStringLiteral("ReportCCF"), container.saveToByteArray()}, {QStringLiteral("GModified"), 1}});
}

void TListReportList::renameReport(const TListReportRow &row, const QString &newName) const
{
    // The same name apart from spaces at the ends writes nothing and so does not mark the report
    // as modified either.
    if (newName.trimmed() == row.name)
        return;
    TRowAsRead listed = row.asRead;
    listed.update(TReportSession::current().connection(),
                  {{QStringLiteral("ReportName"), newName.trimmed()}, {QStringLiteral("GModified"), 1}});
}

// False means either that the user may not delete the report or that the statement removed no row,
// for example because another user had deleted it meanwhile.
bool TListReportList::deleteReport(const TListReportRow &row) const
{
    if (!actions(&row).remove)
        return false;
    QVariantList values;
    const QString where = keyCondition(row, values);
    return TReportSession::current().connection().execute(
               QStringLiteral("DELETE FROM %1 WHERE %2").arg(SystemTableNames::SYS_RPT, where), values) > 0;
}

void TListReportList::togglePublic(const TListReportRow &row) const
{
    // Both tests are needed: outside security type 2 actions() allows publishing on any current
    // row, and canModifyCurrentReport() then still asks for an administrator, or for the owner
    // with the edit right.
    if (!actions(&row).publicEditable || !canModifyCurrentReport(row))
        return;
    TRowAsRead listed = row.asRead;
    // The new value comes from the listed row, so 1 becomes 0 and anything else becomes 1.
    listed.update(TReportSession::current().connection(),
                  {{QStringLiteral("GPublic"), row.isPublic == 1 ? 0 : 1}, {QStringLiteral("GModified"), 1}});
}

// Replaces whatever the container held. An empty container with an empty result means the row is
// gone; with a filled result it means the row exists but has no content.
TRowAsRead TListReportList::loadContainer(const TListReportRow &row, TGConfigurationContainer &container) const
{
    QVariantList values;
    const QString where = keyCondition(row, values);
    auto q = openListQuery(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(SystemTableNames::SYS_RPT, where), values);
    container.currentClear();
    if (q->isEmpty())
        return {};
    const QByteArray blob = q->fieldByName(QStringLiteral("ReportCCF")).asBytes();
    if (!blob.isEmpty())
        container.loadFromBytes(blob);
    return TRowAsRead(*q, SystemTableNames::SYS_RPT);
}

// The name to show for a report. Only a designed report can have a translated title; if the
// settings, the translations or the title are missing, the stored name is used, so a row with a
// name does not end up blank.
QString TListReportList::translatedName(const TListReportRow &row, const TGConfigurationContainer &container)
{
    if (!isDesigned(row.typeCode))
        return row.name;
    const TGConfigurationContainer *body = container.currentFindElement(QStringLiteral("ReportSetting"));
    // The settings element may be absent, so the translations are looked up only when it was
    // found.
    const TGConfigurationContainer *translations = body ? ReportTranslation::getCurrentTranslations(*body) : nullptr;
    if (!translations)
        return row.name;
    const QString title = translations->currentGetStringDefault(ReportTranslation::titleKey(), QString());
    return title.isEmpty() ? row.name : title;
}
