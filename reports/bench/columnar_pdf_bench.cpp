// A columnar report over 10,000 rows of a SQLite table written as PDF, in one
// run beside two peers writing the same table to QPdfWriter:
// - QPainter drawing it by hand (titles, group lines and sums, a rule under
//   every row, page numbers): the least any report can do; the goal is the
//   engine within 2x of it;
// - QTextDocument laying it out as an HTML table with its own pagination, at
//   the same size of type.
// The ratios to both are printed after the table. Then the program runs
// itself once more for 100,000 rows to PDF and prints that run's peak memory
// (the goal: under 150 MB), beside the peak of the same process that only
// reads the rows.
// With KVORIX_BENCH_PDF_DIR set, the PDFs are kept there (columnar.pdf,
// painter.pdf, textdocument.pdf) to be looked at.
#include "ReportPdfExport.h"
#include "ReportUnits.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TPreparedReport.h"
#include "TTab_FastReport_Generator.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

namespace {

// Size of the table that the three timed benchmarks share, and the figure their "rows" counter
// shows. The child runs fill a table of their own with kBigRows.
constexpr int kRows = 10000;
constexpr int kBigRows = 100000;

// The folder for the PDFs. Without the environment variable it is the temporary directory itself,
// so the PDFs go away with it. A folder named there may not exist yet, hence mkpath().
QString outDir(const QTemporaryDir &dir)
{
    const QString keep = qEnvironmentVariable("KVORIX_BENCH_PDF_DIR");
    const QString out = keep.isEmpty() ? dir.path() : keep;
    QDir().mkpath(out);
    return out;
}

// The database file, its connection and the output folder of one run. Members are destroyed in
// reverse order, so the connection closes before dir removes the file under it; keep dir declared
// first. A dataset from rows() is built on the raw connection pointer, so it has to be gone before
// its Data.
struct Data {
    QTemporaryDir dir;
    std::unique_ptr<TConnection> db;
    QString out;

    explicit Data(int rows)
    {
        out = outDir(dir);
        db = std::make_unique<TConnection>(
            QStringLiteral("Provider=SQLite;Data Source=%1").arg(dir.filePath(QStringLiteral("bench.db"))));
        db->execute(QStringLiteral("CREATE TABLE Dochazka (Kod INTEGER PRIMARY KEY, Stredisko VARCHAR(12), "
                                   "Prijmeni VARCHAR(30), Jmeno VARCHAR(20), Datum DATE, Hodiny DOUBLE)"));
        // One transaction around all the inserts: SQLite would otherwise commit each row by
        // itself, and filling 100,000 rows would take far longer than the runs being measured.
        db->beginTransaction();
        const QStringList surnames{"Novák", "Svoboda", "Novotný", "Dvořák", "Černý", "Procházka", "Kučera",
                                   "Veselý", "Horák", "Němec"};
        const QStringList names{"Jan", "Petr", "Jana", "Marie", "Tomáš", "Eva", "Pavel", "Lucie"};
        // Every value follows from i, so each run gets the same table. For i = 1234: Kod 1235,
        // "Středisko 02" (1234 / 1000 + 1), Černý, Jana, 16 May 2024 (day offset 1234 % 366 = 136)
        // and 4.5 hours (1234 % 9 = 1). Each group has 1,000 rows, so 10,000 rows make 10 groups.
        for (int i = 0; i < rows; ++i)
            db->execute(QStringLiteral("INSERT INTO Dochazka VALUES (?, ?, ?, ?, ?, ?)"),
                        {i + 1, QStringLiteral("Středisko %1").arg(i / 1000 + 1, 2, 10, QLatin1Char('0')),
                         surnames.at(i % surnames.size()), names.at(i % names.size()),
                         QDate(2024, 1, 1).addDays(i % 366), 4 + (i % 9) * 0.5});
        db->commit();
    }

    // Opens the query and hands the dataset to the caller. Ordering by Stredisko first keeps the
    // rows of a group together; BM_PainterTableToPdf starts a group whenever the value changes and
    // would split groups without it.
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
    QString file(const char *name) const { return QDir(out).filePath(QString::fromLatin1(name)); }
};

// Built on the first call and kept until the program exits. main() makes that call before the
// benchmarks start, so the filling stays out of their times; the child runs never call it, so this
// table does not count in their peak memory.
Data &data()
{
    static Data d(kRows);
    return d;
}

// One column of the table. The width is in report units, the same that ReportUnits converts to.
// The field is read as Latin-1, but the title as UTF-8 since it has accents.
struct Column {
    const char *field;
    const char *title;
    int width;
    bool sum;
    Qt::Alignment align;
};
// The order counts: BM_PainterTableToPdf pairs its texts with these entries by index, and
// BM_TextDocumentToPdf spells out the same columns by hand, so a column added or moved here has to
// follow in both. Stredisko is not among them because it is the group field.
const Column kColumns[] = {
    {"Kod", "Kód", 50, false, Qt::AlignRight},       {"Prijmeni", "Příjmení", 150, false, Qt::AlignLeft},
    {"Jmeno", "Jméno", 110, false, Qt::AlignLeft},   {"Datum", "Datum", 90, false, Qt::AlignHCenter},
    {"Hodiny", "Hodiny", 70, true, Qt::AlignRight},
};

// Describes the report to the generator: settings of the whole report at the top level, then one
// nested context per column, named by its field.
TGConfigurationContainer::Ptr definition()
{
    auto d = TGConfigurationContainer::Create();
    d->setIsUnSortedContainer(true);
    d->currentSetString(QStringLiteral("ReportTitle"), QStringLiteral("Docházka podle středisek"), true);
    d->currentSetInteger(QStringLiteral("WherePageNumbering"), 6, true);
    d->currentSetInteger(QStringLiteral("WhereDateTime"), 4, true);
    d->currentSetInteger(QStringLiteral("WhereRecordCount"), 4, true);
    d->currentSetBoolean(QStringLiteral("RecordIndexes"), true, true);
    for (const Column &c : kColumns) {
        TGConfigurationContainer *item = d->setContext(QString::fromLatin1(c.field), true);
        item->currentSetInteger(QStringLiteral("TypeOfReportItem"), 0, true);
        item->currentSetInteger(QStringLiteral("ColumnWidth"), c.width, true);
        // Alignment as a number: right is 1, centred 2, anything else 0. So Kod gets 1, Datum 2
        // and Prijmeni 0.
        const int align = c.align == Qt::AlignRight ? 1 : c.align == Qt::AlignHCenter ? 2 : 0;
        item->currentSetIntegerDefault(QStringLiteral("ColumnAlignment"), align, 0);
        item->currentSetBooleanDefault(QStringLiteral("ColumnSum"), c.sum, false);
    }
    return d;
}

// Goes the whole way from definition through prepared pages to the file, so the time measured
// covers building the report as well as writing the PDF.
int columnarToPdf(TDataSet &rows, const QString &file)
{
    auto d = definition();
    TTab_FastReport_Generator builder(rows, QStringLiteral("Docházka"), *d, nullptr, false, nullptr,
                                      QStringLiteral("Stredisko"), false);
    const auto prepared = builder.prepare(false);
    ReportPdfExport::exportToFile(*prepared, file);
    return prepared->pageCount();
}

void BM_ColumnarReportToPdf(benchmark::State &state)
{
    // The query is opened once, outside the timed loop, here and in both peers, so none of the
    // three is charged for opening it.
    auto rows = data().rows();
    int pages = 0;
    for (auto _ : state)
        pages = columnarToPdf(*rows, data().file("columnar.pdf"));
    state.counters["pages"] = pages;
    state.counters["rows"] = kRows;
}

// The peer: the same table drawn with QPainter on QPdfWriter, as a program
// would draw it by hand: the title, the column titles on every page, a group
// line and group sums, a rule under every row, the page number and the date
// at the foot, the record count at the end. The same paper, margins, fonts
// and resolution as the report.
void BM_PainterTableToPdf(benchmark::State &state)
{
    auto rows = data().rows();
    int pages = 0;
    for (auto _ : state) {
        QPdfWriter writer(data().file("painter.pdf"));
        constexpr int kResolution = 600;
        writer.setResolution(kResolution);
        // No margins in the page layout: the coordinates start at the corner of the sheet, and the
        // code adds its own 20 mm.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter p(&writer);
        // From here on everything is drawn in report units. At 96 units per inch the factor is 600
        // / 96 = 6.25, so a column 50 units wide takes 312.5 dots.
        p.scale(kResolution / ReportUnits::kDpi, kResolution / ReportUnits::kDpi);
        const auto font = [](int points, bool bold) {
            QFont f(QStringLiteral("Arial"));
            // The size is given in pixels, which the scale above enlarges with the rest. A point
            // size would be converted at the writer's 600 dpi first and then scaled a second time.
            f.setPixelSize(qRound(ReportUnits::pointsToUnits(points)));
            f.setBold(bold);
            f.setHintingPreference(QFont::PreferNoHinting);
            return f;
        };
        // From this line to the end of the iteration, data is a font and hides the function
        // data(); the file path has to be taken before it.
        const QFont data = font(10, false), title = font(12, true), group = font(12, true);
        const QFontMetricsF fm(data), tm(title);
        const double margin = ReportUnits::fromMm(20), pageWidth = ReportUnits::fromMm(210);
        // The lowest y the table may reach. Two lines of type stay free above the margin for the
        // page number and the date, at the place footer() computes again.
        const double bottom = ReportUnits::fromMm(297) - margin - 2 * fm.height();
        const double indexWidth = 40;
        double tableWidth = indexWidth;
        // Each column brings a gap of 2 units: 40 + 470 + 5 * 2 = 520 in all. The first column
        // starts at 42, after the index and its gap, so the last one ends exactly at 520.
        for (const Column &c : kColumns)
            tableWidth += c.width + 2;
        const double left = (pageWidth - tableWidth) / 2;
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        // line runs on through all groups and pages; after the last row it is the record count
        // printed at the end.
        int page = 1, line = 0;
        double y = margin;
        const auto cell = [&](double x, double w, double rowTop, double rowHeight, const QString &text,
                              Qt::Alignment align) {
            p.drawText(QRectF(x + 2, rowTop, w - 4, rowHeight), int(align | Qt::AlignVCenter), text);
        };
        // Draws the column titles at y, moves y below them and leaves the data font set, which the
        // rows drawn next rely on.
        const auto header = [&] {
            p.setFont(title);
            double x = left + indexWidth + 2;
            p.drawLine(QPointF(left, y), QPointF(left + tableWidth, y));
            for (const Column &c : kColumns) {
                cell(x, c.width, y, tm.height() + 4, QString::fromUtf8(c.title), Qt::AlignLeft);
                x += c.width + 2;
            }
            y += tm.height() + 4;
            p.drawLine(QPointF(left, y), QPointF(left + tableWidth, y));
            p.setFont(data);
        };
        const auto footer = [&] {
            p.setFont(data);
            const double footTop = ReportUnits::fromMm(297) - margin - 2 * fm.height();
            p.drawText(QRectF(margin, footTop, pageWidth - 2 * margin, fm.height()), Qt::AlignRight,
                       QStringLiteral("Strana %1").arg(page));
            p.drawText(QRectF(margin, footTop + fm.height(), pageWidth - 2 * margin, fm.height()), Qt::AlignLeft, now);
        };
        // Has to be called before anything h high is drawn. If it fits, nothing happens; if not,
        // the page is closed and y ends up below the column titles of a new one. The foot comes
        // before ++page, so it bears the number of the page being left.
        const auto room = [&](double h) {
            if (y + h <= bottom)
                return;
            footer();
            writer.newPage();
            ++page;
            y = margin;
            header();
        };
        p.setFont(title);
        p.drawText(QRectF(margin, y, pageWidth - 2 * margin, tm.height()), Qt::AlignLeft,
                   QStringLiteral("Docházka podle středisek"));
        y += tm.height() + 8;
        header();
        QString current;
        double groupSum = 0, total = 0;
        // Prints groupSum as it stands, so it has to run before the sum is reset for the next
        // group. There is a single sum, that of the hours, so kColumns may mark only one column
        // with sum.
        const auto groupFooter = [&] {
            room(fm.height() + 8);
            p.drawLine(QPointF(left, y), QPointF(left + tableWidth, y));
            double x = left + indexWidth + 2;
            for (const Column &c : kColumns) {
                if (c.sum)
                    cell(x, c.width, y, fm.height() + 4, QString::number(groupSum, 'f', 1).replace(u'.', u','),
                         c.align);
                x += c.width + 2;
            }
            y += fm.height() + 8;
        };
        TDataSet &ds = *rows;
        // The fields are looked up once per document; the references give the values of whichever
        // row the dataset stands on.
        TField &kod = ds.fieldByName(QStringLiteral("Kod")), &stredisko = ds.fieldByName(QStringLiteral("Stredisko")),
               &prijmeni = ds.fieldByName(QStringLiteral("Prijmeni")), &jmeno = ds.fieldByName(QStringLiteral("Jmeno")),
               &datum = ds.fieldByName(QStringLiteral("Datum")), &hodiny = ds.fieldByName(QStringLiteral("Hodiny"));
        // The same dataset serves every iteration and is left at its end by the one before, so it
        // has to be rewound.
        for (ds.first(); !ds.eof(); ds.next()) {
            const QString g = stredisko.asString();
            // On the first row current is still empty, so no sums are printed. At row 1001 the
            // value turns to "Středisko 02": the first group is closed with 5998,0 (1,000 * 4 +
            // 3,996 * 0.5), then the new line is drawn.
            if (g != current) {
                if (!current.isEmpty())
                    groupFooter();
                room(QFontMetricsF(group).height() + 4);
                // Set only after room(), because a page break in there goes through header() and
                // leaves the data font behind.
                p.setFont(group);
                p.drawText(QRectF(left, y, tableWidth, QFontMetricsF(group).height()), Qt::AlignLeft, g);
                p.setFont(data);
                y += QFontMetricsF(group).height() + 4;
                current = g;
                groupSum = 0;
            }
            const double h = fm.height() + 4;
            // The extra unit is for the rule under the row, so that a row is not parted from its
            // rule.
            room(h + 1);
            const double value = hodiny.asFloat();
            groupSum += value;
            total += value;
            // In the order of kColumns. QString::number() writes a decimal point in any locale,
            // hence the change to a comma.
            const QString texts[] = {kod.asString(), prijmeni.asString(), jmeno.asString(),
                                     datum.asQDateTime().date().toString(QStringLiteral("dd.MM.yyyy")),
                                     QString::number(value, 'f', 1).replace(u'.', u',')};
            cell(left, indexWidth, y, h, QString::number(++line), Qt::AlignRight);
            double x = left + indexWidth + 2;
            for (size_t i = 0; i < std::size(kColumns); ++i) {
                cell(x, kColumns[i].width, y, h, texts[i], kColumns[i].align);
                x += kColumns[i].width + 2;
            }
            y += h;
            p.drawLine(QPointF(left, y), QPointF(left + tableWidth, y));
            y += 1;
        }
        // No change of group follows the last row, so its sums are drawn here.
        groupFooter();
        // Reserves the total and the record count together: they take 2 * fm.height() + 4, so
        // neither needs a check of its own and both land on one page.
        room(2 * fm.height() + 8);
        p.drawText(QRectF(left, y, tableWidth, fm.height()), Qt::AlignRight,
                   QString::number(total, 'f', 1).replace(u'.', u','));
        y += fm.height() + 4;
        p.drawText(QRectF(margin, y, pageWidth - 2 * margin, fm.height()), Qt::AlignLeft,
                   QStringLiteral("Záznamů celkem : %1").arg(line));
        // room() draws the foot only on the pages it leaves, so the last page gets its own here.
        footer();
        p.end();
        pages = page;
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = kRows;
}

// The peer: the same rows as an HTML table in a QTextDocument printed to a PDF
// with the document's own pagination, its type at the report's size.
void BM_TextDocumentToPdf(benchmark::State &state)
{
    auto rows = data().rows();
    int pages = 0;
    for (auto _ : state) {
        QString html;
        // Reserves about 160 characters a row up front, so the string does not have to be moved
        // again and again as it grows.
        html.reserve(kRows * 160);
        html += QStringLiteral("<h2>Docházka podle středisek</h2><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">"
                               "<tr><th>Index</th><th>Kód</th><th>Příjmení</th><th>Jméno</th><th>Datum</th>"
                               "<th>Hodiny</th></tr>");
        int line = 0;
        for (rows->first(); !rows->eof(); rows->next()) {
            // The number fills %1 first; the second arg() then puts in %2 to %6 in a single pass,
            // so a percent sign within a value would not be taken for a placeholder. The names are
            // escaped because setHtml() would read < or & in them as markup.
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
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(qRound(ReportUnits::pointsToUnits(10)));
        doc.setDefaultFont(font);
        doc.setHtml(html);
        QPdfWriter writer(data().file("textdocument.pdf"));
        writer.setResolution(600);
        // Here the margins belong to the page layout, unlike in the painter's version:
        // paintRectPixels() below then gives the page without them.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        // The page in the document's own units (96 dots per inch): print()
        // scales it to the writer's resolution, so the type keeps its size.
        doc.setPageSize(writer.pageLayout().paintRectPixels(int(ReportUnits::kDpi)).size());
        doc.print(&writer);
        pages = doc.pageCount();
    }
    state.counters["pages"] = pages;
    state.counters["rows"] = kRows;
}

// A fixed number of iterations keeps the run short, and it is also appended to the benchmark's
// name as "/iterations:3", which the lookup in main() allows for.
BENCHMARK(BM_ColumnarReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PainterTableToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TextDocumentToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// Keeps the time of every run beside the console's table.
class Collecting : public benchmark::ConsoleReporter {
public:
    // Keyed by the full name of the run. Both times are per iteration and in the benchmark's unit,
    // here milliseconds for all three, so the unit cancels out in the ratios.
    std::map<std::string, std::pair<double, double>> times; // real, CPU
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
        ConsoleReporter::ReportRuns(runs);
    }
};

// Peak resident memory of this process so far, in MB.
double peakMegabytes()
{
    // Exists on Linux only; elsewhere the result is -1, as it is when the line is not found.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   123456 kB" is cut after the colon, trimmed and split at the space;
    // 123456 / 1024 gives 120.6 MB.
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// One run of the big report in this process: "--big" writes the PDF,
// "--big-rows-only" reads the rows and nothing else.
int bigRun(bool report)
{
    // The peak never falls again within a process, so each variant needs a process of its own.
    // Both fill the same table first, so the rows-only figure holds that cost too and can be set
    // beside the other.
    Data d(kBigRows);
    auto rows = d.rows();
    int pages = 0;
    if (report) {
        pages = columnarToPdf(*rows, d.file("columnar-100000.pdf"));
    } else {
        int n = 0;
        for (rows->first(); !rows->eof(); rows->next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
    // The line that childRun() splits at spaces: pages first, peak second, read by position in
    // main(). Nothing else may go to standard output in a child run.
    std::printf("%d %.1f\n", pages, peakMegabytes());
    return 0;
}

// Starts this same program with one flag and returns the words it printed. The wait has no limit,
// as the big report may outlast the default 30 seconds. If the child prints nothing, value(1) on
// the result is an empty string.
QStringList childRun(const char *flag)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(flag)});
    child.waitForFinished(-1);
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().split(u' ');
}

} // namespace

int main(int argc, char **argv)
{
    // Qt picks its platform when the application object is created, so this has to come first. A
    // platform already set is kept, and the child processes inherit the choice.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    // The flags are handled before data() and the benchmark library are touched, so a child holds
    // nothing but its own big table.
    if (argc == 2 && qstrcmp(argv[1], "--big") == 0)
        return bigRun(true);
    if (argc == 2 && qstrcmp(argv[1], "--big-rows-only") == 0)
        return bigRun(false);
    data();
    benchmark::Initialize(&argc, argv);
    Collecting reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Finds a run by its plain name or by that name followed by a slash: "BM_PainterTableToPdf"
    // matches "BM_PainterTableToPdf/iterations:3". A benchmark left out by a filter gives -1, and
    // ratio() then prints nothing.
    const auto time = [&](const std::string &name) {
        for (const auto &[run, t] : reporter.times)
            if (run == name || run.rfind(name + "/", 0) == 0)
                return t;
        return std::pair<double, double>(-1, -1);
    };
    // Real time and CPU time: on a loaded machine the CPU time is the steadier figure.
    const auto ratio = [&](const char *a, const char *b, const char *what) {
        const auto x = time(a), y = time(b);
        if (x.first <= 0 || y.first <= 0)
            return;
        std::printf("%s: %.2fx real time, %.2fx CPU time\n", what, x.first / y.first, x.second / y.second);
    };
    std::printf("\n");
    // The report is divided by the painter here, so lower is better; in the next line it is the
    // divisor, so higher is better. With 300 ms against 200 ms this one prints 1.50x.
    ratio("BM_ColumnarReportToPdf", "BM_PainterTableToPdf", "columnar report / QPainter table (goal: at most 2x)");
    ratio("BM_TextDocumentToPdf", "BM_ColumnarReportToPdf", "QTextDocument table / columnar report (the report's lead)");
    // The child runs take a while; flushing lets the ratios show before them even when the output
    // goes to a pipe or a file.
    std::fflush(stdout);
    const QStringList big = childRun("--big");
    const QStringList rowsOnly = childRun("--big-rows-only");
    std::printf("%d rows to PDF: %s pages, peak memory %s MB (reading the rows alone: %s MB; goal: under 150 MB)\n",
                kBigRows, qPrintable(big.value(0)), qPrintable(big.value(1)), qPrintable(rowsOnly.value(1)));
    return 0;
}
