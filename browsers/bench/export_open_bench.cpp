// How long LibreOffice takes to open a list exported as a document (.odt)
// beside the same rows exported as a workbook (.xlsx), the two alternating,
// each run in a fresh office of its own. Two measures:
// - open (the default): the office, started beforehand without a window,
//   loads the file and lays it out until it knows its printed pages
//   (office_open.py, python3-uno); the wall seconds and the office's
//   processor seconds;
// - any other word is a target of `soffice --headless --convert-to` (pdf:
//   the whole document laid out and drawn, the office's start included).
// Prints the median of each, the ratio, and the same for a one-row file to
// tell the work from the office's own.
//
//   browsers_export_open_bench [rows] [runs] [measure]   (100000 rows, 3 runs, open)
//
// Needs LibreOffice (Debian's libreoffice-writer-nogui, libreoffice-calc-nogui
// and python3-uno, which setup.sh installs with KVORIX_SETUP_BENCHMARKS=1).

#include "ExportDefinition.h"
#include "MachineNumbers.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TScriptFormatSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString connectionString(const QString &db) { return QStringLiteral("Provider=SQLite;Data Source=%1").arg(db); }

// Rows of punches as a list window shows them: a number, a name, a date-time
// with seconds, an amount, a terminal.
void createTable(const QString &db, int rows)
{
    TConnection conn(connectionString(db));
    conn.execute(QStringLiteral("create table Prichody (Kod integer not null primary key, Jmeno varchar(40), "
                                "Cas timestamp, Castka numeric(12,2), Terminal varchar(10))"));
    conn.execute(QStringLiteral(
        "insert into Prichody with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
        "select i, 'Zaměstnanec ' || (i % 250), strftime('%Y-%m-%d %H:%M:%S.000', '2026-01-01', '+' || (i * 37) || "
        "' seconds'), round(i * 1.25, 2), 'T' || (i % 7) from n")
                     .arg(rows));
}

void exportRows(const QString &db, const QString &odt, const QString &xlsx)
{
    TConnection conn(connectionString(db));
    TDataSet rows(&conn);
    rows.setSQL(QStringLiteral("select * from Prichody order by Kod"));
    rows.open();
    TDataSetMover walk(&rows, nullptr);
    auto definition = TGConfigurationContainer::Create();
    definition->setIsUnSortedContainer(true);
    for (const char *column : {"Kod", "Jmeno", "Cas", "Castka", "Terminal"})
        ExportDefinition::appendFieldColumn(*definition, QString::fromLatin1(column));
    TExportWriter writer(rows, walk, false);
    writer.writeDocument(*definition, odt);
    writer.writeSpreadsheet(*definition, xlsx);
}

struct Timing {
    double seconds = -1, cpu = -1;
};

// The office opening the file and laying it out, by office_open.py.
Timing open(const QString &file)
{
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    script.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(KVORIX_OFFICE_OPEN), file});
    const QList<QByteArray> out =
        script.waitForFinished(-1) && script.exitCode() == 0 ? script.readAllStandardOutput().split(' ') : QList<QByteArray>();
    if (out.size() != 3) {
        std::fprintf(stderr, "office_open.py failed on %s\n", qPrintable(file));
        return {};
    }
    return {out[0].toDouble(), out[1].toDouble()};
}

// Seconds soffice takes to convert the file, in an office profile of its own.
double convert(const QString &file, const QString &target, const QString &work)
{
    const QString profile = QDir(work).filePath(QStringLiteral("profile"));
    const QString out = QDir(work).filePath(QStringLiteral("out"));
    QDir(out).removeRecursively();
    QProcess office;
    office.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    office.start(QStringLiteral("soffice"), {QStringLiteral("-env:UserInstallation=file://") + profile,
                                             QStringLiteral("--headless"), QStringLiteral("--norestore"),
                                             QStringLiteral("--convert-to"), target, QStringLiteral("--outdir"), out,
                                             file});
    if (!office.waitForFinished(-1) || office.exitCode() != 0 || QDir(out).isEmpty()) {
        std::fprintf(stderr, "soffice failed on %s: %s\n", qPrintable(file), office.readAll().constData());
        return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    keepMachineNumbersInCForm(); // the spreadsheets written and the figures read back
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int rows = args.size() > 1 ? args[1].toInt() : 100000;
    const int runs = args.size() > 2 ? args[2].toInt() : 3;
    const QString target = args.size() > 3 ? args[3] : QStringLiteral("open");
    const bool opening = target == QLatin1String("open");
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
        std::fprintf(stderr, "soffice not found: install libreoffice-writer-nogui and libreoffice-calc-nogui\n");
        return 1;
    }
    TScriptFormatSettings::defaults() = TScriptFormatSettings::fromLocale(QLocale(QLocale::Czech));
    QTemporaryDir dir;
    struct Size {
        const char *name;
        int rows;
        std::vector<double> odt, xlsx, odtCpu, xlsxCpu;
    } sizes[] = {{"one row", 1, {}, {}, {}, {}}, {"the list", rows, {}, {}, {}, {}}};
    for (Size &size : sizes) {
        const QString db = dir.filePath(QStringLiteral("list%1.db").arg(size.rows));
        const QString odt = dir.filePath(QStringLiteral("list%1.odt").arg(size.rows));
        const QString xlsx = dir.filePath(QStringLiteral("list%1.xlsx").arg(size.rows));
        createTable(db, size.rows);
        exportRows(db, odt, xlsx);
        if (!opening)
            convert(odt, target, dir.path()); // the office's profile made once, outside the timing
        for (int run = 0; run < runs; ++run) {
            const Timing x = opening ? open(xlsx) : Timing{convert(xlsx, target, dir.path())};
            const Timing o = opening ? open(odt) : Timing{convert(odt, target, dir.path())};
            if (x.seconds < 0 || o.seconds < 0)
                return 1;
            size.xlsx.push_back(x.seconds);
            size.odt.push_back(o.seconds);
            size.xlsxCpu.push_back(x.cpu);
            size.odtCpu.push_back(o.cpu);
            std::printf("%-20s run %d: xlsx %8.2f s, odt %8.2f s", size.name, run + 1, x.seconds, o.seconds);
            if (opening)
                std::printf(" (processor: xlsx %.2f s, odt %.2f s)", x.cpu, o.cpu);
            std::printf("\n");
            std::fflush(stdout);
        }
    }
    if (opening)
        std::printf("\nLibreOffice without a window opening the file until its pages are counted, median of %d runs\n",
                    runs);
    else
        std::printf("\nsoffice --headless --convert-to %s, median of %d runs\n", qPrintable(target), runs);
    std::printf("%-20s %8s %10s %10s %8s\n", "file", "rows", "xlsx s", "odt s", "odt/xlsx");
    for (const Size &size : sizes)
        std::printf("%-20s %8d %10.2f %10.2f %8.2f\n", size.name, size.rows, median(size.xlsx), median(size.odt),
                    median(size.odt) / median(size.xlsx));
    if (opening)
        for (const Size &size : sizes)
            std::printf("%-20s %8d %10.2f %10.2f %8.2f   (processor seconds)\n", size.name, size.rows,
                        median(size.xlsxCpu), median(size.odtCpu), median(size.odtCpu) / median(size.xlsxCpu));
    const double work = (median(sizes[1].odt) - median(sizes[0].odt))
        / std::max(0.01, median(sizes[1].xlsx) - median(sizes[0].xlsx));
    std::printf("%-20s %8s %10.2f %10.2f %8.2f\n", "the list, less one", "", median(sizes[1].xlsx) - median(sizes[0].xlsx),
                median(sizes[1].odt) - median(sizes[0].odt), work);
    return 0;
}
