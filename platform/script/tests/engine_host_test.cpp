// What the host does with the engine: registering routines and classes from
// their declaration texts, publishing variables and objects, calling a
// script's routines, the editor's view of everything registered, and the
// lifetime of the objects scripts hold.
#include "ScriptTestUtil.h"

#include "ScriptSignature.h"
#include "TScriptFormatSettings.h"

#include <QPointer>

using scripttest::OutputUnit;
using scripttest::run;

namespace {

// Runs one script against the unit and returns the lines it wrote joined by '|', with the error
// text last if it stopped on one. A test can reuse its unit, since each result holds just the
// lines of its own run. Pass an engine when something must outlive the run, such as published
// variables or objects a script left unfreed; without one, a local engine serves this run and is
// destroyed on return.
QString runIn(OutputUnit &unit, const QString &source, TScriptEngine *engine = nullptr)
{
    if (engine)
        return scripttest::runOn(*engine, unit, source);
    TScriptEngine local(&unit);
    return scripttest::runOn(local, unit, source);
}

// A host class whose instances count themselves.
struct Counter {
    // One count for the whole process, so a test sets it to 0 before relying on it. It stays right
    // as long as Counters are made by the default constructor: a copy would skip the increment yet
    // still run the decrement.
    static int alive;
    int value = 0;
    Counter() { ++alive; }
    ~Counter() { --alive; }
};
int Counter::alive = 0;

// Derives from QObject, unlike Counter, because a QObject's deletion can be noticed from outside,
// which is what the guarded-object test depends on. It declares no signals, slots or Qt
// properties, so it gets by without Q_OBJECT.
class Widget : public QObject {
public:
    QString caption = QStringLiteral("w");
};

} // namespace

// Handlers read arguments by position from 0, whatever the parameters are called. A runtime error
// is placed at the start of the statement that was running: in the empty-text case column 31 is
// where WriteLn begins, not the Join call inside it.
TEST(Host, FunctionsFromDeclarationTexts)
{
    OutputUnit u;
    // Join('a', '-') leaves out B, so argument 2 reads as the default and gives "a-end". A Char
    // parameter takes the first character of a longer text: 'xyz' arrives as 'x', hence "axb".
    u.addFunction(u"function Join(A: String; Sep: Char; B: String = 'end'): String"_qs,
                  [](TScriptCall &c) { return TScriptValue(c.asString(0) + c.asChar(1) + c.asString(2)); },
                  u"G Test"_qs, u"Joins."_qs);
    // A var parameter is changed only through setVar; returning without calling it leaves the
    // script's variable alone. So 'cancel' prints "old", and 'ok' then reads that same "old" and
    // writes back "old+typed".
    u.addFunction(u"function Ask(Title: String; var Value: String): Boolean"_qs, [](TScriptCall &c) {
        if (c.asString(0) == u"cancel")
            return TScriptValue(false); // the variable stays as it was
        c.setVar(1, c.asString(1) + u"+typed"_qs);
        return TScriptValue(true);
    });
    EXPECT_EQ(runIn(u, u"var v: String; begin WriteLn(Join('a', '-')); WriteLn(JOIN('a', 'xyz', 'b')); v := 'old'; "
                       u"if not ask('cancel', v) then WriteLn(v); if Ask('ok', v) then WriteLn(v); end."_qs),
              u"a-end|axb|old|old+typed"_qs);
    // A Char parameter given an empty text is an error, not a made-up character.
    EXPECT_EQ(runIn(u, u"var s: String; begin s := ''; WriteLn(Join('a', s)); end."_qs),
              u"runtime EConvertError: An empty text cannot be passed as a Char @1:31"_qs);
    // Registering the name again replaces the routine.
    u.addFunction(u"function Join(A, B: String): String"_qs, [](TScriptCall &c) { return TScriptValue(c.asString(1) + c.asString(0)); },
                  u"G Test"_qs, u"Joins the other way."_qs);
    // The replacement has two parameters and joins them in reverse, so "ba" shows that both the
    // new signature and the new handler are in force; the old Join would have required a Char in
    // second place.
    EXPECT_EQ(runIn(u, u"begin WriteLn(Join('a', 'b')); end."_qs), u"ba"_qs);

    // Looked up in lower case to show that the host's search ignores case as scripts do. The
    // declaration comes back exactly as it was registered, with "A, B: String" still grouped, and
    // the category and description are those of the second registration.
    const TScriptUnit::Function *f = u.findFunction(u"join"_qs);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->declaration, u"function Join(A, B: String): String"_qs);
    EXPECT_EQ(f->category, u"G Test"_qs);
    EXPECT_EQ(f->description, u"Joins the other way."_qs);
    EXPECT_TRUE(u.categories().contains(u"G Test"_qs));
}

TEST(Host, DeclarationsThatDoNotResolveAreRefused)
{
    // Built on the global unit so that ordinary types such as Integer and String resolve;
    // otherwise the refusals below could come from those instead of from the fault each text
    // contains.
    TScriptUnit u(&TScriptUnit::global());
    auto handler = [](TScriptCall &) { return TScriptValue(); };
    // Each refused text has one thing wrong: an unknown type, a function without a result type, a
    // default on a var parameter, and words left over after a complete declaration.
    EXPECT_THROW(u.addFunction(u"function F(x: TNoSuchType): Integer"_qs, handler), EScriptError);
    EXPECT_THROW(u.addFunction(u"function F(x: Integer)"_qs, handler), EScriptError);
    EXPECT_THROW(u.addFunction(u"procedure P(var x: Integer = 1)"_qs, handler), EScriptError);
    EXPECT_THROW(u.addFunction(u"procedure P; extra"_qs, handler), EScriptError);
    // A closing semicolon is accepted, unlike the trailing word above. The next text mixes spacing
    // around the colons, lower-case type names and parameters that share one type.
    EXPECT_NO_THROW(u.addFunction(u"function DelStartSpaces(S: String): String;"_qs, handler));
    EXPECT_NO_THROW(u.addFunction(u"procedure SendMail(text, subject :string; SMTPPort:integer = 25; User:string = '')"_qs,
                                  handler));
}

// Ownership decides who deletes a Counter: what a script creates belongs to the engine until the
// script frees it, while what the host publishes is never deleted by a script's Free.
// Counter::alive makes both visible.
TEST(Host, ClassesAndTheLifetimeOfObjects)
{
    OutputUnit u;
    TScriptClass &cls = u.addClass<Counter>(u"TCounter"_qs, u"TObject"_qs);
    // The object leaves as void*, so it must really be a Counter, the type named in addClass and
    // taken back by the handlers below. Start defaults to 0, which is what lets the script write
    // TCounter.Create without arguments.
    cls.addConstructor(u"constructor Create(Start: Integer = 0)"_qs, [](TScriptCall &c) -> void * {
        auto *x = new Counter;
        x->value = c.asInteger(0);
        return x;
    });
    cls.method<Counter>(u"procedure Add(N: Integer)"_qs, [](Counter &x, TScriptCall &c) { x.value += c.asInteger(0); });
    // The getter widens to qint64, the width script integers are computed in, and the setter
    // narrows back to int. With both present the script can read and assign Value in one
    // statement.
    cls.property<Counter>(u"Value"_qs, u"Integer"_qs, [](Counter &x) { return qint64(x.value); },
                          [](Counter &x, const TScriptValue &v) { x.value = int(v.toInt64()); });
    Counter::alive = 0;

    // One engine serves all the runs below, because objects left by the first script have to
    // survive until clear() is called. The script computes (5 + 2) * 2 = 14.
    TScriptEngine engine(&u);
    // Objects the script frees go at once; those it leaves go with the engine's clear.
    EXPECT_EQ(runIn(u, u"var a, b: TCounter; begin a := TCounter.Create(5); a.Add(2); a.Value := a.Value * 2; "
                       u"WriteLn(IntToStr(a.Value)); b := TCounter.Create; b.Free; end."_qs,
                    &engine),
              u"14"_qs);
    // The script freed b but not a, so one instance is left for clear() to delete.
    EXPECT_EQ(Counter::alive, 1);
    engine.clear();
    EXPECT_EQ(Counter::alive, 0);
    // The class is registered in the unit, not the engine, so it is still usable after clear().
    // Seen through a TObject variable the object keeps its own class for "is" and ClassName, and
    // FreeAndNil both deletes it and empties the variable.
    EXPECT_EQ(runIn(u, u"var a: TCounter; o: TObject; begin a := TCounter.Create; o := a; "
                       u"if (o is TCounter) and not (o is TStringList) and Assigned(a) then WriteLn(o.ClassName); "
                       u"FreeAndNil(a); if not Assigned(a) then WriteLn('nil'); end."_qs,
                    &engine),
              u"TCounter|nil"_qs);
    // Zero without a clear() this time, since FreeAndNil already deleted the only object.
    EXPECT_EQ(Counter::alive, 0);

    // An object the host publishes stays the host's.
    Counter hosted;
    hosted.value = 1;
    // hosted lives on the stack, so deleting it from the script would be undefined behaviour.
    // Shared.Free must therefore leave it alone: Add(41) takes 1 to 42 on the host's own object,
    // and alive stays at 1.
    engine.addObject(u"Shared"_qs, &hosted);
    EXPECT_EQ(runIn(u, u"begin Shared.Add(41); Shared.Free; end."_qs, &engine), u""_qs);
    EXPECT_EQ(hosted.value, 42);
    EXPECT_EQ(Counter::alive, 1);
}

TEST(Host, AGuardedObjectThatGoesAwayIsAnErrorInTheScript)
{
    OutputUnit u;
    u.addClass<Widget>(u"TWidget"_qs, u"TObject"_qs)
        .property<Widget>(u"Caption"_qs, u"String"_qs, [](Widget &w) { return w.caption; });
    auto *w = new Widget;
    // Captures the pointer by reference so the handler can clear the test's own variable after the
    // delete. The object thus disappears in the middle of a script that still names it.
    u.addFunction(u"procedure Destroy"_qs, [&w](TScriptCall &) {
        delete w;
        w = nullptr;
        return TScriptValue();
    });
    TScriptEngine engine(&u);
    engine.addObject(u"W"_qs, w);
    // The first caption is written before the object goes, so "w" comes ahead of the error. Column
    // 36 is the second WriteLn, the first statement to touch the deleted object.
    EXPECT_EQ(runIn(u, u"begin WriteLn(W.Caption); Destroy; WriteLn(W.Caption); end."_qs, &engine),
              u"w|runtime EAccessViolation: Access violation: the object was freed @1:36"_qs);
}

TEST(Host, VariablesInAndOut)
{
    OutputUnit u;
    TScriptEngine engine(&u);
    // DateToStr and FloatToStr follow the engine's settings, so they are fixed before the script
    // runs; the expected "1.5.2024" depends on them.
    engine.formatSettings() = scripttest::plainSettings();
    engine.addVariable(u"UserName"_qs, u"String"_qs, u"novak"_qs);
    engine.addVariable(u"Limit"_qs, u"Integer"_qs, qint64(3));
    engine.addVariable(u"Rate"_qs, u"Extended"_qs, 1.5);
    engine.addVariable(u"Active"_qs, u"Boolean"_qs, true);
    // dateTime() marks the number as a date, which a plain double would not say.
    engine.addVariable(u"Since"_qs, u"TDateTime"_qs, TScriptValue::dateTime(EncodeDate(2024, 5, 1)));
    EXPECT_EQ(runIn(u, u"begin WriteLn(username + ' ' + IntToStr(Limit) + ' ' + FloatToStr(Rate * 2) + ' ' + "
                       u"BoolToStr(Active, True) + ' ' + DateToStr(Since)); Limit := Limit + 1; end."_qs,
                    &engine),
              u"novak 3 3 True 1.5.2024"_qs);
    // The script's assignment reaches the published variable, so the host reads back 3 + 1 = 4,
    // again under a name in different case.
    EXPECT_EQ(engine.variable(u"limit"_qs).toInt64(), 4);
    // A value of the wrong kind for its type is refused when published.
    EXPECT_THROW(engine.addVariable(u"Bad"_qs, u"Integer"_qs, u"x"_qs), TGException);
    // clear() drops the published names.
    engine.clear();
    engine.setSource(u"begin WriteLn(UserName); end."_qs);
    // Compile errors are reported by a false result and errorMessage(), not by an exception as a
    // wrong value for addVariable is.
    EXPECT_FALSE(engine.compile());
    EXPECT_EQ(engine.errorMessage(), u"Undeclared identifier: 'UserName'"_qs);
}

TEST(Host, CallingAScriptsRoutinesKeepsItsGlobals)
{
    OutputUnit u;
    TScriptEngine engine(&u);
    // Log shows whether globals survive between calls, since each OnRow appends to it. Main sets
    // Count to 100 but never touches Log, so a change in Log comes from the calls or from a fresh
    // start.
    engine.setSource(u"var Count: Integer; Log: String; "
                     u"procedure OnRow(Name: String); begin Inc(Count); Log := Log + Name; end; "
                     u"function Summary(var Total: Integer): String; begin Total := Count; Result := Log; end; "
                     u"begin Count := 100; end."_qs);
    ASSERT_TRUE(engine.compile());
    EXPECT_TRUE(engine.hasRoutine(u"onrow"_qs));
    engine.call(u"OnRow"_qs, {u"a"_qs});
    engine.call(u"ONROW"_qs, {u"b"_qs});
    // Total is a var parameter, so an argument is needed even though the host only looks at the
    // result. "ab" shows both earlier calls worked on the same globals.
    EXPECT_EQ(engine.call(u"Summary"_qs, {qint64(0)}).toString(), u"ab"_qs);
    engine.execute(); // the main block starts the globals afresh
    engine.call(u"OnRow"_qs, {u"c"_qs});
    // "c" rather than "abc": execute() emptied Log before this last call.
    EXPECT_EQ(engine.call(u"Summary"_qs, {qint64(0)}).toString(), u"c"_qs);
    // An unknown routine and a missing argument both throw, so a host can catch either mistake
    // around the call.
    EXPECT_THROW(engine.call(u"Missing"_qs), TGException);
    EXPECT_THROW(engine.call(u"OnRow"_qs), TGException);
}

TEST(Host, ClearKeepsTheLibrariesOfTheParent)
{
    OutputUnit u;
    TScriptEngine engine(&u);
    engine.setSource(u"begin WriteLn(IntToStr(Length('abc'))); end."_qs);
    engine.execute();
    engine.clear();
    engine.setSource(u"begin WriteLn(UpperCase('x')); end."_qs);
    engine.execute();
    // Reads the unit's lines directly, so the output of both scripts is there. Length and WriteLn
    // come from the engine's parents, and the second script would not compile if clear() had
    // removed them too.
    EXPECT_EQ(u.lines.join(u'|'), u"3|X"_qs);
}

TEST(Host, NumbersAndDatesFollowTheEnginesSettings)
{
    TScriptFormatSettings czech = TScriptFormatSettings::fromLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    EXPECT_EQ(czech.decimalSeparator, u',');
    EXPECT_EQ(czech.shortDateFormat, u"dd.mm.yyyy"_qs);
    // In the FormatFloat pattern ',' and '.' are fixed signs for grouping and decimals; the output
    // takes the locale's own. 1234.5 becomes "1 234,50" with a no-break space, written as an
    // escape in the expectation because it looks like an ordinary space. StrToFloat reads the
    // comma as well.
    const QString out = run(u"begin WriteLn(FloatToStr(1.5) + ' ' + FloatToStr(StrToFloat('2,25')) + ' ' + "
                            u"FormatFloat('#,##0.00', 1234.5) + ' ' + DateToStr(EncodeDate(2024, 3, 7)) + ' ' + "
                            u"FormatDateTime('dddd mmmm', EncodeDate(2024, 3, 7))); end."_qs,
                            [&](TScriptEngine &e) { e.formatSettings() = czech; });
    EXPECT_EQ(out, u"1,5 2,25 1\u00A0234,50 07.03.2024 čtvrtek březen"_qs);
}

TEST(Host, DialogsGoThroughTheHooks)
{
    QStringList shown;
    const QString out = run(u"var s: String; begin ShowMessage('hello ' + IntToStr(5)); s := 'x'; "
                            u"if InputQuery('Title', 'Prompt', s) then WriteLn(s); WriteLn(InputBox('T', 'P', 'def')); "
                            u"if MessageDlg('Sure?', mtConfirmation, [mbYes, mbNo], 0) = mrYes then WriteLn('yes'); end."_qs,
                            [&](TScriptEngine &e) {
                                e.dialogs().showMessage = [&](const QString &t) { shown << t; };
                                // Changes the text on each call but accepts only the caption
                                // "Title". InputQuery therefore yields "x!", while InputBox,
                                // refused, returns its default "def" and not the edited "def!".
                                e.dialogs().inputQuery = [&](const QString &caption, const QString &prompt, QString &v) {
                                    shown << caption + u'/' + prompt + u'/' + v;
                                    v += u"!";
                                    return caption == u"Title";
                                };
                                // The button set arrives as an int with one bit per button:
                                // [mbYes, mbNo] is 1 + 2 = 3. The returned 6 is what the script
                                // compares equal to mrYes.
                                e.dialogs().messageDlg = [&](const QString &t, int type, int buttons) {
                                    shown << QStringLiteral("%1 %2 %3").arg(t).arg(type).arg(buttons);
                                    return 6;
                                };
                            });
    EXPECT_EQ(out, u"x!|def|yes"_qs);
    EXPECT_EQ(shown, QStringList({u"hello 5"_qs, u"Title/Prompt/x"_qs, u"T/P/def"_qs, u"Sure? 3 3"_qs}));
}

TEST(Host, TheEditorSeesEverythingRegistered)
{
    const TScriptUnit &g = TScriptUnit::global();
    const TScriptUnit::Function *format = g.findFunction(u"FormatFloat"_qs);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->declaration, u"function FormatFloat(Format: String; Value: Extended): String"_qs);
    EXPECT_FALSE(format->category.isEmpty());
    EXPECT_FALSE(format->description.isEmpty());
    for (const char *name : {"TStringList", "Exception", "TADOConnection", "TADOQuery", "TDataSet", "TField"})
        EXPECT_TRUE(g.findClass(QString::fromLatin1(name))) << name;
    const TScriptClass *list = g.findClass(u"TStringList"_qs);
    EXPECT_EQ(list->parent()->name(), u"TStrings"_qs);
    QStringList declarations;
    // Add, Strings and Count are looked up on TStrings, where they are declared. Properties are
    // registered as a name and a type, so their declaration texts are composed, including the
    // "default" and "(read only)" notes.
    for (const auto &m : list->parent()->members())
        declarations << m->declaration;
    EXPECT_TRUE(declarations.contains(u"function Add(const S: String): Integer"_qs));
    EXPECT_TRUE(declarations.contains(u"property Strings[Integer]: String; default"_qs));
    EXPECT_TRUE(declarations.contains(u"property Count: Integer (read only)"_qs));
    EXPECT_TRUE(g.typeNames().contains(u"TDateTime"_qs));
}

TEST(Host, StringLists)
{
    // Sorting comes before dupIgnore because duplicates are only checked in a sorted list; the
    // second 'a' then leaves the count at 3. Assigning a value to 'key' adds the line "key=v1",
    // and assigning an empty one removes it, leaving 1. CR LF and a lone LF both end a line, so
    // Text gives 3 items. StrictDelimiter keeps the space in "p q".
    EXPECT_EQ(run(u"var l: TStringList; i: Integer; begin l := TStringList.Create; try "
                  u"l.CommaText := 'b,\"c d\",a'; WriteLn(IntToStr(l.Count) + l[1]); l.Sorted := True; WriteLn(l.CommaText); "
                  u"l.Duplicates := dupIgnore; l.Add('a'); WriteLn(IntToStr(l.Count)); "
                  u"if l.Find('b', i) then WriteLn('found at ' + IntToStr(i)); "
                  u"l.Clear; l.Sorted := False; l.Values['key'] := 'v1'; l.Add('other=v2'); WriteLn(l.Values['other'] + l.Names[0]); "
                  u"l.Values['key'] := ''; WriteLn(IntToStr(l.Count)); l.Text := 'x' + #13#10 + 'y' + #10 + 'z'; "
                  u"WriteLn(IntToStr(l.Count) + l.Strings[2]); l.Delimiter := ';'; l.StrictDelimiter := True; "
                  u"l.DelimitedText := 'p q;r'; WriteLn(l[0] + '|' + l[1]); "
                  u"finally l.Free; end; end."_qs),
              u"3c d|a,b,\"c d\"|3|found at 1|v2key|1|3z|p q|r"_qs);
}

// Declarations as the program's binding modules write them: spacing, default
// values, var parameters, types of the platform and of the data layer.
TEST(Host, BindingDeclarationsParse)
{
    // The parent unit supplies the form, dataset and connection types these texts name; a type
    // missing there would make addFunction throw.
    TScriptUnit u(&TScriptUnit::global());
    auto nothing = [](TScriptCall &) { return TScriptValue(); };
    const char *declarations[] = {
        "procedure ErrorMsg (SText: String)",
        "function CancelQuestMsg (SText: String; AnoActive: Boolean): TModalResult",
        "function Input(OwnerForm: TCustomForm; FormTitle, MessageTitle: String; MaxChars: Integer;var EditText: String): Boolean",
        "function InputPassword(OwnerForm: TCustomForm; FormTitle, MessageTitle: String; MaxChars: Integer;PasswordChar:Char; var EditText: String): Boolean",
        "procedure RunProcess(commandLine:string; waitToExit:boolean)",
        "function Unassigned:Variant",
        "procedure ShowStringListViewer(viewerCaption:string; contents:TStrings; showModal:boolean = true)",
        "procedure SendEMailMessage(messageText, subject, sender, recepients :string; SMTPServer:string; SMTPPort:integer = 25; SMTPUser:string = ''; SMTPPasswd:string = ''; Attachments:string = '')",
        "function getEventDataSet:TDataSet",
        "function DelStartSpaces(S: String): String;",
        "function WordIndex(const S: String; const _word: String; WordDelims: String): Integer;",
        "function NPos(C: Char; S: string; N: Byte): Byte",
        "function FltEqual(P1,P2: Float; Decimals: Integer): Boolean",
        "function NumberToCurrencyStr(value:Currency):String",
        "function DaysInPeriod(Date1, Date2: TDateTime): Longint",
        "procedure DateDiff(Date1, Date2: TDateTime; var Days, Months, Years: Word)",
        "function WeeksInYear(const AValue: TDateTime): Word",
        "function executeSQLCommand(connection:TADOConnection; SQLText: string; var errMsg:string): boolean",
        "function getRecordCountFromQuery(AQuery: TADOQuery): Longint",
        "function DB_VariantToSQLConst(connection:TADOConnection; _val:Variant; _emptyStringToNull:boolean=true):string",
        "procedure DB_AddRecordToLog(connection:TADOConnection; applicationID,userName,description:string; category:string = ''; comment:string='')",
        "function _(S: String): String",
    };
    // The failing text is printed with the failure, since a loop would otherwise not tell which
    // declaration was refused.
    for (const char *d : declarations)
        EXPECT_NO_THROW(u.addFunction(QString::fromLatin1(d), nothing)) << d;
    // Registered without a C++ type, so its handlers receive a bare void*. Its constructor also
    // shows that the name need not be Create.
    TScriptClass &splash = u.addClass(u"TSplashWindow"_qs, u"TForm"_qs);
    EXPECT_NO_THROW(splash.addConstructor(
        u"constructor CreateSplashWindow(AOwner: TComponent; _textMessage:string; enableIterationImage:boolean = false; enableCancelButton:boolean = false)"_qs,
        [](TScriptCall &) -> void * { return nullptr; }));
    EXPECT_NO_THROW(splash.addMethod(u"function nextIteration(nextIterationImage:boolean=true):boolean"_qs,
                                     [](void *, TScriptCall &) { return TScriptValue(); }));
    const TScriptUnit::Function *mail = u.findFunction(u"SendEMailMessage"_qs);
    ASSERT_TRUE(mail);
    EXPECT_EQ(mail->signature->params.size(), 9u);
    // Five parameters up to SMTPServer have no default and the last four do, which makes 9 in all.
    // Names grouped before one type count separately.
    EXPECT_EQ(mail->signature->requiredCount(), 5);
}
