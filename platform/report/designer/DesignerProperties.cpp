/*
 * Turns the fields of a report object, band or page into rows of name and text, and writes an
 * edited text back into the field its name stands for. Row builders and setters are tied together
 * by the property names alone, so a row whose name has no branch in the setter is shown but cannot
 * be changed. Numbers, flags and colours pass through matching pairs of helpers, so a shown text
 * can be read back. A setter parses the text first and returns false when it refuses it; redrawing
 * and undo are left to the caller.
 */
#include "DesignerProperties.h"

#include "TBandReport.h"

#include <QCoreApplication>
#include <QHash>

#include <cmath>

namespace DesignerProperties {

namespace {

QString num(double v)
{
    return QString::number(v, 'g', 10);
}

// The two texts must stay the same as the "1" and "0" offered as choices, and readFlag must go on
// accepting them.
QString yesNo(bool v)
{
    return v ? QStringLiteral("1") : QStringLiteral("0");
}

// The position in the list is the numeric value of THAlign: ofObject indexes it with the enum and
// setOnObject casts the index back. Reordering the names or the enum alone would change the
// alignment that a text stands for.
const QStringList &alignNames()
{
    static const QStringList names{"Left", "Right", "Center", "Justify"};
    return names;
}

// Follows the order of TVAlign in the same way. Center is at index 1 here and at index 2 in
// alignNames(), so the two lists cannot be merged.
const QStringList &vAlignNames()
{
    static const QStringList names{"Top", "Center", "Bottom"};
    return names;
}

// Both limits are allowed values, and out is written only on success. The whole trimmed text has
// to be a number with a decimal point: " 12.5 " reads as 12.5, while "12,5", "12 mm" and an empty
// text are refused.
bool readNumber(const QString &text, double low, double high, double &out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < low || v > high)
        return false;
    out = v;
    return true;
}

// Upper and lower case are the same here, and the Czech words are accepted next to the English
// ones and the digits. Other texts, the empty one included, are refused and leave out alone.
bool readFlag(const QString &text, bool &out)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("ano")) {
        out = true;
        return true;
    }
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("ne")) {
        out = false;
        return true;
    }
    return false;
}

bool readColor(const QString &text, QColor &out)
{
    const QString t = text.trimmed();
    // No colour is a proper value: it is kept as an invalid QColor and counts as success. A caller
    // that needs a real colour has to test isValid() itself, as the Font.Color branch does.
    if (t.isEmpty() || t == QLatin1String("none")) {
        out = QColor();
        return true;
    }
    const QColor c = QColor::fromString(t);
    if (!c.isValid())
        return false;
    out = c;
    return true;
}

// The reverse of readColor: an invalid colour becomes "none", a valid one its #rrggbb text.
QString colorText(const QColor &c)
{
    return c.isValid() ? c.name() : QStringLiteral("none");
}

} // namespace

QString caption(const QString &name)
{
    // The table is built once and holds the untranslated texts. Translating at each call instead
    // of here lets a translator installed after the first call still take effect.
    static const QHash<QString, const char *> captions = {
        {QStringLiteral("Name"), "Název"},
        {QStringLiteral("Left"), "Vlevo"},
        {QStringLiteral("Top"), "Nahoře"},
        {QStringLiteral("Width"), "Šířka"},
        {QStringLiteral("Height"), "Výška"},
        {QStringLiteral("Visible"), "Viditelný"},
        {QStringLiteral("Fill"), "Výplň"},
        {QStringLiteral("Frame.Lines"), "Rámeček – čáry"},
        {QStringLiteral("Frame.Width"), "Rámeček – šířka"},
        {QStringLiteral("OnBeforePrint"), "Před tiskem (skript)"},
        {QStringLiteral("Memo.Text"), "Text"},
        {QStringLiteral("Font.Name"), "Písmo"},
        {QStringLiteral("Font.Size"), "Velikost písma"},
        {QStringLiteral("Font.Bold"), "Tučné"},
        {QStringLiteral("Font.Italic"), "Kurzíva"},
        {QStringLiteral("Font.Color"), "Barva písma"},
        {QStringLiteral("HAlign"), "Vodorovné zarovnání"},
        {QStringLiteral("VAlign"), "Svislé zarovnání"},
        {QStringLiteral("WordWrap"), "Zalamovat řádky"},
        {QStringLiteral("Stretch"), "Roztahovat"},
        {QStringLiteral("ShrinkToFit"), "Zmenšit, aby se vešel"},
        {QStringLiteral("AllowExpressions"), "Povolit výrazy"},
        {QStringLiteral("Thickness"), "Tloušťka"},
        {QStringLiteral("Source"), "Zdroj"},
        {QStringLiteral("Title"), "Titulek"},
        {QStringLiteral("Symbology"), "Druh čárového kódu"},
        {QStringLiteral("Text"), "Text"},
        {QStringLiteral("Expression"), "Výraz"},
        {QStringLiteral("Kind"), "Druh"},
        {QStringLiteral("Stretched"), "Roztahovaný"},
        {QStringLiteral("DataSet"), "Datová sada"},
        {QStringLiteral("StartNewPage"), "Začít novou stránku"},
        {QStringLiteral("Condition"), "Podmínka"},
        {QStringLiteral("Footer"), "Patička"},
        {QStringLiteral("PaperSize"), "Formát papíru"},
        {QStringLiteral("Orientation"), "Orientace"},
        {QStringLiteral("LeftMargin"), "Levý okraj"},
        {QStringLiteral("TopMargin"), "Horní okraj"},
        {QStringLiteral("RightMargin"), "Pravý okraj"},
        {QStringLiteral("BottomMargin"), "Dolní okraj"},
        {QStringLiteral("Columns"), "Sloupce"},
    };
    const auto found = captions.constFind(name);
    return found == captions.constEnd() ? name : QCoreApplication::translate("DesignerProperties", *found);
}

// The rows come in the order the panel lists them: first the ones shared by the object kinds, then
// those of the object's own kind. A new property needs a row here, a branch in setOnObject under
// the same name and, to be shown in words, an entry in caption().
std::vector<Property> ofObject(const TReportObject &o)
{
    std::vector<Property> p{{"Name", o.name, {}},
                            {"Left", num(o.left), {}},
                            {"Top", num(o.top), {}},
                            {"Width", num(o.width), {}},
                            {"Height", num(o.height), {}},
                            {"Visible", yesNo(o.visible), {"1", "0"}},
                            {"Fill", colorText(o.fill), {}},
                            {"Frame.Lines", num(o.frame.lines), {}},
                            {"Frame.Width", num(o.frame.width), {}},
                            {"OnBeforePrint", o.onBeforePrint, {}}};
    // The casts below are unchecked and rely on kind() naming the real class of the object.
    switch (o.kind()) {
    case TReportObjectKind::Memo: {
        const auto &m = static_cast<const TReportMemo &>(o);
        p.push_back({"Memo.Text", m.text, {}});
        p.push_back({"Font.Name", m.font.name, {}});
        p.push_back({"Font.Size", num(m.font.size), {}});
        p.push_back({"Font.Bold", yesNo(m.font.bold), {"1", "0"}});
        p.push_back({"Font.Italic", yesNo(m.font.italic), {"1", "0"}});
        p.push_back({"Font.Color", colorText(m.font.color), {}});
        // at() needs an index inside the list, so a value added to the enum needs its name added
        // as well. The list is passed a second time as the choices.
        p.push_back({"HAlign", alignNames().at(int(m.hAlign)), alignNames()});
        p.push_back({"VAlign", vAlignNames().at(int(m.vAlign)), vAlignNames()});
        p.push_back({"WordWrap", yesNo(m.wordWrap), {"1", "0"}});
        p.push_back({"Stretch", yesNo(m.stretch), {"1", "0"}});
        p.push_back({"ShrinkToFit", yesNo(m.shrinkToFit), {"1", "0"}});
        p.push_back({"AllowExpressions", yesNo(m.allowExpressions), {"1", "0"}});
        break;
    }
    case TReportObjectKind::Line: p.push_back({"Thickness", num(static_cast<const TReportLine &>(o).thickness), {}}); break;
    case TReportObjectKind::Picture: p.push_back({"Source", static_cast<const TReportPicture &>(o).source, {}}); break;
    case TReportObjectKind::Chart: p.push_back({"Title", static_cast<const TReportChart &>(o).title, {}}); break;
    case TReportObjectKind::Barcode: {
        const auto &b = static_cast<const TReportBarcode &>(o);
        p.push_back({"Symbology", b.symbology, {}});
        p.push_back({"Text", b.text, {}});
        break;
    }
    case TReportObjectKind::CheckBox:
        p.push_back({"Expression", static_cast<const TReportCheckBox &>(o).expression, {}});
        break;
    case TReportObjectKind::RichText: p.push_back({"Text", static_cast<const TReportRichText &>(o).text, {}}); break;
    }
    return p;
}

// Kind is listed for reading: setOnBand has no branch for it, so an edit of that row is refused.
std::vector<Property> ofBand(const TReportBand &b)
{
    std::vector<Property> p{{"Name", b.name, {}},
                            {"Kind", TReportBand::kindName(b.kind), {}},
                            {"Height", num(b.height), {}},
                            {"Visible", yesNo(b.visible), {"1", "0"}},
                            {"Stretched", yesNo(b.stretched), {"1", "0"}},
                            {"OnBeforePrint", b.onBeforePrint, {}}};
    // These rows decide what is offered for a kind of band. setOnBand goes by the name alone and
    // does not look at the kind.
    if (b.kind == TBandKind::MasterData) {
        p.push_back({"DataSet", b.dataSet, {}});
        p.push_back({"StartNewPage", yesNo(b.startNewPage), {"1", "0"}});
    }
    if (b.kind == TBandKind::GroupHeader) {
        p.push_back({"Condition", b.condition, {}});
        p.push_back({"Footer", b.footer, {}});
        p.push_back({"StartNewPage", yesNo(b.startNewPage), {"1", "0"}});
    }
    return p;
}

// A branch is taken when the name matches and the text can be read. If the text is refused, the
// remaining tests run without a match and the result is false with the object unchanged. Whether a
// new name is already in use is not checked here; TReportDesignerForm::setProperty does that after
// the call.
bool setOnObject(TReportObject &o, const QString &name, const QString &value)
{
    double n = 0;
    bool f = false;
    QColor c;
    if (name == QLatin1String("Name")) {
        if (value.trimmed().isEmpty())
            return false;
        o.name = value.trimmed();
        return true;
    }
    // A position may be negative, a width or height may not. A value outside the limits is
    // refused, not clipped: a Width of -1 returns false and the old width stays.
    if (name == QLatin1String("Left") && readNumber(value, -100000, 100000, n)) { o.left = n; return true; }
    if (name == QLatin1String("Top") && readNumber(value, -100000, 100000, n)) { o.top = n; return true; }
    if (name == QLatin1String("Width") && readNumber(value, 0, 100000, n)) { o.width = n; return true; }
    if (name == QLatin1String("Height") && readNumber(value, 0, 100000, n)) { o.height = n; return true; }
    if (name == QLatin1String("Visible") && readFlag(value, f)) { o.visible = f; return true; }
    if (name == QLatin1String("Fill") && readColor(value, c)) { o.fill = c; return true; }
    // The range is tested before the fraction is cut off: "3.7" is stored as 3, but "15.5" is
    // refused.
    if (name == QLatin1String("Frame.Lines") && readNumber(value, 0, 15, n)) { o.frame.lines = int(n); return true; }
    if (name == QLatin1String("Frame.Width") && readNumber(value, 0, 100, n)) { o.frame.width = n; return true; }
    if (name == QLatin1String("OnBeforePrint")) { o.onBeforePrint = value.trimmed(); return true; }
    // Reached for names that are not shared, and also for shared ones whose text was refused. The
    // latter still end in false, because no kind uses a shared name again.
    switch (o.kind()) {
    case TReportObjectKind::Memo: {
        auto &m = static_cast<TReportMemo &>(o);
        // The text is stored as typed, spaces included, and may be empty. The font name below is
        // trimmed and must not be empty.
        if (name == QLatin1String("Memo.Text")) { m.text = value; return true; }
        if (name == QLatin1String("Font.Name") && !value.trimmed().isEmpty()) { m.font.name = value.trimmed(); return true; }
        if (name == QLatin1String("Font.Size") && readNumber(value, 1, 1000, n)) { m.font.size = n; return true; }
        if (name == QLatin1String("Font.Bold") && readFlag(value, f)) { m.font.bold = f; return true; }
        if (name == QLatin1String("Font.Italic") && readFlag(value, f)) { m.font.italic = f; return true; }
        // readColor takes "none" and an empty text as success, which suits Fill; text has to have
        // a colour, so isValid() turns those away.
        if (name == QLatin1String("Font.Color") && readColor(value, c) && c.isValid()) { m.font.color = c; return true; }
        // The text must match a listed name exactly, case included. The contains() test keeps
        // indexOf() from giving -1 to the cast; "Right", for example, becomes THAlign(1).
        if (name == QLatin1String("HAlign") && alignNames().contains(value)) { m.hAlign = THAlign(alignNames().indexOf(value)); return true; }
        if (name == QLatin1String("VAlign") && vAlignNames().contains(value)) { m.vAlign = TVAlign(vAlignNames().indexOf(value)); return true; }
        if (name == QLatin1String("WordWrap") && readFlag(value, f)) { m.wordWrap = f; return true; }
        if (name == QLatin1String("Stretch") && readFlag(value, f)) { m.stretch = f; return true; }
        if (name == QLatin1String("ShrinkToFit") && readFlag(value, f)) { m.shrinkToFit = f; return true; }
        if (name == QLatin1String("AllowExpressions") && readFlag(value, f)) { m.allowExpressions = f; return true; }
        return false;
    }
    case TReportObjectKind::Line:
        if (name == QLatin1String("Thickness") && readNumber(value, 0, 100, n)) {
            static_cast<TReportLine &>(o).thickness = n;
            return true;
        }
        return false;
    case TReportObjectKind::Picture:
        if (name == QLatin1String("Source")) { static_cast<TReportPicture &>(o).source = value.trimmed(); return true; }
        return false;
    case TReportObjectKind::Chart:
        if (name == QLatin1String("Title")) { static_cast<TReportChart &>(o).title = value; return true; }
        return false;
    case TReportObjectKind::Barcode:
        if (name == QLatin1String("Symbology")) { static_cast<TReportBarcode &>(o).symbology = value.trimmed(); return true; }
        if (name == QLatin1String("Text")) { static_cast<TReportBarcode &>(o).text = value; return true; }
        return false;
    case TReportObjectKind::CheckBox:
        if (name == QLatin1String("Expression")) { static_cast<TReportCheckBox &>(o).expression = value; return true; }
        return false;
    case TReportObjectKind::RichText:
        if (name == QLatin1String("Text")) { static_cast<TReportRichText &>(o).text = value; return true; }
        return false;
    }
    // Reached only if kind() returns a value without a case above.
    return false;
}

// Works like setOnObject, with tests by name and no regard to the kind of band. DataSet,
// Condition, Footer and the script name accept an empty text, which clears them; an empty Name is
// refused.
bool setOnBand(TReportBand &b, const QString &name, const QString &value)
{
    double n = 0;
    bool f = false;
    if (name == QLatin1String("Name") && !value.trimmed().isEmpty()) { b.name = value.trimmed(); return true; }
    if (name == QLatin1String("Height") && readNumber(value, 0, 100000, n)) { b.height = n; return true; }
    if (name == QLatin1String("Visible") && readFlag(value, f)) { b.visible = f; return true; }
    if (name == QLatin1String("Stretched") && readFlag(value, f)) { b.stretched = f; return true; }
    if (name == QLatin1String("OnBeforePrint")) { b.onBeforePrint = value.trimmed(); return true; }
    if (name == QLatin1String("DataSet")) { b.dataSet = value.trimmed(); return true; }
    if (name == QLatin1String("StartNewPage") && readFlag(value, f)) { b.startNewPage = f; return true; }
    if (name == QLatin1String("Condition")) { b.condition = value; return true; }
    if (name == QLatin1String("Footer")) { b.footer = value.trimmed(); return true; }
    return false;
}

} // namespace DesignerProperties

namespace DesignerProperties {

// The orientation is a single flag in the page, shown as one of two words that setOnPage compares
// exactly. The paper size is shown and set as its number.
std::vector<Property> ofPage(const TReportPage &p)
{
    return {{"Name", p.name, {}},
            {"PaperSize", num(p.paperSize), {"8", "9", "11"}},
            {"Orientation", p.portrait ? QStringLiteral("Portrait") : QStringLiteral("Landscape"),
             {"Portrait", "Landscape"}},
            {"LeftMargin", num(p.leftMargin), {}},
            {"TopMargin", num(p.topMargin), {}},
            {"RightMargin", num(p.rightMargin), {}},
            {"BottomMargin", num(p.bottomMargin), {}},
            {"Columns", num(p.columns), {}}};
}

bool setOnPage(TReportPage &p, const QString &name, const QString &value)
{
    double n = 0;
    if (name == QLatin1String("Name") && !value.trimmed().isEmpty()) { p.name = value.trimmed(); return true; }
    if (name == QLatin1String("PaperSize") && readNumber(value, 1, 1000, n)) {
        // setPaperSize() is judged by what it leaves behind. With 9 set and a number it does not
        // take, paperSize is still 9 and differs from the number asked for, so the result is
        // false. Asking for 9 again changes nothing either, but is a success.
        const int before = p.paperSize;
        p.setPaperSize(int(n));
        return p.paperSize != before || int(n) == before;
    }
    if (name == QLatin1String("Orientation")) {
        if (value == QLatin1String("Portrait") || value == QLatin1String("Landscape")) {
            p.portrait = value == QLatin1String("Portrait");
            return true;
        }
        return false;
    }
    // Shared by the four margins; the field is passed by reference so that it can be tried out and
    // put back.
    const auto margin = [&](double &field) {
        if (!readNumber(value, 0, 1000, n))
            return false;
        const double old = field;
        // The new value goes in before the test, because the test reads the margins from the page.
        // On a sheet 210 mm wide with a right margin of 10, a left margin of 199 is kept, while
        // 200 leaves no width and the old value returns. Both directions are tested whichever
        // margin is changed.
        field = n;
        if (p.leftMargin + p.rightMargin >= p.sheetWidthMm() || p.topMargin + p.bottomMargin >= p.sheetHeightMm()) {
            field = old;
            return false;
        }
        return true;
    };
    if (name == QLatin1String("LeftMargin")) return margin(p.leftMargin);
    if (name == QLatin1String("TopMargin")) return margin(p.topMargin);
    if (name == QLatin1String("RightMargin")) return margin(p.rightMargin);
    if (name == QLatin1String("BottomMargin")) return margin(p.bottomMargin);
    // A fraction is cut off after the range test, so "2.9" gives 2 columns and "0.9" is refused.
    if (name == QLatin1String("Columns") && readNumber(value, 1, 100, n)) { p.columns = int(n); return true; }
    return false;
}

} // namespace DesignerProperties
