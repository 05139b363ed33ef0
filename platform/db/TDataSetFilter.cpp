// Filtering of a data set: the rows a filter expression and the filter-record
// hook accept stay visible.
#include "TDataSet.h"

#include "TFilterExpression.h"

#include <algorithm>
#include <utility>

// ---- filtering ----------------------------------------------------------

void TDataSet::setFilter(const QString &expression)
{
    std::unique_ptr<TFilterExpression> parsed;
    if (!expression.trimmed().isEmpty())
        parsed = std::make_unique<TFilterExpression>(expression);
    m_filterText = expression;
    m_filter = std::move(parsed);
    if (active() && m_filtered)
        applyFilter();
}

void TDataSet::setConcealedFields(const QSet<QString> &fieldNames)
{
    QSet<QString> names;
    for (const QString &name : fieldNames)
        names.insert(name.toUpper());
    if (names == m_concealed)
        return;
    m_concealed = std::move(names);
    // The filter sees the fields as they now read.
    if (active() && m_filtered && m_filter)
        applyFilter();
}

void TDataSet::setFiltered(bool on)
{
    if (m_filtered == on)
        return;
    m_filtered = on;
    if (active())
        applyFilter();
}

bool TDataSet::acceptRow(Row &row)
{
    if (!m_filtered)
        return true;
    if (m_filter) {
        const bool ok = m_filter->matches([&](const QString &name) {
            const TField &field = fieldByName(name);
            return concealed(field) ? QVariant() : row.values.value(field.m_slot);
        });
        if (!ok)
            return false;
    }
    if (!onFilterRecord)
        return true;
    QVector<QVariant> *savedRow = m_calcRow;
    const TDataSetState saved = m_state;
    m_calcRow = &row.values;
    m_state = TDataSetState::Filter;
    bool ok = false;
    try {
        ok = onFilterRecord(*this);
    } catch (...) {
        m_state = saved;
        m_calcRow = savedRow;
        throw;
    }
    m_state = saved;
    m_calcRow = savedRow;
    return ok;
}

void TDataSet::applyFilter()
{
    checkBrowseMode();
    // The rows read so far are sorted out again; rows read later meet the
    // filter as they come.
    std::vector<Row> all;
    all.reserve(m_rows.size() + m_hidden.size());
    for (auto &r : m_rows)
        all.push_back(std::move(r));
    for (auto &r : m_hidden)
        all.push_back(std::move(r));
    std::sort(all.begin(), all.end(), [](const Row &a, const Row &b) { return a.ordinal < b.ordinal; });
    m_rows.clear();
    m_hidden.clear();
    for (auto &r : all)
        (acceptRow(r) ? m_rows : m_hidden).push_back(std::move(r));
    // Rows are read until one is visible; the grids reload once.
    const bool quiet = std::exchange(m_quietFetch, true);
    try {
        reachRow(0);
    } catch (...) {
        m_quietFetch = quiet;
        m_cur = m_rows.empty() ? -1 : 0;
        notifyDataSet();
        throw;
    }
    m_quietFetch = quiet;
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyDataSet();
    call(afterScroll);
}
