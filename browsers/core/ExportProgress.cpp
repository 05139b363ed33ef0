#include "ExportProgress.h"

#include "DBUtils.h"
#include "TDataSet.h"
#include "TDataSetMover.h"

long exportRowsToWalk(TDataSetMover &mover)
{
    if (!mover.OnlySelected() && mover.dataSet())
        return exportRowsToWalk(*mover.dataSet());
    try {
        return mover.GetRecordCount();
    } catch (const TGException &) {
        return -1; // the walk itself raises the error
    }
}

long exportRowsToWalk(TDataSet &dataSet)
{
    // An export is a user action of its own: its count and its walk share
    // one time limit, whatever the list spent before.
    dataSet.startNewWorkTime();
    if (!dataSet.canFetchMore() || dataSet.commandType() == TDataSet::TCommandType::Table)
        return dataSet.recordCount();
    return getRecordCountFromQuery(dataSet);
}
