/*
 * Edits a private copy of an export definition while keeping two lists beside it: fields still
 * free and columns already chosen. The constructor copies the definition and sorts its columns
 * into chosen, set aside or dropped. After that every edit changes the copy and the lists
 * together, so that row i of the chosen list stays column i of the copy. The result is a fresh
 * container in which the set-aside columns are merged back.
 */
#include "TExportDefinitionEditing.h"

#include "ExportDefinition.h"
#include "TBrowserServices.h"
#include "TDataSet.h"
#include "TField.h"

#include <algorithm>

using namespace ExportDefinition;

TExportDefinitionEditing::TExportDefinitionEditing(const TGConfigurationContainer &definition, TDataSet &dataSet,
                                                   bool checkFieldRights)
    : m_dataSet(dataSet), m_checkRights(checkFieldRights), m_working(TGConfigurationContainer::Create())
{
    // The order of the children is the order of the exported columns, so the copy must not sort
    // them.
    m_working->setIsUnSortedContainer(true);
    definition.currentCopyTo(*m_working, true);
    fill();
}

void TExportDefinitionEditing::fill()
{
    TBrowserServices &services = TBrowserServices::instance();
    for (int i = 0; i < m_dataSet.fieldCount(); ++i) {
        TField *f = m_dataSet.field(i);
        if (f->isBlob() || (m_checkRights && !services.fieldReadRight(*f)))
            continue;
        m_available << Entry{f->displayLabel(), f, {}};
    }
    // The index advances only past a column that stays; after a deletion or removal the next
    // column has already slid into place i.
    for (int i = 0; i < columnCount(*m_working);) {
        const QString name = columnName(*m_working, i);
        if (isEmptyColumn(*column(*m_working, i))) {
            m_chosen << Entry{kEmptyColumnText, nullptr, name};
            ++i;
            continue;
        }
        TField *f = m_dataSet.findField(name);
        if (!f) {
            // A column of a field the list no longer has cannot be exported.
            m_working->currentDelete(columnElementIndex(*m_working, i));
            continue;
        }
        if (m_checkRights && !services.fieldReadRight(*f)) {
            const int element = columnElementIndex(*m_working, i);
            // The count of columns set aside earlier is added to give the place before any
            // removal. With A, X, B, Y and X, Y unreadable, X is stored as 1+0 and Y as 2+1=3.
            m_aside << Aside{i + int(m_aside.size()), name, m_working->currentRemove(element)};
            continue;
        }
        m_chosen << Entry{f->displayLabel(), f, name};
        m_available.removeIf([f](const Entry &e) { return e.field == f; });
        ++i;
    }
}

TGConfigurationContainer::Ptr TExportDefinitionEditing::result() const
{
    auto out = TGConfigurationContainer::Create();
    out->setIsUnSortedContainer(true);
    m_working->currentCopyTo(*out, true);
    // The entries are in ascending order of index, so each insertion makes the next index right:
    // A, B takes X at 1, then Y at 3, after the last column.
    for (const Aside &a : m_aside) {
        if (out->currentIndexOf(a.name) >= 0)
            continue;
        // A copy goes into the result, so the set-aside column stays here and the result can be
        // asked for again.
        auto copy = TGConfigurationContainer::Create();
        a.column->currentCopyTo(*copy, true);
        // Put back before the column now at its index, else after the last one.
        const int before = columnElementIndex(*out, a.index);
        const int added = out->currentAddItem(a.name, std::move(copy));
        if (before >= 0)
            out->currentMove(added, before);
    }
    return out;
}

int TExportDefinitionEditing::fieldOrder(const TField *field) const
{
    for (int i = 0; i < m_dataSet.fieldCount(); ++i)
        if (m_dataSet.field(i) == field)
            return i;
    return m_dataSet.fieldCount();
}

void TExportDefinitionEditing::insertAvailable(const Entry &entry)
{
    // A field unknown to the data set would rank after all others. With fields 0, 2 and 5 listed,
    // field 3 goes in before 5.
    const int order = fieldOrder(entry.field);
    auto at = std::find_if(m_available.begin(), m_available.end(),
                           [&](const Entry &e) { return fieldOrder(e.field) > order; });
    m_available.insert(at, Entry{entry.label, entry.field, {}});
}

void TExportDefinitionEditing::addFields(QList<int> rows)
{
    std::sort(rows.begin(), rows.end());
    // Entries are collected before any is removed, because each removal shifts the rows behind it.
    QList<Entry> moved;
    for (int r : rows)
        if (r >= 0 && r < m_available.size())
            moved << m_available[r];
    for (const Entry &e : moved) {
        appendFieldColumn(*m_working, e.field->fieldName());
        m_chosen << Entry{e.label, e.field, e.field->fieldName()};
        m_available.removeIf([&](const Entry &a) { return a.field == e.field; });
    }
}

void TExportDefinitionEditing::addAllFields()
{
    QList<int> all;
    for (int i = 0; i < m_available.size(); ++i)
        all << i;
    addFields(all);
}

void TExportDefinitionEditing::removeColumns(QList<int> rows)
{
    // Highest row first, so taking one out leaves the rows still to come valid: of 1 and 3, 3 goes
    // first.
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    for (int r : rows) {
        if (r < 0 || r >= m_chosen.size())
            continue;
        const Entry e = m_chosen.takeAt(r);
        m_working->currentDeleteItem(e.columnName);
        if (e.field)
            insertAvailable(e);
    }
}

void TExportDefinitionEditing::removeAllColumns()
{
    QList<int> all;
    for (int i = 0; i < m_chosen.size(); ++i)
        all << i;
    removeColumns(all);
}

void TExportDefinitionEditing::addEmptyColumn()
{
    m_chosen << Entry{kEmptyColumnText, nullptr, appendEmptyColumn(*m_working)};
}

QList<int> TExportDefinitionEditing::moveColumns(QList<int> selected, TMove move)
{
    std::sort(selected.begin(), selected.end());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    if (selected.isEmpty() || m_chosen.isEmpty())
        return selected;
    // The whole selection shares one distance, limited by its outermost row, so gaps within it
    // survive. With five rows and 1 and 3 selected, moving to the end gives distance 4-3=1 and new
    // rows 2 and 4. Rows must be valid indexes of the chosen list.
    const int last = int(m_chosen.size()) - 1;
    int distance = 0;
    switch (move) {
    case mvToStart: distance = -selected.first(); break;
    case mvUp: distance = selected.first() > 0 ? -1 : 0; break;
    case mvDown: distance = selected.last() < last ? 1 : 0; break;
    case mvToEnd: distance = last - selected.last(); break;
    }
    if (distance == 0)
        return selected;
    // One by one: from the first when moving up, from the last when moving
    // down, the definition's children alike.
    QList<int> order = selected;
    if (distance > 0)
        std::reverse(order.begin(), order.end());
    QList<int> moved;
    for (int from : order) {
        const int to = from + distance;
        // Looked up anew for each row, since a column's index differs from its child index and the
        // previous move may have changed it.
        const int fromElement = columnElementIndex(*m_working, from);
        const int toElement = columnElementIndex(*m_working, to);
        m_working->currentMove(fromElement, toElement);
        m_chosen.move(from, to);
        moved << to;
    }
    std::sort(moved.begin(), moved.end());
    return moved;
}
