#pragma once
// Paints prepared pages with QPainter: on a widget, an image, a printer or a
// PDF. Text is laid out as it was measured when the report was prepared;
// barcodes are drawn from the barcode library's vector form, charts by Qt
// Charts (in the chart module, ReportChartModule.h), rich text by QTextDocument.

#include "TPreparedReport.h"

#include <QImage>
#include <memory>

class QPainter;

namespace TReportRenderer {

// Paints the page with its top left corner at the painter's origin, scale
// device pixels to a report unit (a 300 dpi device: 300 / 96).
void paintPage(QPainter &painter, const TPreparedReport &report, int page, double scale);
// Paints the page on a sheet of another size (a printer that cannot change
// its paper within a job): turned when the orientations differ, and made
// smaller when it does not fit. The sheet is given in device pixels at the
// resolution (dots per inch).
void paintPageOnSheet(QPainter &painter, const TPreparedReport &report, int page, const QSizeF &sheet, double dpi);
// The page as an image at the resolution (dots per inch), white behind.
QImage pageImage(const TPreparedReport &report, int page, double dpi);

// The barcode of a text in a symbology ("Code128", "EAN13", ...), drawn in the
// rectangle; false (and the reason, in Czech) when the text cannot be encoded.
bool paintBarcode(QPainter &painter, const QRectF &rect, const QString &symbology, const QString &text,
                  bool showText, const QColor &color, QString *error = nullptr);
// Why the text cannot be encoded in the symbology (in Czech); empty when it can.
QString barcodeError(const QString &symbology, const QString &text);
// The symbologies a barcode object may name.
QStringList barcodeSymbologies();

} // namespace TReportRenderer
