/*
 * Keeps a manager window's settings in one database row for the user, loading them into a
 * container and writing them back. Both directions find the row through openRow, which leaves its
 * query on the user's row or at the end. load() hands out the row as it was read, and the caller
 * must pass that same object to store(), which uses it to skip needless writes and to detect a row
 * changed meanwhile.
 */
#include "ReportManagerSettings.h"

#include "ContainerBlob.h"
#include "TGConfigurationContainer.h"
#include "ReportManagerNames.h"
#include "ReportManagerRows.h"
#include "SystemTableNames.h"
#include "TDataSet.h"
#include "TReportSession.h"

using SystemTableNames::SYS_RMCC;
namespace Rows = ReportManagerRows;

namespace {

const QString kLoadMethod = QStringLiteral("TAbstractReportManagerDialogForm.loadSettingsCCFFromDatabase");
const QString kStoreMethod = QStringLiteral("TAbstractReportManagerDialogForm.storeSettingsCCFToDatabase");

// The query positioned on the user's row, or at its end when there is none.
std::unique_ptr<TDataSet> openRow(int managerNumber, const QString &method)
{
    TReportSession &s = TReportSession::current();
    // Selects the rows of all users for this application and manager; the user name is matched
    // below in code.
    auto ds = Rows::open(s.connection(),
                         QStringLiteral("select applicationID,UserName,ManagerNumber,SettingsCCF from ") + SYS_RMCC
                             + QStringLiteral(" where (applicationID = :a) and (ManagerNumber = :m)"),
                         {s.applicationID(), managerNumber}, method, SYS_RMCC);
    for (ds->first(); !ds->eof(); ds->next())
        if (sameReportManagerName(ds->fieldByName(QStringLiteral("UserName")).asString(), s.userName()))
            break;
    return ds;
}

} // namespace

namespace ReportManagerSettings {

TRowAsRead load(TGConfigurationContainer &settings, int managerNumber)
{
    // Cleared before the row is looked for, so a user without a row gets empty settings, not
    // leftovers.
    settings.currentClear();
    auto ds = openRow(managerNumber, kLoadMethod);
    if (!ds->eof())
        loadFromBlobField(settings, Rows::blobField(*ds, QStringLiteral("SettingsCCF"), kLoadMethod, SYS_RMCC));
    // Taken at the end of the query too, so that store() can later tell that there was no row.
    return TRowAsRead(*ds, SYS_RMCC);
}

// The comparison is skipped for an asRead that is empty yet not marked absent, since it holds no
// earlier value to compare with; such a call goes straight to the row.
void store(const TGConfigurationContainer &settings, int managerNumber, TRowAsRead &asRead)
{
    // Settings as read are not stored again: what the same user's manager in
    // another program stored meanwhile stays, and nothing is refused.
    if ((asRead.isAbsent() || !asRead.isEmpty())
        && isEqualToStoredBlob(settings, asRead.value(QStringLiteral("SettingsCCF")).toByteArray()))
        return;
    TReportSession &s = TReportSession::current();
    auto ds = openRow(managerNumber, kStoreMethod);
    asRead.store(*ds, [&](TDataSet &row, bool made) {
        // The key columns are filled only in a new row; the settings blob is written in both
        // cases.
        if (made) {
            row.fieldByName(QStringLiteral("applicationID")).setValue(s.applicationID());
            row.fieldByName(QStringLiteral("UserName")).setValue(s.userName());
            row.fieldByName(QStringLiteral("ManagerNumber")).setValue(managerNumber);
        }
        storeToBlobField(settings, Rows::blobField(row, QStringLiteral("SettingsCCF"), kStoreMethod, SYS_RMCC));
    });
}

} // namespace ReportManagerSettings
