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

void load(TGConfigurationContainer &settings, int managerNumber)
{
    settings.currentClear();
    auto ds = openRow(managerNumber, kLoadMethod);
    if (!ds->eof())
        loadFromBlobField(settings, Rows::blobField(*ds, QStringLiteral("SettingsCCF"), kLoadMethod, SYS_RMCC));
}

void store(const TGConfigurationContainer &settings, int managerNumber)
{
    TReportSession &s = TReportSession::current();
    auto ds = openRow(managerNumber, kStoreMethod);
    try {
        if (!ds->eof()) {
            ds->edit();
        } else {
            ds->append();
            ds->fieldByName(QStringLiteral("applicationID")).setValue(s.applicationID());
            ds->fieldByName(QStringLiteral("UserName")).setValue(s.userName());
            ds->fieldByName(QStringLiteral("ManagerNumber")).setValue(managerNumber);
        }
        storeToBlobField(settings, Rows::blobField(*ds, QStringLiteral("SettingsCCF"), kStoreMethod, SYS_RMCC));
        ds->post();
    } catch (...) {
        if (ds->isEditing())
            ds->cancel();
        throw;
    }
}

} // namespace ReportManagerSettings
