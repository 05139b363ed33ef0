#include "TConnection.h"

#include "DatabaseCollation.h"
#include "DatabaseErrors.h"
#include "FirebirdExactNumbers.h"
#include "LockWait.h"

#include "TCommand.h"
#include "TDataSet.h"
#include "OpenDatabaseFiles.h"
#include "SQLiteFileState.h"
#include "TDateTime.h"
#include "TerminationSignal.h"
#include "TUserSQLGuard.h"
#include "UpdateConflicts.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>
#include <exception>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// A statement run while the thread's statements are bounded (a script's
// run, TStatementStop) works under the bound; one it interrupted says so.
class BoundedWork {
public:
    explicit BoundedWork(const QSqlDatabase &database)
    {
        TStatementStop::refuseWhenStopped();
        if (TStatementStop::current())
            m_work.emplace(database, m_time);
    }
    [[noreturn]] void raise(const QSqlError &error, const QString &sql)
    {
        if (m_work && m_work->interrupted())
            throw EDatabaseError(boundedStatementInterruptedMessage());
        TConnection::raise(error, sql);
    }

private:
    TGuardedWorkTime m_time;
    std::optional<TGuardedWork> m_work;
};

// A number of the thread's own that no later thread gets again.
quint64 currentThreadNumber()
{
    static std::atomic<quint64> counter{0};
    thread_local const quint64 number = ++counter;
    return number;
}

std::atomic<quint64> g_openings{0};

// Set when the thread's registry is gone (at the thread's end, and at the
// program's end before static objects are destroyed).
thread_local bool t_registryGone = false;

// Puts a user of the connection on its list once, or takes it off.
template <typename T>
void enlist(std::mutex &mutex, QList<T *> &list, T *item, bool on)
{
    std::lock_guard lock(mutex);
    if (!on)
        list.removeOne(item);
    else if (!list.contains(item))
        list.append(item);
}

} // namespace

// A thread's Qt connection: its name, the generation of the connection it was
// opened in (a close from any thread starts a new one), and the number of the opening.
struct TConnection::ThreadLink {
    QString name;
    quint64 generation = 0;
    quint64 opening = 0;
    quint64 transactions = 0; // begun or ended on it
    QString sqliteFile;       // the database file it holds open (SQLite)
};

struct TConnection::Shared {
    std::mutex mutex; // guards everything below
    TConnectionString connectionString;
    const QString baseName = QStringLiteral("kvorix-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    quint64 generation = 0;
    QHash<quint64, ThreadLink> links; // by thread number
    // The threads with a transaction open, and the work waiting for its end.
    QHash<quint64, QList<std::function<void()>>> transactionEnd;
    QHash<QString, QStringList> tableInfo;
    QList<TDataSet *> dataSets;
    QList<TCommand *> commands;
    // The connection of reads under row restrictions, once asked for.
    std::unique_ptr<TConnection> restrictedReading;
    // Changes with every link opened or closed, generation begun and
    // transaction begun or ended (TConnection::stateStamp()).
    std::atomic<quint64> stamp{0};
    void changed() { stamp.fetch_add(1, std::memory_order_acq_rel); }
};

// The Qt connections a thread opened: it closes them when it ends, and those of
// connection objects that are gone whenever it opens another.
struct TConnection::ThreadRegistry {
    struct Entry {
        std::weak_ptr<Shared> owner;
        ThreadLink link;
    };
    std::vector<Entry> entries;

    ThreadRegistry()
    {
        // A QThread's waiter goes on as soon as the thread has finished, and
        // thread-local objects go only after that, while the waiter may already
        // remove the database or end the program: the connections close
        // before, when the thread finishes. (Other threads end whole before
        // their join returns; they close them on their way out.)
        if (QThread *thread = QThread::currentThread())
            QObject::connect(thread, &QThread::finished, thread, [] {
                if (ThreadRegistry *registry = threadRegistry())
                    registry->closeAll();
            }, Qt::DirectConnection);
    }
    ~ThreadRegistry()
    {
        closeAll();
        t_registryGone = true;
    }
    void closeAll()
    {
        for (const Entry &e : std::exchange(entries, {}))
            close(e);
    }
    void add(const std::shared_ptr<Shared> &owner, const ThreadLink &link)
    {
        std::erase_if(entries, [](const Entry &e) {
            if (!e.owner.expired())
                return false;
            close(e);
            return true;
        });
        entries.push_back({owner, link});
    }
    void forget(quint64 opening)
    {
        std::erase_if(entries, [opening](const Entry &e) { return e.link.opening == opening; });
    }
    static void close(const Entry &e)
    {
        const std::shared_ptr<Shared> shared = e.owner.lock();
        if (shared) {
            std::lock_guard lock(shared->mutex);
            auto it = shared->links.find(currentThreadNumber());
            if (it != shared->links.end() && it->opening == e.link.opening) {
                shared->links.erase(it);
                shared->transactionEnd.remove(currentThreadNumber());
                shared->changed();
            }
        }
        dropThreadConnection(shared.get(), e.link);
    }
};

TConnection::ThreadRegistry *TConnection::threadRegistry()
{
    if (t_registryGone)
        return nullptr;
    thread_local ThreadRegistry registry;
    return &registry;
}

TConnection::TConnection() : m_shared(std::make_shared<Shared>()) {}

TConnection::TConnection(const QString &connectionString) : TConnection()
{
    setConnectionString(connectionString);
}

TConnection::~TConnection()
{
    // Data sets and commands that outlive the connection must not reach back to it.
    for (TDataSet *ds : dataSets())
        if (ds->connection() == this)
            ds->dropConnection();
    QList<TCommand *> commands;
    {
        std::lock_guard lock(m_shared->mutex);
        commands = m_shared->commands;
    }
    for (TCommand *c : std::as_const(commands))
        c->dropConnection();
    restart(nullptr);
}

QList<TDataSet *> TConnection::dataSets() const
{
    // Another thread's data sets are that thread's to close.
    QList<TDataSet *> own;
    std::lock_guard lock(m_shared->mutex);
    for (TDataSet *ds : std::as_const(m_shared->dataSets))
        if (ds->thread() == QThread::currentThread())
            own << ds;
    return own;
}

void TConnection::attachDataSet(TDataSet *dataSet) { enlist(m_shared->mutex, m_shared->dataSets, dataSet, true); }
void TConnection::detachDataSet(TDataSet *dataSet) { enlist(m_shared->mutex, m_shared->dataSets, dataSet, false); }
void TConnection::attachCommand(TCommand *command) { enlist(m_shared->mutex, m_shared->commands, command, true); }
void TConnection::detachCommand(TCommand *command) { enlist(m_shared->mutex, m_shared->commands, command, false); }

TConnectionString TConnection::parsedConnectionString() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->connectionString;
}

void TConnection::setConnectionString(const QString &text)
{
    restart(&text);
}

void TConnection::close()
{
    restart(nullptr);
}

void TConnection::beginNewReadOnlySnapshot()
{
    if (!readOnly() || !isFirebird() || !connected())
        return;
    for (const TDataSet *dataSet : dataSets())
        if (dataSet->active())
            return;
    close();
}

void TConnection::restart(const QString *connectionString)
{
    rollBackForClose();
    std::optional<ThreadLink> own;
    TConnection *reading = nullptr;
    {
        // One step for the others: a thread that opens after it sees the new text and generation together.
        std::lock_guard lock(m_shared->mutex);
        ++m_shared->generation;
        m_shared->changed();
        m_shared->tableInfo.clear();
        if (connectionString) {
            m_shared->connectionString = TConnectionString(*connectionString);
            const QString driver = m_shared->connectionString.driverName();
            m_kind = driver == QLatin1String("QSQLITE")  ? Kind::SQLite
                     : driver == QLatin1String("QIBASE") ? Kind::Firebird
                                                         : Kind::Other;
            m_readOnly = isReadOnlyMode(m_shared->connectionString);
        }
        own = takeThreadLink();
        reading = m_shared->restrictedReading.get();
    }
    closeThreadLink(own);
    if (reading && connectionString)
        reading->setConnectionString(readOnlyConnectionString(*connectionString));
    else if (reading)
        reading->close();
}

TConnection &TConnection::restrictedReadingConnection()
{
    std::lock_guard lock(m_shared->mutex);
    if (!m_shared->restrictedReading)
        m_shared->restrictedReading =
            std::make_unique<TConnection>(readOnlyConnectionString(m_shared->connectionString.toString()));
    return *m_shared->restrictedReading;
}

void TConnection::releaseThreadConnection()
{
    rollBackForClose();
    std::optional<ThreadLink> own;
    {
        std::lock_guard lock(m_shared->mutex);
        own = takeThreadLink();
    }
    closeThreadLink(own);
}

std::optional<TConnection::ThreadLink> TConnection::takeThreadLink()
{
    auto it = m_shared->links.find(currentThreadNumber());
    if (it == m_shared->links.end())
        return std::nullopt;
    ThreadLink link = *it;
    m_shared->links.erase(it);
    m_shared->changed();
    return link;
}

void TConnection::closeThreadLink(const std::optional<ThreadLink> &link)
{
    if (!link)
        return;
    if (ThreadRegistry *registry = threadRegistry())
        registry->forget(link->opening);
    dropThreadConnection(m_shared.get(), *link);
}

void TConnection::dropThreadConnection(Shared *shared, const ThreadLink &link)
{
    // No query outlives its driver: the holders of statements prepared on this
    // opening let go of them before the connection closes.
    if (shared) {
        std::lock_guard lock(shared->mutex);
        for (TDataSet *ds : std::as_const(shared->dataSets))
            ds->releaseStatements(link.opening);
        for (TCommand *c : std::as_const(shared->commands))
            c->releaseStatements(link.opening);
    }
    {
        QSqlDatabase db = QSqlDatabase::database(link.name, false);
        if (db.isValid()) {
            // The transaction a read-only Firebird connection holds ends unsaved.
            if (db.isOpen() && db.driverName() == QLatin1String("QIBASE")
                && db.driver()->hasFeature(QSqlDriver::Transactions))
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(link.name);
    if (!link.sqliteFile.isEmpty()) {
        OpenDatabaseFiles::closed(link.sqliteFile);
        // SQLite removes its log and index when the last connection closes,
        // unless it could not write them (a full disk): empty, they go too.
        if (!OpenDatabaseFiles::isOpen(link.sqliteFile))
            removeCompanionsLeftEmpty(link.sqliteFile);
    }
}

bool TConnection::usableLink(ThreadLink *link, QSqlDatabase *db) const
{
    ThreadLink own;
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->links.constFind(currentThreadNumber());
        if (it == m_shared->links.constEnd())
            return false;
        // A connection of an earlier generation serves to the end of its transaction.
        if (it->generation != m_shared->generation && !m_shared->transactionEnd.contains(currentThreadNumber()))
            return false;
        own = *it;
    }
    QSqlDatabase found = QSqlDatabase::database(own.name, false);
    if (!found.isOpen())
        return false;
    if (link)
        *link = own;
    if (db)
        *db = found;
    return true;
}

void TConnection::configure(QSqlDatabase &db, const TConnectionString &cs)
{
    QString source = cs.value(QStringLiteral("Data Source"));
    const QString catalog = cs.value(QStringLiteral("Initial Catalog"));
    QString user = cs.value(QStringLiteral("User ID"));
    if (user.isEmpty())
        user = cs.value(QStringLiteral("UID"));
    QString password = cs.value(QStringLiteral("Password"));
    if (password.isEmpty())
        password = cs.value(QStringLiteral("PWD"));
    if (db.driverName() == QLatin1String("QSQLITE")) {
        // Writer threads and the main thread write at once: wait for a lock rather than fail.
        const QString busy = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(lockTimeoutMs(cs));
        // A file nobody may write, or one looked at before it is opened for
        // work, is read as one that does not change: SQLite then makes no
        // file beside it, which could not be made or would stay behind.
        if ((isReadOnlyMode(cs) && cs.value(QStringLiteral("Unchanging")) == QLatin1String("1"))
            || sqliteFileUnwritable(source)) {
            db.setDatabaseName(sqliteUnchangingFileUri(source));
            db.setConnectOptions(busy + QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
        } else {
            db.setDatabaseName(source);
            db.setConnectOptions(isReadOnlyMode(cs) ? busy + QStringLiteral(";QSQLITE_OPEN_READONLY") : busy);
        }
    } else if (db.driverName() == QLatin1String("QIBASE")) {
        // "host/port:path", or the server in Data Source and the file in Initial Catalog.
        db.setDatabaseName(catalog.isEmpty() ? source : source + QLatin1Char(':') + catalog);
        db.setUserName(user);
        db.setPassword(password);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    } else {
        QString odbc = QStringLiteral("DRIVER={ODBC Driver 18 for SQL Server};SERVER=%1;DATABASE=%2").arg(source, catalog);
        db.setDatabaseName(odbc);
        db.setUserName(user);
        db.setPassword(password);
    }
}

quint64 TConnection::stateStamp() const
{
    return m_shared->stamp.load(std::memory_order_acquire);
}

QSqlDatabase TConnection::database()
{
    return database(nullptr);
}

QSqlDatabase TConnection::database(quint64 *opening, quint64 *transactions)
{
    ThreadLink link;
    QSqlDatabase db;
    openThreadConnection(&link, &db);
    if (opening)
        *opening = link.opening;
    if (transactions)
        *transactions = link.transactions;
    return db;
}

void TConnection::open()
{
    openThreadConnection(nullptr, nullptr);
}

void TConnection::openThreadConnection(ThreadLink *opened, QSqlDatabase *openedDb)
{
    if (usableLink(opened, openedDb))
        return;
    const quint64 thread = currentThreadNumber();
    std::optional<ThreadLink> old;
    TConnectionString cs;
    ThreadLink link;
    {
        std::lock_guard lock(m_shared->mutex);
        old = takeThreadLink();
        cs = m_shared->connectionString;
        link.generation = m_shared->generation;
        link.name = m_shared->baseName;
    }
    // The thread's connection of an earlier generation, or one closed behind our back.
    closeThreadLink(old);
    const QString driver = cs.driverName();
    if (driver.isEmpty())
        throw EDatabaseError(QStringLiteral("Neznámý druh databáze (Provider): %1").arg(cs.toDisplayString()));
    // Without a file SQLite opens a database of its own that vanishes with the
    // connection, and every write with it.
    if (driver == QLatin1String("QSQLITE") && cs.value(QStringLiteral("Data Source")).trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("V řetězci spojení chybí soubor databáze (Data Source)!\r\n%1")
                                 .arg(cs.toDisplayString()));
    link.opening = ++g_openings;
    link.name += QStringLiteral("-%1-%2").arg(thread).arg(link.opening);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, link.name);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(link.name);
            throw EDatabaseError(QStringLiteral("Ovladač databáze %1 není k dispozici.").arg(driver));
        }
        configure(db, cs);
        // The thread's Firebird transactions wait for a lock at most the time-out.
        if (driver == QLatin1String("QIBASE"))
            setFirebirdLockWait((lockTimeoutMs(cs) + 999) / 1000);
        if (!db.open()) {
            const QSqlError err = db.lastError();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(link.name);
            raise(err);
        }
        // The Firebird client library sets its own handler of SIGTERM at its
        // first attachment: the program's own ends the program as it should.
        if (driver == QLatin1String("QIBASE"))
            reclaimTerminationSignal();
        const bool readOnly = isReadOnlyMode(cs);
        if (driver == QLatin1String("QSQLITE")) {
            link.sqliteFile = cs.value(QStringLiteral("Data Source"));
            OpenDatabaseFiles::opened(link.sqliteFile);
            setSQLiteBusyWait(db, lockTimeoutMs(cs));
            QSqlQuery q(db);
            if (!readOnly)
                q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
            // The cascades of the structure definition act as on the other databases.
            q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
            registerNameCollation(db);
            if (readOnly)
                q.exec(QStringLiteral("PRAGMA query_only=1"));
        } else if (readOnly && !db.transaction()) {
            // Firebird: every statement runs in one transaction that is never
            // committed; closing the connection rolls it back.
            const QSqlError err = db.lastError();
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(link.name);
            raise(err);
        }
        if (openedDb)
            *openedDb = db;
    }
    if (opened)
        *opened = link;
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->links.insert(thread, link);
        m_shared->changed();
    }
    if (ThreadRegistry *registry = threadRegistry())
        registry->add(m_shared, link);
}

bool TConnection::connected() const
{
    return usableLink(nullptr, nullptr);
}

void TConnection::countTransaction(bool begins)
{
    const quint64 thread = currentThreadNumber();
    std::lock_guard lock(m_shared->mutex);
    if (begins)
        m_shared->transactionEnd.insert(thread, {});
    auto it = m_shared->links.find(thread);
    if (it != m_shared->links.end())
        ++it->transactions;
    m_shared->changed();
}

bool TConnection::inTransaction() const
{
    std::lock_guard lock(m_shared->mutex);
    return m_shared->transactionEnd.contains(currentThreadNumber());
}

void TConnection::readRowsOfTransaction()
{
    if (!inTransaction())
        return;
    for (TDataSet *ds : dataSets())
        if (ds->thread() == QThread::currentThread())
            ds->transactionEnding();
}

void TConnection::afterTransaction(std::function<void()> work)
{
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->transactionEnd.find(currentThreadNumber());
        if (it != m_shared->transactionEnd.end()) {
            it->append(std::move(work));
            return;
        }
    }
    work();
}

void TConnection::transactionEnded()
{
    QList<std::function<void()>> waiting;
    {
        std::lock_guard lock(m_shared->mutex);
        waiting = m_shared->transactionEnd.take(currentThreadNumber());
        m_shared->changed();
    }
    // Every piece runs; the first failure is passed on afterwards.
    std::exception_ptr failure;
    for (const std::function<void()> &work : std::as_const(waiting)) {
        try {
            work();
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

bool TConnection::readRowsHeldForWrite(const EDatabaseError &failure)
{
    if (!isSQLite() || inTransaction() || !isDatabaseHeldByAnother(failure.message()))
        return false;
    bool any = false;
    for (TDataSet *ds : dataSets())
        if (ds->thread() == QThread::currentThread())
            any = ds->readRowsLeftUnread() || any;
    return any;
}

void TConnection::rollBackForClose()
{
    if (!inTransaction())
        return;
    readRowsOfTransaction();
    QSqlDatabase db;
    if (usableLink(nullptr, &db))
        db.rollback();
    countTransaction(false);
    try {
        transactionEnded();
    } catch (...) {
        // A failure of that work does not keep the connection open.
    }
}

void TConnection::raise(const QSqlError &error, const QString &context)
{
    // The user gets the system's words for the failures he can cause, and
    // never the statement (the logs write it beside the failure).
    Q_UNUSED(context);
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    if (isUpdateConflict(text))
        throw EUpdateConflict(heldByAnotherMessage(), concurrentTransactionOf(text));
    if (isLockConflict(text))
        throw EDatabaseLocked(heldByAnotherMessage(), concurrentTransactionOf(text));
    const QString message = databaseErrorMessage(text);
    if (message != text)
        throw EDatabaseError(message);
    if (!error.driverText().isEmpty() && !text.contains(error.driverText()))
        text = error.driverText() + QLatin1String(": ") + text;
    throw EDatabaseError(text);
}

// Only data changes have a row count (the Firebird driver warns on others).
static int rowsTouched(const QString &sql, const QSqlQuery &q)
{
    const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    if (verb == QLatin1String("insert") || verb == QLatin1String("update") || verb == QLatin1String("delete")
        || verb == QLatin1String("merge"))
        return q.numRowsAffected();
    return 0;
}

int TConnection::lockTimeoutMs() const
{
    return lockTimeoutMs(parsedConnectionString());
}

int TConnection::lockTimeoutMs(const TConnectionString &cs)
{
    bool ok = false;
    const int ms = cs.value(QStringLiteral("BusyTimeout")).trimmed().toInt(&ok);
    return ok && ms >= 0 ? ms : 10000;
}

bool TConnection::isReadOnlyMode(const TConnectionString &cs)
{
    return cs.value(QStringLiteral("Mode")).trimmed().compare(QLatin1String("Read"), Qt::CaseInsensitive) == 0;
}

bool TConnection::readOnly() const
{
    return m_readOnly.load(std::memory_order_relaxed);
}

void TConnection::checkWritable() const
{
    if (readOnly())
        throw EDatabaseError(readOnlyMessage());
}

QString TConnection::readOnlyMessage()
{
    return QStringLiteral("Spojení k databázi je otevřeno jen pro čtení.");
}

QString TConnection::readOnlyConnectionString(const QString &connectionString)
{
    TConnectionString cs(connectionString);
    cs.setValue(QStringLiteral("Mode"), QStringLiteral("Read"));
    return cs.toString();
}

int TConnection::execute(const QString &sql, const QVariantList &params)
{
    checkWritable();
    return writing([&] {
        QSqlQuery q(database());
        if (!q.prepare(sql))
            raise(q.lastError(), sql);
        for (int i = 0; i < params.size(); ++i)
            q.bindValue(i, toDbValue(params[i]));
        checkFirebirdParameters(q);
        BoundedWork work(database());
        if (!q.exec())
            work.raise(q.lastError(), sql);
        return rowsTouched(sql, q);
    });
}

int TConnection::executeDirect(const QString &sql)
{
    checkWritable();
    return writing([&] { return executeText(sql); });
}

int TConnection::executeText(const QString &sql)
{
    // Run as a whole text, Qt does not look for placeholders in it.
    QSqlQuery q(database());
    BoundedWork work(database());
    const bool ok = q.exec(sql);
    // A table made, changed, described or dropped may have another key (or
    // key column) now: what is known of the tables is read again.
    const QString verb = sql.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
    if (verb == QLatin1String("create") || verb == QLatin1String("alter") || verb == QLatin1String("drop")
        || verb == QLatin1String("comment")) {
        std::lock_guard lock(m_shared->mutex);
        m_shared->tableInfo.clear();
    }
    if (!ok)
        work.raise(q.lastError(), sql);
    return rowsTouched(sql, q);
}

void TConnection::beginTransaction()
{
    checkWritable();
    QSqlDatabase db = database();
    // Begun as a write: a transaction of the window thread waits for no lock
    // of its own accord (Firebird), its writes wait between pulses.
    writing([&] {
        if (isSQLite()) {
            // The write lock is taken at the start, where SQLite waits for
            // another program's write to end. A transaction that read first
            // is refused at its first write at once instead, and for good
            // when the other program wrote after that read.
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
                raise(q.lastError());
        } else if (!db.transaction()) {
            raise(db.lastError());
        }
    });
    countTransaction(true);
}

void TConnection::commit()
{
    QSqlDatabase db = database();
    readRowsOfTransaction();
    // A commit that fails leaves the transaction open: its work waits on.
    if (!db.commit())
        raise(db.lastError());
    countTransaction(false);
    transactionEnded();
}

void TConnection::rollback()
{
    QSqlDatabase db = database();
    readRowsOfTransaction();
    const bool done = db.rollback();
    countTransaction(false);
    transactionEnded();
    if (!done)
        raise(db.lastError());
}

QStringList TConnection::primaryKey(const QString &table)
{
    const QString key = table.toUpper();
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->tableInfo.constFind(key);
        if (it != m_shared->tableInfo.constEnd())
            return *it;
    }
    QSqlIndex index = database().primaryIndex(table);
    QStringList names;
    for (int i = 0; i < index.count(); ++i)
        names << index.fieldName(i);
    std::lock_guard lock(m_shared->mutex);
    m_shared->tableInfo.insert(key, names);
    return names;
}

QStringList TConnection::generatedColumns(const QString &table)
{
    if (!isFirebird())
        return {};
    const QString key = QStringLiteral("gen:") + table.toUpper();
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->tableInfo.constFind(key);
        if (it != m_shared->tableInfo.constEnd())
            return *it;
    }
    QStringList names;
    QSqlQuery q(database());
    q.prepare(QStringLiteral("select trim(rdb$field_name) from rdb$relation_fields "
                             "where rdb$relation_name = ? and rdb$identity_type is not null"));
    q.addBindValue(table);
    if (q.exec())
        while (q.next())
            names << q.value(0).toString();
    std::lock_guard lock(m_shared->mutex);
    m_shared->tableInfo.insert(key, names);
    return names;
}

QStringList TConnection::cachedCatalogue(const QString &name, const std::function<QStringList()> &read)
{
    const QString key = QStringLiteral("catalogue:") + name;
    {
        std::lock_guard lock(m_shared->mutex);
        auto it = m_shared->tableInfo.constFind(key);
        if (it != m_shared->tableInfo.constEnd())
            return *it;
    }
    const QStringList answer = read();
    std::lock_guard lock(m_shared->mutex);
    m_shared->tableInfo.insert(key, answer);
    return answer;
}

int TConnection::exactNumberDigits(const QString &table, const QString &column)
{
    if (!isFirebird())
        return 0;
    const QStringList digits = cachedCatalogue(QStringLiteral("digits:") + table.toUpper(), [&] {
        QStringList answer;
        QSqlQuery q(database());
        q.prepare(QStringLiteral("select trim(rf.rdb$field_name), f.rdb$field_precision from rdb$relation_fields rf "
                                 "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                                 "where rf.rdb$relation_name = ? and f.rdb$field_scale < 0"));
        q.addBindValue(table);
        if (q.exec())
            while (q.next())
                answer << q.value(0).toString() + u'\t' + q.value(1).toString();
        return answer;
    });
    for (const QString &entry : digits)
        if (entry.section(u'\t', 0, 0) == column)
            return entry.section(u'\t', 1, 1).toInt();
    return 0;
}

QStringList TConnection::tableNames()
{
    return database().tables(QSql::Tables);
}

QString TConnection::sqliteDateTimeText(const QDateTime &dt)
{
    char text[23];
    if (sqliteDateTimeAscii(dt, text))
        return QString::fromLatin1(text, 23);
    return toWallClock(dt).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

bool TConnection::sqliteDateTimeAscii(const QDateTime &dt, char (&text)[23])
{
    // The wall clock as the value holds it: an invalid local time (one the zone
    // skips) still has its date and time.
    const QDateTime wall = toWallClock(dt);
    const QDate date = wall.date();
    const QTime time = wall.time();
    if (!wall.isValid() || date.year() < 1 || date.year() > 9999)
        return false;
    // Written by hand: this runs for every date of every row written, and the
    // general formatting of QDateTime is many times slower.
    const auto put = [&text](int at, int value, int digits) {
        for (int k = digits - 1; k >= 0; --k, value /= 10)
            text[at + k] = char('0' + value % 10);
    };
    put(0, date.year(), 4);
    text[4] = '-';
    put(5, date.month(), 2);
    text[7] = '-';
    put(8, date.day(), 2);
    text[10] = ' ';
    put(11, time.hour(), 2);
    text[13] = ':';
    put(14, time.minute(), 2);
    text[16] = ':';
    put(17, time.second(), 2);
    text[19] = '.';
    put(20, time.msec(), 3);
    return true;
}

// Read by hand: this runs for every date of every row read from SQLite, and
// the general parser of QDateTime is many times slower.
// The value of a digit; stored texts have ASCII ones, looked at first.
static int digitOf(QChar c)
{
    return c.unicode() >= u'0' && c.unicode() <= u'9' ? c.unicode() - u'0' : c.digitValue();
}

static bool readNumber(QStringView s, qsizetype &i, int digits, int *out)
{
    int v = 0;
    for (int k = 0; k < digits; ++k, ++i) {
        if (i >= s.size() || !s[i].isDigit())
            return false;
        v = v * 10 + digitOf(s[i]);
    }
    *out = v;
    return true;
}

static bool readTime(QStringView s, qsizetype &i, QTime *time)
{
    int h = 0, m = 0, sec = 0, ms = 0;
    if (!readNumber(s, i, 2, &h) || i >= s.size() || s[i] != QLatin1Char(':') || !readNumber(s, ++i, 2, &m))
        return false;
    if (i < s.size() && s[i] == QLatin1Char(':')) {
        if (!readNumber(s, ++i, 2, &sec))
            return false;
        if (i < s.size() && (s[i] == QLatin1Char('.') || s[i] == QLatin1Char(','))) {
            ++i;
            int scale = 100;
            while (i < s.size() && s[i].isDigit()) {
                ms += digitOf(s[i]) * scale;
                scale /= 10;
                ++i;
            }
        }
    }
    *time = QTime(h, m, sec, ms);
    return time->isValid();
}

QDateTime TConnection::parseDateTimeText(const QString &text)
{
    const QStringView s = QStringView(text).trimmed();
    qsizetype i = 0;
    int y = 0, mo = 0, d = 0;
    if (s.size() >= 10 && s[4] == QLatin1Char('-')) {
        if (!readNumber(s, i, 4, &y) || s[i] != QLatin1Char('-') || !readNumber(s, ++i, 2, &mo) || s[i] != QLatin1Char('-')
            || !readNumber(s, ++i, 2, &d))
            return {};
        const QDate date(y, mo, d);
        if (!date.isValid())
            return {};
        QTime time(0, 0);
        if (i < s.size()) {
            if (s[i] != QLatin1Char(' ') && s[i] != QLatin1Char('T'))
                return {};
            ++i;
            if (!readTime(s, i, &time))
                return {};
        }
        if (i != s.size())
            return {};
        return wallClockDateTime(date, time);
    }
    QTime time;
    if (readTime(s, i, &time) && i == s.size())
        return wallClockDateTime(QDate(1899, 12, 30), time);
    return {};
}

bool TConnection::isSqliteDateTimeText(QStringView text)
{
    if (text.size() != 23)
        return false;
    int parts[7] = {};
    static constexpr int starts[7] = {0, 5, 8, 11, 14, 17, 20}, lengths[7] = {4, 2, 2, 2, 2, 2, 3};
    for (int p = 0; p < 7; ++p)
        for (int k = 0; k < lengths[p]; ++k) {
            const char16_t c = text[starts[p] + k].unicode();
            if (c < u'0' || c > u'9')
                return false;
            parts[p] = parts[p] * 10 + (c - u'0');
        }
    return text[4] == u'-' && text[7] == u'-' && text[10] == u' ' && text[13] == u':' && text[16] == u':'
        && text[19] == u'.' && parts[0] >= 1 && QDate::isValid(parts[0], parts[1], parts[2])
        && QTime::isValid(parts[3], parts[4], parts[5], parts[6]);
}

QVariant TConnection::toDbValue(const QVariant &value) const
{
    if (value.isNull())
        return value;
    // Dates and times are bound as the wall clock they hold: an invalid local
    // QDateTime (a time the zone skips) would otherwise be bound as NULL.
    QDateTime wallClock;
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        wallClock = toWallClock(value.toDateTime());
        break;
    case QMetaType::QDate:
        wallClock = wallClockDateTime(value.toDate(), QTime(0, 0));
        break;
    case QMetaType::QTime:
        if (value.toTime().isValid())
            wallClock = wallClockDateTime(QDate(1899, 12, 30), value.toTime());
        break;
    case QMetaType::Bool:
        return isSQLite() ? QVariant(value.toBool() ? 1 : 0) : value;
    default:
        return value;
    }
    if (!wallClock.isValid())
        return QVariant(QMetaType(QMetaType::QDateTime));
    if (isSQLite())
        return sqliteDateTimeText(wallClock);
    return wallClock;
}
