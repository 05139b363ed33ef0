/*
 * Chooses which rows a report walks and presents them as its data source. makeWalker() picks a
 * walker, and TWalkerReportSource pairs it with a reader over the same data set. The walker sets
 * the position and the reader takes the values from wherever the data set then stands, so both
 * share one cursor. Fields are filtered through sessionMayRead().
 */
#include "TReportRows.h"

#include "TDataSet.h"
#include "TReportSession.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>

namespace {

class AllRows : public TReportRowWalker {
public:
    explicit AllRows(TDataSet &ds) : m_ds(ds) {}
    void first() override { m_ds.first(); }
    void next() override { m_ds.next(); }
    void prior() override { m_ds.prior(); }
    bool eof() const override { return m_ds.eof(); }
    int recordCount() const override { return m_ds.active() ? m_ds.recordCount() : -1; }

private:
    TDataSet &m_ds;
};

// Never moves the data set: the walk is a single flag, done from the start when the data set is
// empty.
class CurrentRow : public TReportRowWalker {
public:
    explicit CurrentRow(TDataSet &ds) : m_ds(ds) {}
    void first() override { m_done = m_ds.isEmpty(); }
    void next() override { m_done = true; }
    void prior() override { m_done = m_ds.isEmpty(); }
    bool eof() const override { return m_done; }
    int recordCount() const override { return 1; }

private:
    TDataSet &m_ds;
    bool m_done = false;
};

// The rows selected in the view, by their bookmarks, in the order of the rows.
class SelectedRows : public TReportRowWalker {
public:
    SelectedRows(TDataSet &ds, QTableView &view) : m_ds(ds)
    {
        QList<int> rows;
        if (view.selectionModel())
            for (const QModelIndex &i : view.selectionModel()->selectedRows())
                rows << i.row();
        // The selection model lists rows in the order of selection, so they are sorted into view
        // order.
        std::sort(rows.begin(), rows.end());
        if (rows.isEmpty() && !ds.isEmpty())
            m_marks.push_back(ds.getBookmark());
        // Collecting bookmarks moves the data set, so the position is remembered here and restored
        // after the loop.
        const TBookmark current = ds.isEmpty() ? TBookmark() : ds.getBookmark();
        for (int row : rows) {
            // View rows count from 0 and record numbers from 1: view row 4 is record 5.
            ds.setRecNo(row + 1);
            m_marks.push_back(ds.getBookmark());
        }
        if (!current.isNull() && !rows.isEmpty())
            ds.gotoBookmark(current);
    }
    void first() override { go(0); }
    void next() override { go(m_at + 1); }
    // The position is first pulled back to the end, so after overrunning three rows to 5 this
    // lands on 2, the last row.
    void prior() override { go(qMax(0, qMin(m_at, int(m_marks.size())) - 1)); }
    bool eof() const override { return m_at >= int(m_marks.size()); }
    int recordCount() const override { return qMax(1, int(m_marks.size())); }

private:
    void go(int at)
    {
        m_at = at;
        if (!eof())
            m_ds.gotoBookmark(m_marks[size_t(at)]);
    }
    TDataSet &m_ds;
    std::vector<TBookmark> m_marks;
    int m_at = 0;
};

ReportRows::SelectedRowsWalkerFactory &selectedFactory()
{
    static ReportRows::SelectedRowsWalkerFactory factory = [](TDataSet &ds, QTableView &view) {
        return std::unique_ptr<TReportRowWalker>(new SelectedRows(ds, view));
    };
    return factory;
}

} // namespace

namespace ReportRows {

std::unique_ptr<TReportRowWalker> makeWalker(TDataSet &dataSet, QTableView *grid, bool onlySelected)
{
    if (!onlySelected)
        return std::make_unique<AllRows>(dataSet);
    if (!grid)
        return std::make_unique<CurrentRow>(dataSet);
    return selectedFactory()(dataSet, *grid);
}

SelectedRowsWalkerFactory setSelectedRowsWalker(SelectedRowsWalkerFactory factory)
{
    SelectedRowsWalkerFactory previous = selectedFactory();
    // An empty factory leaves the installed one in place, so the call then only queries it.
    if (factory)
        selectedFactory() = std::move(factory);
    return previous;
}

} // namespace ReportRows

bool ReportRows::sessionMayRead(const TField &field)
{
    if (!TReportSession::installed())
        return true;
    // A TGException from the session counts as no right, so one such field loses its value instead
    // of ending the report.
    try {
        return TReportSession::current().fieldReadRight(field);
    } catch (const TGException &) {
        return false;
    }
}

// The parameter is empty once moved, so the pointer is taken from m_own, which is declared before
// m_walker and therefore set first.
TWalkerReportSource::TWalkerReportSource(TDataSet &dataSet, std::unique_ptr<TReportRowWalker> walker,
                                         const QString &name)
    : m_rows(dataSet, name), m_own(std::move(walker)), m_walker(m_own.get())
{
    m_rows.setReadRight(ReportRows::sessionMayRead);
}

TWalkerReportSource::TWalkerReportSource(TDataSet &dataSet, TReportRowWalker &walker, const QString &name)
    : m_rows(dataSet, name), m_walker(&walker)
{
    m_rows.setReadRight(ReportRows::sessionMayRead);
}
