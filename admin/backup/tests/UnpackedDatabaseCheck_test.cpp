// The check of a restored database's pages ends within moments of its
// deadline and of the Storno, even inside the walk of one large table (where
// SQLite asks no progress handler), with its own text, and touches nothing.
#include "SQLiteDatabaseFile.h"

#include "TConnection.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <iostream>

using namespace std::chrono_literals;

TEST(UnpackedDatabaseCheck, TheWalkOfOneLargeTableEndsAtTheDeadlineAndAtStorno)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("data.db"));
    {
        // About 200 MB of one table of long values, and the application's tables.
        TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + file);
        c.open();
        c.execute(QStringLiteral("create table SYS_DDEF (a integer)"));
        c.execute(QStringLiteral("create table T (ID integer primary key, V blob)"));
        c.execute(QStringLiteral("insert into T with recursive n(i) as (select 1 union all select i + 1 from n "
                                 "where i < 12000) select i, zeroblob(16000) from n"));
        c.close();
    }
    const QDateTime written = QFileInfo(file).lastModified();
    QElapsedTimer took;
    took.start();
    EXPECT_NO_THROW(checkSQLiteDatabase(file, {QStringLiteral("SYS_DDEF")}));
    const qint64 wholeMs = took.elapsed();

    // A deadline of 20 ms: refused with its own text.
    took.restart();
    try {
        checkSQLiteDatabase(file, {QStringLiteral("SYS_DDEF")}, {}, 20ms);
        ADD_FAILURE() << "the check ended within 20 ms";
    } catch (const ESQLiteFileError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("nebyla dokončena, trvala déle než 1 s")))
            << e.message().toStdString();
    }
    const qint64 deadlineMs = took.elapsed();
    // The Storno, pressed a moment into the check.
    std::atomic<int> asked{0};
    took.restart();
    EXPECT_THROW(checkSQLiteDatabase(file, {QStringLiteral("SYS_DDEF")}, [&asked] { return ++asked > 1; }), EAbort);
    const qint64 stornoMs = took.elapsed();
    std::cout << "[ check ] ended " << deadlineMs << " ms after its start at a deadline of 20 ms, " << stornoMs
              << " ms after at the Storno; the whole check " << wholeMs << " ms\n";
    for (const qint64 ms : {deadlineMs, stornoMs}) {
        EXPECT_LT(ms, 1000);
        EXPECT_LT(ms, wholeMs / 2) << "the whole check took " << wholeMs << " ms";
    }
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
}
