/*
 * Carries one write through its wait for a lock and finds out who holds it. A TLockWait lives as
 * long as the write: its constructor cuts the database's own wait short when the thread has an
 * indicator, again() is asked after each refusal and either returns for another try or throws, and
 * the destructor puts the wait back. The counters of running writes belong to the thread, so
 * firebirdLockWait answers for the calling thread alone; the indicator's registration is shared by
 * the process and guarded by a mutex.
 */
#include "LockWait.h"

#include "DatabaseErrors.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDbTypes.h"
#include "TerminationSignal.h"
#include "UpdateConflicts.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QThread>

#include <chrono>
#include <limits>
#include <mutex>

#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// How often a write that waits between pulses is tried again.
constexpr qint64 kRetryMs = 100;
// SQLite's own wait for a write that waits between pulses.
constexpr int kMomentMs = 20;

struct Registration {
    std::mutex mutex;
    std::function<std::unique_ptr<TLockWaitIndicator>()> make;
    QThread *thread = nullptr;
};

Registration &registration()
{
    // Built at the first call, so registering does not depend on the order in which static objects
    // are constructed.
    static Registration instance;
    return instance;
}

// The calling thread's writes that wait between pulses, and the SQLite
// connections they shortened the waits of.
thread_local int t_pulsedWrites = 0;
// Counts the nested waits for each handle: the first shortens the busy wait and the last restores
// it.
thread_local QHash<sqlite3 *, int> t_shortened;
thread_local int t_firebirdLockWait = 10;

qint64 nowMs()
{
    // The steady clock keeps the deadline in place when the system time is set.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

sqlite3 *sqliteHandleOf(const QSqlDatabase &db)
{
    // The driver hands its handle over as a QVariant; the type name is compared before the cast,
    // so a connection of another database gives null.
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// The step of a busy wait: a refused lock is tried again this often.
constexpr int kBusyStepMs = 10;

// SQLite passes the number of earlier calls for the same lock, and 0 makes it refuse. With a limit
// of 20 ms, tries 0 and 1 sleep 10 ms each and try 2 gives up. The limit travels in the pointer
// itself, so there is nothing to allocate or free.
int busyWait(void *milliseconds, int tries)
{
    if (terminationGraceOver() || qint64(tries) * kBusyStepMs >= reinterpret_cast<intptr_t>(milliseconds))
        return 0;
    sqlite3_sleep(kBusyStepMs);
    return 1;
}

void setBusyWait(sqlite3 *db, int milliseconds)
{
    // A connection has one busy handler, so this replaces the one set before. A limit of 0 refuses
    // at the first call.
    sqlite3_busy_handler(db, busyWait, reinterpret_cast<void *>(intptr_t(std::max(0, milliseconds))));
}

// The process, other than this one, that holds a POSIX write lock on a byte
// of the file, as /proc/locks tells (the file is never opened here: closing
// it would drop the locks SQLite holds on it in this process).
qint64 lockingProcess(const QString &path, qint64 byte)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    // The kernel writes the device as major and minor in hexadecimal of at least two digits, and
    // the inode in decimal: major 253, minor 1 becomes "fd:01:".
    const QByteArray device = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':' +
                              QByteArray::number(quint64(st.st_ino));
    for (const QByteArray &line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  WRITE 3468 fd:01:1835009 120 120"
        const QList<QByteArray> f = line.simplified().split(' ');
        // A process still waiting for a lock has "->" in the second field, so its line is passed
        // over and only holders remain.
        if (f.size() < 8 || f[1] != "POSIX" || f[3] != "WRITE" || f[5] != device)
            continue;
        const qint64 pid = f[4].toLongLong();
        const qint64 start = f[6].toLongLong();
        const qint64 end = f[7] == "EOF" ? std::numeric_limits<qint64>::max() : f[7].toLongLong();
        if (pid > 0 && pid != ::getpid() && start <= byte && byte <= end)
            return pid;
    }
    return 0;
}

QString userName(uid_t uid)
{
    struct passwd entry {};
    struct passwd *found = nullptr;
    char buffer[1024];
    // A user without an entry, or one whose entry does not fit the buffer, is shown by number.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

QString describe(const QString &program, qint64 pid, const QString &user, const QString &computer,
                 const QString &databaseUser = QString())
{
    QString text = QStringLiteral("Data drží program „%1“").arg(program.isEmpty() ? QStringLiteral("?") : program);
    if (pid > 0)
        text += QStringLiteral(" (proces %1)").arg(pid);
    if (!user.isEmpty())
        text += QStringLiteral(" uživatele %1").arg(user);
    if (!computer.isEmpty())
        text += QStringLiteral(" na počítači %1").arg(computer);
    if (!databaseUser.isEmpty())
        text += QStringLiteral(", uživatel databáze %1").arg(databaseUser);
    return text + QLatin1Char('.');
}

// SQLite: the holder of the write lock of the write-ahead log, or (in the
// journal mode of rollback) of the database's reserved byte.
QString sqliteHolder(const QString &file)
{
    qint64 pid = lockingProcess(file + QStringLiteral("-shm"), 120);
    if (!pid)
        pid = lockingProcess(file, 0x40000001);
    if (!pid)
        return QString();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString program = comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
    struct stat st {};
    const QString user = ::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(pid)).constData(), &st) == 0
                             ? userName(st.st_uid)
                             : QString();
    return describe(program, pid, user, QString());
}

// Firebird: the attachment of the transaction named by the conflict.
QString firebirdHolder(TConnection &connection, qint64 transaction)
{
    if (transaction <= 0)
        return QString();
    QSqlQuery q(connection.database());
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral(
            "select a.MON$REMOTE_PROCESS, a.MON$REMOTE_PID, a.MON$REMOTE_OS_USER, a.MON$REMOTE_HOST, "
            "a.MON$REMOTE_ADDRESS, a.MON$USER from MON$TRANSACTIONS t join MON$ATTACHMENTS a "
            "on a.MON$ATTACHMENT_ID = t.MON$ATTACHMENT_ID where t.MON$TRANSACTION_ID = ?")))
        return QString();
    q.addBindValue(transaction);
    if (!q.exec() || !q.next())
        return QString();
    // A Windows client reports its path with backslashes, which QFileInfo does not split on here:
    // "C:\Apps\x.exe" becomes "C:/Apps/x.exe" and gives "x.exe".
    const QString program = QFileInfo(q.value(0).toString().trimmed().replace(u'\\', u'/')).fileName();
    QString computer = q.value(3).toString().trimmed();
    // Without a host name the address serves, cut at the first slash: "host/3050" gives "host".
    if (computer.isEmpty())
        computer = q.value(4).toString().trimmed().section(u'/', 0, 0);
    return describe(program, q.value(1).toLongLong(), q.value(2).toString().trimmed(), computer,
                    q.value(5).toString().trimmed());
}

bool isLockRefusal(const EDatabaseError &refusal)
{
    return dynamic_cast<const EDatabaseLocked *>(&refusal) || isDatabaseHeldByAnother(refusal.message());
}

} // namespace

void setLockWaitIndicator(std::function<std::unique_ptr<TLockWaitIndicator>()> make)
{
    Registration &r = registration();
    std::lock_guard lock(r.mutex);
    // The thread is settled before the move, because afterwards the state of make is unspecified.
    r.thread = make ? QThread::currentThread() : nullptr;
    r.make = std::move(make);
}

bool lockWaitsPulsed()
{
    Registration &r = registration();
    std::lock_guard lock(r.mutex);
    return r.make && r.thread == QThread::currentThread();
}

void setFirebirdLockWait(int seconds)
{
    t_firebirdLockWait = std::max(0, seconds);
}

void setSQLiteBusyWait(const QSqlDatabase &database, int milliseconds)
{
    if (sqlite3 *db = sqliteHandleOf(database))
        setBusyWait(db, milliseconds);
}

int firebirdLockWait()
{
    // Within a pulsed write a transaction is started with no wait at all, since the waiting
    // happens in TLockWait::again.
    return t_pulsedWrites > 0 ? 0 : t_firebirdLockWait;
}

// Whether the write is pulsed is decided once, so the destructor undoes exactly what was done here
// even if the indicator is taken back meanwhile. The time-out counts from this moment, the first
// attempt included.
TLockWait::TLockWait(TConnection &connection)
    : m_connection(connection), m_started(nowMs()), m_pulsed(lockWaitsPulsed())
{
    if (!m_pulsed)
        return;
    ++t_pulsedWrites;
    // SQLite gives up after a moment while the write runs; the waiting is here.
    if (connection.isSQLite())
        if (sqlite3 *db = sqliteHandleOf(connection.database()))
            if (t_shortened[db]++ == 0)
                setBusyWait(db, kMomentMs);
}

TLockWait::~TLockWait()
{
    if (!m_pulsed)
        return;
    --t_pulsedWrites;
    // A closed connection has no handle to restore. The contains test keeps a handle opened during
    // the write from getting a count of its own, which would fall to -1.
    if (m_connection.isSQLite() && m_connection.connected())
        if (sqlite3 *db = sqliteHandleOf(m_connection.database()); db && t_shortened.contains(db))
            if (--t_shortened[db] == 0) {
                t_shortened.remove(db);
                setBusyWait(db, m_connection.lockTimeoutMs());
            }
}

bool TLockWait::again(const EDatabaseError &refusal)
{
    if (!isLockRefusal(refusal))
        return false;
    // Tried again, the change would meet the same snapshot: the unit of work
    // the transaction belongs to runs again instead (UpdateConflicts.h).
    if (dynamic_cast<const EUpdateConflict *>(&refusal) && m_connection.inTransaction())
        throw EUpdateConflict(refusal.message(), static_cast<const EUpdateConflict &>(refusal).holderTransaction());
    const qint64 timeout = m_connection.lockTimeoutMs();
    // Made at the first refusal, so a write that succeeds at once shows nothing, and kept for the
    // later refusals of the same write.
    if (m_pulsed && !m_indicator) {
        Registration &r = registration();
        std::function<std::unique_ptr<TLockWaitIndicator>()> make;
        {
            // The function is copied under the lock and called outside it: a call from it to
            // lockWaitsPulsed would otherwise lock the same mutex twice.
            std::lock_guard lock(r.mutex);
            make = r.make;
        }
        if (make)
            m_indicator = make();
    }
    // The retry never falls after the deadline. With a time-out of 10000 ms, a refusal at 9950
    // gives 10000 instead of 10050; the deadline is tested first below, so that wait ends in
    // giveUp and not in another try.
    const qint64 retryAt = std::min(nowMs() + kRetryMs, m_started + timeout);
    for (;;) {
        // A program asked to end (SIGTERM) waits for nobody past a moment.
        if (terminationGraceOver() || (m_indicator && m_indicator->pulse()))
            giveUp(refusal);
        const qint64 now = nowMs();
        if (now >= m_started + timeout)
            giveUp(refusal);
        if (now >= retryAt)
            return true;
        // With an indicator the sleep is short, so that pulse() is called often enough to keep the
        // windows painted; without one the thread sleeps through to the retry.
        QThread::msleep(m_indicator ? 10 : ulong(retryAt - now));
    }
}

void TLockWait::giveUp(const EDatabaseError &refusal)
{
    const auto *locked = dynamic_cast<const EDatabaseLocked *>(&refusal);
    QString message = heldByAnotherMessage();
    const QString holder = lockHolderOf(m_connection, refusal);
    if (!holder.isEmpty())
        message += QLatin1Char('\r') + holder;
    // The kind of the refusal is kept, so a caller that catches EUpdateConflict still can. A lock
    // known only by its message is raised as EDatabaseLocked with transaction 0, for which
    // firebirdHolder finds nobody.
    if (dynamic_cast<const EUpdateConflict *>(&refusal))
        throw EUpdateConflict(message, locked->holderTransaction());
    throw EDatabaseLocked(message, locked ? locked->holderTransaction() : 0);
}

QString lockHolderOf(TConnection &connection, const EDatabaseError &refusal)
{
    // The holder only adds to the message, so a failure to find it must not replace the refusal
    // being reported.
    try {
        if (connection.isSQLite())
            return sqliteHolder(connection.parsedConnectionString().value(QStringLiteral("Data Source")));
        if (connection.isFirebird())
            if (const auto *locked = dynamic_cast<const EDatabaseLocked *>(&refusal))
                return firebirdHolder(connection, locked->holderTransaction());
    } catch (const TGException &) {
    }
    return QString();
}
