/*
 * Turns a stored columnar definition and the data set's fields into a banded report, then runs
 * that report over the rows for preview or print. The generator's constructor makes the row walker
 * and has the layout build the report once; prepare() feeds walker and report to the engine, and
 * print() and preview() both start from it. In the layout, build() sets m_page first, because the
 * band and cell helpers work on it. Cells are created and measured before layoutLines() places
 * them, and header, detail and sums rows walk the same items, so their columns line up.
 */
#include "TTab_FastReport_Generator.h"
#include "ColumnarKeys.h"

#include "GSysUtil.h"
#include "ReportPrinting.h"
#include "ReportUnits.h"
#include "TColumnarDefinition.h"
#include "TDataSet.h"
#include "TGConfigurationContainer.h"
#include "TPreparedReport.h"
#include "TReportEngine.h"
#include "TReportPreviewForm.h"
#include "TReportProgress.h"
#include "TReportRows.h"
#include "TReportSession.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <cmath>
#include <optional>

using namespace ColumnarDefinition;

namespace {

// The context name is fixed here and the source text is the lookup key, so rewording a message at
// a caller detaches it from its translation. Without a translation the Czech source text itself is
// returned.
QString trTabGenerator(const char *text)
{
    return QCoreApplication::translate("TTab_FastReport_Generator", text);
}

// Halves to the even number, as the platform rounds.
double roundHalfEven(double value)
{
    // Follows the floating-point rounding mode in force, which by default sends halves to the even
    // neighbour: 10.5 becomes 10 and 31.5 becomes 32, while std::round would give 11 and 32.
    return std::nearbyint(value);
}

} // namespace

// Carries the fallback font keys into applyFont(); callers build it in place with braces, as in
// {defaultSmallFont()}.
struct ColumnarFontDefaults {
    FontKeys keys;
};

// ---- TBandPrintablesList -------------------------------------------------------

std::vector<TReportObject *> &TBandPrintablesList::AddLine()
{
    // fillColumnLines() takes a new pointer from every call, so it does not rely on an earlier
    // line staying where it was when the list grows.
    m_lines.emplace_back();
    return m_lines.back();
}

// Lines are numbered from 1 to Count(); 0 or Count() + 1 raises a TGException instead of reading
// outside the list.
std::vector<TReportObject *> &TBandPrintablesList::GetLineList(int n)
{
    if (n < 1 || n > Count())
        throw TGException(methodErrorPrefix(QStringLiteral("TBandPrintablesList.GetLineList"))
                          + QStringLiteral("\r")
                          + trTabGenerator("Počet řádků v bandu je nižší než požadované číslo řádku!"));
    return m_lines[size_t(n - 1)];
}

// ---- the layout ------------------------------------------------------------------

TColumnarReportLayout::TColumnarReportLayout(const TGConfigurationContainer &definition, const QString &reportName,
                                             const std::vector<TColumnarField> &fields,
                                             const QString &groupingFields, bool printOnlySums, int recordCount)
    : m_def(definition), m_reportName(reportName), m_fields(fields), m_printOnlySums(printOnlySums),
      m_recordCount(recordCount)
{
    // Commas and semicolons both separate. SkipEmptyParts keeps a part made only of blanks, hence
    // the second test after trimming: "A; ,B" yields just A and B.
    for (const QString &part : groupingFields.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            m_grouping << part.trimmed();
}

// Copies what the layout needs to know of the fields, in data set order, and settles here whether
// the session may read them, so the layout itself needs no data set.
std::vector<TColumnarField> TColumnarReportLayout::fieldsOf(const TDataSet &dataSet)
{
    std::vector<TColumnarField> fields;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        const TField *f = dataSet.field(i);
        fields.push_back({f->fieldName(), f->displayLabel(), f->displayFormat(), f->origin(), f->dataType(),
                          ReportRows::sessionMayRead(*f)});
    }
    return fields;
}

// Builds a string literal for a report expression. An apostrophe inside is doubled, since a single
// one would end the literal early: d'm becomes 'd''m'.
QString TColumnarReportLayout::quoted(const QString &text)
{
    return QLatin1Char('\'') + QString(text).replace(QLatin1Char('\''), QLatin1String("''")) + QLatin1Char('\'');
}

// The angle-bracket form is for use inside a larger expression. The name MainDataSet must agree
// with the one buildDetail() gives to the band. A double quote within the field name is doubled so
// that it does not close the name.
QString TColumnarReportLayout::fieldReference(const QString &name)
{
    return QStringLiteral("<MainDataSet.\"%1\">").arg(QString(name).replace(u'"', QLatin1String("\"\"")));
}

// Converts the value to text, because buildGroup() joins the parts with "+": as text 12 and 3 give
// "123", as numbers they would be added. Types not listed are passed on as they are.
QString TColumnarReportLayout::groupExpression(const TColumnarField &field)
{
    const QString f = fieldReference(field.name);
    switch (field.type) {
    case TFieldType::SmallInt:
    case TFieldType::Integer:
    case TFieldType::Word:
    case TFieldType::LargeInt: return QStringLiteral("IntToStr(%1)").arg(f);
    case TFieldType::Float:
    case TFieldType::Currency:
    case TFieldType::BCD: return QStringLiteral("FloatToStr(%1)").arg(f);
    case TFieldType::Date: return QStringLiteral("DateToStr(%1)").arg(f);
    case TFieldType::Time: return QStringLiteral("TimeToStr(%1)").arg(f);
    case TFieldType::DateTime:
    case TFieldType::TimeStamp: return QStringLiteral("DateTimeToStr(%1)").arg(f);
    default: return f;
    }
}

// Chooses the expression printed for one value. The field may be null, in which case the plain
// reference at the end is used. The two-argument arg() fills both markers in one pass, so a "%1"
// inside a display format is not taken for a marker.
QString TColumnarReportLayout::dataCellText(const TColumnarField *field, const QString &name)
{
    const QString f = fieldReference(name);
    // A date value of 0 prints as an empty text instead of a formatted zero date. A date without a
    // display format falls through to the plain reference.
    if (field && isDateTimeType(field->type) && !field->displayFormat.isEmpty())
        return QStringLiteral("[IIF(%1=0,'',FormatDateTime(%2,%1))]").arg(f, quoted(field->displayFormat));
    // Tested before the numeric formats, so a currency value goes through NumberToCurrencyStr
    // whatever its display format is.
    if (field && field->type == TFieldType::Currency)
        return QStringLiteral("[NumberToCurrencyStr(%1)]").arg(f);
    if (field && isNumericType(field->type) && !field->displayFormat.isEmpty())
        return QStringLiteral("[FormatFloat(%1,%2)]").arg(quoted(field->displayFormat), f);
    return QStringLiteral("[MainDataSet.\"%1\"]").arg(QString(name).replace(u'"', QLatin1String("\"\"")));
}

// Formats the total by the same choices as dataCellText(), so that it looks like the values above
// it. The sum runs over MasterDataBand, which must stay the name of the band made in
// buildDetail().
QString TColumnarReportLayout::sumCellText(const TColumnarField *field, const QString &name)
{
    const QString f = fieldReference(name);
    const QString sum = QStringLiteral("<SUM(%1, MasterDataBand)>").arg(f);
    if (field && field->type == TFieldType::Currency)
        return QStringLiteral("[NumberToCurrencyStr(%1)]").arg(sum);
    if (field && isNumericType(field->type) && !field->displayFormat.isEmpty())
        return QStringLiteral("[FormatFloat(%1,%2)]").arg(quoted(field->displayFormat), sum);
    return QStringLiteral("[SUM(%1, MasterDataBand)]").arg(f);
}

// A name without a field counts as readable, so fillColumnLines() does not drop the column
// silently; with column headers on, buildColumnHeaderBand() then reports it as not found.
bool TColumnarReportLayout::mayRead(const QString &name) const
{
    const TColumnarField *field = findField(name);
    return !field || field->readable;
}

// Case is ignored and the first match wins. The result is null when nothing matches, which callers
// have to handle.
const TColumnarField *TColumnarReportLayout::findField(const QString &name) const
{
    for (const TColumnarField &f : m_fields)
        if (f.name.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// The whole list is searched by name before any origin is looked at, so a field's own name beats
// the same text used as the origin of an earlier field. Empty origins are skipped, so an empty
// name cannot match them.
const TColumnarField *TColumnarReportLayout::findFieldOrOrigin(const QString &name) const
{
    if (const TColumnarField *f = findField(name))
        return f;
    for (const TColumnarField &f : m_fields)
        if (!f.origin.isEmpty() && f.origin.compare(name, Qt::CaseInsensitive) == 0)
            return &f;
    return nullptr;
}

// Puts the band 1 unit below the lowest bottom on the page, so the order of the calls is the order
// of the bands: the first gets top 1, and if it is 30 high the next gets 32. The height of 50 is
// provisional. The page owns the band through a smart pointer, so the returned reference survives
// the adding of further bands; m_title and m_summary depend on that.
TReportBand &TColumnarReportLayout::newBand(TBandKind kind, const QString &name)
{
    double bottom = 0;
    for (const auto &b : m_page->bands)
        bottom = qMax(bottom, b->top + b->height);
    auto band = std::make_unique<TReportBand>();
    band->kind = kind;
    band->name = name;
    band->top = bottom + 1;
    band->height = 50;
    m_page->bands.push_back(std::move(band));
    return *m_page->bands.back();
}

// Changes the height and moves the bands below by the same amount, which keeps the gaps. With top
// 1 and height 50, shrinking to 30 gives a difference of -20, and a band at 52 moves to 32.
void TColumnarReportLayout::setBandHeight(TReportBand &band, double height)
{
    const double oldBottom = band.top + band.height;
    const double newBottom = band.top + height;
    const double difference = height - band.height;
    band.height = height;
    if (difference == 0)
        return;
    // When growing, the bands below are those from the old bottom on; when shrinking, those from
    // the new bottom on.
    const double from = difference > 0 ? oldBottom : newBottom;
    for (const auto &b : m_page->bands)
        if (b.get() != &band && b->top >= from)
            b->top += difference;
}

// Creates a cell owned by the band and without position or size, which the caller must set. The
// counter is shared with the rules of layoutLines(), so names run like Memo1, Line2, Memo3 and no
// number repeats within the layout.
TReportMemo &TColumnarReportLayout::newCell(TReportBand &band, const QString &text)
{
    auto memo = std::make_unique<TReportMemo>();
    memo->name = QStringLiteral("Memo%1").arg(++m_cells);
    memo->text = text;
    memo->gapX = 2;
    memo->gapY = 1;
    return band.add(std::move(memo));
}

// Reads from the definition itself under the given prefix, not from a single item, so the columns
// of a row share one font.
void TColumnarReportLayout::applyFont(TReportMemo &memo, const QString &prefix, const ColumnarFontDefaults &d) const
{
    memo.font = reportFont(readFont(m_def, prefix, d.keys));
}

// Any code other than 1 or 2 means left, so a damaged or missing setting still gives a usable
// alignment.
void TColumnarReportLayout::setAlignment(TReportMemo &memo, int code, bool reportTitle)
{
    // Columns: 0 left, 1 right, 2 centre; the report title: 0 left, 1 centre, 2 right.
    if (code == 1)
        memo.hAlign = reportTitle ? THAlign::Center : THAlign::Right;
    else if (code == 2)
        memo.hAlign = reportTitle ? THAlign::Right : THAlign::Center;
    else
        memo.hAlign = THAlign::Left;
}

// Places the cells of each line from left to right, sets the band's height from them, centres the
// block on the page and adds the rules. Widths and heights of the cells must be final before the
// call, since only positions are assigned to them here.
void TColumnarReportLayout::layoutLines(TReportBand &band, TBandPrintablesList &lines, const TBandLayoutOptions &o)
{
    // The first line starts below the upper rule when there is one.
    double lineTop = o.upperRule ? o.upperThickness : 0;
    double widest = 0;
    std::vector<TReportLine *> rules;
    // Vertical rules are created during the walk, but their height is known only when the whole
    // band is laid out, so they are collected for the final loop.
    const auto verticalRule = [&](double left) {
        auto line = std::make_unique<TReportLine>();
        line->name = QStringLiteral("Line%1").arg(++m_cells);
        line->left = left;
        line->thickness = o.verticalThickness;
        rules.push_back(&band.add(std::move(line)));
    };
    for (int n = 1; n <= lines.Count(); ++n) {
        std::vector<TReportObject *> &line = lines.GetLineList(n);
        double cursor = 0;
        double tallest = 0;
        // The rule that opens the line at the left edge; the loop below then adds one after each
        // cell. An empty line gets none.
        if (o.verticalRules && !line.empty()) {
            verticalRule(0);
            cursor = o.verticalThickness / 2 + 2;
        }
        for (TReportObject *cell : line) {
            cell->left = cursor;
            double right;
            if (o.verticalRules) {
                // With thickness 1 and a first cell 100 wide, the cell starts at 2.5, the rule
                // stands at 2.5 + 100 + 2 + 0.5 = 105, the right edge is 105.5 and the next cell
                // starts at 107.5.
                const double ruleLeft = cell->left + cell->width + 2 + o.verticalThickness / 2;
                verticalRule(ruleLeft);
                right = ruleLeft + o.verticalThickness / 2;
                cursor = ruleLeft + o.verticalThickness / 2 + 2;
            } else {
                // Without rules only a gap of 2 separates the cells: two cells 100 wide start at 0
                // and 102, and the line ends at 202.
                right = cell->left + cell->width;
                cursor = right + 2;
            }
            widest = qMax(widest, right);
            tallest = qMax(tallest, cell->height);
        }
        // Leaves 2 units above and below the tallest cell. A line without cells, as two successive
        // line breaks produce, is still 4 high.
        const double lineHeight = tallest + 4;
        setBandHeight(band, lineTop + lineHeight);
        // With a tallest cell of 12 the line is 16 high; a centred cell of 9 gets floor(3.5) = 3
        // as its offset, while an uncentred one gets 2.
        for (TReportObject *cell : line)
            cell->top = o.centred ? lineTop + std::floor((lineHeight - cell->height) / 2) : lineTop + 2;
        lineTop += lineHeight;
    }
    setBandHeight(band, lineTop);
    double start = 0;
    // Centres the block only when the page has a single column. On portrait A4 with margins of 20
    // mm, 170 mm are printable, so a block as wide as 100 mm moves right by 35 mm. When the block
    // is wider than that, the value is negative and the block stays at the left edge.
    if (m_page->columns == 1) {
        const double free =
            ((m_page->sheetWidthMm() - m_page->leftMargin - m_page->rightMargin) * ReportUnits::kPerMm - widest) / 2;
        if (free > 1e-8) {
            for (int n = 1; n <= lines.Count(); ++n)
                for (TReportObject *cell : lines.GetLineList(n))
                    cell->left += free;
            // The vertical rules must move with their cells; start makes the horizontal ones begin
            // at the same place.
            for (TReportLine *rule : rules)
                rule->left += free;
            start = free;
        }
    }
    // Spans exactly the block of cells, from its shifted start to the right edge of its widest
    // line, not the whole page.
    const auto horizontalRule = [&](double top, double thickness) {
        auto line = std::make_unique<TReportLine>();
        line->name = QStringLiteral("Line%1").arg(++m_cells);
        line->left = start;
        line->top = top;
        line->width = widest;
        line->thickness = thickness;
        band.add(std::move(line));
    };
    if (o.upperRule)
        horizontalRule(0, o.upperThickness);
    // The band grows first, so the rule does not run through the cells: height 16 and thickness 2
    // give a band of 18 with the rule at 17.
    if (o.lowerRule) {
        setBandHeight(band, band.height + o.lowerThickness);
        horizontalRule(band.height - o.lowerThickness / 2, o.lowerThickness);
    }
    // Done last, when the height includes the lower rule, so that the vertical rules reach from
    // the top to the bottom of the band.
    for (TReportLine *rule : rules) {
        rule->top = 0;
        rule->height = band.height;
    }
}

namespace {

// A text followed by one blank unless it is empty or ends with one.
QString withBlank(const QString &text)
{
    return text.isEmpty() || text.endsWith(u' ') ? text : text + u' ';
}

} // namespace

// The code tells both place and alignment: callers use 1 to 3 for the title and 4 to 6 for the
// summary, and within each three it runs left, centre, right. The count was fixed when the layout
// was created and is written as a plain number, not as an expression.
TReportMemo &TColumnarReportLayout::recordCountCell(TReportBand &band, int code)
{
    TReportMemo &cell = newCell(band, withBlank(m_def.currentGetStringDefault(columnarKey("PocetZaznamu_TextPredCislem"),
                                                                                QStringLiteral("Záznamů celkem :")))
                                          + QString::number(m_recordCount));
    cell.width = m_page->printableWidth();
    cell.stretch = true;
    cell.wordWrap = false;
    applyFont(cell, columnarKey("PocetZaznamuTextPredCislem"), {defaultSmallFont()});
    cell.hAlign = code == 2 || code == 5 ? THAlign::Center : code == 3 || code == 6 ? THAlign::Right : THAlign::Left;
    // Measured last, because the height depends on the font and text set above.
    cell.height = cell.textHeight();
    return cell;
}

// Uses the same alignment codes as recordCountCell(), but the number is an expression, since it
// differs from page to page and is known only when the engine runs.
TReportMemo &TColumnarReportLayout::pageNumberCell(TReportBand &band, int code)
{
    TReportMemo &cell = newCell(band, withBlank(m_def.currentGetStringDefault(columnarKey("CislovaniStran_TextPredCislem"),
                                                                                QStringLiteral("Strana ")))
                                          + QStringLiteral("[PAGE#]"));
    cell.width = m_page->printableWidth();
    cell.stretch = true;
    cell.wordWrap = false;
    applyFont(cell, columnarKey("CislovaniStran"), {defaultSmallFont()});
    cell.hAlign = code == 2 || code == 5 ? THAlign::Center : code == 3 || code == 6 ? THAlign::Right : THAlign::Left;
    cell.height = cell.textHeight();
    return cell;
}

// The date and time are evaluated when the engine runs the report, not when the layout is built.
// The format is user text and goes through quoted(), so that an apostrophe in it does not end the
// literal.
TReportMemo &TColumnarReportLayout::timeCell(TReportBand &band, int code)
{
    const QString format = m_def.currentGetStringDefault(columnarKey("DatumACas_Format"), QStringLiteral("dd/mm/yyyy hh:mm"));
    TReportMemo &cell = newCell(band, QStringLiteral("[FORMATDATETIME(%1, <DATE>+<TIME>)]").arg(quoted(format)));
    cell.width = m_page->printableWidth();
    cell.stretch = true;
    cell.wordWrap = false;
    applyFont(cell, columnarKey("DatumACas"), {defaultSmallFont()});
    cell.hAlign = code == 2 || code == 5 ? THAlign::Center : code == 3 || code == 6 ? THAlign::Right : THAlign::Left;
    cell.height = cell.textHeight();
    return cell;
}

// Adds the report title and, for codes 1 to 3, the record count below it. Without a stored setting
// the code is 1, so the count stands at the left under the title. With the title switched off, the
// band is created for the count alone.
void TColumnarReportLayout::buildTitle()
{
    if (m_def.currentGetBooleanDefault(columnarKey("ShowReportTitle"), true)) {
        m_title = &newBand(TBandKind::ReportTitle, QStringLiteral("ReportTitle1"));
        TReportMemo &cell =
            newCell(*m_title, m_def.currentGetStringDefault(columnarKey("ReportTitle"), QStringLiteral("Titul sestavy")));
        cell.width = m_page->printableWidth();
        cell.stretch = true;
        cell.wordWrap = true;
        applyFont(cell, columnarKey("ReportTitle"), {defaultReportTitleFont()});
        setAlignment(cell, m_def.currentGetIntegerDefault(columnarKey("ReportTitleAlignment"), 0), true);
        cell.height = cell.textHeight();
        setBandHeight(*m_title, cell.height + 8);
    }
    const int code = m_def.currentGetIntegerDefault(columnarKey("WhereRecordCount"), 1);
    if (code >= 1 && code <= 3) {
        const bool created = !m_title;
        if (created)
            m_title = &newBand(TBandKind::ReportTitle, QStringLiteral("ReportTitle1"));
        TReportMemo &cell = recordCountCell(*m_title, code);
        // Makes room for the count and sets it under what is already there: a title band of 38 and
        // a count cell of 12 give a band of 58 and a top of 38. In a band created just now the
        // height is 20 and the top 0.
        setBandHeight(*m_title, created ? cell.height + 8 : m_title->height + cell.height + 8);
        cell.top = m_title->height - cell.height - 8;
    }
}

// Called once for the page header, which takes codes 1 to 3, and once for the footer, which takes
// 4 to 6. Code 0, the default of both settings, matches neither, and a band is created only when
// it has something to hold.
void TColumnarReportLayout::buildPageFurniture(bool header)
{
    const int numbering = m_def.currentGetIntegerDefault(columnarKey("WherePageNumbering"), 0);
    const int time = m_def.currentGetIntegerDefault(columnarKey("WhereDateTime"), 0);
    const auto inRange = [header](int code) { return header ? code >= 1 && code <= 3 : code >= 4 && code <= 6; };
    const TBandKind kind = header ? TBandKind::PageHeader : TBandKind::PageFooter;
    const QString name = header ? QStringLiteral("PageHeader1") : QStringLiteral("PageFooter1");
    TReportBand *band = nullptr;
    TReportMemo *pageCell = nullptr;
    if (inRange(numbering)) {
        band = &newBand(kind, name);
        pageCell = &pageNumberCell(*band, numbering);
        pageCell->top = 0;
        setBandHeight(*band, pageCell->height + 8);
    }
    if (inRange(time)) {
        if (!band)
            band = &newBand(kind, name);
        TReportMemo &cell = timeCell(*band, time);
        // Page number and time both fill the printable width and differ only in alignment. With
        // the same code they would print over each other, so the time goes below: two cells of 12
        // give a band of 40 with the time at 12. With different codes both stay at the top of a
        // band of 20.
        if (pageCell && numbering == time) {
            setBandHeight(*band, band->height + cell.height + 8);
            cell.top = pageCell->top + pageCell->height;
        } else {
            setBandHeight(*band, qMax(pageCell ? pageCell->height : 0.0, cell.height) + 8);
            cell.top = 0;
        }
    }
}

// Builds the row of column titles. A field's title defaults to its display label, that of an empty
// column to nothing. The cells are created through fillColumnLines(), then fitted, and only then
// placed.
void TColumnarReportLayout::buildColumnHeaderBand()
{
    if (!m_def.currentGetBooleanDefault(columnarKey("ColumnHeadersPresent"), true))
        return;
    TReportBand &band = newBand(TBandKind::ColumnHeader, QStringLiteral("ColumnHeader1"));
    const bool multiLine = m_def.currentGetBooleanDefault(columnarKey("EnableMultiLineColumnLabels"), true);
    TBandPrintablesList lines;
    fillColumnLines(
        lines,
        [&]() -> TReportMemo & {
            TReportMemo &cell = newCell(band, m_def.currentGetStringDefault(columnarKey("CislovaniZaznamu_NazevSloupce"),
                                                                            QStringLiteral("Index")));
            applyFont(cell, columnarKey("CislovaniZaznamuNazevSloupce"), {defaultSmallFont()});
            cell.wordWrap = multiLine;
            cell.hAlign = THAlign::Left;
            return cell;
        },
        [&](const QString &name, const TGConfigurationContainer &item, ItemType type) -> TReportMemo & {
            QString defaultText;
            if (type == FieldColumn) {
                const TColumnarField *field = findField(name);
                // Stops the build when the definition names a field that the data set does not
                // have. The check belongs to the header: with column headers switched off, the
                // function returns before it.
                if (!field)
                    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(QString(), name));
                defaultText = field->displayLabel;
            }
            TReportMemo &cell = newCell(band, item.currentGetStringDefault(columnarKey("TitleLabel"), defaultText));
            cell.fill = colorOfValue(
                TColor(item.currentGetIntegerDefault(columnarKey("TitleBackgroundColor"), qint32(kWhite))));
            applyFont(cell, columnarKey("Title"), {defaultTitleFont()});
            cell.stretch = true;
            cell.wordWrap = multiLine;
            setAlignment(cell, item.currentGetIntegerDefault(columnarKey("TitleAlignment"), 0));
            return cell;
        });
    // A title narrower than one of its words is set in a smaller font rather
    // than broken inside the word ("Termin" over "ál").
    for (int n = 1; n <= lines.Count(); ++n)
        for (TReportObject *o : lines.GetLineList(n)) {
            // The cast holds because fillColumnLines() puts only memos into the lines. The height
            // is measured again, since the fitted font may be smaller, and this has to precede
            // layoutLines(), which takes the line height from it.
            auto *cell = static_cast<TReportMemo *>(o);
            cell->shrinkToFit = true;
            cell->font = cell->fittingFont(cell->text);
            cell->height = cell->textHeight();
        }
    TBandLayoutOptions o = ruledOptions(lines);
    // Titles kept to one line are centred vertically regardless of the setting, which counts only
    // when titles may wrap.
    o.centred = !multiLine || m_def.currentGetBooleanDefault(columnarKey("MultiLineColumnLabelsCentered"), true);
    o.upperRule = o.lowerRule = m_def.currentGetBooleanDefault(columnarKey("ColumnHeadersUnderlined"), true);
    // The header's rules are twice as thick as those between records: a setting of 1 gives 2 here
    // and 1 in buildDetail().
    o.upperThickness = o.lowerThickness = 2 * m_def.currentGetIntegerDefault(columnarKey("HorizontalLinesPointHeight"), 1);
    layoutLines(band, lines, o);
}

// The one walk over the report's items that header, detail and sums rows share. The callbacks
// decide text and look; width, order, line breaks and skipped items are decided here, which keeps
// the columns of the three rows under each other. There is at least one line, even when the
// definition has no items.
void TColumnarReportLayout::fillColumnLines(
    TBandPrintablesList &lines, const std::function<TReportMemo &()> &indexCell,
    const std::function<TReportMemo &(const QString &name, const TGConfigurationContainer &item, ItemType type)>
        &columnCell)
{
    std::vector<TReportObject *> *line = &lines.AddLine();
    // The record number column stands only at the start of the first line; lines after a line
    // break begin directly with their first item.
    if (m_def.currentGetBooleanDefault(columnarKey("RecordIndexes"), false)) {
        TReportMemo &cell = indexCell();
        cell.width = m_def.currentGetIntegerDefault(columnarKey("CislovaniZaznamu_SirkaSloupce"), 40);
        cell.height = cell.textHeight();
        line->push_back(&cell);
    }
    for (int i = 0; i < m_def.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer &item = *m_def.currentGetElement(i);
        // Elements that are not containers are not report items and take no place in the row.
        if (!item.isContainer())
            continue;
        const ItemType type = itemType(item);
        if (type == LineBreak) {
            line = &lines.AddLine();
            continue;
        }
        // A field the session may not read is left out of header, detail and sums alike, so the
        // following columns close up and stay aligned.
        if (type == FieldColumn && !mayRead(m_def.currentGetNameOfElement(i)))
            continue;
        TReportMemo &cell = columnCell(m_def.currentGetNameOfElement(i), item, type);
        // Overrides whatever width the callback set; the height is measured after it, with the
        // font the callback applied.
        cell.width = item.currentGetIntegerDefault(columnarKey("ColumnWidth"), kColumnWidth);
        cell.height = cell.textHeight();
        line->push_back(&cell);
    }
}

// Vertical rules run the full height of the band, so they are allowed only with a single line of
// cells; the columns of several lines need not end at the same places. Horizontal rules are left
// to the caller.
TBandLayoutOptions TColumnarReportLayout::ruledOptions(const TBandPrintablesList &lines) const
{
    TBandLayoutOptions o;
    o.verticalRules = m_def.currentGetBooleanDefault(columnarKey("VerticalLines"), false) && lines.Count() == 1;
    o.verticalThickness = m_def.currentGetIntegerDefault(columnarKey("VerticalLinesPointWidth"), 1);
    return o;
}

// Applies the same readability test as fillColumnLines(), so a sum requested only for an
// unreadable field does not produce a sums row without any sum.
bool TColumnarReportLayout::anySum() const
{
    for (int i = 0; i < m_def.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer &item = *m_def.currentGetElement(i);
        if (item.isContainer() && itemType(item) == FieldColumn
            && item.currentGetBooleanDefault(columnarKey("ColumnSum"), false)
            && mayRead(m_def.currentGetNameOfElement(i)))
            return true;
    }
    return false;
}

// Builds a row with a cell for every printed column, empty where there is no sum, because the
// empty cells keep the sums under their columns. Serves the group footer without a label and the
// report summary with one.
void TColumnarReportLayout::fillSumsRow(TReportBand &band, TBandPrintablesList &lines, const QString &label)
{
    fillColumnLines(
        lines,
        [&]() -> TReportMemo & {
            TReportMemo &cell = newCell(band, QString());
            applyFont(cell, columnarKey("Column"), {defaultColumnFont()});
            cell.wordWrap = false;
            cell.stretch = true;
            return cell;
        },
        [&](const QString &name, const TGConfigurationContainer &item, ItemType type) -> TReportMemo & {
            const bool sum = type == FieldColumn && item.currentGetBooleanDefault(columnarKey("ColumnSum"), false);
            TReportMemo &cell = newCell(band, sum ? sumCellText(findField(name), name) : QString());
            applyFont(cell, columnarKey("Column"), {defaultColumnFont()});
            setAlignment(cell, item.currentGetIntegerDefault(columnarKey("ColumnAlignment"), 0));
            cell.wordWrap = false;
            cell.stretch = true;
            cell.shrinkToFit = sum;
            cell.underlines = sum;
            return cell;
        });
    // The label goes into the first cell of the first line without a sum that is wide enough for it.
    if (!label.isEmpty()) {
        // The first empty cell is only the fallback. With a label 60 wide, an empty index cell of
        // 40 and a later empty cell of 120, the label goes into the later one. If none is wide
        // enough, the first empty cell takes it; if all cells of the line hold sums, the label is
        // not printed.
        TReportMemo *target = nullptr;
        for (TReportObject *o : lines.GetLineList(1)) {
            auto *cell = static_cast<TReportMemo *>(o);
            if (!cell->text.isEmpty())
                continue;
            if (!target)
                target = cell;
            if (cell->textWidth(label) <= cell->width) {
                target = cell;
                break;
            }
        }
        if (target) {
            target->text = label;
            // The label is plain text, so brackets in a translation are not evaluated as an
            // expression.
            target->allowExpressions = false;
            target->hAlign = THAlign::Left;
        }
    }
    TBandLayoutOptions o = ruledOptions(lines);
    o.centred = true;
    o.upperRule = o.lowerRule = true;
    o.upperThickness = o.lowerThickness = 2 * m_def.currentGetIntegerDefault(columnarKey("HorizontalLinesPointHeight"), 1);
    layoutLines(band, lines, o);
}

// Makes one group header for all grouping fields together, not one nested in another, and a footer
// with the sums or, without sums, a small gap. It has to run before buildDetail(), which looks at
// the grouping that remains.
void TColumnarReportLayout::buildGroup()
{
    if (m_grouping.isEmpty())
        return;
    // The groups of fields the user may not read would show their values.
    QStringList expressions;
    for (const QString &name : m_grouping) {
        // Grouping names may be given as field names or as origins. An unknown one stops the
        // build, while an unreadable one is only left out.
        const TColumnarField *field = findFieldOrOrigin(name);
        if (!field)
            throw TGException(methodErrorPrefix(QStringLiteral("TTabReport.BuildGroup")) + QStringLiteral("\r")
                              + trTabGenerator("Některé z grupovaných polí neexistuje ve zdrojovém DataSetu!"));
        if (field->readable)
            expressions << groupExpression(*field);
    }
    // When no readable field remains, the report is treated as ungrouped. Clearing the list
    // matters to buildDetail(), which would otherwise hide the records of a sums-only report that
    // has no groups.
    if (expressions.isEmpty()) {
        m_grouping.clear();
        return;
    }
    TReportBand &header = newBand(TBandKind::GroupHeader, QStringLiteral("GroupHeader1"));
    m_groupHeader = &header;
    // The condition joins the texts directly, while the visible heading below puts two blanks
    // between them.
    header.condition = expressions.join(QLatin1Char('+'));
    TReportMemo &cell = newCell(header, QLatin1Char('[') + expressions.join(QStringLiteral("+'  '+")) + QLatin1Char(']'));
    cell.left = 0;
    cell.top = 0;
    cell.width = m_page->printableWidth();
    cell.stretch = true;
    cell.wordWrap = false;
    cell.font = TReportFont();
    cell.font.size = 12;
    cell.font.bold = true;
    cell.font.charset = 238;
    cell.font.color = colorOfValue(0x80000008); // the window-text colour
    cell.height = cell.textHeight();
    setBandHeight(header, cell.height + 4);

    TReportBand &footer = newBand(TBandKind::GroupFooter, QStringLiteral("GroupFooter1"));
    // The header refers to its footer by name, so the name must be the one the footer band was
    // created with.
    header.footer = footer.name;
    if (anySum()) {
        TBandPrintablesList lines;
        fillSumsRow(footer, lines);
        // Leaves half a row of space after the sums: a row of 21 becomes 31.5 and is rounded to
        // 32. Without sums, a header of 21 gives a gap of 10.
        setBandHeight(footer, roundHalfEven(footer.height * 1.5));
    } else {
        setBandHeight(footer, roundHalfEven(header.height / 2));
    }
}

// Builds the row printed for each record. The band and data set names are part of the expressions
// made by sumCellText() and fieldReference(), so they can only be changed together.
void TColumnarReportLayout::buildDetail()
{
    TReportBand &band = newBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    band.dataSet = QStringLiteral("MainDataSet");
    band.startNewPage = m_def.currentGetBooleanDefault(columnarKey("OneRecordOnePage"), false);
    // For a grouped report of sums only, the band stays without cells and invisible instead of
    // being left out, because the SUM expressions name it. Without grouping the option has no
    // effect and the records are printed.
    if (!m_grouping.isEmpty() && m_printOnlySums) {
        band.visible = false;
        return;
    }
    TBandPrintablesList lines;
    fillColumnLines(
        lines,
        [&]() -> TReportMemo & {
            TReportMemo &cell = newCell(band, QStringLiteral("[LINE#]"));
            applyFont(cell, columnarKey("CislovaniZaznamuCisla"), {defaultSmallFont()});
            cell.hAlign = THAlign::Right;
            cell.wordWrap = false;
            cell.stretch = true;
            cell.shrinkToFit = true;
            return cell;
        },
        [&](const QString &name, const TGConfigurationContainer &item, ItemType type) -> TReportMemo & {
            // An empty column gets a cell without text, so it still takes its width in the row.
            TReportMemo &cell = newCell(band, type == FieldColumn ? dataCellText(findField(name), name) : QString());
            applyFont(cell, columnarKey("Column"), {defaultColumnFont()});
            setAlignment(cell, item.currentGetIntegerDefault(columnarKey("ColumnAlignment"), 0));
            cell.wordWrap = false;
            cell.stretch = true;
            // A value wider than its column (a card's code) is printed smaller, never cut.
            cell.shrinkToFit = true;
            return cell;
        });
    TBandLayoutOptions o = ruledOptions(lines);
    o.centred = true;
    // Records are separated by a rule below each one only; an upper rule as well would double the
    // line between neighbours.
    o.lowerRule = m_def.currentGetBooleanDefault(columnarKey("HorizontalLines"), true);
    o.lowerThickness = m_def.currentGetIntegerDefault(columnarKey("HorizontalLinesPointHeight"), 1);
    layoutLines(band, lines, o);
}

// Adds the totals row when some readable column has a sum and, for codes 4 to 6, the record count
// below it. The band is created by whichever needs it first and is missing when neither does.
void TColumnarReportLayout::buildSummary()
{
    if (anySum()) {
        m_summary = &newBand(TBandKind::ReportSummary, QStringLiteral("ReportSummary1"));
        TBandPrintablesList lines;
        fillSumsRow(*m_summary, lines, trTabGenerator("Celkem"));
    }
    const int code = m_def.currentGetIntegerDefault(columnarKey("WhereRecordCount"), 1);
    if (code >= 4 && code <= 6) {
        const bool created = !m_summary;
        if (created)
            m_summary = &newBand(TBandKind::ReportSummary, QStringLiteral("ReportSummary1"));
        TReportMemo &cell = recordCountCell(*m_summary, code);
        // Works as in buildTitle(): a sums row of 22 and a count cell of 12 give a band of 42 with
        // the count at 22.
        setBandHeight(*m_summary, created ? cell.height + 8 : m_summary->height + cell.height + 8);
        cell.top = m_summary->height - cell.height - 8;
    }
}

// Sets up the page and then adds the bands from top to bottom; the order of the calls is what
// places them. A layout serves a single build, since m_title, m_summary and the cell counter are
// not reset and the report they belong to is handed to the caller.
std::unique_ptr<TBandReport> TColumnarReportLayout::build()
{
    m_report = std::make_unique<TBandReport>();
    m_report->name = m_reportName;
    m_page = &m_report->addPage();
    TReportPage &p = *m_page;
    p.portrait = m_def.currentGetBooleanDefault(columnarKey("PageOrientationIsPortrait"), true);
    p.setPaperSize(ReportUnits::paperCodeOfName(m_def.currentGetStringDefault(columnarKey("PageFormat"), QStringLiteral("A4"))));
    p.topMargin = m_def.currentGetIntegerDefault(columnarKey("ReportBorderTopMm"), 20);
    p.bottomMargin = m_def.currentGetIntegerDefault(columnarKey("ReportBorderBottomMm"), 20);
    p.leftMargin = m_def.currentGetIntegerDefault(columnarKey("ReportBorderLeftMm"), 20);
    p.rightMargin = m_def.currentGetIntegerDefault(columnarKey("ReportBorderRightMm"), 20);
    // A stored 0 or negative number is raised to one column, the only case in which layoutLines()
    // centres the row.
    p.columns = qMax(1, m_def.currentGetIntegerDefault(columnarKey("NumberOfPageColumns"), 1));
    buildTitle();
    buildPageFurniture(true);
    buildColumnHeaderBand();
    buildGroup();
    buildDetail();
    buildPageFurniture(false);
    buildSummary();
    // The explicit move is needed because m_report is a member, and a unique_ptr cannot be copied.
    return std::move(m_report);
}

// ---- TTab_FastReport_Generator ------------------------------------------------------

TTab_FastReport_Generator::TTab_FastReport_Generator(TDataSet &dataSet, const QString &reportName,
                                                     TGConfigurationContainer &definition, QTableView *grid,
                                                     bool onlySelected, const TGConfigurationContainer *,
                                                     const QString &groupingFields, bool printOnlySums)
    : m_dataSet(dataSet), m_walker(ReportRows::makeWalker(dataSet, grid, onlySelected))
{
    // Restores the cursor in its destructor, so it also comes back when build() throws, for
    // instance over an unknown grouping field.
    struct WaitCursor {
        WaitCursor() { beginWaitCursor(); }
        ~WaitCursor() { endWaitCursor(); }
    } wait;
    // The record count comes from the walker, so the printed total agrees with the rows that will
    // be walked, also when only selected ones are.
    TColumnarReportLayout layout(definition, reportName, TColumnarReportLayout::fieldsOf(dataSet), groupingFields,
                                 printOnlySums, m_walker->recordCount());
    m_report = layout.build();
}

TTab_FastReport_Generator::~TTab_FastReport_Generator() = default;

// Runs the engine anew at each call, over the same walker and the report built in the constructor;
// nothing is kept from an earlier run.
std::shared_ptr<TPreparedReport> TTab_FastReport_Generator::prepare(bool showProgress)
{
    TWalkerReportSource rows(m_dataSet, *m_walker);
    TReportEngine engine(*m_report);
    engine.addDataSource(&rows);
    // Stays empty unless progress is wanted. Declared after the engine it is attached to, it is
    // destroyed before it.
    std::optional<TReportProgress> progress;
    if (showProgress)
        progress.emplace(engine, m_report->name, m_walker->recordCount());
    return std::shared_ptr<TPreparedReport>(engine.prepare());
}

// Prepares the pages first and then hands them over with the options, so printer, copies and
// dialog do not influence the layout.
void TTab_FastReport_Generator::print(bool showPrintDialog, int printerIndex, int copies, QWidget *parent)
{
    const auto prepared = prepare();
    ReportPrinting::Options options;
    options.showPrintDialog = showPrintDialog;
    options.printerIndex = printerIndex;
    options.copies = copies;
    options.parent = parent;
    ReportPrinting::print(*prepared, options);
}

// Passes shared ownership of the prepared pages, so the preview window can hold them after this
// call returns.
void TTab_FastReport_Generator::preview(QWidget *parent)
{
    TReportPreviewForm::showReport(prepare(), parent);
}
