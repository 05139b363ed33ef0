// The program's routines as scripts call them: texts, numbers, dates, message
// boxes and running programs, each case a small script and its output.
#include "RunProcess.h"
#include "ScriptLibraryOutline.h"
#include "ScriptsTestUtil.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QThread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

using scriptstest::run;

// One script and the text run() must return for it. Separate WriteLn calls are joined by a bar, so
// lines "2" and "[]" are expected as "2|[]"; the padding case writes its bars itself, within a
// single line.
struct Case {
    const char *name;
    QString source;
    QString expected;
};

void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        // The trace puts the case's name into a failure message. EXPECT_EQ does not stop the loop,
        // so one run reports all failing cases.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.source), c.expected);
    }
}

// Pins down the details scripts may rely on. TranslateStr maps by position: a to x, b to y, d to
// z, so "abcdef" becomes "xyczef". FilterStr repeats its removal: "aabbab" leaves "ab" after one
// pass and nothing after the next, while "xAby" stays because case counts. In "130", CompStr gives
// 1, and StringPos finds "C" at 3 without regard to case and at 0, not found, with it.
TEST(ScriptBindings, StringFunctions)
{
    runCases({
        {"names in any case", u"begin WriteLn(rePLACEstr('Abc aBC', 'abc', 'x')); end."_qs, u"x x"_qs},
        {"replacement not searched again", u"begin WriteLn(ReplaceStr('aa', 'a', 'aa')); end."_qs, u"aaaa"_qs},
        {"translate", u"begin WriteLn(TranslateStr('abcdef', 'abd', 'xyz')); end."_qs, u"xyczef"_qs},
        {"filter until none is left", u"begin WriteLn('[' + FilterStr('aabbab', 'ab') + ']' + FilterStr('xAby', 'ab')); end."_qs,
         u"[]xAby"_qs},
        {"words with two delimiters in a row",
         u"begin WriteLn(IntToStr(WordCount('a,,b', ','))); WriteLn('[' + ExtractWord(3, 'a,,b', ',') + ']'); end."_qs,
         u"2|[]"_qs},
        {"word position and index",
         u"begin WriteLn(IntToStr(WordPosition(2, ' ab  cd', ' '))); WriteLn(IntToStr(WordIndex('ab cd', 'CD', ' '))); end."_qs,
         u"6|-1"_qs},
        {"word present with exact case",
         u"begin WriteLn(BoolToStr(IsWordPresent('cd', 'ab cd', ' '), True) + BoolToStr(IsWordPresent('CD', 'ab cd', ' '), True)); end."_qs,
         u"TrueFalse"_qs},
        {"nth occurrence", u"begin WriteLn(IntToStr(NPos('a', 'xaxaxa', 3)) + '/' + IntToStr(NPos('a', 'xaxaxa', 4))); end."_qs,
         u"6/0"_qs},
        {"padding",
         u"begin WriteLn(AddCharsLeft('0', 'abc', 5) + '|' + AddCharsLeft('0', 'abc', 2) + '|' + AddCharsRight('.', 'ab', 4)); end."_qs,
         u"00abc|abc|ab.."_qs},
        {"centre, odd space in front", u"begin WriteLn('[' + CenterStr('ab', 5) + ']'); end."_qs, u"[  ab ]"_qs},
        {"spaces",
         u"begin WriteLn('[' + DelStartEndSpaces('  a  b ') + '][' + DelDoubleSpaces('a   b') + '][' + DelAllSpaces(' a b ') + ']'); end."_qs,
         u"[a  b][a b][ab]"_qs},
        {"char parameters take the first character",
         u"begin WriteLn(DelChars('abcabc', 'bz') + BuildStr('xy', 3) + CopyToMyChar('ab;cd', ';')); end."_qs,
         u"acacxxxab"_qs},
        {"compare and position",
         u"begin WriteLn(IntToStr(CompStr('a', 'B')) + IntToStr(StringPos('C', 'abc', False)) + IntToStr(StringPos('C', 'abc', True))); end."_qs,
         u"130"_qs},
        {"last char of an empty text", u"begin WriteLn(IntToStr(Ord(LastChar(''))) + LastChar('ab')); end."_qs, u"0b"_qs},
        {"first chars upper", u"begin WriteLn(FirstCharsUpper('jAN nOVÁK', ' ')); end."_qs, u"Jan Novák"_qs},
        {"md5", u"begin WriteLn(GetMD5Hash('abc')); end."_qs, u"900150983CD24FB0D6963F7D28E17F72"_qs},
        {"tabs", u"begin WriteLn(TabToSpace('a'#9'b', 3)); end."_qs, u"a   b"_qs},
        {"a text too long to build", u"begin WriteLn(BuildStr('x', 2000000000)); end."_qs, u"error: Out of memory"_qs},
    });
}

// The third argument of FltRoundToIncrement is not the direction but the increment: for 7 and 5,
// direction -1 gives 5, 0 the nearest multiple 5, and 1 gives 10, hence "5510". FltEqual compares
// at the given number of decimals, so 1.004 and 1.001 are equal at two.
TEST(ScriptBindings, NumberAndFormatFunctions)
{
    runCases({
        {"round halves away from zero",
         u"begin WriteLn(FloatToStr(FltRound(2.5, 0)) + ' ' + FloatToStr(FltRound(-2.5, 0)) + ' ' + FloatToStr(FltRound(1.25, 1))); end."_qs,
         u"3 -3 1.3"_qs},
        {"round to an increment",
         u"begin WriteLn(FloatToStr(FltRoundToIncrement(7, -1, 5)) + FloatToStr(FltRoundToIncrement(7, 0, 5)) + FloatToStr(FltRoundToIncrement(7, 1, 5))); end."_qs,
         u"5510"_qs},
        {"min, max, equal",
         u"begin WriteLn(FloatToStr(FltMin(2, 2)) + FloatToStr(FltMax(1, 3)) + BoolToStr(FltEqual(1.004, 1.001, 2), True)); end."_qs,
         u"23True"_qs},
        {"number in words", u"begin WriteLn(NumberToText(21)); end."_qs, u"dvacetjedna"_qs},
    });
}

// Dates are day numbers with the time as a fraction, so 1.25 is 30 hours. Weeks start on Monday
// and belong to the period that holds their Thursday: 3 January 2021 falls in week 53 of 2020, and
// Saturday 1 June 2024 in the fifth week of May. DateDiff from 2 January 2022 to 5 March 2024
// gives 2 years, 2 months and 3 days whichever date comes first.
TEST(ScriptBindings, DateFunctions)
{
    runCases({
        {"months and years keep to the month's length",
         u"begin WriteLn(DateToStr(IncMonth(EncodeDate(2024, 3, 31), -1)) + ' ' + DateToStr(IncYear(EncodeDate(2008, 2, 29), 1))); end."_qs,
         u"29.2.2024 28.2.2009"_qs},
        {"days in a period count both ends",
         u"var d: TDateTime; begin d := EncodeDate(2024, 5, 1); WriteLn(IntToStr(DaysInPeriod(d, d)) + IntToStr(DaysInPeriod(d + 1, d))); end."_qs,
         u"12"_qs},
        {"hours as numbers",
         u"begin WriteLn(FloatToStr(TimeToFloat(1.25)) + ' ' + FloatToTimeString(30.5) + ' ' + FloatToTimeString(-1.25)); end."_qs,
         u"30 30:30 -1:15"_qs},
        {"weeks from Monday",
         u"begin WriteLn(DateToStr(FirstDayOfWeek(EncodeDate(2024, 6, 9))) + ' ' + DateToStr(LastDayOfWeek(EncodeDate(2024, 6, 3))) + ' ' + IntToStr(DayOfTheWeek(EncodeDate(2024, 6, 9)))); end."_qs,
         u"3.6.2024 9.6.2024 7"_qs},
        {"interval includes both ends",
         u"begin WriteLn(BoolToStr(inInterval(1, 2, 1), True) + BoolToStr(inInterval(1, 2, 2), True) + BoolToStr(inInterval(1, 2, 2.5), True)); end."_qs,
         u"TrueTrueFalse"_qs},
        {"difference in either order",
         u"var d, m, y: Word; begin DateDiff(EncodeDate(2024, 3, 5), EncodeDate(2022, 1, 2), d, m, y); WriteLn(IntToStr(y) + '/' + IntToStr(m) + '/' + IntToStr(d)); end."_qs,
         u"2/2/3"_qs},
        {"weeks of the year and month",
         u"begin WriteLn(IntToStr(WeekOfTheYear(EncodeDate(2021, 1, 3))) + ' ' + IntToStr(WeeksInYear(EncodeDate(2020, 6, 1))) + ' ' + IntToStr(WeekOfTheMonth(EncodeDate(2024, 6, 3))) + ' ' + IntToStr(WeekOfTheMonth(EncodeDate(2024, 6, 1)))); end."_qs,
         u"53 53 1 5"_qs},
        {"cut and end of the day",
         u"begin WriteLn(FormatDateTime('dd.mm.yyyy hh:nn:ss.zzz', EndOfTheDay(CutTime(EncodeDate(2024, 1, 2) + 0.5)))); end."_qs,
         u"02.01.2024 23:59:59.999"_qs},
        {"quarters and half years",
         u"var d: TDateTime; begin d := EncodeDate(2024, 8, 15); WriteLn(DateToStr(DateBeginOfQuarter(d)) + ' ' + DateToStr(DateEndOfHalfYear(d)) + ' ' + IntToStr(ExtractMonth(d))); end."_qs,
         u"1.7.2024 31.12.2024 8"_qs},
    });
}

TEST(ScriptBindings, MessagesReachTheSystemBoxes)
{
    // The answers are used up in the order the boxes appear: Ok for the error, Ok for the
    // information, No for the question, which returns False, and Cancel for the last one, which
    // returns 2.
    scriptstest::MessageAnswers answers({TMsgButton::Ok, TMsgButton::Ok, TMsgButton::No, TMsgButton::Cancel});
    EXPECT_EQ(run(u"begin ERRORMSG('a|b'); infomsg('i'); WriteLn(BoolToStr(QuestMsg('q', True), True)); WriteLn(IntToStr(CancelQuestMsg('c', True))); end."_qs),
              u"False|2"_qs);
    // An assertion, because the indexing below needs the entries to exist.
    ASSERT_EQ(answers.kinds.size(), 4u);
    EXPECT_EQ(answers.kinds[0], TMsgKind::Error);
    // A bar in a message text becomes a line break in the box.
    EXPECT_EQ(answers.texts[0], u"a\nb"_qs);
    EXPECT_EQ(answers.kinds[1], TMsgKind::Info);
}

TEST(ScriptBindings, InputCancelledLeavesTheVariable)
{
    // The answer has to be arranged before run(), which does not return while the dialog is open;
    // the timer fires inside the dialog's own event loop. The dialog arrives as a plain QWidget,
    // so reject is called by name.
    scriptstest::whenModal([](QWidget *dialog) { QMetaObject::invokeMethod(dialog, "reject"); });
    EXPECT_EQ(run(u"var s: String; begin s := 'před'; WriteLn(BoolToStr(Input(nil, 'T', 'M', 10, s), True) + ' ' + s); end."_qs),
              u"False před"_qs);
    scriptstest::whenModal([](QWidget *dialog) {
        // The edit is found by its object name, so renaming EditText in the dialog breaks this
        // test.
        dialog->findChild<QLineEdit *>(u"EditText"_qs)->setText(u"nové"_qs);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    EXPECT_EQ(run(u"var s: String; begin s := ''; WriteLn(BoolToStr(InputPassword(nil, 'T', 'M', 10, '*', s), True) + ' ' + s); end."_qs),
              u"True nové"_qs);
}

TEST(ScriptBindings, EventParametersOutsideAnEvent)
{
    // run() starts the script without any event, so the code is empty and the data set nil rather
    // than an error.
    EXPECT_EQ(run(u"begin WriteLn('[' + getEventCode + ']' + BoolToStr(getEventDataSet = nil, True)); end."_qs),
              u"[]True"_qs);
}

TEST(ScriptBindings, AbortIsSilentAndUnassignedIsEmpty)
{
    // Abort ends the script before the last WriteLn. The word "abort" is added by run() when it
    // catches EAbort; an ordinary script error would show as "error:" with a message.
    EXPECT_EQ(run(u"begin WriteLn(BoolToStr(VarIsEmpty(Unassigned), True)); Abort; WriteLn('dál'); end."_qs),
              u"True|abort"_qs);
}

TEST(ScriptBindings, RunProcessWaitsWhenAsked)
{
    QTemporaryDir dir;
    // The script's program sleeps before it creates this file, so a RunProcess that did not wait
    // would return too early for the check to find it.
    const QString file = dir.filePath(u"done"_qs);
    // Waiting: the program has ended when RunProcess returns.
    EXPECT_EQ(run(u"begin RunProcess('sh -c \"sleep 0.2; touch %1\"', True); end."_qs.arg(file)), QString());
    EXPECT_TRUE(QFile::exists(file));
    // The blank command must pass without an error, since the error expected here names the second
    // command. Comparing the start alone leaves out whatever follows the carriage return.
    EXPECT_TRUE(run(u"begin RunProcess('   ', True); RunProcess('/nonexistent/program -x', False); end."_qs)
                    .startsWith(u"error: Create process error: /nonexistent/program -x !\r"_qs));
}

TEST(ScriptBindings, AStopEndsTheWaitForAProgramAndSaysWhatBecameOfIt)
{
    // The waiting window's Storno stands in: a stop asked for from the pulse.
    const auto stoppedAfter = [](int ms) {
        // Returns a preparation for run() that sets the engine's pulse to ask for a stop once the
        // given milliseconds have passed.
        return [ms](TScriptEngine &e) {
            // Shared ownership keeps the clock alive in the pulse after this preparation has
            // returned.
            auto clock = std::make_shared<QElapsedTimer>();
            clock->start();
            e.setPulse([&e, ms, clock] {
                if (clock->elapsed() >= ms)
                    e.requestStop();
            });
        };
    };
    QElapsedTimer waited;
    waited.start();
    // The stop still runs the finally block but not the statement after it. The message says that
    // the started program goes on, as the stop ends the wait and not the program.
    EXPECT_EQ(run(u"begin try RunProcess('sleep 20', True); finally WriteLn('finally'); end; WriteLn('never'); end."_qs,
                  stoppedAfter(300)),
              u"finally|error: Skript byl zastaven; spuštěný program běží dál: sleep 20"_qs);
    // The limit lies between the stop at 300 ms and the 20 seconds of the sleep: it leaves a slow
    // machine room, yet fails if the wait ran to the program's end.
    EXPECT_LT(waited.elapsed(), 10000);
    // Whether a program runs: an ended one waiting for its parent to take its status has ended.
    EXPECT_TRUE(processRunning(qint64(::getpid())));
    const pid_t child = ::fork();
    // _exit leaves at once, without running the exit handlers and static destructors the child
    // inherited from the test program.
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    QElapsedTimer exited;
    exited.start();
    // The child needs a moment to end, so the state is polled for up to five seconds.
    while (processRunning(child) && exited.elapsed() < 5000)
        QThread::msleep(10);
    // The child's status has not been collected yet, so its process entry still exists and a mere
    // test for the process number would find it.
    EXPECT_FALSE(processRunning(child));
    ::waitpid(child, nullptr, 0);
    // Now the entry itself is gone, which must give the same answer.
    EXPECT_FALSE(processRunning(child));
}

TEST(ScriptBindings, TheEditorsOutlineListsCategoriesAndVariables)
{
    scriptstest::OutputUnit out;
    TScriptEngine engine(&out);
    // Added to the engine so that the outline has a variable to list; its last check looks for it.
    engine.addVariable(u"Pocet"_qs, u"Integer"_qs, TScriptValue(3));
    const std::vector<TScriptOutlineNode> outline = scriptLibraryOutline(engine);
    // Stops the test here if the groups differ, because they are addressed by index below.
    ASSERT_EQ(outline.size(), 5u);
    // Searches a single level, not the children, and returns a pointer into the given vector,
    // which stays valid while the outline lives unchanged.
    const auto find = [](const std::vector<TScriptOutlineNode> &nodes, const QString &text) -> const TScriptOutlineNode * {
        for (const auto &n : nodes)
            if (n.text == text)
                return &n;
        return nullptr;
    };
    const TScriptOutlineNode *strings = find(outline[0].children, u"Řetězce – doplňky"_qs); // "G String functions"
    ASSERT_TRUE(strings);
    const TScriptOutlineNode *replace =
        find(strings->children, u"function ReplaceStr(S, srch, replace: String): String"_qs);
    ASSERT_TRUE(replace);
    // The node shows the whole declaration, but the editor inserts just the name.
    EXPECT_EQ(replace->insertText, u"ReplaceStr"_qs);
    EXPECT_TRUE(replace->hint.startsWith(u"Vrací řetězec"_qs));
    EXPECT_TRUE(find(outline[1].children, u"TProgressObject"_qs));
    // Variables are listed as name and type, without the value 3.
    EXPECT_TRUE(find(outline[3].children, u"Pocet: Integer"_qs));
}

} // namespace
