/*
 * Measures whether the columns of a columnar report fit the paper and changes the definition when
 * they do not. lineCells and lineWidth turn the definition into line widths, pageOf gives the page
 * column to compare them with, and of() combines both into a snapshot that does not follow later
 * changes to the definition. narrowColumns measures with the same helpers, so its result agrees
 * with what fits() checks.
 */
#include "TColumnarPaperFit.h"
#include "ColumnarKeys.h"

#include "ReportUnits.h"
#include "TBandReport.h"
#include "TColumnarDefinition.h"
#include "TGConfigurationContainer.h"

#include <QCoreApplication>
#include <cmath>
#include <vector>

using namespace ColumnarDefinition;

namespace {

QString trPaperFit(const char *text)
{
    return QCoreApplication::translate("TColumnarPaperFit", text);
}

// The cell widths of each line of the band, as the builder lays them out.
std::vector<std::vector<double>> lineCells(const TGConfigurationContainer &d)
{
    // The list starts with one line, so back() is valid before the first item; the row-number
    // column belongs to that first line. A line break at the end leaves an empty line, which
    // lineWidth counts as 0.
    std::vector<std::vector<double>> lines(1);
    if (d.currentGetBooleanDefault(columnarKey("RecordIndexes"), false))
        lines.back().push_back(d.currentGetIntegerDefault(columnarKey("CislovaniZaznamu_SirkaSloupce"), 40));
    for (int i = 0; i < d.currentGetCountOfElements(); ++i) {
        const TGConfigurationContainer &item = *d.currentGetElement(i);
        if (!item.isContainer())
            continue;
        if (itemType(item) == LineBreak)
            lines.emplace_back();
        else
            lines.back().push_back(item.currentGetIntegerDefault(columnarKey("ColumnWidth"), kColumnWidth));
    }
    return lines;
}

// The right edge of a line's last cell: two units between cells; with
// vertical rules, a rule and two units on each side of it.
double lineWidth(const std::vector<double> &cells, bool rules, double thickness)
{
    if (cells.empty())
        return 0;
    // The loop adds a gap after each cell, and two units of the last one are taken off at the end.
    // Two cells of 50 give 52 + 52 - 2 = 102; with rules 1 thick, 2.5 + 55 + 55 - 2 = 110.5.
    double width = rules ? thickness / 2 + 2 : 0;
    for (double w : cells)
        width += w + (rules ? 4 + thickness : 2);
    return width - 2;
}

TReportPage pageOf(const TGConfigurationContainer &d, bool portrait)
{
    TReportPage page;
    page.portrait = portrait;
    page.setPaperSize(ReportUnits::paperCodeOfName(d.currentGetStringDefault(columnarKey("PageFormat"), QStringLiteral("A4"))));
    page.leftMargin = d.currentGetIntegerDefault(columnarKey("ReportBorderLeftMm"), 20);
    page.rightMargin = d.currentGetIntegerDefault(columnarKey("ReportBorderRightMm"), 20);
    page.columns = qMax(1, d.currentGetIntegerDefault(columnarKey("NumberOfPageColumns"), 1));
    return page;
}

} // namespace

TColumnarPaperFit TColumnarPaperFit::of(const TGConfigurationContainer &d)
{
    TColumnarPaperFit fit;
    const auto lines = lineCells(d);
    // Rules count for a single line of cells; as soon as the definition has a line break they add
    // no width.
    const bool rules = d.currentGetBooleanDefault(columnarKey("VerticalLines"), false) && lines.size() == 1;
    const double thickness = d.currentGetIntegerDefault(columnarKey("VerticalLinesPointWidth"), 1);
    for (const auto &line : lines)
        fit.linesWidth = qMax(fit.linesWidth, lineWidth(line, rules, thickness));
    fit.portrait = d.currentGetBooleanDefault(columnarKey("PageOrientationIsPortrait"), true);
    fit.room = pageOf(d, fit.portrait).columnWidth();
    fit.roomTurned = pageOf(d, !fit.portrait).columnWidth();
    return fit;
}

QString TColumnarPaperFit::warning() const
{
    if (fits())
        return {};
    return trPaperFit("Sloupce sestavy jsou široké %1 mm, na papír se vejde %2 mm: sloupce za okrajem papíru se nevytisknou.")
        .arg(qRound(linesWidth / ReportUnits::kPerMm))
        .arg(qRound(room / ReportUnits::kPerMm));
}

void TColumnarPaperFit::turnToLandscape(TGConfigurationContainer &d)
{
    d.currentSetBooleanDefault(columnarKey("PageOrientationIsPortrait"), false, true);
}

void TColumnarPaperFit::narrowColumns(TGConfigurationContainer &d)
{
    const TColumnarPaperFit fit = of(d);
    if (fit.fits())
        return;
    // The gaps and rules keep their width; the cells share what is left.
    const auto lines = lineCells(d);
    double factor = 1;
    const bool rules = d.currentGetBooleanDefault(columnarKey("VerticalLines"), false) && lines.size() == 1;
    const double thickness = d.currentGetIntegerDefault(columnarKey("VerticalLinesPointWidth"), 1);
    for (const auto &line : lines) {
        double cells = 0;
        for (double w : line)
            cells += w;
        // What is not cell width cannot shrink, so the cells share the room left over. Three cells
        // of 50 have gaps of 4; with a room of 104 the factor is 100 / 150 and each becomes 33.
        // The smallest factor found serves all lines.
        const double fixed = lineWidth(line, rules, thickness) - cells;
        if (cells > 0 && fixed + cells > fit.room)
            factor = qMin(factor, qMax(0.0, fit.room - fixed) / cells);
    }
    // Rounding down keeps the cells from outgrowing their share, and the minimum of 1 keeps a
    // column from vanishing when the gaps alone fill the page.
    const auto narrowed = [factor](int width) { return qMax(1, int(std::floor(width * factor))); };
    if (d.currentGetBooleanDefault(columnarKey("RecordIndexes"), false))
        d.currentSetIntegerDefault(columnarKey("CislovaniZaznamu_SirkaSloupce"),
                                   narrowed(d.currentGetIntegerDefault(columnarKey("CislovaniZaznamu_SirkaSloupce"), 40)), 40);
    for (int i = 0; i < d.currentGetCountOfElements(); ++i) {
        TGConfigurationContainer &item = *d.currentGetElement(i);
        if (!item.isContainer() || itemType(item) == LineBreak)
            continue;
        item.currentSetIntegerDefault(columnarKey("ColumnWidth"),
                                      narrowed(item.currentGetIntegerDefault(columnarKey("ColumnWidth"), kColumnWidth)),
                                      kColumnWidth);
    }
}
