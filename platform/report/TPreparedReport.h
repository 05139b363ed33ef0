#pragma once
// A prepared report: pages of positioned items, every expression already
// replaced by its value. Positions are report units from the sheet's top left
// corner (margins included), so the pages can be checked as numbers and
// painted on any device (TReportRenderer).

#include "TReportObjects.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

struct TPreparedItem {
    enum Kind { Text, Line, Picture, Chart, Barcode, CheckBox, RichText };
    Kind kind = Text;
    QRectF rect;
    QString name; // the template object it came from
    // Text: the shown text; Barcode: the encoded text; RichText: the HTML.
    QString text;
    int font = 0; // index into TPreparedReport::fonts
    THAlign hAlign = THAlign::Left;
    TVAlign vAlign = TVAlign::Top;
    bool wordWrap = true;
    bool underlines = false;
    double gapX = 2, gapY = 1;
    QColor fill;
    TReportFrame frame;
    // Line: the pen; CheckBox: the mark's colour.
    double thickness = 1;
    QColor color = Qt::black;
    // CheckBox: checked; Barcode: the text under it.
    bool flag = false;
    // Picture bytes, the chart, the barcode symbology.
    QByteArray data;
    QString symbology;
    std::shared_ptr<const class TReportChart> chart;
};

struct TPreparedPage {
    double widthMm = 210, heightMm = 297;
    std::vector<TPreparedItem> items;
    QSizeF sizeUnits() const;
};

class TPreparedReport {
public:
    QString name;
    std::vector<TPreparedPage> pages;
    std::vector<TReportFont> fonts;

    int pageCount() const { return int(pages.size()); }
    // The index of a font in the table, added when new.
    int fontIndex(const TReportFont &font);
    // The text items of a page in the order they were placed (for tests and search).
    std::vector<const TPreparedItem *> textItems(int page) const;
    // Every text of the report, page after page, joined by line feeds.
    QString plainText() const;
};
