/*
 * Fills the pages with a user's merged rights: his own containers are copied in, the rights of his
 * groups are added to them, and only then does each page load its view from the result.
 */
#include "EffectiveRights.h"

#include "DBSecurity.h"
#include "TGConfigurationContainer.h"
#include "TRightsPages.h"

void loadEffectiveRights(TSecurity &security, TRightsPages &pages, const QString &user, bool admin,
                         const TGConfigurationContainer &custom, const TGConfigurationContainer &menu,
                         const TGConfigurationContainer &database, const TGConfigurationContainer &reportManager)
{
    // Without a row, readColumn leaves the containers as they are, so the loads below show the
    // merged rights.
    pages.setSubjectRow(nullptr);
    custom.currentCopyTo(pages.customRights(), true);
    menu.currentCopyTo(pages.menuRights(), true);
    database.currentCopyTo(pages.dbRights(), true);
    reportManager.currentCopyTo(pages.reportRights(), true);
    // Restriction texts of groups are not merged: the restrictions shown are
    // the user's own.
    security.addGroupRightsOfUser(user, pages.customRights(), pages.menuRights(), pages.dbRights(),
                                  pages.reportRights());
    pages.loadCustomRights();
    pages.loadMenuRights();
    pages.loadTableRights();
    pages.loadReportRights();
    // Comes after the loads, which would reset the marks.
    if (admin)
        pages.grantAll();
}
