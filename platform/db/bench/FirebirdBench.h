#pragma once
// The Firebird server of the database benchmarks: the one the environment
// names (KVORIX_FB_HOST, KVORIX_FB_PORT, KVORIX_FB_USER, KVORIX_FB_PASSWORD,
// KVORIX_FB_DATA), as .ci/firebird-start.sh prints it. Without it the
// benchmarks' Firebird variants are not offered. KVORIX_BENCH_SHORT=1 asks
// them for a short run (fewer rows and runs) that only proves they work, as
// test.sh runs them; the figures are taken without it.

#include "FirebirdDatabase.h"

#include <QString>
#include <QUuid>
#include <QtGlobal>

#include <cstdio>

namespace fbbench {

inline bool available() { return !qEnvironmentVariableIsEmpty("KVORIX_FB_HOST"); }

inline bool shortRun() { return qEnvironmentVariable("KVORIX_BENCH_SHORT") == QLatin1String("1"); }

// Takes a first argument "--firebird" off a program's arguments: whether it
// was given. Given without a server in the environment, it says so and sets
// `unavailable`: the program has nothing to measure.
inline bool takeFirebirdArgument(int &argc, char **&argv, bool &unavailable)
{
    unavailable = false;
    if (argc < 2 || qstrcmp(argv[1], "--firebird") != 0)
        return false;
    --argc;
    ++argv;
    unavailable = !available();
    if (unavailable)
        std::printf("no Firebird server given (KVORIX_FB_HOST)\n");
    return true;
}

// n in a full run, n / divisor in a short one.
inline int rows(int n, int divisor = 10) { return shortRun() ? n / divisor : n; }

// A new, empty database on the server, dropped when this goes (its
// connections must be gone by then). Its writes do not wait for the disk, as
// the peers' do not: the figures are the work's.
struct Database {
    QString name, user, password;
    QString connectionString;
    Database()
        : name(QStringLiteral("%1/%2:%3/bench-%4.fdb")
                   .arg(qEnvironmentVariable("KVORIX_FB_HOST"), qEnvironmentVariable("KVORIX_FB_PORT"),
                        qEnvironmentVariable("KVORIX_FB_DATA"), QUuid::createUuid().toString(QUuid::Id128))),
          user(qEnvironmentVariable("KVORIX_FB_USER")), password(qEnvironmentVariable("KVORIX_FB_PASSWORD"))
    {
        createFirebirdDatabase(name, user, password);
        setFirebirdForcedWrites(name, user, password, false);
        connectionString = QStringLiteral("Provider=Firebird;Data Source=%1;User ID=%2;Password=%3").arg(name, user, password);
    }
    ~Database()
    {
        try {
            dropFirebirdDatabase(name, user, password);
        } catch (...) {
            // Left in the server's folder for its stop to remove.
        }
    }
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;
};

// Rows numbered 1 to n made by one procedure text on the server: `insert`
// is an insert statement of the block's variable i (Firebird's recursive
// queries stop at a depth of 1024).
inline QString fillBlock(int n, const QString &insert)
{
    return QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin %2; i = i + 1; end end")
        .arg(n)
        .arg(insert);
}

} // namespace fbbench
