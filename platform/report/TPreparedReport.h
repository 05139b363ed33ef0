#pragma once
// A prepared report: pages of positioned items, every expression already
// replaced by its value. Positions are report units from the sheet's top left
// corner (margins included), so the pages can be checked as numbers and
// painted on any device (TReportRenderer).
//
// A long report has hundreds of thousands of items, so an item is small: what
// it shares with the other prints of its template object (font, alignment,
// frame, colours: its style) is kept once in the report's table of styles,
// and the texts of a page are kept in one buffer of the page.

#include "TReportObjects.h"

#include <QByteArray>
#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

// What an item takes from its template object.
struct TPreparedStyle {
    QString name; // the template object
    int font = 0; // index into TPreparedReport::fonts
    THAlign hAlign = THAlign::Left;
    TVAlign vAlign = TVAlign::Top;
    bool wordWrap = true;
    bool underlines = false;
    double gapX = 2, gapY = 1;
    QColor fill;
    TReportFrame frame;
    // Line: the pen; CheckBox: 1 for a cross, 0 for a tick.
    double thickness = 1;
    // Line, barcode, check-box mark.
    QColor color = Qt::black;
    QString symbology; // Barcode

    bool operator==(const TPreparedStyle &o) const = default;
};

struct TPreparedItem {
    enum Kind : quint8 { Text, Line, Picture, Chart, Barcode, CheckBox, RichText };
    Kind kind = Text;
    // CheckBox: checked; Barcode: the text under it; Picture: keep the aspect ratio.
    bool flag = false;
    int style = 0;    // index into TPreparedReport::styles
    int payload = -1; // Picture: index into pictures; Chart: into charts
    // Text: the shown text; Barcode: the encoded text; RichText: the HTML (in the page's buffer).
    quint32 textStart = 0, textLength = 0;
    QRectF rect;
};

struct TPreparedPage {
    double widthMm = 210, heightMm = 297;
    std::vector<TPreparedItem> items;
    // The texts of the items, one after another.
    QString texts;

    QSizeF sizeUnits() const;
    QStringView textOf(const TPreparedItem &item) const
    {
        return QStringView(texts).mid(item.textStart, item.textLength);
    }
    QString text(const TPreparedItem &item) const { return textOf(item).toString(); }
    // Adds an item with its text.
    TPreparedItem &add(const TPreparedItem &item, QStringView text);
    // Drops the spare room of the page's buffers once it is complete.
    void squeeze();
};

class TPreparedReport {
public:
    QString name;
    std::vector<TPreparedPage> pages;
    std::vector<TReportFont> fonts;
    std::vector<TPreparedStyle> styles;
    std::vector<QByteArray> pictures;
    std::vector<std::shared_ptr<const TReportChart>> charts;

    int pageCount() const { return int(pages.size()); }
    // The index of a font or a style in its table, added when new.
    int fontIndex(const TReportFont &font);
    int styleIndex(const TPreparedStyle &style);
    const TPreparedStyle &style(const TPreparedItem &item) const { return styles.at(size_t(item.style)); }
    const TReportFont &font(const TPreparedItem &item) const { return fonts.at(size_t(style(item).font)); }
    // The text items of a page in the order they were placed (for tests and search).
    std::vector<const TPreparedItem *> textItems(int page) const;
    // Every text of the report, page after page, joined by line feeds.
    QString plainText() const;

private:
    QMultiHash<size_t, int> m_styleIndex;
};
