#pragma once
// Charts of reports drawn by Qt Charts. Built into the chart module
// (ReportChartModule.h), which the program opens when it paints its first
// chart, so that Qt Charts is not loaded at the program's start.

#include "TReportObjects.h"

#include <QRectF>
#include <memory>

class QChart;
class QPainter;

namespace TReportRenderer {

// The chart of a chart object as it is painted, laid out at the size (report units).
std::unique_ptr<QChart> buildChart(const TReportChart &chart, const QSizeF &size);
// Paints the chart object's chart into the rectangle.
void paintChart(QPainter &painter, const QRectF &rect, const TReportChart &chart);

} // namespace TReportRenderer
