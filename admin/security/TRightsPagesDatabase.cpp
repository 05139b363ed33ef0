// The rights pages: table and column rights with row restrictions.
#include "TRightsPages.h"

#include "DBSecurity.h"
#include "GStrUtil.h"
#include "RowRestriction.h"
#include "TGConfigurationContainer.h"

#include <algorithm>

namespace {

// Edits table and column rights of one subject as flags in nested containers, mirrored in the rows
// the page shows. loadTables fills the table rows, loadTableRights reads the column and maps a
// container to each of them, and selectTable adds the column rows of one table and maps them
// through that table's container. Toggles, setAllDBRights and storeFieldRestriction change
// containers and rows in memory, and storeDBRights prunes, writes and maps again. The rows only
// borrow their container pointers from m_database, so removing or rereading containers has to be
// followed by a new mapping.
const QString kRead = QStringLiteral("__READ__");
const QString kEdit = QStringLiteral("__EDIT__");
const QString kInsert = QStringLiteral("__INSERT__");
const QString kDelete = QStringLiteral("__DELETE__");
const QString kRestriction = QStringLiteral("__RESTRICTION__");

const QString &keyOf(TRightsPages::TTableRight kind)
{
    switch (kind) {
    case TRightsPages::ReadRight:
        return kRead;
    case TRightsPages::EditRight:
        return kEdit;
    case TRightsPages::InsertRight:
        return kInsert;
    case TRightsPages::DeleteRight:
        break;
    }
    return kDelete;
}

// Returns a reference, so one lookup serves both the reading in the toggles and the writing in the
// setters. Its cases have to match those of keyOf, or a row would show one right while the
// container stores another.
bool &flagOf(TDBRightsInfo &row, TRightsPages::TTableRight kind)
{
    switch (kind) {
    case TRightsPages::ReadRight:
        return row.ReadRight;
    case TRightsPages::EditRight:
        return row.EditRight;
    case TRightsPages::InsertRight:
        return row.InsertRight;
    case TRightsPages::DeleteRight:
        break;
    }
    return row.DeleteRight;
}

} // namespace

bool TRightsPages::isRestrictable(TDBFieldKind kind)
{
    switch (kind) {
    case TDBFieldKind::Smallint:
    case TDBFieldKind::Integer:
    case TDBFieldKind::Largeint:
    case TDBFieldKind::BCD:
    case TDBFieldKind::Float:
    case TDBFieldKind::String:
    case TDBFieldKind::Date:
    case TDBFieldKind::Time:
    case TDBFieldKind::DateTime:
    case TDBFieldKind::Boolean:
    case TDBFieldKind::Currency:
    case TDBFieldKind::AutoInc:
        return true;
    // Unknown, the initial kind of a row, ends here too, and so does a kind added to the enum
    // until it is listed above.
    default:
        return false;
    }
}

bool TRightsPages::hasFieldRestriction(const TGConfigurationContainer &table)
{
    for (int i = 0; i < table.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer *column = table.currentGetElement(i);
        // A table's container mixes the table's own Boolean flags with the containers of its
        // columns, so the flags are skipped before a restriction is looked up.
        if (column->isContainer() && !column->currentGetStringDefault(kRestriction, QString()).isEmpty())
            return true;
    }
    return false;
}

void TRightsPages::loadTables()
{
    // The selection is an index into m_tables and the column rows belong to it, so neither may
    // outlive the old list. The new rows have no container until loadTableRights runs.
    m_tables.clear();
    m_fields.clear();
    m_selectedTable = -1;
    const TDBStructure &structure = *m_security.structure();
    for (int i = 0; i < structure.getCountOfTables(); ++i) {
        QString name, title;
        int number = 0;
        bool system = false;
        structure.getTableByIndex(i, name, title, number, system);
        if (system)
            continue;
        TDBRightsInfo row;
        row.ObjectName = name;
        row.ObjectTitle = title;
        m_tables.push_back(std::move(row));
    }
    // Titles are compared in upper case, and tables whose titles are then equal keep their order
    // from the definition.
    std::stable_sort(m_tables.begin(), m_tables.end(), [](const TDBRightsInfo &a, const TDBRightsInfo &b) {
        return czechUpper(a.ObjectTitle) < czechUpper(b.ObjectTitle);
    });
}

void TRightsPages::selectTable(int index)
{
    m_fields.clear();
    // An index out of range counts as -1: with five tables, 5 clears the columns just as -1 does.
    m_selectedTable = index >= 0 && index < int(m_tables.size()) ? index : -1;
    if (m_selectedTable < 0)
        return;
    const TDBStructure &structure = *m_security.structure();
    const QString table = m_tables[size_t(m_selectedTable)].ObjectName;
    for (int i = 0; i < structure.getCountOfFields(table); ++i) {
        TDBRightsInfo row;
        int size = 0;
        bool required = false, primary = false;
        structure.getFieldByIndex(table, i, row.ObjectName, row.ObjectTitle, row.FieldType, size, required, primary);
        m_fields.push_back(std::move(row));
    }
    // The new rows are still unmapped. If the table itself has no container yet, they stay so
    // until loadTableRights runs.
    loadFieldRights();
}

void TRightsPages::loadTableRights()
{
    readColumn(Database, *m_database);
    for (TDBRightsInfo &row : m_tables) {
        // The result is used unchecked, so a table without stored rights needs a container here as
        // well; those left empty are removed in storeDBRights.
        row.RightsContainer = m_database->currentChildContainer(row.ObjectName, true);
        row.ReadRight = row.RightsContainer->currentGetBooleanDefault(kRead, false);
        row.EditRight = row.RightsContainer->currentGetBooleanDefault(kEdit, false);
        row.InsertRight = row.RightsContainer->currentGetBooleanDefault(kInsert, false);
        row.DeleteRight = row.RightsContainer->currentGetBooleanDefault(kDelete, false);
    }
    // Column rows of the selected table still point to containers from before the read, so they
    // are mapped again.
    loadFieldRights();
}

void TRightsPages::loadFieldRights()
{
    if (m_selectedTable < 0 || !m_tables[size_t(m_selectedTable)].RightsContainer)
        return;
    TGConfigurationContainer &table = *m_tables[size_t(m_selectedTable)].RightsContainer;
    for (TDBRightsInfo &row : m_fields) {
        row.RightsContainer = table.currentChildContainer(row.ObjectName, true);
        row.ReadRight = row.RightsContainer->currentGetBooleanDefault(kRead, false);
        row.EditRight = row.RightsContainer->currentGetBooleanDefault(kEdit, false);
        row.Restriction = row.RightsContainer->currentGetStringDefault(kRestriction, QString());
    }
}

// Maps the row on demand, so a right can be set before loadTableRights. The last argument of the
// setter is the default: setting EditRight to False removes "__EDIT__" instead of storing it. The
// hook comes last, when container and row already agree, and is called even for a row that held
// the value before.
void TRightsPages::setTableFlag(TDBRightsInfo &row, TTableRight kind, bool value)
{
    if (!row.RightsContainer)
        row.RightsContainer = m_database->currentChildContainer(row.ObjectName, true);
    row.RightsContainer->currentSetBooleanDefault(keyOf(kind), value, false);
    flagOf(row, kind) = value;
    if (tableRightChanged)
        tableRightChanged(kind, row.ObjectName, value);
}

// The row must already be mapped, which toggleFieldRight ensures by its filter. No hook is called
// for columns.
void TRightsPages::setFieldFlag(TDBRightsInfo &row, TTableRight kind, bool value)
{
    row.RightsContainer->currentSetBooleanDefault(keyOf(kind), value, false);
    flagOf(row, kind) = value;
}

void TRightsPages::toggleTableRight(const std::vector<int> &selected, TTableRight kind)
{
    std::vector<int> rows;
    for (int index : selected)
        if (index >= 0 && index < int(m_tables.size()))
            rows.push_back(index);
    if (rows.empty())
        return;
    // Taken once before the loop, which changes the first row itself. With five tables and the
    // selection 7, 2, 4, index 7 is dropped and row 2 decides: if it has the right, rows 2 and 4
    // both lose it, whatever row 4 had.
    const bool value = !flagOf(m_tables[size_t(rows.front())], kind);
    for (int index : rows)
        setTableFlag(m_tables[size_t(index)], kind, value);
}

void TRightsPages::toggleFieldRight(const std::vector<int> &selected, TTableRight kind)
{
    // Columns have no insert or delete right, and loadFieldRights would not read such a key back.
    if (kind != ReadRight && kind != EditRight)
        return;
    std::vector<int> rows;
    // Unmapped rows are dropped before the first one is chosen, because setFieldFlag uses the
    // container unchecked.
    for (int index : selected)
        if (index >= 0 && index < int(m_fields.size()) && m_fields[size_t(index)].RightsContainer)
            rows.push_back(index);
    if (rows.empty())
        return;
    const bool value = !flagOf(m_fields[size_t(rows.front())], kind);
    for (int index : rows)
        setFieldFlag(m_fields[size_t(index)], kind, value);
}

void TRightsPages::setAllDBRights(bool value)
{
    const TDBStructure &structure = *m_security.structure();
    for (TDBRightsInfo &table : m_tables) {
        // Has to run before the columns below, since setTableFlag maps the container that they are
        // reached through.
        for (TTableRight kind : {ReadRight, EditRight, InsertRight, DeleteRight})
            setTableFlag(table, kind, value);
        QStringList fields;
        // Column names come from the structure because m_fields holds the columns of the selected
        // table only.
        structure.getTableFields(table.ObjectName, fields, false);
        for (const QString &field : fields) {
            TGConfigurationContainer *column = table.RightsContainer->currentChildContainer(field, true);
            column->currentSetBooleanDefault(kRead, value, false);
            column->currentSetBooleanDefault(kEdit, value, false);
        }
    }
    // The loop wrote to the containers past m_fields, so the shown column flags are read again.
    loadFieldRights();
}

void TRightsPages::storeFieldRestriction(int fieldIndex, const QString &typed)
{
    if (fieldIndex < 0 || fieldIndex >= int(m_fields.size()) || m_selectedTable < 0)
        return;
    TDBRightsInfo &field = m_fields[size_t(fieldIndex)];
    if (!isRestrictable(field.FieldType) || !field.RightsContainer)
        return;
    const QString text = typed.trimmed();
    // Compared after trimming, so added spaces around an unchanged restriction neither run the
    // check nor touch the container.
    if (field.Restriction == text)
        return;
    // Only checked: the condition itself is made whenever a query is opened.
    m_security.restrictionToSQLCondition(m_tables[size_t(m_selectedTable)].ObjectName + QLatin1Char('.')
                                             + field.ObjectName,
                                         text, fieldTypeOfKind(field.FieldType));
    field.Restriction = text;
    field.RightsContainer->currentSetStringDefault(kRestriction, text, QString());
}

// Returns four entries in the fixed order read, edit, insert, delete, with None holding the place
// of a missing right. Read and delete without a restriction give ShownLeaf, None, None, Delete.
// The restriction is looked up in the container, so it shows for tables that are not selected too.
std::vector<TRightsPicture> TRightsPages::tablePictures(const TDBRightsInfo &table) const
{
    std::vector<TRightsPicture> pictures;
    const bool restricted = table.RightsContainer && hasFieldRestriction(*table.RightsContainer);
    if (table.ReadRight)
        pictures.push_back(restricted ? TRightsPicture::ReadRestricted : TRightsPicture::ShownLeaf);
    else
        pictures.push_back(restricted ? TRightsPicture::RestrictedOnly : TRightsPicture::None);
    pictures.push_back(table.EditRight ? TRightsPicture::Edit : TRightsPicture::None);
    pictures.push_back(table.InsertRight ? TRightsPicture::Insert : TRightsPicture::None);
    pictures.push_back(table.DeleteRight ? TRightsPicture::Delete : TRightsPicture::None);
    return pictures;
}

std::vector<TRightsPicture> TRightsPages::fieldPictures(const TDBRightsInfo &field)
{
    return {field.ReadRight ? TRightsPicture::ShownLeaf : TRightsPicture::None,
            field.EditRight ? TRightsPicture::Edit : TRightsPicture::None,
            field.Restriction.isEmpty() ? TRightsPicture::None : TRightsPicture::Restriction};
}

void TRightsPages::storeDBRights()
{
    // Mapping leaves empty containers behind; they go before the write so that they neither reach
    // the column nor make an unchanged page look changed.
    m_database->deleteEmptyContainers();
    // The rows' containers may have gone with the empty ones: mapped anew.
    auto remap = [this] {
        for (TDBRightsInfo &row : m_tables)
            row.RightsContainer = nullptr;
        for (TDBRightsInfo &row : m_fields)
            row.RightsContainer = nullptr;
        // Tables come first, because the columns' containers are children of the selected table's.
        for (TDBRightsInfo &row : m_tables)
            row.RightsContainer = m_database->currentChildContainer(row.ObjectName, true);
        if (m_selectedTable >= 0)
            for (TDBRightsInfo &row : m_fields)
                row.RightsContainer = m_tables[size_t(m_selectedTable)].RightsContainer->currentChildContainer(
                    row.ObjectName, true);
    };
    // Rows are mapped again on failure too, so the page keeps its unsaved changes and can be
    // edited or stored once more. Their flags need no reloading, as pruning removes no values.
    try {
        writeColumn(Database, *m_database);
    } catch (...) {
        remap();
        throw;
    }
    remap();
}
