#include "UpdateConflicts.h"

#include "LockWait.h"
#include "TConnection.h"

bool isUpdateConflict(const QString &text)
{
    return text.contains(QLatin1String("conflicts with concurrent update"), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("lock conflict on no wait transaction"), Qt::CaseInsensitive);
}

void rerunAfterUpdateConflicts(TConnection &connection, const std::function<void()> &attempt)
{
    // A transaction that does not wait meets a row another transaction holds
    // as a conflict too: the attempts wait for it between them as a write
    // waits for a lock, between the pulses of the window thread's waiting
    // window with Storno, and give up with who holds the data.
    TLockWait wait(connection);
    for (;;) {
        try {
            attempt();
            return;
        } catch (const EUpdateConflict &conflict) {
            if (!wait.again(conflict))
                throw;
        }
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
