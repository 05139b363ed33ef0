/*
 * Measures the text of a memo, picks the font that makes it fit and copies charts. The memo's
 * height, width and fitting font all rest on ReportText::textSize and allow for the gaps on both
 * sides. fittingFont gives back a changed copy and leaves the memo's own font as it is.
 */
#include "TReportObjects.h"

#include <QRegularExpression>
#include <cmath>

QString TReportObject::kindName(TReportObjectKind kind)
{
    switch (kind) {
    case TReportObjectKind::Memo: return QStringLiteral("Memo");
    case TReportObjectKind::Line: return QStringLiteral("Line");
    case TReportObjectKind::Picture: return QStringLiteral("Picture");
    case TReportObjectKind::Chart: return QStringLiteral("Chart");
    case TReportObjectKind::Barcode: return QStringLiteral("Barcode");
    case TReportObjectKind::CheckBox: return QStringLiteral("CheckBox");
    case TReportObjectKind::RichText: return QStringLiteral("RichText");
    }
    return {};
}

double TReportMemo::textHeight(const QString &shownText) const
{
    const double inner = qMax(1.0, width - 2 * gapX);
    return ReportText::textSize(shownText, font, inner, wordWrap && !autoWidth).height() + 2 * gapY;
}

double TReportMemo::textWidth(const QString &shownText) const
{
    return ReportText::textSize(shownText, font, 1e9, false).width() + 2 * gapX;
}

TReportFont TReportMemo::fittingFont(const QString &shownText) const
{
    if (!shrinkToFit || autoWidth)
        return font;
    const double inner = qMax(1.0, width - 2 * gapX);
    const bool wrap = wordWrap;
    // With word wrap the widest word decides, as lines can break at the blanks; a text of blanks
    // alone gives 0 and keeps its font.
    const auto widest = [&](const TReportFont &f) {
        if (!wrap)
            return ReportText::textSize(shownText, f, 1e9, false).width();
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        double w = 0;
        for (const QString &word : shownText.split(blanks, Qt::SkipEmptyParts))
            w = qMax(w, ReportText::textSize(word, f, 1e9, false).width());
        return w;
    };
    const double needed = widest(font);
    if (needed <= inner)
        return font;
    // Glyphs do not scale exactly with the size: from the proportional guess down
    // in steps of a quarter of a point until the text fits.
    TReportFont smaller = font;
    // With size 10, room 100 and a width of 150 this is 6.67, taken down to 6.5. A result of 0
    // skips the loop and is raised to 0.25 below.
    smaller.size = std::floor(font.size * inner / needed * 4) / 4;
    while (smaller.size > 0.25 && widest(smaller) > inner)
        smaller.size -= 0.25;
    smaller.size = qMax(0.25, smaller.size);
    return smaller;
}

// Copied by hand because a default copy would share the series with the original. A member added
// to the class has to be copied here too.
TReportChart::TReportChart(const TReportChart &other)
    : TReportObject(other), title(other.title), showLegend(other.showLegend)
{
    for (const auto &s : other.series)
        series.push_back(std::make_shared<TReportChartSeries>(*s));
}
