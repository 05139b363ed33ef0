/*
 * Converts column values to the form a field keeps, and from there to text, numbers, dates and
 * bytes. The data set supplies the values: value() and setValue() go through it, and the as...
 * readers convert whatever it returns. normalize() picks the form by field type and throws
 * EConvertError for text it can't read as that type, while fromServer() adds rounding to the
 * column's scale. Text leaves through textOf() and displayTextOf() and enters through
 * setAsString(), unless an onGetText or onSetText hook takes over.
 */
#include "TField.h"

#include "ContainerValueText.h"
#include "ConvertErrorText.h"
#include "TBlobStream.h"
#include "TDataSet.h"
#include "UserDateText.h"

#include <QBuffer>
#include <QStringDecoder>
#include <QLocale>
#include <cmath>
#include <iterator>
#include <utility>

TField::TField(TDataSet *dataSet, const QString &name, TFieldType type, TFieldKind kind)
    : m_dataSet(dataSet), m_name(name), m_type(type), m_kind(kind)
{
}

// Searches the data set's fields on each call, so the result follows their current order; -1 means
// the data set does not list this field.
int TField::index() const
{
    for (int i = 0; i < m_dataSet->fieldCount(); ++i)
        if (m_dataSet->field(i) == this)
            return i;
    return -1;
}

// Only records the names and the data set. No name is checked at this point, so a misspelt one
// raises nothing here.
void TField::setLookup(const QString &keyFields, TDataSet *lookupDataSet, const QString &lookupKeyFields,
                       const QString &lookupResultField)
{
    m_keyFields = keyFields;
    m_lookupDataSet = lookupDataSet;
    m_lookupKeyFields = lookupKeyFields;
    m_lookupResultField = lookupResultField;
}

// Each call asks the data set again, which is why the readers below take the value into a local
// before testing and converting it.
QVariant TField::value() const { return m_dataSet->fieldValue(this); }
void TField::setValue(const QVariant &v) { m_dataSet->setFieldValue(this, v); }
bool TField::isNull() const { return value().isNull(); }
QVariant TField::oldValue() const { return m_dataSet->fieldOldValue(this); }

QDateTime TField::toQDateTime(TDateTime v)
{
    return dateTimeToQDateTime(v);
}

TDateTime TField::fromQDateTime(const QDateTime &dt)
{
    return qDateTimeToDateTime(dt);
}

namespace {
bool isUtf8(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end count as an error; otherwise the decoder would
    // hold it back, waiting for more bytes. A lone trailing 0xC3 is thus no UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // the decoding runs when the result is taken
    return !decoder.hasError();
}
} // namespace

static QVariant nullIfInvalid(const QDateTime &dt)
{
    // A variant holding an invalid QDateTime is not itself null, so isNull() would report a value.
    // An empty variant keeps the null tests true.
    return dt.isValid() ? QVariant(dt) : QVariant();
}

// What most columns hold already has its form: the conversions of
// normalize() would give the same value back.
static bool hasItsForm(TFieldType type, const QVariant &v)
{
    // Dates are left out on purpose of the shortcut: a QDateTime still has to pass toWallClock().
    // An Int is left out too, as it must be widened to 64 bits.
    return (v.typeId() == QMetaType::QString && (isTextType(type) || type == TFieldType::Unknown))
        || (v.typeId() == QMetaType::LongLong && isIntegerType(type));
}

QVariant TField::normalize(TFieldType type, QVariant &&v)
{
    // A typed null must not take the shortcut, because normalize() turns it into a plain empty
    // variant.
    if (!v.isNull() && v.isValid() && hasItsForm(type, v))
        return std::move(v);
    return normalize(type, std::as_const(v));
}

// Only an exact-number column read as a double is rounded. With scale 2, 0.30000000000000004
// becomes 30 units and then 0.3; Float columns keep the digits they came with, and nulls pass
// through.
QVariant TField::fromServer(QVariant &&v) const
{
    QVariant out = normalize(m_type, std::move(v));
    if (m_scale > 0 && m_type == TFieldType::BCD && out.typeId() == QMetaType::Double)
        return roundedToScale(out.toDouble(), m_scale);
    return out;
}

double TField::roundedToScale(double v, int scale)
{
    static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                         1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
    // The table ends at 10^18, so scales 1 to 18 are rounded and any other leaves the value as it
    // is.
    if (scale <= 0 || scale >= int(std::size(kPowers)) || !std::isfinite(v))
        return v;
    // Both the scaled integer and the power are exact doubles here, so the
    // quotient is the double nearest to the decimal.
    const double power = kPowers[scale];
    // Halves go away from zero. For 12.3449 and scale 2 the product is about 1234.49, the units
    // are 1234 and the result is 12.34.
    const double units = std::round(v * power);
    // From 2^53 on, doubles no longer hold every integer, so the division could not be relied on
    // to give the nearest decimal. 1e15 with scale 2 would need 1e17 units and is returned
    // untouched.
    if (std::fabs(units) >= 9007199254740992.0) // 2^53
        return v;
    return units / power;
}

// A real in a whole-number column: cut toward zero where a 64-bit integer
// holds it; beyond, and nan or an infinity, the real itself, which a list
// shows as it is read and StoredNumber refuses to store.
static QVariant wholeNumber(double d)
{
    // The upper bound is strict because 2^63 is one more than the largest qint64, while -2^63 is
    // itself a qint64. Converting a double outside this range is undefined behaviour. -2.7 gives
    // -2; 1e19 stays a real.
    if (std::isfinite(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
        return qint64(std::trunc(d));
    return d;
}

// Throws EConvertError for text that does not read as a date or number of the wanted type. Nulls
// of any type come back as an empty variant. The first switch handles the common forms, and
// whatever breaks out of it reaches the conversions by field type below.
QVariant TField::normalize(TFieldType type, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return {};
    // The forms Qt's drivers read most columns in, made without the general conversions.
    switch (v.typeId()) {
    case QMetaType::QString:
        if (isTextType(type) || type == TFieldType::Unknown)
            return v;
        break;
    case QMetaType::LongLong:
        if (isIntegerType(type))
            return v;
        break;
    // Widened so that whole numbers are kept in one type, which hasItsForm() and later type tests
    // look for.
    case QMetaType::Int:
        if (isIntegerType(type))
            return qint64(*static_cast<const int *>(v.constData()));
        break;
    case QMetaType::QDateTime:
        if (isDateTimeType(type))
            return nullIfInvalid(toWallClock(*static_cast<const QDateTime *>(v.constData())));
        break;
    default:
        break;
    }
    if (isDateTimeType(type)) {
        switch (v.typeId()) {
        // The wall clock the value holds, whatever its time zone kind (see TDateTime.h).
        case QMetaType::QDateTime: return nullIfInvalid(toWallClock(v.toDateTime()));
        case QMetaType::QDate: return nullIfInvalid(wallClockDateTime(v.toDate(), QTime(0, 0)));
        // A time alone is set on 30 December 1899, so that a Time column holds a QDateTime like
        // the other date types.
        case QMetaType::QTime:
            return v.toTime().isValid() ? QVariant(wallClockDateTime(QDate(1899, 12, 30), v.toTime())) : QVariant();
        // A number is read as a TDateTime, the reverse of what asFloat() does with a date.
        case QMetaType::Double: case QMetaType::Float: return toQDateTime(v.toDouble());
        default: {
            const QDateTime dt = TConnection::parseDateTimeText(v.toString());
            if (!dt.isValid())
                throw EConvertError(notDateTimeText(v.toString()));
            return dt;
        }
        }
    }
    if (isIntegerType(type)) {
        if (v.typeId() == QMetaType::QString) {
            const QString text = v.toString().trimmed();
            bool ok = false;
            const qint64 n = text.toLongLong(&ok);
            if (ok)
                return n;
            // A number written otherwise ("1e3", "99999999999999999999")
            // when it is whole or no integer holds it; "12,5" is no integer.
            double d = text.toDouble(&ok);
            // The locale is tried only after the plain form fails, so "1.234" is 1.234 even where
            // the point groups thousands. "12,5" needs a locale with a decimal comma to be read at
            // all, and is then refused for its fraction.
            if (!ok)
                d = QLocale().toDouble(text, &ok);
            if (!ok || (std::isfinite(d) && std::trunc(d) != d && std::fabs(d) < 9223372036854775808.0))
                throw EConvertError(notIntegerText(v.toString()));
            // The least 64-bit integer is also the nearest real of the texts
            // just past it ("-9223372036854775809"), which no integer holds;
            // the least itself was read above.
            if (d == -9223372036854775808.0)
                return d;
            return wholeNumber(d);
        }
        // A real is cut where text is refused: the number 12.5 gives 12, the text "12.5" throws.
        if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
            return wholeNumber(v.toDouble());
        // Other types use Qt's conversion, which gives 0 rather than an exception when there is
        // none.
        return v.toLongLong();
    }
    switch (type) {
    case TFieldType::Float: case TFieldType::Currency: case TFieldType::BCD: {
        if (v.typeId() == QMetaType::QString) {
            bool ok = false;
            double d = v.toString().trimmed().toDouble(&ok);
            if (!ok)
                d = QLocale().toDouble(v.toString().trimmed(), &ok);
            // "nan" and "inf" read as numbers, but no column keeps them.
            if (!ok || !std::isfinite(d))
                throw EConvertError(notNumberText(v.toString()));
            return d;
        }
        return v.toDouble();
    }
    case TFieldType::Boolean:
        // Any text but "", "0" and "false" counts as true, "no" included. The "False" that
        // textOf() writes therefore reads back as false.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            return !(s.isEmpty() || s == QLatin1String("0") || s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
        }
        return v.toBool();
    case TFieldType::Blob:
        return v.toByteArray();
    case TFieldType::Memo: case TFieldType::WideMemo:
        // Bytes that are no UTF-8 text (a saved container, say) stay bytes:
        // decoding them would replace what does not decode.
        if (v.typeId() == QMetaType::QByteArray)
            return isUtf8(v.toByteArray()) ? QVariant(QString::fromUtf8(v.toByteArray())) : v;
        return v.toString();
    case TFieldType::Unknown:
        return v;
    default:
        // Dates in a text column get a fixed form with milliseconds, independent of the user's
        // locale.
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        // Unlike memo columns, short text columns decode without the UTF-8 test, so the result is
        // text whatever the bytes are.
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    }
}

QString TField::asString() const
{
    return textOf(value());
}

// The value's own type chooses the branch and the field's type only refines it, since a column may
// hold a fallback form, such as a memo with undecodable bytes.
QString TField::textOf(const QVariant &v) const
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A date-time at exactly midnight shows its date alone; one second later the time appears
        // as well.
        if (m_type == TFieldType::Date || dt.time() == QTime(0, 0))
            return QLocale().toString(dt.date(), QLocale::ShortFormat);
        if (m_type == TFieldType::Time)
            return QLocale().toString(dt.time(), QStringLiteral("HH:mm:ss"));
        return QLocale().toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ')
            + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double: {
        // In the locale's form, as reports and exports print numbers: an exact
        // number (NUMERIC(12,2)) with its decimal places ("0,00"), any other
        // with up to 15 significant digits.
        const double d = v.toDouble() == 0 ? 0.0 : v.toDouble(); // no "-0"
        // An integer column can hold a real beyond 64 bits; it is shown without forced decimals
        // even if the column has a scale.
        return m_scale > 0 && !isIntegerType(m_type) ? formatFloatFixed(d, m_scale) : formatFloatGeneral(d);
    }
    case QMetaType::QByteArray: return QString::fromUtf8(v.toByteArray());
    default: return v.toString();
    }
}

void TField::setAsString(const QString &s)
{
    // Empty input means null for numbers, dates, booleans and blobs, but stays an empty string in
    // a text column.
    if (s.isEmpty() && !isTextType(m_type)) {
        clear();
        return;
    }
    if (isDateTimeType(m_type)) {
        // The fixed forms are tried before the user's own way of writing dates, so text valid in
        // both takes the fixed reading.
        QDateTime dt = TConnection::parseDateTimeText(s);
        if (!dt.isValid())
            dt = readUserDateTime(s);
        if (!dt.isValid())
            throw EConvertError(notDateTimeText(s));
        setValue(dt);
        return;
    }
    setValue(s);
}

// Narrows to int, so values outside its range are not preserved; asLargeInt() keeps them.
int TField::asInteger() const { return int(asLargeInt()); }
qint64 TField::asLargeInt() const
{
    const QVariant v = value();
    return v.isNull() ? 0 : normalize(TFieldType::LargeInt, v).toLongLong();
}
double TField::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    // Must come before normalize(), as Qt has no conversion from QDateTime to double. The result
    // is the TDateTime number.
    if (v.typeId() == QMetaType::QDateTime)
        return fromQDateTime(v.toDateTime());
    return normalize(TFieldType::Float, v).toDouble();
}
bool TField::asBoolean() const
{
    const QVariant v = value();
    return !v.isNull() && normalize(TFieldType::Boolean, v).toBool();
}
TDateTime TField::asDateTime() const
{
    const QVariant v = value();
    // Null gives 0, which is also a real TDateTime; callers who must tell them apart ask isNull().
    return v.isNull() ? 0 : fromQDateTime(normalize(TFieldType::DateTime, v).toDateTime());
}
void TField::setAsDateTime(TDateTime v) { setValue(toQDateTime(v)); }
QDateTime TField::asQDateTime() const
{
    const QVariant v = value();
    return v.isNull() ? QDateTime() : normalize(TFieldType::DateTime, v).toDateTime();
}
QByteArray TField::asBytes() const
{
    // Text goes out as UTF-8, the encoding normalize() decodes memos from, so a memo's text
    // survives the round trip. Null gives an empty array.
    const QVariant v = value();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

// The hook gets true for display and false when text() asks for the editable form. Without a hook
// only this method applies the display format.
QString TField::displayText() const
{
    return onGetText ? onGetText(*this, true) : displayTextOf(value());
}

QString TField::text() const
{
    return onGetText ? onGetText(*this, false) : asString();
}

void TField::setText(const QString &s)
{
    // The hook replaces setAsString() entirely, so it has to store the value itself.
    if (onSetText)
        onSetText(*this, s);
    else
        setAsString(s);
}

// Display formats as the system writes them: "dd.mm.yyyy hh:nn" for dates
// (mm is months, nn minutes), "0.00" for numbers.
QString TField::displayTextOf(const QVariant &v) const
{
    if (v.isNull() || m_displayFormat.isEmpty())
        return textOf(v);
    if (v.typeId() == QMetaType::QDateTime) {
        QString f = m_displayFormat;
        // Months must be converted before minutes: in the other order the "mm" made from "nn"
        // would become "MM" too. "dd.mm.yyyy hh:nn" ends as "dd.MM.yyyy HH:mm", with hours on the
        // 24-hour clock.
        f.replace(QLatin1String("mm"), QLatin1String("MM"));
        f.replace(QLatin1String("nn"), QLatin1String("mm"));
        f.replace(QLatin1Char('h'), QLatin1Char('H'));
        return v.toDateTime().toString(f);
    }
    if (isNumericType(m_type)) {
        const int dot = m_displayFormat.indexOf(QLatin1Char('.'));
        // Every character after the point counts as a decimal place: "0.00" has size 4 and its
        // point at 1, which leaves 2. Without a point there are none.
        const int decimals = dot < 0 ? 0 : int(m_displayFormat.size() - dot - 1);
        const double d = normalize(TFieldType::Float, v).toDouble();
        // Digits grouped only where the format groups them ("#,##0.00").
        return m_displayFormat.contains(QLatin1Char(',')) ? QLocale().toString(d, 'f', decimals)
                                                          : formatFloatFixed(d, decimals);
    }
    return textOf(v);
}

std::unique_ptr<QIODevice> TField::createBlobStream(bool forWriting)
{
    // The reader gets a copy of the bytes as they are now. Writing requires the data set to be
    // editing already; it is not put into edit from here.
    if (!forWriting) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->setData(asBytes());
        buffer->open(QIODevice::ReadOnly);
        return buffer;
    }
    if (!m_dataSet->isEditing())
        throw EDatabaseError(notEditingMessage());
    return std::make_unique<TBlobStream>(*this);
}

void TField::loadFromStream(QIODevice &stream)
{
    // Reads from the stream's current position, so a caller that has just written to it must
    // rewind first.
    const QByteArray bytes = stream.readAll();
    setValue(bytes); // a memo field decodes what is text and keeps other bytes
}

void TField::saveToStream(QIODevice &stream) const
{
    const QByteArray bytes = asBytes();
    // A short write counts as failure too. A null field writes no bytes, which passes on a stream
    // open for writing.
    if (stream.write(bytes) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

QString notEditingMessage()
{
    return QStringLiteral("Dataset není v editačním nebo vkládacím módu");
}

// Messages about a field use its display name, the one users see, not the column name.
QString cannotModifyMessage(const TField &field)
{
    return QStringLiteral("Pole '%1' nelze měnit").arg(field.displayName());
}

QString insufficientKeyMessage()
{
    return QStringLiteral("Záznam nelze uložit ani znovu načíst: dotaz nečte klíč jeho tabulky.");
}

QString rowNotLocatedMessage()
{
    return QStringLiteral("Záznam nelze nalézt pro aktualizaci. Od posledního načtení jej mohl změnit nebo smazat jiný uživatel.");
}

QString requiredFieldMessage(const TField &field)
{
    return QStringLiteral("Pole „%1“ musí být vyplněno.").arg(field.displayName());
}

QString readOnlyDataSetMessage()
{
    return QStringLiteral("Data jsou určena jen ke čtení, nelze je měnit.");
}

QString connectionClosedMessage()
{
    return QStringLiteral("Spojení s databází bylo mezitím uzavřeno, další řádky nelze načíst. Data je nutno načíst znovu.");
}
