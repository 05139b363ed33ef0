/*
 * Keeps a user's named lists of favourite reports in one table, each row holding application,
 * user, manager number and list name. Creating, renaming and deleting follow the same path: ask
 * through the services, write the row, log the change and return the result. Nothing is cached, so
 * names() and with it the duplicate test read the table again on each call. The row methods at the
 * end write without asking or logging.
 */
#include "FavouriteLists.h"

#include "DatabaseCollation.h"
#include "ReportManagerRows.h"
#include "ReportManagerServices.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TFavouriteReport.h"
#include "TReportSession.h"
#include "WaitCursor.h"

using SystemTableNames::SYS_RMFL;
namespace Rows = ReportManagerRows;

namespace {

// The values are passed as a plain list, so a statement that uses this text must give application,
// user and manager number in this order, with its other values placed where their parameters
// stand.
const QString kKey = QStringLiteral(" where (applicationID = :a) and (UserName = :u) and (ManagerNumber = :m)");

} // namespace

QStringList TFavouriteLists::names() const
{
    auto ds = Rows::open(TReportSession::current().connection(),
                         QStringLiteral("select ListName from ") + SYS_RMFL + kKey + QStringLiteral(" order by ")
                             + nameOrderItem(TReportSession::current().connection(), QStringLiteral("ListName")),
                         {TReportSession::current().applicationID(), TReportSession::current().userName(), m_number},
                         QStringLiteral("TAbstractReportManagerDialogForm.FormShow"), SYS_RMFL);
    QStringList result;
    for (ds->first(); !ds->eof(); ds->next())
        result << Rows::text(*ds, QStringLiteral("ListName"));
    return result;
}

bool TFavouriteLists::exists(const QString &name) const
{
    // The comparison is exact, letter case included. Blanks at the ends do not matter, because
    // Rows::text trims the stored names and askName the entered one.
    return names().contains(name);
}

// The name is passed in both directions: it goes in as the starting text and comes out as the
// accepted entry. The loop ends on cancel, on an unchanged name or on a valid one; a rejected
// entry stays in name for the next round.
bool TFavouriteLists::askName(const QString &caption, QString &name, const QString &unchanged)
{
    TReportManagerServices &services = TReportManagerServices::instance();
    for (;;) {
        if (!services.inputText(caption, QStringLiteral("Název seznamu") + u':', TFavouriteReport::kNameLength, name))
            return false;
        name = name.trimmed();
        // This must come before the duplicate test, which would otherwise find the list's own
        // name: renaming "A" to " A " trims to "A" and ends here as unchanged. Creating a list
        // passes a null string, which switches this test off.
        if (!unchanged.isNull() && name == unchanged)
            return false;
        if (name.isEmpty()) {
            services.errorBox(QStringLiteral("Název seznamu oblíbených sestav musí být zadán!"));
            continue;
        }
        if (exists(name)) {
            services.errorBox(QStringLiteral("Seznam oblíbených sestav s takovým názvem již existuje.") + u'\r'
                              + QStringLiteral("Zadejte jiný název."));
            continue;
        }
        return true;
    }
}

QString TFavouriteLists::createList()
{
    QString name;
    if (!askName(QStringLiteral("Vytvoření nového seznamu oblíbených sestav"), name, QString()))
        return {};
    // A failed insert raises out of insertRow, so the log gets an entry only after the row was
    // written; renaming and deleting keep the same order.
    insertRow(name);
    TReportManagerServices::instance().addRecordToLog(QStringLiteral("Vytvořen seznam oblíbených sestav") +
                                                          QStringLiteral(": ") + name,
                                                      QString());
    return name;
}

QString TFavouriteLists::renameList(const QString &oldName)
{
    QString name = oldName;
    // The empty test comes first so that no question appears when there is no list to rename.
    if (oldName.isEmpty() || !askName(QStringLiteral("Přejmenování seznamu oblíbených sestav"), name, oldName))
        return {};
    renameRow(oldName, name);
    TReportManagerServices::instance().addRecordToLog(QStringLiteral("Změněn název seznamu oblíbených sestav")
                                                          + QStringLiteral(": ") + oldName + QStringLiteral(" --> ")
                                                          + name,
                                                      QString());
    return name;
}

bool TFavouriteLists::deleteList(const QString &name)
{
    if (name.isEmpty()
        || !TReportManagerServices::instance().confirm(
            QStringLiteral("Opravdu si přejete zrušit seznam oblíbených sestav s názvem: \"%1\" ?").arg(name)))
        return false;
    deleteRow(name);
    TReportManagerServices::instance().addRecordToLog(QStringLiteral("Zrušen seznam oblíbených sestav")
                                                          + QStringLiteral(": ") + name,
                                                      QString());
    return true;
}

void TFavouriteLists::insertRow(const QString &name)
{
    TWaitCursor wait;
    // The name is stored as given. Trimming and the tests for empty and duplicate names are done
    // by askName, so a direct caller has to do them first.
    Rows::execute(TReportSession::current().connection(),
                  QStringLiteral("insert into ") + SYS_RMFL
                      + QStringLiteral(" (applicationID, UserName, ManagerNumber, ListName) values (:a, :u, :m, :l)"),
                  {TReportSession::current().applicationID(), TReportSession::current().userName(), m_number, name},
                  QStringLiteral("Chyba při vytváření nového seznamu oblíbených sestav!"));
}

void TFavouriteLists::renameRow(const QString &oldName, const QString &newName)
{
    TWaitCursor wait;
    // The new name leads the values because :n stands in the set clause, ahead of the three
    // parameters of kKey; the old name comes last.
    Rows::execute(TReportSession::current().connection(),
                  QStringLiteral("update ") + SYS_RMFL + QStringLiteral(" set ListName = :n") + kKey
                      + QStringLiteral(" and (ListName = :l)"),
                  {newName, TReportSession::current().applicationID(), TReportSession::current().userName(), m_number, oldName},
                  QStringLiteral("Chyba při přejmenování seznamu oblíbených sestav!"));
}

void TFavouriteLists::deleteRow(const QString &name)
{
    TWaitCursor wait;
    // The list name narrows the key to one list; without it the delete would take every list this
    // user has in the manager.
    Rows::execute(TReportSession::current().connection(),
                  QStringLiteral("delete from ") + SYS_RMFL + kKey + QStringLiteral(" and (ListName = :l)"),
                  {TReportSession::current().applicationID(), TReportSession::current().userName(), m_number, name},
                  QStringLiteral("Chyba při rušení seznamu oblíbených sestav z databáze!"));
}
