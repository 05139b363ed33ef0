#pragma once
// Firebird's transactions are snapshots: a transaction that changes a row
// another transaction changed and committed after it began is refused ("update
// conflicts with concurrent update"), and so is every later try of that change
// in the same transaction. Only a new transaction can make it, so the whole
// unit of work runs again from its start, never the one statement. A write
// refused so inside a transaction therefore waits for nothing (LockWait.h):
// it raises EUpdateConflict at once, and rerunAfterUpdateConflicts() runs the
// unit again in a new transaction.

#include "TDbTypes.h"

#include <functional>

class TConnection;

// A change refused for a row another transaction changed and committed since
// this transaction began.
class EUpdateConflict : public EDatabaseLocked {
public:
    using EDatabaseLocked::EDatabaseLocked;
};

// Whether a database's own text is such a refusal: the other transaction
// committed its change (not one that still holds it, for which a write of a
// transaction that does not wait is refused too and may pass once it ends).
bool isUpdateConflict(const QString &databaseText);

// Runs an attempt at a unit of work, which begins its transaction on the
// connection and commits or rolls it back itself; an attempt refused by
// EUpdateConflict runs again, from its start, after a wait as for a lock
// (LockWait.h: between the pulses of the window thread's waiting window),
// until the connection's lock time-out has passed since the first one began
// or Storno is pressed. Then, and for every other failure, the failure is
// passed on.
void rerunAfterUpdateConflicts(TConnection &connection, const std::function<void()> &attempt);

// Runs the work in a transaction of its own on the connection, committed at
// its end and rolled back on a failure, again in a new one after an update
// conflict (as rerunAfterUpdateConflicts).
void inTransaction(TConnection &connection, const std::function<void()> &work);
