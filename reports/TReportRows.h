#pragma once
// The rows a report walks: all rows of a data set, only the rows selected in
// a grid, or only the current row. The list framework's walker of selected
// rows plugs in through setSelectedRowsWalker; the report engine reads the
// rows through TWalkerReportSource.

#include "TReportDataSource.h"

#include <functional>
#include <memory>

class QTableView;
class TDataSet;
class TField;

class TReportRowWalker {
public:
    virtual ~TReportRowWalker() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    // One row back (never before the first).
    virtual void prior() = 0;
    virtual bool eof() const = 0;
    // The number of rows walked (-1 when the data set cannot tell).
    virtual int recordCount() const = 0;
};

namespace ReportRows {

// A walker over the data set: all rows; or with only-selected the rows
// selected in the grid (none selected: the current row), or without a grid
// the current row alone.
std::unique_ptr<TReportRowWalker> makeWalker(TDataSet &dataSet, QTableView *grid, bool onlySelected);

using SelectedRowsWalkerFactory = std::function<std::unique_ptr<TReportRowWalker>(TDataSet &, QTableView &)>;
// The walker of the rows selected in a grid (the list framework's). Answers the one it replaces.
SelectedRowsWalkerFactory setSelectedRowsWalker(SelectedRowsWalkerFactory factory);

// The read right of the session's user on a field (every field without a
// session); a right that cannot be told denies.
bool sessionMayRead(const TField &field);

} // namespace ReportRows

// The data set as the report reads it, row by row as the walker goes; the
// fields the session's user may not read give no value.
class TWalkerReportSource : public TReportDataSource {
public:
    TWalkerReportSource(TDataSet &dataSet, std::unique_ptr<TReportRowWalker> walker,
                        const QString &name = QStringLiteral("MainDataSet"));
    // A walker the caller keeps.
    TWalkerReportSource(TDataSet &dataSet, TReportRowWalker &walker, const QString &name = QStringLiteral("MainDataSet"));
    QString name() const override { return m_rows.name(); }
    QStringList fieldNames() const override { return m_rows.fieldNames(); }
    int fieldIndex(const QString &field) const override { return m_rows.fieldIndex(field); }
    TScriptValue value(int field) const override { return m_rows.value(field); }
    TTextGetter fieldText(int field) const override { return m_rows.fieldText(field); }
    TValueForm fieldForm(int field) const override { return m_rows.fieldForm(field); }
    void first() override { m_walker->first(); }
    void next() override { m_walker->next(); }
    void prior() override { m_walker->prior(); }
    bool eof() const override { return m_walker->eof(); }
    TReportRowWalker &walker() { return *m_walker; }
    TDataSet *scriptDataSet() const override { return m_rows.scriptDataSet(); }

private:
    TDataSetReportSource m_rows;
    std::unique_ptr<TReportRowWalker> m_own;
    TReportRowWalker *m_walker;
};
