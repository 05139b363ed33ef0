#include "DbFixture.h"

namespace {

class TransactionTest : public DbTest {};

// Work that waits for the end of the calling thread's transaction: at once
// without one, after a commit, a rollback or a close, and never twice.
TEST_P(TransactionTest, WorkWaitsForTheEndOfTheTransaction)
{
    QStringList done;
    auto note = [&](const char *what) { return [&done, what] { done << QString::fromLatin1(what); }; };

    conn->afterTransaction(note("outside"));
    EXPECT_EQ(done, QStringList{"outside"});

    for (const char *end : {"commit", "rollback", "close"}) {
        done.clear();
        conn->beginTransaction();
        EXPECT_TRUE(conn->inTransaction());
        conn->afterTransaction(note(end));
        EXPECT_TRUE(done.isEmpty()) << end;
        if (QLatin1String(end) == QLatin1String("commit"))
            conn->commit();
        else if (QLatin1String(end) == QLatin1String("rollback"))
            conn->rollback();
        else
            conn->close();
        EXPECT_EQ(done, QStringList{QString::fromLatin1(end)});
        EXPECT_FALSE(conn->inTransaction()) << end;
        conn->open();
    }
    conn->beginTransaction();
    conn->commit();
    EXPECT_EQ(done, QStringList{"close"});
}

INSTANTIATE_TEST_SUITE_P(Backends, TransactionTest, testing::Values(Backend::SQLite, Backend::Firebird), backendName);

} // namespace
