#pragma once
// What a list's grid shows, apart from the widget: its columns in order (each
// bound to a field, with width, alignment, colours, title and read-only flag),
// its title and data fonts and its colour. The column settings read and write
// it; the grid widget draws from it.

#include "GConsts.h"
#include "TDbTypes.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TDataSet;
class TField;

// System colours as colour numbers (their RGB value follows the palette).
inline constexpr TColor kColorWindow = 0xFF000005;
inline constexpr TColor kColorWindowText = 0xFF000008;
inline constexpr TColor kColorBtnFace = 0xFF00000F;
inline constexpr TColor kColorBtnText = 0xFF000012;

struct TGridFont {
    QString name = QStringLiteral("Tahoma");
    int size = 8;
    int charset = 1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    bool operator==(const TGridFont &) const = default;
};

// A grid column. The column settings link each default column with the grid
// column made from it (linkedColumn, both ways).
class TExtendedColumn {
public:
    QString fieldName;
    TField *field = nullptr; // the bound field; none for a column bound to nothing
    int width = 64;
    int alignment = 0; // 0 left, 1 right, 2 centre
    TColor color = kColorWindow;
    TColor fontColor = kColorWindowText;
    QString titleCaption;
    int titleAlignment = 0;
    TColor titleColor = kColorBtnFace;
    TColor titleFontColor = kColorBtnText;
    bool readOnly = false;
    TExtendedColumn *linkedColumn = nullptr;
    // Shows a primary-key field (or a lookup over one): read-only except while
    // a record is inserted.
    bool isKeyColumn = false;

    // Every property but the links and the key flag.
    void assignProperties(const TExtendedColumn &source);
};

using TColumnCollection = std::vector<std::unique_ptr<TExtendedColumn>>;

struct TGridLayout {
    TColumnCollection columns;
    TGridFont titleFont;
    TGridFont dataFont;
    TColor color = kColorWindow;
    // The columns were designed (or taken over by the column settings) rather
    // than made from the data set's fields each time it opens.
    bool customized = false;
    bool readOnly = false;
    TDataSet *dataSet = nullptr;
    // The class name of the window holding the grid (for messages).
    QString ownerClassName;

    int indexOfField(const QString &fieldName) const;
    int indexOf(const TExtendedColumn *column) const;
    // Moves every column of those fields (in any letter case) to the front in
    // the order of the fields; the others follow in their order. adjust, when
    // given, is called on each column moved with the index of its field.
    void putFirst(const QStringList &fieldNames, const std::function<void(TExtendedColumn &, int)> &adjust = {});
};

// The grid's columns made from the data set's fields: every visible field of a
// type a grid shows, as wide as its display width in characters of the given
// width (plus a margin); a column wider than 500 pixels is shown 200 wide.
void buildDefaultColumns(TGridLayout &layout, int characterWidth);
// Whether a grid shows fields of the type (blobs other than memo text never).
bool gridShowsFieldType(TFieldType type);
