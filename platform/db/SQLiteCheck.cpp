#include "SQLiteCheck.h"

#include "TerminationSignal.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;

// How often the waiting thread asks its stop and pulses.
constexpr auto kAskEvery = 10ms;

struct TCheckRun {
    sqlite3 *db = nullptr;
    QByteArray statement;
    std::atomic<bool> cut{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int rc = SQLITE_OK;
    QString error;
    QStringList rows;

    void run()
    {
        // An interrupt that came before the statement started would be lost:
        // the handler sees the flag as soon as it runs any step.
        sqlite3_progress_handler(
            db, 100, [](void *self) { return static_cast<TCheckRun *>(self)->cut.load() ? 1 : 0; }, this);
        sqlite3_stmt *stmt = nullptr;
        int code = cut ? SQLITE_INTERRUPT : sqlite3_prepare_v2(db, statement.constData(), -1, &stmt, nullptr);
        while (code == SQLITE_OK || code == SQLITE_ROW) {
            code = sqlite3_step(stmt);
            if (code == SQLITE_ROW)
                rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
        }
        const QString words = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(stmt);
        std::lock_guard lock(mutex);
        rc = code == SQLITE_DONE ? SQLITE_OK : sqlite3_errcode(db) & 0xff;
        if (rc == SQLITE_OK && code != SQLITE_DONE)
            rc = code & 0xff;
        error = words;
        done = true;
        ended.notify_all();
    }
};

// Whether the stop is asked for; a stop that fails stops the check, whose
// thread must be waited for whatever happens.
bool asks(const std::function<bool()> &stop)
{
    try {
        return stop && stop();
    } catch (...) {
        return true;
    }
}

} // namespace

TSQLiteCheck runSQLiteCheck(const QString &file, bool unchanging, const QString &statement,
                            std::chrono::steady_clock::time_point deadline, const std::function<bool()> &stop)
{
    TSQLiteCheck result;
    TCheckRun check;
    check.statement = statement.toUtf8();
    // By its URI, so that no name is taken for options.
    const QByteArray uri = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded() +
                           (unchanging ? QByteArrayLiteral("?immutable=1") : QByteArray());
    if (sqlite3_open_v2(uri.constData(), &check.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
        result.end = TSQLiteCheck::TEnd::Failed;
        result.errorCode = check.db ? sqlite3_errcode(check.db) & 0xff : SQLITE_NOMEM;
        result.error = QString::fromUtf8(check.db ? sqlite3_errmsg(check.db) : "out of memory");
        sqlite3_close_v2(check.db);
        return result;
    }
    sqlite3_busy_timeout(check.db, 1000);
    std::thread worker([&check] { check.run(); });
    {
        std::unique_lock lock(check.mutex);
        while (!check.ended.wait_for(lock, kAskEvery, [&check] { return check.done; })) {
            lock.unlock();
            if (result.end == TSQLiteCheck::TEnd::Answered) {
                if (terminationRequested() || asks(stop))
                    result.end = TSQLiteCheck::TEnd::Stopped;
                else if (std::chrono::steady_clock::now() >= deadline)
                    result.end = TSQLiteCheck::TEnd::TimedOut;
            }
            // Again at every turn until the check has ended: an interrupt
            // reaches only a statement that runs.
            if (result.end != TSQLiteCheck::TEnd::Answered) {
                check.cut = true;
                sqlite3_interrupt(check.db);
            }
            lock.lock();
        }
    }
    worker.join();
    sqlite3_close_v2(check.db);
    // A check that ended on its own before it was cut off is answered.
    if (result.end != TSQLiteCheck::TEnd::Answered && check.rc == SQLITE_OK)
        result.end = TSQLiteCheck::TEnd::Answered;
    if (result.end != TSQLiteCheck::TEnd::Answered)
        return result;
    if (check.rc != SQLITE_OK) {
        result.end = TSQLiteCheck::TEnd::Failed;
        result.errorCode = check.rc;
        result.error = check.error;
        return result;
    }
    result.rows = check.rows;
    return result;
}
