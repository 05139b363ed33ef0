// A list of 100,000 rows on SQLite (a number, a name with a second line in
// every fifth row, a date, a number of hours, NULLs among them) exported to
// a text file, an .xlsx workbook, an .odt document and an XML rowset file
// (the list window's XML export), each in a process of its own so that its
// peak memory is its own, beside a process that only walks the same rows.
// Every export reports to a progress without a window, as it does to the
// window's (the rows counted first, the application's events handled at
// every step). Prints the time, the peak memory and the file's size.
//
//   browsers_export_bench [rows]           (100000 rows)
//
// With KVORIX_BENCH_EXPORT_DIR set, the files are kept there to be opened.

#include "ExportDefinition.h"
#include "MachineNumbers.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TField.h"
#include "THeadlessProgress.h"
#include "TScriptFormatSettings.h"
#include "TXMLRowset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

namespace {

const char *const kFormats[] = {"walk", "txt", "xlsx", "odt", "xml"};

long peakRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

QString connectionString(const QString &db) { return QStringLiteral("Provider=SQLite;Data Source=%1").arg(db); }

void createTable(const QString &db, int rows)
{
    TConnection conn(connectionString(db));
    conn.execute(QStringLiteral("create table Velka (Kod integer not null primary key, Nazev varchar(40), "
                                "Datum date, Hodiny double)"));
    conn.execute(QStringLiteral(
        "insert into Velka with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "select i, 'Řádek ' || i || case when i % 5 = 0 then char(13, 10) || 'druhý řádek' else '' end, "
        "case when i % 7 = 0 then null else strftime('%Y-%m-%d 00:00:00.000', '2024-01-01', '+' || (i % 366) || "
        "' days') end, case when i % 11 = 0 then null else i / 4.0 end from n")
                     .arg(rows));
}

// One export in this process; prints "seconds peak-kB bytes".
int runOne(const QString &format, const QString &db, const QString &out)
{
    TScriptFormatSettings::defaults() = TScriptFormatSettings::fromLocale(QLocale(QLocale::Czech));
    TConnection conn(connectionString(db));
    TDataSet rows(&conn);
    rows.setSQL(QStringLiteral("select * from Velka order by Kod"));
    QElapsedTimer clock;
    clock.start();
    rows.open();
    TDataSetMover walk(&rows, nullptr);
    auto definition = TGConfigurationContainer::Create();
    definition->setIsUnSortedContainer(true);
    for (const char *column : {"Kod", "Nazev", "Datum", "Hodiny"})
        ExportDefinition::appendFieldColumn(*definition, QString::fromLatin1(column));
    TExportWriter writer(rows, walk, false);
    THeadlessProgress progress(QStringLiteral("Export"));
    const QString file = QDir(out).filePath(QStringLiteral("seznam.") + format);
    if (format == QLatin1String("walk")) {
        qint64 chars = 0;
        for (rows.first(); !rows.eof(); rows.next())
            for (int f = 0; f < rows.fieldCount(); ++f)
                chars += rows.field(f)->asString().size();
        if (chars == 0)
            return 1;
    } else if (format == QLatin1String("txt")) {
        writer.writeTextFile(*definition, file, &progress);
    } else if (format == QLatin1String("xlsx")) {
        writer.writeSpreadsheet(*definition, file, &progress);
    } else if (format == QLatin1String("odt")) {
        writer.writeDocument(*definition, file, &progress);
    } else {
        saveDataSetToXML(rows, file, &progress);
    }
    std::printf("%.2f %ld %lld\n", clock.nsecsElapsed() / 1e9, peakRssKb(),
                static_cast<long long>(QFileInfo(file).size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    keepMachineNumbersInCForm(); // the spreadsheets written and the figures read back
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--one"))
        return runOne(args[2], args[3], args[4]);

    const int rows = args.size() > 1 ? args[1].toInt() : 100000;
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("KVORIX_BENCH_EXPORT_DIR");
    const QString out = keep.isEmpty() ? dir.path() : keep;
    QDir().mkpath(out);
    const QString db = dir.filePath(QStringLiteral("export.db"));
    createTable(db, rows);

    std::printf("%d rows exported, each format in a process of its own\n", rows);
    std::printf("%-6s %10s %14s %12s\n", "format", "seconds", "peak memory", "file");
    for (const char *format : kFormats) {
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--one"), QString::fromLatin1(format), db, out});
        if (!child.waitForFinished(-1) || child.exitCode() != 0) {
            std::fprintf(stderr, "%s failed: %s\n", format, child.readAllStandardError().constData());
            return 1;
        }
        const QStringList figures = QString::fromLatin1(child.readAllStandardOutput()).split(u' ');
        if (figures.size() != 3)
            return 1;
        const bool walk = format == std::string_view("walk");
        std::printf("%-6s %10s %11.0f MB %9.1f MB%s\n", format, qPrintable(figures[0]), figures[1].toDouble() / 1024,
                    walk ? 0.0 : figures[2].toDouble() / 1e6, walk ? "  (the rows only)" : "");
    }
    return 0;
}
