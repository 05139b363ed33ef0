/*
 * Bounds what a statement may read and how long it may work, through hooks set on the connection
 * for the life of a scope object. The read limit first prepares the guard's own statement to
 * collect the tables it reads, then swaps in the authorizer that judges later prepares against
 * that list. The work bound lowers the value limit and sets a progress handler that asks the
 * deadline, the waiting window and the thread's innermost TStatementStop. TGuardedWork ties each
 * stretch of work to one shared time budget. The hooks hold a raw pointer to their object, so each
 * destructor takes its own away.
 */
#include "TUserSQLGuard.h"

#include "TDbTypes.h"
#include "TSQLiteStatement.h"

#include <QSqlDriver>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <sqlite3.h>

TSQLiteReadLimit::TSQLiteReadLimit(const QSqlDatabase &database, const TUserSQLGuard *guard,
                                   const TRestrictedTables *restricted, QSet<QString> copies)
    : m_db(sqliteConnectionOf(database)), m_guarded(guard != nullptr),
      m_restricted(restricted && !restricted->isEmpty() ? restricted : nullptr), m_copies(std::move(copies))
{
    if (!m_db || (!m_guarded && !m_restricted))
        return;
    if (guard) {
        // The tables the own statement reads, as SQLite itself resolves them
        // (through views, WITH and derived tables alike).
        sqlite3_set_authorizer(m_db, &TSQLiteReadLimit::record, this);
        // Prepared only so that record() is called, never stepped. If this prepare fails, the list
        // holds just what was recorded until then, and limit() denies the other tables.
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare16_v2(m_db, guard->ownStatement.utf16(), int(guard->ownStatement.size() * sizeof(char16_t)),
                             &statement, nullptr);
        sqlite3_finalize(statement);
    }
    sqlite3_set_authorizer(m_db, &TSQLiteReadLimit::limit, this);
}

TSQLiteReadLimit::~TSQLiteReadLimit()
{
    // The constructor's own condition, so an object that set no authorizer does not remove one.
    if (m_db && (m_guarded || m_restricted))
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
}

int TSQLiteReadLimit::record(void *self, int action, const char *table, const char *, const char *, const char *)
{
    auto *limit = static_cast<TSQLiteReadLimit *>(self);
    if (action == SQLITE_READ && table) {
        const QString name = QString::fromUtf8(table);
        if (!limit->m_tables.contains(name, Qt::CaseInsensitive))
            limit->m_tables << name;
    }
    return SQLITE_OK;
}

int TSQLiteReadLimit::limit(void *self, int action, const char *table, const char *, const char *database,
                            const char *)
{
    if (action != SQLITE_READ)
        return SQLITE_OK;
    auto *limit = static_cast<TSQLiteReadLimit *>(self);
    // Checked before the guard's list, so a table that both would deny is still named in
    // m_refused; the first one refused is kept.
    if (limit->m_restricted && readsPastRestrictedCopy(*limit->m_restricted, limit->m_copies, table, database)) {
        if (limit->m_refused.isEmpty())
            limit->m_refused = QString::fromUtf8(table);
        return SQLITE_DENY;
    }
    if (limit->m_guarded && !(table && limit->m_tables.contains(QString::fromUtf8(table), Qt::CaseInsensitive)))
        return SQLITE_DENY;
    return SQLITE_OK;
}

namespace {

std::atomic<std::chrono::milliseconds::rep> g_timeLimit{30000};
thread_local std::function<std::unique_ptr<TLockWaitIndicator>()> t_indicator;

sqlite3 *sqliteHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.data());
}

} // namespace

// The indicator is made only when it will be used: not on another database, nor under a
// TStatementStop, whose own pulse takes its place.
TSQLiteWorkBound::TSQLiteWorkBound(const QSqlDatabase &database, std::chrono::steady_clock::time_point deadline)
    : TSQLiteWorkBound(database, deadline,
                       t_indicator && !TStatementStop::current() && sqliteHandle(database) ? t_indicator() : nullptr)
{
}

TSQLiteWorkBound::TSQLiteWorkBound(const QSqlDatabase &database, std::chrono::steady_clock::time_point deadline,
                                   std::unique_ptr<TLockWaitIndicator> indicator)
    : m_db(sqliteHandle(database)), m_deadline(deadline)
{
    if (!m_db)
        return;
    // A limit of -1 only reads the present value, kept for the destructor. The smaller one is set:
    // 1000000000 becomes 10000000, while 1000000 stays.
    m_valueLimit = sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, -1);
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, std::min(m_valueLimit, kGuardedValueLimit));
    m_stop = TStatementStop::current();
    if (!m_stop)
        m_indicator = std::move(indicator);
    // Asked every hundred steps of the statement's program: a step may take
    // long (a function making a long text), and a stop is to be seen at once.
    sqlite3_progress_handler(m_db, 100, &TSQLiteWorkBound::progress, this);
}

TSQLiteWorkBound::~TSQLiteWorkBound()
{
    if (!m_db)
        return;
    sqlite3_progress_handler(m_db, 0, nullptr, nullptr);
    sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, m_valueLimit);
}

int TSQLiteWorkBound::progress(void *self)
{
    auto *bound = static_cast<TSQLiteWorkBound *>(self);
    // The deadline comes first: once it has passed, neither the indicator nor the stop is called.
    // A nonzero answer makes SQLite interrupt the statement.
    const bool cancel = std::chrono::steady_clock::now() >= bound->m_deadline
        || (bound->m_indicator && bound->m_indicator->pulse()) || (bound->m_stop && bound->m_stop->asked());
    if (cancel)
        bound->m_interrupted = true;
    return cancel ? 1 : 0;
}

void TSQLiteWorkBound::setWaitingIndicator(std::function<std::unique_ptr<TLockWaitIndicator>()> make)
{
    t_indicator = std::move(make);
}

// Budgets already made keep their time; only a TGuardedWorkTime made afterwards starts from the
// new limit.
void TSQLiteWorkBound::setTimeLimit(std::chrono::milliseconds limit)
{
    g_timeLimit = limit.count();
}

std::chrono::milliseconds TSQLiteWorkBound::timeLimit()
{
    return std::chrono::milliseconds(g_timeLimit.load());
}

TGuardedWork::TGuardedWork(const QSqlDatabase &database, TGuardedWorkTime &time)
    : m_time(time), m_start(std::chrono::steady_clock::now()), m_sqlite(database, m_start + time.m_left),
      m_firebird(database, m_start + time.m_left)
{
}

// With 30 s left, a stretch of 12 s leaves 18 s for the next. The rest may fall below zero, which
// spent() counts as spent.
TGuardedWork::~TGuardedWork()
{
    m_time.m_left -= std::chrono::steady_clock::now() - m_start;
}

namespace {
thread_local const TStatementStop *t_statementStop = nullptr;
}

TStatementStop::TStatementStop(std::function<bool()> stop, std::function<void()> pulse)
    : m_stop(std::move(stop)), m_pulse(std::move(pulse)), m_saved(t_statementStop)
{
    t_statementStop = this;
}

// Scopes must end in the reverse order of their making, or the thread would be left with the wrong
// one.
TStatementStop::~TStatementStop()
{
    t_statementStop = m_saved;
}

const TStatementStop *TStatementStop::current()
{
    return t_statementStop;
}

bool TStatementStop::asked() const
{
    // Asked from the database's own code, which no exception may cross.
    try {
        // The pulse runs first, so a stop asked for while it handles the windows is seen at once.
        if (m_pulse)
            m_pulse();
        return m_stop();
    } catch (...) {
        return true;
    }
}

void TStatementStop::refuseWhenStopped()
{
    // Uses stopped(), so no pulse runs here and an exception from the stop function reaches the
    // caller.
    if (t_statementStop && t_statementStop->stopped())
        throw EDatabaseError(boundedStatementInterruptedMessage());
}

QString boundedStatementInterruptedMessage()
{
    return QStringLiteral("Příkaz SQL byl přerušen: trval příliš dlouho, nebo jste ho zastavili.");
}

QString guardedStatementInterruptedMessage()
{
    return QStringLiteral("Výpočet vlastní SQL podmínky filtru byl přerušen: trval příliš dlouho, nebo jste ho "
                          "zastavili.");
}
