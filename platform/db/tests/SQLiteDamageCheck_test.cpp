// The check of a database file's pages names the damage it finds, asks its
// waiting window while it works on a large file, and ends at the window's
// Storno (finding nothing then).
#include "LockWait.h"
#include "SQLiteFileState.h"
#include "TConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// A waiting window whose Storno is pressed at once, or never.
struct CountedWindow : TLockWaitIndicator {
    CountedWindow(int &pulses, bool storno) : pulses(pulses), storno(storno) {}
    bool pulse() override
    {
        ++pulses;
        return storno;
    }
    int &pulses;
    bool storno;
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

TEST(SQLiteDamageCheck, NamesTheDamageAndEndsAtTheStornoOfItsWindow)
{
    QTemporaryDir dir;
    const QString damaged = makeDatabase(dir, QStringLiteral("poskozena.db"), true);
    const QString healthy = makeDatabase(dir, QStringLiteral("zdrava.db"), false);
    const struct {
        const char *what;
        QString file;
        bool window, storno;
        bool findsDamage;
        int pulsesAtLeast, pulsesAtMost;
    } cases[] = {
        {"damaged, no window", damaged, false, false, true, 0, 0},
        {"healthy, its window asked while it works", healthy, true, false, false, 2, 1000000},
        {"healthy, Storno at once: no further step", healthy, true, true, false, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int pulses = 0;
        if (c.window)
            setDamageCheckIndicator([&] { return std::make_unique<CountedWindow>(pulses, c.storno); });
        TConnection reader(TConnection::readOnlyConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + c.file));
        reader.open();
        const QString reason = sqliteDamageReason(reader.database(), 60s);
        reader.close();
        setDamageCheckIndicator({});
        EXPECT_EQ(!reason.isEmpty(), c.findsDamage) << reason.toStdString();
        EXPECT_GE(pulses, c.pulsesAtLeast);
        EXPECT_LE(pulses, c.pulsesAtMost);
    }
}

} // namespace
