#include "TReportObjects.h"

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

TReportChart::TReportChart(const TReportChart &other)
    : TReportObject(other), title(other.title), showLegend(other.showLegend)
{
    for (const auto &s : other.series)
        series.push_back(std::make_shared<TReportChartSeries>(*s));
}
