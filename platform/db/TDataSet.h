#pragma once
// A data set over QtSql: the rows of a query or a table, a current record, the
// states browse, edit and insert, hooks before and after every operation (in
// the order the operations run), bookmarks, locate and lookup, calculated and
// lookup fields, parameters, and posting and deleting by the primary key of the
// table behind the rows.
//
// Rows are read as they are reached: opening reads the first chunk, and the
// rest come in chunks as navigation, locate or a grid scrolling down reach
// them; the record count and the last record read to the end. A list over a
// million rows opens without reading them all, and memory holds only the rows
// read so far. While rows remain to be read the data set keeps its statement
// open: on SQLite no table can be dropped on that connection meanwhile, so
// work on the structure closes data sets (or reads them to the end) first.
//
// An update writes only the changed columns, and only while the row still
// holds every value read, long texts and blobs included (RowAsRead.h): a row
// another program changed or deleted meanwhile is not overwritten but
// reported. An insert writes every
// field that was assigned, NULL included; a field never assigned takes the
// column's default.

#include "TConnection.h"
#include "TField.h"
#include "TParameters.h"
#include "TRowMemory.h"
#include "TUserSQLGuard.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QVector>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;
struct TColumnInfo;

// A remembered record: valid while that record exists, also across a re-read
// when its table has a primary key.
struct TBookmark {
    quint64 id = 0;
    QVariantList key;
    bool isNull() const { return id == 0 && key.isEmpty(); }
};

enum class TLocateOption { CaseInsensitive = 1, PartialKey = 2 };
using TLocateOptions = int;

class TDataSet : public QObject {
    Q_OBJECT
public:
    using TNotify = std::function<void(TDataSet &)>;
    using TErrorEvent = std::function<void(TDataSet &, const TGException &, TDataAction &)>;
    enum class TCommandType { Text, Table };

    explicit TDataSet(TConnection *connection = nullptr, QObject *parent = nullptr);
    ~TDataSet() override;

    // What the rows come from: a statement (query) or a whole table.
    void setConnection(TConnection *c);
    TConnection *connection() const { return m_connection; }
    void setSQL(const QString &sql);
    QString sql() const { return m_sql; }
    QStringList sqlLines() const { return m_sql.split(QLatin1Char('\n')); }
    void setSQLLines(const QStringList &lines) { setSQL(lines.join(QLatin1Char('\n'))); }
    void setTableName(const QString &table);
    QString tableName() const { return m_tableName; }
    TCommandType commandType() const { return m_commandType; }
    QString commandText() const { return m_commandType == TCommandType::Table ? m_tableName : m_sql; }
    TParameters &parameters() { return m_params; }
    const TParameters &parameters() const { return m_params; }
    // A statement that holds SQL a user wrote runs under the guard (see
    // TUserSQLGuard.h): its failures say the guard's text, and on SQLite it
    // reads no table its own statement does not. The guard is given after the
    // statement: a new statement or table has none.
    void setUserSQLGuard(std::shared_ptr<const TUserSQLGuard> guard) { m_guard = std::move(guard); }
    const std::shared_ptr<const TUserSQLGuard> &userSQLGuard() const { return m_guard; }
    // A guarded statement that reads the other data set's rows again (its
    // count) spends, from its open on, the time the other's statement has
    // left: one user action on a guarded list works the time limit in all.
    void shareWorkTimeOf(const TDataSet &other) { m_sharedWorkTime = other.m_workTime; }
    // A new user action on the open statement (an export walking it to its
    // end) works the time limit of its own from here on, with the counts
    // that share its time from now: what the list's own reading spent is
    // not taken from it.
    void startNewWorkTime() { m_workTime = std::make_shared<TGuardedWorkTime>(); }
    // The tables of which the data set's reader may see only some rows (a
    // matter of who reads, not of the statement: a new statement keeps
    // them). On SQLite the statement then runs on the connection's
    // restrictedReadingConnection, reading each of those tables through a
    // copy of the rows inside its restriction, and one that reads such a
    // table past the copy is refused with restrictedTableReadMessage
    // (RestrictedTableCopies.h); rows are still posted through the data
    // set's own connection. On other databases the statement runs as the
    // tables' readThrough rewrites it, each reference to a restricted table
    // read through its restriction.
    void setRestrictedTables(std::shared_ptr<const TRestrictedTables> tables);
    const std::shared_ptr<const TRestrictedTables> &restrictedTables() const { return m_restricted; }
    // Whether ":name" in the text makes parameters (on by default).
    void setParamCheck(bool on) { m_paramCheck = on; }
    // The table posts and deletes go to; by default the table behind the first
    // column that has one.
    QString updateTableName() const { return m_updateTable; }
    void setUpdateTableName(const QString &t) { m_updateTableOverride = t; }
    // A detail query: its parameters take the values of the master's fields of
    // the same names, and it is read again whenever the master moves. Before
    // the master moves, re-reads, filters, inserts, deletes, drops a new row or
    // closes, a pending edit of the detail is posted; when that fails the
    // master's operation stops with the detail's error.
    void setMasterDataSet(TDataSet *master);
    TDataSet *masterDataSet() const { return m_master; }
    bool isDetailQuery() const { return m_master != nullptr; }
    // A read-only data set neither enters nor posts an edit, inserts nor deletes.
    void setReadOnly(bool r) { m_readOnly = r; }
    bool readOnly() const { return m_readOnly; }
    // The statement that re-reads one row of a joined query: its "?" take the
    // key values of the row, in key order.
    void setResyncCommand(const QString &sql) { m_resyncCommand = sql; }
    QString resyncCommand() const { return m_resyncCommand; }
    // Re-reads the current row from the database (by the resync command when
    // there is one, else the update table's columns by key).
    void refreshRecord();
    bool canModify() const;

    void open();
    void close();
    // The fields of a closed query as opening would make them, from the
    // statement prepared but not run (a statement whose rows the database
    // must sort or scan first costs nothing here). False where the driver
    // tells the columns only once the statement runs, or where it gives none:
    // the fields are then as they were. Raises the database's error for a
    // statement it refuses.
    bool describeFields();
    bool active() const { return m_state != TDataSetState::Inactive; }
    void setActive(bool a) { a ? open() : close(); }
    // Runs the statement without rows (for commands written as queries).
    int execSQL();
    // Reads the rows again; the current record stays when it still exists.
    void refresh();
    void requery() { refresh(); }
    // Reads the rows again beside this thread (see TRowFeed.h): the statement
    // runs anew in a thread of its own while the data set keeps its rows and
    // stays usable. Once the first rows are read they take the place of the
    // old ones, as after refresh() (the current record stays when it still
    // exists), and the rest are read from that thread as they are reached.
    // `beside` runs there too, on a data set of the thread over the same
    // statement. `done` is told, in this thread, the error of a read that
    // failed (the old rows then stay) or the value of `beside`. The new rows
    // wait while the data set is in an edit or its controls are disabled (a
    // walk over its rows); a read begun before an edit or a delete of the
    // data set begins again afterwards, so that it shows what was written.
    // A close, a refresh or another such read drops the one under way.
    void refreshBeside(std::function<QVariant(TDataSet &reader)> beside,
                       std::function<void(const QString &error, const QVariant &besideValue)> done);
    bool refreshingBeside() const { return m_pendingFeed != nullptr; }
    // The same for another statement of the same columns (an order or a
    // filter chosen anew): the data set takes the statement, with its guard
    // and restricted tables, only with its rows; until then, and when the
    // read fails or is given up, it keeps its own and shows its rows.
    void reopenBeside(const QString &sql, std::shared_ptr<const TUserSQLGuard> guard,
                      std::shared_ptr<const TRestrictedTables> restricted,
                      std::function<QVariant(TDataSet &reader)> beside,
                      std::function<void(const QString &error, const QVariant &besideValue)> done);
    // Opens the closed data set the same way: its statement (with the values
    // its parameters and master give it now) runs in a thread of its own and
    // the data set opens once the first rows are read, as open() leaves it,
    // the rest read from that thread as they are reached. Meanwhile it stays
    // closed; `done` is told the error of a read that failed (the data set
    // then stays closed) or the value of `beside`.
    void openBeside(std::function<QVariant(TDataSet &reader)> beside,
                    std::function<void(const QString &error, const QVariant &besideValue)> done);
    // Gives up the read under way (its statement is interrupted); its `done`
    // is not told.
    void dropReadBeside() { dropFeeds(); }
    // Waits at most `ms` for the read under way to have its first rows, which
    // the event loop then gives the data set: a waiting window thread wakes
    // as soon as they are there, not at its next look.
    void awaitReadBeside(int ms);
    // Reads rows until `rows` are held (fewer at the end), hands the values of
    // each (the statement's columns, in order) to `take`, and keeps none: how
    // a reading thread passes rows on.
    int passRows(int rows, const std::function<void(QVector<QVariant> &&)> &take);

    TDataSetState state() const { return m_state; }
    bool isEditing() const { return m_state == TDataSetState::Edit || m_state == TDataSetState::Insert; }
    bool modified() const { return m_modified; }

    // Fields, in order: data fields as the statement gives them, then those added.
    int fieldCount() const { return int(m_fields.size()); }
    TField *field(int i) const { return m_fields.at(size_t(i)).get(); }
    TField *findField(const QString &name) const;
    TField &fieldByName(const QString &name) const;
    // Fields of its own that survive opening and closing.
    TField &addField(const QString &name, TFieldType type, TFieldKind kind = TFieldKind::Data, int size = 0);
    TField &addCalculatedField(const QString &name, TFieldType type, int size = 0);
    TField &addLookupField(const QString &name, TFieldType type, const QString &keyFields, TDataSet *lookupDataSet,
                           const QString &lookupKeyFields, const QString &lookupResultField);
    void removeField(const QString &name);

    // Navigation.
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const;
    // All visible records: reads the rows to the end.
    int recordCount() const;
    int recNo() const { return m_cur + 1; }
    void setRecNo(int recNo);

    // Editing.
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    // Posts a changed record, cancels an unchanged one.
    void checkBrowseMode();

    TBookmark getBookmark() const;
    bool bookmarkValid(const TBookmark &b) const;
    void gotoBookmark(const TBookmark &b);
    void freeBookmark(TBookmark &b) { b = {}; }

    // Moves to the first record whose key fields ("A;B") hold the values.
    bool locate(const QString &keyFields, const QVariant &keyValues, TLocateOptions options = 0);
    // The result fields of the first matching record, without moving.
    QVariant lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields) const;

    // Only the rows the filter expression (and the filter-record hook) accept
    // are visible while filtering is on. A posted row stays visible until the
    // filter is applied again.
    void setFilter(const QString &expression);
    QString filter() const { return m_filterText; }
    void setFiltered(bool on);
    bool filtered() const { return m_filtered; }
    std::function<bool(TDataSet &)> onFilterRecord;

    // Fields whose values are kept from code that reads the data set on a
    // user's behalf (a report's script): to it they read as NULL, and locate,
    // lookup and the filter expression see them as NULL too, so that no
    // question about the rows answers from them. Names compare without
    // regard to case; an empty set conceals nothing. The script bindings show
    // such fields as NULL (ScriptDataLibrary).
    void setConcealedFields(const QSet<QString> &fieldNames);
    const QSet<QString> &concealedFields() const { return m_concealed; }
    bool concealed(const TField &field) const
    {
        return !m_concealed.isEmpty() && m_concealed.contains(field.fieldName().toUpper());
    }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // Reading rows. Whether rows remain to be read; reading at least `rows`
    // more visible ones (fewer at the end; returns how many); all of them; and
    // the visible rows read so far, which is what a grid shows. A row that
    // cannot be read raises its error, again at every attempt to read past it.
    static constexpr int kFetchChunk = 256;
    bool canFetchMore() const { return m_cursor != nullptr || m_feed != nullptr || m_fetchFailed; }
    int fetchMore(int rows = kFetchChunk);
    void fetchAll();
    int fetchedCount() const { return int(m_rows.size()); }

    // Values of any record read so far, for grids.
    QVariant valueAt(int row, const TField *field) const;
    // The display text of any record (display hooks see that record).
    QString displayTextAt(int row, const TField *field) const;
    // Runs the work with the fields showing the record of index `row` (one
    // read so far) without moving to it: what painting that row in a grid
    // asks of the fields. The fields cannot be changed meanwhile.
    void viewRecord(int row, const std::function<void()> &work) const;
    int currentRow() const { return m_cur; }

    // Hooks, called in the order the operation runs. A hook that throws
    // EAbort stops the operation silently; another exception stops it too and
    // passes on.
    TNotify beforeOpen, afterOpen, beforeClose, afterClose;
    TNotify beforeInsert, afterInsert, beforeEdit, afterEdit;
    TNotify beforePost, afterPost, beforeCancel, afterCancel;
    TNotify beforeDelete, afterDelete, beforeScroll, afterScroll;
    TNotify beforeRefresh, afterRefresh;
    TNotify onNewRecord, onCalcFields;
    TErrorEvent onPostError, onDeleteError;

    // Called by TConnection before the Qt connection of an opening closes: the
    // statements prepared on it go, and are prepared again on their next use.
    void releaseStatements(quint64 opening);

    // Used by TField.
    QVariant fieldValue(const TField *f) const;
    QVariant fieldOldValue(const TField *f) const;
    void setFieldValue(TField *f, const QVariant &v);

signals:
    void stateChanged();
    // The current record moved or was re-read.
    void recordChanged();
    // Rows were added, removed or re-read: grids reload.
    void dataSetChanged();
    // More rows were read and added after the last one: grids add them.
    void rowsFetched();
    void fieldChanged(TField *field);
    // A stored value of a row read could not be read (a date in no form
    // SQLite's date functions read): the row is read with the field empty.
    // The notice names the table, the row's key and the column.
    void unreadableValue(const QString &notice);

private:
    friend class TConnection;
    // The connection is going: the rows go with it, without hooks (their owners
    // may be gone already), and the data set is left closed and unconnected.
    void dropConnection();
    // The calling thread's transaction ends: a Firebird statement opened in it
    // ends with it, so its rows are read first.
    void transactionEnding();
    // Reads the rows left unread, so that the statement ends; answers whether
    // there were any (a failure to read them stays with the data set).
    bool readRowsLeftUnread();
    void closeDataSet(bool hooks);

    struct Row {
        QVector<QVariant> values;
        quint64 id = 0;
        double ordinal = 0; // place among all rows, filtered out or not
    };
    void applyFilter();
    bool acceptRow(Row &row);
    // A row just read joins the rows, shown or filtered out; whether it is shown.
    bool addReadRow(Row &&row);

    // The const questions (count, lookup, bookmarks) read rows as they need
    // them; that changes nothing a caller can see.
    TDataSet *self() const { return const_cast<TDataSet *>(this); }
    // Reads rows until `visible` more are visible or none remain; returns how
    // many became visible.
    int fetchRows(int visible);
    // The same from the thread that reads the rows again (refreshBeside).
    int fetchFedRows(int visible);
    // Rows handed over by that thread become rows of the data set; how many are visible.
    int addFedRows(std::vector<QVector<QVariant>> &&rows);
    // The new rows of refreshBeside take the place of the old, now or once
    // the data set is free for them.
    void settleFeed();
    void adoptFeed();
    // The rows of openBeside read: the data set opens with them.
    void adoptOpening();
    void dropFeeds();
    // Starts the read of refreshBeside or reopenBeside: of the statement the
    // data set takes with the rows, where one is pending, else of its own.
    void startFeed();
    // Makes the row of index `row` read when it exists; whether it does.
    bool reachRow(int row);
    void finishCursor();
    // The key of a row as one text, and the keys of rows this data set wrote
    // while rows remain to be read: SQLite may hand such a row over again.
    QString keyText(const QVector<QVariant> &values) const;
    void tellUnreadableValue(const TField &field, const QVector<QVariant> &values, const QString &message);
    void rememberWritten(const QVector<QVariant> &values);
    // The first row from `from` on for which `match` holds, reading rows as
    // needed; -1 when none.
    int findRow(int from, const std::function<bool(const Row &)> &match);
    // The row of a bookmark, reading rows as needed; -1 when none.
    int findBookmark(const TBookmark &b);
    // Posts (or cancels unchanged) pending edits of the detail data sets.
    void postDetails();

    void call(const TNotify &hook) { if (hook) hook(*this); }
    void checkActive() const;
    void setState(TDataSetState s);
    void scrollTo(int row);
    void notifyRecord();
    void notifyDataSet();
    void notifyFetched();
    void buildFields(const QVector<TColumnInfo> &cols);
    // The value of a column of the query's row, in the field's form (see
    // TField::fromServer; a Firebird number with decimal places exact).
    QVariant readValue(const TField &f, const QSqlQuery &q, int column) const;
    void assignSlots();
    void computeCalculated(QVector<QVariant> &values);
    const QVector<QVariant> *activeValues() const;
    QVariantList keyValuesOf(const QVector<QVariant> &values) const;
    QList<TField *> fieldsOf(const QString &names) const;
    QString prepareSelect(QStringList *names) const;
    // The statement a read runs: prepareSelect's, read under the restrictions.
    QString readingStatement(QStringList *names) const;
    // Prepares the statement of the data set (under the guard's limit when
    // there is one); raises the failure as the guard says.
    void prepareQuery(QSqlQuery &q, const QSqlDatabase &database, const QString &text);
    // Raises a failure of the database: the guard's text when there is one.
    [[noreturn]] void raise(const QSqlError &error, const QString &text) const;
    // What a failure of the guarded statement says: that it was interrupted,
    // that the connection is gone, or the guard's text.
    QString guardedFailureMessage(bool interrupted) const;
    // Whether its statements work under a bound: a guard's, or the thread's
    // (TStatementStop); what an interrupted one says.
    bool bounded() const;
    QString interruptedMessage() const;
    void bindParameters(QSqlQuery &q, const QStringList &names) const;
    void doInsertAppend(bool append);
    void settleAfterRemoval();
    void writeInsert();
    void writeUpdate();
    // The condition that a key column holds the value read (RowAsRead.h).
    QString keyCondition(const TField &f, const QVariant &value, QVariantList &values) const;
    void writeDelete();
    void resyncRow(QVector<QVariant> &values);
    void checkRequired() const;
    QList<TField *> updatableFields() const;
    QList<TField *> keyFields() const;
    QString quoteName(const QString &name) const;
    // The calling thread's connection, asked for again only when it may have changed.
    const QSqlDatabase &db();
    // Whether the statement runs under row restrictions on SQLite.
    bool readsRestricted() const;
    // The Qt connection a new statement of the data set runs on: db(), or
    // the restricted-reading one's; and the one the open statement runs on.
    QSqlDatabase statementDb();
    QSqlDatabase cursorDb();
    // A statement of the data set's own, prepared once while the data set is
    // open (SQLite; on Firebird a statement commits only when it is freed, so
    // each run gets a new one). The query is finished after each use.
    std::shared_ptr<QSqlQuery> statement(const QString &sql);
    int runStatement(const QString &sql, const QVariantList &values);

    void masterChanged();
    void takeMasterValues();

    TConnection *m_connection = nullptr;
    QSqlDatabase m_db;
    QHash<QString, std::shared_ptr<QSqlQuery>> m_statements;
    std::atomic<quint64> m_opening{0}; // of the connection m_db and m_statements belong to
    quint64 m_dbStamp = 0;             // the connection's state when m_db was last asked for
    QThread *m_dbThread = nullptr;     // the thread that asked
    QPointer<TDataSet> m_master;
    QList<QPointer<TDataSet>> m_details;
    QMetaObject::Connection m_masterLinks[2];
    QString m_sql, m_tableName, m_updateTable, m_updateTableOverride, m_resyncCommand;
    TCommandType m_commandType = TCommandType::Text;
    TParameters m_params;
    std::shared_ptr<const TUserSQLGuard> m_guard;
    std::shared_ptr<const TRestrictedTables> m_restricted;
    // The restricted-reading connection the data set is known to (for the
    // release of its statements), its Qt connection and that one's opening.
    TConnection *m_readingConnection = nullptr;
    QSqlDatabase m_readingDb;
    std::atomic<quint64> m_readingOpening{0};
    // The time the guarded statement may still work, from its open on (its
    // own, or another data set's it shares).
    std::shared_ptr<TGuardedWorkTime> m_workTime = std::make_shared<TGuardedWorkTime>();
    std::shared_ptr<TGuardedWorkTime> m_sharedWorkTime;
    bool m_paramCheck = true;
    bool m_readOnly = false;
    std::vector<std::unique_ptr<TField>> m_fields;
    // Rows in a deque: adding one never moves the others to fresh memory.
    using Rows = std::deque<Row, TRowAllocator<Row>>;
    Rows m_rows;
    Rows m_hidden; // rows the filter hides
    std::unique_ptr<QSqlQuery> m_cursor; // the rest of the rows; none once all are read
    // On SQLite, the cursor's statement read directly after its first row.
    std::unique_ptr<class TSQLiteRows> m_sqliteRows;
    // refreshBeside: the read under way (and what to tell when it ends), and
    // the one whose rows the data set shows, until they end.
    std::unique_ptr<class TRowFeed> m_pendingFeed, m_feed;
    std::function<QVariant(TDataSet &)> m_feedBeside;
    std::function<void(const QString &, const QVariant &)> m_feedDone;
    struct TPendingStatement {
        QString sql;
        std::shared_ptr<const TUserSQLGuard> guard;
        std::shared_ptr<const TRestrictedTables> restricted;
    };
    std::optional<TPendingStatement> m_feedStatement; // of reopenBeside
    bool m_feedOpening = false;                       // of openBeside
    bool m_feedReady = false;
    bool m_feedTouched = false; // the data set wrote or edited since the read began
    quint64 m_feedSerial = 0;   // of the read under way
    QMetaObject::Connection m_feedWatch[2];
    int m_dataColumns = 0;
    bool m_fetching = false;
    bool m_quietFetch = false;
    bool m_cursorInTransaction = false;
    bool m_fetchFailed = false;
    QString m_fetchError;
    QSet<QString> m_writtenKeys;
    QString m_filterText;
    bool m_filtered = false;
    QSet<QString> m_concealed; // upper case
    std::unique_ptr<class TFilterExpression> m_filter;
    int m_cur = -1;
    bool m_eof = true, m_bof = true;
    QVector<QVariant> m_buffer, m_old;
    QVector<bool> m_assigned; // fields given a value in the edit buffer
    QVector<QVariant> *m_calcRow = nullptr;
    mutable const QVector<QVariant> *m_viewRow = nullptr; // a record shown without moving to it
    TDataSetState m_state = TDataSetState::Inactive;
    TDataSetState m_calcSavedState = TDataSetState::Inactive;
    bool m_modified = false;
    int m_disableCount = 0;
    bool m_pendingNotify = false;
    quint64 m_nextId = 1;
};
