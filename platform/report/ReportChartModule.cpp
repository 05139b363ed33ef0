/*
 * Passes the painter, rectangle and chart by address to one function of the loaded module, whose
 * pointer is looked up once and kept in a static for later calls.
 */
#include "ReportChartModule.h"

#include "LazyLibrary.h"

#include <QPainter>
#include <QRectF>

namespace ReportChartModule {

void paint(QPainter &painter, const QRectF &rect, const TReportChart &chart)
{
    using Paint = bool(QPainter *, const QRectF *, const TReportChart *) noexcept;
    static TLazyLibrary module(programModulePath(QStringLiteral("kvorix_report_charts")));
    static Paint *const entry = module.function<Paint>("kvorixPaintReportChart");
    entry(&painter, &rect, &chart);
}

} // namespace ReportChartModule
