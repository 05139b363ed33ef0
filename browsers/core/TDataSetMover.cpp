/*
 * Steps through a data set record by record, or only over the rows selected in a grid. In selected
 * mode each step asks the grid for its rows again and looks up the data set's current row among
 * them, so moving the data set inside the loop also moves the walk. First has to run before the
 * loop: it places the record and sets the flags that make Next and Prior stop.
 */
#include "TDataSetMover.h"

#include "DBUtils.h"
#include "TDataSet.h"

namespace {
const QString kNoGrid = QStringLiteral("Ve třídě TDataSetMover není přiřazen DBGrid");
}

TDataSetMover::TDataSetMover(TDataSet *dataSet, const TRowSelection *grid) : m_dataSet(dataSet), m_grid(grid) {}

QList<int> TDataSetMover::selection(bool first) const
{
    if (!m_grid)
        throw TDataSetMoverException(first ? kNoGrid + QStringLiteral("\r\nNelze proto procházet pouze vybranými záznamy!")
                                           : kNoGrid);
    return m_grid->selectedRows();
}

void TDataSetMover::moveToRow(int row)
{
    // Rows count from 0 and record numbers from 1, so row 0 is record 1.
    m_dataSet->setRecNo(row + 1);
}

int TDataSetMover::GetRecordCount()
{
    if (m_onlySelected) {
        // Fewer than two selected rows still make a walk of one record, so 0 and 1 both give 1.
        const int n = int(selection(false).size());
        return n < 2 ? 1 : n;
    }
    if (m_dataSet->commandType() == TDataSet::TCommandType::Table)
        return m_dataSet->recordCount();
    return getRecordCountFromQuery(*m_dataSet);
}

void TDataSetMover::First()
{
    if (!m_onlySelected) {
        m_dataSet->first();
        m_eof = m_dataSet->eof();
        m_bof = m_dataSet->bof();
        return;
    }
    const QList<int> rows = selection(true);
    m_eof = false;
    // An empty selection leaves the record where it is, and Next then ends the walk after that
    // single row.
    if (!rows.isEmpty())
        moveToRow(rows.first());
    m_bof = true;
}

void TDataSetMover::Next()
{
    if (m_eof)
        return;
    m_bof = false;
    if (!m_onlySelected) {
        m_dataSet->next();
        m_eof = m_dataSet->eof();
        m_bof = m_dataSet->bof();
        return;
    }
    const QList<int> rows = selection(false);
    if (rows.size() < 2) {
        m_eof = true;
        return;
    }
    // A current row outside the list counts as before the first.
    const int at = int(rows.indexOf(m_dataSet->currentRow()));
    if (at < int(rows.size()) - 1)
        moveToRow(rows.at(at + 1));
    else
        m_eof = true;
}

void TDataSetMover::Prior()
{
    if (m_bof)
        return;
    m_eof = false;
    if (!m_onlySelected) {
        m_dataSet->prior();
        m_bof = m_dataSet->bof();
        m_eof = m_dataSet->eof();
        return;
    }
    const QList<int> rows = selection(false);
    const int at = int(rows.indexOf(m_dataSet->currentRow()));
    if (rows.size() < 2 || at <= 0) {
        m_bof = true;
        return;
    }
    moveToRow(rows.at(at - 1));
}
