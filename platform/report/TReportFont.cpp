/*
 * Turns the font of a text object into a QFont and measures texts with it. textSize and lines both
 * split the text with paragraphsOf and, with word wrap, hand the paragraphs to wrapParagraph, so
 * they break a text at the same places. lineCount works back from the height textSize gives. Line
 * spacing and the widths of unwrapped text come from metrics cached per thread.
 */
#include "TReportFont.h"

#include "ReportUnits.h"

#include <QFontMetricsF>
#include <QHash>
#include <QTextLayout>

QFont TReportFont::toQFont() const
{
    QFont f(name);
    // Qt wants a pixel size above zero, hence the floor of 1. Rounding makes near sizes alike: at
    // 96 dots per inch 9.75 and 10 points are 13 and 13.33 pixels, both set as 13.
    f.setPixelSize(qMax(1, qRound(ReportUnits::pointsToUnits(size))));
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    f.setStrikeOut(strikeOut);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::PreferOutline);
    return f;
}

namespace ReportText {

namespace {

// Font metrics are asked for row after row with the same few fonts.
const QFontMetricsF &metricsOf(const TReportFont &font)
{
    // One cache per thread needs no lock. The metrics live on the heap, so a reference handed out
    // stays good when the hash grows.
    static thread_local QHash<QString, QFontMetricsF *> cache;
    // A setting that toQFont reads must be in the key, or two fonts would share metrics. The flags
    // are bits: bold with underline gives 1 + 4 = 5.
    const QString key = font.name + QLatin1Char('|') + QString::number(font.size) + QLatin1Char('|')
        + QString::number(int(font.bold) | int(font.italic) << 1 | int(font.underline) << 2
                          | int(font.strikeOut) << 3);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, new QFontMetricsF(font.toQFont()));
    return **it;
}

// The text's paragraphs (CR LF or LF between them).
QStringList paragraphsOf(const QString &text)
{
    return QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
}

// Breaks the paragraph into lines of the width (at word boundaries, within a
// word that does not fit) and hands each line to the visitor.
template <class Visit>
void wrapParagraph(const QString &paragraph, const QFont &font, double width, Visit &&visit)
{
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width has to be set before the visitor reads the line, as this is what fills it with
        // text.
        line.setLineWidth(qMax(1.0, width));
        visit(line);
    }
    layout.endLayout();
}

} // namespace

double lineHeight(const TReportFont &font)
{
    return metricsOf(font).lineSpacing();
}

QSizeF textSize(const QString &text, const TReportFont &font, double width, bool wordWrap)
{
    const QFontMetricsF &fm = metricsOf(font);
    const QStringList paragraphs = paragraphsOf(text);
    double widest = 0;
    int lines = 0;
    const QFont qfont = font.toQFont();
    for (const QString &paragraph : paragraphs) {
        if (!wordWrap || paragraph.isEmpty()) {
            widest = qMax(widest, fm.horizontalAdvance(paragraph));
            ++lines;
            continue;
        }
        wrapParagraph(paragraph, qfont, width, [&](const QTextLine &line) {
            widest = qMax(widest, line.naturalTextWidth());
            ++lines;
        });
    }
    return {widest, qMax(1, lines) * fm.lineSpacing()};
}

QStringList lines(const QString &text, const TReportFont &font, double width, bool wordWrap)
{
    const QStringList paragraphs = paragraphsOf(text);
    if (!wordWrap)
        return paragraphs;
    QStringList result;
    const QFont qfont = font.toQFont();
    for (const QString &paragraph : paragraphs) {
        if (paragraph.isEmpty()) {
            result << paragraph;
            continue;
        }
        wrapParagraph(paragraph, qfont, width, [&](const QTextLine &line) {
            result << paragraph.mid(line.textStart(), line.textLength());
        });
    }
    return result;
}

int lineCount(const QString &text, const TReportFont &font, double width, bool wordWrap)
{
    // Rounding takes off the error of the division: a height of 45 at a spacing of 15 is 3 lines.
    return qMax(1, qRound(textSize(text, font, width, wordWrap).height() / lineHeight(font)));
}

} // namespace ReportText
