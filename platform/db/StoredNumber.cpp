#include "StoredNumber.h"

#include "ContainerValueText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace {

constexpr int kMaxDigits = 18;

constexpr qint64 power10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The whole numbers a whole-number column holds: a Firebird SMALLINT 16
// bits, INTEGER 32, any other (SQLite's, BIGINT) 64.
std::optional<std::pair<qint64, qint64>> integerRange(const TNumberColumn &column)
{
    if (!isIntegerType(column.type))
        return std::nullopt;
    switch (column.precision) {
    case 4: return std::pair<qint64, qint64>{std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max()};
    case 9: return std::pair<qint64, qint64>{std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max()};
    default: return std::pair<qint64, qint64>{std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

bool boundedExact(const TNumberColumn &c)
{
    return c.type == TFieldType::BCD && c.precision > 0 && c.precision <= kMaxDigits && c.scale >= 0
        && c.scale <= c.precision;
}

// The value in units of the last place, rounded half away from zero from the
// decimal its shortest text writes; nothing where it exceeds `limit` units.
std::optional<qint64> unitsOf(double v, int scale, qint64 limit)
{
    const QString text = QString::number(std::fabs(v), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    const QString whole = point < 0 ? text : text.left(point);
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    if (whole.size() > kMaxDigits)
        return std::nullopt;
    const QString digits = whole + fraction.left(scale).leftJustified(scale, u'0');
    bool ok = false;
    qint64 units = digits.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    if (fraction.size() > scale && fraction[scale] >= u'5')
        ++units;
    if (units > limit)
        return std::nullopt;
    return v < 0 ? -units : units;
}

} // namespace

std::optional<QVariant> storedNumber(const TNumberColumn &column, const QVariant &value)
{
    if (value.isNull())
        return value;
    // No column keeps nan or an infinity (SQLite would store NULL), and no
    // whole-number column a real that TField::normalize could not make a
    // 64-bit integer of.
    if (value.typeId() == QMetaType::Double && isNumericType(column.type)
        && (isIntegerType(column.type) || !std::isfinite(value.toDouble())))
        return std::nullopt;
    if (isIntegerType(column.type)) {
        const auto range = integerRange(column);
        if (!range || value.typeId() != QMetaType::LongLong)
            return value;
        const qint64 n = value.toLongLong();
        if (n < range->first || n > range->second)
            return std::nullopt;
        return value;
    }
    if (column.type != TFieldType::BCD || value.typeId() != QMetaType::Double)
        return value;
    const double v = value.toDouble();
    const bool bounded = boundedExact(column);
    if (!bounded && (column.scale <= 0 || column.scale > 15))
        return value;
    const qint64 limit = bounded ? power10(column.precision) - 1 : std::numeric_limits<qint64>::max();
    const std::optional<qint64> units = unitsOf(v, column.scale, limit);
    if (!units)
        return bounded ? std::nullopt : std::optional<QVariant>(value);
    // The quotient of the units and the power is the double nearest to the
    // decimal while the units stay below 2^53; beyond, the value as written.
    if (std::llabs(*units) >= (qint64(1) << 53))
        return value;
    const double rounded = double(*units) / double(power10(column.scale));
    return QVariant(rounded == 0 ? 0.0 : rounded);
}

int storageDigits(int bytes)
{
    switch (bytes) {
    case 2: return 4;
    case 4: return 9;
    case 8: return kMaxDigits;
    default: return 0;
    }
}

QString numberDoesNotFitMessage(const QString &fieldName, const TNumberColumn &column, const QVariant &value)
{
    QString least, most;
    if (const auto range = integerRange(column)) {
        least = QString::number(range->first);
        most = QString::number(range->second);
    } else if (boundedExact(column)) {
        const double largest = double(power10(column.precision) - 1) / double(power10(column.scale));
        most = QLocale().toString(largest, 'f', column.scale).remove(QLocale().groupSeparator());
        least = u'-' + most;
    }
    const QString written =
        value.typeId() == QMetaType::Double ? formatFloatGeneral(value.toDouble()) : value.toString().trimmed();
    QString message = QStringLiteral("Hodnota %1 se do pole „%2“ nevejde").arg(written, fieldName);
    if (!most.isEmpty())
        message += QStringLiteral(": pole pojme čísla od %1 do %2").arg(least, most);
    return message + u'.';
}
