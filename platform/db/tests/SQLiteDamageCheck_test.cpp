// The check of a database file's pages at the start names the damage it
// finds, keeps its waiting window asked while it works, and ends at the
// window's Storno or its deadline within moments, even inside the walk of one
// large table (where SQLite asks no progress handler), saying it did not end.
#include "LockWait.h"
#include "SQLiteFileState.h"
#include "TConnection.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

namespace {

using namespace std::chrono_literals;

// A waiting window whose Storno is pressed once it has been asked so many times (never: -1).
struct CountedWindow : TLockWaitIndicator {
    CountedWindow(int &pulses, int stornoAt) : pulses(pulses), stornoAt(stornoAt) {}
    bool pulse() override { return ++pulses == stornoAt || (stornoAt >= 0 && pulses > stornoAt); }
    int &pulses;
    int stornoAt;
};

// A database of some thousand pages, with its last pages overwritten when damaged.
QString makeDatabase(const QTemporaryDir &dir, const QString &name, bool damaged)
{
    const QString file = dir.filePath(name);
    TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + file);
    c.open();
    c.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, V TEXT)"));
    c.execute(QStringLiteral("INSERT INTO T WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 20000) SELECT i, printf('%.200c', 'x') || i FROM n"));
    c.execute(QStringLiteral("CREATE INDEX TV ON T (V)"));
    c.close();
    if (damaged) {
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size() - 3 * 4096);
        f.write(QByteArray(3 * 4096, '\x5a'));
    }
    return file;
}

// A file of about 200 MB that is one table of long values: most of its
// check is the walk of that table's pages.
QString makeOneTableDatabase(const QTemporaryDir &dir)
{
    const QString file = dir.filePath(QStringLiteral("velka.db"));
    TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + file);
    c.open();
    c.execute(QStringLiteral("CREATE TABLE T (ID INTEGER PRIMARY KEY, V BLOB)"));
    c.execute(QStringLiteral("INSERT INTO T WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                             "WHERE i < 12000) SELECT i, zeroblob(16000) FROM n"));
    c.close();
    return file;
}

TEST(SQLiteDamageCheck, NamesTheDamageItFinds)
{
    QTemporaryDir dir;
    const QString damaged = makeDatabase(dir, QStringLiteral("poskozena.db"), true);
    const QString healthy = makeDatabase(dir, QStringLiteral("zdrava.db"), false);
    const struct {
        const char *what;
        QString file;
        bool window;
        bool findsDamage;
    } cases[] = {
        {"damaged, no window", damaged, false, true},
        {"damaged, its window given", damaged, true, true},
        {"healthy, its window given", healthy, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int pulses = 0;
        if (c.window)
            setDamageCheckIndicator([&] { return std::make_unique<CountedWindow>(pulses, -1); });
        const TSQLiteDamage found = sqliteDamageCheck(c.file, true, 60s);
        setDamageCheckIndicator({});
        EXPECT_EQ(!found.damage.isEmpty(), c.findsDamage) << found.damage.toStdString();
        EXPECT_TRUE(found.unchecked.isEmpty()) << found.unchecked.toStdString();
    }
}

TEST(SQLiteDamageCheck, TheWalkOfOneLargeTableEndsAtTheDeadlineAndAtStornoWritingNothing)
{
    QTemporaryDir dir;
    const QString file = makeOneTableDatabase(dir);
    const QDateTime written = QFileInfo(file).lastModified();
    const qint64 size = QFileInfo(file).size();
    QElapsedTimer took;
    took.start();
    const TSQLiteDamage whole = sqliteDamageCheck(file, true, 60s);
    const qint64 wholeMs = took.elapsed();
    EXPECT_TRUE(whole.damage.isEmpty() && whole.unchecked.isEmpty()) << whole.unchecked.toStdString();

    const struct {
        const char *what;
        std::chrono::milliseconds bound;
        int stornoAt;
        QString said;
    } cases[] = {
        {"a deadline of 20 ms", 20ms, -1, QStringLiteral("nebyla dokončena, trvala déle než 1 s")},
        {"Storno at the first ask", 60s, 1, QStringLiteral("byla zastavena")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int pulses = 0;
        setDamageCheckIndicator([&] { return std::make_unique<CountedWindow>(pulses, c.stornoAt); });
        took.restart();
        const TSQLiteDamage found = sqliteDamageCheck(file, true, c.bound);
        const qint64 ms = took.elapsed();
        setDamageCheckIndicator({});
        std::cout << "[ check ] " << c.what << ": ended after " << ms << " ms, the whole check " << wholeMs << " ms\n";
        EXPECT_TRUE(found.damage.isEmpty()) << found.damage.toStdString();
        EXPECT_TRUE(found.unchecked.contains(c.said)) << found.unchecked.toStdString();
        // Within a second of the stop, and well before the whole walk would end.
        EXPECT_LT(ms, 1000 + (c.stornoAt < 0 ? c.bound.count() : 0));
        EXPECT_LT(ms, wholeMs / 2) << "the whole check took " << wholeMs << " ms";
    }
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    EXPECT_EQ(QFileInfo(file).size(), size);
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(file + QLatin1String(suffix))) << suffix;
}

} // namespace
