// Painting prepared pages: images, PDF, barcodes, the preview window.
#include "GMessags.h"
#include "ReportPdfExport.h"
#include "ReportChartBuilder.h"
#include "ReportPrinting.h"
#include "ReportTestSupport.h"
#include "ReportUnits.h"
#include "TAbstractProgress.h"
#include "TPreparedReport.h"
#include "TReportEngine.h"
#include "TReportPageView.h"
#include "TReportPreviewForm.h"
#include "TReportRenderer.h"

#include <QDir>
#include <QFile>
#include <QGraphicsScene>
#include <QtCharts/QAbstractAxis>
#include <QtCharts/QChart>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QPainter>
#include <QTemporaryDir>

namespace {

// Twelve rows make three pages: between margins of 10 mm an upright A4 page has about 1047 units
// of height, so five bands of 200 fit and the rows fall 5, 5 and 2. The report, source and engine
// end with this function, and the tests use the prepared pages after that.
std::shared_ptr<TPreparedReport> sample(int rows)
{
    auto report = newReport(QStringLiteral("Vzorek"));
    TReportPage &page = *report->pages.front();
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("D"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.height = 200;
    TReportMemo &memo = addMemo(data, QStringLiteral("M"), QStringLiteral("Řádek [LINE#]"), 0, 0, 300, 40);
    memo.font.size = 20;
    memo.frame.lines = TReportFrame::All;
    auto barcode = std::make_unique<TReportBarcode>();
    barcode->name = QStringLiteral("B");
    barcode->left = 350;
    barcode->width = 200;
    barcode->height = 80;
    barcode->text = QStringLiteral("12345[LINE#]");
    data.add(std::move(barcode));
    // The name must be the one in the band's dataSet. The engine gets this object's address, so it
    // has to live until prepare() has run.
    TTableReportSource source(QStringLiteral("MainDataSet"), {QStringLiteral("X")});
    for (int i = 0; i < rows; ++i)
        source.addRow({TScriptValue(i)});
    TReportEngine engine(*report);
    engine.addDataSource(&source);
    return std::shared_ptr<TPreparedReport>(engine.prepare());
}

// Counts the pixels of the area whose grey is below 128. QRect::bottom() and right() are the last
// row and column inside, hence <=: a height of 40 from 38 runs over 38 to 77. The area must lie
// within the image, as QImage::pixel() gives no usable value outside it.
int darkPixels(const QImage &image, const QRect &area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

TEST(ReportRenderer, PaintsTextFramesAndBarcodesWhereTheyStand)
{
    const auto report = sample(2);
    const QImage image = TReportRenderer::pageImage(*report, 0, 96);
    // At 96 dpi one report unit is one pixel: 210 mm is 793.7 and 297 mm is 1122.5, rounded up to
    // 794 x 1123.
    EXPECT_EQ(image.size(), QSize(qCeil(ReportUnits::fromMm(210)), qCeil(ReportUnits::fromMm(297))));
    const int margin = qRound(ReportUnits::fromMm(10));
    EXPECT_GT(darkPixels(image, QRect(margin, margin, 300, 40)), 300);          // text and frame
    // The barcode's box is 200 x 80 = 16000 pixels, so the limit asks for at least an eighth of it
    // to be dark.
    EXPECT_GT(darkPixels(image, QRect(margin + 350, margin, 200, 80)), 2000);   // bars
    // The strip lies 100 to 180 below the top of the first band, under the barcode that ends at 80
    // and before the second row at 200. Sideways it is in the gap between the memo, ending at 300,
    // and the barcode, starting at 350.
    EXPECT_EQ(darkPixels(image, QRect(margin + 320, margin + 100, 20, 80)), 0); // nothing between rows
}

TEST(ReportRenderer, PaintsChartsThroughTheChartModule)
{
    // The program draws charts through its chart module, opened at the first chart.
    auto report = newReport(QStringLiteral("Graf"));
    TReportBand &title = report->pages.front()->addBand(TBandKind::ReportTitle, QStringLiteral("T"));
    title.height = 300;
    auto chart = std::make_unique<TReportChart>();
    chart->name = QStringLiteral("Chart1");
    chart->width = 400;
    chart->height = 250;
    auto series = std::make_shared<TReportChartSeries>();
    // Labels and values belong together by position, so Po is 8, Út 6 and St 7.5. They are given
    // directly, which is why this engine needs no data source.
    series->labels = {QStringLiteral("Po"), QStringLiteral("Út"), QStringLiteral("St")};
    series->values = {8, 6, 7.5};
    // Black brings the bars under the grey limit of darkPixels(); a light colour would not be
    // counted.
    series->color = Qt::black;
    chart->series.push_back(series);
    title.add(std::move(chart));
    TReportEngine engine(*report);
    const std::unique_ptr<TPreparedReport> prepared(engine.prepare());
    // The prepared report keeps its charts in a list of its own; without an entry there the
    // painted image would prove nothing.
    ASSERT_EQ(prepared->charts.size(), 1u);
    const QImage image = TReportRenderer::pageImage(*prepared, 0, 96);
    const int margin = qRound(ReportUnits::fromMm(10));
    EXPECT_GT(darkPixels(image, QRect(margin, margin, 400, 250)), 2000); // the black bars
    // The chart ends at 250 and the band at 300, so the rows from 260 to 289 are still in the band
    // but below the chart.
    EXPECT_EQ(darkPixels(image, QRect(margin, margin + 260, 400, 30)), 0);
}

TEST(ReportRenderer, ABarcodeThatCannotBeEncodedSaysWhy)
{
    // The image is not filled, because just the return values and the error text are checked. The
    // painter is declared after it and so is destroyed first, as QPainter requires of its device.
    QImage image(100, 50, QImage::Format_RGB32);
    QPainter painter(&image);
    QString error;
    // EAN13 encodes digits only, so letters have to fail with a reason in error.
    EXPECT_FALSE(TReportRenderer::paintBarcode(painter, QRectF(0, 0, 100, 50), QStringLiteral("EAN13"),
                                               QStringLiteral("písmena"), true, Qt::black, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(TReportRenderer::paintBarcode(painter, QRectF(0, 0, 100, 50), QStringLiteral("Nic"),
                                               QStringLiteral("1"), true, Qt::black, &error));
    // error still held the EAN13 message before this call, so the exact text also shows that a
    // later failure replaces an earlier one.
    EXPECT_EQ(error, QStringLiteral("Neznámý druh čárového kódu: Nic"));
    // The kind is found in lower case too, and a QR code takes letters beyond ASCII.
    EXPECT_TRUE(TReportRenderer::paintBarcode(painter, QRectF(0, 0, 100, 50), QStringLiteral("qrcode"),
                                              QStringLiteral("Kvorix ěščř"), false, Qt::black, &error));
}

TEST(ReportPdfExport, WritesEveryPageAndKeepsAnOldFileOnFailure)
{
    QTemporaryDir dir;
    const auto report = sample(12);
    ASSERT_EQ(report->pageCount(), 3);
    const QString file = dir.filePath(QStringLiteral("a.pdf"));
    ReportPdfExport::exportToFile(*report, file);
    QFile pdf(file);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // The character after Page belongs to the pattern: without it the page tree's own /Type /Pages
    // would be counted as a page.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 3)
        << "pages";
    // The target's directory does not exist, so the file cannot be created and the export has to
    // raise, not return quietly.
    EXPECT_THROW(ReportPdfExport::exportToFile(*report, dir.filePath(QStringLiteral("no/such/dir/b.pdf"))),
                 EReportExportError);
    // A report without pages is refused before the existing file is touched. The size is then read
    // through a new QFile and compared with the bytes read earlier.
    EXPECT_THROW(ReportPdfExport::exportToFile(TPreparedReport(), file), EReportExportError);
    EXPECT_TRUE(QFile(file).size() == bytes.size());
}

TEST(ReportPdfExport, CountsItsPagesOnAProgressWhoseStornoWritesNothing)
{
    // A progress that shows nothing and keeps the bar's last position.
    struct Bar : TAbstractProgress {
        Bar() : TAbstractProgress(QStringLiteral("Export do PDF"), 1) {}
        // Starts at -1 so that a bar never drawn differs from one drawn at 0.
        int last = -1;
        void showBar(int, int value) override { last = value; }
    };
    QTemporaryDir dir;
    const auto report = sample(12);
    const QString file = dir.filePath(QStringLiteral("a.pdf"));
    Bar whole;
    EXPECT_TRUE(ReportPdfExport::exportToFile(*report, file, &whole));
    // A finished export has to leave the bar at its very end, not at the last page but one.
    EXPECT_EQ(whole.last, TProgressRow::barMaximum);
    const qint64 written = QFile(file).size();
    ASSERT_GT(written, 0);
    // Storno: the file written before stays as it was, and nothing lies beside it.
    Bar stopped;
    // Cancelled before the export begins, so the first look at the progress already finds the
    // request. A stop is reported by false, not by an exception.
    stopped.requestCancel();
    EXPECT_FALSE(ReportPdfExport::exportToFile(*report, file, &stopped));
    EXPECT_EQ(QFile(file).size(), written);
    // Hidden files are listed as well, so a temporary file left behind under a hidden name would
    // also fail the test.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.pdf")});
    // The same stop with no earlier file: b.pdf must not come into being at all, not even empty.
    Bar stoppedAtOnce;
    stoppedAtOnce.requestCancel();
    EXPECT_FALSE(ReportPdfExport::exportToFile(*report, dir.filePath(QStringLiteral("b.pdf")), &stoppedAtOnce));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.pdf"))));
}

TEST(ReportPrinting, AnIndexBeyondTheFirstFourMeansTheCurrentPrinter)
{
    const QStringList printers{"P0", "P1", "P2"};
    // Index 3 is within the limit, but the list has three names, so it gives the current printer.
    // 4 and 7 are over both limits, and -1 is below the range.
    const struct { int index; const char *expected; } cases[] = {
        {0, "P0"}, {2, "P2"}, {3, "Current"}, {4, "Current"}, {7, "Current"}, {-1, "Current"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReportPrinting::printerNameForIndex(c.index, printers, QStringLiteral("Current")),
                  QString::fromLatin1(c.expected))
            << c.index;
    // With five names index 3 does find its printer, which shows that the Current for 3 above came
    // from the short list and not from the limit.
    EXPECT_EQ(ReportPrinting::printerNameForIndex(3, {"A", "B", "C", "D", "E"}, QStringLiteral("X")),
              QStringLiteral("D"));
}

TEST(ReportPreviewForm, TurnsPagesAndAsksBeforeOverwritingAnExport)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.pdf"));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Three bytes, so that the size alone tells later whether the file was kept or replaced.
    old.write("old");
    old.close();

    TReportPreviewForm form(sample(12));
    form.resize(900, 700);
    form.show();
    EXPECT_EQ(form.pageCount(), 3);
    EXPECT_EQ(form.currentPage(), 1);
    EXPECT_EQ(form.pageView()->verticalScrollBar()->value(), 0) << "the preview opens at the top of the first page";
    form.lastPage();
    EXPECT_EQ(form.currentPage(), 3);
    form.previousPage();
    EXPECT_EQ(form.currentPage(), 2);
    form.firstPage();
    // Turning back from the first page must stay on it: the number does not fall to 0 or go round
    // to page 3.
    form.previousPage();
    EXPECT_EQ(form.currentPage(), 1);
    const double zoom = form.zoomFactor();
    form.zoomIn();
    EXPECT_GT(form.zoomFactor(), zoom);

    // Stands in for the file dialog and returns a file that exists, which is what brings up the
    // overwrite question. The suggested name is the report's name with .pdf added.
    form.chooseExportFile = [&](const QString &suggested) {
        EXPECT_EQ(suggested, QStringLiteral("Vzorek.pdf"));
        return file;
    };
    QStringList asked;
    TMsgButton answer = TMsgButton::No;
    // The handler holds asked and answer by reference, so changing answer changes the reply to the
    // next question. For the same reason the previous handler must be put back before these locals
    // end.
    const TMessageHandler previous = setMessageHandler([&](const TMessageRequest &request) {
        asked << request.text;
        return std::optional<TMsgButton>(answer);
    });
    form.exportPdf();
    // One question and the answer No: the export stops there and the three bytes stay.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(QFile(file).size(), 3); // kept
    answer = TMsgButton::Yes;
    form.exportPdf();
    // After Yes the file is far larger than the three old bytes, so a real PDF has taken its
    // place.
    EXPECT_GT(QFile(file).size(), 1000);
    setMessageHandler(previous);
}

// A portrait page and a landscape page: the PDF, the printer and the preview
// each show every page at its own size.
std::shared_ptr<TPreparedReport> mixedPages()
{
    auto report = newReport(QStringLiteral("Smíšená"));
    // Page 0 stays upright and page 1 lies on its side; the tests rely on this order.
    report->addPage().portrait = false;
    // The band and memo names take in the page's name, which keeps them apart between the two
    // pages.
    for (const auto &page : report->pages)
        addMemo(page->addBand(TBandKind::ReportTitle, QStringLiteral("T") + page->name), QStringLiteral("M") + page->name,
                page->portrait ? QStringLiteral("Na výšku") : QStringLiteral("Na šířku"));
    // The source has no rows, so the title bands alone have to bring out both pages.
    TTableReportSource none(QStringLiteral("MainDataSet"), {QStringLiteral("X")});
    TReportEngine engine(*report);
    engine.addDataSource(&none);
    return std::shared_ptr<TPreparedReport>(engine.prepare());
}

// The page sizes of a PDF in points, as pdfinfo reads them.
QStringList pdfPageSizes(const QString &file)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                           QStringLiteral("9"), file});
    // The output is complete only when the process has ended. If pdfinfo cannot be started there
    // is nothing to read, the list stays empty and the comparison in the test fails.
    info.waitForFinished();
    QStringList sizes;
    // A line such as "Page 2 size: 841.89 x 595.276 pts" gives "842 x 595". Rounding to whole
    // points hides small differences between the writers of the files.
    const QRegularExpression size(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+)"));
    for (const QString &line : QString::fromLatin1(info.readAllStandardOutput()).split(u'\n'))
        if (const auto m = size.match(line); m.hasMatch())
            sizes << QStringLiteral("%1 x %2").arg(qRound(m.captured(1).toDouble())).arg(qRound(m.captured(2).toDouble()));
    return sizes;
}

TEST(ReportPages, KeepTheirOwnSizeInThePdfOnThePrinterAndInThePreview)
{
    const auto report = mixedPages();
    ASSERT_EQ(report->pageCount(), 2);
    // The prepared page already has its sides swapped for landscape, so its width is the long side
    // of A4.
    EXPECT_EQ(report->pages[1].widthMm, 297);
    QTemporaryDir dir;
    // A4 in points: 210 / 25.4 * 72 is 595.3 and 297 / 25.4 * 72 is 841.9.
    const QStringList expected{QStringLiteral("595 x 842"), QStringLiteral("842 x 595")};
    ReportPdfExport::exportToFile(*report, dir.filePath(QStringLiteral("export.pdf")));
    EXPECT_EQ(pdfPageSizes(dir.filePath(QStringLiteral("export.pdf"))), expected);

    QPrinter printer(QPrinter::HighResolution);
    // Printing into a PDF takes the same path as a real printer and leaves page sizes that can be
    // read back.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
    printer.setFullPage(true);
    ReportPrinting::printPages(printer, printer.resolution(), printer.printerName(), *report, 0, 1);
    EXPECT_EQ(pdfPageSizes(dir.filePath(QStringLiteral("printed.pdf"))), expected);

    TReportPreviewForm form(report);
    form.resize(900, 700);
    const QRect first = form.pageView()->pageRect(0), second = form.pageView()->pageRect(1);
    EXPECT_GT(first.height(), first.width());
    EXPECT_GT(second.width(), second.height());
    // The first page's height and the second page's width are both 297 mm, so at one zoom they
    // must agree; one percent is left for rounding to pixels.
    EXPECT_NEAR(double(second.width()) / first.height(), 1.0, 0.01);
}

TEST(ReportPages, APagePaintedOnOtherPaperIsTurnedAndFitted)
{
    // A landscape page on an upright sheet: turned a quarter, it fills the sheet.
    const auto report = mixedPages();
    QImage sheet(840, 1188, QImage::Format_RGB32); // A4 upright, four pixels to the millimetre
    // A new QImage has undefined contents, which darkPixels() could count as dark.
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    // Four pixels to the millimetre are 4 * 25.4 = 101.6 dpi. Page 1 is the landscape one.
    TReportRenderer::paintPageOnSheet(painter, *report, 1, sheet.size(), 101.6);
    painter.end();
    // The title's text stands at the top left of the page: after the turn, at the sheet's top right.
    EXPECT_GT(darkPixels(sheet, QRect(600, 0, 240, 240)), 20);
    // After a clockwise quarter turn the text runs down the right edge and ends within the first
    // 240 pixels, which are 60 mm. Turned the other way it would stand at the bottom left and fail
    // here.
    EXPECT_EQ(darkPixels(sheet, QRect(0, 240, 840, 948)), 0);
}

TEST(ReportCharts, ShowCategoryNamesWhole)
{
    // Twelve long names under a narrow chart: turned upright, never cut to "Středisko ...".
    for (int count : {3, 12}) {
        SCOPED_TRACE(count);
        TReportChart source;
        auto series = std::make_shared<TReportChartSeries>();
        for (int i = 1; i <= count; ++i) {
            // Padded to two digits, "Středisko 01" to "Středisko 12", so that the names are
            // equally long.
            series->labels << QStringLiteral("Středisko %1").arg(i, 2, 10, QLatin1Char('0'));
            series->values.push_back(i);
        }
        source.series.push_back(series);
        QGraphicsScene scene;
        // The raw pointer is owned by nobody until addItem() hands the chart to the scene, which
        // deletes it at the end of the round.
        QChart *chart = TReportRenderer::buildChart(source, QSizeF(400, 250)).release();
        scene.addItem(chart);
        QImage image(400, 250, QImage::Format_RGB32);
        QPainter painter(&image);
        // The axis knows whether its labels were cut only after it has been shown, so the chart is
        // rendered before the questions below.
        scene.render(&painter);
        painter.end();
        const auto axes = chart->axes(Qt::Horizontal);
        ASSERT_EQ(axes.size(), 1);
        EXPECT_FALSE(axes.front()->labelsTruncated());
        // Three names have about 133 pixels each and fit lying flat; twelve have about 33 each and
        // must be turned.
        EXPECT_EQ(axes.front()->labelsAngle(), count == 12 ? -90 : 0);
    }
}

} // namespace
