/*
 * Reads and changes the export definitions of one browser class in SYS_EXPT, and decides what the
 * logged-in user may do with them. Each query takes the application, the user and the connection
 * from the current TReportSession, so a session must be installed first. rows() lists the
 * definitions without their content, and loadDefinition() fetches the content of one. Changes to
 * an existing row go through its TRowAsRead, while inserting and deleting run plain SQL.
 */
#include "TListExportList.h"

#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TListReportList.h"
#include "TReportSession.h"

#include <QCoreApplication>

namespace {

// The translation context is the form's class name, so these texts are looked up together with
// those of the window.
QString trExportList(const char *text)
{
    return QCoreApplication::translate("TListExportForm", text);
}

const QString kOwnOnlyKey = QStringLiteral("ShowOnlyOwnExportReports");

// Fills the table name into %1, so callers leave that mark in their SQL and pass it no other
// numbered mark.
int execute(const QString &sql, const QVariantList &values)
{
    return TReportSession::current().connection().execute(sql.arg(SystemTableNames::SYS_EXPT), values);
}

} // namespace

TListExportList::TListExportList(QString browserClassName) : m_browserClassName(std::move(browserClassName))
{
}

bool TListExportList::ownOnlyOffered()
{
    return TReportSession::current().securityType() == 2;
}

// Under other security types the answer is false whatever the settings hold, and they are not even
// read.
bool TListExportList::ownOnly()
{
    return ownOnlyOffered() && TReportSession::current().userSettings().currentGetBooleanDefault(kOwnOnlyKey, false);
}

void TListExportList::setOwnOnly(bool ownOnly)
{
    TReportSession &session = TReportSession::current();
    // The last argument is the same default, false, that ownOnly() reads with; the two must stay
    // equal.
    session.userSettings().currentSetBooleanDefault(kOwnOnlyKey, ownOnly, false);
    session.storeUserSettings();
}

// Clears the values and numbers the marks from :f0. Example: security type 2, not an
// administrator, ownOnly false gives the values application, browser class, user, and the
// condition ends with ((UserName = :f2) OR (GPublic = 1)).
QString TListExportList::condition(bool ownOnly, QVariantList &values) const
{
    const TReportSession &session = TReportSession::current();
    values.clear();
    // Bound in a statement of its own: C++ does not fix the order in which call arguments are
    // evaluated, and the application is to be :f0.
    const QString application = bindListValue(values, session.applicationID());
    QString where = QStringLiteral("(applicationID = %1) AND (BrowserClassName = %2)")
                        .arg(application, bindListValue(values, m_browserClassName));
    // The order of the tests matters. Outside type 2 ownOnly has no effect, and under type 2 it is
    // tested before the administrator, so an administrator who ticks it sees just his own rows.
    if (session.securityType() != 2)
        where += QStringLiteral(" AND (UserName = %1)").arg(bindListValue(values, QString(QChar(0x00A4))));
    else if (ownOnly)
        where += QStringLiteral(" AND (UserName = %1)").arg(bindListValue(values, session.userName()));
    else if (!session.isAdministrator())
        where += QStringLiteral(" AND ((UserName = %1) OR (GPublic = 1))").arg(bindListValue(values, session.userName()));
    return where;
}

// The key columns are selected too, although the fields use only three of the columns, because
// TRowAsRead is taken from the query while it stands on the row.
std::vector<TListExportRow> TListExportList::rows(bool ownOnly) const
{
    QVariantList values;
    const QString where = condition(ownOnly, values);
    auto q = openListQuery(QStringLiteral("SELECT applicationID, UserName, BrowserClassName, ReportName, GPublic FROM %1 "
                                          "WHERE %2")
                       .arg(SystemTableNames::SYS_EXPT, where),
                   values);
    std::vector<TListExportRow> result;
    for (q->first(); !q->eof(); q->next())
        result.push_back({q->fieldByName(QStringLiteral("UserName")).asString().trimmed(),
                          q->fieldByName(QStringLiteral("ReportName")).asString().trimmed(),
                          q->fieldByName(QStringLiteral("GPublic")).asInteger(), TRowAsRead(*q, SystemTableNames::SYS_EXPT)});
    return result;
}

bool TListExportList::nameExists(const QString &name) const
{
    QVariantList values;
    const QString where = listRowKeyCondition(TReportSession::current().userName(), m_browserClassName, name, values);
    return !openListQuery(QStringLiteral("SELECT ReportName FROM %1 WHERE %2").arg(SystemTableNames::SYS_EXPT, where), values)
                ->isEmpty();
}

// The empty name is tested first, so it costs no query. A name of spaces counts as empty.
QString TListExportList::nameError(const QString &name) const
{
    if (name.trimmed().isEmpty())
        return trExportList("Název sestavy musí být zadán!");
    if (nameExists(name))
        return trExportList("Sestava s takovým názvem, pro daného uživatele, již existuje!");
    return QString();
}

bool TListExportList::canModifyCurrentExport(const TListExportRow &row) const
{
    const TReportSession &session = TReportSession::current();
    return session.isAdministrator() || row.user == session.userName();
}

// Starts with everything forbidden, allows everything once there is a current row, then takes
// rights away. Only a user under type 2 who is not an administrator loses any: on another's row
// rename, delete and publish; on his own row publish, unless he has the right for it. Copy, edit
// and run stay allowed; editExport() itself keeps another's row from being stored.
TListExportActions TListExportList::actions(const TListExportRow *current) const
{
    TListExportActions a;
    if (!current)
        return a;
    a.newAsCopy = a.edit = a.runExport = a.rename = a.remove = a.publicEditable = true;
    const TReportSession &session = TReportSession::current();
    if (session.securityType() == 2 && !session.isAdministrator()) {
        if (current->user != session.userName()) {
            a.rename = a.remove = a.publicEditable = false;
        } else {
            a.publicEditable = session.customRight(QStringLiteral("Publish_export_reports"));
        }
    }
    return a;
}

QString TListExportList::keyCondition(const TListExportRow &row, QVariantList &values) const
{
    return listRowKeyCondition(row.user, m_browserClassName, row.name, values);
}

void TListExportList::appendDefinition(const QString &name, const TGConfigurationContainer &definition) const
{
    const TReportSession &session = TReportSession::current();
    // The values stand in the order of the marks :a to :c; a new column needs its place in both
    // lists.
    execute(QStringLiteral("INSERT INTO %1 (applicationID, UserName, BrowserClassName, ReportName, ReportCcf, GPublic) "
                           "VALUES (:a, :u, :b, :n, :c, 0)"),
            {session.applicationID(), session.userName(), m_browserClassName, name.trimmed(),
             definition.saveToByteArray()});
}

void TListExportList::storeDefinition(TRowAsRead &loaded, const TGConfigurationContainer &definition) const
{
    loaded.update(TReportSession::current().connection(), {{QStringLiteral("ReportCcf"), definition.saveToByteArray()}});
}

void TListExportList::renameDefinition(const TListExportRow &row, const QString &newName) const
{
    // An unchanged name writes nothing. The listed name is already trimmed, so adding spaces at
    // the ends is no change either.
    if (newName.trimmed() == row.name)
        return;
    // update() works on a copy because the listed row is const.
    TRowAsRead listed = row.asRead;
    listed.update(TReportSession::current().connection(), {{QStringLiteral("ReportName"), newName.trimmed()}});
}

void TListExportList::deleteDefinition(const TListExportRow &row) const
{
    QVariantList values;
    // keyCondition() fills the values while the arguments are evaluated. That works because
    // execute() takes the list by reference and so sees it filled.
    execute(QStringLiteral("DELETE FROM %1 WHERE ") + keyCondition(row, values), values);
}

void TListExportList::setPublic(const TListExportRow &row, bool isPublic) const
{
    // Unlike rename and delete, which rely on the caller's test, this method checks the right
    // itself and returns without a word.
    if (!actions(&row).publicEditable)
        return;
    TRowAsRead listed = row.asRead;
    listed.update(TReportSession::current().connection(), {{QStringLiteral("GPublic"), isPublic ? 1 : 0}});
}

TRowAsRead TListExportList::loadDefinition(const TListExportRow &row, TGConfigurationContainer &definition) const
{
    QVariantList values;
    const QString where = keyCondition(row, values);
    auto q = openListQuery(QStringLiteral("SELECT * FROM %1 WHERE %2").arg(SystemTableNames::SYS_EXPT, where), values);
    // Cleared before the row is looked at, so a row that is gone or has no content leaves an empty
    // container and not the previous definition.
    definition.currentClear();
    definition.setIsUnSortedContainer(true);
    if (q->isEmpty())
        return {};
    const QByteArray blob = q->fieldByName(QStringLiteral("ReportCcf")).asBytes();
    if (!blob.isEmpty())
        definition.loadFromBytes(blob);
    return TRowAsRead(*q, SystemTableNames::SYS_EXPT);
}

int TListExportList::typeOfExport(const TGConfigurationContainer &definition)
{
    return definition.currentGetIntegerDefault(QStringLiteral("TypeOfExport"), 0);
}

QString TListExportList::runQuestion(int typeOfExport)
{
    static const char *const kinds[] = {"Tabulka XLSX", "Dokument ODT", "Textový soubor", "DBF-soubor"};
    // The upper bound is the last index of kinds, so a new kind must extend both. Example: 2 gives
    // the question with "Textový soubor", 4 gives an empty string.
    if (typeOfExport < 0 || typeOfExport > 3)
        return QString();
    return trExportList("Provést export do \"%1\" ?").arg(trExportList(kinds[typeOfExport]));
}
