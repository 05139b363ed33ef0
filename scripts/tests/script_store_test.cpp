// The script manager on a real database: running stored scripts, the store
// operations, .NES files, and editing through the editor's session.
#include "EventLog.h"
#include "GStrUtil.h"
#include "ScriptDbFixture.h"
#include "ScriptUserVariables.h"
#include "ScriptsTestUtil.h"
#include "TField.h"
#include "TScriptManager.h"

#include <QDir>
#include <QFile>

namespace {

using C = TGConfigurationContainer;
using scriptstest::MessageAnswers;

// A manager whose scripts write lines with WriteLn, and whose windows are
// stand-ins that do what the test says.
class TestManager : public TScriptManager {
public:
    using TScriptManager::TScriptManager;
    // The output of WriteLn; runScript clears it before each run.
    QStringList lines;
    std::function<bool(QString &)> password = [](QString &) { return false; };
    std::function<bool(TScriptEditSession &)> editor = [](TScriptEditSession &) { return false; };
    std::function<bool(C &)> userValues = [](C &) { return false; };
    // The names of the variables the engine knows when the editor opens. Each opening adds to the
    // list.
    QStringList editorVariables;

    // Adds WriteLn to the names the base class gives a script, so that stored scripts can report
    // what they did. The base call has to stay, or the scripts would lose the base's own names.
    void AddScriptVariables(const C *values) override
    {
        TScriptManager::AddScriptVariables(values);
        engine().unit().addFunction(u"procedure WriteLn(S: String)"_qs, [this](TScriptCall &c) {
            lines << c.asString(0);
            return TScriptValue();
        });
    }

protected:
    // The text goes back through the parameter, and false stands for a cancelled window.
    bool askPassword(QString &p) override { return password(p); }
    bool openEditor(TScriptEditSession &s) override
    {
        for (const auto &v : engine().unit().variables())
            editorVariables << v.name;
        return editor(s);
    }
    bool openUserValues(C &values, const C &, C *) override { return userValues(values); }
};

// The fixture keeps one manager for a whole test. runScript turns each outcome of a run, whether
// output, abort or failure, into a single text, and the tests compare that text or read the stored
// rows.
class ScriptStoreTest : public ScriptDbTest {
protected:
    void SetUp() override
    {
        ScriptDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The callback fills the values published to scripts; this is where a script's UserName
        // comes from.
        manager = std::make_unique<TestManager>(conn.get(), kApp, u"novak"_qs, [](C &published) {
            published.currentSetString(u"UserName"_qs, u"novak"_qs, true);
        });
    }
    // The run's output, or the failure's message.
    QString runScript(const QString &category, const QString &name)
    {
        // Lines written before a failure stay in front of its message, as in před|Chyba při
        // provedení skriptu! and so on. An abort has no message and is marked by a word of its
        // own.
        manager->lines.clear();
        try {
            manager->RunScript(category, name);
        } catch (const EAbort &) {
            manager->lines << u"abort"_qs;
        } catch (const TGException &e) {
            manager->lines << e.message();
        }
        return manager->lines.join(u'|');
    }
    std::unique_ptr<TestManager> manager;
};

TEST_P(ScriptStoreTest, AStoredScriptRunsWithTheConnectionTheHookAndItsValues)
{
    C script;
    TScriptManager::StoreSourceCode(script, u"begin WriteLn(BoolToStr(connection.Connected, True)); "
                                            "WriteLn(UserName); WriteLn(IntToStr(Pocet)); WriteLn(Text); end."_qs);
    // The definitions give the variables their types and defaults, here 1 and výchozí. Passing
    // true creates the context that is not there yet.
    C *definitions = script.setContext(kVariableDefinitions, true);
    definitions->setContext(u"Pocet"_qs, true)->currentSetInteger(kDefaultValue, 1, true);
    definitions->setContext(u"Text"_qs, true)->currentSetString(kDefaultValue, u"výchozí"_qs, true);
    // Goes back to the root context before the script is stored.
    script.setContext(QString(), false);
    C values;
    // The stored value wins over the default, so Pocet prints 42 and not 1. The value of Text is a
    // Boolean while its definition is a text, so it is passed over and the default is printed.
    values.currentSetInteger(u"Pocet"_qs, 42, true);
    values.currentSetBoolean(u"Text"_qs, true, true); // left from a Boolean definition
    putScript(u"Mzdy"_qs, u"Výpočet"_qs, script, &values);
    EXPECT_EQ(runScript(u"Mzdy"_qs, u"Výpočet"_qs), u"True|novak|42|výchozí"_qs);
}

TEST_P(ScriptStoreTest, RunOutcomes)
{
    // This row has no script content at all; running it does nothing and is no error.
    putScript(u"K"_qs, u"prázdný"_qs, std::nullopt);
    // The source fails to compile, so its WriteLn does not run. The reported position 1:24 is the
    // second end: the first one, at column 20, closes the program's block and a full stop has to
    // follow. The table below asks for chybý instead, a name that is not stored, to get the
    // message for a missing script.
    putScript(u"K"_qs, u"chybný"_qs, u"begin WriteLn('a') end end."_qs);
    putScript(u"K"_qs, u"výjimka"_qs, u"begin WriteLn('před'); RaiseException('Nelze uložit'); end."_qs);
    putScript(u"K"_qs, u"přerušený"_qs, u"begin Abort; end."_qs);
    const struct {
        const char16_t *name;
        QString outcome;
    } cases[] = {
        {u"prázdný", QString()},
        {u"chybý", u"Skript s názvem \"chybý\" v kategorii \"K\" nenalezen!"_qs},
        {u"výjimka", u"před|Chyba při provedení skriptu!\rNelze uložit"_qs},
        {u"přerušený", u"abort"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        EXPECT_EQ(runScript(u"K"_qs, QString::fromUtf16(c.name)), c.outcome);
    }
    // The engine's messages speak the system's language, as the bindings' do.
    EXPECT_EQ(runScript(u"K"_qs, u"chybný"_qs), u"Chyba při provedení skriptu!\rOčekáváno: '.', nalezeno: END na 1:24!"_qs);
    // The divisor is a variable set to 0, so the division fails while the script runs.
    putScript(u"K"_qs, u"nulou"_qs, u"var i: Integer; begin i := 0; i := 1 div i; end."_qs);
    EXPECT_EQ(runScript(u"K"_qs, u"nulou"_qs), u"Chyba při provedení skriptu!\rDělení nulou"_qs);
}

TEST_P(ScriptStoreTest, AScriptThatFailsOrIsStoppedLeavesNoTransactionOpen)
{
    // The script's own transaction is rolled back whether the script fails or
    // runs out of steps (as a stop from the waiting window ends it); the
    // manager runs the next script as ever.
    const QString insert = u"begin connection.BeginTrans; "
                           "if not executeSQLCommand(connection, 'INSERT INTO SYS_SCR (applicationID, ScriptCategoryName, "
                           "ScriptName, GSystem, GModified) VALUES (''KVORIX'', ''X'', ''Y'', 0, 1)', e) then WriteLn(e); "_qs;
    // The shared beginning leaves its begin open, and each script closes it with its own ending.
    // If the INSERT failed, the script would write e and the expected output would not match, so
    // the runs also prove that a row was there to roll back.
    putScript(u"K"_qs, u"runaway"_qs, u"var e: String; "_qs + insert + u"while True do ; end."_qs);
    putScript(u"K"_qs, u"failing"_qs, u"var e: String; "_qs + insert + u"RaiseException('Nelze'); end."_qs);
    putScript(u"K"_qs, u"next"_qs, u"begin WriteLn('další'); end."_qs);
    // Counted after the three scripts are stored, so an equal count later means that the inserted
    // row is gone.
    const int rows = rowCount();
    // The limit ends the loop of the first script, which has no other way out.
    manager->engine().setStepLimit(100000);
    EXPECT_EQ(runScript(u"K"_qs, u"runaway"_qs), u"Chyba při provedení skriptu!\rSkript překročil povolený počet kroků"_qs);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(rowCount(), rows);
    EXPECT_EQ(runScript(u"K"_qs, u"failing"_qs), u"Chyba při provedení skriptu!\rNelze"_qs);
    EXPECT_FALSE(conn->inTransaction());
    EXPECT_EQ(rowCount(), rows);
    EXPECT_EQ(runScript(u"K"_qs, u"next"_qs), u"další"_qs);

    // A transaction of the caller stays the caller's.
    conn->beginTransaction();
    // Only the heading before the carriage return is compared, so the test does not depend on
    // which step of the script fails inside the caller's transaction.
    EXPECT_EQ(runScript(u"K"_qs, u"failing"_qs).section(u'\r', 0, 0), u"Chyba při provedení skriptu!"_qs);
    EXPECT_TRUE(conn->inTransaction());
    // The caller ends its own transaction, as the manager has left it open.
    conn->rollback();
}

TEST_P(ScriptStoreTest, ALockedScriptRunsWithoutItsPassword)
{
    C script;
    TScriptManager::StorePassword(script, u"heslo"_qs);
    TScriptManager::StoreSourceCode(script, u"begin WriteLn('zamčený'); end."_qs);
    putScript(u"K"_qs, u"Z"_qs, script);
    EXPECT_EQ(runScript(u"K"_qs, u"Z"_qs), u"zamčený"_qs);
}

TEST_P(ScriptStoreTest, NamesAreBoundAndComparedWithoutCase)
{
    // Pasted into an SQL text, the quotes of this name would end the literal and the rest would be
    // read as statements. As a bound value it is only a name.
    const QString category = u"Účty 'A'; DROP TABLE SYS_SCR; --"_qs;
    putScript(category, u"Denní 'přehled'"_qs, u"begin WriteLn('ok'); end."_qs);
    putScript(u"Mzdy"_qs, u"x"_qs, u"begin end."_qs);
    // The comparison also folds letters outside ASCII, such as Ú and Í, which SQLite's own case
    // rules leave alone.
    EXPECT_TRUE(manager->ScriptExists(u"účty 'a'; drop table sys_scr; --"_qs, u"DENNÍ 'PŘEHLED'"_qs));
    // The whole name has to match; its beginning is not enough.
    EXPECT_FALSE(manager->ScriptExists(category, u"Denní"_qs));
    EXPECT_EQ(runScript(u"ÚČTY 'A'; DROP TABLE SYS_SCR; --"_qs, u"denní 'přehled'"_qs), u"ok"_qs);
    // The old entry shows that the list is replaced and not added to.
    QStringList categories{u"stará"_qs};
    manager->GetCategoryNames(categories);
    EXPECT_EQ(categories, (QStringList{u"Mzdy"_qs, category}));

    // The key holds the names as they are stored, not as they were asked for.
    const std::optional<TScriptKey> key = manager->store().find(category, u"denní 'přehled'"_qs);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->name, u"Denní 'přehled'"_qs);
    // Renaming can move a script to another category at the same time; Mzdy then holds two
    // scripts.
    manager->store().rename(*key, u"Mzdy"_qs, u"O'Brien"_qs);
    EXPECT_EQ(manager->store().scriptNames(u"MZDY"_qs), (QStringList{u"O'Brien"_qs, u"x"_qs}));

    // The answers are used in turn: the first deletion is refused and keeps both rows, the second
    // is confirmed and leaves one.
    MessageAnswers answers({TMsgButton::No, TMsgButton::Yes});
    EXPECT_FALSE(manager->DeleteScript(u"Mzdy"_qs, u"o'brien"_qs));
    EXPECT_EQ(rowCount(), 2);
    EXPECT_TRUE(manager->DeleteScript(u"Mzdy"_qs, u"o'brien"_qs));
    EXPECT_EQ(rowCount(), 1);
    // The question and the log entry repeat the name as the caller wrote it, o'brien, although the
    // row holds O'Brien.
    EXPECT_EQ(answers.texts.value(0), u"Opravdu si přejete zrušit skript s názvem \"o'brien\" v kategorii \"Mzdy\"?"_qs);
    EXPECT_EQ(scalar(u"SELECT GDecription FROM SYS_LOG WHERE GCategory = ?"_qs, {kScriptManagerLogCategory}).toString(),
              u"Zrušen skript s názvem \"o'brien\" v kategorii \"Mzdy\"."_qs);
}

TEST_P(ScriptStoreTest, CategoriesAndNamesAreListedInCzechOrder)
{
    for (const char *category : {"Žádosti", "Chyby", "Čtvrtletí", "Hodiny", "cesty"})
        for (const char *name : {"Šichty", "směny", "Chodba", "Čipy", "hala"})
            putScript(QString::fromUtf8(category), QString::fromUtf8(name), u"begin end."_qs);
    // In Czech order Č follows C and Ch is a letter of its own after H, so Hodiny comes before
    // Chyby. Case does not count: cesty comes before Čtvrtletí.
    EXPECT_EQ(manager->store().categoryNames(), (QStringList{"cesty", "Čtvrtletí", "Hodiny", "Chyby", "Žádosti"}));
    EXPECT_EQ(manager->store().scriptNames(u"hodiny"_qs), (QStringList{"Čipy", "hala", "Chodba", "směny", "Šichty"}));
    QStringList listed;
    // Each category holds a script named hala, so picking out that name leaves the categories in
    // the order of the rows. Trimming keeps blanks at the end of a column out of the comparison.
    for (const TScriptRow &row : manager->store().allRows())
        if (row.name.trimmed() == u"hala"_qs)
            listed << row.category.trimmed();
    EXPECT_EQ(listed, (QStringList{"cesty", "Čtvrtletí", "Hodiny", "Chyby", "Žádosti"}));
}

TEST_P(ScriptStoreTest, ExportAndImportGiveTheSameScript)
{
    C values;
    values.currentSetInteger(u"X"_qs, 1, true);
    C script;
    TScriptManager::StorePassword(script, u"heslo"_qs);
    TScriptManager::StoreSourceCode(script, u"begin WriteLn('z souboru'); end."_qs);
    putScript(u"Kat"_qs, u"Skript.v1"_qs, script, &values);
    // The comment and the system flag are set directly in the table. No condition is needed, as it
    // holds a single row.
    conn->execute(u"UPDATE SYS_SCR SET GComment = 'popis', GSystem = 1"_qs);

    QTemporaryDir folder;
    // The script is asked for in small letters, but the file takes the stored spelling. The dot in
    // the name stays, and the ending comes after it.
    manager->ExportScriptToFile(u"kat"_qs, u"skript.v1"_qs, folder.path());
    const QString file = folder.filePath(u"Skript.v1.NES"_qs);
    ASSERT_TRUE(QFile::exists(file));
    C saved;
    // The file carries the category and the comment, so an import can place the script without
    // being told where.
    saved.loadFromFile(file);
    EXPECT_EQ(saved.currentGetString(u"ScriptCategoryName"_qs), u"Kat"_qs);
    EXPECT_EQ(saved.currentGetString(u"Comment"_qs), u"popis"_qs);

    // Under another name: the name comes from the file.
    ASSERT_TRUE(QFile::copy(file, folder.filePath(u"Kopie.NES"_qs)));
    manager->ImportScriptFromFile(folder.filePath(u"Kopie.NES"_qs));
    EXPECT_EQ(runScript(u"Kat"_qs, u"Kopie"_qs), u"z souboru"_qs);
    EXPECT_TRUE(storedScript(u"Kat"_qs, u"Kopie"_qs)->currentIsEqual(*storedScript(u"Kat"_qs, u"Skript.v1"_qs)));
    // The sum packs two flags into one number: 10 means GSystem 0 and GModified 1. The exported
    // script was a system one, so the import does not take that flag over.
    EXPECT_EQ(scalar(u"SELECT GSystem + 10 * GModified FROM SYS_SCR WHERE ScriptName = 'Kopie'"_qs).toInt(), 10);
    EXPECT_EQ(scalar(u"SELECT GComment FROM SYS_SCR WHERE ScriptName = 'Kopie'"_qs).toString(), u"popis"_qs);

    // Overwriting asks; the row keeps its user values.
    {
        // GSystem shows whether the row was written: No leaves it at 1, and Yes replaces the
        // script and sets it to 0.
        MessageAnswers no({TMsgButton::No});
        manager->ImportScriptFromFile(file);
        EXPECT_EQ(scalar(u"SELECT GSystem FROM SYS_SCR WHERE ScriptName = 'Skript.v1'"_qs).toInt(), 1);
        MessageAnswers yes({TMsgButton::Yes});
        manager->ImportScriptFromFile(file);
        EXPECT_EQ(scalar(u"SELECT GSystem FROM SYS_SCR WHERE ScriptName = 'Skript.v1'"_qs).toInt(), 0);
        EXPECT_TRUE(storedValues(u"Kat"_qs, u"Skript.v1"_qs)->currentIsEqual(values));
    }
    // Exporting over an existing file asks; No writes nothing.
    QFile::remove(file);
    // A file of one byte stands in the export's way; if it still has one byte afterwards, nothing
    // was written.
    QFile marker(file);
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.write("x");
    marker.close();
    MessageAnswers no({TMsgButton::No});
    manager->ExportScriptToFile(u"Kat"_qs, u"Skript.v1"_qs, folder.path());
    EXPECT_EQ(QFileInfo(file).size(), 1);
}

TEST_P(ScriptStoreTest, AnExportNeverLeavesItsFolder)
{
    // The export folder lies inside a temporary root, so a file that got out by ../venku would
    // land in the root and be found there.
    QTemporaryDir root;
    const QString folder = root.filePath(u"export"_qs);
    ASSERT_TRUE(QDir().mkpath(folder));
    // The three names try a step to the parent folder, a subfolder and an absolute path.
    for (const QString &name : {u"../venku"_qs, u"a/b"_qs, u"/tmp/x"_qs}) {
        putScript(u"K"_qs, name, u"begin end."_qs);
        try {
            manager->ExportScriptToFile(u"K"_qs, name, folder);
            ADD_FAILURE() << name.toStdString();
        } catch (const TGException &e) {
            EXPECT_TRUE(e.message().startsWith(u"Chyba při ukládání souboru:"_qs));
        }
    }
    EXPECT_TRUE(QDir(root.path()).entryList(QDir::Files).isEmpty());
    // Folders are listed too, so a subfolder a made for a/b would also be noticed.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    // Dots alone inside a name are harmless: the file stays in the folder.
    putScript(u"K"_qs, u".."_qs, u"begin end."_qs);
    manager->ExportScriptToFile(u"K"_qs, u".."_qs, folder);
    // The name of two dots and the ending .NES make three dots before NES.
    EXPECT_TRUE(QFile::exists(folder + u"/...NES"_qs));
}

// The values are saved into the row the window read, again and again; a
// save from a row read before another user's save of it is refused, and a
// script gone is named.
TEST_P(ScriptStoreTest, UserValuesAreSavedIntoTheirRowWhileItIsAsRead)
{
    putScript(u"K"_qs, u"S"_qs, u"begin end."_qs);
    TScriptRow mine = *manager->store().row(*manager->store().find(u"k"_qs, u"s"_qs));
    // A second copy of the same reading plays another user's window, which does not learn of the
    // saves made through mine.
    TScriptRow theirs = mine;
    C values;
    // The second pass saves through the same row. The first save must have brought mine up to
    // date, or this one would be refused just as the one through theirs is below.
    for (const QString &year : {u"2024"_qs, u"2025"_qs}) {
        values.currentSetString(u"Od"_qs, year, true);
        manager->SaveUserVariableValues(mine, values);
        EXPECT_TRUE(storedValues(u"K"_qs, u"S"_qs)->currentIsEqual(values));
    }
    // Tries to save empty values and returns the refusal's message, or an empty text if the save
    // went through.
    const auto refusal = [&](TScriptRow &row) {
        try {
            manager->SaveUserVariableValues(row, C());
        } catch (const TGException &e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(refusal(theirs), u"Chyba při ukládání hodnot uživatelských proměnných do databáze!\r"_qs
                                   + rowNotLocatedMessage());
    // The refused save wrote nothing: the values of 2025 are still stored.
    EXPECT_TRUE(storedValues(u"K"_qs, u"S"_qs)->currentIsEqual(values));
    // Only the name in memory is changed, so no stored row answers to it. The message then names
    // the script instead of reporting a row changed by someone else.
    TScriptRow gone = mine;
    gone.name = u"Jiný"_qs;
    EXPECT_EQ(refusal(gone), u"Chyba při ukládání hodnot uživatelských proměnných do databáze!\r"
                             "Skript s názvem \"Jiný\" v kategorii \"K\" nenalezen!"_qs);
}

TEST_P(ScriptStoreTest, ANewScriptCancelledInTheEditorLeavesNoRow)
{
    EXPECT_FALSE(manager->NewScript(u"K"_qs, u"Nový"_qs, u"popis"_qs, nullptr));
    EXPECT_EQ(rowCount(), 0);

    // Plays a user who writes the source and changes the description. The session is changed in
    // place, and true means save.
    manager->editor = [](TScriptEditSession &s) {
        EXPECT_TRUE(s.isNew);
        EXPECT_EQ(s.description, u"popis"_qs);
        TScriptManager::StoreSourceCode(*s.script, u"begin WriteLn('nový'); end."_qs);
        s.description = u"jiný popis"_qs;
        return true;
    };
    EXPECT_TRUE(manager->NewScript(u"K"_qs, u"Nový"_qs, u"popis"_qs, nullptr));
    EXPECT_EQ(runScript(u"K"_qs, u"Nový"_qs), u"nový"_qs);
    // The default 0 would come back if no time of creation had been stored.
    EXPECT_NE(storedScript(u"K"_qs, u"Nový"_qs)->currentGetDateTimeDefault(u"CreateDateTime"_qs, 0), 0);
    // The description is the one left in the session, not the one NewScript was called with.
    EXPECT_EQ(scalar(u"SELECT GComment FROM SYS_SCR"_qs).toString(), u"jiný popis"_qs);
    EXPECT_EQ(scalar(u"SELECT GModified FROM SYS_SCR"_qs).toInt(), 1);
}

TEST_P(ScriptStoreTest, ALockedScriptAsksItsPasswordBeforeTheEditorOpens)
{
    C script;
    TScriptManager::StorePassword(script, u"Heslo"_qs);
    TScriptManager::StoreSourceCode(script, u"begin end."_qs);
    C values;
    putScript(u"K"_qs, u"Z"_qs, script);
    bool opened = false;
    manager->editor = [&](TScriptEditSession &s) {
        opened = true;
        EXPECT_EQ(s.password, u"Heslo"_qs);
        return false;
    };
    // No answers are queued, as the messages expected here only inform; their texts are collected
    // for the check below.
    MessageAnswers answers;
    EXPECT_FALSE(manager->EditScript(u"K"_qs, u"Z"_qs)); // cancelled
    // The password differs only in the case of its first letter and is refused: unlike names,
    // passwords are compared with case.
    manager->password = [](QString &p) { p = u"heslo"_qs; return true; };
    EXPECT_FALSE(manager->EditScript(u"K"_qs, u"Z"_qs));
    // One message in all, so the cancelled password window before it showed none.
    EXPECT_EQ(answers.texts, QStringList{u"Neplatné heslo!"_qs});
    EXPECT_FALSE(opened);
    manager->password = [](QString &p) { p = u"Heslo"_qs; return true; };
    EXPECT_FALSE(manager->EditScript(u"K"_qs, u"Z"_qs));
    EXPECT_TRUE(opened);

    // A copy of a locked script is locked with the same password.
    opened = false;
    manager->password = [](QString &) { return false; };
    // The last argument is the script to copy. Its password is asked for first, and as that is
    // cancelled, the editor stays closed.
    EXPECT_FALSE(manager->NewScript(u"K"_qs, u"Kopie"_qs, {}, &script));
    EXPECT_FALSE(opened);
}

TEST_P(ScriptStoreTest, AnOlderPasswordBecomesAHashWhenTheScriptIsSaved)
{
    C script;
    // The older form is written by hand, as a scrambled text in PWD.
    script.currentSetBinaryObject(u"PWD"_qs, ScrambleStr(u"Staré"_qs), true);
    TScriptManager::StoreSourceCode(script, u"begin WriteLn('starý'); end."_qs);
    C definitions;
    putScript(u"K"_qs, u"S"_qs, script);
    // The older password is accepted in another case: Staré was stored and STARÉ is typed.
    manager->password = [](QString &p) { p = u"STARÉ"_qs; return true; };
    manager->editor = [](TScriptEditSession &) { return true; };
    EXPECT_TRUE(manager->EditScript(u"K"_qs, u"S"_qs));
    const auto stored = storedScript(u"K"_qs, u"S"_qs);
    EXPECT_FALSE(TScriptManager::HasLegacyPassword(*stored));
    // The new hash belongs to the text as it was typed, STARÉ, which from now on is compared with
    // case.
    EXPECT_TRUE(TScriptManager::PasswordMatches(*stored, u"STARÉ"_qs));
    // The source must still be readable after the password has changed its form.
    EXPECT_EQ(TScriptManager::LoadSourceCode(*stored), u"begin WriteLn('starý'); end."_qs);
    // The script had no time of creation, and saving an edited script does not give it one.
    EXPECT_EQ(stored->currentGetDateTimeDefault(u"CreateDateTime"_qs, 0), 0);
}

TEST_P(ScriptStoreTest, TheEditorsTreeSeesTheScriptsVariables)
{
    C script;
    // A path with a slash creates both levels in one call.
    script.setContext(kVariableDefinitions + u"/Pocet"_qs, true)->currentSetInteger(kDefaultValue, 1, true);
    script.setContext(QString(), false);
    putScript(u"K"_qs, u"S"_qs, script);
    EXPECT_FALSE(manager->EditScript(u"K"_qs, u"S"_qs));
    // The three names come from three places: the script's own definitions, the callback given to
    // the manager, and the connection the manager offers to scripts.
    EXPECT_TRUE(manager->editorVariables.contains(u"Pocet"_qs));
    EXPECT_TRUE(manager->editorVariables.contains(u"UserName"_qs));
    EXPECT_TRUE(manager->editorVariables.contains(u"connection"_qs));
}

TEST_P(ScriptStoreTest, UserValuesFromTheDialogAreStoredOnlyWhenChanged)
{
    putScript(u"K"_qs, u"S"_qs, u"begin end."_qs);
    EXPECT_FALSE(manager->EditUserVariableValues(u"K"_qs, u"S"_qs, nullptr));
    EXPECT_EQ(storedValues(u"K"_qs, u"S"_qs)->currentGetCountOfElements(), 0);
    // The dialog changes the values in place, and true has them stored in the script's row.
    manager->userValues = [](C &values) {
        values.currentSetInteger(u"A"_qs, 3, true);
        return true;
    };
    EXPECT_TRUE(manager->EditUserVariableValues(u"K"_qs, u"S"_qs, nullptr));
    EXPECT_EQ(storedValues(u"K"_qs, u"S"_qs)->currentGetInteger(u"A"_qs), 3);
}

INSTANTIATE_TEST_SUITE_P(Db, ScriptStoreTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

} // namespace
