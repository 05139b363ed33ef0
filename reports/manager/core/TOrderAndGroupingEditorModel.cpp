/*
 * Keeps two field lists, available and selected, for one current setting and turns the selection
 * into the comma-separated order text that the settings object stores. Loading parses that text
 * into the lists; storing joins the selected items back into text under the name at m_current.
 * Moves within and between the lists change memory only, so switching, adding or renaming a
 * setting stores the lists first. After the set of settings changes, refreshNames must run before
 * loadFieldLists, because loading looks up the name by m_current.
 */
#include "TOrderAndGroupingEditorModel.h"

#include "DBUtils.h"
#include "OrderableFields.h"
#include "TDataSet.h"
#include "TOrderAndGroupingSettings.h"

#include <algorithm>

namespace {

// Loading, storing and rebuilding the available list all apply this test, so a field of another
// kind never enters the stored order.
bool dataKind(const TField &field)
{
    return field.fieldKind() == TFieldKind::Data || field.fieldKind() == TFieldKind::InternalCalc;
}

// Callers rely on ascending rows without repeats to remove from the back and to shift groups.
// std::unique drops only neighbouring equals, hence the sort first. For size 4, {3, 1, 1, 9}
// becomes {1, 3}.
QList<int> sortedUnique(QList<int> rows, qsizetype size)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.removeIf([size](int r) { return r < 0 || r >= size; });
    return rows;
}

} // namespace

TOrderAndGroupingEditorModel::TOrderAndGroupingEditorModel(TOrderAndGroupingSettings &settings)
    : m_settings(settings)
{
    refreshNames();
    loadFieldLists();
}

// Names and current row come from one call, so m_current stays a valid index into m_names or is
// negative for none.
void TOrderAndGroupingEditorModel::refreshNames()
{
    m_current = m_settings.fillSettingNames(m_names);
}

// The origin is compared first, ignoring case, and a field with an empty origin never matches that
// way. Only then is the item tried as a field name. Null without a data set or a match.
TField *TOrderAndGroupingEditorModel::fieldOfItem(const QString &item) const
{
    TDataSet *ds = m_settings.dataSet();
    if (!ds)
        return nullptr;
    for (int i = 0; i < ds->fieldCount(); ++i)
        if (ds->field(i)->origin().compare(item, Qt::CaseInsensitive) == 0 && !ds->field(i)->origin().isEmpty())
            return ds->field(i);
    return ds->findField(item);
}

// Without a current setting both lists end up empty, which is why the move operations then find
// nothing to move.
void TOrderAndGroupingEditorModel::loadFieldLists()
{
    m_available.clear();
    m_selected.clear();
    if (m_current < 0)
        return;
    TDataSet *ds = m_settings.dataSet();
    for (int i = 0; ds && i < ds->fieldCount(); ++i)
        if (isOrderableField(*ds->field(i)))
            m_available << ds->field(i)->displayName();
    QString list;
    m_settings.getOrder(m_names.at(m_current), list);
    for (const QString &item : list.split(u',', Qt::SkipEmptyParts)) {
        const TField *field = fieldOfItem(TOrderAndGroupingSettings::OrderItemFieldName(item));
        if (!field || !dataKind(*field) || !m_available.contains(field->displayName()))
            continue;
        // Taking the field out of the available list also guards against repeats: for "a,a desc"
        // the second item no longer finds its field there, so one ascending row remains.
        m_available.removeOne(field->displayName());
        m_selected.append({field->displayName(), TOrderAndGroupingSettings::OrderItemIsDescending(item)});
    }
}

void TOrderAndGroupingEditorModel::storeFieldLists()
{
    if (m_current < 0)
        return;
    TDataSet *ds = m_settings.dataSet();
    QStringList items;
    for (const Item &item : m_selected) {
        const TField *field = ds ? findFieldByDisplayLabel(*ds, item.label) : nullptr;
        if (!field || !dataKind(*field))
            continue;
        // The suffix is what loading reads back as the direction: items a and b, the second
        // descending, are stored as "a,b desc".
        items << orderItemOfField(*field) + (item.descending ? QStringLiteral(" desc") : QString());
    }
    m_settings.storeOrder(m_names.at(m_current), items.join(u','));
}

bool TOrderAndGroupingEditorModel::insert(QList<int> availableRows)
{
    availableRows = sortedUnique(availableRows, m_available.size());
    if (m_current < 0 || availableRows.isEmpty())
        return false;
    for (int r : availableRows)
        m_selected.append({m_available.at(r), false});
    // Removal runs from the highest row so the lower indexes stay valid. With a, b, c and rows {0,
    // 2}, a and c are selected, then 2 and 0 are removed and b is left.
    for (auto it = availableRows.crbegin(); it != availableRows.crend(); ++it)
        m_available.removeAt(*it);
    return true;
}

bool TOrderAndGroupingEditorModel::insertAll()
{
    QList<int> rows;
    for (int i = 0; i < m_available.size(); ++i)
        rows << i;
    return insert(rows);
}

void TOrderAndGroupingEditorModel::rebuildAvailable()
{
    // Every field of the kinds that can be ordered, not yet selected, in field order.
    m_available.clear();
    TDataSet *ds = m_settings.dataSet();
    for (int i = 0; ds && i < ds->fieldCount(); ++i) {
        const TField &f = *ds->field(i);
        if (!dataKind(f) || f.isBlob())
            continue;
        const bool chosen = std::any_of(m_selected.cbegin(), m_selected.cend(),
                                        [&](const Item &item) { return item.label == f.displayName(); });
        if (!chosen)
            m_available << f.displayName();
    }
}

bool TOrderAndGroupingEditorModel::remove(QList<int> selectedRows)
{
    selectedRows = sortedUnique(selectedRows, m_selected.size());
    if (m_current < 0 || selectedRows.isEmpty())
        return false;
    for (auto it = selectedRows.crbegin(); it != selectedRows.crend(); ++it)
        m_selected.removeAt(*it);
    // A rebuild, not an append, returns the freed fields to their places in field order.
    rebuildAvailable();
    return true;
}

bool TOrderAndGroupingEditorModel::removeAll()
{
    QList<int> rows;
    for (int i = 0; i < m_selected.size(); ++i)
        rows << i;
    return remove(rows);
}

bool TOrderAndGroupingEditorModel::toggleDescending(const QList<int> &selectedRows)
{
    const QList<int> rows = sortedUnique(selectedRows, m_selected.size());
    if (rows.isEmpty())
        return false;
    // The rows are sorted, so the topmost selected row decides, whatever order the caller passed
    // them in.
    const bool descending = !m_selected.at(rows.first()).descending;
    for (int r : rows)
        m_selected[r].descending = descending;
    return true;
}

// Expects sorted, unique rows whose shifted places all lie inside the list; the four move methods
// see to that. With a, b, c, d, rows {1, 3} and by -1, removal leaves a, c; b goes in at 0 and d
// at 2, giving b, a, d, c and the answer {0, 2}. Inserting in ascending order keeps rows already
// placed from being pushed on.
QList<int> TOrderAndGroupingEditorModel::shifted(QList<int> rows, int by)
{
    if (rows.isEmpty() || by == 0)
        return rows;
    // Take the rows out and put them back at their shifted places, in order.
    QList<Item> moving;
    for (int r : rows)
        moving << m_selected.at(r);
    for (auto it = rows.crbegin(); it != rows.crend(); ++it)
        m_selected.removeAt(*it);
    QList<int> placed;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const int at = rows.at(i) + by;
        m_selected.insert(at, moving.at(i));
        placed << at;
    }
    return placed;
}

QList<int> TOrderAndGroupingEditorModel::moveFirst(QList<int> rows)
{
    rows = sortedUnique(rows, m_selected.size());
    return rows.isEmpty() ? rows : shifted(rows, -rows.first());
}

// If the topmost row is already first, the whole group stays put, which keeps its gaps.
QList<int> TOrderAndGroupingEditorModel::movePrior(QList<int> rows)
{
    rows = sortedUnique(rows, m_selected.size());
    return rows.isEmpty() || rows.first() == 0 ? rows : shifted(rows, -1);
}

QList<int> TOrderAndGroupingEditorModel::moveNext(QList<int> rows)
{
    rows = sortedUnique(rows, m_selected.size());
    return rows.isEmpty() || rows.last() == m_selected.size() - 1 ? rows : shifted(rows, 1);
}

QList<int> TOrderAndGroupingEditorModel::moveLast(QList<int> rows)
{
    rows = sortedUnique(rows, m_selected.size());
    // The last row of the group sets the distance: in a list of 6, rows {1, 3} move by 5 - 3 = 2
    // to {3, 5}.
    return rows.isEmpty() ? rows : shifted(rows, int(m_selected.size() - 1 - rows.last()));
}

void TOrderAndGroupingEditorModel::selectSetting(int row)
{
    if (row < 0 || row >= m_names.size())
        return;
    // Must come before m_current changes, or the old lists would be stored under the newly chosen
    // name.
    storeFieldLists();
    m_settings.setCurrentSetting(m_names.at(row));
    m_current = row;
    loadFieldLists();
}

// The first store saves the setting being left. The second writes the loaded lists to the setting
// that refreshNames has just made current.
void TOrderAndGroupingEditorModel::newSetting(const QString &name)
{
    storeFieldLists();
    m_settings.addSetting(name);
    refreshNames();
    loadFieldLists();
    storeFieldLists();
}

bool TOrderAndGroupingEditorModel::renameCurrentSetting(const QString &name)
{
    if (m_current < 0 || name == m_names.at(m_current))
        return false;
    // Stored while the old name is still valid; the lists need no reload, since only the name
    // changes.
    storeFieldLists();
    m_settings.renameCurrentSetting(name);
    refreshNames();
    return true;
}

// The lists are not stored first, so unsaved moves in the deleted setting are dropped.
void TOrderAndGroupingEditorModel::deleteCurrentSetting()
{
    if (m_current < 0)
        return;
    m_settings.deleteSetting(m_names.at(m_current));
    refreshNames();
    loadFieldLists();
}
