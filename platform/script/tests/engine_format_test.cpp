// The text forms of numbers and dates scripts use, beyond what the
// differential programs cover: other separators, the readers, the failures.
#include "FormatRoutines.h"
#include "ScopedCzechNumbers.h"
#include "ScriptTestUtil.h"

#include <QDate>

using namespace kvorix::script;

namespace {

// Fields not set here keep their defaults, longTimeFormat among them. currencyFormat 3 puts the
// symbol behind the amount after a space, and negCurrFormat 8 does the same with a leading minus:
// "-2,00 Kč".
TScriptFormatSettings czechLike()
{
    TScriptFormatSettings fs;
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u' ';
    fs.dateSeparator = u'.';
    fs.shortDateFormat = QStringLiteral("d.m.yyyy");
    fs.timeSeparator = u':';
    fs.currencyString = QStringLiteral("Kč");
    fs.currencyFormat = 3;
    fs.negCurrFormat = 8;
    return fs;
}

// Makes sure the argument is a real and not an integer. format tells the two apart: "%d" refuses
// 1.5 and "%f" refuses the integer 1.
TScriptValue real(double d)
{
    return TScriptValue(d);
}

// Returns the formatted text, or "error: " and the message, so one helper serves accepted and
// refused formats. Another kind of exception passes through and fails the test.
QString formatError(const QString &fmt, const std::vector<TScriptValue> &args)
{
    try {
        return format(fmt, args, TScriptFormatSettings());
    } catch (const EConvertError &e) {
        return u"error: "_qs + e.message();
    }
}

} // namespace

TEST(Formatting, NumbersWithOtherSeparators)
{
    const TScriptFormatSettings fs = czechLike();
    // In a picture ',' and '.' are only marks; the characters written come from the settings. A
    // value that rounds to zero loses its minus (-0.004 gives "0,00"), a second section after ';'
    // serves negative numbers, "#" shows nothing for 0, and an empty picture gives the general
    // form.
    struct Case {
        const char *picture;
        double value;
        const char16_t *expected;
    } cases[] = {
        {"#,##0.00", 1234567.891, u"1 234 567,89"},
        {"0.00", -0.004, u"0,00"},
        {"0.0;(0.0)", -2.25, u"(2,3)"},
        {"#", 0, u""},
        {"0.00E+00", 0.000123, u"1,23E-04"},
        {"'Kč' 0", 7, u"Kč 7"},
        {"", 0.1, u"0,1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatFloat(QString::fromUtf8(c.picture), c.value, fs), QString::fromUtf16(c.expected)) << c.picture;
    EXPECT_EQ(format(u"%m|%m|%.0m"_qs, {real(1234.5), real(-2), real(9.5)}, fs), u"1 234,50 Kč|-2,00 Kč|10 Kč"_qs);
    EXPECT_EQ(floatToStr(1e15, fs), u"1E15"_qs);
    EXPECT_EQ(floatToStr(-0.0, fs), u"0"_qs);
    // The amount is passed as a whole number of ten-thousandths, so -12345 is -1.2345.
    EXPECT_EQ(currToStr(-12345, fs), u"-1,2345"_qs);
}

// Half a cent rounds up, as the amount was written: the double nearest to
// 1.005 lies a little below it, but a script that writes 1.005 means 1.005.
TEST(Formatting, HalvesRoundAwayFromZeroAsTheNumberWasWritten)
{
    const TScriptFormatSettings fs;
    // 1.0049 guards against rounding in two steps: by way of 1.005 it would end as 1.01, but 1.00
    // is right. 0.125 is an exact half in binary as well and still goes up.
    struct Case {
        double value;
        const char *twoPlaces;
    } cases[] = {
        {1.005, "1.01"}, {2.675, "2.68"}, {1.115, "1.12"}, {-1.005, "-1.01"}, {0.125, "0.13"},
        {1.0049, "1.00"}, {8.345, "8.35"}, {1234567.125, "1234567.13"}, {0.1 + 0.2, "0.30"},
    };
    for (const auto &c : cases) {
        const QString expected = QString::fromLatin1(c.twoPlaces);
        SCOPED_TRACE(c.twoPlaces);
        EXPECT_EQ(formatFloat(u"0.00"_qs, c.value, fs), expected);
        EXPECT_EQ(format(u"%.2f"_qs, {real(c.value)}, fs), expected);
        EXPECT_EQ(floatToStrF(c.value, FloatFormat::Fixed, 15, 2, fs), expected);
    }
    EXPECT_EQ(formatFloat(u"#,##0.00"_qs, 2.675, czechLike()), u"2,68"_qs);
    EXPECT_EQ(formatFloat(u"0.0"_qs, 0.05, fs), u"0.1"_qs);
    // Halves do not go to the even neighbour, which would give 2 here.
    EXPECT_EQ(formatFloat(u"0"_qs, 2.5, fs), u"3"_qs);
    // The whole value as written, however many digits it has.
    EXPECT_EQ(floatToStr(0.1 + 0.2, fs), u"0.3"_qs);
    // A fraction without end is cut to 15 significant digits, which also turns 0.30000000000000004
    // above into 0.3.
    EXPECT_EQ(floatToStr(1.0 / 3, fs), u"0.333333333333333"_qs);
    EXPECT_EQ(floatToStr(123456789012.345, fs), u"123456789012.345"_qs);
}

TEST(Formatting, FormatRefusesWhatDoesNotFit)
{
    EXPECT_EQ(formatError(u"%d"_qs, {real(1.5)}), u"error: Format '%d' invalid or incompatible with argument"_qs);
    EXPECT_EQ(formatError(u"%f"_qs, {TScriptValue(qint64(1))}), u"error: Format '%f' invalid or incompatible with argument"_qs);
    // The first %s takes the only argument, so the error names the second one.
    EXPECT_EQ(formatError(u"%s %s"_qs, {TScriptValue(u"a"_qs)}), u"error: No argument for format '%s'"_qs);
    EXPECT_EQ(formatError(u"%q"_qs, {TScriptValue(u"a"_qs)}), u"error: Format '%q' invalid or incompatible with argument"_qs);
    EXPECT_EQ(formatError(u"100%"_qs, {}), u"error: Format '%' invalid or incompatible with argument"_qs);
    // A field as wide as the widest allowed, and past it an error rather than a cut.
    EXPECT_EQ(formatError(u"%1048576d"_qs, {TScriptValue(qint64(7))}).size(), 1 << 20);
    EXPECT_EQ(formatError(u"%1048577d"_qs, {TScriptValue(qint64(7))}),
              u"error: Format '%1048577d': width or precision above 1048576"_qs);
    // The number has more digits than a 32-bit integer holds and must be refused as too large, not
    // wrap round to a small one.
    EXPECT_EQ(formatError(u"%.99999999999f"_qs, {real(1)}),
              u"error: Format '%.99999999999f': width or precision above 1048576"_qs);
    // '*' takes the width from the arguments, here 1 << 21 = 2097152, and the same bound holds for
    // it.
    EXPECT_EQ(formatError(u"%*d"_qs, {TScriptValue(qint64(1 << 21)), TScriptValue(qint64(7))}),
              u"error: Format '%*d': width or precision above 1048576"_qs);
    // A precision cuts a text ("abc"), 2.25 rounds to 2.3 and is padded to width 5, '-' pads on
    // the right, and %u reads -1 as 32 bits, 2^32 - 1 = 4294967295. A currency value is taken by
    // %f, unlike an integer.
    EXPECT_EQ(formatError(u"%.3s|%5.1f|%-4x|%u"_qs,
                          {TScriptValue(u"abcdef"_qs), TScriptValue::currency(2.25), TScriptValue(qint64(10)),
                           TScriptValue(qint64(-1))}),
              u"abc|  2.3|A   |4294967295"_qs);
}

TEST(Formatting, ReadingNumbers)
{
    const TScriptFormatSettings fs = czechLike();
    double d = 0;
    EXPECT_TRUE(tryStrToFloat(u" 1,5 "_qs, d, fs));
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(tryStrToFloat(u"-2e3"_qs, d, fs));
    EXPECT_EQ(d, -2000);
    // Only the decimal separator of the settings counts, so "1.5" is refused here, and so is a
    // thousands separator, although the settings name one.
    for (const char *bad : {"1.5", "", "1 000", "e5", "1e", "--1", "1,5x"})
        EXPECT_FALSE(tryStrToFloat(QString::fromLatin1(bad), d, fs)) << bad;
    qint64 i = 0;
    EXPECT_TRUE(tryStrToInt64(u"  -42"_qs, i));
    EXPECT_EQ(i, -42);
    EXPECT_TRUE(tryStrToInt64(u"0x1F"_qs, i));
    EXPECT_EQ(i, 31);
    // The lowest qint64 has no positive counterpart: 9223372036854775808 without the minus is
    // refused below.
    EXPECT_TRUE(tryStrToInt64(u"-9223372036854775808"_qs, i));
    // Spaces are accepted in front of an integer but not behind it, unlike in tryStrToFloat, which
    // took " 1,5 ".
    for (const char *bad : {"", "12 ", "9223372036854775808", "$", "1.0", "+"})
        EXPECT_FALSE(tryStrToInt64(QString::fromLatin1(bad), i)) << bad;
    // strToInt keeps to 32 bits: 2147483648 is 2^31, one above the largest value.
    EXPECT_THROW(strToInt(u"2147483648"_qs), EConvertError);
}

// Whatever the C library's numbers look like, the engine reads and writes
// numbers in the forms its settings name.
TEST(Formatting, NumbersKeepTheirFormUnderTheCLibrarysCzechLocale)
{
    // Has to live until the end of the test, because the checks below are to run while the C
    // library writes a decimal comma.
    const ScopedCzechNumbers czechLibrary;
    if (!czechLibrary.available())
        GTEST_SKIP() << "cs_CZ.UTF-8 is not generated on this machine";
    const TScriptFormatSettings czech = czechLike();
    const TScriptFormatSettings plain = scripttest::plainSettings();
    double d = 0;
    EXPECT_TRUE(tryStrToFloat(u"1,5"_qs, d, czech));
    EXPECT_EQ(d, 1.5);
    EXPECT_TRUE(tryStrToFloat(u"-0,125e2"_qs, d, czech));
    EXPECT_EQ(d, -12.5);
    EXPECT_TRUE(tryStrToFloat(u"1.5"_qs, d, plain));
    EXPECT_EQ(d, 1.5);
    EXPECT_FALSE(tryStrToFloat(u"1.5"_qs, d, czech));
    EXPECT_EQ(floatToStr(1234.5678, czech), u"1234,5678"_qs);
    EXPECT_EQ(floatToStr(0.1 + 0.2, plain), u"0.3"_qs);
    EXPECT_EQ(format(u"%.3e|%g"_qs, {real(12345.678), real(2.5)}, plain), u"1.23E+004|2.5"_qs);
    // Str and Val keep the point as well. Str without a width leaves a place for the sign, hence
    // the leading space, and a width of 12 shortens the digits to fit: "-2.5000E+000" has 12
    // characters. The 0 after 2.75 is Val's code for success.
    EXPECT_EQ(scripttest::run(u"var s: String; x: Double; c: Integer;"
                              u"begin Str(1.5, s); WriteLn(s); Str(-2.5:12, s); WriteLn(s); "
                              u"Val('2.75', x, c); WriteLn(FloatToStr(x) + ' ' + IntToStr(c));"
                              u"WriteLn(FloatToStr(StrToFloat('3.25') * 2)) end."_qs),
              u" 1.5000000000000000E+000|-2.5000E+000|2.75 0|6.5"_qs);
}

TEST(Formatting, ReadingDatesAndTimes)
{
    const TScriptFormatSettings fs = czechLike();
    // Writes the value read in one fixed form, so the expected texts show which part was taken for
    // the day, month and time.
    auto date = [&](const char *text) {
        TDateTime v = 0;
        if (!tryStrToDateTime(QString::fromLatin1(text), v, fs))
            return QStringLiteral("invalid");
        return formatDateTime(u"yyyy-mm-dd hh:nn:ss.zzz"_qs, v, fs);
    };
    const int year = QDate::currentDate().year();
    EXPECT_EQ(date("7.3.2024"), u"2024-03-07 00:00:00.000"_qs);
    EXPECT_EQ(date(" 7.3.2024 8:05 "), u"2024-03-07 08:05:00.000"_qs);
    EXPECT_EQ(date("7.3.2024 8:05:07,250"), u"2024-03-07 08:05:07.250"_qs);
    EXPECT_EQ(date("7.3.2024 1:05 PM"), u"2024-03-07 13:05:00.000"_qs);
    EXPECT_EQ(date("7.3"), QStringLiteral("%1-03-07 00:00:00.000").arg(year));
    EXPECT_EQ(date("14:30"), u"1899-12-30 14:30:00.000"_qs);
    // A two-digit year falls from 79 years back to 20 ahead.
    EXPECT_EQ(date("1.1.00").left(4), QString::number(year - 79 <= 2000 ? 2000 : 2100));
    for (const char *bad : {"31.2.2024", "1.13.2024", "7.3.2024 25:00", "7.3.2024x", "", "7..2024", "13:00 PM"})
        EXPECT_EQ(date(bad), u"invalid"_qs) << bad;
    EXPECT_THROW(strToDate(u"x"_qs, fs), EConvertError);
}

TEST(Formatting, DatesAndTimesAsText)
{
    TScriptFormatSettings fs = czechLike();
    // The picture "c" joins the short date and the long time, so both formats must be known here.
    fs.longTimeFormat = QStringLiteral("h:nn:ss");
    const TDateTime v = EncodeDate(2024, 12, 31) + EncodeTime(23, 59, 59, 999);
    EXPECT_EQ(formatDateTime(u"c"_qs, v, fs), u"31.12.2024 23:59:59"_qs);
    EXPECT_EQ(formatDateTime(u"yyyy/mm/dd hh:nn:ss.zzz"_qs, v, fs), u"2024.12.31 23:59:59.999"_qs);
    // "mm" right after the hours means minutes, not the month, and "a/p" switches to the 12-hour
    // clock: 23:59 becomes "11:59 p".
    EXPECT_EQ(formatDateTime(u"hh:mm a/p"_qs, v, fs), u"11:59 p"_qs);
    EXPECT_EQ(formatDateTime(u"'literal' d"_qs, v, fs), u"literal 31"_qs);
    // At midnight the time is left out.
    EXPECT_EQ(dateTimeToStr(EncodeDate(2024, 1, 2), fs), u"2.1.2024"_qs);
    // Milliseconds that round up carry into the next day.
    EXPECT_EQ(formatDateTime(u"yyyy-mm-dd hh:nn"_qs, EncodeDate(2024, 1, 1) + 0.99999999999, fs), u"2024-01-02 00:00"_qs);
}

// A month named with a day goes with it ("1. ledna"); standing alone it is
// the name of the month ("leden 2024"), as the locale's data give them.
TEST(Formatting, MonthNamesWithADayAndStandingAlone)
{
    const TScriptFormatSettings czech = TScriptFormatSettings::fromLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    const TDateTime day = EncodeDate(2024, 1, 1);
    struct Case {
        // Only a day number in the picture, before or after the month, calls for the form "ledna".
        // A weekday name ("dddd") or a quoted 'd' does not count as one.
        const char16_t *format, *czech, *english;
    } cases[] = {
        {u"mmmm yyyy", u"leden 2024", u"January 2024"},
        {u"d. mmmm yyyy", u"1. ledna 2024", u"1. January 2024"},
        {u"mmmm d", u"ledna 1", u"January 1"},
        {u"dddd mmmm", u"pondělí leden", u"Monday January"},
        {u"'d' mmmm", u"d leden", u"d January"},
        {u"mmm", u"led", u"Jan"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(formatDateTime(QString::fromUtf16(c.format), day, czech), QString::fromUtf16(c.czech))
            << QString::fromUtf16(c.format).toStdString();
        EXPECT_EQ(formatDateTime(QString::fromUtf16(c.format), day, TScriptFormatSettings()),
                  QString::fromUtf16(c.english))
            << QString::fromUtf16(c.format).toStdString();
    }
    // The long date format holds its day.
    EXPECT_TRUE(formatDateTime(u"dddddd"_qs, day, czech).contains(u"1. ledna 2024"_qs))
        << formatDateTime(u"dddddd"_qs, day, czech).toStdString();
}
