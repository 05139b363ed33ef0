/*
 * Turns numbers, dates and format strings into text and reads such text back, with the separators,
 * names and patterns of a TScriptFormatSettings. A double first becomes a Decimal, a string of
 * digits with an exponent; roundTo cuts it to the places wanted, and then the text builders lay it
 * out. Dates are decoded once into parts, which formatInto writes by walking the pattern. The
 * format function splits its string into specifiers and passes real numbers to floatToStrF. The
 * try readers report failure as false, and their strTo counterparts raise EConvertError.
 */
#include "FormatRoutines.h"

#include "MachineNumbers.h"
#include "TGException.h"
#include "UserDateText.h"

#include <QDate>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace kvorix::script {

namespace {

constexpr int kMaxDigits = 18;

// A number as its decimal digits: value = 0.d1d2d3... * 10^exp. No digits means zero.
struct Decimal {
    bool negative = false;
    // 123.45 is digits 12345 with exp 3, and 0.00123 is digits 123 with exp -2. For a value of one
    // or more, exp is the count of whole digits.
    int exp = 0;
    std::string digits;
    // The shortest digits that read back as the same double (same exp), or none.
    std::string written;
    // A value rounded away keeps its negative flag, so whoever writes a sign has to test this too.
    bool isZero() const { return digits.empty(); }
};

void stripTrailingZeros(Decimal &d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exp = 0;
}

// The value's 18 significant digits, correctly rounded, and beside them its
// shortest decimal form that reads back as the same double: the number as it
// was written (1.005, where the double lies at 1.00499999999999989...).
Decimal toDecimal(double v)
{
    Decimal d;
    // Infinities and NaN come out as zero here, so callers sort them out beforehand.
    if (v == 0 || !std::isfinite(v))
        return d;
    d.negative = v < 0;
    const std::string text = machineExponentText(std::fabs(v), kMaxDigits - 1);
    // "d.ddddddddddddddddde+XX"
    d.digits.push_back(text[0]);
    const char *p = text.c_str() + 2;
    while (*p && *p != 'e')
        d.digits.push_back(*p++);
    // The text has one digit before the point and a Decimal none, hence one more: 1.234e+02
    // becomes 0.1234 * 10^3.
    d.exp = std::atoi(p + 1) + 1;
    stripTrailingZeros(d);
    char shortest[64];
    const auto end = std::to_chars(shortest, shortest + sizeof shortest - 1, std::fabs(v),
                                   std::chars_format::scientific).ptr;
    *end = 0;
    // "d.ddde+XX" or "de+XX"
    for (p = shortest; *p && *p != 'e'; ++p)
        if (*p != '.')
            d.written.push_back(*p);
    while (!d.written.empty() && d.written.back() == '0')
        d.written.pop_back();
    // 1e23 is such a case: its 18 digits begin 9.99 with e+22, while its shortest form is 1e+23.
    // Both digit strings share one exp, so the written one has to go.
    if (std::atoi(p + 1) + 1 != d.exp)
        d.written.clear(); // a carry into another place: the exact digits alone
    return d;
}

// Keeps `keep` significant digits, the rest rounded half away from zero.
void roundTo(Decimal &d, int keep)
{
    // Digits cut from the number as written are cut from it, not from the
    // binary value beside it: 2.675 to two places is 2.68. Where every
    // written digit stays, the exact digits go on (99999999999999984).
    if (!d.written.empty() && keep < int(d.written.size()))
        d.digits = d.written;
    // Whichever digits were chosen, written no longer matches after this, and a second rounding
    // must go on from digits alone.
    d.written.clear();
    if (int(d.digits.size()) <= keep)
        return;
    // Even the first digit lies below the place that decides the rounding: 0.0004 to two places
    // has exp -3 and keep -1, so nothing is left.
    if (keep < 0) {
        d.digits.clear();
        d.exp = 0;
        return;
    }
    // 1.005 kept to three digits looks at the fourth, 5, and becomes 1.01. With keep 0 the first
    // digit decides: 0.006 to two places has exp -2 and keep 0, and the 6 rounds it up to 0.01.
    const bool up = d.digits[size_t(keep)] >= '5';
    d.digits.resize(size_t(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[size_t(i)] == '9') {
            d.digits[size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[size_t(i)];
        } else {
            // All kept digits were nines, so the carry needs a new place in front: 9.99 to two
            // digits goes from 00 to 10 with exp 2, which is 10. With keep 0 the single 1 stays.
            d.digits.insert(d.digits.begin(), '1');
            d.digits.resize(size_t(std::max(keep, 1)));
            ++d.exp;
        }
    }
    stripTrailingZeros(d);
}

QString nonFinite(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// The digits of the whole part, "" for a value below one.
std::string intPart(const Decimal &d)
{
    if (d.exp <= 0)
        return {};
    std::string s = d.digits.substr(0, size_t(std::min<int>(d.exp, int(d.digits.size()))));
    // Digits lost their trailing zeros, so whole places beyond them are filled again: digits 12
    // with exp 4 give 1200.
    s.append(size_t(d.exp) - s.size(), '0');
    return s;
}

// The digits after the point, exactly `count` of them (zeros appended).
std::string fracPart(const Decimal &d, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i) {
        // Negative while the zeros after the point last: 0.05 has exp -1, so the first decimal is
        // index -1, a zero, and the second is index 0, the 5. Nothing is rounded here; digits past
        // count are dropped, so round first.
        const int at = d.exp + i; // index into digits of the i-th decimal
        s.push_back(at >= 0 && at < int(d.digits.size()) ? d.digits[size_t(at)] : '0');
    }
    return s;
}

QString withThousands(const std::string &digits, QChar sep)
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        out += QChar(digits[size_t(i)]);
        // Counting the digits still to come groups from the right: 1234567 gets separators after
        // the 1 and the 4. A null separator leaves the digits ungrouped.
        const int rest = n - 1 - i;
        if (!sep.isNull() && rest > 0 && rest % 3 == 0)
            out += sep;
    }
    return out;
}

QString exponentText(int exp, int minDigits, bool plusSign)
{
    // The width counts digits without the sign: -5 with two digits gives -05. plusSign matters
    // only for exponents from zero up.
    QString s = QString::number(std::abs(exp)).rightJustified(minDigits, u'0');
    if (exp < 0)
        return u'-' + s;
    return plusSign ? u'+' + s : s;
}

QString generalText(Decimal d, int precision, int digits, const TScriptFormatSettings &fs)
{
    roundTo(d, precision);
    if (d.isZero())
        return QStringLiteral("0");
    QString out = d.negative ? QStringLiteral("-") : QString();
    // Exponent form is for whole parts longer than the precision and for values under 0.00001:
    // 0.00001 has exp -4 and stays plain, 0.000001 has exp -5 and becomes 1E-6.
    if (d.exp > precision || d.exp < -4) {
        out += QChar(d.digits[0]);
        if (d.digits.size() > 1) {
            out += fs.decimalSeparator;
            out += QString::fromLatin1(d.digits.substr(1).c_str());
        }
        out += u'E';
        out += exponentText(d.exp - 1, digits, false);
        return out;
    }
    if (d.exp <= 0) {
        out += u'0';
        out += fs.decimalSeparator;
        out += QString(-d.exp, u'0');
        out += QString::fromLatin1(d.digits.c_str());
        return out;
    }
    out += QString::fromLatin1(intPart(d).c_str());
    if (int(d.digits.size()) > d.exp) {
        out += fs.decimalSeparator;
        out += QString::fromLatin1(d.digits.substr(size_t(d.exp)).c_str());
    }
    return out;
}

QString exponentFormText(Decimal d, int precision, int digits, const TScriptFormatSettings &fs)
{
    roundTo(d, precision);
    QString out = d.negative && !d.isZero() ? QStringLiteral("-") : QString();
    // The mantissa keeps its full precision, zeros included: 1234.5 with precision 6 and three
    // exponent digits is 1.23450E+003. Zero gets a mantissa of zeros; precision must be at least 1
    // for mant to have a first digit, which floatToStrF sees to.
    const std::string mant = d.isZero() ? std::string(size_t(precision), '0') : d.digits;
    out += QChar(mant[0]);
    if (precision > 1) {
        out += fs.decimalSeparator;
        std::string rest = mant.substr(1);
        rest.resize(size_t(precision - 1), '0');
        out += QString::fromLatin1(rest.c_str());
    }
    out += u'E';
    out += exponentText(d.isZero() ? 0 : d.exp - 1, digits, true);
    return out;
}

// The fixed form (with thousands when asked) of the rounded absolute value.
QString fixedDigits(const Decimal &d, int decimals, bool thousands, const TScriptFormatSettings &fs)
{
    std::string whole = intPart(d);
    if (whole.empty())
        whole.push_back('0');
    QString out = thousands ? withThousands(whole, fs.thousandSeparator) : QString::fromLatin1(whole.c_str());
    if (decimals > 0) {
        out += fs.decimalSeparator;
        out += QString::fromLatin1(fracPart(d, decimals).c_str());
    }
    return out;
}

QString currencyText(const QString &number, bool negative, const TScriptFormatSettings &fs)
{
    const QString &c = fs.currencyString;
    // number comes without a sign, which the negative patterns place themselves: with number 5.00
    // and currency Kč, currencyFormat 3 gives 5.00 Kč and negCurrFormat 8 gives -5.00 Kč. Pattern
    // 0 and values outside the list share the default branch.
    if (!negative) {
        switch (fs.currencyFormat) {
        case 1: return number + c;
        case 2: return c + u' ' + number;
        case 3: return number + u' ' + c;
        default: return c + number;
        }
    }
    switch (fs.negCurrFormat) {
    case 1: return u'-' + c + number;
    case 2: return c + u'-' + number;
    case 3: return c + number + u'-';
    case 4: return u'(' + number + c + u')';
    case 5: return u'-' + number + c;
    case 6: return number + u'-' + c;
    case 7: return number + c + u'-';
    case 8: return u'-' + number + u' ' + c;
    case 9: return u'-' + c + u' ' + number;
    case 10: return number + u' ' + c + u'-';
    case 11: return c + u' ' + number + u'-';
    case 12: return c + u' ' + u'-' + number;
    case 13: return number + u'-' + u' ' + c;
    case 14: return u'(' + c + u' ' + number + u')';
    case 15: return u'(' + number + u' ' + c + u')';
    default: return u'(' + c + number + u')';
    }
}

} // namespace

QString floatToStrF(double value, FloatFormat format, int precision, int digits, const TScriptFormatSettings &fs)
{
    if (!std::isfinite(value))
        return nonFinite(value);
    precision = std::clamp(precision, 1, kMaxDigits);
    digits = std::clamp(digits, 0, 18);
    Decimal d = toDecimal(value);
    switch (format) {
    case FloatFormat::General:
        return generalText(d, precision, digits, fs);
    case FloatFormat::Exponent:
        return exponentFormText(d, precision, std::min(digits, 4), fs);
    case FloatFormat::Fixed:
    case FloatFormat::Number:
    case FloatFormat::Currency: {
        // The whole part has more digits than the precision allows, so the fixed forms give way to
        // the general one, without thousands or currency: 1234.5 at precision 3 is 1.23E3.
        if (d.exp > precision)
            return generalText(d, precision, 0, fs);
        // Whole digits plus decimals, but never more than the precision: 1234.567 with two
        // decimals keeps 4 + 2 digits and becomes 1234.57. fixedDigits fills places past the
        // precision with zeros.
        roundTo(d, std::min(precision, d.exp + digits));
        // A negative value rounded to zero loses its sign: -0.001 with two decimals is 0.00, not
        // -0.00.
        const bool negative = d.negative && !d.isZero();
        const QString number = fixedDigits(d, digits, format != FloatFormat::Fixed, fs);
        if (format == FloatFormat::Currency)
            return currencyText(number, negative, fs);
        return negative ? u'-' + number : number;
    }
    }
    return {};
}

QString floatToStr(double value, const TScriptFormatSettings &fs)
{
    // Fifteen digits hide binary noise: 0.1 + 0.2 comes out as 0.3.
    return floatToStrF(value, FloatFormat::General, 15, 0, fs);
}

QString currToStr(qint64 scaled, const TScriptFormatSettings &fs)
{
    const bool negative = scaled < 0;
    // Negated as unsigned, because the lowest qint64 has no positive counterpart.
    const quint64 magnitude = negative ? quint64(0) - quint64(scaled) : quint64(scaled);
    QString out = negative ? QStringLiteral("-") : QString();
    out += QString::number(magnitude / 10000);
    // scaled counts ten-thousandths. The padding keeps inner zeros: 10050 has remainder 50, which
    // becomes 0050 and then 005, giving 1.005.
    QString frac = QString::number(magnitude % 10000).rightJustified(4, u'0');
    while (frac.endsWith(u'0'))
        frac.chop(1);
    if (!frac.isEmpty())
        out += fs.decimalSeparator + frac;
    return out;
}

// ---- FormatFloat --------------------------------------------------------------

namespace {

QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        // Quoted text is copied with its quotes, as readPicture and applyPicture parse them again;
        // a semicolon inside does not split. The list ends up with at least one section, even an
        // empty one, which formatFloat relies on.
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

// What a section asks for, counted before any digit is placed. #,##0.0# has intPlaces 4,
// firstIntZero 3, fracPlaces 2, fracZeros 1 and thousands set.
struct Picture {
    int intPlaces = 0;      // '0' and '#' before the point
    int firstIntZero = -1;  // index among them of the first '0'
    int fracPlaces = 0;     // '0' and '#' after the point
    int fracZeros = 0;      // places after the point up to the last '0'
    bool thousands = false;
    bool scientific = false;
    bool expPlus = false;
    int expDigits = 0;
};

Picture readPicture(const QString &section)
{
    Picture p;
    bool afterPoint = false;
    QChar quote;
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (p.scientific) {
            // After the exponent mark only quotes are still followed; the zeros of the exponent
            // itself must not count as decimal places.
            continue;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                ++p.fracPlaces;
                if (c == u'0')
                    p.fracZeros = p.fracPlaces;
            } else {
                if (c == u'0' && p.firstIntZero < 0)
                    p.firstIntZero = p.intPlaces;
                ++p.intPlaces;
            }
        } else if (c == u'.') {
            afterPoint = true;
        } else if (c == u',') {
            p.thousands = true;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            p.scientific = true;
            p.expPlus = section.at(i + 1) == u'+';
            int j = i + 2;
            while (j < section.size() && section.at(j) == u'0') {
                ++p.expDigits;
                ++j;
            }
        }
    }
    return p;
}

QString applyPicture(const QString &section, const Picture &p, Decimal d, const TScriptFormatSettings &fs,
                     bool withSign)
{
    std::string whole, frac;
    int exponent = 0;
    if (p.scientific) {
        const int lead = std::max(p.intPlaces, 1);
        roundTo(d, lead + p.fracPlaces);
        if (!d.isZero()) {
            // Taken after rounding, as a carry moves it. 12345 in 0.00E+00 rounds to 123 with exp
            // 5, so exponent is 4 and the text 1.23E+04; 9.999 rounds to 1 with exp 2 and gives
            // 1.00E+01.
            exponent = d.exp - lead;
            d.exp = lead;
        }
    } else {
        roundTo(d, d.exp + p.fracPlaces);
    }
    whole = intPart(d);
    frac = fracPart(d, p.fracPlaces);
    // Drops zeros only in the # places after the last 0: 1.5 in 0.0## shows 1.5, and 1 shows 1.0.
    while (int(frac.size()) > p.fracZeros && !frac.empty() && frac.back() == '0')
        frac.pop_back();
    // From the first 0 on, each whole place must show a digit: #00 has a minimum of 2, so 5 is
    // written 05.
    const int minInt = p.firstIntZero < 0 ? 0 : p.intPlaces - p.firstIntZero;
    if (int(whole.size()) < minInt)
        whole.insert(0, size_t(minInt) - whole.size(), '0');

    QString out;
    if (withSign && d.negative && !d.isZero())
        out += u'-';
    const int n = int(whole.size());
    int intIndex = 0, fracIndex = 0;
    bool afterPoint = false;
    bool digitWritten = false;
    QChar quote;
    // A character standing among the places of the whole part ("# ##0") groups
    // the digits: before the first digit it has nothing to group and is left
    // out, so -50 is "-50,00", never "- 50,00".
    auto groupsNothing = [&] { return !afterPoint && intIndex > 0 && intIndex < p.intPlaces && !digitWritten; };
    auto emitWholeDigit = [&](int i) {
        digitWritten = true;
        out += QChar(whole[size_t(i)]);
        const int rest = n - 1 - i;
        if (p.thousands && !fs.thousandSeparator.isNull() && rest > 0 && rest % 3 == 0)
            out += fs.thousandSeparator;
    };
    for (int i = 0; i < section.size(); ++i) {
        const QChar c = section.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else if (!groupsNothing())
                out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                if (fracIndex < int(frac.size()))
                    out += QChar(frac[size_t(fracIndex)]);
                ++fracIndex;
            } else {
                // Digits beyond the places of the picture go out together at the first place, so
                // none is lost: 12345 in the picture 0 writes 1234 here and the 5 below.
                if (intIndex == 0)
                    for (int k = 0; k < n - p.intPlaces; ++k)
                        emitWholeDigit(k);
                const int at = n - p.intPlaces + intIndex;
                if (at >= 0)
                    emitWholeDigit(at);
                ++intIndex;
            }
        } else if (c == u'.') {
            // Left out when no decimals remain, so 5 in 0.## is 5 without a trailing separator.
            if (!afterPoint && !frac.empty())
                out += fs.decimalSeparator;
            afterPoint = true;
        } else if (c == u',') {
            // thousands: placed with the digits
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size()
                   && (section.at(i + 1) == u'+' || section.at(i + 1) == u'-')) {
            out += c;
            out += exponentText(exponent, p.expDigits, p.expPlus);
            // Passes the sign and the zeros; the loop itself steps over the E.
            i += 1 + p.expDigits;
        } else if (!groupsNothing()) {
            out += c;
        }
    }
    // A picture without whole places still shows the whole digits of a value of one or more.
    if (p.intPlaces == 0 && n > 0 && !p.scientific) {
        QString digits;
        for (int k = 0; k < n; ++k)
            digits += QChar(whole[size_t(k)]);
        // The digits go behind a minus already written: -12.5 in .00 is -.50 so far and becomes
        // -12.50.
        const int at = withSign && d.negative && !d.isZero() ? 1 : 0;
        out.insert(at, digits);
    }
    return out;
}

} // namespace

QString formatFloat(const QString &format, double value, const TScriptFormatSettings &fs)
{
    if (format.isEmpty() || !std::isfinite(value))
        return floatToStrF(value, FloatFormat::General, 15, 0, fs);
    const QStringList sections = splitSections(format);
    const Decimal d = toDecimal(value);

    // The value as the first section rounds it decides between the sections.
    const Picture first = readPicture(sections.at(0));
    // A number of more than 18 whole digits is written in the exponent form of
    // FloatToStr whatever the format, as the platform does.
    if (!first.scientific && !d.isZero() && d.exp >= 18)
        return floatToStrF(value, FloatFormat::General, 15, 0, fs);
    // The copy rounded by the first section only picks the section; d stays unrounded, because the
    // picked section rounds by its own places.
    Decimal rounded = d;
    if (first.scientific)
        roundTo(rounded, std::max(first.intPlaces, 1) + first.fracPlaces);
    else
        roundTo(rounded, rounded.exp + first.fracPlaces);
    int section = 0;
    // -0.4 rounds to zero in 0;(0);- and so takes the third section, giving a dash; without a
    // third section it counts as negative. An absent or empty section falls back to the first.
    if (rounded.isZero() && sections.size() > 2 && !sections.at(2).isEmpty())
        section = 2;
    else if (d.negative && sections.size() > 1 && !sections.at(1).isEmpty())
        section = 1;
    if (section == 0)
        return applyPicture(sections.at(0), first, d, fs, true);
    // The second and third sections bring their own sign marks, so the value goes in without one:
    // -5 in 0;(0) is (5).
    Decimal magnitude = d;
    magnitude.negative = false;
    return applyPicture(sections.at(section), readPicture(sections.at(section)), magnitude, fs, false);
}

// ---- FormatDateTime -------------------------------------------------------------

void raiseInvalidDateValue(TDateTime value)
{
    // decode relies on this never returning: it goes on to use the values it has just checked.
    throw EConvertError(QStringLiteral("Invalid date and time value: %1").arg(value, 0, 'g', 15));
}

namespace {

struct DateParts {
    int year = 0, month = 0, day = 0, dow = 1; // dow: 1 Sunday .. 7 Saturday
    int hour = 0, minute = 0, second = 0, msec = 0;
    bool timeIsZero = true;
};

DateParts decode(TDateTime value)
{
    DateParts p;
    kvorix::datetime::Split s;
    if (!kvorix::datetime::split(value, s))
        raiseInvalidDateValue(value);
    // The days of a TDateTime are shifted to Julian days; scanDate subtracts the same number, so a
    // date read from text is written back as the same day.
    const QDate date = QDate::fromJulianDay(s.days + 2415019);
    // A day outside the years 1 to 9999 has no text: an error, never "0000-00-00".
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        raiseInvalidDateValue(value);
    p.year = date.year();
    p.month = date.month();
    p.day = date.day();
    // Qt counts Monday as 1 and Sunday as 7; the remainder turns Sunday into 1, Monday into 2 and
    // Saturday into 7.
    p.dow = date.dayOfWeek() % 7 + 1;
    p.hour = int(s.msOfDay / 3600000);
    p.minute = int(s.msOfDay / 60000 % 60);
    p.second = int(s.msOfDay / 1000 % 60);
    p.msec = int(s.msOfDay % 1000);
    p.timeIsZero = s.msOfDay == 0;
    return p;
}

// Whether a date format shows the day of the month ("d" or "dd" outside
// quotes): its month name is then the one that goes with a day ("1. ledna"),
// else the one that stands alone ("leden 2024").
bool showsDayOfMonth(const QString &format)
{
    const int n = int(format.size());
    for (int i = 0; i < n;) {
        const QChar c = format.at(i);
        if (c == u'\'' || c == u'"') {
            const int end = format.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c.toLower() != u'd') {
            ++i;
            continue;
        }
        int k = 0;
        while (i + k < n && format.at(i + k).toLower() == u'd')
            ++k;
        // Longer runs of d are day names or whole date patterns, not a day number: dddd mmmm still
        // takes the month name that stands alone.
        if (k <= 2)
            return true;
        i += k;
    }
    return false;
}

void formatInto(QString &out, const QString &format, const DateParts &p, const TScriptFormatSettings &fs,
                int nesting)
{
    // "am/pm" anywhere makes the hours 12-hour ones.
    const QString lower = format.toLower();
    // Found for this pattern only; a nested time pattern decides for itself.
    const bool twelve = lower.contains(u"am/pm") || lower.contains(u"a/p") || lower.contains(u"ampm");
    // An m after the hours means minutes. Separators, literals and am/pm marks leave the flag set,
    // so hh:mm is a time; the other field letters clear it.
    bool lastWasHour = false;
    const int n = int(format.size());
    int i = 0;
    // Measures the run of one letter at i, in either case, without moving; each branch advances i
    // itself.
    auto count = [&](QChar ch) {
        int k = 0;
        while (i + k < n && format.at(i + k).toLower() == ch)
            ++k;
        return k;
    };
    while (i < n) {
        const QChar c = format.at(i);
        const QChar lc = c.toLower();
        if (c == u'\'' || c == u'"') {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (lc == u'a') {
            if (lower.mid(i, 5) == u"am/pm") {
                // The text is cut from the pattern, so its case survives: from noon on AM/PM gives
                // PM and am/pm gives pm.
                out += p.hour < 12 ? format.mid(i, 2) : format.mid(i + 3, 2);
                i += 5;
                continue;
            }
            if (lower.mid(i, 3) == u"a/p") {
                out += p.hour < 12 ? format.at(i) : format.at(i + 2);
                i += 3;
                continue;
            }
            if (lower.mid(i, 4) == u"ampm") {
                out += p.hour < 12 ? fs.timeAMString : fs.timePMString;
                i += 4;
                continue;
            }
        }
        switch (lc.unicode()) {
        case u'c': {
            const int k = count(u'c');
            i += k;
            // The patterns in the settings may themselves hold c, t or ddddd; two levels of
            // nesting are the limit, beyond which nothing is written, so a pattern naming itself
            // cannot recurse without end.
            if (nesting < 2) {
                formatInto(out, fs.shortDateFormat, p, fs, nesting + 1);
                if (!p.timeIsZero) {
                    out += u' ';
                    formatInto(out, fs.longTimeFormat, p, fs, nesting + 1);
                }
            }
            lastWasHour = false;
            continue;
        }
        case u'd': {
            // One or two letters give the number, three or four the day's name, five the short
            // date pattern and more the long one. A name missing from the list comes out empty.
            const int k = count(u'd');
            i += k;
            if (k == 1)
                out += QString::number(p.day);
            else if (k == 2)
                out += QString::number(p.day).rightJustified(2, u'0');
            else if (k == 3)
                out += fs.shortDayNames.value(p.dow - 1);
            else if (k == 4)
                out += fs.longDayNames.value(p.dow - 1);
            else if (k == 5 && nesting < 2)
                formatInto(out, fs.shortDateFormat, p, fs, nesting + 1);
            else if (nesting < 2)
                formatInto(out, fs.longDateFormat, p, fs, nesting + 1);
            lastWasHour = false;
            continue;
        }
        case u'm': {
            const int k = count(u'm');
            i += k;
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(p.minute) : QString::number(p.minute).rightJustified(2, u'0');
            } else if (k == 1) {
                out += QString::number(p.month);
            } else if (k == 2) {
                out += QString::number(p.month).rightJustified(2, u'0');
            } else if (k == 3) {
                out += fs.shortMonthNames.value(p.month - 1);
            } else {
                out += (showsDayOfMonth(format) ? fs.longMonthNames : fs.standAloneMonthNames).value(p.month - 1);
            }
            lastWasHour = false;
            continue;
        }
        case u'y': {
            const int k = count(u'y');
            i += k;
            if (k <= 2)
                out += QString::number(p.year % 100).rightJustified(2, u'0');
            else
                out += QString::number(p.year).rightJustified(4, u'0');
            lastWasHour = false;
            continue;
        }
        case u'h': {
            const int k = count(u'h');
            i += k;
            int h = p.hour;
            if (twelve) {
                // Midnight and noon both leave 0 and are written 12; 13 becomes 1.
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += k == 1 ? QString::number(h) : QString::number(h).rightJustified(2, u'0');
            lastWasHour = true;
            continue;
        }
        case u'n': {
            const int k = count(u'n');
            i += k;
            out += k == 1 ? QString::number(p.minute) : QString::number(p.minute).rightJustified(2, u'0');
            lastWasHour = false;
            continue;
        }
        case u's': {
            const int k = count(u's');
            i += k;
            out += k == 1 ? QString::number(p.second) : QString::number(p.second).rightJustified(2, u'0');
            lastWasHour = false;
            continue;
        }
        case u'z': {
            const int k = count(u'z');
            i += k;
            // Padding starts with the third letter: 5 ms is 5 for z and zz, 005 for zzz.
            out += k < 3 ? QString::number(p.msec) : QString::number(p.msec).rightJustified(3, u'0');
            lastWasHour = false;
            continue;
        }
        case u't': {
            const int k = count(u't');
            i += k;
            if (nesting < 2)
                formatInto(out, k == 1 ? fs.shortTimeFormat : fs.longTimeFormat, p, fs, nesting + 1);
            lastWasHour = false;
            continue;
        }
        case u'/':
            out += fs.dateSeparator;
            ++i;
            continue;
        case u':':
            out += fs.timeSeparator;
            ++i;
            continue;
        default:
            out += c;
            ++i;
            continue;
        }
    }
}

} // namespace

QString formatDateTime(const QString &format, TDateTime value, const TScriptFormatSettings &fs)
{
    QString out;
    // An empty pattern means date and time as c writes them. decode raises for values that have no
    // date.
    formatInto(out, format.isEmpty() ? QStringLiteral("c") : format, decode(value), fs, 0);
    return out;
}

QString dateToStr(TDateTime value, const TScriptFormatSettings &fs)
{
    return formatDateTime(fs.shortDateFormat, value, fs);
}

QString timeToStr(TDateTime value, const TScriptFormatSettings &fs)
{
    return formatDateTime(fs.longTimeFormat, value, fs);
}

QString dateTimeToStr(TDateTime value, const TScriptFormatSettings &fs)
{
    return formatDateTime(QStringLiteral("c"), value, fs);
}

// ---- Format ---------------------------------------------------------------------

namespace {

[[noreturn]] void invalidFormat(const QString &format)
{
    throw EConvertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// The widest field and the most decimals a format may ask for.
constexpr qint64 kMaxFormatWidth = 1 << 20;

[[noreturn]] void formatTooWide(const QString &format)
{
    throw EConvertError(QStringLiteral("Format '%1': width or precision above %2").arg(format).arg(kMaxFormatWidth));
}

} // namespace

QString format(const QString &fmt, const std::vector<TScriptValue> &args, const TScriptFormatSettings &fs)
{
    QString out;
    // Index of the argument the next specifier takes; a * uses one up as well, and an explicit
    // index resets it.
    size_t next = 0;
    const int n = int(fmt.size());
    int i = 0;
    while (i < n) {
        const QChar c = fmt.at(i);
        if (c != u'%') {
            out += c;
            ++i;
            continue;
        }
        ++i;
        if (i < n && fmt.at(i) == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        // Reads a literal number or, for *, an Integer argument. Returns false when neither is
        // there, with value set to 0. A negative number can come only from *, and then acts as no
        // width or no precision.
        auto readNumber = [&](int &value) -> bool {
            if (i < n && fmt.at(i) == u'*') {
                ++i;
                if (next >= args.size())
                    throw EConvertError(QStringLiteral("No argument for format '%1'").arg(fmt));
                const TScriptValue &a = args[next++];
                if (a.type() != TScriptValueType::Integer)
                    invalidFormat(fmt);
                if (a.rawInt() > kMaxFormatWidth)
                    formatTooWide(fmt);
                value = int(std::max<qint64>(a.rawInt(), std::numeric_limits<int>::min()));
                return true;
            }
            bool any = false;
            qint64 digits = 0;
            while (i < n && fmt.at(i).isDigit() && fmt.at(i).unicode() < 128) {
                // Held just above the limit, so a long run of digits cannot overflow and is still
                // refused below.
                digits = std::min(digits * 10 + (fmt.at(i).unicode() - u'0'), kMaxFormatWidth + 1);
                ++i;
                any = true;
            }
            if (digits > kMaxFormatWidth)
                formatTooWide(fmt);
            value = int(digits);
            return any;
        };
        int number = 0;
        bool left = false;
        int width = -1, precision = -1;
        const int specStart = i - 1;
        // index ":" or width
        if (readNumber(number)) {
            if (i < n && fmt.at(i) == u':') {
                // The first number turned out to be an index: %1:s takes the second argument, and
                // specifiers after it go on from the third. An index out of range is caught where
                // the argument is fetched.
                next = size_t(number);
                ++i;
            } else {
                width = number;
            }
        } else if (i < n && fmt.at(i) == u':') {
            next = 0;
            ++i;
        }
        if (width < 0) {
            if (i < n && fmt.at(i) == u'-') {
                left = true;
                ++i;
            }
            if (readNumber(number))
                width = number;
        }
        if (i < n && fmt.at(i) == u'.') {
            ++i;
            if (!readNumber(precision))
                precision = 0;
        }
        if (i >= n)
            invalidFormat(fmt.mid(specStart));
        const QChar type = fmt.at(i).toLower();
        ++i;
        const QString specifier = fmt.mid(specStart, i - specStart);
        if (next >= args.size())
            throw EConvertError(QStringLiteral("No argument for format '%1'").arg(specifier));
        const TScriptValue &a = args[next++];
        QString text;
        const bool isInt = a.type() == TScriptValueType::Integer;
        const bool isReal = a.type() == TScriptValueType::Float || a.type() == TScriptValueType::DateTime
            || a.type() == TScriptValueType::Currency;
        // Currency keeps its value as a whole number of ten-thousandths in rawInt; the other two
        // kinds are read as doubles.
        auto realValue = [&]() {
            return a.type() == TScriptValueType::Currency ? currencyToDouble(a.rawInt()) : a.rawDouble();
        };
        switch (type.unicode()) {
        case u'd':
        case u'u': {
            // Nothing is converted between kinds: an Integer in %f raises just as a real number in
            // %d does.
            if (!isInt)
                invalidFormat(specifier);
            qint64 v = a.rawInt();
            // Unsigned output takes the low 32 bits of a negative value: -1 is 4294967295.
            if (type == u'u' && v < 0)
                v = qint64(quint32(v));
            const bool negative = v < 0;
            QString digits = negative ? QString::number(quint64(0) - quint64(v)) : QString::number(v);
            // Zeros go in before the sign is added, so -42 with precision 5 is -00042.
            if (precision > int(digits.size()))
                digits = digits.rightJustified(precision, u'0');
            text = negative ? u'-' + digits : digits;
            break;
        }
        case u'x': {
            if (!isInt)
                invalidFormat(specifier);
            qint64 v = a.rawInt();
            // Values that fit 32 bits are shown as 32 bits, so -1 is FFFFFFFF; wider ones use all
            // 64.
            const quint64 bits = (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<quint32>::max())
                ? quint64(quint32(v))
                : quint64(v);
            text = QString::number(bits, 16).toUpper();
            if (precision > int(text.size()))
                text = text.rightJustified(precision, u'0');
            break;
        }
        case u'e':
            if (!isReal)
                invalidFormat(specifier);
            text = floatToStrF(realValue(), FloatFormat::Exponent, precision < 0 ? 15 : precision, 3, fs);
            break;
        case u'f':
            if (!isReal)
                invalidFormat(specifier);
            // The precision of the specifier is the number of decimals here, two by default; the
            // significant digits are limited to kMaxDigits.
            text = floatToStrF(realValue(), FloatFormat::Fixed, kMaxDigits, precision < 0 ? 2 : precision, fs);
            break;
        case u'g':
            if (!isReal)
                invalidFormat(specifier);
            text = floatToStrF(realValue(), FloatFormat::General, precision < 0 ? 15 : precision, 0, fs);
            break;
        case u'n':
            if (!isReal)
                invalidFormat(specifier);
            text = floatToStrF(realValue(), FloatFormat::Number, kMaxDigits, precision < 0 ? 2 : precision, fs);
            break;
        case u'm':
            if (!isReal)
                invalidFormat(specifier);
            text = floatToStrF(realValue(), FloatFormat::Currency, kMaxDigits,
                               precision < 0 ? fs.currencyDecimals : precision, fs);
            break;
        case u's':
            if (a.type() != TScriptValueType::String)
                invalidFormat(specifier);
            text = a.rawString();
            if (precision >= 0 && precision < int(text.size()))
                text.truncate(precision);
            break;
        default:
            invalidFormat(specifier);
        }
        if (width > int(text.size()))
            text = left ? text.leftJustified(width, u' ') : text.rightJustified(width, u' ');
        out += text;
    }
    return out;
}

// ---- readers ----------------------------------------------------------------------

bool tryStrToInt64(const QString &text, qint64 &value)
{
    int i = 0;
    const int n = int(text.size());
    // Leading spaces are allowed, trailing ones fail in the digit loop. value is written only on
    // success.
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < n && text.at(i) == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        base = 16;
        i += 2;
    }
    // Covers empty text, a lone sign and a prefix without digits.
    if (i >= n)
        return false;
    quint64 v = 0;
    const quint64 limit = negative ? quint64(std::numeric_limits<qint64>::max()) + 1
                                   : quint64(std::numeric_limits<qint64>::max());
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c.unicode() - u'A' + 10;
        else
            return false;
        // Tests v * base + digit against the limit before computing it, so the multiplication
        // cannot wrap.
        if (v > (limit - quint64(digit)) / quint64(base)) {
            // Hexadecimal may fill all 64 bits, as in the compiled language.
            if (base != 16 || v > (std::numeric_limits<quint64>::max() - quint64(digit)) / 16)
                return false;
        }
        v = v * quint64(base) + quint64(digit);
    }
    // Hexadecimal with the top bit set turns negative here: $FFFFFFFFFFFFFFFF is -1.
    value = negative ? qint64(quint64(0) - v) : qint64(v);
    return true;
}

qint64 strToInt64(const QString &text)
{
    qint64 v = 0;
    if (!tryStrToInt64(text, v))
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return v;
}

int strToInt(const QString &text)
{
    qint64 v = 0;
    // A number outside 32 bits gets the same error as text that is no number.
    if (!tryStrToInt64(text, v) || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return int(v);
}

bool tryStrToFloat(const QString &text, double &value, const TScriptFormatSettings &fs)
{
    const QString t = text.trimmed();
    // The text rewritten for readMachineNumber: ASCII digits, with a point in place of the
    // separator from the settings.
    std::string plain;
    int i = 0;
    const int n = int(t.size());
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        plain.push_back(char(t.at(i++).unicode()));
    int digits = 0;
    // isDigit also accepts digits of other scripts, which would not survive the cast to char;
    // hence the test below 128.
    while (i < n && t.at(i).unicode() < 128 && t.at(i).isDigit()) {
        plain.push_back(char(t.at(i++).unicode()));
        ++digits;
    }
    if (i < n && t.at(i) == fs.decimalSeparator) {
        plain.push_back('.');
        ++i;
        while (i < n && t.at(i).unicode() < 128 && t.at(i).isDigit()) {
            plain.push_back(char(t.at(i++).unicode()));
            ++digits;
        }
    }
    // One digit on either side of the separator is enough, so with a comma both ,5 and 5, pass
    // this test; a lone sign or separator does not.
    if (digits == 0)
        return false;
    if (i < n && (t.at(i) == u'e' || t.at(i) == u'E')) {
        plain.push_back('e');
        ++i;
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
            plain.push_back(char(t.at(i++).unicode()));
        int expDigits = 0;
        while (i < n && t.at(i).unicode() < 128 && t.at(i).isDigit()) {
            plain.push_back(char(t.at(i++).unicode()));
            ++expDigits;
        }
        if (expDigits == 0)
            return false;
    }
    // Thousand separators and units are not skipped; whatever is left over makes the text invalid.
    if (i != n)
        return false;
    return readMachineNumber(plain, value);
}

double strToFloat(const QString &text, const TScriptFormatSettings &fs)
{
    double v = 0;
    if (!tryStrToFloat(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return v;
}

qint64 currencyFromDouble(double value)
{
    const double scaled = std::round(value * 10000.0);
    // Written as a negated comparison so that NaN fails too. The bound is 2^63, the first value
    // qint64 cannot hold.
    if (!(std::fabs(scaled) < 9.2233720368547758e18))
        throw EConvertError(QStringLiteral("Floating point overflow"));
    return qint64(scaled);
}

double currencyToDouble(qint64 scaled)
{
    return double(scaled) / 10000.0;
}

bool tryStrToCurr(const QString &text, qint64 &scaled, const TScriptFormatSettings &fs)
{
    double v = 0;
    // The bound times 10000 is 9.2e18, under the limit of currencyFromDouble, so that call cannot
    // raise from here.
    if (!tryStrToFloat(text, v, fs) || !(std::fabs(v) < 9.2e14))
        return false;
    scaled = currencyFromDouble(v);
    return true;
}

// ---- dates ----------------------------------------------------------------------

namespace {

// The order of day, month and year in the short date format: "DMY", "MDY" or "YMD".
QString dateOrder(const QString &shortDateFormat)
{
    QString order;
    for (const QChar c : shortDateFormat) {
        const QChar u = c.toUpper();
        // The first appearance of each letter sets the order: yyyy-mm-dd gives YMD. A pattern
        // lacking one of them falls back to DMY, so scanDate can index three letters.
        if ((u == u'D' || u == u'M' || u == u'Y') && !order.contains(u))
            order += u;
    }
    return order.size() == 3 ? order : QStringLiteral("DMY");
}

bool readNumber(const QString &t, int &i, int &value, int &digits)
{
    value = 0;
    digits = 0;
    while (i < t.size() && t.at(i).unicode() < 128 && t.at(i).isDigit()) {
        // Only the first nine digits enter the value, which keeps it within int; digits still
        // counts them all, and scanDate uses that to tell the year 24 from 0024.
        if (digits < 9)
            value = value * 10 + (t.at(i).unicode() - u'0');
        ++digits;
        ++i;
    }
    return digits > 0;
}

bool scanDate(const QString &t, int &i, TDateTime &value, const TScriptFormatSettings &fs)
{
    int n[3], d[3];
    int count = 0;
    while (count < 3) {
        if (!readNumber(t, i, n[count], d[count]))
            break;
        ++count;
        // A separator is taken only while another number may follow. With a point as separator,
        // 24.12. therefore reads as day and month, while a point after the third number is left
        // for the caller to refuse.
        if (count < 3 && i < t.size() && t.at(i) == fs.dateSeparator)
            ++i;
        else
            break;
    }
    if (count < 2)
        return false;
    const QString order = dateOrder(fs.shortDateFormat);
    int day = 0, month = 0, year = QDate::currentDate().year();
    bool twoDigitYear = false;
    if (count == 2) {
        // Day and month in the order the format has them.
        const bool monthFirst = order.indexOf(u'M') < order.indexOf(u'D');
        month = monthFirst ? n[0] : n[1];
        day = monthFirst ? n[1] : n[0];
    } else {
        for (int k = 0; k < 3; ++k) {
            switch (order.at(k).unicode()) {
            case u'D': day = n[k]; break;
            case u'M': month = n[k]; break;
            default:
                year = n[k];
                twoDigitYear = d[k] <= 2;
                break;
            }
        }
    }
    if (twoDigitYear)
        year = fullYearOfTwoDigits(year, QDate::currentDate().year());
    // QDate knows the length of months and leap years, so 30 February fails here.
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day))
        return false;
    value = double(QDate(year, month, day).toJulianDay() - 2415019);
    return true;
}

bool scanTime(const QString &t, int &i, TDateTime &value, const TScriptFormatSettings &fs)
{
    int parts[4] = {0, 0, 0, 0};
    int digits = 0;
    int count = 0;
    while (count < 3) {
        if (!readNumber(t, i, parts[count], digits))
            return false;
        ++count;
        // After a separator a number must follow, so 14: fails, while 14 alone is fourteen hours.
        if (i < t.size() && t.at(i) == fs.timeSeparator)
            ++i;
        else
            break;
    }
    // Only a time with seconds may have a fraction, and its digits are taken as whole
    // milliseconds.
    if (count == 3 && i < t.size() && t.at(i) == fs.decimalSeparator) {
        ++i;
        if (!readNumber(t, i, parts[3], digits))
            return false;
    }
    while (i < t.size() && t.at(i) == u' ')
        ++i;
    // All that is left must be AM, PM or one of the marks from the settings, in either case.
    const QString rest = t.mid(i).toUpper();
    if (!rest.isEmpty()) {
        const bool am = rest == u"AM" || rest == fs.timeAMString.toUpper();
        const bool pm = rest == u"PM" || rest == fs.timePMString.toUpper();
        if (!am && !pm)
            return false;
        if (parts[0] < 1 || parts[0] > 12)
            return false;
        // 12 AM becomes 0 and 12 PM becomes 12, since 12 is reduced to 0 before the afternoon's
        // hours are added.
        parts[0] %= 12;
        if (pm)
            parts[0] += 12;
        i = int(t.size());
    }
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59 || parts[3] > 999)
        return false;
    // A time is its share of the day's milliseconds: 12:00 is 43200000 / 86400000, or 0.5.
    value = double(((parts[0] * 60 + parts[1]) * 60 + parts[2]) * 1000 + parts[3]) / 86400000.0;
    return true;
}

} // namespace

bool tryStrToDate(const QString &text, TDateTime &value, const TScriptFormatSettings &fs)
{
    const QString t = text.trimmed();
    int i = 0;
    TDateTime v = 0;
    // The scanner stops where the date ends; text left over makes it invalid. value stays as it
    // was on failure.
    if (!scanDate(t, i, v, fs) || i != t.size())
        return false;
    value = v;
    return true;
}

bool tryStrToTime(const QString &text, TDateTime &value, const TScriptFormatSettings &fs)
{
    const QString t = text.trimmed();
    int i = 0;
    TDateTime v = 0;
    if (!scanTime(t, i, v, fs) || i != t.size())
        return false;
    value = v;
    return true;
}

bool tryStrToDateTime(const QString &text, TDateTime &value, const TScriptFormatSettings &fs)
{
    const QString t = text.trimmed();
    int i = 0;
    TDateTime date = 0, time = 0;
    if (!scanDate(t, i, date, fs)) {
        // scanDate may have moved i past a leading number, as in 14:30, so the time starts over.
        i = 0;
        if (!scanTime(t, i, time, fs) || i != t.size())
            return false;
        value = time;
        return true;
    }
    if (i < t.size()) {
        // Date and time need at least one space between them. A date alone leaves time at 0,
        // midnight.
        if (t.at(i) != u' ')
            return false;
        while (i < t.size() && t.at(i) == u' ')
            ++i;
        if (!scanTime(t, i, time, fs) || i != t.size())
            return false;
    }
    value = ComposeDateTime(date, time);
    return true;
}

TDateTime strToDate(const QString &text, const TScriptFormatSettings &fs)
{
    TDateTime v = 0;
    if (!tryStrToDate(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date").arg(text));
    return v;
}

TDateTime strToTime(const QString &text, const TScriptFormatSettings &fs)
{
    TDateTime v = 0;
    if (!tryStrToTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return v;
}

TDateTime strToDateTime(const QString &text, const TScriptFormatSettings &fs)
{
    TDateTime v = 0;
    if (!tryStrToDateTime(text, v, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid date and time").arg(text));
    return v;
}

} // namespace kvorix::script
