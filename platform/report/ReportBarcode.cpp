// Barcodes through the zint library: the symbol is encoded, laid out as
// vectors and those are drawn scaled into the object's rectangle.
#include "TReportRenderer.h"

#include <QPainter>
#include <cmath>
#include <memory>
#include "ZintLibrary.h"

namespace {

// One entry of the table: name is what reports write, id is what the library gets. EAN13 and EAN8
// share one id, so digits is what tells them apart; 0 means the length is left to the library.
struct Symbology {
    const char *name;
    int id;
    // EAN and UPC: the digits without the check digit; with it, one more (checked).
    int digits = 0;
};

// The order here is also the order in which barcodeSymbologies lists the names.
constexpr Symbology kSymbologies[] = {
    {"Code128", BARCODE_CODE128}, {"Code39", BARCODE_CODE39},   {"Code93", BARCODE_CODE93},
    {"EAN13", BARCODE_EANX, 12},  {"EAN8", BARCODE_EANX, 7},    {"UPCA", BARCODE_UPCA, 11},
    {"ITF", BARCODE_C25INTER},    {"Codabar", BARCODE_CODABAR}, {"QRCode", BARCODE_QRCODE},
    {"DataMatrix", BARCODE_DATAMATRIX}, {"PDF417", BARCODE_PDF417}, {"Aztec", BARCODE_AZTEC},
};

// Ignores case, so "ean13" finds EAN13. The pointer leads into the constant table and needs no
// freeing; null means the name is unknown.
const Symbology *findSymbology(const QString &name)
{
    for (const Symbology &s : kSymbologies)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// The symbol comes from the library's own allocator, so it has to go back through ZBarcode_Delete,
// on the early returns too.
struct SymbolDeleter {
    void operator()(zint_symbol *s) const { zint::ZBarcode_Delete(s); }
};
using Symbol = std::unique_ptr<zint_symbol, SymbolDeleter>;

// Why the library refused the text, in the system's words.
QString refusal(int result, const QString &symbology)
{
    switch (result) {
    case ZINT_ERROR_TOO_LONG: return QStringLiteral("text má pro kód %1 nesprávnou délku").arg(symbology);
    case ZINT_ERROR_INVALID_DATA: return QStringLiteral("text obsahuje znak, který kód %1 nepřipouští").arg(symbology);
    case ZINT_ERROR_INVALID_CHECK: return QStringLiteral("kontrolní číslice neodpovídá");
    case ZINT_ERROR_MEMORY: return QStringLiteral("nedostatek paměti");
    // paintBarcode also ends here, when the text encodes but yields no usable vector.
    default: return QStringLiteral("kód %1 nelze z textu vytvořit (chyba %2)").arg(symbology).arg(result);
    }
}

// Encodes the text as the symbology: an empty answer, or why it cannot be.
// An EAN or UPC takes its digits alone or with the check digit, which must
// then be right: an 8-digit EAN-8 is an EAN-8, never an EAN-13 made of it.
QString encode(zint_symbol &symbol, const QString &symbology, const QString &text)
{
    const Symbology *s = findSymbology(symbology);
    if (!s)
        return QStringLiteral("Neznámý druh čárového kódu: %1").arg(symbology);
    // Messages use the table's spelling, not the one the caller typed.
    const QString name = QLatin1String(s->name);
    symbol.symbology = s->id;
    symbol.input_mode = UNICODE_MODE;
    // Checked before the library is asked, as the shared EAN id would take another length as
    // another kind of EAN. EAN8 passes with 7 or 8 digits, EAN13 with 12 or 13.
    if (s->digits > 0) {
        for (QChar c : text)
            if (c < u'0' || c > u'9')
                return QStringLiteral("kód %1 smí obsahovat jen číslice").arg(name);
        if (text.size() != s->digits && text.size() != s->digits + 1)
            return QStringLiteral("kód %1 má %2 číslic, nebo %3 s kontrolní číslicí, ne %4")
                .arg(name)
                .arg(s->digits)
                .arg(s->digits + 1)
                .arg(text.size());
        // With the extra digit present, this variant makes the library verify it instead of
        // computing one.
        if (text.size() == s->digits + 1 && s->id == BARCODE_EANX)
            symbol.symbology = BARCODE_EANX_CHK;
    }
    const QByteArray utf8 = text.toUtf8();
    const int result = zint::ZBarcode_Encode(&symbol, reinterpret_cast<const unsigned char *>(utf8.constData()),
                                             int(utf8.size()));
    // Codes below ZINT_ERROR are success or warnings; the symbol can still be drawn, so they count
    // as accepted.
    return result >= ZINT_ERROR ? refusal(result, name) : QString();
}

} // namespace

namespace TReportRenderer {

QStringList barcodeSymbologies()
{
    QStringList names;
    for (const Symbology &s : kSymbologies)
        names << QLatin1String(s.name);
    return names;
}

// Runs the encoding alone, without the vector layout that paintBarcode adds, so it needs no
// painter.
QString barcodeError(const QString &symbology, const QString &text)
{
    Symbol symbol(zint::ZBarcode_Create());
    if (!symbol)
        return QStringLiteral("nedostatek paměti");
    return encode(*symbol, symbology, text);
}

bool paintBarcode(QPainter &painter, const QRectF &rect, const QString &symbology, const QString &text,
                  bool showText, const QColor &color, QString *error)
{
    Symbol symbol(zint::ZBarcode_Create());
    if (!symbol)
        return false;
    // Has to be set before encoding and layout, which decide whether the text becomes part of the
    // vector.
    symbol->show_hrt = showText ? 1 : 0;
    QString refused = encode(*symbol, symbology, text);
    // The layout is tried only after a successful encoding. The size tests also keep the divisions
    // below from dividing by zero.
    if (refused.isEmpty()
        && (zint::ZBarcode_Buffer_Vector(symbol.get(), 0) >= ZINT_ERROR || !symbol->vector
            || symbol->vector->width <= 0 || symbol->vector->height <= 0))
        refused = refusal(ZINT_ERROR_ENCODING_PROBLEM, symbology);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return false;
    }
    // The vector belongs to the symbol, which therefore has to live until the drawing is done.
    const zint_vector &v = *symbol->vector;
    // The axes scale separately: a 200 x 100 vector in a 400 x 50 rectangle gives sx 2 and sy 0.5,
    // so a bar 3 wide becomes 6 wide.
    const double sx = rect.width() / v.width, sy = rect.height() / v.height;
    painter.save();
    // An outline would widen the bars and eat into the gaps between them.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Bars and modules fill the object; the text under them keeps its shape.
    for (const zint_vector_rect *r = v.rectangles; r; r = r->next)
        painter.drawRect(QRectF(rect.left() + r->x * sx, rect.top() + r->y * sy, r->width * sx, r->height * sy));
    for (const zint_vector_hexagon *h = v.hexagons; h; h = h->next) {
        // Half the diameter is the distance from the centre to a corner; the corners lie at 30,
        // 90, ... 330 degrees plus the rotation.
        const double d = h->diameter / 2;
        QPolygonF hex;
        for (int i = 0; i < 6; ++i) {
            const double a = (60.0 * i + 30.0 + h->rotation) * M_PI / 180.0;
            hex << QPointF(rect.left() + (h->x + d * std::cos(a)) * sx, rect.top() + (h->y + d * std::sin(a)) * sy);
        }
        painter.drawPolygon(hex);
    }
    for (const zint_vector_circle *c = v.circles; c; c = c->next) {
        // A nonzero colour stands for the background, so such a circle is drawn white over what an
        // earlier one filled.
        painter.setBrush(c->colour ? QColor(Qt::white) : color);
        painter.drawEllipse(QPointF(rect.left() + c->x * sx, rect.top() + c->y * sy), c->diameter / 2 * sx,
                            c->diameter / 2 * sy);
    }
    // Text is drawn with the pen, which has been off since the shapes.
    painter.setPen(color);
    for (const zint_vector_string *s = v.strings; s; s = s->next) {
        QFont font(QStringLiteral("Arial"));
        // The smaller scale keeps the letters within both directions; a pixel size below 1 is not
        // valid for QFont.
        font.setPixelSize(qMax(1, int(s->fsize * qMin(sx, sy))));
        painter.setFont(font);
        const QString label = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        const double w = QFontMetricsF(font).horizontalAdvance(label);
        const double x = rect.left() + s->x * sx;
        // halign 1 starts at x, 2 ends there, anything else centres: with x 100 and w 40 the text
        // starts at 100, 60 or 80.
        const double left = s->halign == 1 ? x : s->halign == 2 ? x - w : x - w / 2;
        painter.drawText(QPointF(left, rect.top() + s->y * sy), label);
    }
    painter.restore();
    return true;
}

} // namespace TReportRenderer
