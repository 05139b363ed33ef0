// The types and system routines every script sees: conversions, formatting,
// texts, numbers, dates and the dialogs (through the engine's hooks).
#include "ScriptLibraries.h"
#include "ScriptLibrarySupport.h"

#include "FormatRoutines.h"
#include "ScriptRuntime.h"
#include "ScriptTextOrder.h"
#include "TDbTypes.h"
#include "TScriptEngine.h"
#include "TScriptUnit.h"

#include <QDate>
#include <QRandomGenerator>
#include <cmath>

namespace kvorix::script {

namespace {

using library::kConversion;
using library::kStrings;
using library::kMath;
using library::kDates;
using library::checkedMath;
using library::dateValue;
using library::pure;

// Group name given to addFunction for the formatting routines, next to the group names taken from
// the library header. kOther below does the same for the dialogs and exception routines.
const QString kFormatting = QStringLiteral("Formatting");
const QString kOther = QStringLiteral("Other");

// A text of n characters may be made: within the engine's limit.
void checkLength(TScriptCall &c, qint64 n)
{
    // Callers pass the length as a 64-bit count before they build the text, so a refused length
    // costs no memory and is not cut to a smaller type on the way.
    c.checkStringLength(n);
}

// Gives a pointer into the engine, which keeps ownership, or null when the call has no engine. A
// caller has two things to test: this pointer, and then the single hook it wants, since a hook can
// be unset on its own.
TScriptEngine::Dialogs *dialogsOf(TScriptCall &c)
{
    return c.engine() ? &c.engine()->dialogs() : nullptr;
}

// Copies the items out, so the caller's list does not depend on the script's array. A value that
// is not an array gives an empty list instead of an error, and Format then runs with no arguments.
std::vector<TScriptValue> arrayItems(const TScriptValue &v)
{
    const TScriptArray *a = v.toArray();
    return a ? a->items : std::vector<TScriptValue>();
}

// Works in two passes over the same matches: the first counts them to know the final length, the
// second builds the text. Matches do not overlap, and text that was put in is not searched again.
// Replacing all 'aa' by 'b' in 'aaa' finds one match at 0, goes on from 2 and finds no more, so
// the length is 3 + 1 * (1 - 2) = 2 and the result is 'ba'.
QString replaceText(TScriptCall &c, const QString &s, const QString &from, const QString &to, bool all,
                    bool ignoreCase)
{
    // An empty pattern is found at every position and has size 0, so the search below would stay
    // at the same place and never end. The text is given back unchanged.
    if (from.isEmpty())
        return s;
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // The result's length first: a text past the limits is refused before
    // any of it is made.
    qint64 matches = 0;
    // The next search starts behind the whole match, not one character on. The building loop steps
    // in the same way, and the two must stay alike, or the length that was checked is not the
    // length that is made.
    for (qsizetype at = s.indexOf(from, 0, cs); at >= 0; at = s.indexOf(from, at + from.size(), cs)) {
        scriptWorkStep();
        ++matches;
        if (!all)
            break;
    }
    // With nothing to replace, the shared QString is returned as it is, with no new text and no
    // length check.
    if (matches == 0)
        return s;
    // Each match swaps from.size() characters for to.size(), and the difference is negative when
    // the new text is shorter. Doubling each '-' in 'a-b-c' gives 5 + 2 * (2 - 1) = 7. The sum is
    // done in 64 bits, because many matches times a long replacement can pass the range of 32.
    const qint64 length = s.size() + matches * (qint64(to.size()) - from.size());
    checkLength(c, length);
    QString out;
    // The length is exact, so the appends below fit in this one allocation.
    out.reserve(qsizetype(length));
    qsizetype start = 0;
    for (;;) {
        scriptWorkStep();
        const qsizetype at = s.indexOf(from, start, cs);
        if (at < 0)
            break;
        // Copies the untouched stretch between the end of the last match and this one; it is empty
        // when two matches touch.
        out += s.mid(start, at - start);
        out += to;
        start = at + from.size();
        if (!all)
            break;
    }
    // Adds what follows the last replaced match. When only the first match is replaced, this is
    // the whole rest of the text, with any later matches left in it.
    out += s.mid(start);
    return out;
}

} // namespace

// Enters the type names, constants, enumerations and sets in the unit. Declarations that name
// another type by text come after the one they name: Integer before TModalResult, TMsgDlgBtn
// before TMsgDlgButtons, TReplaceFlag before TReplaceFlags. The signatures in
// registerSystemRoutines use these names too, and several routines there depend on the order of
// the enumeration members.
void registerSystemTypes(TScriptUnit &u)
{
    // Many names share one type object, so the script engine gets no difference between them: all
    // string names are one String, TDate and TTime are the same type as TDateTime, and Extended,
    // Real and Float have the precision of Double. Single and the small integer types keep types
    // of their own.
    const struct {
        const char *name;
        const ScriptType *type;
    } builtIn[] = {
        {"Integer", &types::Integer},   {"LongInt", &types::Integer},   {"Cardinal", &types::Cardinal},
        {"LongWord", &types::Cardinal}, {"DWord", &types::Cardinal},    {"Int64", &types::Int64},
        {"SmallInt", &types::SmallInt}, {"ShortInt", &types::ShortInt}, {"Byte", &types::Byte},
        {"Word", &types::Word},         {"Boolean", &types::Boolean},   {"Char", &types::Char},
        {"WideChar", &types::Char},     {"AnsiChar", &types::Char},     {"String", &types::String},
        {"AnsiString", &types::String}, {"WideString", &types::String}, {"UnicodeString", &types::String},
        {"ShortString", &types::String}, {"Double", &types::Double},    {"Extended", &types::Double},
        {"Real", &types::Double},       {"Float", &types::Double},      {"Single", &types::Single},
        {"Currency", &types::Currency}, {"TDateTime", &types::DateTime}, {"TDate", &types::DateTime},
        {"TTime", &types::DateTime},    {"Variant", &types::Variant},   {"OleVariant", &types::Variant},
    };
    for (const auto &t : builtIn)
        u.addType(QLatin1String(t.name), t.type);

    // TModalResult and TColor are entered by the name of their base type, not by a type pointer as
    // in the table above, so Integer has to be known to the unit by now.
    u.addType(QStringLiteral("TModalResult"), QStringLiteral("Integer"));
    u.addType(QStringLiteral("TColor"), QStringLiteral("Integer"));
    u.addConstant(QStringLiteral("True"), QStringLiteral("Boolean"), TScriptValue(true));
    u.addConstant(QStringLiteral("False"), QStringLiteral("Boolean"), TScriptValue(false));
    // 2147483647 is 2^31 - 1, the largest signed 32-bit number. MaxLongInt has the same value
    // because LongInt is another name for Integer here.
    u.addConstant(QStringLiteral("MaxInt"), QStringLiteral("Integer"), TScriptValue(qint64(2147483647)));
    u.addConstant(QStringLiteral("MaxLongInt"), QStringLiteral("Integer"), TScriptValue(qint64(2147483647)));

    // The place in this list is the value of the constant: mrNone is 0, mrOk 1, mrCancel 2, mrYes
    // 6 and mrYesToAll 10. A name put in the middle would shift all that follow, and with them the
    // results scripts compare with MessageDlg.
    const char *modal[] = {"mrNone", "mrOk", "mrCancel", "mrAbort", "mrRetry", "mrIgnore",
                           "mrYes", "mrNo", "mrAll", "mrNoToAll", "mrYesToAll"};
    for (int i = 0; i < int(std::size(modal)); ++i)
        u.addConstant(QLatin1String(modal[i]), QStringLiteral("Integer"), TScriptValue(qint64(i)));
    // MessageDlg gives the dialog type to the engine's hook as a plain integer, so the order of
    // these names is part of what the hook receives. The same holds for the buttons below, which
    // go to it as the integer value of their set.
    u.addEnum(QStringLiteral("TMsgDlgType"),
              {u"mtWarning"_qs, u"mtError"_qs, u"mtInformation"_qs, u"mtConfirmation"_qs, u"mtCustom"_qs});
    u.addEnum(QStringLiteral("TMsgDlgBtn"), {u"mbYes"_qs, u"mbNo"_qs, u"mbOK"_qs, u"mbCancel"_qs, u"mbAbort"_qs,
                                             u"mbRetry"_qs, u"mbIgnore"_qs, u"mbAll"_qs, u"mbNoToAll"_qs,
                                             u"mbYesToAll"_qs, u"mbHelp"_qs});
    u.addSet(QStringLiteral("TMsgDlgButtons"), QStringLiteral("TMsgDlgBtn"));
    // FloatToStrF casts the script's number straight to the C++ FloatFormat, so these names must
    // stand in the same order as the members of that type.
    u.addEnum(QStringLiteral("TFloatFormat"),
              {u"ffGeneral"_qs, u"ffExponent"_qs, u"ffFixed"_qs, u"ffNumber"_qs, u"ffCurrency"_qs});
    // StringReplace reads the set built on this type as bits: it tests 1 for rfReplaceAll and 2
    // for rfIgnoreCase. Swapping the names would swap the two meanings without any error.
    u.addEnum(QStringLiteral("TReplaceFlag"), {u"rfReplaceAll"_qs, u"rfIgnoreCase"_qs});
    u.addSet(QStringLiteral("TReplaceFlags"), QStringLiteral("TReplaceFlag"));

    // The codes have gaps (8 is followed by 11, 12 by 20), so they are written out and not taken
    // from the position. VarType returns numbers from this list as literals, so a code changed
    // here has to be changed there as well.
    const struct {
        const char *name;
        int code;
    } varTypes[] = {{"varEmpty", 0},    {"varNull", 1},    {"varSmallint", 2}, {"varInteger", 3},
                    {"varSingle", 4},   {"varDouble", 5},  {"varCurrency", 6}, {"varDate", 7},
                    {"varOleStr", 8},   {"varBoolean", 11}, {"varVariant", 12}, {"varInt64", 20},
                    {"varString", 256}, {"varUString", 258}, {"varArray", 0x2000}};
    for (const auto &v : varTypes)
        u.addConstant(QLatin1String(v.name), QStringLiteral("Integer"), TScriptValue(qint64(v.code)));
}

// Enters the routines, each with a Pascal signature, a lambda that does the work, a group and a
// help text. The lambda reads its arguments by position from 0 in the order of the signature, so
// changing a parameter list means changing the indexes too. Routines that write var parameters,
// read the clock, draw random numbers or use the dialogs are entered without pure.
void registerSystemRoutines(TScriptUnit &u)
{
    using C = TScriptCall;

    // ---- conversions ----
    pure(u.addFunction(u"function IntToStr(Value: Int64): String"_qs,
                       [](C &c) { return TScriptValue(QString::number(c.asInt64(0))); }, kConversion,
                       u"Converts an integer to a string."_qs));
    // Digits is the smallest width, not a limit: 255 with 4 digits gives '00FF', while a longer
    // number keeps all its digits.
    pure(u.addFunction(u"function IntToHex(Value: Int64; Digits: Integer): String"_qs,
                       [](C &c) {
                           // Digits comes from the script and sets how far the text is padded, so
                           // it is checked before the padding is made.
                           checkLength(c, c.asInt64(1));
                           const qint64 v = c.asInt64(0);
                           // A negative number that fits 32 bits is shown in 32 bits when at most
                           // 8 digits are asked for, otherwise in 64. So -1 with 8 digits gives
                           // 'FFFFFFFF', and with 16 digits 'FFFFFFFFFFFFFFFF'. Only this middle
                           // case changes the bits; the other two pass the value on as it is.
                           const quint64 bits = v >= 0 && v <= 0xFFFFFFFFLL ? quint64(v)
                               : v < 0 && v >= -0x80000000LL && c.asInteger(1) <= 8 ? quint64(quint32(v))
                                                                                  : quint64(v);
                           return TScriptValue(QString::number(bits, 16).toUpper().rightJustified(c.asInteger(1), u'0'));
                       },
                       kConversion, u"Converts an integer to hexadecimal digits."_qs));
    pure(u.addFunction(u"function StrToInt(S: String): Integer"_qs,
                       [](C &c) { return TScriptValue(qint64(strToInt(c.asString(0)))); }, kConversion,
                       u"Converts a string to an integer."_qs));
    pure(u.addFunction(u"function StrToInt64(S: String): Int64"_qs,
                       [](C &c) { return TScriptValue(strToInt64(c.asString(0))); }, kConversion,
                       u"Converts a string to a 64-bit integer."_qs));
    pure(u.addFunction(u"function StrToIntDef(S: String; Default: Integer): Integer"_qs,
                       [](C &c) {
                           qint64 v = 0;
                           // The text is read as 64 bits and then compared with itself cut to 32.
                           // '3000000000' can be read, but cut to 32 bits it becomes -1294967296,
                           // so the default is used. The default overwrites v, so it does not
                           // matter what a failed reading left there.
                           if (!tryStrToInt64(c.asString(0), v) || v != qint64(qint32(v)))
                               v = c.asInt64(1);
                           return TScriptValue(v);
                       },
                       kConversion, u"Converts a string to an integer, or gives the default."_qs));
    pure(u.addFunction(u"function FloatToStr(Value: Extended): String"_qs,
                       [](C &c) { return TScriptValue(floatToStr(c.asFloat(0), c.formatSettings())); }, kConversion,
                       u"Converts a number to a string (15 significant digits)."_qs));
    pure(u.addFunction(u"function StrToFloat(S: String): Extended"_qs,
                       [](C &c) { return TScriptValue(strToFloat(c.asString(0), c.formatSettings())); }, kConversion,
                       u"Converts a string to a number."_qs));
    pure(u.addFunction(u"function StrToFloatDef(S: String; Default: Extended): Extended"_qs,
                       [](C &c) {
                           double v = 0;
                           // The default is read only when the text is not a number, because the
                           // conditional evaluates one side alone.
                           return TScriptValue(tryStrToFloat(c.asString(0), v, c.formatSettings()) ? v : c.asFloat(1));
                       },
                       kConversion, u"Converts a string to a number, or gives the default."_qs));
    // The amount is handed over as its scaled integer, not as a double, so no binary rounding
    // comes in. StrToCurr goes the other way by the same means.
    pure(u.addFunction(u"function CurrToStr(Value: Currency): String"_qs,
                       [](C &c) { return TScriptValue(currToStr(c[0].toCurrencyScaled(), c.formatSettings())); },
                       kConversion, u"Converts a currency value to a string."_qs));
    pure(u.addFunction(u"function StrToCurr(S: String): Currency"_qs,
                       [](C &c) {
                           qint64 scaled = 0;
                           // The reading reports failure by its result, so the exception is raised
                           // here, with the text as the script gave it. The scaled integer is then
                           // made a currency value directly.
                           if (!tryStrToCurr(c.asString(0), scaled, c.formatSettings()))
                               throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(c.asString(0)));
                           return TScriptValue::currencyScaled(scaled);
                       },
                       kConversion, u"Converts a string to a currency value."_qs));
    // The second parameter is a Variant because it serves two ways of calling: a Boolean that
    // chooses between words and numbers, or the text for True with the text for False behind it.
    // BoolToStr(True) gives '-1', BoolToStr(True, True) gives 'True' and BoolToStr(False, 'yes',
    // 'no') gives 'no'. The test for a string has to come first, or a given text would be read as
    // a Boolean.
    pure(u.addFunction(u"function BoolToStr(B: Boolean; UseBoolStrs: Variant = False; FalseS: String = ''): String"_qs,
                       [](C &c) {
                           const bool b = c.asBoolean(0);
                           // BoolToStr(B, TrueS, FalseS): the texts given.
                           if (c[1].isString())
                               return TScriptValue(b ? c.asString(1) : c.asString(2));
                           if (c.asBoolean(1))
                               return TScriptValue(b ? QStringLiteral("True") : QStringLiteral("False"));
                           return TScriptValue(b ? QStringLiteral("-1") : QStringLiteral("0"));
                       },
                       kConversion, u"Converts a Boolean to a string."_qs));
    // Tries the two words first, in any case and with outer spaces removed, and then a number,
    // where anything but 0 is True. This reads back both standard forms of BoolToStr: 'True' and
    // 'False' as well as '-1' and '0'. The error names the text as it was given, not the trimmed
    // one.
    pure(u.addFunction(u"function StrToBool(S: String): Boolean"_qs,
                       [](C &c) {
                           const QString s = c.asString(0).trimmed();
                           if (s.compare(u"true", Qt::CaseInsensitive) == 0)
                               return TScriptValue(true);
                           if (s.compare(u"false", Qt::CaseInsensitive) == 0)
                               return TScriptValue(false);
                           double d = 0;
                           if (tryStrToFloat(s, d, c.formatSettings()))
                               return TScriptValue(d != 0);
                           throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(c.asString(0)));
                       },
                       kConversion, u"Converts a string to a Boolean."_qs));
    pure(u.addFunction(u"function DateToStr(D: TDateTime): String"_qs,
                       [](C &c) { return TScriptValue(dateToStr(c.asDateTime(0), c.formatSettings())); }, kConversion,
                       u"Converts a date to a string in the short date format."_qs));
    pure(u.addFunction(u"function TimeToStr(T: TDateTime): String"_qs,
                       [](C &c) { return TScriptValue(timeToStr(c.asDateTime(0), c.formatSettings())); }, kConversion,
                       u"Converts a time to a string in the long time format."_qs));
    pure(u.addFunction(u"function DateTimeToStr(DT: TDateTime): String"_qs,
                       [](C &c) { return TScriptValue(dateTimeToStr(c.asDateTime(0), c.formatSettings())); },
                       kConversion, u"Converts a date and time to a string."_qs));
    pure(u.addFunction(u"function StrToDate(S: String): TDateTime"_qs,
                       [](C &c) { return dateValue(strToDate(c.asString(0), c.formatSettings())); }, kConversion,
                       u"Converts a string to a date."_qs));
    pure(u.addFunction(u"function StrToTime(S: String): TDateTime"_qs,
                       [](C &c) { return dateValue(strToTime(c.asString(0), c.formatSettings())); }, kConversion,
                       u"Converts a string to a time."_qs));
    pure(u.addFunction(u"function StrToDateTime(S: String): TDateTime"_qs,
                       [](C &c) { return dateValue(strToDateTime(c.asString(0), c.formatSettings())); }, kConversion,
                       u"Converts a string to a date and time."_qs));
    // The call's format settings are passed along, so a number or date held in the variant is
    // written with the settings that the other conversions use.
    pure(u.addFunction(u"function VarToStr(V: Variant): String"_qs,
                       [](C &c) { return TScriptValue(c[0].toString(&c.formatSettings())); }, kConversion,
                       u"Converts a variant to a string; null gives an empty string."_qs));
    pure(u.addFunction(u"function ValidInt(S: String): Boolean"_qs,
                       [](C &c) {
                           qint64 v = 0;
                           // Uses the same test as StrToIntDef: the text must be an integer and
                           // fit 32 bits. A text accepted here is therefore one for which
                           // StrToIntDef does not fall back on its default, while '3000000000' is
                           // refused.
                           return TScriptValue(tryStrToInt64(c.asString(0), v) && v == qint64(qint32(v)));
                       },
                       kConversion, u"Whether the string is an integer."_qs));
    pure(u.addFunction(u"function ValidFloat(S: String): Boolean"_qs,
                       [](C &c) {
                           double v = 0;
                           return TScriptValue(tryStrToFloat(c.asString(0), v, c.formatSettings()));
                       },
                       kConversion, u"Whether the string is a number."_qs));
    // Only the success of the reading counts; the date itself is dropped. The call's format
    // settings decide what is a date.
    pure(u.addFunction(u"function ValidDate(S: String): Boolean"_qs,
                       [](C &c) {
                           TDateTime v = 0;
                           return TScriptValue(tryStrToDate(c.asString(0), v, c.formatSettings()));
                       },
                       kConversion, u"Whether the string is a date."_qs));
    // Translates the engine's own value types to the var... codes. The width a variable was
    // declared with is not seen: every integer value gives 20 (varInt64), not 3, and every string
    // gives 258 (varUString), not 256. Types without a case of their own give 0, which is
    // varEmpty.
    pure(u.addFunction(u"function VarType(V: Variant): Integer"_qs,
                       [](C &c) {
                           switch (c[0].type()) {
                           case TScriptValueType::Null: return TScriptValue(qint64(1));
                           case TScriptValueType::Boolean: return TScriptValue(qint64(11));
                           case TScriptValueType::Integer: return TScriptValue(qint64(20));
                           case TScriptValueType::Float: return TScriptValue(qint64(5));
                           case TScriptValueType::Currency: return TScriptValue(qint64(6));
                           case TScriptValueType::DateTime: return TScriptValue(qint64(7));
                           case TScriptValueType::String: return TScriptValue(qint64(258));
                           // 0x200C is varArray (0x2000) plus varVariant (12), an array of
                           // variants. A script therefore has to test the varArray bit; comparing
                           // the whole code with varArray is false.
                           case TScriptValueType::Array: return TScriptValue(qint64(0x200C));
                           default: return TScriptValue(qint64(0));
                           }
                       },
                       kConversion, u"The variant type code of a value."_qs));
    pure(u.addFunction(u"function VarIsNull(V: Variant): Boolean"_qs,
                       [](C &c) { return TScriptValue(c[0].isNull()); }, kConversion,
                       u"Whether the variant is null."_qs));
    pure(u.addFunction(u"function VarIsEmpty(V: Variant): Boolean"_qs,
                       [](C &c) { return TScriptValue(c[0].isUnassigned()); }, kConversion,
                       u"Whether the variant is unassigned."_qs));
    pure(u.addFunction(u"function Null: Variant"_qs, [](C &) { return TScriptValue::null(); }, kConversion,
                       u"The null variant."_qs));
    pure(u.addFunction(u"function Unassigned: Variant"_qs, [](C &) { return TScriptValue(); }, kConversion,
                       u"The unassigned variant."_qs));
    // Three cases in order: a string of exactly one character gives its UTF-16 code, so 'A' gives
    // 65; a Boolean gives 0 or 1; anything else, longer strings included, goes through the
    // ordinary conversion to an integer.
    pure(u.addFunction(u"function Ord(X: Variant): Int64"_qs,
                       [](C &c) {
                           if (c[0].isString() && c[0].rawString().size() == 1)
                               return TScriptValue(qint64(c[0].rawString().at(0).unicode()));
                           return TScriptValue(c[0].type() == TScriptValueType::Boolean ? qint64(c[0].rawBool())
                                                                                        : c.asInt64(0));
                       },
                       kConversion, u"The ordinal number of a value."_qs));
    // The code is cut to 16 bits, so 65601 (65536 + 65) gives 'A' just as 65 does. The result is a
    // string of one character, which Ord turns back into the same code for 0 to 65535.
    pure(u.addFunction(u"function Chr(X: Integer): Char"_qs,
                       [](C &c) { return TScriptValue(QString(QChar(char16_t(c.asInt64(0))))); }, kConversion,
                       u"The character of a code."_qs));

    // ---- formatting ----
    pure(u.addFunction(u"function Format(Fmt: String; Args: array of const): String"_qs,
                       [](C &c) { return TScriptValue(format(c.asString(0), arrayItems(c[1]), c.formatSettings())); },
                       kFormatting, u"Formats the arguments by the format string (%d, %s, %f, %n, %m, %e, %g, %x)."_qs));
    pure(u.addFunction(u"function FormatFloat(Format: String; Value: Extended): String"_qs,
                       [](C &c) { return TScriptValue(formatFloat(c.asString(0), c.asFloat(1), c.formatSettings())); },
                       kFormatting, u"Formats a number by a picture such as #,##0.00."_qs));
    pure(u.addFunction(u"function FormatDateTime(Format: String; DateTime: TDateTime): String"_qs,
                       [](C &c) {
                           return TScriptValue(formatDateTime(c.asString(0), c.asDateTime(1), c.formatSettings()));
                       },
                       kFormatting, u"Formats a date and time such as dd.mm.yyyy hh:nn."_qs));
    pure(u.addFunction(u"function FloatToStrF(Value: Extended; Format: TFloatFormat; Precision, Digits: Integer): String"_qs,
                       [](C &c) {
                           return TScriptValue(floatToStrF(c.asFloat(0), FloatFormat(c.asInteger(1)), c.asInteger(2),
                                                           c.asInteger(3), c.formatSettings()));
                       },
                       kFormatting, u"Formats a number in a format with precision and digits."_qs));

    // ---- texts ----
    pure(u.addFunction(u"function Length(S: Variant): Integer"_qs,
                       [](C &c) {
                           // An array is tried first and gives its number of elements. Any other
                           // value is read as text and counted in UTF-16 units, so a character
                           // beyond the 16-bit range counts as two.
                           if (const TScriptArray *a = c[0].toArray())
                               return TScriptValue(a->length());
                           return TScriptValue(qint64(c.asString(0).size()));
                       },
                       kStrings, u"The length of a string or an array."_qs));
    pure(u.addFunction(u"function Copy(S: String; Index, Count: Integer): String"_qs,
                       [](C &c) {
                           const QString s = c.asString(0);
                           // An Index below 1 is taken as 1 and Count is not shortened for it:
                           // Copy('abcdef', -2, 3) gives 'abc'. Delete is stricter and does
                           // nothing for such an Index.
                           qint64 index = std::max<qint64>(c.asInt64(1), 1);
                           const qint64 count = c.asInt64(2);
                           if (index > s.size() || count <= 0)
                               return TScriptValue(QString());
                           // Count is limited to what is left, in 64 bits and before the cast.
                           // Copy('abcdef', 5, 10) takes min(10, 6 - 5 + 1) = 2 characters and
                           // gives 'ef'. Working with the rest instead of Index + Count means a
                           // very large Count cannot overflow.
                           return TScriptValue(s.mid(qsizetype(index - 1), qsizetype(std::min<qint64>(count, s.size() - index + 1))));
                       },
                       kStrings, u"Count characters of S, starting at position Index (the first is 1)."_qs));
    pure(u.addFunction(u"function Pos(SubStr, S: String): Integer"_qs,
                       [](C &c) {
                           const QString sub = c.asString(0);
                           // indexOf counts from 0 and gives -1 for no match, so adding 1 gives
                           // both the script's position and the 0 for absent. An empty SubStr is
                           // handled apart, because indexOf would find it at 0 and the result
                           // would be 1.
                           return TScriptValue(qint64(sub.isEmpty() ? 0 : c.asString(1).indexOf(sub) + 1));
                       },
                       kStrings, u"The position (from 1) of SubStr in S, 0 when absent."_qs));
    u.addFunction(u"procedure Delete(var S: String; Index, Count: Integer)"_qs,
                  [](C &c) {
                      // The work is done on a local copy; the script's variable changes only
                      // through setVar at the end.
                      QString s = c.asString(0);
                      const qint64 i = c.asInt64(1), n = c.asInt64(2);
                      // An Index outside the text or a Count below 1 removes nothing. Otherwise
                      // Count is limited to the rest of the text: deleting 2 characters at 3 in
                      // 'abcdef' leaves 'abef', and a Count of 100 there leaves 'ab'.
                      if (i >= 1 && i <= s.size() && n > 0)
                          s.remove(qsizetype(i - 1), qsizetype(std::min<qint64>(n, s.size() - i + 1)));
                      c.setVar(0, s);
                      return TScriptValue();
                  },
                  kStrings, u"Deletes Count characters of S, starting at position Index."_qs);
    u.addFunction(u"procedure Insert(Source: String; var S: String; Index: Integer)"_qs,
                  [](C &c) {
                      QString s = c.asString(1);
                      // An Index out of range is moved to the nearest end, so 0 puts Source in
                      // front and 10 on 'abc' puts it behind. The upper bound is size + 1, the
                      // place after the last character, which also keeps the range valid for an
                      // empty S.
                      const qint64 i = std::clamp<qint64>(c.asInt64(2), 1, s.size() + 1);
                      s.insert(qsizetype(i - 1), c.asString(0));
                      c.setVar(1, s);
                      return TScriptValue();
                  },
                  kStrings, u"Puts Source in S at position Index."_qs);
    // Changes only a to z, whose codes lie 32 above the capitals; accented and other letters stay
    // as they are. AnsiUpperCase is the one for all letters. LowerCase below is the mirror of
    // this.
    pure(u.addFunction(u"function UpperCase(S: String): String"_qs,
                       [](C &c) {
                           QString s = c.asString(0);
                           for (QChar &ch : s)
                               if (ch >= u'a' && ch <= u'z')
                                   ch = QChar(ch.unicode() - 32);
                           return TScriptValue(s);
                       },
                       kStrings, u"The string with the letters a to z in capitals."_qs));
    pure(u.addFunction(u"function LowerCase(S: String): String"_qs,
                       [](C &c) {
                           QString s = c.asString(0);
                           for (QChar &ch : s)
                               if (ch >= u'A' && ch <= u'Z')
                                   ch = QChar(ch.unicode() + 32);
                           return TScriptValue(s);
                       },
                       kStrings, u"The string with the letters A to Z in small letters."_qs));
    // Qt's conversion does not depend on the user's language settings. The result can be longer
    // than the text, since some letters have a capital form of two characters.
    pure(u.addFunction(u"function AnsiUpperCase(S: String): String"_qs,
                       [](C &c) { return TScriptValue(c.asString(0).toUpper()); }, kStrings,
                       u"The string in capitals (all letters)."_qs));
    pure(u.addFunction(u"function AnsiLowerCase(S: String): String"_qs,
                       [](C &c) { return TScriptValue(c.asString(0).toLower()); }, kStrings,
                       u"The string in small letters (all letters)."_qs));
    // Shared by Trim, TrimLeft and TrimRight. It cuts characters with codes up to 32, which takes
    // in tabs and line breaks but leaves a no-break space (160). For a text of blanks alone b
    // reaches e in the first loop, the e > b test stops the second one at once, and the result is
    // empty.
    auto trim = [](const QString &s, bool left, bool right) {
        qsizetype b = 0, e = s.size();
        if (left)
            while (b < e && s.at(b).unicode() <= 32)
                ++b;
        if (right)
            while (e > b && s.at(e - 1).unicode() <= 32)
                --e;
        return s.mid(b, e - b);
    };
    // The helper is captured by value because the routine runs after this function has returned,
    // when a reference to the local would no longer hold.
    pure(u.addFunction(u"function Trim(S: String): String"_qs,
                       [trim](C &c) { return TScriptValue(trim(c.asString(0), true, true)); }, kStrings,
                       u"The string without leading and trailing spaces and control characters."_qs));
    pure(u.addFunction(u"function TrimLeft(S: String): String"_qs,
                       [trim](C &c) { return TScriptValue(trim(c.asString(0), true, false)); }, kStrings,
                       u"The string without leading spaces and control characters."_qs));
    pure(u.addFunction(u"function TrimRight(S: String): String"_qs,
                       [trim](C &c) { return TScriptValue(trim(c.asString(0), false, true)); }, kStrings,
                       u"The string without trailing spaces and control characters."_qs));
    pure(u.addFunction(u"function CompareText(S1, S2: String): Integer"_qs,
                       [](C &c) { return TScriptValue(compareText(c.asString(0), c.asString(1))); }, kStrings,
                       u"Compares two strings without regard to case."_qs));
    // Gives the difference of the first two characters that differ, by their UTF-16 codes, and if
    // none do, the difference of the lengths. 'a' against 'c' gives -2, and 'abc' against 'ab'
    // gives 1. Only the sign and the 0 have a meaning for order; the result is not limited to -1
    // and 1.
    pure(u.addFunction(u"function CompareStr(S1, S2: String): Integer"_qs,
                       [](C &c) {
                           const QString a = c.asString(0), b = c.asString(1);
                           const qsizetype n = std::min(a.size(), b.size());
                           for (qsizetype i = 0; i < n; ++i)
                               if (a.at(i) != b.at(i))
                                   return TScriptValue(qint64(a.at(i).unicode()) - qint64(b.at(i).unicode()));
                           return TScriptValue(qint64(a.size() - b.size()));
                       },
                       kStrings, u"Compares two strings with regard to case."_qs));
    pure(u.addFunction(u"function SameText(S1, S2: String): Boolean"_qs,
                       [](C &c) { return TScriptValue(sameText(c.asString(0), c.asString(1))); }, kStrings,
                       u"Whether two strings are equal without regard to case."_qs));
    pure(u.addFunction(u"function AnsiCompareText(S1, S2: String): Integer"_qs,
                       [](C &c) { return TScriptValue(qint64(ansiCompareText(c.asString(0), c.asString(1)))); },
                       kStrings, u"Compares two strings in the order of the language, without regard to case."_qs));
    pure(u.addFunction(u"function AnsiCompareStr(S1, S2: String): Integer"_qs,
                       [](C &c) { return TScriptValue(qint64(ansiCompareStr(c.asString(0), c.asString(1)))); },
                       kStrings, u"Compares two strings in the order of the language."_qs));
    pure(u.addFunction(u"function QuotedStr(S: String): String"_qs,
                       [](C &c) {
                           QString s = c.asString(0);
                           // The inner apostrophes are doubled before the outer ones are added, or
                           // the outer ones would be doubled as well. The text it's becomes
                           // 'it''s'.
                           s.replace(u'\'', QStringLiteral("''"));
                           return TScriptValue(u'\'' + s + u'\'');
                       },
                       kStrings, u"The string in apostrophes, apostrophes inside doubled."_qs));
    pure(u.addFunction(u"function StringOfChar(Ch: Char; Count: Integer): String"_qs,
                       [](C &c) {
                           const qint64 n = c.asInt64(1);
                           // The count is checked before any text of that size is made. A count
                           // below 0 that gets past the check is raised to 0 in the next line and
                           // gives an empty string.
                           checkLength(c, n);
                           return TScriptValue(QString(qsizetype(std::max<qint64>(n, 0)), c.asChar(0)));
                       },
                       kStrings, u"A string of Count characters Ch."_qs));
    pure(u.addFunction(u"function StringReplace(S, OldPattern, NewPattern: String; Flags: TReplaceFlags): String"_qs,
                       [](C &c) {
                           // The set arrives as an integer with one bit for each flag: 1 is
                           // rfReplaceAll and 2 is rfIgnoreCase, so both together are 3. With no
                           // flags the first match alone is replaced, with regard to case.
                           const qint64 flags = c.asInt64(3);
                           return TScriptValue(
                               replaceText(c, c.asString(0), c.asString(1), c.asString(2), flags & 1, flags & 2));
                       },
                       kStrings, u"Replaces OldPattern by NewPattern: the first, or all with rfReplaceAll."_qs));
    pure(u.addFunction(u"function UpCase(Ch: Char): Char"_qs,
                       [](C &c) {
                           QChar ch = c.asChar(0);
                           if (ch >= u'a' && ch <= u'z')
                               ch = QChar(ch.unicode() - 32);
                           return TScriptValue(QString(ch));
                       },
                       kStrings, u"The character in capitals (a to z)."_qs));

    // ---- numbers ----
    pure(u.addFunction(u"function Abs(X: Variant): Variant"_qs,
                       [](C &c) {
                           // Integers stay integers, so large values lose no digits in a double;
                           // every other type goes through a double and comes back as one.
                           const TScriptValue &v = c[0];
                           if (v.type() == TScriptValueType::Integer)
                               return TScriptValue(v.rawInt() < 0 ? qint64(quint64(0) - quint64(v.rawInt())) : v.rawInt());
                           return TScriptValue(std::fabs(v.toDouble(&c.formatSettings())));
                       },
                       kMath, u"The absolute value."_qs));
    // nearbyint follows the current rounding mode of the processor, which by default takes halves
    // to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    pure(u.addFunction(u"function Round(X: Extended): Int64"_qs,
                       [](C &c) { return TScriptValue(qint64(std::nearbyint(c.asFloat(0)))); }, kMath,
                       u"The nearest whole number (halves to the even one)."_qs));
    // Cuts towards zero, so -2.7 gives -2 and not -3.
    pure(u.addFunction(u"function Trunc(X: Extended): Int64"_qs,
                       [](C &c) { return TScriptValue(qint64(std::trunc(c.asFloat(0)))); }, kMath,
                       u"The whole part as an integer."_qs));
    // Cuts in the same way as Trunc but stays a double, so the result is not bound to the range of
    // Int64.
    pure(u.addFunction(u"function Int(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(std::trunc(c.asFloat(0))); }, kMath,
                       u"The whole part as a number."_qs));
    pure(u.addFunction(u"function Frac(X: Extended): Extended"_qs,
                       [](C &c) {
                           const double x = c.asFloat(0);
                           // The fraction keeps the sign of X: -2.75 gives -0.75, so that Int(X) +
                           // Frac(X) is X again.
                           return TScriptValue(x - std::trunc(x));
                       },
                       kMath, u"The fractional part."_qs));
    // The argument is not tested here. A negative one makes std::sqrt give NaN, and it is left to
    // checkedMath to deal with the result, as in the other functions of this group.
    pure(u.addFunction(u"function Sqrt(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::sqrt(c.asFloat(0)))); }, kMath,
                       u"The square root."_qs));
    pure(u.addFunction(u"function Sin(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::sin(c.asFloat(0)))); }, kMath,
                       u"The sine (radians)."_qs));
    pure(u.addFunction(u"function Cos(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::cos(c.asFloat(0)))); }, kMath,
                       u"The cosine (radians)."_qs));
    pure(u.addFunction(u"function Tan(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::tan(c.asFloat(0)))); }, kMath,
                       u"The tangent (radians)."_qs));
    pure(u.addFunction(u"function ArcTan(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::atan(c.asFloat(0)))); }, kMath,
                       u"The arc tangent (radians)."_qs));
    pure(u.addFunction(u"function Exp(X: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::exp(c.asFloat(0)))); }, kMath,
                       u"e to the power X."_qs));
    pure(u.addFunction(u"function Ln(X: Extended): Extended"_qs,
                       [](C &c) {
                           const double x = c.asFloat(0);
                           // Zero is caught first because std::log would answer it with minus
                           // infinity, and the script gets a division by zero instead. A negative
                           // X gives NaN, which goes on to checkedMath.
                           if (x == 0)
                               raiseFault("EZeroDivide", QStringLiteral("Floating point division by zero"));
                           return TScriptValue(checkedMath(std::log(x)));
                       },
                       kMath, u"The natural logarithm."_qs));
    // A negative Base with a fractional Exponent gives NaN and a result too large for a double
    // gives infinity; both reach checkedMath before the script sees them.
    pure(u.addFunction(u"function Power(Base, Exponent: Extended): Extended"_qs,
                       [](C &c) { return TScriptValue(checkedMath(std::pow(c.asFloat(0), c.asFloat(1)))); }, kMath,
                       u"Base to the power Exponent."_qs));
    pure(u.addFunction(u"function Pi: Extended"_qs, [](C &) { return TScriptValue(M_PI); }, kMath,
                       u"The number pi."_qs));
    // The result is a Variant because its kind depends on the argument. A Range above 0 gives a
    // whole number, with Range itself left out: 6 gives 0 to 5. A Range of 0, the default, or
    // below gives a fraction from 0 up to but not including 1.
    u.addFunction(u"function Random(Range: Integer = 0): Variant"_qs,
                  [](C &c) {
                      const qint64 range = c.asInt64(0);
                      if (range > 0)
                          return TScriptValue(qint64(QRandomGenerator::global()->bounded(quint64(range))));
                      return TScriptValue(QRandomGenerator::global()->generateDouble());
                  },
                  kMath, u"A random whole number from 0 to Range - 1, or without Range a number from 0 to 1."_qs);
    // Does nothing: Qt seeds the global generator that Random draws from, so a script that calls
    // this first gets no other behaviour than one that does not.
    u.addFunction(u"procedure Randomize"_qs, [](C &) { return TScriptValue(); }, kMath,
                  u"Starts the random numbers afresh (they always are)."_qs);

    // ---- dates ----
    u.addFunction(u"function Now: TDateTime"_qs, [](C &) { return dateValue(Now()); }, kDates,
                  u"The current date and time."_qs);
    u.addFunction(u"function Date: TDateTime"_qs, [](C &) { return dateValue(Date()); }, kDates,
                  u"Today's date."_qs);
    u.addFunction(u"function Time: TDateTime"_qs,
                  [](C &) {
                      // The clock is read once, and the same reading is used for both parts of the
                      // subtraction. A date value counts days with the time as the fraction, so
                      // 45000.75 leaves 0.75, which is 18:00.
                      const TDateTime n = Now();
                      return dateValue(n - std::trunc(n));
                  },
                  kDates, u"The current time of day."_qs);
    pure(u.addFunction(u"function EncodeDate(Year, Month, Day: Word): TDateTime"_qs,
                       [](C &c) { return dateValue(EncodeDate(c.asInteger(0), c.asInteger(1), c.asInteger(2))); },
                       kDates, u"The date of a year, month and day."_qs));
    // The parts are read into 16-bit locals, the size of the script's Word, and written back at
    // positions 1 to 3. Position 0 is the date itself, so the index of setVar is that of the
    // parameter, not of the part. DecodeTime below works the same way with four parts.
    u.addFunction(u"procedure DecodeDate(Date: TDateTime; var Year, Month, Day: Word)"_qs,
                  [](C &c) {
                      quint16 y, m, d;
                      DecodeDate(c.asDateTime(0), y, m, d);
                      c.setVar(1, qint64(y));
                      c.setVar(2, qint64(m));
                      c.setVar(3, qint64(d));
                      return TScriptValue();
                  },
                  kDates, u"The year, month and day of a date."_qs);
    pure(u.addFunction(u"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime"_qs,
                       [](C &c) {
                           return dateValue(EncodeTime(c.asInteger(0), c.asInteger(1), c.asInteger(2), c.asInteger(3)));
                       },
                       kDates, u"The time of an hour, minute, second and millisecond."_qs));
    u.addFunction(u"procedure DecodeTime(Time: TDateTime; var Hour, Min, Sec, MSec: Word)"_qs,
                  [](C &c) {
                      quint16 h, m, s, ms;
                      DecodeTime(c.asDateTime(0), h, m, s, ms);
                      c.setVar(1, qint64(h));
                      c.setVar(2, qint64(m));
                      c.setVar(3, qint64(s));
                      c.setVar(4, qint64(ms));
                      return TScriptValue();
                  },
                  kDates, u"The hour, minute, second and millisecond of a time."_qs);
    pure(u.addFunction(u"function DayOfWeek(ADate: TDateTime): Integer"_qs,
                       [](C &c) {
                           quint16 y, m, d;
                           DecodeDate(c.asDateTime(0), y, m, d);
                           const QDate date(y, m, d);
                           // Qt counts from Monday as 1 to Sunday as 7. The remainder by 7 makes
                           // Sunday 0, and adding 1 moves all days up: Sunday gives 1, Monday 2
                           // and Saturday 7. A date that QDate does not accept gives 0, which is
                           // no day.
                           return TScriptValue(qint64(date.isValid() ? date.dayOfWeek() % 7 + 1 : 0));
                       },
                       kDates, u"The day of the week, 1 (Sunday) to 7 (Saturday)."_qs));
    pure(u.addFunction(u"function IsLeapYear(Year: Word): Boolean"_qs,
                       [](C &c) { return TScriptValue(IsLeapYear(c.asInteger(0))); }, kDates,
                       u"Whether the year is a leap year."_qs));

    // ---- other ----
    u.addFunction(u"procedure ShowMessage(Msg: Variant)"_qs,
                  [](C &c) {
                      // Without an engine or without this hook nothing is shown and the script
                      // simply goes on. The message is a Variant, so numbers and dates can be
                      // shown without converting them first.
                      if (auto *d = dialogsOf(c); d && d->showMessage)
                          d->showMessage(c[0].toString(&c.formatSettings()));
                      return TScriptValue();
                  },
                  kOther, u"Shows a message."_qs);
    u.addFunction(u"function MessageDlg(Msg: String; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: Integer): Integer"_qs,
                  [](C &c) {
                      auto *d = dialogsOf(c);
                      // With nobody to ask, the answer is 1, the value of mrOk, whatever buttons
                      // were asked for. A script that tests for mrYes (6) therefore takes its
                      // other branch.
                      if (!d || !d->messageDlg)
                          return TScriptValue(qint64(1));
                      return TScriptValue(qint64(d->messageDlg(c.asString(0), c.asInteger(1), c.asInteger(2))));
                  },
                  kOther, u"Shows a message with buttons; the result of the pressed one (mrYes ...)."_qs);
    u.addFunction(u"function InputBox(ACaption, APrompt, ADefault: String): String"_qs,
                  [](C &c) {
                      // The local starts with the default, so the hook receives it as the text to
                      // begin with, and it takes the answer when the hook returns true.
                      QString value = c.asString(2);
                      auto *d = dialogsOf(c);
                      if (d && d->inputQuery && d->inputQuery(c.asString(0), c.asString(1), value))
                          return TScriptValue(value);
                      // On cancel, or without a hook, the default is read again from the argument
                      // and not from the local, which the hook may have changed before it was
                      // cancelled.
                      return TScriptValue(c.asString(2));
                  },
                  kOther, u"Asks for a string; the default when cancelled."_qs);
    u.addFunction(u"function InputQuery(ACaption, APrompt: String; var Value: String): Boolean"_qs,
                  [](C &c) {
                      QString value = c.asString(2);
                      auto *d = dialogsOf(c);
                      // A missing engine or hook counts as cancelled. The hook works on a local
                      // copy and setVar is reached only after it has confirmed, so on False the
                      // script's variable keeps its value.
                      if (!d || !d->inputQuery || !d->inputQuery(c.asString(0), c.asString(1), value))
                          return TScriptValue(false);
                      c.setVar(2, value);
                      return TScriptValue(true);
                  },
                  kOther, u"Asks for a string; True when confirmed, Value then holds it."_qs);
    u.addFunction(u"procedure RaiseException(Param: Variant)"_qs,
                  [](C &c) -> TScriptValue {
                      // raiseFault ends the call by raising, so no return follows, and the lambda
                      // has to name its result type because there is nothing to deduce it from.
                      // The same holds for Abort.
                      raiseFault("Exception", c[0].toString(&c.formatSettings()));
                  },
                  kOther, u"Raises an exception with the text."_qs);
    // Asks the engine for the message at the moment of the call; without an engine the result is
    // an empty text.
    u.addFunction(u"function ExceptionMessage: String"_qs,
                  [](C &c) { return TScriptValue(c.engine() ? c.engine()->handledExceptionMessage() : QString()); },
                  kOther, u"The text of the exception being handled."_qs);
    u.addFunction(u"procedure Abort"_qs,
                  [](C &) -> TScriptValue { throw EAbort(QStringLiteral("Operation aborted")); }, kOther,
                  u"Ends the script silently."_qs);
}

} // namespace kvorix::script
