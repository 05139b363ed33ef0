#pragma once
// The objects a band holds: text (memo) with expressions in square brackets,
// lines, pictures, charts, barcodes, check boxes and rich text. Positions are
// report units relative to the band. Each object is a plain value with its
// settings; the engine reads them when it prepares the report, a script may
// change them while it runs.

#include "TReportFont.h"

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

enum class TReportObjectKind { Memo, Line, Picture, Chart, Barcode, CheckBox, RichText };

enum class THAlign { Left, Right, Center, Justify };
enum class TVAlign { Top, Center, Bottom };

// Frame lines drawn on the edges of an object.
struct TReportFrame {
    enum Line { Left = 1, Top = 2, Right = 4, Bottom = 8, All = 15 };
    int lines = 0;
    double width = 1;
    QColor color = Qt::black;
    bool operator==(const TReportFrame &o) const { return lines == o.lines && width == o.width && color == o.color; }
};

class TReportObject {
public:
    virtual ~TReportObject() = default;
    virtual TReportObjectKind kind() const = 0;
    virtual std::unique_ptr<TReportObject> clone() const = 0;
    // The element name of the object in a template.
    static QString kindName(TReportObjectKind kind);

    QString name;
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
    TReportFrame frame;
    QColor fill; // invalid: no background
    // The script procedure called before the object is printed (empty for none).
    QString onBeforePrint;
};

// A text. Parts of the text in square brackets are expressions, replaced by
// their values when the object is printed.
class TReportMemo : public TReportObject {
public:
    TReportObjectKind kind() const override { return TReportObjectKind::Memo; }
    std::unique_ptr<TReportObject> clone() const override { return std::make_unique<TReportMemo>(*this); }

    QString text;
    TReportFont font;
    THAlign hAlign = THAlign::Left;
    TVAlign vAlign = TVAlign::Top;
    bool wordWrap = true;
    // The width follows the text.
    bool autoWidth = false;
    // The height grows with the text (in a band that stretches).
    bool stretch = false;
    // A rule under every text line.
    bool underlines = false;
    // Never cut: a text wider than the object (without word wrap), or a word
    // wider than it (with word wrap), is printed in a font made smaller until
    // it fits; words are never broken.
    bool shrinkToFit = false;
    // False: the brackets are plain text.
    bool allowExpressions = true;
    // Space between the frame and the text.
    double gapX = 2, gapY = 1;

    // The height that shows every line of the text at the current width.
    double textHeight() const { return textHeight(text); }
    double textHeight(const QString &shownText) const;
    double textWidth(const QString &shownText) const;
    // The font the text is printed in: the memo's own, or with shrinkToFit a
    // smaller size of it with which no line (no word, with word wrap) is wider
    // than the object.
    TReportFont fittingFont(const QString &shownText) const;
};

// A straight line from (left, top) to (left + width, top + height).
class TReportLine : public TReportObject {
public:
    TReportObjectKind kind() const override { return TReportObjectKind::Line; }
    std::unique_ptr<TReportObject> clone() const override { return std::make_unique<TReportLine>(*this); }
    double thickness = 1;
    QColor color = Qt::black;
};

// A picture: its own bytes, or one of the pictures the report is given by name
// (the firm's logo), or the picture bytes of a data field.
class TReportPicture : public TReportObject {
public:
    TReportObjectKind kind() const override { return TReportObjectKind::Picture; }
    std::unique_ptr<TReportObject> clone() const override { return std::make_unique<TReportPicture>(*this); }
    QByteArray data;
    // The name of a picture given to the report, or "DataSet.Field": used when set.
    QString source;
    bool keepAspectRatio = true;
    bool center = true;
};

// One series of a chart: fixed points, or a label and a value expression
// evaluated for every row of a data set.
struct TReportChartSeries {
    enum Kind { Bar, Line, Pie };
    Kind kind = Bar;
    QString title;
    QString dataSet;
    QString labelExpression;
    QString valueExpression;
    QStringList labels;
    std::vector<double> values;
    QColor color; // invalid: the chart's own colours
    bool operator==(const TReportChartSeries &) const = default;
};

// A chart. Its series are shared with the script objects that fill them
// (AddSeries); a copy of the chart copies them.
class TReportChart : public TReportObject {
public:
    TReportChart() = default;
    TReportChart(const TReportChart &other);
    TReportObjectKind kind() const override { return TReportObjectKind::Chart; }
    std::unique_ptr<TReportObject> clone() const override { return std::make_unique<TReportChart>(*this); }
    QString title;
    bool showLegend = true;
    std::vector<std::shared_ptr<TReportChartSeries>> series;
};

// A barcode of a symbology the barcode library knows by name ("Code128",
// "EAN13", "Code39", "QRCode", ...); its text may hold expressions.
class TReportBarcode : public TReportObject {
public:
    TReportObjectKind kind() const override { return TReportObjectKind::Barcode; }
    std::unique_ptr<TReportObject> clone() const override { return std::make_unique<TReportBarcode>(*this); }
    QString symbology = QStringLiteral("Code128");
    QString text;
    bool showText = true;
    QColor color = Qt::black;
};

// A check box, checked when its expression is true.
class TReportCheckBox : public TReportObject {
public:
    TReportObjectKind kind() const override { return TReportObjectKind::CheckBox; }
    std::unique_ptr<TReportObject> clone() const override { return std::make_unique<TReportCheckBox>(*this); }
    QString expression;
    bool cross = false; // a cross instead of a tick
    QColor color = Qt::black;
};

// Rich text in HTML; expressions in square brackets are replaced by their
// values (as plain text) before the text is laid out.
class TReportRichText : public TReportObject {
public:
    TReportObjectKind kind() const override { return TReportObjectKind::RichText; }
    std::unique_ptr<TReportObject> clone() const override { return std::make_unique<TReportRichText>(*this); }
    QString text;
    bool stretch = false;
};
