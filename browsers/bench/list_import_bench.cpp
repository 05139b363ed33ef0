// A file of 100,000 rows imported into an empty SQLite table, by the text
// import and by the XML rowset import: without a progress, with a progress
// without a window, and under the progress window the list window shows
// (offscreen unless QT_QPA_PLATFORM says otherwise). Beside them, what the
// progress window costs when it is given every row, which the imports spare
// themselves by showing their rows only every so many milliseconds, and how
// long the XML file takes to read before its import.
//
//   browsers_import_bench [rows]           (100000 rows)

#include "AnsiCodePage.h"
#include "ImportedRowChecks.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "THeadlessProgress.h"
#include "TPacedProgress.h"
#include "TProgressObject.h"
#include "TTextImport.h"
#include "TXMLRowset.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

void writeTextFile(const QString &name, int rows)
{
    QString text = QStringLiteral("Kod;Nazev;Datum;Hodiny\r\n");
    for (int i = 1; i <= rows; ++i)
        text += QStringLiteral("%1;Řádek %1;%2;%3\r\n")
                    .arg(i)
                    .arg(QDate(2024, i % 12 + 1, i % 28 + 1).toString(Qt::ISODate))
                    .arg(i % 9);
    QFile f(name);
    if (!f.open(QIODevice::WriteOnly) || f.write(toAnsi(text)) < 0)
        std::fprintf(stderr, "cannot write %s\n", qPrintable(name));
}

TXMLRowset rowset(int rows)
{
    TXMLRowset r;
    r.columns = {{QStringLiteral("Kod"), QStringLiteral("int")},
                 {QStringLiteral("Nazev"), QStringLiteral("string")},
                 {QStringLiteral("Datum"), QStringLiteral("dateTime")},
                 {QStringLiteral("Hodiny"), QStringLiteral("float")}};
    for (int i = 1; i <= rows; ++i)
        r.rows << QVariantList{i, QStringLiteral("Řádek %1").arg(i),
                               QDateTime(QDate(2024, i % 12 + 1, i % 28 + 1), QTime(0, 0)), double(i % 9)};
    return r;
}

// Seconds of one import into a fresh table.
double timed(TConnection &conn, const std::function<std::optional<int>()> &import, int rows)
{
    conn.execute(QStringLiteral("drop table if exists Cil"));
    conn.execute(QStringLiteral("create table Cil (Kod integer not null primary key, Nazev varchar(40), Datum date, "
                                "Hodiny double)"));
    QElapsedTimer clock;
    clock.start();
    const std::optional<int> imported = import();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (imported != rows)
        std::fprintf(stderr, "imported %d of %d rows\n", imported.value_or(-1), rows);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = app.arguments().size() > 1 ? app.arguments()[1].toInt() : 100000;
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("import.csv"));
    writeTextFile(csv, rows);
    const TXMLRowset xml = rowset(rows);
    TConnection conn(QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("import.db"))));

    std::printf("%d rows imported into an empty SQLite table (seconds)\n", rows);
    std::printf("%-16s %10s %10s %10s\n", "", "none", "headless", "window");
    for (const bool text : {true, false}) {
        double seconds[3];
        for (int mode = 0; mode < 3; ++mode) {
            THeadlessProgress headless(QStringLiteral("Import"));
            std::unique_ptr<TProgressObject> window;
            TAbstractProgress *progress = nullptr;
            if (mode == 1)
                progress = &headless;
            if (mode == 2) {
                window = TProgressObject::CreateProgressBar(QStringLiteral("Import"), true, true);
                window->Show();
                progress = window.get();
            }
            seconds[mode] = timed(
                conn,
                [&]() -> std::optional<int> {
                    if (text)
                        return TTextImport(conn, QStringLiteral("Cil")).importFile(csv, QString(), progress);
                    return importXMLRowset(xml, conn, QStringLiteral("Cil"), nullptr, progress);
                },
                rows);
        }
        std::printf("%-16s %10.2f %10.2f %10.2f\n", text ? "text file" : "XML rowset", seconds[0], seconds[1],
                    seconds[2]);
    }

    // The XML file of those rows read before its import.
    {
        TDataSet imported(&conn);
        imported.setSQL(QStringLiteral("select * from Cil order by Kod"));
        imported.open();
        const QString file = dir.filePath(QStringLiteral("import.xml"));
        saveDataSetToXML(imported, file);
        double seconds[3];
        for (int mode = 0; mode < 3; ++mode) {
            THeadlessProgress headless(QStringLiteral("Import"));
            std::unique_ptr<TProgressObject> window;
            TAbstractProgress *progress = mode == 1 ? &headless : nullptr;
            if (mode == 2) {
                window = TProgressObject::CreateProgressBar(QStringLiteral("Import"), true, true);
                window->Show();
                progress = window.get();
            }
            QElapsedTimer clock;
            clock.start();
            const std::optional<TXMLRowset> read = loadXMLRowset(file, progress);
            seconds[mode] = clock.nsecsElapsed() / 1e9;
            if (!read || read->rows.size() != rows)
                std::fprintf(stderr, "read %lld of %d rows\n", read ? static_cast<long long>(read->rows.size()) : -1LL,
                             rows);
        }
        std::printf("%-16s %10.2f %10.2f %10.2f  (read before its import)\n", "XML file", seconds[0], seconds[1],
                    seconds[2]);
    }

    // The window given every row, with no import around it.
    auto window = TProgressObject::CreateProgressBar(QStringLiteral("Import"), true, true);
    window->Show();
    window->SetMaxValue(rows);
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= rows; ++i)
        window->SetBarPosition(i);
    std::printf("%-16s %10.2f  (the progress window given each of the rows, without an import; the imports show "
                "their rows every %lld ms)\n",
                "each row shown", clock.nsecsElapsed() / 1e9, static_cast<long long>(TPacedProgress::kShowEveryMs));
    return 0;
}
