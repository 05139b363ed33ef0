/*
 * Reads the rows of a select in chunks from a forward-only cursor into memory and serves field
 * values, navigation, searching and bookmarks from there. open() prepares and runs the statement,
 * builds the fields from its columns and reads the first chunk; later calls that need a further
 * row pull it through fetchRows(). A row is a vector of values indexed by the fields' slots, and
 * the state decides which vector a field sees: the stored row, the edit buffer or a row being
 * calculated. Moving and searching calls pass through checkBrowseMode() first. Database handles
 * and prepared statements belong to one opening of the connection and go when it closes.
 */
#include "TDataSet.h"

#include "DatabaseErrors.h"
#include "FirebirdExactNumbers.h"
#include "StoredNumber.h"
#include "TColumnMetadata.h"
#include "TDataSetInserts.h"
#include "TFilterExpression.h"
#include "TRowArena.h"
#include "TRowFeed.h"
#include "TSQLiteRows.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

TDataSet::TDataSet(TConnection *connection, QObject *parent) : QObject(parent)
{
    setConnection(connection);
}

TDataSet::~TDataSet()
{
    // Hooks may refer to objects that are already gone: close without them.
    dropFeeds();
    // Set directly and not through setState(), so that no stateChanged goes out from a data set
    // being destroyed.
    m_state = TDataSetState::Inactive;
    m_sqliteRows.reset(); // it reads the cursor's statement
    m_cursor.reset();
    if (m_master)
        m_master->m_details.removeAll(this);
    setConnection(nullptr);
}

// Moves the registration from the old connection to the new one. The restricted-reading connection
// was obtained from the old connection, so the data set leaves that one too. Rows and cursor are
// left as they are; dropConnection() closes the data set before it comes here.
void TDataSet::setConnection(TConnection *c)
{
    if (c == m_connection)
        return;
    dropFeeds();
    if (m_readingConnection)
        m_readingConnection->detachDataSet(this);
    m_readingConnection = nullptr;
    if (m_connection)
        m_connection->detachDataSet(this);
    m_connection = c;
    if (m_connection)
        m_connection->attachDataSet(this);
}

// An open data set is closed first, with its hooks, since its rows belong to the old text. With
// parameter checking off the parameter list stays as it was, because a ":name" in the text is then
// not taken for a parameter.
void TDataSet::setSQL(const QString &sql)
{
    if (active())
        close();
    m_sql = sql;
    m_commandType = TCommandType::Text;
    // A guard belongs to the statement it was given for.
    m_guard.reset();
    if (m_paramCheck)
        m_params.parseSQL(sql);
}

void TDataSet::setTableName(const QString &table)
{
    if (active())
        close();
    m_tableName = table;
    m_commandType = TCommandType::Table;
    m_guard.reset();
    m_params.clear();
}

// The master's m_details is what postDetails() walks, and the two signals are what make this data
// set read again, so the list and the links change together. Passing null unlinks the data set.
void TDataSet::setMasterDataSet(TDataSet *master)
{
    for (auto &link : m_masterLinks)
        disconnect(link);
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = master;
    if (master) {
        master->m_details.append(this);
        m_masterLinks[0] = connect(master, &TDataSet::recordChanged, this, &TDataSet::masterChanged);
        m_masterLinks[1] = connect(master, &TDataSet::dataSetChanged, this, &TDataSet::masterChanged);
    }
}

// Parameters are matched to the master's fields by name: a parameter ID takes the value of the
// master's field ID. One without such a field keeps the value it was given, and a closed master
// gives null.
void TDataSet::takeMasterValues()
{
    if (!m_master)
        return;
    for (TParameter &p : m_params)
        if (TField *f = m_master->findField(p.name))
            p.value = m_master->active() ? f->value() : QVariant();
}

// Runs when the master moves or is read anew. The parameters are taken first and compared with the
// former ones. When the master goes from ID 5 to ID 6, the list [5] becomes [6], so pending
// changes are posted and the data set is closed and opened with 6.
void TDataSet::masterChanged()
{
    if (!active() || !m_master)
        return;
    // The master's insert has no key yet: show no rows until it is posted.
    QVariantList before;
    for (const TParameter &p : std::as_const(m_params))
        before << p.value;
    takeMasterValues();
    QVariantList after;
    for (const TParameter &p : std::as_const(m_params))
        after << p.value;
    // Equal values would read the same rows, so the reading is spared. A master in Insert goes on
    // even with equal values.
    if (before == after && m_master->state() != TDataSetState::Insert)
        return;
    // The master posts its details before it moves; what is still pending
    // here is posted too, never dropped. Not posted, the rows stay those of
    // the parameters they were read with.
    try {
        checkBrowseMode();
    } catch (...) {
        for (int i = 0; i < m_params.count() && i < before.size(); ++i)
            m_params[i].value = before[i];
        throw;
    }
    close();
    open();
}

void TDataSet::postDetails()
{
    // The list is copied and holds QPointers, so the loop stays valid if posting one detail leads
    // to another being unlinked or destroyed.
    const QList<QPointer<TDataSet>> details = m_details;
    for (const QPointer<TDataSet> &detail : details)
        if (detail && detail->active())
            detail->checkBrowseMode();
}

// Without an update table there is nothing to write to, as when no column comes from a table and
// none was named. A read-only connection overrides the data set's own setting.
bool TDataSet::canModify() const
{
    return active() && !m_readOnly && !m_updateTable.isEmpty() && !(m_connection && m_connection->readOnly());
}

void TDataSet::checkActive() const
{
    if (!active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void TDataSet::setState(TDataSetState s)
{
    if (m_state == s)
        return;
    m_state = s;
    if (!controlsDisabled())
        emit stateChanged();
}

// While controls are disabled, a moved record, fetched rows and a new row set fold into one flag.
// enableControls() then answers them with a single dataSetChanged, the broadest of the three.
void TDataSet::notifyRecord()
{
    if (controlsDisabled())
        m_pendingNotify = true;
    else
        emit recordChanged();
}

void TDataSet::notifyFetched()
{
    if (controlsDisabled())
        m_pendingNotify = true;
    else
        emit rowsFetched();
}

void TDataSet::notifyDataSet()
{
    if (controlsDisabled())
        m_pendingNotify = true;
    else
        emit dataSetChanged();
}

void TDataSet::disableControls() { ++m_disableCount; }

// Calls nest: after two calls of disableControls() the signals go out at the second
// enableControls(). The test for a count above zero keeps a surplus call from pushing the count
// below zero.
void TDataSet::enableControls()
{
    if (m_disableCount > 0 && --m_disableCount == 0 && m_pendingNotify) {
        m_pendingNotify = false;
        emit dataSetChanged();
        emit stateChanged();
    }
    // Queued, so that the feed is settled from the event loop after the caller has finished and
    // not in the middle of its work.
    if (m_disableCount == 0 && m_feedReady)
        QMetaObject::invokeMethod(this, &TDataSet::settleFeed, Qt::QueuedConnection);
}

QString TDataSet::quoteName(const QString &name) const
{
    const QSqlDatabase d = m_db.isValid() ? m_db : m_connection->database();
    return d.driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

// Returns the handle of the connection's present opening. The quick way out needs the same state
// stamp, the same thread and an open handle; the thread counts because Qt lets a QSqlDatabase be
// used just in the thread that created it.
const QSqlDatabase &TDataSet::db()
{
    // Asking the connection lets one closed meanwhile be replaced; while its
    // state is as it was at the last asking, nothing can have been.
    const quint64 stamp = m_connection->stateStamp();
    QThread *const thread = QThread::currentThread();
    if (stamp == m_dbStamp && thread == m_dbThread && m_db.isOpen())
        return m_db;
    quint64 opening = 0;
    QSqlDatabase current = m_connection->database(&opening);
    // A different opening number means that the prepared statements belong to a handle that is
    // gone. They are dropped before the new handle is taken, so that statement() cannot hand one
    // of them out.
    if (opening != m_opening.load() || !m_db.isValid()) {
        m_statements.clear();
        forgetInsertStatements(*this);
        m_db = current;
        m_opening = opening;
    }
    m_dbStamp = stamp;
    m_dbThread = thread;
    return m_db;
}

void TDataSet::setRestrictedTables(std::shared_ptr<const TRestrictedTables> tables)
{
    // No restriction can be written as a null pointer or as an empty set. Both count as the same
    // here, so changing one for the other leaves an open data set open, while a real change closes
    // it because its rows were read under other rules.
    const auto same = [this, &tables] {
        const bool none = !m_restricted || m_restricted->isEmpty();
        if (!tables || tables->isEmpty())
            return none;
        return !none && *m_restricted == *tables;
    };
    if (active() && !same())
        close();
    m_restricted = std::move(tables);
}

// Restrictions are applied in two ways. On SQLite the statement runs on a separate connection
// against copies of the restricted tables; on other databases readingStatement() rewrites the text
// instead. This tells whether the first way is in use.
bool TDataSet::readsRestricted() const
{
    return m_restricted && !m_restricted->isEmpty() && m_connection && m_connection->isSQLite();
}

// Gives the handle a select is to run on. The data set attaches itself to the restricted-reading
// connection as well, and notes its opening number, so that releaseStatements() can tell which of
// the two handles is being closed.
QSqlDatabase TDataSet::statementDb()
{
    if (!readsRestricted())
        return db();
    TConnection &reading = m_connection->restrictedReadingConnection();
    if (m_readingConnection != &reading) {
        if (m_readingConnection)
            m_readingConnection->detachDataSet(this);
        m_readingConnection = &reading;
        reading.attachDataSet(this);
    }
    quint64 opening = 0;
    m_readingDb = reading.database(&opening);
    m_readingOpening = opening;
    return m_readingDb;
}

// The handle the open cursor stands on. fetchRows() needs this one for its time limit, since a
// limit set on the data set's own handle would not reach a statement running on the
// restricted-reading connection.
QSqlDatabase TDataSet::cursorDb()
{
    return readsRestricted() && m_readingDb.isValid() ? m_readingDb : db();
}

// Called with the number of the opening that ends. With m_opening 4 and m_readingOpening 7, a call
// with 7 ends the cursor and drops the reading handle but keeps the prepared statements; a call
// with 4 drops the cursor, the statements and the data set's own handle; another number changes
// nothing. Rows already read stay in memory, and a later fetchRows() raises the message left here.
void TDataSet::releaseStatements(quint64 opening)
{
    if (opening != 0 && m_readingOpening.load() == opening) {
        // The restricted-reading connection closes: the statement that runs
        // there goes as on the data set's own.
        if (m_cursor) {
            finishCursor();
            m_fetchFailed = true;
            m_fetchError = connectionClosedMessage();
        }
        m_readingDb = QSqlDatabase();
        m_readingOpening = 0;
        return;
    }
    if (m_opening.load() != opening)
        return;
    // The connection holds its lock here: nothing may reach the database or the
    // connection. Rows not read yet cannot be read any more, and saying so
    // beats pretending that the rows ended.
    if (m_cursor) {
        finishCursor();
        m_fetchFailed = true;
        m_fetchError = connectionClosedMessage();
    }
    m_statements.clear();
    forgetInsertStatements(*this);
    m_db = QSqlDatabase();
    m_opening = 0;
}

std::shared_ptr<QSqlQuery> TDataSet::statement(const QString &sql)
{
    // Asked before the cache is searched: when the connection was reopened, db() empties the
    // cache, and a search made earlier could return a statement of the closed handle.
    db();
    const bool cache = m_connection->isSQLite();
    if (cache) {
        auto it = m_statements.constFind(sql);
        if (it != m_statements.constEnd())
            return *it;
    }
    // Shared ownership lets a caller go on using its statement even if the cache is cleared
    // meanwhile.
    auto q = std::make_shared<QSqlQuery>(db());
    q->setForwardOnly(true);
    if (!q->prepare(sql))
        TConnection::raise(q->lastError(), sql);
    if (cache)
        m_statements.insert(sql, q);
    return q;
}

// Runs a statement that returns no rows, with the values bound as given in the order of the
// placeholders, and returns the count of affected rows. The error and the count are read before
// finish(), which resets the statement for its next run and may take them with it.
int TDataSet::runStatement(const QString &sql, const QVariantList &values)
{
    auto q = statement(sql);
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values[i]);
    if (!q->exec()) {
        const QSqlError err = q->lastError();
        q->finish();
        TConnection::raise(err, sql);
    }
    const int n = q->numRowsAffected();
    q->finish();
    return n;
}

// ---- fields -------------------------------------------------------------

TField *TDataSet::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

TField &TDataSet::fieldByName(const QString &name) const
{
    if (TField *f = findField(name))
        return *f;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name));
}

// Fields are added to a closed data set, because the rows of an open one are laid out by the slots
// of its present fields. Names are compared without regard to case, so "Id" is refused after "ID".
// The data set owns the field; the returned reference stays good while further fields are added.
TField &TDataSet::addField(const QString &name, TFieldType type, TFieldKind kind, int size)
{
    if (active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (findField(name))
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    auto f = std::make_unique<TField>(this, name, type, kind);
    f->setSize(size);
    m_fields.push_back(std::move(f));
    return *m_fields.back();
}

TField &TDataSet::addCalculatedField(const QString &name, TFieldType type, int size)
{
    return addField(name, type, TFieldKind::Calculated, size);
}

TField &TDataSet::addLookupField(const QString &name, TFieldType type, const QString &keyFields,
                                 TDataSet *lookupDataSet, const QString &lookupKeyFields,
                                 const QString &lookupResultField)
{
    TField &f = addField(name, type, TFieldKind::Lookup);
    f.setLookup(keyFields, lookupDataSet, lookupKeyFields, lookupResultField);
    return f;
}

void TDataSet::removeField(const QString &name)
{
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        if ((*it)->fieldName().compare(name, Qt::CaseInsensitive) == 0) {
            m_fields.erase(it);
            assignSlots();
            return;
        }
}

// A field's slot is its index in m_fields and also its index in the values of a row, so this has
// to run after m_fields changes. buildFields() puts the statement's columns first, which makes
// slot i the i-th column of the cursor as well.
void TDataSet::assignSlots()
{
    // What the inserts knew of the fields' places goes with them.
    forgetInsertStatements(*this);
    for (size_t i = 0; i < m_fields.size(); ++i)
        m_fields[i]->m_slot = int(i);
}

// Fits the fields to the columns of the statement: the columns' fields come first, in the order of
// the columns, then the calculated and lookup fields. fetchRows() reads column i into m_fields[i]
// and depends on this order.
void TDataSet::buildFields(const QVector<TColumnInfo> &cols)
{
    // Fields of the previous opening keep their settings (labels, formats,
    // hooks); data fields no longer in the statement go.
    std::vector<std::unique_ptr<TField>> old = std::move(m_fields);
    m_fields.clear();
    // A column the statement computes (an expression marked InternalCalc
    // before the data set was opened) is the statement's as much as a data
    // column: its field is kept, never doubled by a data field of its name.
    auto ofStatement = [](const TField &f) { return f.isDataField() || f.fieldKind() == TFieldKind::InternalCalc; };
    // Moving a field out leaves a null in the old list, which the search skips. A second column of
    // the same name thus finds the next field of that name, or gets a new one, and two columns do
    // not share a field.
    auto take = [&](const QString &name) -> std::unique_ptr<TField> {
        for (auto &f : old)
            if (f && f->fieldName().compare(name, Qt::CaseInsensitive) == 0 && ofStatement(*f))
                return std::move(f);
        return nullptr;
    };
    // The table to write to is the one set by the program, else the name of a Table command, else
    // the table of the first column that has one. In a join whose first column comes from the
    // table Orders, that is Orders. A select made of expressions alone leaves it empty, and
    // canModify() then says no.
    QString updateTable = m_updateTableOverride;
    if (updateTable.isEmpty() && m_commandType == TCommandType::Table)
        updateTable = m_tableName.section(QLatin1Char('.'), 0, 0);
    if (updateTable.isEmpty())
        for (const auto &c : cols)
            if (!c.baseTable.isEmpty()) {
                updateTable = c.baseTable;
                break;
            }
    // The table's own spelling, as the database reports it with the columns.
    for (const auto &c : cols)
        if (c.baseTable.compare(updateTable, Qt::CaseInsensitive) == 0) {
            updateTable = c.baseTable;
            break;
        }
    const QStringList pk = updateTable.isEmpty() ? QStringList() : m_connection->primaryKey(updateTable);
    const QStringList generated = updateTable.isEmpty() ? QStringList() : m_connection->generatedColumns(updateTable);
    for (const auto &c : cols) {
        std::unique_ptr<TField> f = take(c.name);
        // The required flag is taken from the column just when the field is new, so a setting the
        // program changed on a kept field survives the next opening. Type, size, scale and
        // precision below are refreshed each time, as the column may have changed.
        if (!f) {
            f = std::make_unique<TField>(this, c.name, c.type, TFieldKind::Data);
            f->setRequired(c.notNull);
        }
        f->m_type = c.type;
        f->m_size = c.size;
        f->m_scale = c.scale;
        f->m_precision = c.precision;
        // On Firebird the digits reported for the base column replace the precision found with the
        // statement; a 0 means there is nothing better and leaves it.
        if (c.type == TFieldType::BCD && !c.baseTable.isEmpty() && m_connection->isFirebird())
            if (const int digits = m_connection->exactNumberDigits(c.baseTable, c.baseColumn))
                f->m_precision = digits;
        f->m_dataSet = this;
        f->setBase(c.baseTable, c.baseColumn);
        // Key and generated marks are given to columns of the update table alone. In a join, a
        // column of another table with the same name as the key is thus not taken for part of the
        // key.
        const bool inTable = !c.baseTable.isEmpty() && c.baseTable.compare(updateTable, Qt::CaseInsensitive) == 0;
        f->setKeyField(inTable && pk.contains(c.baseColumn, Qt::CaseInsensitive));
        f->setAutoGenerated(c.autoIncrement || (inTable && generated.contains(c.baseColumn, Qt::CaseInsensitive)));
        m_fields.push_back(std::move(f));
    }
    for (auto &f : old)
        if (f && !ofStatement(*f))
            m_fields.push_back(std::move(f));
    m_updateTable = updateTable;
    assignSlots();
}

// Splits a list such as "ID; Year" at the semicolons and trims the names. Empty parts are skipped,
// and an unknown name raises an error through fieldByName().
QList<TField *> TDataSet::fieldsOf(const QString &names) const
{
    QList<TField *> list;
    for (const QString &n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list << &fieldByName(n.trimmed());
    return list;
}

// Leaves out expressions and the columns of joined tables, which have no place in the table being
// written.
QList<TField *> TDataSet::updatableFields() const
{
    QList<TField *> list;
    for (const auto &f : m_fields)
        if (f->isDataField() && !f->baseColumnName().isEmpty()
            && f->baseTableName().compare(m_updateTable, Qt::CaseInsensitive) == 0)
            list << f.get();
    return list;
}

QList<TField *> TDataSet::keyFields() const
{
    QList<TField *> list;
    for (const auto &f : m_fields)
        if (f->isKeyField())
            list << f.get();
    return list;
}

// ---- values -------------------------------------------------------------

const QVector<QVariant> *TDataSet::activeValues() const
{
    // The order of these tests matters. A row lent by displayTextAt() or viewRecord() comes first,
    // so that another row can be shown while the current one is being edited. A row being
    // calculated or filtered comes next, then the edit buffer, then the stored current row. Null
    // means there is no row, and fieldValue() then gives an empty value.
    if (m_viewRow)
        return m_viewRow;
    if (m_state == TDataSetState::CalcFields || m_state == TDataSetState::Filter)
        return m_calcRow;
    if (m_state == TDataSetState::Edit || m_state == TDataSetState::Insert)
        return &m_buffer;
    if (m_cur >= 0 && m_cur < int(m_rows.size()))
        return &m_rows[size_t(m_cur)].values;
    return nullptr;
}

QVariant TDataSet::fieldValue(const TField *f) const
{
    const QVector<QVariant> *values = activeValues();
    if (!values || f->m_slot < 0 || f->m_slot >= values->size())
        return {};
    return values->at(f->m_slot);
}

// In Edit the old value is the one saved in m_old, and a row being inserted has none. In the other
// states nothing is pending, so the present value is the old one.
QVariant TDataSet::fieldOldValue(const TField *f) const
{
    if (m_state == TDataSetState::Edit && f->m_slot >= 0 && f->m_slot < m_old.size())
        return m_old.at(f->m_slot);
    if (m_state == TDataSetState::Insert)
        return {};
    return fieldValue(f);
}

// Reads what is in memory and fetches nothing: a row not read yet gives an empty value. The
// current row goes through fieldValue() while it is edited, so that a list shows the buffer and
// not the stored row.
QVariant TDataSet::valueAt(int row, const TField *f) const
{
    if (row == m_cur && (isEditing() || m_state == TDataSetState::CalcFields))
        return fieldValue(f);
    if (row < 0 || row >= int(m_rows.size()) || f->m_slot < 0)
        return {};
    const auto &values = m_rows[size_t(row)].values;
    return f->m_slot < values.size() ? values.at(f->m_slot) : QVariant();
}

// The field formats its text from whatever activeValues() returns, so the wanted row is lent to it
// through m_viewRow for the time of the call. The former pointer is put back even after an
// exception, otherwise fields would go on showing that row and setFieldValue() would refuse
// changes.
QString TDataSet::displayTextAt(int row, const TField *f) const
{
    if (row == m_cur || row < 0 || row >= int(m_rows.size()))
        return row == m_cur ? f->displayText() : QString();
    const QVector<QVariant> *saved = m_viewRow;
    m_viewRow = &m_rows[size_t(row)].values;
    QString text;
    try {
        text = f->displayText();
    } catch (...) {
        m_viewRow = saved;
        throw;
    }
    m_viewRow = saved;
    return text;
}

// Runs the work with the fields reading the given row, without moving the current row and without
// signals or scroll hooks. The current row, and a row that has not been read, run the work with
// nothing lent. Calls may nest, since the former pointer is restored and not cleared.
void TDataSet::viewRecord(int row, const std::function<void()> &work) const
{
    if (row == m_cur || row < 0 || row >= int(m_rows.size())) {
        work();
        return;
    }
    const QVector<QVariant> *saved = m_viewRow;
    m_viewRow = &m_rows[size_t(row)].values;
    try {
        work();
    } catch (...) {
        m_viewRow = saved;
        throw;
    }
    m_viewRow = saved;
}

// A change goes through the checks, is normalized and fitted to the column, is offered to
// onValidate and then lands in the edit buffer. A lookup field turns into changes of its key
// fields instead. While a row is calculated, the value goes straight to that row.
void TDataSet::setFieldValue(TField *f, const QVariant &v)
{
    if (m_viewRow)
        throw EDatabaseError(cannotModifyMessage(*f));
    // onCalcFields fills the computed fields of the row at hand. These values are no edits: the
    // modified flag, onValidate, onChange and the signals are left out, and data fields are
    // refused.
    if (m_state == TDataSetState::CalcFields) {
        if (f->isDataField())
            throw EDatabaseError(cannotModifyMessage(*f));
        (*m_calcRow)[f->m_slot] = TField::normalize(f->dataType(), v);
        return;
    }
    if (!isEditing())
        throw EDatabaseError(notEditingMessage());
    // Made read-only while a row was being edited: its values stay as they are.
    if (m_readOnly)
        throw EDatabaseError(readOnlyDataSetMessage());
    if (f->readOnly() || f->fieldKind() == TFieldKind::Calculated)
        throw EDatabaseError(cannotModifyMessage(*f));
    QVariant value = TField::normalize(f->dataType(), v);
    // A number as its column stores it on every database, or refused where
    // it does not fit the column (StoredNumber.h).
    if (f->isDataField()) {
        const TNumberColumn column{f->dataType(), f->precision(), f->scale()};
        std::optional<QVariant> stored = storedNumber(column, value);
        // The refusal shows a text as it was written, not the real read from it.
        if (!stored)
            throw EDatabaseError(numberDoesNotFitMessage(f->displayName(), column,
                                                         v.typeId() == QMetaType::QString ? v : value));
        value = std::move(*stored);
    }
    // The hook gets the value as it will be kept, before the buffer is touched, so an exception
    // from it leaves the row unchanged.
    if (f->onValidate)
        f->onValidate(*f, value);
    if (f->fieldKind() == TFieldKind::Lookup) {
        // Setting a lookup field sets its key fields to the chosen row's keys.
        if (f->lookupDataSet()) {
            // The search runs backwards, from the shown value to the key. If "Brno" belongs to the
            // lookup row with ID 7, the own key field becomes 7, and the lookup field's text
            // follows from computeCalculated(). A value not found sets a single key to null; a key
            // of several fields is then left as it was, because the list is empty.
            const QVariant keys = f->lookupDataSet()->lookup(f->lookupResultField(), value, f->lookupKeyFields());
            const QList<TField *> own = fieldsOf(f->keyFields());
            const QVariantList list = own.size() > 1 ? keys.toList() : QVariantList{keys};
            for (int i = 0; i < own.size() && i < list.size(); ++i)
                own[i]->setValue(list[i]);
        }
        return;
    }
    m_buffer[f->m_slot] = value;
    // Notes that the field was given a value, even null, which the buffer alone cannot tell from a
    // field left alone.
    if (f->m_slot < m_assigned.size())
        m_assigned[f->m_slot] = true;
    m_modified = true;
    // Computed before onChange runs, so that the hook already sees the calculated and lookup
    // fields that follow from the new value.
    computeCalculated(m_buffer);
    if (f->onChange)
        f->onChange(*f);
    if (!controlsDisabled())
        emit fieldChanged(f);
}

// Fills the fields that are not read from the database, in two steps: lookups first, then
// onCalcFields, which can therefore use their results. Calculated fields are emptied beforehand,
// so one the hook does not set is null and does not keep the value of an earlier run.
void TDataSet::computeCalculated(QVector<QVariant> &values)
{
    bool any = false;
    for (const auto &f : m_fields) {
        if (f->fieldKind() == TFieldKind::Lookup) {
            QVariant result;
            if (f->lookupDataSet() && f->lookupDataSet()->active()) {
                QVariantList keys;
                bool allNull = true;
                for (TField *k : fieldsOf(f->keyFields())) {
                    keys << values.value(k->m_slot);
                    allNull = allNull && keys.last().isNull();
                }
                // matches() takes null as equal to null, so asking with empty keys could find a
                // row whose own key is null. A key of several fields is still looked up when just
                // a part of it is null.
                if (!allNull)
                    result = f->lookupDataSet()->lookup(f->lookupKeyFields(),
                                                        keys.size() == 1 ? keys.first() : QVariant(keys),
                                                        f->lookupResultField());
            }
            values[f->m_slot] = TField::normalize(f->dataType(), result);
        } else if (f->fieldKind() == TFieldKind::Calculated) {
            values[f->m_slot] = QVariant();
            any = true;
        }
    }
    if (!any || !onCalcFields)
        return;
    // The row and the state are restored to what they were and not to Browse, since this runs
    // during editing as well as reading. The state is set directly, so controls are not told of
    // CalcFields.
    QVector<QVariant> *savedRow = m_calcRow;
    const TDataSetState saved = m_state;
    m_calcRow = &values;
    m_state = TDataSetState::CalcFields;
    try {
        onCalcFields(*this);
    } catch (...) {
        m_state = saved;
        m_calcRow = savedRow;
        throw;
    }
    m_state = saved;
    m_calcRow = savedRow;
}

// ---- opening ------------------------------------------------------------

QString TDataSet::readingStatement(QStringList *names) const
{
    const QString text = prepareSelect(names);
    // Where the restricted tables have no copies, each reference to one is
    // read through its restriction.
    if (m_restricted && !m_restricted->isEmpty() && m_connection && !m_connection->isSQLite())
        return restrictedStatementText(text, *m_restricted);
    return text;
}

QString TDataSet::prepareSelect(QStringList *names) const
{
    // names receives the parameter behind each placeholder, in order. A table command and a text
    // without parameter checking leave it empty, and bindParameters() then binds nothing.
    if (m_commandType == TCommandType::Table)
        return QStringLiteral("select * from ") + m_tableName;
    if (!m_paramCheck)
        return m_sql;
    return TParameters::toPositional(m_sql, names);
}

// Placeholder i gets the value of the parameter names[i], converted to the form the database
// takes. A name missing from the parameter list is bound as null.
void TDataSet::bindParameters(QSqlQuery &q, const QStringList &names) const
{
    for (int i = 0; i < names.size(); ++i) {
        const TParameter *p = m_params.findParam(names[i]);
        QVariant v = p ? p->value : QVariant();
        q.bindValue(i, m_connection->toDbValue(v));
    }
    checkFirebirdParameters(q);
}

// Prepares a select under the limits on what it may read. On the restricted-reading connection the
// copies of the restricted tables are made first, because the limit has to know them. The limit
// lasts until the end of this call; when it refused a table, that is reported in place of the
// database's own error.
void TDataSet::prepareQuery(QSqlQuery &q, const QSqlDatabase &database, const QString &text)
{
    QSet<QString> copies;
    if (readsRestricted()) {
        // Another statement still reading there holds the database as it
        // stood when it began: it reads its rows first, so that the copies
        // are made of the database as it stands now.
        for (TDataSet *other : m_readingConnection->dataSets())
            if (other != this && other->thread() == QThread::currentThread()
                && other->m_readingOpening.load() == m_readingOpening.load())
                other->readRowsLeftUnread();
        copies = prepareRestrictedCopies(database, text, *m_restricted);
    }
    std::optional<TSQLiteReadLimit> limit;
    if (m_guard || readsRestricted())
        limit.emplace(database, m_guard.get(), readsRestricted() ? m_restricted.get() : nullptr, copies);
    if (!q.prepare(text)) {
        if (limit && !limit->refusedTable().isEmpty())
            throw EDatabaseError(restrictedTableReadMessage(limit->refusedTable()));
        raise(q.lastError(), text);
    }
}

// With a guard, the failure is told in the guard's words, and neither the SQL text nor the
// database's message is passed on.
void TDataSet::raise(const QSqlError &error, const QString &text) const
{
    if (m_guard)
        throw EDatabaseError(guardedFailureMessage(false));
    TConnection::raise(error, text);
}

bool TDataSet::bounded() const
{
    return m_guard || TStatementStop::current();
}

QString TDataSet::interruptedMessage() const
{
    return m_guard ? guardedStatementInterruptedMessage() : boundedStatementInterruptedMessage();
}

// Needs a guard, as the last line reads its message. An interruption is reported before a lost
// connection, and both before the guard's general message.
QString TDataSet::guardedFailureMessage(bool interrupted) const
{
    if (interrupted)
        return guardedStatementInterruptedMessage();
    if (guardedConnectionLost(m_db))
        return connectionLostMessage();
    return m_guard->failureMessage;
}

// The state stays Inactive until the statement has run and the fields are built, so an error
// before that leaves the data set closed. beforeOpen runs before the master's values are taken, so
// a parameter set by the hook is overwritten if the master has a field of its name.
void TDataSet::open()
{
    if (active())
        return;
    // An opening beside under way gives way to this one.
    dropFeeds();
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    call(beforeOpen);
    takeMasterValues();
    QStringList names;
    const QString text = readingStatement(&names);
    // One measure of time covers running the statement and the later reading of its rows, since
    // fetchRows() uses the same object. A shared one lets several statements spend a common
    // allowance.
    m_workTime = m_sharedWorkTime ? m_sharedWorkTime : std::make_shared<TGuardedWorkTime>();
    m_statements.clear();
    forgetInsertStatements(*this);
    auto run = [&] {
        const QSqlDatabase database = statementDb();
        auto q = std::make_unique<QSqlQuery>(database);
        // Forward only: the driver keeps no copy of the rows it has handed over.
        q->setForwardOnly(true);
        prepareQuery(*q, database, text);
        bindParameters(*q, names);
        std::optional<TGuardedWork> work;
        TStatementStop::refuseWhenStopped();
        if (bounded())
            work.emplace(database, *m_workTime);
        if (!q->exec()) {
            if (work && work->interrupted())
                throw EDatabaseError(interruptedMessage());
            raise(q->lastError(), text);
        }
        if (!q->isSelect())
            throw EDatabaseError(QStringLiteral("Command text does not return a result set"));
        return q;
    };
    std::unique_ptr<QSqlQuery> q = run();
    const quint64 opening = m_opening.load();
    buildFields(describeColumns(*q));
    // Asking for the keys of the table found that another thread had closed
    // the connection: this thread's went, with the statement, which runs again
    // on the new one (nothing after this asks the connection again).
    if (m_opening.load() != opening)
        q = run();
    m_dataColumns = q->record().count();
    m_rows.clear();
    m_hidden.clear();
    rowArenaOf(*this).clear();
    m_writtenKeys.clear();
    m_fetchFailed = false;
    m_fetchError.clear();
    m_cursor = std::move(q);
    // On Firebird a cursor opened in a transaction does not outlive it. The mark tells
    // transactionEnding() to read the remaining rows first.
    m_cursorInTransaction = m_connection->isFirebird() && m_connection->inTransaction();
    m_state = TDataSetState::Browse;
    m_modified = false;
    m_cur = -1;
    // The first chunk is announced by notifyDataSet() below, so rowsFetched is held back while it
    // is read.
    m_quietFetch = true;
    try {
        fetchRows(kFetchChunk);
    } catch (...) {
        // The first rows cannot be read: the data set stays closed.
        m_quietFetch = false;
        finishCursor();
        m_rows.clear();
        m_hidden.clear();
        rowArenaOf(*this).clear();
        m_state = TDataSetState::Inactive;
        throw;
    }
    m_quietFetch = false;
    // A data set with rows opens on row 0 with bof set and eof clear. An empty one has no current
    // row and both flags set, so a loop that runs until eof does not start.
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyDataSet();
    if (!controlsDisabled())
        emit stateChanged();
    call(afterOpen);
    call(afterScroll);
}

// Builds the fields from the prepared statement without running it, so that they can be used while
// the data set is closed. The result is false when the columns cannot be told before a run, and
// the fields are then left as they were.
bool TDataSet::describeFields()
{
    if (active())
        return true;
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    QStringList names;
    const QString text = readingStatement(&names);
    std::optional<QVector<TColumnInfo>> cols;
    {
        // The inner block ends the query and its handle before buildFields() asks the connection
        // for keys.
        const QSqlDatabase database = statementDb();
        QSqlQuery q(database);
        q.setForwardOnly(true);
        prepareQuery(q, database, text);
        cols = describePreparedColumns(q);
    }
    if (!cols)
        return false;
    buildFields(*cols);
    return true;
}

// ---- reading rows -------------------------------------------------------

QVariant TDataSet::readValue(const TField &f, const QSqlQuery &q, int column) const
{
    // SQLite holds the doubles the program wrote; only a server's numbers are scaled by its driver.
    if (m_connection->isSQLite())
        return isDateTimeType(f.dataType()) ? storedDateTime(q.value(column), f.dataType())
                                            : TField::normalize(f.dataType(), q.value(column));
    double exact = 0;
    // On Firebird a number with decimals is first taken from the statement itself. When
    // exactScaledValue() declines, the driver's value goes through fromServer() like those of
    // other servers.
    if (f.scale() > 0 && m_connection->isFirebird() && exactScaledValue(firebirdStatementOf(q), column, &exact))
        return exact;
    return f.fromServer(q.value(column));
}

// Ids go on counting when the data set is closed and opened, so the bookmark of an earlier reading
// does not match the id of a new row by chance. The calculated fields are filled before
// acceptRow(), which may depend on them. A row that is not accepted is kept in m_hidden.
bool TDataSet::addReadRow(Row &&row)
{
    row.id = m_nextId++;
    row.ordinal = double(row.id);
    computeCalculated(row.values);
    const bool shown = acceptRow(row);
    (shown ? m_rows : m_hidden).push_back(std::move(row));
    return shown;
}

// Reads until the wanted number of shown rows has been added or the rows end, and returns how many
// were added. Hidden rows are read but not counted: for 50 rows of which a filter hides every
// second one, about 100 are read. A call made while a reading is under way returns 0, so code run
// from here cannot start a second one on the same cursor.
int TDataSet::fetchRows(int visible)
{
    if (m_fetching || visible <= 0)
        return 0;
    // A row that could not be read is not skipped: every later read says so.
    if (m_fetchFailed)
        throw EDatabaseError(m_fetchError);
    if (!m_cursor)
        return m_feed ? fetchFedRows(visible) : 0;
    TStatementStop::refuseWhenStopped();
    m_fetching = true;
    const int nAll = fieldCount();
    TRowArena &arena = rowArenaOf(*this);
    int added = 0;
    // Run on both ways out, so that after a failure too the fetching mark is cleared and the rows
    // added before it are announced.
    auto done = [&] {
        m_fetching = false;
        if (added > 0 && !m_quietFetch)
            notifyFetched();
    };
    // The guarded statement works on only while its time lasts, whoever reads it.
    const bool timeSpent = bounded() && m_workTime->spent();
    std::optional<TGuardedWork> work;
    if (bounded() && !timeSpent)
        work.emplace(cursorDb(), *m_workTime);
    try {
        if (timeSpent)
            throw EDatabaseError(interruptedMessage());
        while (added < visible) {
            TSQLiteRows *direct = m_sqliteRows.get();
            // The direct SQLite reader raises its own errors, so its false means the end. The Qt
            // query returns false for both, and lastError() tells an end from a failure.
            if (direct ? !direct->next() : !m_cursor->next()) {
                const QSqlError err = direct ? QSqlError() : m_cursor->lastError();
                if (err.isValid())
                    raise(err, m_sql);
                finishCursor();
                break;
            }
            // A date no form reads is shown empty and told of, rather than
            // keeping the rows after it from being read.
            QList<QPair<int, QString>> unreadable;
            auto valueOf = [&](int i) -> QVariant {
                const TField &f = *m_fields[size_t(i)];
                try {
                    if (direct)
                        return direct->value(i, f.dataType());
                    return readValue(f, *m_cursor, i);
                } catch (const EConvertError &e) {
                    if (!isDateTimeType(f.dataType()))
                        throw;
                    unreadable.append({i, e.message()});
                    return QVariant();
                }
            };
            Row row;
            row.values = arena.readRow(nAll, m_dataColumns, valueOf);
            for (const auto &[i, message] : unreadable)
                tellUnreadableValue(*m_fields[size_t(i)], row.values, message);
            // Qt has read the first row of a select on SQLite as it ran it;
            // the rest are read from the statement directly.
            if (!direct && m_connection->isSQLite())
                m_sqliteRows.reset(TSQLiteRows::take(*m_cursor));
            // A row written here while the cursor was still open may come again from the cursor.
            // It is known by its key and skipped, so that it is not listed twice.
            if (!m_writtenKeys.isEmpty() && m_writtenKeys.contains(keyText(row.values)))
                continue;
            if (addReadRow(std::move(row)))
                ++added;
        }
    } catch (...) {
        QString message;
        bool databaseFailure = false;
        // Thrown again inside to learn its type and text. The exception itself stays current, so
        // the last throw passes it on with its own type unless a guard or an interruption puts
        // another message in its place.
        try {
            throw;
        } catch (const EDatabaseError &e) {
            message = e.message();
            databaseFailure = true;
        } catch (const TGException &e) {
            message = e.message();
        } catch (const std::exception &e) {
            message = QString::fromLocal8Bit(e.what());
        } catch (...) {
        }
        // SQLite's own reading of the rows raises the database's text: a
        // guarded statement says its guard's instead.
        const bool guarded = databaseFailure && m_guard;
        if (guarded)
            message = guardedFailureMessage(timeSpent || (work && work->interrupted()));
        else if (databaseFailure && work && work->interrupted())
            message = interruptedMessage();
        // With the cursor still there the failure is kept, and later reads raise it again. If
        // releaseStatements() has taken the cursor meanwhile, the message it left stands.
        if (m_cursor) {
            m_fetchFailed = true;
            m_fetchError = message;
        }
        done();
        if (guarded || (databaseFailure && work && work->interrupted()))
            throw EDatabaseError(message);
        throw;
    }
    done();
    return added;
}

// The written keys matter while rows are still to come from the cursor, so they go with it.
void TDataSet::finishCursor()
{
    m_sqliteRows.reset();
    m_cursor.reset();
    m_writtenKeys.clear();
    m_cursorInTransaction = false;
}

// Reads on until the row with this index, counted from 0 among the shown rows, is in memory, and
// tells whether it exists. With 100 rows read, row 250 asks for 151 more, or for a chunk if that
// is larger. A negative index gives false without reading.
bool TDataSet::reachRow(int row)
{
    const int have = int(m_rows.size());
    if (row >= have && canFetchMore()) {
        // Read a chunk at least; a row that cannot be read beyond the one
        // wanted is reported when it is wanted itself.
        try {
            fetchRows(std::max(row - have + 1, int(kFetchChunk)));
        } catch (const TGException &) {
            if (row >= int(m_rows.size()))
                throw;
        }
    }
    return row >= 0 && row < int(m_rows.size());
}

int TDataSet::fetchMore(int rows)
{
    checkActive();
    return fetchRows(rows);
}

void TDataSet::fetchAll()
{
    if (!m_fetching)
        fetchRows(std::numeric_limits<int>::max());
}

// May read from the cursor although it is const: the first shown row has to be found, or the end
// reached.
bool TDataSet::isEmpty() const
{
    return !self()->reachRow(0);
}

// The count is of shown rows and has to read them to the end, which can be slow for a large
// result. isEmpty() is the cheaper question.
int TDataSet::recordCount() const
{
    self()->fetchAll();
    return int(m_rows.size());
}

// Reads further rows as the search needs them and stops at the first match. The result is an index
// into the shown rows, or -1 after the rows have been read to the end.
int TDataSet::findRow(int from, const std::function<bool(const Row &)> &match)
{
    for (int r = std::max(from, 0); reachRow(r); ++r)
        if (match(m_rows[size_t(r)]))
            return r;
    return -1;
}

void TDataSet::transactionEnding()
{
    if (!m_cursorInTransaction || !m_cursor)
        return;
    try {
        fetchAll();
    } catch (...) {
        // The transaction ends all the same; the error stays with the data
        // set, and reading further raises it.
    }
    m_cursorInTransaction = false;
}

// The result tells whether a cursor was open, not whether its rows were read without error. While
// a reading is under way the cursor is left to it.
bool TDataSet::readRowsLeftUnread()
{
    if (!m_cursor || m_fetching)
        return false;
    try {
        fetchAll();
    } catch (...) {
        // Reading further raises it again.
    }
    return true;
}

// Called once the whole row has been read, so key columns behind the unreadable one are known too.
// The row is not stored yet, hence the values are passed in. Without a key the row is named by its
// number: with 40 shown and 2 hidden rows before it, it is number 43.
void TDataSet::tellUnreadableValue(const TField &field, const QVector<QVariant> &values, const QString &message)
{
    QStringList key;
    for (const auto &f : m_fields)
        if (f->isKeyField()) {
            const QVariant &v = values.value(f->m_slot);
            key << QStringLiteral("%1 = %2").arg(f->fieldName(),
                                                 v.isNull() ? QStringLiteral("NULL")
                                                 : v.typeId() == QMetaType::QDateTime
                                                     ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                                     : v.toString());
        }
    const QString table = field.baseTableName().isEmpty() ? m_updateTable : field.baseTableName();
    const QString column = field.baseColumnName().isEmpty() ? field.fieldName() : field.baseColumnName();
    emit unreadableValue(
        QStringLiteral("Tabulka \"%1\", záznam %2, sloupec \"%3\": %4. Hodnota je v seznamu prázdná.")
            .arg(table, key.isEmpty() ? QStringLiteral("č. %1").arg(m_rows.size() + m_hidden.size() + 1)
                                      : u'(' + key.join(QStringLiteral(", ")) + u')',
                 column, message));
}

// Makes one text of the key values for comparing rows. A separator ends each part, so the keys (1,
// 23) and (12, 3) stay different, and null has a mark of its own to tell it from an empty text.
QString TDataSet::keyText(const QVector<QVariant> &values) const
{
    QString text;
    for (const auto &f : m_fields)
        if (f->isKeyField()) {
            const QVariant &v = values.value(f->m_slot);
            if (v.isNull())
                text += QChar(0x01);
            else if (v.typeId() == QMetaType::QDateTime) // with its milliseconds
                text += v.toDateTime().toString(Qt::ISODateWithMs);
            else
                text += v.toString();
            text += QChar(0x1f);
        }
    return text;
}

// Needed while the cursor can still bring the row again. Without key fields the row could not be
// recognized, so nothing is noted.
void TDataSet::rememberWritten(const QVector<QVariant> &values)
{
    if (m_cursor && !keyFields().isEmpty())
        m_writtenKeys.insert(keyText(values));
}

// ---- closing ------------------------------------------------------------

void TDataSet::dropConnection()
{
    // Closes without posting the details and without hooks, unlike close().
    if (active())
        closeDataSet(false);
    setConnection(nullptr);
}

// The details are posted while this data set is still open, and an error from them keeps it open.
// An unposted edit of its own is dropped with the buffer, so a caller who wants it kept runs
// checkBrowseMode() first, as refresh() does.
void TDataSet::close()
{
    if (!active())
        return;
    postDetails();
    closeDataSet(true);
}

// The fields stay, with their settings, for the next opening. beforeClose still sees the rows; the
// signals and afterClose come when the rows are gone and the state is Inactive.
void TDataSet::closeDataSet(bool hooks)
{
    if (hooks)
        call(beforeClose);
    m_state = TDataSetState::Inactive;
    dropFeeds();
    finishCursor();
    m_fetchFailed = false;
    m_fetchError.clear();
    m_statements.clear();
    forgetInsertStatements(*this);
    m_db = QSqlDatabase();
    // With 0 here a later releaseStatements() for that opening finds nothing of this data set's to
    // drop.
    m_opening = 0;
    m_readingDb = QSqlDatabase();
    m_readingOpening = 0;
    m_rows.clear();
    m_hidden.clear();
    m_buffer.clear();
    m_old.clear();
    m_assigned.clear();
    rowArenaOf(*this).clear();
    m_cur = -1;
    m_eof = m_bof = true;
    m_modified = false;
    notifyDataSet();
    if (!controlsDisabled())
        emit stateChanged();
    if (hooks)
        call(afterClose);
}

// Runs a command and returns the number of affected rows, which Qt gives as -1 when it is not
// known. It works on the data set's own handle and does not take parameter values from a master.
int TDataSet::execSQL()
{
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    if (m_connection->readOnly())
        throw EDatabaseError(TConnection::readOnlyMessage());
    // Without parameter checking the text is the database's own (DDL, PSQL
    // with ":name" of its own): it runs as it stands, unprepared.
    if (m_commandType == TCommandType::Text && !m_paramCheck)
        return m_connection->executeDirect(m_sql);
    QStringList names;
    const QString text = prepareSelect(&names);
    QSqlQuery q(db());
    if (!q.prepare(text))
        TConnection::raise(q.lastError(), text);
    bindParameters(q, names);
    TGuardedWorkTime time;
    std::optional<TGuardedWork> work;
    TStatementStop::refuseWhenStopped();
    if (bounded())
        work.emplace(db(), time);
    if (!q.exec()) {
        if (work && work->interrupted())
            throw EDatabaseError(interruptedMessage());
        TConnection::raise(q.lastError(), text);
    }
    return q.numRowsAffected();
}

// Posts pending changes, reads the rows again and returns to the same record. The record is sought
// by its key; failing that, the former row number is used, cut to the last row. From row index 7
// in a result that now has 5 rows it goes to index 4. If the new reading fails, the hooks are put
// back and the error is passed on.
void TDataSet::refresh()
{
    checkActive();
    checkBrowseMode();
    call(beforeRefresh);
    const TBookmark mark = getBookmark();
    const int row = m_cur;
    // The re-read must not look like a close and open to the hooks.
    TNotify saved[] = {beforeOpen, afterOpen, beforeClose, afterClose, afterScroll};
    beforeOpen = afterOpen = beforeClose = afterClose = afterScroll = nullptr;
    try {
        close();
        open();
    } catch (...) {
        beforeOpen = saved[0]; afterOpen = saved[1]; beforeClose = saved[2]; afterClose = saved[3]; afterScroll = saved[4];
        throw;
    }
    beforeOpen = saved[0]; afterOpen = saved[1]; beforeClose = saved[2]; afterClose = saved[3]; afterScroll = saved[4];
    const int found = mark.key.isEmpty() ? -1 : findBookmark(mark);
    if (found >= 0)
        scrollTo(found);
    else if (row >= 0 && !isEmpty())
        scrollTo(reachRow(row) ? row : int(m_rows.size()) - 1);
    call(afterRefresh);
}

// Reads the current row anew and leaves the others alone. The resync command, when there is one,
// gets the key values in the order of the key fields. Fields whose names are missing from its
// result keep their values, and a row that is no longer there raises an error.
void TDataSet::refreshRecord()
{
    checkActive();
    if (isEditing())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on a dataset in edit or insert mode"));
    if (m_cur < 0 || m_cur >= int(m_rows.size()))
        return;
    postDetails();
    QVector<QVariant> &values = m_rows[size_t(m_cur)].values;
    if (m_resyncCommand.isEmpty()) {
        resyncRow(values);
    } else {
        const QList<TField *> keys = keyFields();
        if (keys.isEmpty())
            throw EDatabaseError(insufficientKeyMessage());
        QSqlQuery q(db());
        q.setForwardOnly(true);
        if (!q.prepare(m_resyncCommand))
            TConnection::raise(q.lastError(), m_resyncCommand);
        for (int i = 0; i < keys.size(); ++i)
            q.bindValue(i, m_connection->toDbValue(values.value(keys[i]->m_slot)));
        if (!q.exec())
            TConnection::raise(q.lastError(), m_resyncCommand);
        if (!q.next())
            throw EDatabaseError(rowNotLocatedMessage());
        // Named as the list's own columns are (a Czech name whole on Firebird).
        const QVector<TColumnInfo> cols = describeColumns(q);
        for (const auto &f : m_fields) {
            if (!f->isDataField() && f->fieldKind() != TFieldKind::InternalCalc)
                continue;
            const auto named = std::find_if(cols.cbegin(), cols.cend(), [&f](const TColumnInfo &c) {
                return c.name.compare(f->fieldName(), Qt::CaseInsensitive) == 0;
            });
            if (named != cols.cend())
                values[f->m_slot] = readValue(*f, q, int(named - cols.cbegin()));
        }
    }
    // The calculated and lookup fields depend on the values just read, so they are filled again
    // before controls are told.
    computeCalculated(values);
    notifyRecord();
}

// ---- navigation ---------------------------------------------------------

void TDataSet::scrollTo(int row)
{
    // The hook runs before the row changes, so an exception from it stops the move.
    call(beforeScroll);
    m_cur = row;
    notifyRecord();
    call(afterScroll);
}

void TDataSet::first()
{
    checkActive();
    checkBrowseMode();
    if (reachRow(0))
        scrollTo(0);
    // Set after the move, so that bof holds even when the first row was current already.
    m_bof = true;
    m_eof = m_rows.empty();
}

void TDataSet::last()
{
    checkActive();
    checkBrowseMode();
    fetchAll();
    if (!m_rows.empty())
        scrollTo(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.empty();
}

// Moves by a number of rows and returns how far it really went. With 10 rows and the current index
// 8, moveBy(5) aims at 13, stops at 9, sets eof and returns 1. On the last row next() does not
// scroll but sets eof, which is what ends a loop over the rows.
int TDataSet::moveBy(int distance)
{
    checkActive();
    checkBrowseMode();
    if (!reachRow(0)) {
        m_eof = m_bof = true;
        return 0;
    }
    const int target = m_cur + distance;
    reachRow(target);
    const int clamped = qBound(0, target, int(m_rows.size()) - 1);
    m_eof = target > clamped;
    m_bof = target < clamped;
    const int start = m_cur;
    if (clamped != m_cur)
        scrollTo(clamped);
    return clamped - start;
}

void TDataSet::next() { moveBy(1); }
void TDataSet::prior() { moveBy(-1); }

// Record numbers start at 1, so number 1 is index 0. A number outside the rows leaves the current
// row where it is.
void TDataSet::setRecNo(int recNo)
{
    checkActive();
    checkBrowseMode();
    if (recNo >= 1 && reachRow(recNo - 1) && recNo - 1 != m_cur)
        scrollTo(recNo - 1);
    m_eof = m_bof = false;
}

QVariantList TDataSet::keyValuesOf(const QVector<QVariant> &values) const
{
    QVariantList key;
    for (TField *f : keyFields())
        key << values.value(f->m_slot);
    return key;
}

TBookmark TDataSet::getBookmark() const
{
    // A row being inserted has no place among the rows yet, so it gives a null bookmark, as does a
    // data set without a current row.
    if (m_cur < 0 || m_cur >= int(m_rows.size()) || m_state == TDataSetState::Insert)
        return {};
    const Row &row = m_rows[size_t(m_cur)];
    return {row.id, keyValuesOf(row.values)};
}

int TDataSet::findBookmark(const TBookmark &b)
{
    // A row of this reading is among the rows read; one of an earlier reading
    // is found by its key.
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == b.id)
            return int(i);
    // Without key values a row of an earlier reading cannot be recognized. With them the search
    // may read the cursor to its end.
    if (b.key.isEmpty())
        return -1;
    return findRow(0, [&](const Row &row) { return keyValuesOf(row.values) == b.key; });
}

bool TDataSet::bookmarkValid(const TBookmark &b) const
{
    if (b.isNull() || !active())
        return false;
    return self()->findBookmark(b) >= 0;
}

void TDataSet::gotoBookmark(const TBookmark &b)
{
    checkActive();
    checkBrowseMode();
    const int found = b.isNull() ? -1 : findBookmark(b);
    if (found < 0)
        throw EDatabaseError(QStringLiteral("Záznam nebyl nalezen."));
    m_eof = m_bof = false;
    scrollTo(found);
}

// Compares a stored value with a wanted one, by the first rule that fits. Null equals just null.
// If one side is text, both are compared as text, except a stored date, for which the text is read
// as a date. Dates are normalized, and numbers are compared as doubles, so the integer 5 equals
// 5.0. With both options "br" finds "Brno"; the options matter for text alone.
static bool matches(const QVariant &have, const QVariant &want, TLocateOptions options)
{
    if (have.isNull() || want.isNull())
        return have.isNull() && want.isNull();
    const bool ci = options & int(TLocateOption::CaseInsensitive);
    const bool partial = options & int(TLocateOption::PartialKey);
    if (have.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString) {
        if (have.typeId() == QMetaType::QDateTime && want.typeId() == QMetaType::QString)
            return have.toDateTime() == TConnection::parseDateTimeText(want.toString());
        const QString h = have.toString(), w = want.toString();
        const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return partial ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    }
    if (have.typeId() == QMetaType::QDateTime || want.typeId() == QMetaType::QDateTime)
        return TField::normalize(TFieldType::DateTime, have) == TField::normalize(TFieldType::DateTime, want);
    bool ok1 = false, ok2 = false;
    const double a = have.toDouble(&ok1), b = want.toDouble(&ok2);
    if (ok1 && ok2)
        return a == b;
    return have == want;
}

// Finds the first row matching the key values and makes it current; otherwise the current row
// stays. For several fields, such as "ID;Year", the values come as a list in the same order, and a
// missing one counts as null. A concealed field is compared as null, so a search does not give its
// value away.
bool TDataSet::locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options)
{
    checkActive();
    checkBrowseMode();
    const QList<TField *> fields = fieldsOf(keyFields);
    const QVariantList values = fields.size() > 1 ? keyValues.toList() : QVariantList{keyValues};
    const int r = findRow(0, [&](const Row &row) {
        for (int i = 0; i < fields.size(); ++i)
            if (!matches(concealed(*fields[i]) ? QVariant() : row.values.value(fields[i]->m_slot), values.value(i),
                         options))
                return false;
        return true;
    });
    if (r < 0)
        return false;
    m_eof = m_bof = false;
    if (r != m_cur)
        scrollTo(r);
    return true;
}

// Searches like locate() but moves nothing, posts nothing and sends no scroll signals, so
// computeCalculated() can use it on another data set while rows are being read. One result field
// gives its plain value, several give a list in their order. A closed data set or no match gives
// an empty value.
QVariant TDataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const
{
    if (!active())
        return {};
    const QList<TField *> fields = fieldsOf(keyFields);
    const QList<TField *> results = fieldsOf(resultFields);
    const QVariantList values = fields.size() > 1 ? keyValues.toList() : QVariantList{keyValues};
    const auto valueOf = [this](const Row &row, const TField *field) {
        return concealed(*field) ? QVariant() : row.values.value(field->m_slot);
    };
    const int r = self()->findRow(0, [&](const Row &row) {
        for (int i = 0; i < fields.size(); ++i)
            if (!matches(valueOf(row, fields[i]), values.value(i), 0))
                return false;
        return true;
    });
    if (r < 0)
        return {};
    const Row &row = m_rows[size_t(r)];
    if (results.size() == 1)
        return valueOf(row, results.first());
    QVariantList out;
    for (TField *f : results)
        out << valueOf(row, f);
    return out;
}
