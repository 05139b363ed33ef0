/*
 * Derives the enabled actions of the report manager from the selected node. Both functions start
 * from the defaults of their struct, switch on what the kind of node allows and then take away
 * what its properties forbid, so later lines win over earlier ones.
 */
#include "ReportActionRules.h"

#include "TReport.h"
#include "TReportCategory.h"

namespace {

bool isType(const QString &code, const QString &type)
{
    return code.compare(type, Qt::CaseInsensitive) == 0;
}

} // namespace

TReportActionStates reportActionStates(const TReportCategory *category, const TReport *report, bool maintenance)
{
    TReportActionStates s;
    // With nothing selected, only the defaults newReport and load stay on.
    if (!category && !report)
        return s;
    s.orderPanel = s.filterPanel = true;
    s.newFromCopy = s.edit = s.rename = s.properties = s.remove = s.save = true;
    s.setFilter = s.setOrder = true;
    if (category && !report) {
        // A fixed category still allows edit and newFromCopy, while a fixed report below loses
        // both.
        if (category->fixed())
            s.rename = s.properties = s.remove = s.save = false;
        if (category->isSystem() && !maintenance)
            s.rename = false;
        return s;
    }
    s.favouritesPanel = s.addToFavourites = s.preview = s.print = true;
    if (report->fixed())
        s.newFromCopy = s.edit = s.rename = s.properties = s.remove = s.save = false;
    // Maintenance lifts only the system lock; a report that is also fixed keeps edit and rename
    // off.
    if (report->isSystem() && !maintenance)
        s.edit = s.rename = false;
    if (isType(report->typeCode(), TReport::kColumnal)) {
        s.groupingPanel = s.setGrouping = true;
    } else if (isType(report->typeCode(), TReport::kExport)) {
        s.preview = false;
        s.exportMode = true;
    }
    return s;
}

TFavouriteActionStates favouriteActionStates(const QString &currentList, bool treeHasNodes, bool favouriteSelected,
                                             const QString &favouriteTypeCode, bool categorySelected)
{
    TFavouriteActionStates s;
    s.listRename = s.listDelete = !currentList.isEmpty();
    s.listOpenQueries = s.listPrint = treeHasNodes;
    if (favouriteSelected) {
        s.rename = s.properties = s.remove = s.openQuery = s.preview = s.print = true;
        // The type code is read only for a selected favourite, so it does not matter otherwise.
        if (isType(favouriteTypeCode, TReport::kExport)) {
            s.preview = false;
            s.exportMode = true;
        }
    }
    s.printCategory = categorySelected;
    return s;
}
