// The text routines of SysUtils and StrUtils that ordinary scripts call beyond
// the system's: conversions that answer whether they succeeded, parts of
// texts, searching and comparing.
#include "ScriptLibraries.h"
#include "ScriptLibrarySupport.h"

#include "FormatRoutines.h"
#include "ScriptRuntime.h"
#include "TScriptCall.h"
#include "TScriptUnit.h"

namespace kvorix::script {

namespace {

using library::kConversion;
using library::kStrings;
using library::pure;

using C = TScriptCall;

// "true", "false" or a number; false when the text is none of them.
bool readBoolean(const QString &text, bool &value, const TScriptFormatSettings &fs)
{
    // Spaces around the text are dropped first, so ' TRUE ' is read as true.
    const QString s = text.trimmed();
    if (s.compare(u"true", Qt::CaseInsensitive) == 0) {
        value = true;
        return true;
    }
    if (s.compare(u"false", Qt::CaseInsensitive) == 0) {
        value = false;
        return true;
    }
    double d = 0;
    // On failure value is left as it was, so callers pass in a variable that already holds false
    // and go by the result.
    if (!tryStrToFloat(s, d, fs))
        return false;
    // A number other than zero counts as true: '-1' and '2' give true, '0' gives false.
    value = d != 0;
    return true;
}

// The first Count characters from a position counted from 1, clipped to the text.
QString part(const QString &s, qint64 from, qint64 count)
{
    // A start before the text uses up part of the count. With from = -1 and count = 5 the
    // positions -1 to 3 are meant, so count becomes 3 and the first three characters come back.
    if (from < 1) {
        count += from - 1;
        from = 1;
    }
    // This test comes after the shift above, which can bring count to zero or below. It also keeps
    // mid from getting a length of -1, which QString takes as the whole rest of the text.
    if (count <= 0 || from > s.size())
        return {};
    // The count is cut to what is left before it is narrowed to qsizetype: for 'abc', from 2 and
    // count 10, min(10, 2) gives 'bc'.
    return s.mid(qsizetype(from - 1), qsizetype(std::min<qint64>(count, s.size() - from + 1)));
}

} // namespace

// Each addFunction call pairs a declaration in script syntax with a lambda that does the work. The
// lambda reads its arguments by index from 0 in the declared order, so a change of parameters must
// be made in both places. Functions here that write an out parameter through setVar are registered
// without pure, and those that only return a value are wrapped in it.
void registerTextLibrary(TScriptUnit &u)
{
    // ---- conversions that say whether they succeeded ----
    u.addFunction(u"function TryStrToInt(S: String; out Value: Integer): Boolean"_qs,
                  [](C &c) {
                      qint64 v = 0;
                      // The text is read as 64 bits and must survive the cut to 32. '3000000000'
                      // parses, but the cast turns it into -1294967296, which no longer equals v,
                      // so the answer is False.
                      const bool ok = tryStrToInt64(c.asString(0), v) && v == qint64(qint32(v));
                      // The out variable is written on failure too, so the script then finds 0
                      // there and not its earlier value.
                      c.setVar(1, ok ? v : 0);
                      return TScriptValue(ok);
                  },
                  kConversion, u"Converts a string to an integer; False when it is none."_qs);
    u.addFunction(u"function TryStrToInt64(S: String; out Value: Int64): Boolean"_qs,
                  [](C &c) {
                      qint64 v = 0;
                      const bool ok = tryStrToInt64(c.asString(0), v);
                      c.setVar(1, ok ? v : 0);
                      return TScriptValue(ok);
                  },
                  kConversion, u"Converts a string to a 64-bit integer; False when it is none."_qs);
    u.addFunction(u"function TryStrToFloat(S: String; out Value: Extended): Boolean"_qs,
                  [](C &c) {
                      double v = 0;
                      const bool ok = tryStrToFloat(c.asString(0), v, c.formatSettings());
                      c.setVar(1, ok ? v : 0.0);
                      return TScriptValue(ok);
                  },
                  kConversion, u"Converts a string to a number; False when it is none."_qs);
    // The three date functions differ only in their reader, so a table holds the differences and
    // one lambda below serves them all. A reader added here must have the signature of read.
    const struct {
        const char16_t *declaration, *description;
        bool (*read)(const QString &, TDateTime &, const TScriptFormatSettings &);
    } dates[] = {
        {u"function TryStrToDate(S: String; out Value: TDateTime): Boolean",
         u"Converts a string to a date; False when it is none.", tryStrToDate},
        {u"function TryStrToTime(S: String; out Value: TDateTime): Boolean",
         u"Converts a string to a time; False when it is none.", tryStrToTime},
        {u"function TryStrToDateTime(S: String; out Value: TDateTime): Boolean",
         u"Converts a string to a date and time; False when it is none.", tryStrToDateTime},
    };
    for (const auto &d : dates) {
        // The pointer is copied so that the lambda captures a value and no reference into dates,
        // which is gone once this function returns.
        const auto read = d.read;
        u.addFunction(QString::fromUtf16(d.declaration),
                      [read](C &c) {
                          TDateTime v = 0;
                          const bool ok = read(c.asString(0), v, c.formatSettings());
                          c.setVar(1, TScriptValue::dateTime(ok ? v : 0));
                          return TScriptValue(ok);
                      },
                      kConversion, QString::fromUtf16(d.description));
    }
    pure(u.addFunction(u"function StrToInt64Def(S: String; Default: Int64): Int64"_qs,
                       [](C &c) {
                           qint64 v = 0;
                           return TScriptValue(tryStrToInt64(c.asString(0), v) ? v : c.asInt64(1));
                       },
                       kConversion, u"Converts a string to a 64-bit integer, or gives the default."_qs));
    pure(u.addFunction(u"function StrToBoolDef(S: String; Default: Boolean): Boolean"_qs,
                       [](C &c) {
                           bool v = false;
                           // 'yes' is neither one of the words nor a number, so it gives the
                           // default, while '0' gives False even when the default is True.
                           return TScriptValue(readBoolean(c.asString(0), v, c.formatSettings()) ? v : c.asBoolean(1));
                       },
                       kConversion, u"Converts a string (True, False or a number) to a Boolean, or gives the default."_qs));
    u.addFunction(u"function TryStrToBool(S: String; out Value: Boolean): Boolean"_qs,
                  [](C &c) {
                      bool v = false;
                      const bool ok = readBoolean(c.asString(0), v, c.formatSettings());
                      // The variable is False on failure as well, so a script can tell a bad text
                      // from 'False' only by the function result.
                      c.setVar(1, ok && v);
                      return TScriptValue(ok);
                  },
                  kConversion, u"Converts a string to a Boolean; False when it is none."_qs);

    // ---- parts and searching ----
    pure(u.addFunction(u"function LastDelimiter(Delimiters, S: String): Integer"_qs,
                       [](C &c) {
                           const QString delimiters = c.asString(0), s = c.asString(1);
                           // The search runs from the end, so the first hit is the last delimiter.
                           // For '.' in 'a.b.c' it stops at index 3 and returns 4. An empty S
                           // starts at -1, skips the loop and gives 0.
                           for (qsizetype i = s.size() - 1; i >= 0; --i)
                               if (delimiters.contains(s.at(i)))
                                   return TScriptValue(qint64(i + 1));
                           return TScriptValue(qint64(0));
                       },
                       kStrings, u"The position of the last character of S that is one of Delimiters; 0 when none."_qs));
    pure(u.addFunction(u"function LeftStr(S: String; Count: Integer): String"_qs,
                       [](C &c) { return TScriptValue(part(c.asString(0), 1, c.asInt64(1))); }, kStrings,
                       u"The first Count characters."_qs));
    pure(u.addFunction(u"function RightStr(S: String; Count: Integer): String"_qs,
                       [](C &c) {
                           const QString s = c.asString(0);
                           // QString::right returns the whole text for a negative count, so the
                           // count is first held between 0 and the length.
                           const qint64 n = std::clamp<qint64>(c.asInt64(1), 0, s.size());
                           return TScriptValue(s.right(qsizetype(n)));
                       },
                       kStrings, u"The last Count characters."_qs));
    pure(u.addFunction(u"function MidStr(S: String; From, Count: Integer): String"_qs,
                       [](C &c) { return TScriptValue(part(c.asString(0), c.asInt64(1), c.asInt64(2))); }, kStrings,
                       u"Count characters starting at position From (the first is 1)."_qs));
    pure(u.addFunction(u"function DupeString(S: String; Count: Integer): String"_qs,
                       [](C &c) {
                           const QString s = c.asString(0);
                           // A negative Count is taken as 0 and gives an empty text.
                           const qint64 n = std::max<qint64>(c.asInt64(1), 0);
                           c.checkStringLength(n * s.size());
                           return TScriptValue(s.repeated(qsizetype(n)));
                       },
                       kStrings, u"S repeated Count times."_qs));
    pure(u.addFunction(u"function ReverseString(S: String): String"_qs,
                       [](C &c) {
                           QString s = c.asString(0);
                           std::reverse(s.begin(), s.end());
                           return TScriptValue(s);
                       },
                       kStrings, u"The characters of S in the reverse order."_qs));
    pure(u.addFunction(u"function PosEx(SubStr, S: String; Offset: Integer = 1): Integer"_qs,
                       [](C &c) {
                           const QString sub = c.asString(0), s = c.asString(1);
                           const qint64 offset = c.asInt64(2);
                           // These cases are settled before the search: indexOf finds an empty
                           // text at once, and takes a negative start as counted from the end, so
                           // Offset 0 would begin at the last character.
                           if (sub.isEmpty() || offset < 1 || offset > s.size())
                               return TScriptValue(qint64(0));
                           // Positions count from 1 in scripts and from 0 in QString. PosEx('a',
                           // 'banana', 3) searches from index 2, finds index 3 and returns 4; a
                           // miss is -1 and so becomes 0.
                           return TScriptValue(qint64(s.indexOf(sub, qsizetype(offset - 1)) + 1));
                       },
                       kStrings, u"The position of SubStr in S, the search starting at Offset; 0 when absent."_qs));
    pure(u.addFunction(u"function AnsiPos(SubStr, S: String): Integer"_qs,
                       [](C &c) {
                           const QString sub = c.asString(0);
                           // The + 1 belongs to the search branch alone, so an empty SubStr gives
                           // 0 and a miss gives -1 + 1 = 0.
                           return TScriptValue(qint64(sub.isEmpty() ? 0 : c.asString(1).indexOf(sub) + 1));
                       },
                       kStrings, u"The position (from 1) of SubStr in S, 0 when absent."_qs));
    // The names with Ansi carry the same settings as those without, so each pair gives equal
    // answers and no locale takes part. The part sought comes first in these declarations, before
    // the text.
    const struct {
        const char16_t *declaration, *description;
        bool starts;
        Qt::CaseSensitivity cs;
    } ends[] = {
        {u"function StartsStr(ASubText, AText: String): Boolean", u"Whether AText begins with ASubText.", true,
         Qt::CaseSensitive},
        {u"function StartsText(ASubText, AText: String): Boolean",
         u"Whether AText begins with ASubText, without regard to case.", true, Qt::CaseInsensitive},
        {u"function EndsStr(ASubText, AText: String): Boolean", u"Whether AText ends with ASubText.", false,
         Qt::CaseSensitive},
        {u"function EndsText(ASubText, AText: String): Boolean",
         u"Whether AText ends with ASubText, without regard to case.", false, Qt::CaseInsensitive},
        {u"function AnsiStartsStr(ASubText, AText: String): Boolean", u"Whether AText begins with ASubText.", true,
         Qt::CaseSensitive},
        {u"function AnsiStartsText(ASubText, AText: String): Boolean",
         u"Whether AText begins with ASubText, without regard to case.", true, Qt::CaseInsensitive},
        {u"function AnsiEndsStr(ASubText, AText: String): Boolean", u"Whether AText ends with ASubText.", false,
         Qt::CaseSensitive},
        {u"function AnsiEndsText(ASubText, AText: String): Boolean",
         u"Whether AText ends with ASubText, without regard to case.", false, Qt::CaseInsensitive},
    };
    for (const auto &e : ends) {
        const bool starts = e.starts;
        const Qt::CaseSensitivity cs = e.cs;
        pure(u.addFunction(QString::fromUtf16(e.declaration),
                           [starts, cs](C &c) {
                               const QString sub = c.asString(0), text = c.asString(1);
                               return TScriptValue(starts ? text.startsWith(sub, cs) : text.endsWith(sub, cs));
                           },
                           kStrings, QString::fromUtf16(e.description)));
    }
    // Here the text is argument 0 and the part sought argument 1, the reverse of the table above;
    // a row moved between the two tables would have its operands swapped.
    const struct {
        const char16_t *declaration, *description;
        Qt::CaseSensitivity cs;
    } contains[] = {
        {u"function ContainsStr(AText, ASubText: String): Boolean", u"Whether AText holds ASubText.", Qt::CaseSensitive},
        {u"function ContainsText(AText, ASubText: String): Boolean",
         u"Whether AText holds ASubText, without regard to case.", Qt::CaseInsensitive},
        {u"function AnsiContainsStr(AText, ASubText: String): Boolean", u"Whether AText holds ASubText.",
         Qt::CaseSensitive},
        {u"function AnsiContainsText(AText, ASubText: String): Boolean",
         u"Whether AText holds ASubText, without regard to case.", Qt::CaseInsensitive},
    };
    for (const auto &e : contains) {
        const Qt::CaseSensitivity cs = e.cs;
        pure(u.addFunction(QString::fromUtf16(e.declaration),
                           [cs](C &c) { return TScriptValue(c.asString(0).contains(c.asString(1), cs)); }, kStrings,
                           QString::fromUtf16(e.description)));
    }
    pure(u.addFunction(u"function SameStr(S1, S2: String): Boolean"_qs,
                       [](C &c) { return TScriptValue(c.asString(0) == c.asString(1)); }, kStrings,
                       u"Whether two strings are equal, with regard to case."_qs));
    pure(u.addFunction(u"function AnsiSameStr(S1, S2: String): Boolean"_qs,
                       [](C &c) { return TScriptValue(c.asString(0) == c.asString(1)); }, kStrings,
                       u"Whether two strings are equal, with regard to case."_qs));
    // Case is folded without the locale, unlike ansiCompareText, which lowers both texts and then
    // asks for the order of the language.
    pure(u.addFunction(u"function AnsiSameText(S1, S2: String): Boolean"_qs,
                       [](C &c) { return TScriptValue(c.asString(0).compare(c.asString(1), Qt::CaseInsensitive) == 0); },
                       kStrings, u"Whether two strings are equal without regard to case."_qs));
    // The chosen argument is passed on without conversion, so a number stays a number. Leaving out
    // AFalse gives ''.
    pure(u.addFunction(u"function IfThen(AValue: Boolean; ATrue: Variant; AFalse: Variant = ''): Variant"_qs,
                       [](C &c) { return c.asBoolean(0) ? c[1] : c[2]; }, kStrings,
                       u"ATrue when AValue is True, else AFalse."_qs));
}

} // namespace kvorix::script
