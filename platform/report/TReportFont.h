#pragma once
// The font of a text object, and how a text in that font is measured at the
// report's 96 dots per inch. Measuring and painting use the same font with
// hinting off, so a text wraps alike on the screen, on paper and in a PDF.

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

struct TReportFont {
    QString name = QStringLiteral("Arial");
    double size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
    int charset = 1; // kept for the template; the text is Unicode

    bool operator==(const TReportFont &o) const
    {
        return name == o.name && size == o.size && bold == o.bold && italic == o.italic
            && underline == o.underline && strikeOut == o.strikeOut && color == o.color;
    }
    // The QFont of a report at 96 dots per inch (pixel sized).
    QFont toQFont() const;
};

namespace ReportText {

// The height of one line of the font, in report units.
double lineHeight(const TReportFont &font);
// The size the text takes in the font: with word wrap within the width (report
// units), else each line as long as it is. An empty text counts as one line.
QSizeF textSize(const QString &text, const TReportFont &font, double width, bool wordWrap);
// The number of lines the text takes.
int lineCount(const QString &text, const TReportFont &font, double width, bool wordWrap);
// The text broken into the lines it takes (joined by line feeds, they wrap the same way again).
QStringList lines(const QString &text, const TReportFont &font, double width, bool wordWrap);

} // namespace ReportText
