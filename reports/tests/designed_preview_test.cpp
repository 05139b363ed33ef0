// A designed report with everything a template offers, translated, with a
// script that uses _ and the report libraries, previewed offscreen. The page
// and the preview window are kept as kvorix-designed-report.png and
// kvorix-preview-window.png in $KVORIX_SCREENSHOT_DIR, when set, to be looked
// at.
#include "KeptPicture.h"
#include "ReportsTestSupport.h"
#include "ReportTemplateXml.h"
#include "TFastReportGenerator.h"
#include "TPreparedReport.h"
#include "TReportPreviewForm.h"
#include "TReportRenderer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>

namespace {

// Returns the PNG bytes the test puts into session.logo. The 160 by 60 pixels equal the size given
// to the Logo object in the page header.
QByteArray logoPng()
{
    QImage image(160, 60, QImage::Format_ARGB32);
    image.fill(QColor(40, 90, 160));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("FIRMA"));
    // The painter must let go of the image before it is saved, so it is ended here rather than
    // left to its destructor.
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Builds a report object of type T, which the caller has to name, and hands its ownership to the
// band. The reference returned points at the object the band now holds, so the caller can go on
// setting its text, font or expression.
template <class T>
T &add(TReportBand &band, const QString &name, double left, double top, double width, double height)
{
    auto o = std::make_unique<T>();
    o->name = name;
    o->left = left;
    o->top = top;
    o->width = width;
    o->height = height;
    return band.add(std::move(o));
}

// The object names are part of the contract with the script, which reaches Titul, Operator, Celkem
// and Graf by them. Renaming an object here means changing the script text as well.
std::unique_ptr<TBandReport> attendanceTemplate()
{
    auto r = std::make_unique<TBandReport>();
    // The main block fills the title, the operator line and the chart. The procedure above it runs
    // only because the Celkem memo names it in onBeforePrint. No value is saved for
    // Prehled/Obdobi, so the title ends with the default, leden 2024, which the test looks for.
    r->scriptText = QStringLiteral(
        "var S: TChartSeries;\n"
        "procedure CelkemOnBeforePrint(Sender: TObject);\n"
        "begin\n"
        "  Celkem.FontSize := 12;\n"
        "end;\n"
        "begin\n"
        "  Titul.Text := _('Přehled docházky') + ' – ' + getUserValue_Individual('Prehled', 'Obdobi', 'leden 2024');\n"
        "  Operator.Text := 'SQL: ' + SQLStrConcatOperator;\n"
        "  S := TBarSeries.Create(nil);\n"
        "  S.Title := _('Hodiny');\n"
        "  S.Add(8, 'Po'); S.Add(7.5, 'Út'); S.Add(8, 'St'); S.Add(6, 'Čt'); S.Add(4, 'Pá');\n"
        "  AddSeries(Graf, S);\n"
        "end.");
    TReportPage &page = r->addPage();
    TReportBand &header = page.addBand(TBandKind::PageHeader, QStringLiteral("Zahlavi"));
    header.height = 70;
    auto &logo = add<TReportPicture>(header, QStringLiteral("Logo"), 0, 0, 160, 60);
    logo.source = QStringLiteral("COMPANY_LOGO");
    auto &firm = add<TReportMemo>(header, QStringLiteral("Firma"), 180, 0, 300, 20);
    firm.text = QStringLiteral("[S_COMPANY_NAME1]");
    firm.font.bold = true;
    auto &page_ = add<TReportMemo>(header, QStringLiteral("Strana"), 500, 0, 218, 20);
    // The whole text, placeholder included, is the translation key. It becomes Page [PAGE#] first
    // and the number is filled in afterwards, which gives Page 1.
    page_.text = QStringLiteral("Strana [PAGE#]");
    page_.hAlign = THAlign::Right;
    // Left without text here, as is Titul below, because the script sets both.
    auto &op = add<TReportMemo>(header, QStringLiteral("Operator"), 180, 24, 300, 20);
    op.font.italic = true;

    TReportBand &title = page.addBand(TBandKind::ReportTitle, QStringLiteral("Nadpis"));
    title.height = 40;
    auto &titul = add<TReportMemo>(title, QStringLiteral("Titul"), 0, 4, 718, 30);
    titul.font.size = 16;
    titul.font.bold = true;
    titul.hAlign = THAlign::Center;
    titul.frame.lines = TReportFrame::Bottom;
    titul.frame.width = 2;

    TReportBand &group = page.addBand(TBandKind::GroupHeader, QStringLiteral("Skupina"));
    // A new group starts when this value changes from one row to the next, so the rows must arrive
    // sorted by Stredisko. The test asks for them in the order Stredisko, Kod.
    group.condition = QStringLiteral("<MainDataSet.\"Stredisko\">");
    group.height = 26;
    auto &g = add<TReportMemo>(group, QStringLiteral("Stredisko"), 0, 4, 718, 20);
    g.text = QStringLiteral("Středisko [MainDataSet.\"Stredisko\"]");
    g.fill = QColor(225, 235, 250);
    g.font.bold = true;

    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("Data"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.height = 44;
    auto &line = add<TReportMemo>(data, QStringLiteral("Radek"), 0, 2, 300, 20);
    line.text = QStringLiteral("[LINE#]. [MainDataSet.\"Prijmeni\"]");
    auto &hours = add<TReportMemo>(data, QStringLiteral("Hod"), 300, 2, 80, 20);
    // Square brackets mark an expression inside the text, and angle brackets mark a field inside
    // that expression.
    hours.text = QStringLiteral("[FormatFloat('0.0', <MainDataSet.\"Hodiny\">)] h");
    hours.hAlign = THAlign::Right;
    auto &check = add<TReportCheckBox>(data, QStringLiteral("Plny"), 400, 4, 14, 14);
    // Of the hours in group S0, 8 and 6 tick the box, while 4 and 3 leave it empty.
    check.expression = QStringLiteral("<MainDataSet.\"Hodiny\"> >= 6");
    auto &code = add<TReportBarcode>(data, QStringLiteral("Kod"), 440, 0, 160, 40);
    code.text = QStringLiteral("KV[MainDataSet.\"Kod\"]");
    auto &note = add<TReportRichText>(data, QStringLiteral("Pozn"), 610, 0, 108, 40);
    note.text = QStringLiteral("<i>nástup</i> <b>[FormatDateTime('d.m.', <MainDataSet.\"Nastup\">)]</b>");

    TReportBand &footer = page.addBand(TBandKind::GroupFooter, QStringLiteral("KonecSkupiny"));
    footer.height = 24;
    auto &subtotal = add<TReportMemo>(footer, QStringLiteral("Mezisoucet"), 0, 2, 380, 20);
    // Data names the band whose rows are summed. The total memo in the summary uses the same
    // expression, and the band it stands in decides the span: 21 for group S0 here, 51 for all
    // rows there.
    subtotal.text = QStringLiteral("[_('Celkem hodin')]: [SUM(<MainDataSet.\"Hodiny\">, Data)]");
    subtotal.hAlign = THAlign::Right;
    subtotal.underlines = true;

    TReportBand &summary = page.addBand(TBandKind::ReportSummary, QStringLiteral("Souhrn"));
    // High enough for the chart, which starts at 30 and is 190 high, so it ends at 220.
    summary.height = 230;
    auto &total = add<TReportMemo>(summary, QStringLiteral("Celkem"), 0, 4, 380, 20);
    total.text = QStringLiteral("[_('Celkem hodin')]: [SUM(<MainDataSet.\"Hodiny\">, Data)]");
    total.hAlign = THAlign::Right;
    total.font.bold = true;
    total.onBeforePrint = QStringLiteral("CelkemOnBeforePrint");
    // The chart has only a title here; its one series comes from AddSeries in the script.
    add<TReportChart>(summary, QStringLiteral("Graf"), 0, 30, 420, 190).title = QStringLiteral("Týden");
    return r;
}

class DesignedPreviewTest : public ReportsDbTest {};

TEST_P(DesignedPreviewTest, AScriptedTranslatedTemplatePreviews)
{
    fillPersons(9);
    session.logo = logoPng();
    session.language = QStringLiteral("en");
    auto ds = persons(QStringLiteral("Stredisko, Kod"));
    TGConfigurationContainer body;
    // The generator gets the template as XML inside a container, so this also takes the template
    // through being written and read back.
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(*attendanceTemplate()),
                                true);
    // The keys below must match the template's and the script's Czech texts to the letter, or the
    // Czech text stays in the output.
    TGConfigurationContainer *en = body.setUnSortedContext(QStringLiteral("Translations/EN"), true);
    en->currentSetString(QStringLiteral("Přehled docházky"), QStringLiteral("Attendance overview"), true);
    en->currentSetString(QStringLiteral("Celkem hodin"), QStringLiteral("Total hours"), true);
    en->currentSetString(QStringLiteral("Strana [PAGE#]"), QStringLiteral("Page [PAGE#]"), true);

    std::shared_ptr<TPreparedReport> shown;
    // A copy of the hooks, put back right after the preview and before the first assertion. The
    // lambda holds a reference to the local variable shown, so it must not stay installed once
    // this test has returned.
    const auto saved = TFastReportGenerator::windows();
    TFastReportGenerator::windows().preview = [&](std::shared_ptr<TPreparedReport> r) { shown = r; };
    TFastReportGenerator generator;
    generator.previewReport(*ds, QStringLiteral("Přehled"), body, nullptr, false, nullptr);
    TFastReportGenerator::windows() = saved;
    // A fatal check, because the lines below dereference the pointer.
    ASSERT_TRUE(shown);
    const QString text = shown->plainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Attendance overview – leden 2024"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Page 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Firma 'A'")));
    EXPECT_TRUE(text.contains(QStringLiteral("SQL: ||")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total hours: 21")));   // S0: 8 + 4 + 6 + 3
    EXPECT_TRUE(text.contains(QStringLiteral("Total hours: 51")));   // all nine rows
    keepPicture(TReportRenderer::pageImage(*shown, 0, 110), QStringLiteral("kvorix-designed-report.png"));

    TReportPreviewForm form(shown);
    form.resize(1100, 900);
    form.show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    keepPicture(form.grab().toImage(), QStringLiteral("kvorix-preview-window.png"));
}

REPORTS_SQLITE_TEST_SUITE(DesignedPreviewTest);

} // namespace
