// Barcodes through the zint library: the symbol is encoded, laid out as
// vectors and those are drawn scaled into the object's rectangle.
#include "TReportRenderer.h"

#include <QPainter>
#include <cmath>
#include <memory>
#include "ZintLibrary.h"

namespace {

struct Symbology {
    const char *name;
    int id;
};

constexpr Symbology kSymbologies[] = {
    {"Code128", BARCODE_CODE128}, {"Code39", BARCODE_CODE39},   {"Code93", BARCODE_CODE93},
    {"EAN13", BARCODE_EANX},      {"EAN8", BARCODE_EANX},       {"UPCA", BARCODE_UPCA},
    {"ITF", BARCODE_C25INTER},    {"Codabar", BARCODE_CODABAR}, {"QRCode", BARCODE_QRCODE},
    {"DataMatrix", BARCODE_DATAMATRIX}, {"PDF417", BARCODE_PDF417}, {"Aztec", BARCODE_AZTEC},
};

int symbologyId(const QString &name)
{
    for (const Symbology &s : kSymbologies)
        if (name.compare(QLatin1String(s.name), Qt::CaseInsensitive) == 0)
            return s.id;
    return 0;
}

struct SymbolDeleter {
    void operator()(zint_symbol *s) const { zint::ZBarcode_Delete(s); }
};

} // namespace

namespace TReportRenderer {

QStringList barcodeSymbologies()
{
    QStringList names;
    for (const Symbology &s : kSymbologies)
        names << QLatin1String(s.name);
    return names;
}

QString barcodeError(const QString &symbology, const QString &text)
{
    const int id = symbologyId(symbology);
    if (!id)
        return QStringLiteral("Neznámý druh čárového kódu: %1").arg(symbology);
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(zint::ZBarcode_Create());
    if (!symbol)
        return QStringLiteral("Nedostatek paměti");
    symbol->symbology = id;
    symbol->input_mode = UNICODE_MODE;
    const QByteArray utf8 = text.toUtf8();
    if (zint::ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()), int(utf8.size()))
        >= ZINT_ERROR)
        return QString::fromUtf8(symbol->errtxt);
    return {};
}

bool paintBarcode(QPainter &painter, const QRectF &rect, const QString &symbology, const QString &text,
                  bool showText, const QColor &color, QString *error)
{
    const int id = symbologyId(symbology);
    if (!id) {
        if (error)
            *error = QStringLiteral("Neznámý druh čárového kódu: %1").arg(symbology);
        return false;
    }
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(zint::ZBarcode_Create());
    if (!symbol)
        return false;
    symbol->symbology = id;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    const QByteArray utf8 = text.toUtf8();
    int result = zint::ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char *>(utf8.constData()),
                                 int(utf8.size()));
    if (result < ZINT_ERROR)
        result = zint::ZBarcode_Buffer_Vector(symbol.get(), 0);
    if (result >= ZINT_ERROR || !symbol->vector || symbol->vector->width <= 0 || symbol->vector->height <= 0) {
        if (error)
            *error = QString::fromUtf8(symbol->errtxt);
        return false;
    }
    const zint_vector &v = *symbol->vector;
    const double sx = rect.width() / v.width, sy = rect.height() / v.height;
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Bars and modules fill the object; the text under them keeps its shape.
    for (const zint_vector_rect *r = v.rectangles; r; r = r->next)
        painter.drawRect(QRectF(rect.left() + r->x * sx, rect.top() + r->y * sy, r->width * sx, r->height * sy));
    for (const zint_vector_hexagon *h = v.hexagons; h; h = h->next) {
        const double d = h->diameter / 2;
        QPolygonF hex;
        for (int i = 0; i < 6; ++i) {
            const double a = (60.0 * i + 30.0 + h->rotation) * M_PI / 180.0;
            hex << QPointF(rect.left() + (h->x + d * std::cos(a)) * sx, rect.top() + (h->y + d * std::sin(a)) * sy);
        }
        painter.drawPolygon(hex);
    }
    for (const zint_vector_circle *c = v.circles; c; c = c->next) {
        painter.setBrush(c->colour ? QColor(Qt::white) : color);
        painter.drawEllipse(QPointF(rect.left() + c->x * sx, rect.top() + c->y * sy), c->diameter / 2 * sx,
                            c->diameter / 2 * sy);
    }
    painter.setPen(color);
    for (const zint_vector_string *s = v.strings; s; s = s->next) {
        QFont font(QStringLiteral("Arial"));
        font.setPixelSize(qMax(1, int(s->fsize * qMin(sx, sy))));
        painter.setFont(font);
        const QString label = QString::fromUtf8(reinterpret_cast<const char *>(s->text), s->length);
        const double w = QFontMetricsF(font).horizontalAdvance(label);
        const double x = rect.left() + s->x * sx;
        const double left = s->halign == 1 ? x : s->halign == 2 ? x - w : x - w / 2;
        painter.drawText(QPointF(left, rect.top() + s->y * sy), label);
    }
    painter.restore();
    return true;
}

} // namespace TReportRenderer
