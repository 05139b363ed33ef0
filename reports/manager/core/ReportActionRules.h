#pragma once
// Which actions of the report-manager window are enabled for the selected
// node, apart from the window: the report-list page by the node (none, a
// category, a report: fixed, system, its type) and the switch "maintenance";
// the favourites page by its lists and its selected node.

#include <QString>

class TReport;
class TReportCategory;

struct TReportActionStates {
    bool orderPanel = false, filterPanel = false, groupingPanel = false, favouritesPanel = false;
    // The catalogue actions.
    bool newReport = true, newFromCopy = false, edit = false, rename = false, properties = false, remove = false,
         load = true, save = false;
    bool setFilter = false, setOrder = false, setGrouping = false;
    bool addToFavourites = false, preview = false, print = false;
    // The print action exports (an EXPORT report).
    bool exportMode = false;
};

// One of category and report, or neither (no node selected).
TReportActionStates reportActionStates(const TReportCategory *category, const TReport *report, bool maintenance);

struct TFavouriteActionStates {
    bool listNew = true, listRename = false, listDelete = false, listOpenQueries = false, listPrint = false;
    bool rename = false, properties = false, remove = false, openQuery = false, preview = false, print = false,
         printCategory = false;
    bool exportMode = false;
};

// The current list's name, whether the tree has nodes, and the selected node:
// a favourite (its report's type) or a category node.
TFavouriteActionStates favouriteActionStates(const QString &currentList, bool treeHasNodes, bool favouriteSelected,
                                             const QString &favouriteTypeCode, bool categorySelected);
