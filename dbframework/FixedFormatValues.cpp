/*
 * Reads a fixed-format text into a QVariant chosen by the field's type, and compares a field with
 * such a text by reading the text the same way first. Numbers, dates and flags are converted;
 * other types take the text as it stands.
 */
#include "FixedFormatValues.h"

#include "ConvertErrorText.h"
#include "TDateTime.h"
#include "TField.h"

#include <QDateTime>
#include <QRegularExpression>
#include <cmath>

QVariant fixedFormatValue(const TField &field, const QString &text)
{
    const QString t = text.trimmed();
    const TFieldType type = field.dataType();
    if (isNumericType(type)) {
        QString number = t;
        number.remove(u' ');
        number.replace(u',', u'.');
        bool ok = false;
        const double value = number.toDouble(&ok);
        if (!ok)
            throw TGException(notNumberText(text));
        return isIntegerType(type) ? QVariant(qint64(value)) : QVariant(value);
    }
    if (isDateTimeType(type)) {
        // Date and time are both optional here, so an empty text matches too and has to be refused
        // separately below.
        static const QRegularExpression form(
            QStringLiteral(R"(^(?:(\d{1,2})\.(\d{1,2})\.(\d{4}))?\s*(?:(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
        const auto m = form.match(t);
        // A time alone falls on the zero day of OLE dates and a date alone on midnight: "7:05"
        // gives 30.12.1899 7:05:00.
        QDate date(1899, 12, 30);
        QTime time(0, 0);
        if (m.hasMatch() && !m.captured(3).isEmpty())
            date = QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        if (m.hasMatch() && !m.captured(4).isEmpty())
            time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        // The pattern checks only the digits: "31.2.2024" matches it and is refused here as an
        // invalid date.
        if (!m.hasMatch() || t.isEmpty() || !date.isValid() || !time.isValid())
            throw TGException(notDateTimeText(text));
        return wallClockDateTime(date, time);
    }
    if (type == TFieldType::Boolean)
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t == u"1";
    return text;
}

bool fieldHoldsFixedFormatValue(const TField &field, const QString &text)
{
    if (field.isNull())
        return false;
    const TFieldType type = field.dataType();
    // The tolerance absorbs rounding of binary fractions.
    if (isNumericType(type))
        return std::fabs(field.asFloat() - fixedFormatValue(field, text).toDouble()) < 1e-9;
    // Only the time of day counts, whatever date the field carries with it.
    if (type == TFieldType::Time)
        return toWallClock(field.asQDateTime()).time() == fixedFormatValue(field, text).toDateTime().time();
    if (isDateTimeType(type))
        return toWallClock(field.asQDateTime()) == toWallClock(fixedFormatValue(field, text).toDateTime());
    if (type == TFieldType::Boolean)
        return field.asBoolean() == fixedFormatValue(field, text).toBool();
    return field.asString() == text;
}
