// A columnar report over 10,000 rows of a SQLite table written as PDF, beside
// the same table printed through QTextDocument to QPdfWriter, in one run.
// With KVORIX_BENCH_PDF_DIR set, both PDFs are kept there (columnar.pdf,
// peer.pdf) to be looked at.
#include "ReportPdfExport.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TPreparedReport.h"
#include "TTab_FastReport_Generator.h"

#include <QApplication>
#include <QDir>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 10000;

struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> db;
    QString out;

    Data()
    {
        const QString keep = qEnvironmentVariable("KVORIX_BENCH_PDF_DIR");
        out = keep.isEmpty() ? dir.path() : keep;
        QDir().mkpath(out);
        db = std::make_unique<TConnection>(
            QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("bench.db"))));
        db->execute(QStringLiteral("CREATE TABLE Dochazka (Kod INTEGER PRIMARY KEY, Stredisko VARCHAR(10), "
                                   "Prijmeni VARCHAR(30), Jmeno VARCHAR(20), Datum DATE, Hodiny DOUBLE)"));
        db->beginTransaction();
        const QStringList surnames{"Novák", "Svoboda", "Novotný", "Dvořák", "Černý", "Procházka", "Kučera",
                                   "Veselý", "Horák", "Němec"};
        const QStringList names{"Jan", "Petr", "Jana", "Marie", "Tomáš", "Eva", "Pavel", "Lucie"};
        for (int i = 0; i < kRows; ++i)
            db->execute(QStringLiteral("INSERT INTO Dochazka VALUES (?, ?, ?, ?, ?, ?)"),
                        {i + 1, QStringLiteral("Středisko %1").arg(i / 1000 + 1), surnames.at(i % surnames.size()),
                         names.at(i % names.size()), QDate(2024, 1, 1).addDays(i % 366), 4 + (i % 9) * 0.5});
        db->commit();
    }

    std::unique_ptr<TDataSet> rows()
    {
        auto ds = std::make_unique<TDataSet>(db.get());
        ds->setSQL(QStringLiteral("SELECT Kod, Stredisko, Prijmeni, Jmeno, Datum, Hodiny FROM Dochazka "
                                  "ORDER BY Stredisko, Kod"));
        ds->open();
        ds->fieldByName(QStringLiteral("Datum")).setDisplayFormat(QStringLiteral("dd.mm.yyyy"));
        ds->fieldByName(QStringLiteral("Hodiny")).setDisplayFormat(QStringLiteral("0.0"));
        ds->fieldByName(QStringLiteral("Prijmeni")).setDisplayLabel(QStringLiteral("Příjmení"));
        ds->fieldByName(QStringLiteral("Jmeno")).setDisplayLabel(QStringLiteral("Jméno"));
        ds->fieldByName(QStringLiteral("Kod")).setDisplayLabel(QStringLiteral("Kód"));
        return ds;
    }
};

Data &data()
{
    static Data d;
    return d;
}

TGConfigurationContainer::Ptr definition()
{
    auto d = TGConfigurationContainer::Create();
    d->setIsUnSortedContainer(true);
    d->currentSetString(QStringLiteral("ReportTitle"), QStringLiteral("Docházka podle středisek"), true);
    d->currentSetInteger(QStringLiteral("WherePageNumbering"), 6, true);
    d->currentSetInteger(QStringLiteral("WhereDateTime"), 4, true);
    d->currentSetInteger(QStringLiteral("WhereRecordCount"), 4, true);
    d->currentSetBoolean(QStringLiteral("RecordIndexes"), true, true);
    const struct { const char *name; int width; bool sum; int align; } columns[] = {
        {"Kod", 50, false, 1}, {"Prijmeni", 150, false, 0}, {"Jmeno", 110, false, 0},
        {"Datum", 90, false, 2}, {"Hodiny", 70, true, 1},
    };
    for (const auto &c : columns) {
        TGConfigurationContainer *item = d->setContext(QString::fromLatin1(c.name), true);
        item->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
        item->currentSetInteger(QStringLiteral("ColumnWidth"), c.width, true);
        item->currentSetIntegerDefault(QStringLiteral("ColumnAlignment"), c.align, 0);
        item->currentSetBooleanDefault(QStringLiteral("ColumnSum"), c.sum, false);
    }
    return d;
}

void BM_ColumnarReportToPdf(benchmark::State &state)
{
    auto rows = data().rows();
    auto d = definition();
    int pages = 0;
    for (auto _ : state) {
        TTab_FastReport_Generator builder(*rows, QStringLiteral("Docházka"), *d, nullptr, false, nullptr,
                                          QStringLiteral("Stredisko"), false);
        const auto prepared = builder.prepare();
        ReportPdfExport::exportToFile(*prepared, QDir(data().out).filePath(QStringLiteral("columnar.pdf")));
        pages = prepared->pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = kRows;
}

// The peer: the same rows as an HTML table in a QTextDocument printed to a PDF.
void BM_TextDocumentToPdf(benchmark::State &state)
{
    auto rows = data().rows();
    int pages = 0;
    for (auto _ : state) {
        QString html;
        html.reserve(kRows * 160);
        html += QStringLiteral("<h2>Docházka podle středisek</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"
                               "<tr><th>Index</th><th>Kód</th><th>Příjmení</th><th>Jméno</th><th>Datum</th>"
                               "<th>Hodiny</th></tr>");
        int line = 0;
        for (rows->first(); !rows->eof(); rows->next()) {
            html += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td><td>%5</td><td>%6</td></tr>")
                        .arg(++line)
                        .arg(rows->fieldByName(QStringLiteral("Kod")).asString(),
                             rows->fieldByName(QStringLiteral("Prijmeni")).asString().toHtmlEscaped(),
                             rows->fieldByName(QStringLiteral("Jmeno")).asString().toHtmlEscaped(),
                             rows->fieldByName(QStringLiteral("Datum")).asQDateTime().date().toString(
                                 QStringLiteral("dd.MM.yyyy")),
                             QString::number(rows->fieldByName(QStringLiteral("Hodiny")).asFloat(), 'f', 1));
        }
        html += QStringLiteral("</table>");
        QTextDocument doc;
        doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
        doc.setHtml(html);
        QPdfWriter writer(QDir(data().out).filePath(QStringLiteral("peer.pdf")));
        writer.setResolution(600);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        doc.setPageSize(writer.pageLayout().paintRectPixels(writer.resolution()).size());
        doc.print(&writer);
        pages = doc.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = kRows;
}

BENCHMARK(BM_ColumnarReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    data();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
