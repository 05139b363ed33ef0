#include "UpdateConflicts.h"

#include "TConnection.h"

#include <QThread>

#include <chrono>

namespace {

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

bool isUpdateConflict(const QString &text)
{
    return text.contains(QLatin1String("conflicts with concurrent update"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("lock conflict on no wait transaction"), Qt::CaseInsensitive);
}

void rerunAfterUpdateConflicts(TConnection &connection, const std::function<void()> &attempt)
{
    const qint64 until = nowMs() + connection.lockTimeoutMs();
    for (int pause = 1;; pause = std::min(pause * 2, 100)) {
        try {
            attempt();
            return;
        } catch (const EUpdateConflict &) {
            if (nowMs() + pause >= until)
                throw;
        }
        // The other transaction has committed: a moment for its like to end
        // too, growing while they keep coming.
        QThread::msleep(ulong(pause));
    }
}

void inTransaction(TConnection &connection, const std::function<void()> &work)
{
    rerunAfterUpdateConflicts(connection, [&] {
        connection.beginTransaction();
        try {
            work();
            connection.commit();
        } catch (...) {
            try {
                connection.rollback();
            } catch (const TGException &) {
                // The connection is gone; its transaction went with it.
            }
            throw;
        }
    });
}
