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

TFirebirdWorkBound::TFirebirdWorkBound(const QSqlDatabase &database)
{
    const QVariant handle = database.driver() ? database.driver()->handle() : QVariant();
    // The driver registers its handle type under the typedef's own name (uint).
    if (!handle.isValid() || database.driver()->dbmsType() != QSqlDriver::Interbase
        || handle.metaType().sizeOf() != sizeof(isc_db_handle))
        return;
    m_state = std::make_unique<State>();
    m_state->handle = *static_cast<const isc_db_handle *>(handle.constData());
    if (!m_state->handle) {
        m_state.reset();
        return;
    }
    const auto deadline = std::chrono::steady_clock::now() + TSQLiteWorkBound::timeLimit();
    State *state = m_state.get();
    state->timer = std::thread([state, deadline] {
        std::unique_lock lock(state->lock);
        while (!state->done) {
            if (std::chrono::steady_clock::now() >= deadline) {
                state->interrupted = true;
                ISC_STATUS_ARRAY status;
                isc_db_handle handle = state->handle;
                fbclient::fb_cancel_operation(status, &handle, fb_cancel_raise);
                return;
            }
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
