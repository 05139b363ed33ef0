#include "FirebirdClient.h"
#include "TUserSQLGuard.h"

#include <QSqlDriver>
#include <QVariant>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct TFirebirdWorkBound::State {
    isc_db_handle handle = 0;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    std::atomic<bool> interrupted{false};
    std::thread timer;
};

namespace {

// The connection's handle on the server; 0 on other databases.
isc_db_handle firebirdHandle(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The driver registers its handle type under the typedef's own name (uint).
    if (!handle.isValid() || database.driver()->dbmsType() != QSqlDriver::Interbase
        || handle.metaType().sizeOf() != sizeof(isc_db_handle))
        return 0;
    return *static_cast<const isc_db_handle *>(handle.constData());
}

} // namespace

TFirebirdWorkBound::TFirebirdWorkBound(const QSqlDatabase &database, std::chrono::steady_clock::time_point deadline)
{
    const isc_db_handle handle = firebirdHandle(database);
    if (!handle)
        return;
    m_state = std::make_unique<State>();
    m_state->handle = handle;
    State *state = m_state.get();
    // A stop of the thread's scope is looked at every few tens of milliseconds.
    const TStatementStop *stop = TStatementStop::current();
    state->timer = std::thread([state, deadline, stop] {
        std::unique_lock lock(state->lock);
        while (!state->done) {
            if (std::chrono::steady_clock::now() >= deadline || (stop && stop->stopped())) {
                state->interrupted = true;
                ISC_STATUS_ARRAY status;
                isc_db_handle handle = state->handle;
                fbclient::fb_cancel_operation(status, &handle, fb_cancel_raise);
                // A cancel that came before the server began the work is
                // lost: it is sent again until the work has ended.
                state->finished.wait_for(lock, std::chrono::milliseconds(100));
                continue;
            }
            if (stop)
                state->finished.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now()
                                                                        + std::chrono::milliseconds(30)));
            else
                state->finished.wait_until(lock, deadline);
        }
    });
}

TFirebirdWorkBound::~TFirebirdWorkBound()
{
    if (!m_state)
        return;
    {
        std::lock_guard lock(m_state->lock);
        m_state->done = true;
    }
    m_state->finished.notify_all();
    m_state->timer.join();
    // A cancel that came as the statement ended anyway waits for the next call
    // on the connection: a question about the database takes it, so that it
    // stops no other statement.
    if (m_state->interrupted) {
        ISC_STATUS_ARRAY status;
        const char items[] = {isc_info_end};
        char answer[16];
        fbclient::isc_database_info(status, &m_state->handle, short(sizeof items), items, short(sizeof answer),
                                    answer);
    }
}

bool TFirebirdWorkBound::interrupted() const
{
    return m_state && m_state->interrupted;
}

bool guardedConnectionLost(const QSqlDatabase &database)
{
    isc_db_handle handle = firebirdHandle(database);
    if (!handle)
        return false;
    ISC_STATUS_ARRAY status;
    const char items[] = {isc_info_ods_version, isc_info_end};
    char answer[32];
    if (fbclient::isc_database_info(status, &handle, short(sizeof items), items, short(sizeof answer), answer) == 0)
        return false;
    switch (status[1]) {
    case isc_network_error:
    case isc_net_read_err:
    case isc_net_write_err:
    case isc_lost_db_connection:
    case isc_conn_lost:
    case isc_att_shutdown:
    case isc_shutdown:
    case isc_bad_db_handle:
        return true;
    default:
        return false;
    }
}
