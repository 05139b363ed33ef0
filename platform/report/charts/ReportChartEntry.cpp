// The chart module's entry, opened by ReportChartModule.cpp.
#include "ReportChartBuilder.h"

#include <QPainter>

// Exceptions stop here and come back as false, since one leaving a noexcept function would end the
// program. The three pointers must not be null.
extern "C" __attribute__((visibility("default"))) bool kvorixPaintReportChart(QPainter *painter, const QRectF *rect,
                                                                             const TReportChart *chart) noexcept
{
    try {
        TReportRenderer::paintChart(*painter, *rect, *chart);
        return true;
    } catch (...) {
        return false;
    }
}
