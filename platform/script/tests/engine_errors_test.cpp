// What a script that does not compile or fails while running reports: the
// message and the position ("line:col"), and how exceptions cross between the
// script and its host.
#include "ScriptTestUtil.h"

using scripttest::run;

TEST(Errors, CompileErrorsHaveMessageAndPosition)
{
    struct Case {
        const char16_t *source, *expected;
    } cases[] = {
        {u"begin x := 1; end.", u"compile: Undeclared identifier: 'x' @1:7"},
        {u"var i: Integer;\nbegin\n  i := 1\n  WriteLn('a');\nend.", u"compile: ';' expected but identifier found @4:3"},
        {u"var i: Integer; begin i := 'a' + 'b'; end.", u"compile: Incompatible types: 'Integer' and 'String' @1:28"},
        {u"var s: String; begin s := 5; end.", u"compile: Incompatible types: 'String' and 'Integer' @1:27"},
        {u"begin WriteLn(IntToStr(1, 2)); end.", u"compile: Too many actual parameters @1:23"},
        {u"begin WriteLn(Copy('a')); end.", u"compile: Not enough actual parameters @1:19"},
        {u"var i: Integer; begin for i := 1 to 3 do i := 5; end.",
         u"compile: Illegal assignment to for-loop variable 'i' @1:42"},
        {u"begin Break; end.", u"compile: BREAK or CONTINUE outside of loop @1:7"},
        {u"begin WriteLn('abc); end.", u"compile: Unterminated string @1:15"},
        {u"var i: Integer; begin case i of 1: ; 1: ; end; end.", u"compile: Duplicate case label @1:38"},
        {u"var i: Integer; begin if i then WriteLn('x'); end.", u"compile: Type of expression must be BOOLEAN @1:26"},
        {u"procedure P(var x: Integer); begin end; begin P(5); end.", u"compile: Variable required @1:49"},
        {u"procedure P(var x: Integer); begin end; var b: Byte; begin P(b); end.",
         u"compile: Types of actual and formal var parameters must be identical @1:62"},
        {u"const C = 1; begin C := 2; end.", u"compile: Left side cannot be assigned to @1:20"},
        {u"var l: TStringList; begin l.Nothing; end.", u"compile: Undeclared identifier: 'Nothing' @1:29"},
        {u"var l: TStringList; begin l.Count := 1; end.", u"compile: Cannot assign to a read-only property @1:29"},
        {u"var i, i: Integer; begin end.", u"compile: Identifier redeclared: 'i' @1:8"},
        {u"function F: Integer; forward; begin end.", u"compile: Unsatisfied forward or external declaration: 'F' @1:10"},
        {u"function F(a: Integer): Integer; forward; function F(a, b: Integer): Integer; begin end; begin end.",
         u"compile: Declaration of 'F' does not match its forward declaration @1:52"},
        {u"begin WriteLn(1 div 0); end.", u"compile: Division by zero @1:15"},
        {u"begin if 1 < 'a' then ; end.", u"compile: Incompatible types: 'Integer' and 'Char' @1:10"},
        {u"begin WriteLn('a') end", u"a"}, // a program without the final dot is taken
        {u"begin end. x", u"compile: Unexpected text after the end of the program @1:12"},
        {u"begin goto x; end.", u"compile: Labels and GOTO are not supported @1:7"},
        {u"type T = class end; begin end.", u"compile: Declaring classes and records is not supported @1:10"},
        {u"begin WriteLn(#); end.", u"compile: Invalid character code @1:15"},
        {u"begin ? end.", u"compile: Illegal character in input file: '?' (#$003F) @1:7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(QString::fromUtf16(c.source)), QString::fromUtf16(c.expected)) << QString::fromUtf16(c.source).toStdString();
}

TEST(Errors, NestingTooDeepIsAnErrorNotACrash)
{
    QString deep = QStringLiteral("begin WriteLn(IntToStr(");
    for (int i = 0; i < 5000; ++i)
        deep += u'(';
    deep += u'1';
    EXPECT_EQ(run(deep).left(29), u"compile: Nesting too deep @1:"_qs);
    QString chain = QStringLiteral("var i: Integer; begin i := 0");
    for (int i = 0; i < 5000; ++i)
        chain += QStringLiteral(" + 1");
    EXPECT_EQ(run(chain + u"; end."_qs).left(29), u"compile: Nesting too deep @1:"_qs);
}

TEST(Errors, RuntimeErrorsHaveClassMessageAndPosition)
{
    struct Case {
        const char16_t *source, *expected;
    } cases[] = {
        {u"var i: Integer;\nbegin\n  i := 0;\n  WriteLn(IntToStr(10 div i));\nend.",
         u"runtime EDivByZero: Division by zero @4:3"},
        {u"var d: Double; begin d := 0; d := 1 / d; end.", u"runtime EZeroDivide: Floating point division by zero @1:30"},
        {u"var d: Double; begin d := 0; d := d / d; end.", u"runtime EInvalidOp: Invalid floating point operation @1:30"},
        {u"var d: Double; begin d := 1e308; d := d * 10; end.", u"runtime EOverflow: Floating point overflow @1:34"},
        {u"begin WriteLn(IntToStr(StrToInt('12a'))); end.",
         u"runtime EConvertError: '12a' is not a valid integer value @1:7"},
        {u"var l: TStringList; begin l.Add('x'); end.", u"runtime EAccessViolation: Access violation: the object is nil @1:27"},
        {u"var l: TStringList; begin l := TStringList.Create; l.Free; l.Add('x'); end.",
         u"runtime EAccessViolation: Access violation: the object was freed @1:60"},
        {u"var l: TStringList; begin l := TStringList.Create; l.Free; l.Free; end.",
         u"runtime EInvalidPointer: Invalid pointer operation @1:60"},
        {u"var l: TStringList; begin l := TStringList.Create; WriteLn(l[3]); end.",
         u"runtime EStringListError: List index out of bounds (3) @1:52"},
        {u"procedure R; begin R; end; begin R; end.", u"runtime EStackOverflow: Stack overflow @1:20"},
        {u"begin while True do ; end.", u"runtime EScriptTerminated: Script terminated @1:7"},
        {u"begin raise Exception.Create('mine'); end.", u"runtime Exception: mine @1:7"},
        {u"begin RaiseException('raised'); end.", u"runtime Exception: raised @1:7"},
        {u"begin raise; end.", u"runtime Exception: Re-raising an exception only allowed in exception handler @1:7"},
        {u"var o: TObject; l: TStringList; begin o := TStringList.Create; l := o as TStringList; WriteLn('as'); "
         u"o := Exception.Create('x'); l := o as TStringList; end.",
         u"as|runtime EInvalidCast: Invalid class typecast @1:130"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(QString::fromUtf16(c.source)), QString::fromUtf16(c.expected)) << QString::fromUtf16(c.source).toStdString();
}

TEST(Errors, AbortIsSilentAndToldApart)
{
    EXPECT_EQ(run(u"begin WriteLn('before'); Abort; WriteLn('after'); end."_qs), u"before|abort"_qs);
    // A handler catches it like any other exception; raised again, it stays silent.
    EXPECT_EQ(run(u"begin try Abort; except on E: EAbort do WriteLn('caught ' + E.ClassName); end; "
                  u"try Abort; except raise; end; end."_qs),
              u"caught EAbort|abort"_qs);
}

TEST(Errors, StepLimitIsNotCaughtByTheScript)
{
    EXPECT_EQ(run(u"var log: String; begin try while True do ; except WriteLn('caught'); end; end."_qs),
              u"runtime EScriptTerminated: Script terminated @1:28"_qs);
    EXPECT_EQ(run(u"begin try while True do ; finally WriteLn('finally'); end; end."_qs),
              u"finally|runtime EScriptTerminated: Script terminated @1:11"_qs);
}

TEST(Errors, HostExceptionsReachTheScriptAndLeaveWithTheirKind)
{
    scripttest::OutputUnit out;
    out.addFunction(u"procedure Fail(Kind: Integer)"_qs, [](TScriptCall &c) -> TScriptValue {
        if (c.asInteger(0) == 1)
            throw EDatabaseError(QStringLiteral("database down"));
        if (c.asInteger(0) == 2)
            throw std::runtime_error("plain C++");
        throw EConvertError(QStringLiteral("bad value"));
    });
    auto runWith = [&](const QString &source) {
        out.lines.clear();
        TScriptEngine engine(&out);
        engine.setSource(source);
        EXPECT_TRUE(engine.compile()) << engine.errorMessage().toStdString();
        try {
            engine.execute();
        } catch (const EScriptRuntimeError &e) {
            out.lines << QStringLiteral("%1: %2 @%3").arg(e.exceptionClassName(), e.message(), e.position());
            try {
                std::rethrow_exception(e.original());
            } catch (const EDatabaseError &) {
                out.lines << QStringLiteral("original EDatabaseError");
            } catch (...) {
                out.lines << QStringLiteral("original other");
            }
        }
        return out.lines.join(u'|');
    };
    EXPECT_EQ(runWith(u"begin try Fail(1); except on E: EDatabaseError do WriteLn('db: ' + E.Message); end; "
                      u"try Fail(2); except on E: Exception do WriteLn(E.ClassName + ': ' + E.Message); end; "
                      u"try Fail(3); except on E: EConvertError do WriteLn(ExceptionMessage); end; end."_qs),
              u"db: database down|Exception: plain C++|bad value"_qs);
    // Raised again unchanged, the host's own exception leaves the engine.
    EXPECT_EQ(runWith(u"begin try Fail(1); except on E: Exception do raise; end; end."_qs),
              u"EDatabaseError: database down @1:46|original EDatabaseError"_qs);
    EXPECT_EQ(runWith(u"begin try Fail(1); except on E: Exception do raise E; end; end."_qs),
              u"EDatabaseError: database down @1:46|original EDatabaseError"_qs);
    // A message the handler changed goes out with the script's exception.
    EXPECT_EQ(runWith(u"begin try Fail(1); except on E: Exception do begin E.Message := 'while saving: ' + E.Message; "
                      u"raise; end; end; end."_qs),
              u"EDatabaseError: while saving: database down @1:95|original other"_qs);
}
