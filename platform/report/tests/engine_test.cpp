// The engine: bands in their places, pages and columns broken, groups and
// totals, scripts and their errors.
#include "DesignerProperties.h"
#include "ReportScriptBinding.h"
#include "ReportTestSupport.h"
#include "ReportUnits.h"
#include "TPreparedReport.h"
#include "TReportEngine.h"

#include "TScriptEngine.h"
#include "TScriptUnit.h"

#include <QRegularExpression>
#include <cmath>
#include <atomic>
#include <thread>

namespace {

// Prepared items are placed from the paper's corner. The tests take this margin off, so that the
// expected positions can be written from the corner of the printable area.
const double kMargin = ReportUnits::fromMm(10);

// Row i gets Stredisko S(i / 4), Oddeleni O(i / 2), Jmeno "Osoba i+1" and Hodiny i+1. So people(6)
// gives S0 four rows with the hours 1 to 4, together 10, and S1 two rows with 5 and 6, together
// 11; the totals expected below come from this.
TTableReportSource people(int count)
{
    TTableReportSource rows(QStringLiteral("MainDataSet"),
                            {QStringLiteral("Stredisko"), QStringLiteral("Oddeleni"), QStringLiteral("Jmeno"),
                             QStringLiteral("Hodiny")});
    for (int i = 0; i < count; ++i)
        rows.addRow({TScriptValue(QStringLiteral("S%1").arg(i / 4)), TScriptValue(QStringLiteral("O%1").arg(i / 2)),
                     TScriptValue(QStringLiteral("Osoba %1").arg(i + 1)), TScriptValue(i + 1)});
    return rows;
}

// A page header of 20 units ("Strana n") and a page footer of 25 ("Zápatí n").
std::pair<TReportBand &, TReportBand &> addHeaderAndFooter(TReportPage &page)
{
    TReportBand &header = page.addBand(TBandKind::PageHeader, QStringLiteral("PH"));
    header.height = 20;
    addMemo(header, QStringLiteral("H"), QStringLiteral("Strana [PAGE#]"));
    TReportBand &footer = page.addBand(TBandKind::PageFooter, QStringLiteral("PF"));
    footer.height = 25;
    addMemo(footer, QStringLiteral("F"), QStringLiteral("Zápatí [PAGE#]"));
    // The pair holds references to the page's own bands, so the tests read the heights in force
    // and needn't repeat 20 and 25.
    return {header, footer};
}

// The engine ends with this call, so the tests look at a prepared report that outlives it. A test
// that sets a pulse, a picture or format settings makes its own engine instead.
std::unique_ptr<TPreparedReport> run(const TBandReport &report, TReportDataSource &rows)
{
    TReportEngine engine(report);
    engine.addDataSource(&rows);
    return engine.prepare();
}

// Catches EReportError alone: another kind of exception goes through and fails the test. A report
// that prepares well gives a text that matches none of the expected messages.
QString errorOf(const TBandReport &report, TReportDataSource &rows)
{
    try {
        run(report, rows);
    } catch (const EReportError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

TEST(ReportEngine, PlacesBandsOneBelowAnother)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    addMemo(page.addBand(TBandKind::PageHeader, QStringLiteral("PH")), QStringLiteral("M1"),
            QStringLiteral("Strana [PAGE#]"), 0, 0, 200, 20)
        .height = 20;
    // This is the band's height; the 20 above was the memo's. The next band starts below the
    // band's 30 units, not below the memo.
    page.bands.back()->height = 30;
    TReportBand &title = page.addBand(TBandKind::ReportTitle, QStringLiteral("RT"));
    title.height = 40;
    addMemo(title, QStringLiteral("M2"), QStringLiteral("Titul"), 10, 5);
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.height = 18;
    addMemo(data, QStringLiteral("M3"), QStringLiteral("[LINE#]. [MainDataSet.\"Jmeno\"]"), 0, 2);
    TReportBand &summary = page.addBand(TBandKind::ReportSummary, QStringLiteral("RS"));
    addMemo(summary, QStringLiteral("M4"), QStringLiteral("Celkem [SUM(<MainDataSet.\"Hodiny\">, MasterDataBand)]"));
    TTableReportSource rows = people(3);
    const auto prepared = run(*report, rows);
    ASSERT_EQ(prepared->pageCount(), 1);
    const auto &items = prepared->pages[0].items;
    ASSERT_EQ(items.size(), 6u);
    // The tops add up from the band heights. The title starts at 30, its memo 5 lower at 35. The
    // data starts at 30 + 40 = 70, its memo 2 lower at 72, and each row of 18 moves on to 90 and
    // 108. Three rows end at 70 + 54 = 124, where the summary stands with the total 1 + 2 + 3 = 6.
    const struct { const char *text; double x, y; } expected[] = {
        {"Strana 1", 0, 0},      {"Titul", 10, 35},       {"1. Osoba 1", 0, 72},
        {"2. Osoba 2", 0, 90},   {"3. Osoba 3", 0, 108},  {"Celkem 6", 0, 124},
    };
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(prepared->pages[0].text(items[i]), QString::fromUtf8(expected[i].text)) << i;
        EXPECT_NEAR(items[i].rect.left() - kMargin, expected[i].x, 1e-6) << i;
        EXPECT_NEAR(items[i].rect.top() - kMargin, expected[i].y, 1e-6) << i;
    }
}

TEST(ReportEngine, BreaksPagesAboveTheFooterAndCountsOn)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    TReportBand &header = page.addBand(TBandKind::PageHeader, QStringLiteral("PH"));
    header.height = 20;
    addMemo(header, QStringLiteral("H"), QStringLiteral("Strana [PAGE#]"));
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.height = 100;
    addMemo(data, QStringLiteral("D"), QStringLiteral("[LINE#]"));
    TReportBand &footer = page.addBand(TBandKind::PageFooter, QStringLiteral("PF"));
    footer.height = 25;
    addMemo(footer, QStringLiteral("F"), QStringLiteral("Součet strany [SUM(<MainDataSet.\"Hodiny\">, MasterDataBand)]"));
    TTableReportSource rows = people(25);
    const auto prepared = run(*report, rows);
    // 297 - 20 mm printable: 1046.9 units; header 20 and footer 25 leave room for 10 rows of 100.
    ASSERT_EQ(prepared->pageCount(), 3);
    const double printable = page.printableHeight();
    for (int p = 0; p < 3; ++p) {
        const QStringList texts = pageTexts(*prepared, p);
        EXPECT_EQ(texts.front(), QStringLiteral("Strana %1").arg(p + 1));
        // On the second page, p = 1, the rows run from 11 to 20; on the third, last is cut from 30
        // to 25. LINE# must count on over the pages and not start again.
        const int first = p * 10 + 1, last = qMin(25, first + 9);
        EXPECT_EQ(texts.at(1), QString::number(first)) << p;
        // The footer's text comes last on the page, so the last row's number is the one before it.
        EXPECT_EQ(texts.at(texts.size() - 2), QString::number(last)) << p;
        int sum = 0;
        // The footer's SUM covers the rows of its own page: 55, 155 and 115. A total running on
        // from page to page would give 55, 210 and 325.
        for (int i = first; i <= last; ++i)
            sum += i;
        EXPECT_EQ(texts.back(), QStringLiteral("Součet strany %1").arg(sum)) << p;
        // The footer stands at the bottom of the printable area even on the last page, where five
        // rows end at 520, far above it.
        EXPECT_NEAR(prepared->pages[size_t(p)].items.back().rect.top() - kMargin, printable - 25, 1e-6);
        for (const TPreparedItem &item : prepared->pages[size_t(p)].items)
            EXPECT_LE(item.rect.bottom() - kMargin, printable + 1e-6);
    }
}

// Two groups, one inside the other, over six rows: the inner value changes after every second row,
// the outer one after the fourth. The same SUM over the same data band must give a different total
// in the inner footer, the outer footer and the summary.
TEST(ReportEngine, OpensAndClosesNestedGroupsWithTheirTotals)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    TReportBand &outer = page.addBand(TBandKind::GroupHeader, QStringLiteral("G1"));
    outer.condition = QStringLiteral("<MainDataSet.\"Stredisko\">");
    addMemo(outer, QStringLiteral("G1M"), QStringLiteral("== [MainDataSet.\"Stredisko\"]"));
    TReportBand &inner = page.addBand(TBandKind::GroupHeader, QStringLiteral("G2"));
    // The field is written here without angle brackets and quotes, unlike in the outer group; a
    // condition may take either form.
    inner.condition = QStringLiteral("MainDataSet.Oddeleni");
    addMemo(inner, QStringLiteral("G2M"), QStringLiteral("-- [MainDataSet.\"Oddeleni\"]"));
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("Data"));
    data.dataSet = QStringLiteral("MainDataSet");
    addMemo(data, QStringLiteral("DM"), QStringLiteral("[MainDataSet.\"Hodiny\"]"));
    // Each footer shows the values of the group it closes.
    addMemo(page.addBand(TBandKind::GroupFooter, QStringLiteral("F2")), QStringLiteral("F2M"),
            QStringLiteral("-- [MainDataSet.\"Oddeleni\"] [SUM(<MainDataSet.\"Hodiny\">, Data)] / [COUNT(Data)]"));
    // No header names its footer here. The result shows F2 closing the inner group and F1 the
    // outer one.
    addMemo(page.addBand(TBandKind::GroupFooter, QStringLiteral("F1")), QStringLiteral("F1M"),
            QStringLiteral("== [MainDataSet.\"Stredisko\"] [SUM(<MainDataSet.\"Hodiny\">, Data)] max "
                           "[MAX(<MainDataSet.\"Hodiny\">, Data)]"));
    addMemo(page.addBand(TBandKind::ReportSummary, QStringLiteral("RS")), QStringLiteral("RSM"),
            QStringLiteral("[SUM(<MainDataSet.\"Hodiny\">, Data)] avg [AVG(<MainDataSet.\"Hodiny\">, Data)]"));
    TTableReportSource rows = people(6);
    const auto prepared = run(*report, rows);
    // At the fifth row both values change. The inner group closes first with 3 + 4 = 7 over 2
    // rows, then the outer one with 10 and the maximum 4, and after that the headers open from the
    // outside in. The summary counts all six rows: 21, on average 3.5.
    EXPECT_EQ(pageTexts(*prepared, 0),
              (QStringList{"== S0", "-- O0", "1", "2", "-- O0 3 / 2", "-- O1", "3", "4", "-- O1 7 / 2",
                           "== S0 10 max 4", "== S1", "-- O2", "5", "6", "-- O2 11 / 2", "== S1 11 max 6",
                           "21 avg 3.5"}));
}

// A text stored decomposed (from a Mac) or with blanks at its end is the
// group of the same text; another letter case is another group.
TEST(ReportEngine, GroupsCompareTextsInTheirComparedForm)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    TReportBand &group = page.addBand(TBandKind::GroupHeader, QStringLiteral("G"));
    group.condition = QStringLiteral("<MainDataSet.\"Jmeno\">");
    addMemo(group, QStringLiteral("GM"), QStringLiteral("== [MainDataSet.\"Jmeno\"]"));
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("Data"));
    data.dataSet = QStringLiteral("MainDataSet");
    addMemo(data, QStringLiteral("DM"), QStringLiteral("[MainDataSet.\"Hodiny\"]"));
    TTableReportSource rows(QStringLiteral("MainDataSet"), {QStringLiteral("Jmeno"), QStringLiteral("Hodiny")});
    // The first two names differ in letter case alone. The second, third and fourth are the same
    // name with a composed letter, with a combining accent and with two blanks at the end; the
    // last two do the same for another name, the combining mark and the blank together.
    const QStringList names{QStringLiteral("NOVÁK"), QStringLiteral("Novák"), QStringLiteral("Nova\u0301k"),
                            QStringLiteral("Novák  "), QStringLiteral("Čech"), QStringLiteral("C\u030Cech ")};
    for (int i = 0; i < names.size(); ++i)
        rows.addRow({TScriptValue(names[i]), TScriptValue(i + 1)});
    // Six rows give three headers, over 1, 3 and 2 rows. A header is printed with its group's
    // first row, so it shows that row's spelling whatever form the later ones have.
    EXPECT_EQ(pageTexts(*run(*report, rows), 0),
              (QStringList{"== NOVÁK", "1", "== Novák", "2", "3", "4", QStringLiteral("== Čech"), "5", "6"}));
}

// Hiding the data band takes its texts off the page, but its rows are still read, so they still
// open and close the groups and enter the totals: 1 + 2 + 3 + 4 = 10 for S0 and 5 + 6 = 11 for S1.
TEST(ReportEngine, AnInvisibleDataBandStillCountsForTheTotals)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    TReportBand &group = page.addBand(TBandKind::GroupHeader, QStringLiteral("G"));
    group.condition = QStringLiteral("<MainDataSet.\"Stredisko\">");
    addMemo(group, QStringLiteral("GM"), QStringLiteral("[MainDataSet.\"Stredisko\"]"));
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.visible = false;
    addMemo(data, QStringLiteral("DM"), QStringLiteral("[MainDataSet.\"Hodiny\"]"));
    addMemo(page.addBand(TBandKind::GroupFooter, QStringLiteral("GF")), QStringLiteral("FM"),
            QStringLiteral("[SUM(<MainDataSet.\"Hodiny\">, MasterDataBand)]"));
    TTableReportSource rows = people(6);
    EXPECT_EQ(pageTexts(*run(*report, rows), 0), (QStringList{"S0", "10", "S1", "11"}));
}

TEST(ReportEngine, FlowsDataIntoPageColumns)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    page.columns = 2;
    page.addBand(TBandKind::ReportTitle, QStringLiteral("RT")).height = 47;
    TReportBand &columnHeader = page.addBand(TBandKind::ColumnHeader, QStringLiteral("CH"));
    columnHeader.height = 20;
    addMemo(columnHeader, QStringLiteral("CHM"), QStringLiteral("Jméno"));
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("D"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.height = 200;
    addMemo(data, QStringLiteral("DM"), QStringLiteral("[LINE#]"));
    TTableReportSource rows = people(10);
    const auto prepared = run(*report, rows);
    // 47 + 20 + 4 * 200 fit into 1046.9; so 4 rows a column, 8 a page.
    ASSERT_EQ(prepared->pageCount(), 2);
    const double columnWidth = page.columnWidth();
    const auto texts = prepared->textItems(0);
    // Two columns with a heading and four rows each make 2 * (1 + 4) = 10 texts; the title has no
    // memo and adds none. So index 5 is the second column's heading and index 6 its first row.
    ASSERT_EQ(texts.size(), 10u);
    const auto text = [&](int i) { return prepared->pages[0].text(*texts[size_t(i)]); };
    EXPECT_EQ(text(0), QStringLiteral("Jméno"));
    EXPECT_EQ(text(5), QStringLiteral("Jméno"));
    EXPECT_NEAR(texts[5]->rect.left() - kMargin, columnWidth, 1e-6);
    // The second column begins level with the first, below the title, and not at the top of the
    // page.
    EXPECT_NEAR(texts[5]->rect.top(), texts[0]->rect.top(), 1e-6);
    EXPECT_EQ(text(6), QStringLiteral("5"));
    EXPECT_NEAR(texts[6]->rect.top() - kMargin, 47 + 20, 1e-6);
    // Rows 9 and 10 fit into the first column of the second page. The heading stands there once,
    // as a column that gets no row gets no heading.
    EXPECT_EQ(pageTexts(*prepared, 1), (QStringList{"Jméno", "9", "10"}));
}

TEST(ReportEngine, StretchesABandToItsLongestText)
{
    auto report = newReport();
    TReportBand &data = report->pages.front()->addBand(TBandKind::MasterData, QStringLiteral("D"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.stretched = true;
    data.height = 20;
    TReportMemo &memo = addMemo(data, QStringLiteral("M"), QStringLiteral("[MainDataSet.\"Jmeno\"]"), 0, 0, 60, 20);
    // Two flags work together: the memo grows with its text, and the band, stretched above, grows
    // with the memo.
    memo.stretch = true;
    TTableReportSource rows(QStringLiteral("MainDataSet"), {QStringLiteral("Jmeno")});
    rows.addRow({TScriptValue(QStringLiteral("krátké"))});
    rows.addRow({TScriptValue(QStringLiteral("velmi dlouhý text, který se do šedesáti bodů nevejde"))});
    rows.addRow({TScriptValue(QStringLiteral("konec"))});
    const auto prepared = run(*report, rows);
    const auto &items = prepared->pages[0].items;
    // A short text keeps the drawn height.
    EXPECT_NEAR(items[0].rect.height(), 20, 1e-6);
    const double tall = items[1].rect.height();
    // Makes sure that the text really broke into more than three lines in its 60 units; without
    // this the next check could pass on a memo that never grew.
    EXPECT_GT(tall, 3 * ReportText::lineHeight(memo.font));
    EXPECT_NEAR(tall, memo.textHeight(prepared->pages[0].text(items[1])), 1e-6);
    // The row after the tall one starts where that one ends, so the flow goes by the stretched
    // height and not by the drawn 20.
    EXPECT_NEAR(items[2].rect.top(), items[1].rect.top() + tall, 1e-6);
}

TEST(ReportEngine, SplitsAStretchingBandTallerThanThePageUnderItsPageHeaders)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    TReportBand &header = page.addBand(TBandKind::PageHeader, QStringLiteral("PH"));
    header.height = 20;
    addMemo(header, QStringLiteral("H"), QStringLiteral("Strana [PAGE#]"));
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("D"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.stretched = true;
    data.height = 20;
    TReportMemo &memo = addMemo(data, QStringLiteral("M"), QStringLiteral("[MainDataSet.\"Jmeno\"]"), 0, 0, 300, 20);
    memo.stretch = true;
    memo.frame.lines = TReportFrame::All;
    TReportBand &footer = page.addBand(TBandKind::PageFooter, QStringLiteral("PF"));
    footer.height = 25;
    addMemo(footer, QStringLiteral("F"), QStringLiteral("Pata [PAGE#]"));
    QStringList long150;
    for (int i = 1; i <= 150; ++i)
        long150 << QStringLiteral("Řádek %1").arg(i);
    TTableReportSource rows(QStringLiteral("MainDataSet"), {QStringLiteral("Jmeno")});
    rows.addRow({TScriptValue(QStringLiteral("první"))});
    rows.addRow({TScriptValue(long150.join(u'\n'))});
    rows.addRow({TScriptValue(QStringLiteral("poslední"))});
    const auto prepared = run(*report, rows);

    const double lineHeight = ReportText::lineHeight(memo.font);
    const double room = page.printableHeight() - header.height - footer.height;
    // The pages follow from the 150 lines and one short row, divided by the room between header
    // and footer and rounded up. The last short row isn't in the sum: it must fit into what the
    // last page has left. Whoever changes the font, the heights or the number of lines has to
    // check that this still holds.
    ASSERT_EQ(prepared->pageCount(), int(std::ceil((150 * lineHeight + 20) / room)));
    QStringList printed;
    for (int p = 0; p < prepared->pageCount(); ++p) {
        const QStringList texts = pageTexts(*prepared, p);
        SCOPED_TRACE(p);
        EXPECT_EQ(texts.front(), QStringLiteral("Strana %1").arg(p + 1));
        EXPECT_EQ(texts.back(), QStringLiteral("Pata %1").arg(p + 1));
        for (const TPreparedItem *item : prepared->textItems(p)) {
            const QString text = prepared->pages[size_t(p)].text(*item);
            // The style of a prepared item carries the name of its memo, which tells the data
            // texts from the page header and footer.
            if (prepared->style(*item).name != QLatin1String("M"))
                continue;
            printed << text;
            // Nothing reaches the page footer; a part goes on right under the page header.
            EXPECT_LE(item->rect.bottom() - kMargin, page.printableHeight() - footer.height + 1e-6) << text.left(20).toStdString();
            // Checks the continued parts of the long text alone. The text "poslední" lies on a
            // later page too, but it follows the end of the long one and not the header.
            if (p > 0 && text.startsWith(QLatin1String("Řádek"))) {
                EXPECT_NEAR(item->rect.top() - kMargin, header.height, 1e-6);
            }
        }
    }
    // The parts joined by line breaks must give back the whole text. A cut therefore falls between
    // two lines, and no line is lost or printed twice.
    EXPECT_EQ(printed.join(u'\n'), QStringLiteral("první\n") + long150.join(u'\n') + QStringLiteral("\nposlední"));
}

TEST(ReportEngine, ABandTallerThanThePageGoesOnOverTheNextPagesNeverOverTheFooter)
{
    // A band drawn taller than the page and not set to stretch: its lower
    // objects go on the next page, under its page header, none over the footer.
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    const auto [header, footer] = addHeaderAndFooter(page);
    TReportBand &title = page.addBand(TBandKind::ReportTitle, QStringLiteral("RT"));
    // About 1675 units, while a page has about 1002 between its header and footer, so the band
    // needs two pages.
    title.height = 1.6 * page.printableHeight();
    // The memos stand about 105 units apart. The tenth still ends above the footer of the first
    // page; the eleventh would start below its cut, so six of them go to the second page.
    for (int i = 0; i < 16; ++i)
        addMemo(title, QStringLiteral("T%1").arg(i), QStringLiteral("Oddíl %1").arg(i + 1), 0,
                i * 0.1 * page.printableHeight(), 200, 20);
    // No band of this report takes data; the source without rows is there because run asks for
    // one.
    TTableReportSource rows = people(0);
    const auto prepared = run(*report, rows);

    ASSERT_EQ(prepared->pageCount(), 2);
    QStringList sections;
    for (int p = 0; p < 2; ++p)
        for (const TPreparedItem *item : prepared->textItems(p)) {
            const QString text = prepared->pages[size_t(p)].text(*item);
            if (!text.startsWith(u"Oddíl"))
                continue;
            sections << text;
            // These two bounds hold on both pages: a section stays above the footer and also
            // starts below the header, which on the second page shows that the band goes on under
            // it and not at the page's top.
            EXPECT_LE(item->rect.bottom() - kMargin, page.printableHeight() - footer.height + 1e-6) << text.toStdString();
            EXPECT_GE(item->rect.top() - kMargin, header.height - 1e-6) << text.toStdString();
        }
    QStringList all;
    for (int i = 1; i <= 16; ++i)
        all << QStringLiteral("Oddíl %1").arg(i);
    // Collected page by page, so a section that is missing, printed twice or out of order fails
    // here.
    EXPECT_EQ(sections, all);
    // Looks at the drawn result as well as at the prepared items: the last section can be read in
    // the PDF, and the footer's text is there once for each of the two pages.
    const QString pdf = pdfText(*prepared);
    EXPECT_TRUE(pdf.contains(u"Oddíl 16")) << pdf.toStdString();
    EXPECT_EQ(pdf.count(u"Zápatí"), 2);
}

TEST(ReportEngine, WhatFollowsALineMovedOverTheCutMovesDownWithIt)
{
    // Lines of a band drawn taller than the page lie one right under another:
    // the line crossing a cut goes to the next page whole, and the lines after
    // it keep their distance from it, as does the frame beside them.
    for (const int lines : {60, 52}) {
        SCOPED_TRACE(lines);
        auto report = newReport();
        TReportPage &page = *report->pages.front();
        const auto [header, footer] = addHeaderAndFooter(page);
        TReportBand &title = page.addBand(TBandKind::ReportTitle, QStringLiteral("RT"));
        title.height = lines * 25;
        for (int i = 0; i < lines; ++i)
            addMemo(title, QStringLiteral("L%1").arg(i), QStringLiteral("Řádek %1").arg(i + 1), 10, i * 25, 200, 25);
        auto frame = std::make_unique<TReportLine>();
        frame->name = QStringLiteral("Ramecek");
        // As tall as the band, so it crosses the cut as well and has to show up in parts on both
        // pages.
        frame->height = title.height;
        title.add(std::move(frame));
        TTableReportSource rows = people(0);
        const auto prepared = run(*report, rows);

        ASSERT_EQ(prepared->pageCount(), 2);
        QStringList printed;
        for (int p = 0; p < prepared->pageCount(); ++p) {
            // With -1 the first line of a page passes the order check, while a page without its
            // part of the frame fails the check after the loop.
            double lastBottom = -1, frameBottom = -1;
            for (const TPreparedItem &item : prepared->pages[size_t(p)].items) {
                if (item.kind == TPreparedItem::Line)
                    frameBottom = item.rect.bottom();
                const QString text = prepared->pages[size_t(p)].text(item);
                if (!text.startsWith(u"Řádek"))
                    continue;
                printed << text;
                // A line may touch the one before it but not overlap it, which is what goes wrong
                // when the lines after the moved one stay where they were.
                EXPECT_GE(item.rect.top(), lastBottom - 1e-6) << p << " " << text.toStdString();
                EXPECT_LE(item.rect.bottom() - kMargin, page.printableHeight() - footer.height + 1e-6);
                lastBottom = item.rect.bottom();
            }
            // With 60 lines the second page holds 20 of them, 500 units, but only about 498.1
            // units of the drawn frame are left after the cut. The frame reaches the last line's
            // bottom only when it grows by the same shift as the lines.
            EXPECT_GE(frameBottom, lastBottom - 1e-6) << p;
        }
        QStringList all;
        for (int i = 1; i <= lines; ++i)
            all << QStringLiteral("Řádek %1").arg(i);
        EXPECT_EQ(printed, all);
        // Every line readable on its own in the PDF.
        QStringList read;
        // Takes a line only when it stands alone in its row of the PDF's text. Lines drawn over
        // one another can share a row there, and then they are missing from the list.
        const QRegularExpression alone(QStringLiteral("^\\s*(Řádek \\d+)\\s*$"));
        for (const QString &line : pdfText(*prepared).split(u'\n'))
            if (const auto m = alone.match(line); m.hasMatch())
                read << m.captured(1);
        EXPECT_EQ(read, all);
    }
}

TEST(ReportEngine, PrintsTheTimeAsATimeAndThePageCountOnEveryPage)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    TReportBand &footer = page.addBand(TBandKind::PageFooter, QStringLiteral("PF"));
    footer.height = 25;
    addMemo(footer, QStringLiteral("F"), QStringLiteral("Strana [PAGE#] z [TOTALPAGES#], vytištěno v [TIME] dne [DATE]"), 0,
            0, 600, 20);
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.height = 100;
    addMemo(data, QStringLiteral("D"), QStringLiteral("[LINE#]"));
    TTableReportSource rows = people(25);
    // The language is fixed, so the printed time and date don't depend on the settings of the
    // machine that runs the test.
    TScriptFormatSettings fs = TScriptFormatSettings::fromLocale(QLocale(QLocale::Czech));
    TReportEngine engine(*report);
    engine.addDataSource(&rows);
    engine.setFormatSettings(fs);
    const auto prepared = engine.prepare();
    ASSERT_EQ(prepared->pageCount(), 3);
    const QString pdf = pdfText(*prepared);
    // The first page's footer has to say 3 as well, a number that isn't known before the last page
    // is made. The time must have the form of hours, minutes and seconds, and nothing but blanks
    // may stand between it and the word "dne".
    const QRegularExpression footerLine(
        QStringLiteral("Strana (\\d) z 3, vytištěno v (\\d{1,2}:\\d{2}:\\d{2}) dne (\\S+)"));
    int pages = 0;
    // The counter goes up after the loop's body, so in the body it is the number of footers
    // already found, and the next one must carry the page number one higher.
    for (auto it = footerLine.globalMatch(pdf); it.hasNext(); ++pages) {
        const QRegularExpressionMatch m = it.next();
        EXPECT_EQ(m.captured(1).toInt(), pages + 1);
        // Compares the last two digits of the year, so it holds whether the date is printed with a
        // short or a long year.
        EXPECT_TRUE(m.captured(3).contains(QString::number(QDate::currentDate().year() % 100))) << m.captured(3).toStdString();
    }
    EXPECT_EQ(pages, 3) << pdf.toStdString();
    // A time has no day of its own. Printed as a full date it would fall on day zero of Delphi's
    // date count, in the year 1899.
    EXPECT_FALSE(pdf.contains(u"1899")) << pdf.toStdString();
}

TEST(ReportEngine, StartsANewPageForEveryRowWhenAsked)
{
    auto report = newReport();
    TReportBand &data = report->pages.front()->addBand(TBandKind::MasterData, QStringLiteral("D"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.startNewPage = true;
    addMemo(data, QStringLiteral("M"), QStringLiteral("[MainDataSet.\"Jmeno\"] [PAGE#]"));
    TTableReportSource rows = people(3);
    const auto prepared = run(*report, rows);
    // Three rows take three pages and not four: the first row stays on the first page and leaves
    // no empty one before it.
    ASSERT_EQ(prepared->pageCount(), 3);
    EXPECT_EQ(pageTexts(*prepared, 2), QStringList{QStringLiteral("Osoba 3 3")});
}

TEST(ReportEngine, AGroupHeaderSetToStartANewPagePutsEveryGroupOnItsOwnPage)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    addMemo(page.addBand(TBandKind::PageHeader, QStringLiteral("PH")), QStringLiteral("PHM"),
            QStringLiteral("Strana [PAGE#]"));
    TReportBand &outer = page.addBand(TBandKind::GroupHeader, QStringLiteral("G1"));
    outer.condition = QStringLiteral("<MainDataSet.\"Stredisko\">");
    outer.startNewPage = true;
    // Only the outer group has a footer, so it is named here; its totals below show that it closes
    // the outer group, although the inner header stands nearer to the data.
    outer.footer = QStringLiteral("F1");
    addMemo(outer, QStringLiteral("G1M"), QStringLiteral("== [MainDataSet.\"Stredisko\"]"));
    // An inner group set so too takes no page more where its outer one began one.
    TReportBand &inner = page.addBand(TBandKind::GroupHeader, QStringLiteral("G2"));
    inner.condition = QStringLiteral("<MainDataSet.\"Oddeleni\">");
    inner.startNewPage = true;
    addMemo(inner, QStringLiteral("G2M"), QStringLiteral("-- [MainDataSet.\"Oddeleni\"]"));
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("Data"));
    data.dataSet = QStringLiteral("MainDataSet");
    addMemo(data, QStringLiteral("DM"), QStringLiteral("[MainDataSet.\"Hodiny\"]"));
    addMemo(page.addBand(TBandKind::GroupFooter, QStringLiteral("F1")), QStringLiteral("F1M"),
            QStringLiteral("== [SUM(<MainDataSet.\"Hodiny\">, Data)]"));
    TTableReportSource rows = people(10);
    const auto prepared = run(*report, rows);
    // Ten rows make five pairs by Oddeleni, and S0, S1 and S2 begin together with the first, third
    // and fifth pair. Where both headers ask for a new page at once one is taken, so there is one
    // page for each pair.
    ASSERT_EQ(prepared->pageCount(), 5);
    // The footer stays on the page of the group it closes and takes none of its own. The totals
    // are 1 to 4 = 10, 5 to 8 = 26 and 9 + 10 = 19.
    const QStringList expected[] = {
        {"Strana 1", "== S0", "-- O0", "1", "2"},
        {"Strana 2", "-- O1", "3", "4", "== 10"},
        {"Strana 3", "== S1", "-- O2", "5", "6"},
        {"Strana 4", "-- O3", "7", "8", "== 26"},
        {"Strana 5", "== S2", "-- O4", "9", "10", "== 19"},
    };
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(pageTexts(*prepared, p), expected[p]) << p;
    // The designer offers it on a group header.
    bool offered = false;
    // A setting the engine follows is of little use when the property panel lacks it, so the test
    // also looks for it among the properties of a group header.
    for (const auto &property : DesignerProperties::ofBand(outer))
        offered = offered || property.name == QLatin1String("StartNewPage");
    EXPECT_TRUE(offered);
}

TEST(ReportEngine, RunsTheScriptAndItsEvents)
{
    auto report = newReport();
    // The value of a variable is an expression, hence the quotes inside the text; without them it
    // would be read as a name.
    report->setVariable(QStringLiteral("S_Nazev"), QStringLiteral("'Docházka'"));
    // The main block runs before the bands are printed: it sets the counter to 0 and fills the
    // title. The event then runs before each row. Both put texts with square brackets into memos,
    // so an expression written by the script must still be evaluated when the memo is printed.
    report->scriptText = QStringLiteral(
        "var Pocet: Integer;\n"
        "function Dvakrat(X: Integer): Integer;\n"
        "begin Result := X * 2; end;\n"
        "procedure DataOnBeforePrint(Sender: TObject);\n"
        "begin\n"
        "  Pocet := Pocet + 1;\n"
        "  Radek.Text := 'Řádek ' + IntToStr(Pocet) + ' [Dvakrat(<MainDataSet.\"Hodiny\">)]';\n"
        "  Skryty.Visible := Pocet <> 2;\n"
        "end;\n"
        "begin\n"
        "  Pocet := 0;\n"
        "  Titul.Text := S_Nazev + ' / [S_Nazev]';\n"
        "end.");
    TReportPage &page = *report->pages.front();
    addMemo(page.addBand(TBandKind::ReportTitle, QStringLiteral("RT")), QStringLiteral("Titul"), QString());
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("Data"));
    data.dataSet = QStringLiteral("MainDataSet");
    // The band names its event procedure by text; the engine looks that name up in the script.
    data.onBeforePrint = QStringLiteral("DataOnBeforePrint");
    addMemo(data, QStringLiteral("Radek"), QString());
    addMemo(data, QStringLiteral("Skryty"), QStringLiteral("x"), 120);
    TTableReportSource rows = people(3);
    TReportEngine engine(*report);
    engine.addDataSource(&rows);
    const auto prepared = engine.prepare();
    // In the title the variable is read once by the script and once by the memo's expression. In
    // the second row the counter is 2, so Skryty is hidden and its "x" is missing; in the third
    // row the event shows it again. The numbers at the ends are the hours doubled: 2, 4 and 6.
    EXPECT_EQ(pageTexts(*prepared, 0), (QStringList{"Docházka / Docházka", "Řádek 1 2", "x", "Řádek 2 4",
                                                    "Řádek 3 6", "x"}));
    // The template given to the engine is not changed by the script.
    EXPECT_EQ(static_cast<const TReportMemo &>(*report->findObject(QStringLiteral("Radek"))).text, QString());
}

// Each block builds a template with a single fault and checks that the message leads to the place:
// the object, band, variable, query or position in the script that caused it.
TEST(ReportEngine, NamesWhatFails)
{
    TTableReportSource rows = people(2);
    {
        auto report = newReport();
        TReportBand &data = report->pages.front()->addBand(TBandKind::MasterData, QStringLiteral("D"));
        data.dataSet = QStringLiteral("MainDataSet");
        // The column counts from 1 in the memo's whole text, not inside the expression: "x", a
        // blank and the bracket take columns 1 to 3, so the expression begins in column 4.
        addMemo(data, QStringLiteral("Memo7"), QStringLiteral("x [MainDataSet.\"Chybi\"]"));
        EXPECT_EQ(errorOf(*report, rows),
                  QStringLiteral("Chyba ve výrazu objektu Memo7, sloupec 4: Neznámé pole: MainDataSet.\"Chybi\""));
    }
    {
        auto report = newReport();
        // The name x is never declared. The position 2:3 is the line and the column, after the two
        // blanks of the indent.
        report->scriptText = QStringLiteral("begin\n  x := 1;\nend.");
        // The middle of the message is the script engine's own wording, so the start and the end
        // are compared and the rest is left open.
        EXPECT_TRUE(errorOf(*report, rows).startsWith(QStringLiteral("Chyba ve skriptu sestavy Test: ")));
        EXPECT_TRUE(errorOf(*report, rows).endsWith(QStringLiteral(" na 2:3"))) << errorOf(*report, rows).toStdString();
    }
    {
        auto report = newReport();
        report->scriptText = QStringLiteral("begin\n  raise Exception.Create('Ne!');\nend.");
        // An exception raised by the script keeps its own text; the report adds its name in front
        // and the place of the raise behind.
        EXPECT_EQ(errorOf(*report, rows), QStringLiteral("Chyba ve skriptu sestavy Test: Ne! na 2:3"));
    }
    {
        // A barcode the encoder refuses, and the runtime library's messages in Czech, with the record.
        auto report = newReport();
        TReportBand &data = report->pages.front()->addBand(TBandKind::MasterData, QStringLiteral("D"));
        data.dataSet = QStringLiteral("MainDataSet");
        auto barcode = std::make_unique<TReportBarcode>();
        barcode->name = QStringLiteral("Kod1");
        // EAN-13 encodes digits, so "Osoba 1" can't be encoded. The message gives both the
        // template's text and the value it had in that row, since either may be the cause.
        barcode->symbology = QStringLiteral("EAN13");
        barcode->text = QStringLiteral("[MainDataSet.\"Jmeno\"]");
        data.add(std::move(barcode));
        const QString error = errorOf(*report, rows);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Čárový kód Kod1 ([MainDataSet.\"Jmeno\"]) na řádku 1 nelze "
                                                    "vytvořit z textu \"Osoba 1\": ")))
            << error.toStdString();
        // The beginning checked above has 85 characters, so a length over 100 means that at least
        // 16 more follow as the reason.
        EXPECT_GT(error.size(), 100) << "with the encoder's reason";
    }
    {
        // Both expressions are well formed and fail only when evaluated, at the first row, hence
        // record 1 in the message. The object and the record come first, then a line break, then
        // the cause.
        const struct { const char *expression; const char *message; } cases[] = {
            {"[StrToInt('abc')]", "Chyba při vyhodnocení objektu M, záznam 1:\r\n'abc' není platné celé číslo"},
            {"[<MainDataSet.\"Hodiny\"> / 0.0]", "Chyba při vyhodnocení objektu M, záznam 1:\r\nDělení nulou"},
        };
        for (const auto &c : cases) {
            auto report = newReport();
            TReportBand &data = report->pages.front()->addBand(TBandKind::MasterData, QStringLiteral("D"));
            data.dataSet = QStringLiteral("MainDataSet");
            addMemo(data, QStringLiteral("M"), QString::fromUtf8(c.expression));
            EXPECT_EQ(errorOf(*report, rows), QString::fromUtf8(c.message)) << c.expression;
        }
    }
    {
        auto report = newReport();
        TReportBand &data = report->pages.front()->addBand(TBandKind::MasterData, QStringLiteral("D"));
        // The only source given to the engine is MainDataSet, so the band's data set can't be
        // found and the message names the band and the data set.
        data.dataSet = QStringLiteral("Jinde");
        EXPECT_EQ(errorOf(*report, rows), QStringLiteral("Band D: neznámý zdroj dat Jinde."));
    }
    {
        auto report = newReport();
        report->pages.front()->addBand(TBandKind::ReportTitle, QStringLiteral("RT")).onBeforePrint =
            QStringLiteral("Nikde");
        // The script does declare a procedure, but another one, so the failure is about the name
        // asked for and not about an empty script.
        report->scriptText = QStringLiteral("procedure Jinde; begin end;\nbegin end.");
        EXPECT_EQ(errorOf(*report, rows), QStringLiteral("Procedura Nikde (RT) ve skriptu sestavy neexistuje."));
    }
    {
        auto report = newReport();
        // The engine gets no database connection here. The query alone is enough to fail, although
        // no band uses it.
        report->queries.push_back({QStringLiteral("Q"), QStringLiteral("select 1")});
        EXPECT_EQ(errorOf(*report, rows), QStringLiteral("Sestava Test nemá databázové spojení pro dotaz Q."));
    }
    {
        auto report = newReport();
        // A needs B and B needs A. The memo asks for A, and the circle must end in a message and
        // not in an endless evaluation.
        report->setVariable(QStringLiteral("A"), QStringLiteral("<B> + 1"));
        report->setVariable(QStringLiteral("B"), QStringLiteral("<A> + 1"));
        addMemo(report->pages.front()->addBand(TBandKind::ReportTitle, QStringLiteral("RT")), QStringLiteral("M"),
                QStringLiteral("[A]"));
        EXPECT_TRUE(errorOf(*report, rows).contains(QStringLiteral("odkazuje sama na sebe")));
    }
}

TEST(ReportEngine, StopsWhenTheProgressSaysSo)
{
    auto report = newReport();
    TReportBand &data = report->pages.front()->addBand(TBandKind::MasterData, QStringLiteral("D"));
    data.dataSet = QStringLiteral("MainDataSet");
    TTableReportSource rows = people(50);
    TReportEngine engine(*report);
    engine.addDataSource(&rows);
    int seen = 0;
    // The test waits for a count of exactly 7, so it needs a pulse at that count. Were it passed
    // over, no stop would be asked for and the report would be prepared to its end.
    engine.setPulse(
        [&](int done) {
            seen = done;
            if (done == 7)
                engine.requestStop();
        },
        0);
    try {
        engine.prepare();
        // A stop is reported as an exception. Coming here means that the report was finished in
        // spite of it.
        ADD_FAILURE() << "prepared";
    } catch (const EReportError &e) {
        EXPECT_EQ(e.message(), TReportEngine::cancelledMessage());
    }
    // No further pulse may come after the stop; with 50 rows a stop that came too late would leave
    // a higher number.
    EXPECT_EQ(seen, 7);
}

TEST(ReportEngine, AnEndlessScriptStopsWhenAskedFromThePulseOrAnotherThread)
{
    // Neither loop ends by itself. One blocks before the first row, in the main block, the other
    // in the event of a row, so the engine has to notice the stop while a script is running and
    // not just between rows.
    const struct {
        const char *where;
        QString script, onBeforePrint;
    } cases[] = {
        {"main block", QStringLiteral("var i: Integer;\nbegin\n  i := 0;\n  while True do\n    i := i + 1;\nend."), {}},
        {"OnBeforePrint",
         QStringLiteral("procedure Smycka(Sender: TObject);\nbegin\n  repeat\n  until False;\nend;\n\nbegin\nend."),
         QStringLiteral("Smycka")},
    };
    for (const auto &c : cases)
        for (bool fromThread : {false, true}) {
            SCOPED_TRACE(std::string(c.where) + (fromThread ? ", another thread" : ", the pulse"));
            auto report = newReport();
            report->scriptText = c.script;
            TReportBand &data = report->pages.front()->addBand(TBandKind::MasterData, QStringLiteral("D"));
            data.dataSet = QStringLiteral("MainDataSet");
            data.onBeforePrint = c.onBeforePrint;
            TTableReportSource rows = people(3);
            TReportEngine engine(*report);
            engine.addDataSource(&rows);
            // Counted by the thread that prepares the report and read by the one that stops it, so
            // it has to be atomic.
            std::atomic<int> pulses = 0;
            engine.setPulse(
                [&](int) {
                    // The increment stands first in the condition, so pulses are counted also when
                    // the other thread is the one to ask for the stop.
                    if (++pulses == 3 && !fromThread)
                        engine.requestStop();
                },
                5);
            std::thread stopper;
            // The other thread asks once the loop has pulsed, however busy the machine.
            if (fromThread)
                stopper = std::thread([&] {
                    // Waits for three pulses, but no longer than 60000 sleeps of a millisecond.
                    // After that it asks for the stop anyway, so a loop that never pulses fails
                    // the check below and the thread still comes to its end.
                    for (int waited = 0; pulses < 3 && waited < 60000; ++waited)
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    engine.requestStop();
                });
            QString error;
            try {
                engine.prepare();
            } catch (const EReportError &e) {
                error = e.message();
            }
            // The thread uses engine and pulses by reference, so it must finish before they go out
            // of scope. Destroying a thread that wasn't joined would also end the program. In the
            // pulse case no thread was started and there is nothing to join.
            if (stopper.joinable())
                stopper.join();
            EXPECT_EQ(error, TReportEngine::cancelledMessage());
            EXPECT_GE(pulses.load(), 3) << "the script's loop pulses";
        }

    // A step limit set for the program's scripts ends the loop with its own message.
    TScriptEngine::setDefaultStepLimit(10000);
    auto report = newReport();
    report->scriptText = cases[0].script;
    TTableReportSource rows = people(3);
    const QString error = errorOf(*report, rows);
    // The limit is one setting for the whole process, so it goes back to 0 before the check, and
    // the tests that follow run without it.
    TScriptEngine::setDefaultStepLimit(0);
    // The position after the last word is left out of the comparison, since it depends on where
    // the loop stands when the steps run out.
    EXPECT_TRUE(error.startsWith(QStringLiteral("Chyba ve skriptu sestavy Test: Skript překročil povolený počet kroků na ")))
        << error.toStdString();
}

TEST(ReportEngine, FillsChartsBarcodesCheckBoxesAndPictures)
{
    auto report = newReport();
    TReportPage &page = *report->pages.front();
    TReportBand &summary = page.addBand(TBandKind::ReportSummary, QStringLiteral("RS"));
    summary.height = 200;
    auto chart = std::make_unique<TReportChart>();
    chart->name = QStringLiteral("Chart1");
    chart->width = chart->height = 150;
    auto series = std::make_shared<TReportChartSeries>();
    series->dataSet = QStringLiteral("MainDataSet");
    series->labelExpression = QStringLiteral("<MainDataSet.\"Jmeno\">");
    series->valueExpression = QStringLiteral("<MainDataSet.\"Hodiny\"> * 10");
    // The series is held by a shared pointer; the template keeps only its expressions, and the
    // values are filled in during the preparation.
    chart->series.push_back(series);
    summary.add(std::move(chart));
    auto barcode = std::make_unique<TReportBarcode>();
    barcode->name = QStringLiteral("B");
    // Text with an expression in square brackets, as in a memo: three rows give "K-3".
    barcode->text = QStringLiteral("K-[COUNT(Data)]");
    summary.add(std::move(barcode));
    auto check = std::make_unique<TReportCheckBox>();
    check->name = QStringLiteral("C");
    // Unlike the barcode's text this is a bare expression without brackets. The hours add up to 1
    // + 2 + 3 = 6, which is more than 5, so the box is checked.
    check->expression = QStringLiteral("SUM(<MainDataSet.\"Hodiny\">, Data) > 5");
    summary.add(std::move(check));
    auto logo = std::make_unique<TReportPicture>();
    logo->name = QStringLiteral("Logo");
    logo->source = QStringLiteral("company_logo");
    summary.add(std::move(logo));
    TReportBand &data = page.addBand(TBandKind::MasterData, QStringLiteral("Data"));
    data.dataSet = QStringLiteral("MainDataSet");
    data.top = -1; // above the summary
    TTableReportSource rows = people(3);
    TReportEngine engine(*report);
    engine.addDataSource(&rows);
    // The name is given in capitals, while the template has it in small letters; the picture must
    // be found all the same.
    engine.setPicture(QStringLiteral("COMPANY_LOGO"), QByteArray("picture bytes"));
    const auto prepared = engine.prepare();
    const auto &items = prepared->pages[0].items;
    // The data band has no objects, so the page holds the four of the summary, in the order they
    // were added: chart, barcode, check box, picture.
    ASSERT_EQ(items.size(), 4u);
    // For a chart the payload is the index into the report's charts, for a picture the index into
    // its pictures; the page item itself holds neither.
    ASSERT_EQ(items[0].payload, 0);
    const TReportChart &filled = *prepared->charts.at(0);
    // The chart takes one point from each row, the hours times 10, although it stands in a band
    // that is printed once.
    EXPECT_EQ(filled.series.front()->values, (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(filled.series.front()->labels, (QStringList{"Osoba 1", "Osoba 2", "Osoba 3"}));
    EXPECT_EQ(prepared->pages[0].text(items[1]), QStringLiteral("K-3"));
    EXPECT_TRUE(items[2].flag);
    EXPECT_EQ(prepared->pictures.at(size_t(items[3].payload)), QByteArray("picture bytes"));
}

TEST(ReportEngine, ScriptsFillChartSeries)
{
    auto report = newReport();
    auto chart = std::make_unique<TReportChart>();
    chart->name = QStringLiteral("Graf");
    TReportBand &title = report->pages.front()->addBand(TBandKind::ReportTitle, QStringLiteral("RT"));
    title.add(std::move(chart));
    report->scriptText = QStringLiteral(
        "var S: TChartSeries;\n"
        "begin\n"
        "  S := TPieSeries.Create(nil);\n"
        "  S.Title := 'Podíl';\n"
        "  S.Add(3, 'A'); S.Add(4, 'B');\n"
        "end.");
    // The function the report libraries declare over these classes, which must
    // be known before it is declared (this test may run alone).
    ReportScript::registerClasses();
    // The function goes into the unit shared by the whole process and stays there after this test,
    // hence a name that won't meet one of the report libraries.
    TScriptUnit::global().addFunction(QStringLiteral("function AddSeriesForTest(Chart: TChart; Series: TChartSeries): TChartSeries"),
                                      [](TScriptCall &c) {
                                          // The arguments count from 0: first the chart, found in
                                          // the script by its object's name, then the handle of
                                          // the series the script created. The handle is also the
                                          // function's result.
                                          ReportScript::addSeries(*c.object<TReportChart>(0),
                                                                  *c.object<TReportChartSeriesHandle>(1));
                                          return c.arg(1);
                                      });
    // The text has a single "end.", the one closing the main block, so the call becomes its last
    // statement and the series is complete when the chart gets it.
    report->scriptText.replace(QStringLiteral("end."), QStringLiteral("  AddSeriesForTest(Graf, S);\nend."));
    TTableReportSource rows = people(0);
    const auto prepared = run(*report, rows);
    // The chart is the only object on the page, so the first item leads to it.
    const auto &series = prepared->charts.at(size_t(prepared->pages[0].items.front().payload))->series;
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series.front()->kind, TReportChartSeries::Pie);
    // The source has no rows, so these values can only come from the script's two calls of Add.
    EXPECT_EQ(series.front()->values, (std::vector<double>{3, 4}));
    EXPECT_EQ(series.front()->title, QStringLiteral("Podíl"));
}

} // namespace
