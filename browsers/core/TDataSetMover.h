#pragma once
// Walks the rows of a data set for the list exports, reports and the
// application's windows: every row, or only the rows the user selected in a
// grid. The caller writes one loop (First, then Next until Eof) and need not
// know which way is in force.

#include "TGException.h"

#include <QList>

class TDataSet;

// The rows selected in a grid: data-set row numbers (0-based) in the order the
// walk takes them. A grid that marks its current row as selected reports a
// selection of that row alone as no selection.
class TRowSelection {
public:
    virtual ~TRowSelection() = default;
    virtual QList<int> selectedRows() const = 0;
};

KVORIX_EXCEPTION(TDataSetMoverException, TGException)

class TDataSetMover {
public:
    // Walks all rows until SetOnlySelected(true); neither is owned.
    TDataSetMover(TDataSet *dataSet, const TRowSelection *grid);

    void SetOnlySelected(bool onlySelected) { m_onlySelected = onlySelected; }
    bool OnlySelected() const { return m_onlySelected; }
    TDataSet *dataSet() const { return m_dataSet; }
    const TRowSelection *grid() const { return m_grid; }

    // All rows: a table's count, a query's by COUNT over its statement (-1 on
    // error). Selected rows: their number, 1 when fewer than two (no selection
    // is the current row alone).
    int GetRecordCount();
    void First();
    void Next();
    void Prior();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }

private:
    QList<int> selection(bool first) const;
    void moveToRow(int row);

    TDataSet *m_dataSet;
    const TRowSelection *m_grid;
    bool m_onlySelected = false;
    bool m_eof = false;
    bool m_bof = false;
};
