// A data set reading its rows again beside its thread (refreshBeside), and the
// reading thread's side of it (passRows).

#include "TDataSet.h"

#include "TDataSetInserts.h"
#include "TRowArena.h"
#include "TRowFeed.h"

#include <QThread>

#include <algorithm>

namespace {
// The rows the reading thread hands over at one go when many are asked for
// (a count, the last record): the two threads hold no more twice.
constexpr int kFeedBatch = 4096;
} // namespace

void TDataSet::refreshBeside(std::function<QVariant(TDataSet &reader)> beside,
                             std::function<void(const QString &error, const QVariant &besideValue)> done)
{
    checkActive();
    dropFeeds();
    m_feedBeside = std::move(beside);
    m_feedDone = std::move(done);
    startFeed();
}

void TDataSet::reopenBeside(const QString &sql, std::shared_ptr<const TUserSQLGuard> guard,
                            std::shared_ptr<const TRestrictedTables> restricted,
                            std::function<QVariant(TDataSet &reader)> beside,
                            std::function<void(const QString &error, const QVariant &besideValue)> done)
{
    checkActive();
    if (m_commandType != TCommandType::Text)
        throw EDatabaseError(QStringLiteral("Data set is not a statement"));
    dropFeeds();
    m_feedStatement = TPendingStatement{sql, std::move(guard), std::move(restricted)};
    m_feedBeside = std::move(beside);
    m_feedDone = std::move(done);
    startFeed();
}

void TDataSet::openBeside(std::function<QVariant(TDataSet &reader)> beside,
                          std::function<void(const QString &error, const QVariant &besideValue)> done)
{
    if (active())
        throw EDatabaseError(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (!m_connection)
        throw EDatabaseError(QStringLiteral("Missing Connection or ConnectionString"));
    dropFeeds();
    call(beforeOpen);
    m_feedOpening = true;
    m_feedBeside = std::move(beside);
    m_feedDone = std::move(done);
    startFeed();
}

void TDataSet::awaitReadBeside(int ms)
{
    // Rows read and not yet settled wait for an edit to end: nothing to wake for.
    if (m_pendingFeed && !m_feedReady)
        m_pendingFeed->waitFirstRows(ms);
    else if (m_pendingFeed)
        QThread::msleep(ulong(ms));
}

void TDataSet::startFeed()
{
    // An edit under way now is written after the read has begun.
    m_feedTouched = isEditing();
    TRowFeed::Source source;
    source.connection = m_connection;
    source.commandType = m_commandType;
    source.sql = m_feedStatement ? m_feedStatement->sql : m_sql;
    source.tableName = m_tableName;
    // The values the master gives now; a new statement's parameters keep
    // the values of those of the same names.
    takeMasterValues();
    source.parameters = m_params;
    if (m_feedStatement && m_commandType == TCommandType::Text && m_paramCheck)
        source.parameters.parseSQL(m_feedStatement->sql);
    source.paramCheck = m_paramCheck;
    source.guard = m_feedStatement ? m_feedStatement->guard : m_guard;
    source.restricted = m_feedStatement ? m_feedStatement->restricted : m_restricted;
    // As many rows as the current one needs, so that it is found among them.
    const int first = std::max(int(kFetchChunk), m_cur + 1 + int(kFetchChunk));
    // Told by a read that was dropped meanwhile, the data set does not listen.
    const quint64 serial = ++m_feedSerial;
    m_pendingFeed = std::make_unique<TRowFeed>(std::move(source), first, m_feedBeside, this, [this, serial] {
        if (serial != m_feedSerial || !m_pendingFeed)
            return;
        m_feedReady = true;
        if (m_feedOpening)
            adoptOpening();
        else
            settleFeed();
    });
    // What this data set writes or begins to edit meanwhile the new rows would not show.
    m_feedWatch[0] = connect(this, &TDataSet::dataSetChanged, this, [this] { m_feedTouched = true; });
    m_feedWatch[1] = connect(this, &TDataSet::stateChanged, this, [this] {
        if (isEditing())
            m_feedTouched = true;
        else if (m_feedReady)
            settleFeed();
    });
}

void TDataSet::dropFeeds()
{
    for (QMetaObject::Connection &c : m_feedWatch)
        disconnect(c);
    m_feedReady = false;
    m_feedOpening = false;
    m_feedStatement.reset();
    m_pendingFeed.reset();
    m_feed.reset();
}

void TDataSet::settleFeed()
{
    if (!m_feedReady || !m_pendingFeed || isEditing() || controlsDisabled())
        return;
    if (m_feedTouched && m_pendingFeed->error().isEmpty()) {
        // Read again, now that what was written is in the database.
        std::optional<TPendingStatement> statement = std::move(m_feedStatement);
        dropFeeds();
        m_feedStatement = std::move(statement);
        startFeed();
        return;
    }
    adoptFeed();
}

void TDataSet::adoptFeed()
{
    for (QMetaObject::Connection &c : m_feedWatch)
        disconnect(c);
    m_feedReady = false;
    std::unique_ptr<TRowFeed> feed = std::move(m_pendingFeed);
    const auto done = std::exchange(m_feedDone, {});
    m_feedBeside = nullptr;
    const QString error = feed->error();
    // The statement read becomes the data set's once its rows are there.
    std::optional<TPendingStatement> statement = std::exchange(m_feedStatement, std::nullopt);
    if (statement && error.isEmpty()) {
        m_sql = statement->sql;
        m_guard = std::move(statement->guard);
        m_restricted = std::move(statement->restricted);
        if (m_paramCheck)
            m_params.parseSQL(m_sql);
    }
    QStringList columns;
    for (int i = 0; i < m_dataColumns; ++i)
        columns << m_fields[size_t(i)]->fieldName();
    if (error.isEmpty() && feed->columnNames() != columns) {
        // The statement no longer gives the columns it gave (the structure
        // changed meanwhile): it is read again here, as it now stands.
        const QVariant value = feed->besideValue();
        feed.reset();
        try {
            refresh();
        } catch (const TGException &e) {
            if (done)
                done(e.message(), {});
            return;
        }
        if (done)
            done(QString(), value);
        return;
    }
    if (!error.isEmpty()) {
        if (done)
            done(error, {});
        return;
    }
    const QVariant value = feed->besideValue();
    call(beforeRefresh);
    const TBookmark mark = getBookmark();
    const int row = m_cur;
    finishCursor();
    m_rows.clear();
    m_hidden.clear();
    rowArenaOf(*this).clear();
    m_fetchFailed = false;
    m_fetchError.clear();
    m_feed = std::move(feed);
    addFedRows(m_feed->takeFirstRows());
    if (m_feed->atEnd())
        m_feed.reset();
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyDataSet();
    // The current record stays, as after refresh(); another statement (a
    // new order) begins at its first row, as when it opens: the record may
    // stand anywhere among its rows, and every row before it would be read.
    int found = -1;
    if (!statement) {
        try {
            found = mark.key.isEmpty() ? -1 : findBookmark(mark);
            if (found < 0 && row >= 0 && !isEmpty())
                found = reachRow(row) ? row : int(m_rows.size()) - 1;
        } catch (const TGException &) {
            // Rows past the first that cannot be read: the first stays current.
        }
    }
    if (found >= 0)
        scrollTo(found);
    call(afterRefresh);
    if (done)
        done(QString(), value);
}

void TDataSet::adoptOpening()
{
    std::unique_ptr<TRowFeed> feed = std::move(m_pendingFeed);
    const auto done = std::exchange(m_feedDone, {});
    dropFeeds();
    const QString error = feed->error();
    if (!error.isEmpty()) {
        if (done)
            done(error, {});
        return;
    }
    const QVariant value = feed->besideValue();
    const QVector<TColumnInfo> columns = feed->columns();
    try {
        m_workTime = m_sharedWorkTime ? m_sharedWorkTime : std::make_shared<TGuardedWorkTime>();
        m_statements.clear();
        forgetInsertStatements(*this);
        buildFields(columns);
    } catch (const TGException &e) {
        if (done)
            done(e.message(), {});
        return;
    }
    m_dataColumns = int(columns.size());
    m_rows.clear();
    m_hidden.clear();
    rowArenaOf(*this).clear();
    m_writtenKeys.clear();
    m_fetchFailed = false;
    m_fetchError.clear();
    m_state = TDataSetState::Browse;
    m_modified = false;
    m_cur = -1;
    m_feed = std::move(feed);
    m_quietFetch = true;
    addFedRows(m_feed->takeFirstRows());
    m_quietFetch = false;
    if (m_feed->atEnd())
        m_feed.reset();
    m_cur = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    notifyDataSet();
    if (!controlsDisabled())
        emit stateChanged();
    // Told in the event loop: a hook's failure goes to `done`, the data set open as after open().
    try {
        call(afterOpen);
        call(afterScroll);
    } catch (const TGException &e) {
        if (done)
            done(e.message(), {});
        return;
    }
    if (done)
        done(QString(), value);
}

int TDataSet::addFedRows(std::vector<QVector<QVariant>> &&rows)
{
    const int nAll = fieldCount();
    TRowArena &arena = rowArenaOf(*this);
    int added = 0;
    for (QVector<QVariant> &values : rows) {
        values.resize(m_dataColumns);
        const auto valueOf = [&](int i) {
            return TField::normalize(m_fields[size_t(i)]->dataType(), std::move(values[i]));
        };
        Row row;
        row.values = arena.readRow(nAll, m_dataColumns, valueOf);
        if (addReadRow(std::move(row)))
            ++added;
    }
    if (m_feed)
        for (const QString &notice : m_feed->takeNotices())
            emit unreadableValue(notice);
    return added;
}

int TDataSet::fetchFedRows(int visible)
{
    m_fetching = true;
    int added = 0;
    try {
        while (added < visible && m_feed) {
            added += addFedRows(m_feed->read(std::min(visible - added, kFeedBatch)));
            if (m_feed->atEnd())
                m_feed.reset();
        }
    } catch (const TGException &e) {
        // A row that could not be read is not skipped: every later read says so.
        m_feed.reset();
        m_fetchFailed = true;
        m_fetchError = e.message();
        m_fetching = false;
        if (added > 0 && !m_quietFetch)
            notifyFetched();
        throw;
    }
    m_fetching = false;
    if (added > 0 && !m_quietFetch)
        notifyFetched();
    return added;
}

int TDataSet::passRows(int rows, const std::function<void(QVector<QVariant> &&)> &take)
{
    checkActive();
    if (int(m_rows.size()) < rows)
        fetchRows(rows - int(m_rows.size()));
    int passed = 0;
    for (Row &row : m_rows) {
        take(QVector<QVariant>(row.values.cbegin(), row.values.cbegin() + m_dataColumns));
        ++passed;
    }
    m_rows.clear();
    m_hidden.clear();
    rowArenaOf(*this).clear();
    m_cur = -1;
    return passed;
}
