/*
 * Couples the current row of a table view with the current record of a data set, in both
 * directions. The constructor installs the model and the connections; after that rowSelected
 * carries grid moves to the data set and showCurrentRecord carries record moves back. Both share
 * the m_syncing flag, so a change made by one does not come back through the other.
 */
#include "TDataSetGridLink.h"

#include "GMessags.h"
#include "TDataSet.h"
#include "TDataSetModel.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

TDataSetGridLink::TDataSetGridLink(QTableView *view, TDataSet *dataSet)
    : QObject(view), m_view(view), m_dataSet(dataSet), m_model(new TDataSetModel(dataSet, view))
{
    view->setModel(m_model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    // setModel gives the view a new selection model, so this connection has to be made after it.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    rowSelected(current.row());
            });
    connect(dataSet, &TDataSet::recordChanged, this, &TDataSetGridLink::showCurrentRecord);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TDataSetGridLink::showCurrentRecord);
    connect(m_model, &TDataSetModel::valueRefused, this, [](const QString &message) { ErrorMsg(message); });
}

void TDataSetGridLink::rowSelected(int row)
{
    if (m_syncing || !m_dataSet || !m_dataSet->active() || row == m_dataSet->currentRow())
        return;
    m_syncing = true;
    try {
        // Rows count from 0 and record numbers from 1: row 0 asks for record 1.
        m_dataSet->setRecNo(row + 1);
    } catch (const TGException &e) {
        ErrorMsg(e.message());
    }
    m_syncing = false;
    // Must follow the reset of m_syncing, or it would return at once. After a refused move it puts
    // the grid back on the record the data set still holds.
    showCurrentRecord();
}

void TDataSetGridLink::showCurrentRecord()
{
    if (m_syncing || !m_view || !m_dataSet || !m_dataSet->active())
        return;
    const int row = m_dataSet->currentRow();
    if (row < 0 || row >= m_model->rowCount())
        return;
    m_syncing = true;
    const QModelIndex current = m_view->currentIndex();
    // Keeps the user's column when only the row changes; column 0 is used when the grid has no
    // current cell yet.
    const int column = current.isValid() ? current.column() : 0;
    if (!current.isValid() || current.row() != row)
        m_view->selectionModel()->setCurrentIndex(m_model->index(row, column),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_syncing = false;
}
