// What a script that does not compile or fails while running reports: the
// message and the position ("line:col"), and how exceptions cross between the
// script and its host.
#include "ScriptMessageText.h"
#include "ScriptTestUtil.h"

#include <chrono>
#include <future>
#include <thread>

using scripttest::run;

// run returns one string: the script's output lines joined by '|', or for a program that does not
// compile "compile: ", the message and " @line:col". Both count from 1, so the undeclared x in
// "begin x := 1; end." stands at 1:7.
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

TEST(Errors, TheEnginesMessagesLeaveInTheSystemsLanguage)
{
    // Where a message leaves for the user it speaks the language of the
    // system's other messages (Czech unless a catalogue says otherwise); a
    // text that is not the engine's passes as it is.
    struct Case {
        // Quoted names and values are carried over while the words around them change. A value
        // that looks like a placeholder, '%1', must come out untouched and not be filled in. A
        // text is recognised only as a whole: "Division by zero" is translated, the same words
        // with a '!' added are not.
        const char16_t *engine, *shown;
    } cases[] = {
        {u"Undeclared identifier: 'x'", u"Nedeklarovaný identifikátor: 'x'"},
        {u"';' expected but identifier found", u"Očekáváno: ';', nalezeno: identifikátor"},
        {u"Incompatible types: 'Integer' and 'String'", u"Neslučitelné typy: 'Integer' a 'String'"},
        {u"Illegal character in input file: '?' (#$003F)", u"Nedovolený znak ve zdrojovém textu: '?' (#$003F)"},
        {u"Division by zero", u"Dělení nulou"},
        {u"'abc' is not a valid integer value", u"'abc' není platné celé číslo"},
        {u"'%1' is not a valid date", u"'%1' není platné datum"},
        {u"Could not convert variant of type (String) into type (Integer)",
         u"Hodnotu typu (String) nelze převést na typ (Integer)"},
        {u"Script stopped", u"Skript byl zastaven"},
        {u"Jméno musí být zadáno!", u"Jméno musí být zadáno!"},
        {u"Division by zero!", u"Division by zero!"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(scriptMessageText(QString::fromUtf16(c.engine)), QString::fromUtf16(c.shown));

    // Every failure of these programs reaches the user translated.
    const char16_t *failing[] = {
        u"begin x := 1; end.",
        u"var i: Integer;\nbegin\n  i := 1\n  WriteLn('a');\nend.",
        u"begin WriteLn(IntToStr(1, 2)); end.",
        u"var i: Integer; begin for i := 1 to 3 do i := 5; end.",
        u"function F: Integer; forward; begin end.",
        u"begin WriteLn('abc); end.",
        u"var i: Integer; begin i := 0; WriteLn(1 div i); end.",
        u"var a: array[1..2] of Integer; i: Integer; begin i := 3; a[i] := 1; end.",
        u"procedure R; begin R; end; begin R; end.",
        u"var v: Variant; i: Integer; begin v := 'x'; i := v; end.",
        u"begin WriteLn(StrToInt('x')); end.",
    };
    // Some of these programs fail to compile and others fail while running, so the message comes
    // from whichever stage stops them: compile returns false and leaves its text in the engine,
    // execute throws.
    for (const char16_t *source : failing) {
        TScriptEngine engine;
        engine.setSource(QString::fromUtf16(source));
        QString message;
        if (!engine.compile()) {
            message = engine.errorMessage();
        } else {
            try {
                engine.execute();
            } catch (const TGException &e) {
                message = e.message();
            }
        }
        // The message stays empty if a program neither failed to compile nor threw. ASSERT then
        // leaves the test, since the comparison below would say nothing about such a sample.
        ASSERT_FALSE(message.isEmpty()) << QString::fromUtf16(source).toStdString();
        // An unknown text comes back unchanged, so a result equal to the input means that the
        // message has no translation.
        EXPECT_NE(scriptMessageText(message), message) << message.toStdString();
    }
}

TEST(Errors, NestingTooDeepIsAnErrorNotACrash)
{
    // The brackets are not closed, so the parser has to give up because of the depth itself,
    // before it gets to the end of the text.
    QString deep = QStringLiteral("begin WriteLn(IntToStr(");
    for (int i = 0; i < 5000; ++i)
        deep += u'(';
    deep += u'1';
    // The first 29 characters are the message up to "@1:". The column is left out, so the exact
    // depth allowed may change without breaking this check.
    EXPECT_EQ(run(deep).left(29), u"compile: Nesting too deep @1:"_qs);
    // A long flat chain is no deep nesting: it compiles, runs and is freed.
    QString chain = QStringLiteral("var i: Integer; begin i := 0");
    for (int i = 0; i < 19999; ++i)
        chain += QStringLiteral(" + 1");
    EXPECT_EQ(run(chain + u"; WriteLn(IntToStr(i)); end."_qs), u"19999"_qs);
    // The chain above has 19999 additions and compiles; two more make 20001 and are refused for
    // their length, not for nesting. The bound falls between the two.
    EXPECT_TRUE(run(chain + u" + 1 + 1; end."_qs).startsWith(u"compile: Expression too long @1:"_qs));
}

// Inside the script E.Message is Czech, while the same error left uncaught leaves the engine in
// English: "10 div i" gives "Dělení nulou" here and "Division by zero" in
// RuntimeErrorsHaveClassMessageAndPosition.
TEST(Errors, RoutinesFailInTheProgramsLanguage)
{
    // E.Message speaks the system's language whichever routine or operation failed.
    struct Case {
        // The last row raises the engine's own English wording from the script. It stays as
        // written, so the translation depends on who raised the error and not on the text alone.
        const char16_t *statement, *message;
    } cases[] = {
        {u"i := StrToInt('abc')", u"EConvertError: 'abc' není platné celé číslo"},
        {u"d := StrToDate('x')", u"EConvertError: 'x' není platné datum"},
        {u"d := StrToFloat('1,5x')", u"EConvertError: '1,5x' není platné číslo"},
        {u"i := 10 div i", u"EDivByZero: Dělení nulou"},
        {u"d := 1 / d", u"EZeroDivide: Dělení nulou"},
        {u"a[i + 4] := 1", u"ERangeError: Hodnota je mimo rozsah"},
        {u"d := EncodeDate(2024, 13, 1)", u"EConvertError: Neplatný argument pro kódování data"},
        {u"d := EncodeTime(25, 0, 0, 0)", u"EConvertError: Neplatný argument pro kódování času"},
        {u"raise Exception.Create('Division by zero')", u"Exception: Division by zero"},
    };
    for (const auto &c : cases) {
        // The statement takes the place of %1 inside the try. With i and d at 0, "10 div i" and "1
        // / d" divide by zero, and a[i + 4] asks for element 4 of an array that ends at 3. A
        // statement that did not fail would print nothing and so miss its expected text.
        const QString source = QStringLiteral("var i: Integer; d: Double; a: array[1..3] of Integer; begin i := 0; d := 0; "
                                              "try %1; except on E: Exception do WriteLn(E.ClassName + ': ' + E.Message); "
                                              "end; end.")
                                   .arg(QString::fromUtf16(c.statement));
        EXPECT_EQ(run(source), QString::fromUtf16(c.message)) << QString::fromUtf16(c.statement).toStdString();
    }
}

// An error that leaves a running script is reported as "runtime ", its class, message and
// position. The position is the start of the statement, not of the failing operator: "10 div i"
// inside WriteLn is reported at 4:3, where WriteLn begins.
TEST(Errors, RuntimeErrorsHaveClassMessageAndPosition)
{
    // Similar failures are told apart: 1 / 0 is EZeroDivide, 0 / 0 is EInvalidOp and an integer
    // div by 0 is EDivByZero. A call on a nil or a freed object is EAccessViolation with its own
    // text, but a second Free is EInvalidPointer. In the last row the first cast succeeds, which
    // shows that output written before a failure is kept ahead of it.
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
    // Abort shows as the bare word "abort", with no class, message or position. Lines written
    // before it stay, and "after" is not reached.
    EXPECT_EQ(run(u"begin WriteLn('before'); Abort; WriteLn('after'); end."_qs), u"before|abort"_qs);
    // A handler catches it like any other exception; raised again, it stays silent.
    EXPECT_EQ(run(u"begin try Abort; except on E: EAbort do WriteLn('caught ' + E.ClassName); end; "
                  u"try Abort; except raise; end; end."_qs),
              u"caught EAbort|abort"_qs);
}

TEST(Errors, StepLimitIsNotCaughtByTheScript)
{
    // The except part is passed over: there is no "caught" in the result, and the error still
    // names the loop at 1:28.
    EXPECT_EQ(run(u"var log: String; begin try while True do ; except WriteLn('caught'); end; end."_qs),
              u"runtime EScriptTerminated: Script terminated @1:28"_qs);
    // A finally part does run although the steps are used up, and the termination goes on after
    // it.
    EXPECT_EQ(run(u"begin try while True do ; finally WriteLn('finally'); end; end."_qs),
              u"finally|runtime EScriptTerminated: Script terminated @1:11"_qs);
}

TEST(Errors, StopRequestFromAnotherThreadEndsTheRun)
{
    // The script tells when it runs; another thread asks for the stop. The
    // script's handlers cannot keep it; its finally part runs.
    scripttest::OutputUnit out;
    // Holds the stop back until the script is inside its try. A request made earlier would end the
    // run at 1:1, as the second run below shows, and the finally part would not be seen.
    std::promise<void> started;
    // A promise can be set only once, a second set_value throws std::future_error, so the script
    // calls Started ahead of the loop and not in it.
    out.addFunction(u"procedure Started"_qs, [&](TScriptCall &) {
        started.set_value();
        return TScriptValue();
    });
    TScriptEngine engine(&out);
    // The thread uses engine and started by reference, so it must be joined before they are
    // destroyed. It waits without a timeout: if the script did not reach Started, the join would
    // not return.
    std::thread stopper([&] {
        started.get_future().wait();
        engine.requestStop();
    });
    // The inner try stands inside the loop, so a stop that could be caught would print "caught"
    // and the loop would go on.
    const QString result = scripttest::runOn(
        engine, out,
        u"var i: Integer; begin try Started; while True do try Inc(i) except WriteLn('caught') end; "
        u"finally WriteLn('finally') end; end."_qs);
    stopper.join();
    // Where the loop is when the request arrives differs from run to run, so the text from '@' on
    // is cut off. The space before it remains, hence the one at the end of the expected text.
    EXPECT_EQ(result.section(u'@', 0, 0), u"finally|runtime EScriptTerminated: Script stopped "_qs);

    // The request holds for later runs until it is reset (or the engine cleared).
    EXPECT_TRUE(engine.stopRequested());
    // The run ends before its first statement. The "finally" of the first run is not repeated, so
    // the result of runOn holds the output of its own run only.
    EXPECT_EQ(scripttest::runOn(engine, out, u"begin WriteLn('again'); end."_qs),
              u"runtime EScriptTerminated: Script stopped @1:1"_qs);
    engine.resetStop();
    EXPECT_EQ(scripttest::runOn(engine, out, u"begin WriteLn('again'); end."_qs), u"again"_qs);
}

TEST(Errors, PulseComesWhileTheScriptRunsAndMayStopIt)
{
    // A loop of script calls and one of host calls alike: the pulse comes in
    // the running thread, and a stop asked there ends the run.
    for (const char16_t *loop : {u"while True do P;", u"while True do WriteLn('x');"}) {
        scripttest::OutputUnit out;
        TScriptEngine engine(&out);
        int pulses = 0;
        const auto thread = std::this_thread::get_id();
        // The second argument is the interval, kept low so that three pulses come soon. The
        // callback runs in the middle of the script and uses engine and pulses by reference, so
        // both must live as long as the run.
        engine.setPulse(
            [&] {
                EXPECT_EQ(std::this_thread::get_id(), thread);
                if (++pulses == 3)
                    engine.requestStop();
            },
            1);
        const QString source = u"procedure P; begin end; begin "_qs + QString::fromUtf16(loop) + u" end."_qs;
        const QString result = scripttest::runOn(engine, out, source);
        // The WriteLn loop leaves many "x" lines ahead of the error, so only the part after the
        // last '|' is compared. For the loop over P that is the whole text.
        EXPECT_EQ(result.section(u'|', -1).section(u'@', 0, 0), u"runtime EScriptTerminated: Script stopped "_qs);
        // Exactly 3, because no further pulse comes once the stop has been asked for.
        EXPECT_EQ(pulses, 3);
    }
}

// A Storno is seen within one routine's time whatever the script calls: host
// routines that each take long (as a text routine over a long text does)
// look at the stop request and the pulse by the clock, however few they are.
TEST(Errors, EachSlowHostCallMeetsThePulseAndTheStopRequest)
{
    scripttest::OutputUnit out;
    int calls = 0;
    // A call sleeps 20 ms, far above the interval of 1 set below, so another pulse is due by the
    // time the next call starts.
    out.addFunction(u"procedure Slow"_qs, [&](TScriptCall &) {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return TScriptValue();
    });
    TScriptEngine engine(&out);
    int pulses = 0;
    engine.setPulse(
        [&] {
            if (++pulses == 3)
                engine.requestStop();
        },
        1);
    const QString result = scripttest::runOn(engine, out, u"begin while True do Slow; end."_qs);
    EXPECT_EQ(result.section(u'@', 0, 0), u"runtime EScriptTerminated: Script stopped "_qs);
    // Every call took longer than the pulse's interval: a pulse before each.
    EXPECT_EQ(pulses, 3);
    // Pulses 1, 2 and 3 come ahead of calls 1, 2 and 3, and the third asks for the stop. Two calls
    // are finished by then, and at most one more may start.
    EXPECT_LE(calls, 3);
}

// The script's own work on long texts counts by the characters it touches: a
// loop of few, long turns meets a stop request within a turn, not after the
// many turns a loop of short ones takes between two looks.
TEST(Errors, LoopTurnsOverLongTextsMeetTheStopRequestAtOnce)
{
    // Each turn works on a text of a million characters in another way: joining two into a new
    // one, inserting into one, and comparing two of equal content.
    for (const char16_t *turn : {u"t := s + s;", u"Insert('y', s, 2);", u"if s = t then;"}) {
        scripttest::OutputUnit out;
        // The script asks for the stop itself, right before the loop. The request already stands
        // when the first turn begins, so the turns counted measure only how long it goes unseen.
        out.addFunction(u"procedure StopNow"_qs, [](TScriptCall &c) {
            c.engine()->requestStop();
            return TScriptValue();
        });
        TScriptEngine engine(&out);
        // Turns belongs to the host and not to the script's own variables, so its value can be
        // read below after the run has ended in an error.
        engine.addVariable(u"Turns"_qs, u"Integer"_qs, TScriptValue(qint64(0)));
        const QString result = scripttest::runOn(
            engine, out,
            u"var s, t: String; begin s := StringOfChar('x', 1000000); t := s; StopNow; while True do begin "_qs +
                QString::fromUtf16(turn) + u" Turns := Turns + 1; end; end."_qs);
        EXPECT_EQ(result.section(u'@', 0, 0), u"runtime EScriptTerminated: Script stopped "_qs) << result.toStdString();
        // Turns grows at the end of a turn, after the work on the text, so a value of 2 means that
        // the loop was left in its third turn at the latest.
        EXPECT_LE(engine.variable(u"Turns"_qs).toInt64(), 2) << QString::fromUtf16(turn).toStdString();
    }
}

TEST(Errors, StepLimitCountsLoopTurnsAndCalls)
{
    // Exactly the limit's number of steps run: here three loop turns and three
    // calls, whatever work on long texts the turns do besides.
    for (const char16_t *turn : {u"P;", u"begin s := s + StringOfChar('x', 100000); P; end;"})
        for (qint64 limit : {6, 5}) {
            // Three turns and three calls of P make 6 steps. With a limit of 6 the loop completes
            // and "done" appears, so neither StringOfChar nor the WriteLn after the loop costs a
            // step. With 5 the sixth step is refused and "done" is missing.
            const QString result = run(u"procedure P; begin end; var i: Integer; s: String; begin for i := 1 to 3 do "_qs +
                                           QString::fromUtf16(turn) + u" WriteLn('done'); end."_qs,
                                       [limit](TScriptEngine &e) { e.setStepLimit(limit); });
            EXPECT_EQ(result.section(u'@', 0, 0),
                      limit == 6 ? u"done"_qs : u"runtime EScriptTerminated: Script terminated "_qs)
                << QString::fromUtf16(turn).toStdString() << " " << limit;
        }
    // New engines take the process-wide default.
    TScriptEngine::setDefaultStepLimit(1000);
    TScriptEngine limited;
    // 0 stands for no limit and reads back as the largest qint64. The engine built above keeps its
    // 1000, as the default is taken at construction. The default is shared by the whole process,
    // so a 1000 left in place would also reach engines built by later tests.
    TScriptEngine::setDefaultStepLimit(0);
    TScriptEngine unlimited;
    EXPECT_EQ(limited.stepLimit(), 1000);
    EXPECT_EQ(unlimited.stepLimit(), std::numeric_limits<qint64>::max());
}

TEST(Errors, MemoryBeyondTheLimitIsRefusedBeforeItIsTaken)
{
    // Each fails at once with "Out of memory" (nothing the size of the request
    // is allocated first), and a handler of the script may catch it.
    struct Case {
        // The limit set below is 16 << 20 = 16777216 bytes. The first array has 5000 * 5000 =
        // 25000000 elements, too many even at one byte each, and as a global it fails at 1:1,
        // before the first statement. The loops that double a text would reach 2^24 characters
        // after 24 turns, so they end soon; QuotedStr grows as fast, turning n quotes into 2n + 2.
        const char16_t *source, *expected;
    } cases[] = {
        {u"var a: array[0..4999, 0..4999] of Integer; begin WriteLn('never'); end.",
         u"runtime EOutOfMemory: Out of memory @1:1"},
        {u"var a: array[0..99999999999] of Byte; begin end.", u"compile: Data type too large @1:14"},
        {u"var a: array of Integer; begin SetLength(a, 1000000000); end.", u"runtime EOutOfMemory: Out of memory @1:32"},
        {u"var a: array of array of Integer; begin SetLength(a, 100000, 100000); end.",
         u"runtime EOutOfMemory: Out of memory @1:41"},
        {u"procedure R; var a: array[1..100000] of Integer; begin R; end; begin R; end.",
         u"runtime EOutOfMemory: Out of memory @1:56"},
        {u"var s: String; begin s := 'x'; while True do s := s + s; end.", u"runtime EOutOfMemory: Out of memory @1:46"},
        // Every routine that makes a text keeps to the limits, those that
        // check nothing of their own too.
        {u"var s: String; begin s := 'x'; while True do s := StringReplace(s, 'x', 'xx', [rfReplaceAll]); end.",
         u"runtime EOutOfMemory: Out of memory @1:46"},
        {u"var s: String; begin s := ''''; while True do s := QuotedStr(s); end.",
         u"runtime EOutOfMemory: Out of memory @1:47"},
        {u"var s: String; begin s := 'x'; while True do s := DupeString(s, 2); end.",
         u"runtime EOutOfMemory: Out of memory @1:46"},
        {u"var a: array of String; i: Integer; begin SetLength(a, 1000); "
         u"for i := 0 to 999 do a[i] := StringOfChar('x', 1000000); end.",
         u"runtime EOutOfMemory: Out of memory @1:84"},
        {u"var a: array of Integer; begin try SetLength(a, 1000000000); except on E: EOutOfMemory do WriteLn('caught'); "
         u"end; SetLength(a, 10); WriteLn(IntToStr(Length(a))); end.",
         u"caught|10"},
        // Several dimensions fail whole: the rows made before the one that did
        // not fit go again, the array is as it was, and the memory is free.
        {u"var a: array of array of Integer; b: array of Integer; begin SetLength(a, 2, 3); a[1][2] := 7; "
         u"try SetLength(a, 1000, 3000); except on E: EOutOfMemory do WriteLn('caught'); end; "
         u"WriteLn(IntToStr(Length(a)) + ' ' + IntToStr(Length(a[1])) + ' ' + IntToStr(a[1][2])); "
         u"SetLength(b, 400000); WriteLn(IntToStr(Length(b))); end.",
         u"caught|2 3 7|400000"},
        {u"var a: array of array of array of Integer; begin SetLength(a, 3, 2, 2); a[0][1][1] := 5; "
         u"try SetLength(a, 2, 2000, 2000); except on E: EOutOfMemory do WriteLn('caught'); end; "
         u"WriteLn(IntToStr(Length(a)) + IntToStr(Length(a[2])) + IntToStr(Length(a[2][1])) + IntToStr(a[0][1][1])); end.",
         u"caught|3225"},
    };
    // In the row with 1000 texts no single text is too large, but their sum is. In the last row
    // the refused call asked for a first dimension of 2, yet the printed 3, 2, 2 and 5 show the
    // old array intact. The run after this loop takes 10 * 500000 = 5000000 elements in turn, more
    // than the 3000000 refused at once in the table, so it depends on memory being given back.
    for (const auto &c : cases)
        EXPECT_EQ(run(QString::fromUtf16(c.source), [](TScriptEngine &e) { e.setMemoryLimit(16 << 20); }),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.source).toStdString();
    // Within the limit, memory once given back may be taken again.
    EXPECT_EQ(run(u"var a: array of Integer; i: Integer; begin for i := 1 to 10 do begin SetLength(a, 500000); "
                  u"SetLength(a, 0); end; WriteLn('done'); end."_qs,
                  [](TScriptEngine &e) { e.setMemoryLimit(16 << 20); }),
              u"done"_qs);
}

TEST(Errors, RecursionIsBoundedByTheStackNotByACount)
{
    // D goes down to 0 and adds 1 on each way back, so D(100000) needs 100001 nested calls and
    // yields 100000 only if they all return. With large locals, as in the test above, the memory
    // limit is met first and the error is EOutOfMemory instead.
    EXPECT_EQ(run(u"function D(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := D(n - 1) + 1; end; "
                  u"begin WriteLn(IntToStr(D(100000))); end."_qs),
              u"100000"_qs);
    // A smaller memory limit gives a shallower stack; the overflow is the script's error.
    EXPECT_EQ(run(u"var n: Integer; procedure R; begin Inc(n); R; end; begin try R; except on E: EStackOverflow do "
                  u"WriteLn(E.Message + BoolToStr(n > 1000, True)); end; end."_qs,
                  [](TScriptEngine &e) { e.setMemoryLimit(8 << 20); }),
              u"Přetečení zásobníkuTrue"_qs);
}

TEST(Errors, HostExceptionsReachTheScriptAndLeaveWithTheirKind)
{
    scripttest::OutputUnit out;
    // Kind picks what the host throws: 1 a database error, 2 a standard C++ exception, anything
    // else a conversion error. The standard one has no class the script knows, so it arrives as
    // Exception with its what() text as the message.
    out.addFunction(u"procedure Fail(Kind: Integer)"_qs, [](TScriptCall &c) -> TScriptValue {
        if (c.asInteger(0) == 1)
            throw EDatabaseError(QStringLiteral("database down"));
        if (c.asInteger(0) == 2)
            throw std::runtime_error("plain C++");
        throw EConvertError(QStringLiteral("bad value"));
    });
    // The output unit is shared by the calls below, so its lines are cleared first, while each
    // call gets a new engine. Script output and the notes about an exception that leaves go into
    // one list, in the order they happen.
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
                // Rethrowing is how the type behind the exception pointer is found out.
                // std::rethrow_exception must not be given a null pointer, so an error that gets
                // here needs an original.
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
    // Raising the caught object by name counts as raising it again unchanged. The position is that
    // of the raise, 1:46, and not of Fail(1) at 1:11.
    EXPECT_EQ(runWith(u"begin try Fail(1); except on E: Exception do raise E; end; end."_qs),
              u"EDatabaseError: database down @1:46|original EDatabaseError"_qs);
    // A message the handler changed goes out with the script's exception.
    EXPECT_EQ(runWith(u"begin try Fail(1); except on E: Exception do begin E.Message := 'while saving: ' + E.Message; "
                      u"raise; end; end; end."_qs),
              u"EDatabaseError: while saving: database down @1:95|original other"_qs);
}
