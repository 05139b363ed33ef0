/*
 * Presents a data set to Qt views as a table: its rows are those fetched so far, its columns the
 * visible fields. The data set's signals drive the model: a changed set resets it, fetched rows
 * are appended, and a change of record, state or field repaints the current row. Views ask for
 * further rows through canFetchMore and fetchMore, and setData carries an edit back to the record.
 * The row count and the columns are cached and change only between the begin and end calls that
 * tell the views.
 */
#include "TDataSetModel.h"

#include "TDataSet.h"

TDataSetModel::TDataSetModel(TDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent), m_dataSet(dataSet)
{
    connect(dataSet, &TDataSet::dataSetChanged, this, &TDataSetModel::reset);
    connect(dataSet, &TDataSet::rowsFetched, this, &TDataSetModel::rowsFetched);
    connect(dataSet, &TDataSet::recordChanged, this, &TDataSetModel::rowChanged);
    connect(dataSet, &TDataSet::stateChanged, this, &TDataSetModel::rowChanged);
    connect(dataSet, &TDataSet::fieldChanged, this, &TDataSetModel::rowChanged);
    reset();
}

void TDataSetModel::reset()
{
    beginResetModel();
    m_columns.clear();
    if (m_dataSet && m_dataSet->active())
        for (int i = 0; i < m_dataSet->fieldCount(); ++i)
            if (m_dataSet->field(i)->visible())
                m_columns << m_dataSet->field(i);
    // Columns are gathered only from an open data set, so an empty list also covers a null pointer
    // here.
    m_rowCount = m_columns.isEmpty() ? 0 : m_dataSet->fetchedCount();
    endResetModel();
}

void TDataSetModel::rowsFetched()
{
    if (!m_dataSet || m_columns.isEmpty())
        return;
    const int now = m_dataSet->fetchedCount();
    // Fewer rows than the views know of cannot be told as an insertion, so everything is loaded
    // again.
    if (now < m_rowCount) {
        reset();
        return;
    }
    if (now == m_rowCount)
        return;
    // The last row is inclusive: going from 50 rows to 80 announces rows 50 to 79.
    beginInsertRows({}, m_rowCount, now - 1);
    m_rowCount = now;
    endInsertRows();
}

bool TDataSetModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_dataSet && m_dataSet->active() && !m_columns.isEmpty() && m_dataSet->canFetchMore();
}

void TDataSetModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        m_dataSet->fetchMore();
        m_lastError.clear();
    } catch (const TGException &e) {
        // The failure is kept as text instead of thrown into the view; the next fetch that
        // succeeds clears it.
        m_lastError = e.message();
    }
}

void TDataSetModel::rowChanged()
{
    if (!m_dataSet || m_columns.isEmpty() || m_dataSet->currentRow() < 0)
        return;
    const int row = m_dataSet->currentRow();
    // The current row may lie past the rows announced so far; with 50 announced, row 50 has no
    // valid index yet.
    if (row >= rowCount())
        return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

TField *TDataSetModel::fieldOfColumn(int column) const
{
    // An invalid index has column -1 and gives null, so callers need only test the pointer.
    return column >= 0 && column < m_columns.size() ? m_columns[column] : nullptr;
}

int TDataSetModel::columnOfField(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i]->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataSet ? 0 : m_rowCount;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    // A view asks for many roles of every cell it paints; the value is read
    // only for those that show it.
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::TextAlignmentRole)
        return {};
    TField *f = fieldOfColumn(index.column());
    if (!f || !m_dataSet)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        if (f->dataType() == TFieldType::Blob)
            return m_dataSet->valueAt(index.row(), f).isNull() ? QString() : QStringLiteral("(BLOB)");
        // If the display text cannot be had, the cell falls back to the field's formatting of the
        // plain value.
        try {
            return m_dataSet->displayTextAt(index.row(), f);
        } catch (const TGException &) {
            return f->displayTextOf(m_dataSet->valueAt(index.row(), f));
        }
    case Qt::EditRole:
        return m_dataSet->valueAt(index.row(), f);
    case Qt::TextAlignmentRole:
        return isNumericType(f->dataType()) ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter)) : QVariant();
    default:
        return {};
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    TField *f = fieldOfColumn(section);
    return f ? f->displayLabel() : QVariant();
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    TField *f = fieldOfColumn(index.column());
    if (f && m_dataSet && m_dataSet->canModify() && !f->readOnly() && f->fieldKind() != TFieldKind::Calculated
        && f->dataType() != TFieldType::Blob)
        fl |= Qt::ItemIsEditable;
    return fl;
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *f = fieldOfColumn(index.column());
    if (role != Qt::EditRole || !f || !m_dataSet)
        return false;
    try {
        // Fields write to the current record, so the edited row must become current first. Record
        // numbers start at 1: row 4 is record 5.
        if (m_dataSet->currentRow() != index.row())
            m_dataSet->setRecNo(index.row() + 1);
        // An edit already under way is continued, and nothing is posted here.
        if (!m_dataSet->isEditing())
            m_dataSet->edit();
        if (value.typeId() == QMetaType::QString)
            f->setText(value.toString());
        else
            f->setValue(value);
    } catch (const TGException &e) {
        // No exception crosses the event loop; the cell keeps its value.
        emit valueRefused(e.message());
        return false;
    }
    emit dataChanged(index, index);
    return true;
}
