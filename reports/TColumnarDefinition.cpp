/*
 * Supplies the texts, default fonts and conversions that the readers and writers of a columnar
 * report definition share. readFont and writeFont handle one group of font keys under a prefix;
 * given the same defaults, what writeFont leaves out comes back from readFont unchanged.
 * reportFont turns such a group into the font of the report, its colour passed through
 * colorOfValue. newItemName yields the unique child name by which a line break or empty column is
 * later found.
 */
#include "TColumnarDefinition.h"

#include "GSysUtil.h"
#include "TGConfigurationContainer.h"

namespace ColumnarDefinition {

QString lineBreakText()
{
    return QStringLiteral("-----------------------");
}

QString emptyColumnText()
{
    return QStringLiteral("{- - - - - - - - - - -}");
}

QString newItemName(const TGConfigurationContainer &definition, ItemType type)
{
    const QString base = type == LineBreak ? lineBreakText() : emptyColumnText();
    // Counts up until a name is free, so numbers freed by a deletion are used again: with numbers
    // 1 and 3 taken, the answer ends in 2. The loop has no limit but ends, as the definition holds
    // finitely many children.
    for (int n = 1;; ++n) {
        const QString name = base + QString::number(n);
        if (definition.currentIndexOf(name) < 0)
            return name;
    }
}

ItemType itemType(const TGConfigurationContainer &item)
{
    return ItemType(item.currentGetInteger(QStringLiteral("TypeOfReportItem")));
}

FontKeys readFont(const TGConfigurationContainer &c, const QString &prefix, const FontKeys &d)
{
    FontKeys f;
    f.name = c.currentGetStringDefault(prefix + QStringLiteral("FontName"), d.name);
    f.size = c.currentGetIntegerDefault(prefix + QStringLiteral("FontSize"), d.size);
    f.bold = c.currentGetBooleanDefault(prefix + QStringLiteral("FontBold"), d.bold);
    f.italic = c.currentGetBooleanDefault(prefix + QStringLiteral("FontItalic"), d.italic);
    f.underline = c.currentGetBooleanDefault(prefix + QStringLiteral("FontUnderline"), d.underline);
    f.strikeOut = c.currentGetBooleanDefault(prefix + QStringLiteral("FontStrikeOut"), d.strikeOut);
    f.color = TColor(c.currentGetIntegerDefault(prefix + QStringLiteral("FontColor"), qint32(d.color)));
    return f;
}

void writeFont(TGConfigurationContainer &c, const QString &prefix, const FontKeys &f, const FontKeys &d,
               bool withColor)
{
    c.currentSetStringDefault(prefix + QStringLiteral("FontName"), f.name, d.name);
    c.currentSetIntegerDefault(prefix + QStringLiteral("FontSize"), f.size, d.size);
    c.currentSetBooleanDefault(prefix + QStringLiteral("FontBold"), f.bold, d.bold);
    c.currentSetBooleanDefault(prefix + QStringLiteral("FontItalic"), f.italic, d.italic);
    c.currentSetBooleanDefault(prefix + QStringLiteral("FontUnderline"), f.underline, d.underline);
    c.currentSetBooleanDefault(prefix + QStringLiteral("FontStrikeOut"), f.strikeOut, d.strikeOut);
    // Without the colour, a colour already stored under this prefix stays as it was; the editor
    // model writes that key through its own setters.
    if (withColor)
        c.currentSetIntegerDefault(prefix + QStringLiteral("FontColor"), qint32(f.color), qint32(d.color));
}

QColor colorOfValue(TColor value)
{
    return colorFromTColor(colorToRGBValue(value));
}

TReportFont reportFont(const FontKeys &f)
{
    TReportFont font;
    font.name = f.name;
    font.size = f.size;
    font.bold = f.bold;
    font.italic = f.italic;
    font.underline = f.underline;
    font.strikeOut = f.strikeOut;
    font.color = colorOfValue(f.color);
    font.charset = 238;
    return font;
}

FontKeys defaultColumnFont()
{
    return {};
}

FontKeys defaultTitleFont()
{
    FontKeys f;
    f.size = 12;
    f.bold = true;
    return f;
}

FontKeys defaultReportTitleFont()
{
    return defaultTitleFont();
}

FontKeys defaultSmallFont()
{
    return {};
}

} // namespace ColumnarDefinition
