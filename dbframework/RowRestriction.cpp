/*
 * Splits a restriction text into items and converts the text of single values to the type their
 * column compares by. A column's type gives its kind, and the kind tells which reader fits an
 * item's value, lower or upper; parsing itself checks none of them. The number readers try the
 * user's locale before the plain form. The reader for date with time is built on those for date
 * and time, so their forms hold there too. A result counts only when the reader answers true.
 */
#include "RowRestriction.h"

#include "UserDateText.h"

#include <QDate>
#include <cmath>
#include <QLocale>
#include <QStringList>
#include <QTime>

TRestrictionKind restrictionKindOf(TFieldType type)
{
    switch (type) {
    case TFieldType::String: case TFieldType::FixedChar: case TFieldType::WideString:
        return TRestrictionKind::Text;
    case TFieldType::SmallInt: case TFieldType::Integer: case TFieldType::Word: case TFieldType::LargeInt:
        return TRestrictionKind::Integer;
    case TFieldType::Boolean:
        return TRestrictionKind::Boolean;
    // Currency and BCD share the double of readRestrictionReal, so their bounds have its
    // precision.
    case TFieldType::Float: case TFieldType::Currency: case TFieldType::BCD:
        return TRestrictionKind::Real;
    case TFieldType::Date:
        return TRestrictionKind::Date;
    case TFieldType::Time:
        return TRestrictionKind::Time;
    case TFieldType::DateTime: case TFieldType::TimeStamp:
        return TRestrictionKind::DateTime;
    // Memo, Blob and Unknown, all of which fieldTypeOfKind can return, end here.
    default:
        return TRestrictionKind::None;
    }
}

TFieldType fieldTypeOfKind(TDBFieldKind kind)
{
    switch (kind) {
    case TDBFieldKind::Smallint: return TFieldType::SmallInt;
    case TDBFieldKind::Integer: case TDBFieldKind::AutoInc: return TFieldType::Integer;
    case TDBFieldKind::Largeint: return TFieldType::LargeInt;
    case TDBFieldKind::BCD: return TFieldType::BCD;
    case TDBFieldKind::Float: return TFieldType::Float;
    case TDBFieldKind::Currency: return TFieldType::Currency;
    case TDBFieldKind::String: return TFieldType::String;
    case TDBFieldKind::Date: return TFieldType::Date;
    case TDBFieldKind::Time: return TFieldType::Time;
    case TDBFieldKind::DateTime: return TFieldType::DateTime;
    case TDBFieldKind::Boolean: return TFieldType::Boolean;
    case TDBFieldKind::Memo: case TDBFieldKind::FmtMemo: return TFieldType::Memo;
    case TDBFieldKind::Bytes: case TDBFieldKind::Blob: case TDBFieldKind::ParadoxOle: case TDBFieldKind::Graphic:
        return TFieldType::Blob;
    default: return TFieldType::Unknown;
    }
}

// An empty text, or one of ";" alone, gives an empty list. Items keep their blanks; the value
// readers trim them.
QList<TRestrictionItem> parseRestriction(const QString &restriction)
{
    QList<TRestrictionItem> items;
    for (const QString &item : restriction.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        items.append(parseRestrictionItem(item));
    return items;
}

TRestrictionItem parseRestrictionItem(const QString &item)
{
    TRestrictionItem result;
    result.value = item;
    // Only the whole item counts as NULL: "NULL..5" becomes a range with the lower bound "NULL".
    if (item.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0) {
        result.kind = TRestrictionItem::Kind::Null;
        return result;
    }
    // The first ".." splits, so "1...5" gives the bounds "1" and ".5", and "..5" has an empty
    // lower bound.
    const qsizetype range = item.indexOf(QLatin1String(".."));
    if (range < 0)
        return result;
    result.kind = TRestrictionItem::Kind::Range;
    result.lower = item.left(range);
    result.upper = item.mid(range + 2);
    return result;
}

bool readRestrictionInteger(const QString &text, qint64 &value)
{
    bool ok = false;
    // The locale form may hold group separators, which the plain form below does not take. A
    // number beyond 64 bits fails in both.
    value = QLocale().toLongLong(text.trimmed(), &ok);
    if (!ok)
        value = text.trimmed().toLongLong(&ok);
    return ok;
}

bool readRestrictionReal(const QString &text, double &value)
{
    bool ok = false;
    // The locale goes first: where the point groups thousands, "1.500" is 1500 and not 1.5.
    value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = text.trimmed().toDouble(&ok);
    // Qt converts "inf" and "nan" successfully, but neither can serve as a bound, so they are
    // refused here.
    return ok && std::isfinite(value);
}

// The words are the same in every locale. An unknown word leaves value unchanged.
bool readRestrictionBoolean(const QString &text, bool &value)
{
    static const QStringList yes = {QStringLiteral("TRUE"), QStringLiteral("T"), QStringLiteral("YES"),
                                    QStringLiteral("Y"),    QStringLiteral("ANO"), QStringLiteral("A"),
                                    QStringLiteral("1")};
    static const QStringList no = {QStringLiteral("FALSE"), QStringLiteral("F"), QStringLiteral("NO"),
                                   QStringLiteral("NOT"),   QStringLiteral("NE"), QStringLiteral("N"),
                                   QStringLiteral("0")};
    const QString word = text.trimmed().toUpper();
    if (yes.contains(word))
        value = true;
    else if (no.contains(word))
        value = false;
    else
        return false;
    return true;
}

namespace {

// The midnight test keeps a text with a time of day from passing as a bare date with its time
// dropped.
QDate readDate(const QString &text)
{
    // The numeric forms (a two-digit year from 79 years back to 20 ahead), then
    // the locale's long form.
    if (const QDateTime numeric = readUserDateTime(text); numeric.isValid() && numeric.time() == QTime(0, 0))
        return numeric.date();
    const QLocale locale;
    const QString t = text.trimmed();
    if (const QDate d = locale.toDate(t, locale.dateFormat(QLocale::LongFormat)); d.isValid())
        return d;
    // The day comes before the month: "3/4/2024", when it gets this far, is 3 April.
    for (const char *format : {"d.M.yyyy", "d. M. yyyy", "yyyy-MM-dd", "d/M/yyyy"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return {};
}

QTime readTime(const QString &text)
{
    const QString t = text.trimmed();
    // Each format must match the whole text, and hours run from 0 to 23, so "24:00" is no time.
    for (const char *format : {"H:mm:ss", "H:mm", "H:mm:ss.zzz", "H:mm:ss.z"}) {
        const QTime time = QTime::fromString(t, QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    return {};
}

TDateTime timeValue(const QTime &t)
{
    return EncodeTime(t.hour(), t.minute(), t.second(), t.msec());
}

} // namespace

bool readRestrictionDate(const QString &text, TDateTime &value)
{
    // QDate also holds years outside 1 to 9999; they are refused before EncodeDate sees them.
    const QDate d = readDate(text);
    if (!d.isValid() || d.year() < 1 || d.year() > 9999)
        return false;
    value = EncodeDate(d.year(), d.month(), d.day());
    return true;
}

bool readRestrictionTime(const QString &text, TDateTime &value)
{
    const QTime t = readTime(text);
    if (!t.isValid())
        return false;
    value = timeValue(t);
    return true;
}

bool readRestrictionDateTime(const QString &text, TDateTime &value)
{
    // Without the trim a trailing blank would be the last one, and the time after it empty.
    const QString t = text.trimmed();
    // The whole text is tried as a date first, as a date may hold blanks itself: "1. 3. 2024"
    // would otherwise split before "2024". A bare date keeps the value readRestrictionDate gives
    // it.
    if (readRestrictionDate(t, value))
        return true;
    // The time follows the date after the last blank ("1. 3. 2024 8:00").
    const qsizetype blank = t.lastIndexOf(QLatin1Char(' '));
    if (blank < 0 || !readRestrictionDate(t.left(blank), value))
        return false;
    const QTime time = readTime(t.mid(blank + 1));
    if (!time.isValid())
        return false;
    // Until here value holds the date alone, even when the time then fails to convert.
    value = ComposeDateTime(value, timeValue(time));
    return true;
}
