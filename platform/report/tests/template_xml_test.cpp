// The template file: everything the model holds survives writing and reading;
// what is no template is refused with its line.
#include "ReportTemplateXml.h"
#include "ReportTestSupport.h"

namespace {

// Builds a report with objects of each kind the tests look up or count, and with texts that are
// hard on XML: line breaks, quotes, angle brackets, ampersands and accented letters. The order of
// bands and objects matters, because a test below expects the attributes in that order.
std::unique_ptr<TBandReport> sampleReport()
{
    auto r = newReport(QStringLiteral("Přehled"));
    // The script is stored in an attribute, where an XML reader turns a bare line break into a
    // space. CR LF survives only if it is written as character references.
    r->scriptText = QStringLiteral("begin\r\n  Memo1.Text := _('Ahoj');\r\nend.");
    // The fractions .25 and .5 are exact in binary, so they can be written as decimals and read
    // back without loss.
    r->createDate = 45000.25;
    r->lastChangeDate = 45001.5;
    // The leading blank is part of the name and has to survive. The value is a null string, which
    // QString compares as equal to an empty one after reading.
    r->setVariable(QStringLiteral(" APP"), QString());
    r->setVariable(QStringLiteral("S_ReportName"), QStringLiteral("'Přehled'"));
    r->queries.push_back({QStringLiteral("Q1"), QStringLiteral("select * from Osoba\r\nwhere RC <> ''")});
    TReportPage &page = *r->pages.front();
    page.portrait = false;
    page.columns = 2;
    page.leftMargin = 15.5;
    TReportBand &title = page.addBand(TBandKind::ReportTitle, QStringLiteral("ReportTitle1"));
    // The text holds the five characters &amp; literally. They must come back as they are, not as
    // a single ampersand.
    TReportMemo &memo = addMemo(title, QStringLiteral("Memo1"), QStringLiteral("Řádek 1\r\n[PAGE#] <b>&amp;"), 4, 5,
                                300, 40);
    memo.font.bold = true;
    memo.font.size = 14;
    memo.font.color = QColor(0x80, 0, 0);
    memo.hAlign = THAlign::Center;
    memo.vAlign = TVAlign::Bottom;
    memo.stretch = true;
    memo.underlines = true;
    memo.fill = QColor(Qt::yellow);
    memo.frame.lines = TReportFrame::Top | TReportFrame::Bottom;
    memo.frame.width = 2;
    memo.onBeforePrint = QStringLiteral("Memo1OnBeforePrint");
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.stretched = true;
    data.startNewPage = true;
    auto line = std::make_unique<TReportLine>();
    line->name = QStringLiteral("Line1");
    line->width = 100;
    line->thickness = 2;
    data.add(std::move(line));
    auto barcode = std::make_unique<TReportBarcode>();
    barcode->name = QStringLiteral("Barcode1");
    barcode->symbology = QStringLiteral("EAN13");
    barcode->text = QStringLiteral("[MainDataSet.\"Kod\"]");
    data.add(std::move(barcode));
    auto check = std::make_unique<TReportCheckBox>();
    check->name = QStringLiteral("Check1");
    check->expression = QStringLiteral("<MainDataSet.\"Aktivni\"> = 1");
    check->cross = true;
    data.add(std::move(check));
    auto picture = std::make_unique<TReportPicture>();
    picture->name = QStringLiteral("Logo");
    picture->source = QStringLiteral("COMPANY_LOGO");
    // The length is given explicitly: 0x89, the three letters, CR and LF make 6 bytes. 0x89 alone
    // is not valid UTF-8, so the data cannot be stored as plain text.
    picture->data = QByteArray("\x89PNG\r\n", 6);
    data.add(std::move(picture));
    auto rich = std::make_unique<TReportRichText>();
    rich->name = QStringLiteral("Rich1");
    rich->text = QStringLiteral("<p>Dobrý <i>den</i> [MainDataSet.\"Jmeno\"]</p>");
    data.add(std::move(rich));
    auto chart = std::make_unique<TReportChart>();
    chart->name = QStringLiteral("Chart1");
    chart->title = QStringLiteral("Hodiny");
    auto series = std::make_shared<TReportChartSeries>();
    series->kind = TReportChartSeries::Pie;
    series->dataSet = QStringLiteral("Q1");
    series->labelExpression = QStringLiteral("<Q1.\"Prijmeni\">");
    series->valueExpression = QStringLiteral("<Q1.\"Hodiny\">");
    chart->series.push_back(series);
    data.add(std::move(chart));
    TReportBand &group = page.addBand(TBandKind::GroupHeader, QStringLiteral("GroupHeader1"));
    group.condition = QStringLiteral("<MainDataSet.\"Stredisko\">");
    return r;
}

TEST(ReportTemplateXml, KeepsEverythingThroughWritingAndReading)
{
    const auto original = sampleReport();
    const QByteArray xml = ReportTemplateXml::write(*original);
    const auto copy = ReportTemplateXml::read(xml);
    // Writing the copy again and comparing bytes finds whatever was written but not read back.
    // Something left out by both directions would pass here, which is why single fields are
    // compared with the original below.
    EXPECT_EQ(ReportTemplateXml::write(*copy), xml);
    EXPECT_EQ(copy->scriptText, original->scriptText);
    EXPECT_EQ(copy->variables, original->variables);
    EXPECT_EQ(copy->queries, original->queries);
    // The result is dereferenced and cast without a check, so the name and the type must match
    // what sampleReport() put in.
    const auto &memo = static_cast<const TReportMemo &>(*copy->findObject(QStringLiteral("Memo1")));
    EXPECT_EQ(memo.text, QStringLiteral("Řádek 1\r\n[PAGE#] <b>&amp;"));
    EXPECT_EQ(memo.font.color, QColor(0x80, 0, 0));
    EXPECT_TRUE(memo.font.bold);
    EXPECT_EQ(memo.hAlign, THAlign::Center);
    EXPECT_EQ(memo.frame.lines, TReportFrame::Top | TReportFrame::Bottom);
    const auto &chart = static_cast<const TReportChart &>(*copy->findObject(QStringLiteral("Chart1")));
    ASSERT_EQ(chart.series.size(), 1u);
    // The series are held by shared pointers; they are dereferenced so that the contents are
    // compared and not the addresses.
    EXPECT_EQ(*chart.series.front(), *static_cast<const TReportChart &>(*original->findObject(QStringLiteral("Chart1")))
                                          .series.front());
    EXPECT_EQ(copy->pages.front()->columns, 2);
    EXPECT_FALSE(copy->pages.front()->portrait);
    EXPECT_EQ(static_cast<const TReportPicture &>(*copy->findObject(QStringLiteral("Logo"))).data,
              QByteArray("\x89PNG\r\n", 6));
}

TEST(ReportTemplateXml, TranslatableAttributesCarryTheTexts)
{
    const QByteArray xml = ReportTemplateXml::write(*sampleReport());
    QStringList seen;
    // The second name is the attribute's full name, dot included, so element Memo with attribute
    // Memo.Text is noted as "Memo.Memo.Text".
    ReportTemplateXml::visitAttributes(xml, [&](const QString &element, const QString &attribute, const QString &) {
        if (attribute == QLatin1String("Memo.Text") || attribute == QLatin1String("Text")
            || attribute == QLatin1String("ScriptText.Text"))
            seen << element + QLatin1Char('.') + attribute;
    });
    // Document order: the script on the report itself, then the memo in the title band, then the
    // barcode and the rich text in the data band.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("Report.ScriptText.Text"), QStringLiteral("Memo.Memo.Text"),
                                 QStringLiteral("Barcode.Text"), QStringLiteral("RichText.Text")}));
    // The function is asked about every attribute and returns the value to be stored, so those not
    // meant are handed back unchanged.
    const QByteArray rewritten = ReportTemplateXml::rewriteAttributes(
        xml, [](const QString &, const QString &attribute, const QString &value) {
            return attribute == QLatin1String("Memo.Text") ? QStringLiteral("Line 1 & <x>") : value;
        });
    // The new text contains & and <, so it can be read back only if rewriting escaped it.
    const auto report = ReportTemplateXml::read(rewritten);
    EXPECT_EQ(static_cast<const TReportMemo &>(*report->findObject(QStringLiteral("Memo1"))).text,
              QStringLiteral("Line 1 & <x>"));
}

TEST(ReportTemplateXml, RefusesWhatIsNoTemplate)
{
    // Each fragment is a piece of the expected message, so a template refused for the wrong reason
    // fails too. Margins of 150 and 100 take 250 mm, more than the 210 mm of an upright A4 page. A
    // document type is refused as such, before its entities matter; an undeclared entity without
    // one is an ordinary reading error.
    const struct { const char *xml; const char *fragment; } cases[] = {
        {"", "prázdná"},
        {"<Other/>", "Report"},
        {"<Report><Page><Band Kind=\"Nowhere\"/></Page></Report>", "neznámý druh bandu"},
        {"<Report><Page><Band Kind=\"MasterData\"><OleObject Name=\"O1\"/></Band></Page></Report>",
         "prvek \"OleObject\" tento program nečte"},
        {"<Report><Page Columns=\"1e9\"/></Report>", "Columns"},
        {"<Report><Page><Band Kind=\"MasterData\"><Memo Width=\"nan\"/></Band></Page></Report>", "Width"},
        {"<Report><Page><Band Kind=\"MasterData\"><Memo Fill=\"red\"/></Band></Page></Report>", "Fill"},
        {"<Report><Page LeftMargin=\"150\" RightMargin=\"100\"/></Report>", "okraje"},
        {"<Report><Page></Report>", "na řádku 1"},
        {"<Report/><Report/>", "Chyba"},
        {"<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>\n"
         "<Report Name=\"&lol2;\"/>",
         "DTD"},
        {"<!DOCTYPE r SYSTEM \"file:///etc/passwd\"><Report/>", "DTD"},
        {"<Report Name=\"&undeclared;\"/>", "Chyba"},
    };
    for (const auto &c : cases) {
        // EXPECT_THROW would not give access to the message, so the exception is caught by hand.
        // Another type of exception passes through and fails the test by itself.
        try {
            ReportTemplateXml::read(QByteArray(c.xml));
            // Reached only when read() returned, which means the bad template was accepted.
            ADD_FAILURE() << c.xml << ": read";
        } catch (const EReportTemplateError &e) {
            // The table holds UTF-8 bytes with Czech letters, hence fromUtf8().
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.fragment))) << c.xml << " -> " << e.what();
        }
    }
    // Rewriting has to refuse a document type on its own, since it can be called on a file that
    // read() has never seen.
    EXPECT_THROW(ReportTemplateXml::rewriteAttributes(QByteArray("<!DOCTYPE a [<!ENTITY e \"x\">]><a b=\"&e;\"/>"),
                                                      [](const QString &, const QString &, const QString &v) {
                                                          return v;
                                                      }),
                 EReportTemplateError);
}

} // namespace
