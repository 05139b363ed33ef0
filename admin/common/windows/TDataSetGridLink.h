#pragma once
// Keeps a grid over a TDataSetModel and its data set on the same record: the
// row the user selects becomes the data set's current record, and a record the
// data set moves to becomes the grid's current row. A move the data set
// refuses (a hook before the scroll that raises) is shown as an error and the
// grid returns to the data set's record; a value a cell refuses is shown too. Errors never cross the event loop.

#include <QObject>
#include <QPointer>

class QTableView;
class TDataSet;
class TDataSetModel;

class TDataSetGridLink : public QObject {
    Q_OBJECT
public:
    // The view shows the data set through a TDataSetModel made here (owned by the view).
    TDataSetGridLink(QTableView *view, TDataSet *dataSet);

    TDataSetModel *model() const { return m_model; }
    // Selects the data set's current record in the grid.
    void showCurrentRecord();

private:
    void rowSelected(int row);

    QPointer<QTableView> m_view;
    QPointer<TDataSet> m_dataSet;
    TDataSetModel *m_model;
    bool m_syncing = false;
};
