// The language as scripts use it: tables of small programs with the lines they
// write, or the error (message and position) they stop with.
#include "ScriptTestUtil.h"

using scripttest::run;

namespace {

// One row of a table: a whole program and the exact text its run must give. The texts are UTF-16
// literals ending in a null, which is how their length is found, so neither pointer may be null.
struct Case {
    const char *name;
    const char16_t *source;
    // Written lines joined by '|'. A program that stops adds "runtime", the exception class, its
    // message and the position after the lines already written; one that does not compile gives
    // "compile:", the message and the position. A program that writes nothing gives an empty text.
    const char16_t *expected;
};

// Runs each program on its own, so rows cannot affect one another and may be added or moved
// freely. A mismatch is reported with the row's name and the loop goes on, so one bad row does not
// hide the others.
void runTable(const Case *cases, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(run(QString::fromUtf16(cases[i].source)), QString::fromUtf16(cases[i].expected)) << cases[i].name;
}

} // namespace

// Loop rows are built so that a wrong rule changes the output. Setting n to 10 inside "for i := 1
// to n" must still stop at 3, because the end is read once. In the while row Inc comes before
// Continue, otherwise i would stay at 2 forever; 2 is skipped and 5 breaks, leaving 1, 3 and 4.
// The search loop stops at 5, as 4 * 4 = 16 does not exceed 20 and 25 does.
TEST(Language, Statements)
{
    // Deep sits two levels inside Outer and reads k from one and n from the other, so Add(1) and
    // Add(2) build 1 * 5 + 2 * 5 = 15. Inside a function its own name on the left of an assignment
    // means the result, not a call. In the early-stop row Boom writes a line when it runs, so the
    // missing "evaluated" is the proof that neither right side was computed.
    const Case cases[] = {
        {"if else chain", u"var i: Integer; begin for i := 1 to 3 do if i = 1 then WriteLn('one') "
                          u"else if i = 2 then WriteLn('two') else WriteLn('many'); end.",
         u"one|two|many"},
        {"dangling else binds to the inner if", u"begin if True then if False then WriteLn('a') else WriteLn('b'); end.",
         u"b"},
        {"case with lists, ranges and else",
         u"var i: Integer; begin for i := 0 to 5 do case i of 0: WriteLn('z'); 1, 2: WriteLn('s'); 3..4: "
         u"WriteLn('m'); else WriteLn('e'); end; end.",
         u"z|s|s|m|m|e"},
        {"case on a text", u"var s: String; begin s := 'beta'; case s of 'alpha': WriteLn('A'); 'beta': WriteLn('B'); "
                           u"end; end.",
         u"B"},
        {"case without a match and without else does nothing", u"begin case 7 of 1: WriteLn('x'); end; WriteLn('done'); end.",
         u"done"},
        {"for downto and an empty range", u"var i: Integer; begin for i := 3 downto 1 do WriteLn(IntToStr(i)); "
                                          u"for i := 1 to 0 do WriteLn('never'); end.",
         u"3|2|1"},
        {"for keeps its bounds as they were at the start",
         u"var i, n: Integer; begin n := 3; for i := 1 to n do begin n := 10; WriteLn(IntToStr(i)); end; end.",
         u"1|2|3"},
        {"while with break and continue",
         u"var i: Integer; begin i := 0; while True do begin Inc(i); if i = 2 then Continue; if i > 4 then Break; "
         u"WriteLn(IntToStr(i)); end; end.",
         u"1|3|4"},
        {"repeat runs at least once", u"var i: Integer; begin i := 10; repeat WriteLn(IntToStr(i)); Inc(i); until i > 5; end.",
         u"10"},
        {"exit from a loop inside a function",
         u"function F: Integer; var i: Integer; begin Result := -1; for i := 1 to 10 do if i * i > 20 then begin "
         u"Result := i; Exit; end; end; begin WriteLn(IntToStr(F)); end.",
         u"5"},
        {"exit with a value", u"function F(x: Integer): String; begin if x > 0 then Exit('pos'); Result := 'neg'; end; "
                              u"begin WriteLn(F(1) + F(-1)); end.",
         u"posneg"},
        {"exit from the main block", u"begin WriteLn('a'); Exit; WriteLn('b'); end.", u"a"},
        {"nested routines see the variables around them",
         u"function Outer(n: Integer): Integer; var acc: Integer; procedure Add(k: Integer); procedure Deep; begin "
         u"acc := acc + k * n; end; begin Deep; end; begin acc := 0; Add(1); Add(2); Result := acc; end; "
         u"begin WriteLn(IntToStr(Outer(5))); end.",
         u"15"},
        {"recursion", u"function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + "
                      u"Fib(n - 2); end; begin WriteLn(IntToStr(Fib(15))); end.",
         u"610"},
        {"mutual recursion through forward",
         u"function IsOdd(n: Integer): Boolean; forward; function IsEven(n: Integer): Boolean; begin if n = 0 then "
         u"Result := True else Result := IsOdd(n - 1); end; function IsOdd(n: Integer): Boolean; begin if n = 0 then "
         u"Result := False else Result := IsEven(n - 1); end; begin if IsEven(10) and IsOdd(7) then WriteLn('ok'); end.",
         u"ok"},
        {"the function's name as its result", u"function Twice(x: Integer): Integer; begin Twice := x * 2; end; "
                                              u"begin WriteLn(IntToStr(Twice(21))); end.",
         u"42"},
        {"with over an object", u"var l: TStringList; begin l := TStringList.Create; with l do begin Add('b'); Add('a'); "
                                u"Sorted := True; WriteLn(CommaText + ' ' + IntToStr(Count)); end; l.Free; end.",
         u"a,b 2"},
        {"a script of declarations only compiles and runs nothing", u"procedure P; begin WriteLn('x'); end;", u""},
        {"typed constants and initialised variables",
         u"const A: array[0..2] of String = ('x', 'y', 'z'); N = 2; var k: Integer = 5; begin WriteLn(A[N] + "
         u"IntToStr(k)); end.",
         u"z5"},
        {"units, program header and directives are taken",
         u"program P; {$mode delphi} uses SysUtils, Classes; (* block *) // line\nbegin WriteLn('ok'); end.", u"ok"},
        {"boolean expressions stop early", u"function Boom: Boolean; begin WriteLn('evaluated'); Result := True; end; "
                                           u"begin if False and Boom then WriteLn('x'); if True or Boom then WriteLn('y'); end.",
         u"y"},
    };
    // The count is taken from the array itself, so a new row needs no other change.
    runTable(cases, std::size(cases));
}

TEST(Language, NamesIgnoreCase)
{
    // The same variable is spelled five ways, and keywords, type names and host routines vary too.
    // Counter goes from 1 to 3 through two Bump calls. Both END words follow a statement without a
    // semicolon, which is allowed because the semicolon separates statements and does not end
    // them.
    EXPECT_EQ(run(u"VAR Counter: INTEGER; PROCEDURE Bump; BEGIN counter := COUNTER + 1 END; "
                  u"BEGIN counter := 1; bump; BUMP; writeln(inttostr(CoUnTeR)); WRITELN(UpperCase('a')) END."_qs),
              u"3|A"_qs);
}

// A var parameter stands for the caller's variable itself, whether that is a global, an array
// item, a local of an enclosing routine or another routine's var parameter. Host routines keep the
// same promise to scripts.
TEST(Language, VarParametersWriteBack)
{
    // Outer hands its own parameter on to Inner twice, so the '!' is added to the caller's text
    // both times. In the resize row a[0] is held by reference while SetLength moves the array to
    // 1000 items; the assignment to x must not write into released memory, and the length shows
    // the script went on. DecodeDate declares Word parameters yet fills Integer variables too:
    // 1999 + 12 + 31 = 2042.
    const Case cases[] = {
        {"swap", u"procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end; "
                 u"var x, y: Integer; begin x := 1; y := 2; Swap(x, y); WriteLn(IntToStr(x) + IntToStr(y)); end.",
         u"21"},
        {"passed on through a second routine",
         u"procedure Inner(var s: String); begin s := s + '!'; end; procedure Outer(var s: String); begin Inner(s); "
         u"Inner(s); end; var t: String; begin t := 'hi'; Outer(t); WriteLn(t); end.",
         u"hi!!"},
        {"an array item", u"procedure Twice(var x: Integer); begin x := x * 2; end; var a: array of Integer; "
                          u"begin SetLength(a, 2); a[1] := 21; Twice(a[1]); WriteLn(IntToStr(a[1])); end.",
         u"42"},
        {"the array resized during the call keeps the item safe",
         u"var a: array of Integer; procedure Grow(var x: Integer); begin SetLength(a, 1000); x := 7; end; "
         u"begin SetLength(a, 1); a[0] := 1; Grow(a[0]); WriteLn(IntToStr(Length(a))); end.",
         u"1000"},
        {"out parameter", u"procedure Get(out v: String); begin v := 'set'; end; var s: String; begin Get(s); WriteLn(s); end.",
         u"set"},
        {"host routine with var parameters", u"var y, m, d: Word; begin DecodeDate(EncodeDate(2024, 2, 29), y, m, d); "
                                             u"WriteLn(IntToStr(y) + '-' + IntToStr(m) + '-' + IntToStr(d)); end.",
         u"2024-2-29"},
        {"host var parameter written into a variable of another integer type",
         u"var y, m, d: Integer; begin DecodeDate(EncodeDate(1999, 12, 31), y, m, d); WriteLn(IntToStr(y + m + d)); end.",
         u"2042"},
        {"var parameter of a nested routine reaching an outer local",
         u"function F: Integer; var v: Integer; procedure Set5(var x: Integer); begin x := 5; end; begin v := 0; "
         u"Set5(v); Result := v; end; begin WriteLn(IntToStr(F)); end.",
         u"5"},
    };
    runTable(cases, std::size(cases));
}

// Arithmetic is done in 64 bits, and the cut to a smaller size happens when a value is stored,
// passed or cast. Where the result goes therefore matters as much as the operation: the same sum
// of MaxInt and 1 gives -2147483648 in an Integer and 2147483648 in an Int64. Reals do not wrap;
// they raise an error.
TEST(Language, IntegersWrapLikeTheCompiledLanguage)
{
    // Byte keeps the value modulo 256: 250 + 10 is 260, stored as 4, and Byte(300) is 44.
    // ShortInt(200) is 200 - 256 = -56. Twice(a + 1) is cut twice: the argument becomes
    // -2147483648, and its double, -4294967296, leaves 0 in the low 32 bits. In the real row F(2)
    // is 0.5 + 1.5 - 2 = 0. The failed divisions and products never reach x, so it is still 0 at
    // the end.
    const Case cases[] = {
        {"expressions are 64-bit", u"var a: Integer; begin a := 100000; WriteLn(IntToStr(a * a)); end.", u"10000000000"},
        {"storing cuts to the variable's size", u"var a: Integer; b: Byte; w: Word; begin a := MaxInt; a := a + 1; "
                                                u"b := 250; b := b + 10; w := 0; Dec(w); WriteLn(IntToStr(a) + ' ' + "
                                                u"IntToStr(b) + ' ' + IntToStr(w)); end.",
         u"-2147483648 4 65535"},
        {"Int64 wraps at its end", u"var i: Int64; begin i := 9223372036854775807; Inc(i); WriteLn(IntToStr(i)); end.",
         u"-9223372036854775808"},
        {"div and mod truncate toward zero", u"begin WriteLn(IntToStr(-7 div 2) + ' ' + IntToStr(-7 mod 2)); end.",
         u"-3 -1"},
        {"typecasts cut too", u"begin WriteLn(IntToStr(Byte(300)) + ' ' + IntToStr(ShortInt(200)) + ' ' + Char(65 + 65536)); end.",
         u"44 -56 A"},
        {"an Integer argument and Result are cut as they are passed and stored",
         u"function Twice(n: Integer): Integer; begin Result := n + n; end; "
         u"var a: Integer; begin a := MaxInt; WriteLn(IntToStr(Twice(a + 1)) + ' ' + IntToStr(Twice(a))); end.",
         u"0 -2"},
        {"an Integer variable as a real operand, locals and globals alike",
         u"var g: Integer; function F(k: Integer): Double; var x: Double; begin x := 0.5; Result := k / 4 + x * g - k; "
         u"end; begin g := 3; WriteLn(FloatToStr(F(2)) + ' ' + FloatToStr(g / 2 - 0.25 * g)); end.",
         u"0 0.75"},
        {"an operation assigned in place cuts and checks as ever",
         u"function F(n: Integer): Integer; begin Result := n; end; var r: Integer; i: Int64; x: Double; begin "
         u"r := F(MaxInt) + F(1); i := F(MaxInt) + F(1); x := 0; "
         u"try x := (x + 1) / (x - x); except on E: Exception do WriteLn(E.ClassName + ': ' + E.Message); end; "
         u"try x := (x + 1e308) * (x + 1e308); except on E: Exception do WriteLn(E.ClassName); end; "
         u"WriteLn(IntToStr(r) + ' ' + IntToStr(i) + ' ' + FloatToStr(x)); end.",
         u"EZeroDivide: Dělení nulou|EOverflow|-2147483648 2147483648 0"},
        {"Exit from a routine of one statement",
         u"function F(n: Integer): Integer; begin if n > 0 then begin Result := n; Exit; end else Result := -1; end; "
         u"begin WriteLn(IntToStr(F(5)) + ' ' + IntToStr(F(0))); end.",
         u"5 -1"},
    };
    runTable(cases, std::size(cases));
}

// Positions run from 1 to the length, and indexing outside them is an error, while Copy and Delete
// quietly take what there is. Both range errors are reported at column 34, the start of the
// statement, not at the bracket.
TEST(Language, TextsCountFromOne)
{
    // Copy from 5 for 9 characters gives "o", from 6 gives nothing, and Delete from 5 for 100
    // leaves "hell". In s := s + s + s both later operands must be the old text: appending in
    // place step by step would give "abababab", eight characters, not six. Likewise s + F reads s
    // before F changes it, so the result is "old!" and the "changed" stored meanwhile is
    // overwritten.
    const Case cases[] = {
        {"indexing", u"var s: String; begin s := 'abc'; WriteLn(s[1] + s[3]); s[2] := 'X'; WriteLn(s); end.", u"ac|aXc"},
        {"an assignment copies the text", u"var a, b: String; begin a := 'abc'; b := a; b[1] := 'z'; WriteLn(a + b); end.",
         u"abczbc"},
        {"index past the end", u"var s: String; begin s := 'abc'; WriteLn(s[4]); end.",
         u"runtime ERangeError: Range check error @1:34"},
        {"index zero", u"var s: String; begin s := 'abc'; s[0] := 'x'; end.",
         u"runtime ERangeError: Range check error @1:34"},
        {"Copy, Pos and Delete at the edges",
         u"var s: String; begin s := 'hello'; WriteLn(Copy(s, 5, 9) + '|' + Copy(s, 6, 1) + '|' + IntToStr(Pos('lo', s)) + "
         u"'|' + IntToStr(Pos('l', s, 4))); Delete(s, 5, 100); WriteLn(s); end.",
         u"o||4|4|hell"},
        {"characters and texts mix", u"var c: Char; s: String; begin c := 'x'; s := c + c; s := s + 'y' + c; "
                                     u"WriteLn(s + IntToStr(Length(s))); if c in ['a'..'z'] then WriteLn('letter'); end.",
         u"xxyx4|letter"},
        {"building a text in a loop", u"var s: String; i: Integer; begin for i := 1 to 5 do s := s + IntToStr(i) + ','; "
                                      u"WriteLn(s); end.",
         u"1,2,3,4,5,"},
        {"appending the text to itself", u"var s: String; begin s := 'ab'; s := s + s + s; WriteLn(s); end.", u"ababab"},
        {"a call on the right sees the text before it", u"var s: String; function F: String; begin s := 'changed'; "
                                                        u"Result := '!'; end; begin s := 'old'; s := s + F; WriteLn(s); end.",
         u"old!"},
    };
    runTable(cases, std::size(cases));
}

// The kinds held at run time choose the operation. Two texts are joined, but '10' + 5 is a sum,
// 15. Null spreads through arithmetic and, unlike in SQL, equals Null in a comparison. An
// unassigned variant is different again: it counts as 0 in v + 1 and reads as an empty text.
TEST(Language, Variants)
{
    // A date plus 1 is still a date, so 31 January moves to "1.2.2024" and not to a bare number.
    // '5' = 5 compares as numbers, while '5' > 'a' compares as texts and is false because digits
    // sort before letters. The two failed conversions name different target types, Integer for
    // Null and Int64 for a text, and the tests hold the messages to the letter.
    const Case cases[] = {
        {"numbers and texts", u"var v: Variant; begin v := 1; v := v + 2.5; WriteLn(VarToStr(v)); v := 'a'; v := v + 'b'; "
                              u"WriteLn(v); v := '10'; v := v + 5; WriteLn(VarToStr(v)); end.",
         u"3.5|ab|15"},
        {"null makes arithmetic null and equals only null",
         u"var v: Variant; begin v := Null; v := v + 1; if VarIsNull(v) then WriteLn('null'); if v = Null then "
         u"WriteLn('eq'); if v <> 1 then WriteLn('ne'); end.",
         u"null|eq|ne"},
        {"unassigned reads as zero and as empty", u"var v: Variant; begin WriteLn(VarToStr(v) + '|' + VarToStr(v + 1)); "
                                                  u"if VarIsEmpty(v) then WriteLn('empty'); end.",
         u"|1|empty"},
        {"assigning null to a typed variable fails", u"var v: Variant; i: Integer; begin v := Null; i := v; end.",
         u"runtime EVariantTypeCastError: Could not convert variant of type (Null) into type (Integer) @1:46"},
        {"text that is no number", u"var v: Variant; i: Integer; begin v := 'x'; i := v; end.",
         u"runtime EVariantTypeCastError: Could not convert variant of type (String) into type (Int64) @1:45"},
        {"dates stay dates", u"var v: Variant; begin v := EncodeDate(2024, 1, 31); v := v + 1; WriteLn(VarToStr(v)); end.",
         u"1.2.2024"},
        {"comparisons of mixed kinds", u"var v: Variant; begin v := '5'; if v = 5 then WriteLn('num'); if v > 'a' then "
                                       u"WriteLn('x') else WriteLn('text'); end.",
         u"num|text"},
    };
    runTable(cases, std::size(cases));
}

// Static arrays are values and dynamic ones are shared, until SetLength gives the resized variable
// its own copy: after it, writing d[0] leaves c[0] at 0. Wrong index types are refused at compile
// time, wrong index values at run time. Asking whether Chr(269) is in a set of Char is merely
// false, but including it is a range error.
TEST(Language, ArraysAndSets)
{
    // An open array parameter is renumbered from 0, so a[7] of array[5..7] is seen as v[2]: 3 * 10
    // + 0 = 30. Deep reads own after the recursive call, so each level needs a set of its own.
    // Starting from [201..205] it counts the levels n = 10 to 1 for which 200 + n is in the set;
    // only 5 to 1 qualify, hence 5. In the last row w is [1, 2, 200], and taking 2 away leaves 1
    // in n.
    const Case cases[] = {
        {"static arrays copy, dynamic arrays share",
         u"var a, b: array[1..2] of Integer; c, d: array of Integer; begin a[1] := 1; b := a; b[1] := 2; SetLength(c, 1); "
         u"d := c; d[0] := 9; WriteLn(IntToStr(a[1]) + IntToStr(b[1]) + IntToStr(c[0])); end.",
         u"129"},
        {"SetLength of a shared array gives a copy",
         u"var c, d: array of Integer; begin SetLength(c, 1); d := c; SetLength(d, 2); d[0] := 5; WriteLn(IntToStr(c[0]) + "
         u"IntToStr(Length(d))); end.",
         u"02"},
        {"index out of bounds", u"var a: array[1..3] of Integer; i: Integer; begin i := 4; a[i] := 1; end.",
         u"runtime ERangeError: Range check error @1:58"},
        {"nil dynamic array", u"var a: array of String; begin WriteLn(IntToStr(Length(a)) + IntToStr(High(a))); WriteLn(a[0]); end.",
         u"0-1|runtime ERangeError: Range check error @1:81"},
        {"open array parameters start at 0",
         u"function Last(const v: array of Integer): Integer; begin Result := v[High(v)] * 10 + Low(v); end; "
         u"var a: array[5..7] of Integer; begin a[7] := 3; WriteLn(IntToStr(Last(a)) + ' ' + IntToStr(Last([4, 8]))); end.",
         u"30 80"},
        {"two dimensions", u"var g: array[1..2, 1..3] of Integer; i, j: Integer; begin for i := 1 to 2 do for j := 1 to 3 do "
                           u"g[i, j] := i * j; WriteLn(IntToStr(g[2, 3] + g[1][2])); end.",
         u"8"},
        {"sets of an enumeration", u"type TDay = (Mo, Tu, We); var s: set of TDay; begin s := [Mo, We]; if We in s then "
                                   u"WriteLn('we'); s := s - [We] + [Tu]; if (Tu in s) and not (We in s) then WriteLn('tu'); end.",
         u"we|tu"},
        {"an array indexed by an enumeration takes only its values",
         u"type TPunch = (pkIn, pkOut); var a: array[TPunch] of Integer; begin a[1] := 5; end.",
         u"compile: Incompatible types: 'TPunch' and 'Integer' @1:71"},
        {"a character outside the bounds of an array indexed by characters",
         u"var a: array['a'..'c'] of Integer; c: Char; begin c := 'd'; a[c] := 1; end.",
         u"runtime ERangeError: Range check error @1:61"},
        {"a character beyond 255 is never in a set of Char, and cannot be put in one",
         u"var s: set of Char; c: Char; begin s := ['a'..'z']; c := Chr(269); if not (c in s) then WriteLn('no'); "
         u"Include(s, c); end.",
         u"no|runtime ERangeError: Range check error @1:104"},
        {"a set of more than 64 elements has no variant form",
         u"var s: set of Byte; v: Variant; begin v := s; end.",
         u"compile: Incompatible types: 'Variant' and 'set of Byte' @1:44"},
        {"wide sets pass by value and by reference, and live in the frames of recursive routines",
         u"type TB = set of Byte; procedure Add(var s: TB; n: Integer); begin Include(s, n); end; "
         u"function Has(s: TB; n: Integer): Boolean; begin Result := n in s; end; "
         u"function Deep(n: Integer; s: TB): Integer; var own: TB; begin own := s + [n]; "
         u"if n = 0 then Result := 0 else Result := Deep(n - 1, own) + Ord(Has(own, 200 + n)); end; "
         u"var b: TB; begin Add(b, 250); Add(b, 3); WriteLn(BoolToStr(Has(b, 250), True) + BoolToStr(Has(b, 251), True)); "
         u"b := [201..205]; WriteLn(IntToStr(Deep(10, b))); end.",
         u"TrueFalse|5"},
        {"a narrow set and a wide one agree",
         u"var n: set of 0..10; w: set of Byte; begin n := [1, 2]; w := n + [200]; n := w - [2]; "
         u"WriteLn(BoolToStr(200 in w, True) + BoolToStr(1 in n, True) + BoolToStr(2 in n, True) + BoolToStr(n <= w, True)); end.",
         u"TrueTrueFalseTrue"},
    };
    runTable(cases, std::size(cases));
}
