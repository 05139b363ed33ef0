#pragma once
// The columnar report definition: an unsorted configuration container whose
// data elements are the report-wide settings and whose child containers are
// the report's items in display order (field columns, line breaks, empty
// columns). A setting equal to its default is not stored; readers supply the
// same defaults, so an absent key is the default.

#include "GConsts.h"
#include "TReportFont.h"

#include <QColor>
#include <QString>

class TGConfigurationContainer;

namespace ColumnarDefinition {

enum ItemType { FieldColumn = 0, LineBreak = 1, EmptyColumn = 2 };

// The texts that name line breaks and empty columns (followed by a number) and
// stand for them in the editor's list.
QString lineBreakText();
QString emptyColumnText();
// The name of a new line break or empty column: the text with the smallest
// number from 1 that names no child of the definition yet.
QString newItemName(const TGConfigurationContainer &definition, ItemType type);
// The kind of a report item; raises the container's missing-element error.
ItemType itemType(const TGConfigurationContainer &item);

// A font key group: the prefix followed by FontName, FontSize, FontBold,
// FontItalic, FontUnderline, FontStrikeOut and FontColor.
struct FontKeys {
    QString name = QStringLiteral("Arial");
    int size = 10;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    TColor color = 0;
    bool operator==(const FontKeys &) const = default;
};
FontKeys readFont(const TGConfigurationContainer &c, const QString &prefix, const FontKeys &defaults = {});
// Writes name, size and the four styles (and the colour when asked) with their defaults.
void writeFont(TGConfigurationContainer &c, const QString &prefix, const FontKeys &font, const FontKeys &defaults,
               bool withColor);
// The report font of a group: character set 238, a system colour resolved.
TReportFont reportFont(const FontKeys &font);
// A colour value (red in the lowest byte); a system colour resolved to RGB.
QColor colorOfValue(TColor value);

// The defaults of the report-wide settings and the font groups.
inline constexpr int kColumnWidth = 50;
inline constexpr TColor kWhite = 16777215;
FontKeys defaultColumnFont();       // Arial 10
FontKeys defaultTitleFont();        // Arial 12 bold
FontKeys defaultReportTitleFont();  // Arial 12 bold
FontKeys defaultSmallFont();        // Arial 10: page numbers, date, record count, row numbers

} // namespace ColumnarDefinition
