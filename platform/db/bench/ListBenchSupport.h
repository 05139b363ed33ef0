#pragma once
// What the list benchmarks share: the attendance table of a million rows on
// SQLite, the memory of the process, and painting a view as the screen would.

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QTableView>

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace listbench {

// The attendance table as the structure definition makes it on SQLite, filled
// with rows a minute apart across 400 persons.
inline void createDatabase(const QString &path, int rows)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("create"));
    db.setDatabaseName(path);
    if (!db.open())
        qFatal("cannot create %s", qPrintable(path));
    QSqlQuery q(db);
    const QStringList statements = {
        QStringLiteral("PRAGMA journal_mode=WAL"), // as the program keeps its database
        QStringLiteral("create table PuvodniDochazka (RC char(15) not null, OsobniCislo char(15) not null, "
                       "DatumNastupu timestamp not null, DatumCasOperace timestamp not null, "
                       "KodOperace char(10) not null, Terminal char(10), Karta char(25), "
                       "VlozenoManualne smallint not null default 0, Uzivatel char(25), Poznamka char(40), "
                       "primary key (RC, OsobniCislo, DatumNastupu, DatumCasOperace))"),
        // As the program indexes it: the time, then the key that orders equal times.
        QStringLiteral("create index PuvodniDochazkaDatumCasOperace on PuvodniDochazka (DatumCasOperace, RC, "
                       "OsobniCislo, DatumNastupu)"),
        QStringLiteral("insert into PuvodniDochazka with recursive n(i) as (select 1 union all select i + 1 from n "
                       "where i < %1) select printf('%06d/%04d', i % 400, i % 400), printf('%d', i % 400), "
                       "'2015-01-01 00:00:00.000', strftime('%Y-%m-%d %H:%M:%S.000', '2020-01-01', "
                       "'+' || i || ' minutes'), printf('%d', i % 4), 'T' || (i % 7), printf('%010d', i % 400), "
                       "0, NULL, NULL from n")
            .arg(rows),
    };
    for (const QString &sql : statements)
        if (!q.exec(sql))
            qFatal("%s", qPrintable(q.lastError().text()));
}

inline long rssKb()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

inline long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The processor time the process has used so far (user and system), in
// nanoseconds: on a loaded machine a fairer measure than the wall clock.
inline qint64 cpuNs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (qint64(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000LL
        + (qint64(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
}

// The machine's load average (1, 5, 15 minutes), to quote beside the figures.
inline QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("unknown");
    return QString::fromLatin1(f.readLine()).section(QLatin1Char(' '), 0, 2);
}

// Shows the view and paints it as the screen would.
inline void paint(QTableView &view)
{
    QApplication::processEvents();
    view.viewport()->grab();
}

} // namespace listbench
