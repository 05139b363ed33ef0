#pragma once
// The chart module (modules/libkvorix_report_charts.so beside the program),
// which draws charts with Qt Charts: opened when the first chart is painted.

class QPainter;
class QRectF;
class TReportChart;

namespace ReportChartModule {

// Paints the chart into the rectangle; raises TGException when the module
// cannot be opened.
void paint(QPainter &painter, const QRectF &rect, const TReportChart &chart);

} // namespace ReportChartModule
