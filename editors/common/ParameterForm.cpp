/*
 * Converts between field texts and values for the parameter dialogs, and words the errors when a
 * text does not fit.
 */
#include "ParameterForm.h"

namespace kvorix::editors {

// " 12 " gives 12; an empty text, "12a" or a number too large for int gives the fallback.
int integerOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok ? value : fallback;
}

QString withCause(const QString &sentence, const std::exception &cause)
{
    const auto *g = dynamic_cast<const TGException *>(&cause);
    return sentence + u'\r' + (g ? g->message() : QString::fromLocal8Bit(cause.what()));
}

int checkedInteger(const QString &key, const QString &text, int min, int max, const QString &sentence)
{
    try {
        const int value = parseInteger(text.trimmed());
        if (value < min || value > max) {
            // Caught just below, so a value out of range gets the same key and sentence as a text
            // that is no number.
            throw EConvertError(
                QStringLiteral("Hodnota parametru terminálu je mimo povolený rozsah (%1 - %2) !").arg(min).arg(max));
        }
        return value;
    } catch (const std::exception &e) {
        throw ParameterFieldError(key, withCause(sentence, e));
    }
}

namespace {

QString two(int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); }

} // namespace

// Seconds are dropped, not rounded: 7:05:59 gives "07:05".
QString fixedTimeText(TDateTime value)
{
    quint16 h, m, s, ms;
    DecodeTime(value, h, m, s, ms);
    return two(h) + u':' + two(m);
}


} // namespace kvorix::editors
