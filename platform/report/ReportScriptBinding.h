#pragma once
// The report's objects as scripts see them: memos, bands, lines, pictures,
// barcodes, check boxes, rich texts and charts (class TChart) with their
// series (TChartSeries and its kinds TBarSeries, TLineSeries, TPieSeries).
// The classes are registered once in the process-wide script unit, so that
// the report libraries of the program can declare functions over them.

#include "TReportObjects.h"

#include <memory>

class TReportBand;
class TScriptClass;
class TScriptUnit;

// What a script holds for a series: the series itself, shared with the chart
// it is added to.
struct TReportChartSeriesHandle {
    std::shared_ptr<TReportChartSeries> series = std::make_shared<TReportChartSeries>();
};

namespace ReportScript {

// Registers the classes in the global unit (once; later calls do nothing).
void registerClasses();
// The script class of a report object or band.
const TScriptClass *classOf(const TReportObject &object);
const TScriptClass *bandClass();
// Makes the chart the series' chart: the series is drawn with the chart's
// others (a series already in the chart is not added twice).
void addSeries(TReportChart &chart, const TReportChartSeriesHandle &series);

} // namespace ReportScript
