// The script editor on a real X server (Xvfb, xcb): keys typed by the
// user reach its actions: F12 saves only a changed script, and Esc (which
// closes no form of the program) loses no work. With KVORIX_SCREENSHOT_DIR set, the
// editor showing a coloured script is saved there as script-editor.png.
#include "../ScriptsTestUtil.h"
#include "ScriptSourceEdit.h"
#include "TFrm_ScriptEditor.h"
#include "TScriptManager.h"
#include "X11Keys.h"

#include <QAction>
#include <QScreen>
#include <QSplitter>

namespace {

using C = TGConfigurationContainer;
using scriptstest::MessageAnswers;

// Opens TFrm_ScriptEditor on a script held in memory and types into it through the X server. Keys
// arrive asynchronously, so each test first waits for the editor to be active and then for the
// effect of a key before it sends the next one that depends on it. Saving is seen in the fixture's
// script container, which the edit session points to.
const QString kSample = QStringLiteral(
    "{ Docházka: přehled příchodů za zvolené období }\n"
    "var\n"
    "  q: TADOQuery;\n"
    "  pocet: Integer;\n"
    "begin\n"
    "  q := TADOQuery.Create(nil);\n"
    "  try\n"
    "    q.Connection := connection;\n"
    "    q.SQL.Text := 'SELECT COUNT(*) AS Pocet FROM PuvodniDochazka';\n"
    "    q.Open;\n"
    "    pocet := q.FieldByName('Pocet').AsInteger; // záznamů celkem\n"
    "    if pocet > 1000 then\n"
    "      InfoMsg(Format('Záznamů: %d', [pocet]))\n"
    "    else\n"
    "      ShowMessage('Málo záznamů: ' + IntToStr(pocet) + #13 + DateToStr(Date));\n"
    "  finally\n"
    "    q.Free;\n"
    "  end;\n"
    "end.\n");

// The session keeps pointers to script and values, so these must outlive every editor; the editors
// are locals of the tests and go first.
class EditorKeysTest : public testing::Test {
protected:
    void SetUp() override
    {
        TScriptManager::StoreSourceCode(script, kSample);
        script.currentSetDateTime(u"LastChangeDateTime"_qs, EncodeDate(2024, 5, 14) + EncodeTime(9, 30, 0, 0), true);
        session.category = u"Docházka"_qs;
        session.name = u"Přehled příchodů"_qs;
        session.script = &script;
        session.userValues = &values;
        manager.engine().addVariable(u"UserName"_qs, u"String"_qs, TScriptValue(u"novak"_qs));
    }
    // Typed keys go to the window that has the keyboard, so nothing may be typed before the editor
    // is active and its text field focused.
    void showEditor(TFrm_ScriptEditor &editor)
    {
        editor.show();
        editor.activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &editor; }));
        editor.Editor->setFocus();
    }
    C script, values;
    TScriptEditSession session;
    // No database connection is given: the script is edited here, never run.
    TScriptManager manager{nullptr, u"KVORIX"_qs, u"novak"_qs};
};

TEST_F(EditorKeysTest, F12SavesOnlyAChangedScript)
{
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    showEditor(editor);
    typeKeys(u"F12"_qs);
    // The condition is never true, so this just lets events run for 200 ms; a wrongly closed
    // editor would be gone by then.
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(editor.isVisible());
    typeKeys(u"End"_qs);
    typeKeys(u"x"_qs);
    // F12 sent before the x has arrived would meet an unchanged script and do nothing.
    ASSERT_TRUE(waitFor([&] { return editor.modified(); }));
    typeKeys(u"F12"_qs);
    ASSERT_TRUE(waitFor([&] { return !editor.isVisible(); }));
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_NE(TScriptManager::LoadSourceCode(script), kSample);
}

TEST_F(EditorKeysTest, AStrayEscapeLosesNoWork)
{
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    showEditor(editor);
    typeKeys(u"x"_qs);
    ASSERT_TRUE(waitFor([&] { return editor.modified(); }));
    // Must exist before Escape is typed, so that a question asked by the editor would be recorded
    // in texts.
    MessageAnswers answers;
    typeKeys(u"Escape"_qs);
    waitFor([] { return false; }, 200);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_TRUE(editor.Editor->toPlainText().contains(u'x'));
}

TEST_F(EditorKeysTest, TheColouredScript)
{
    const QString folder = qEnvironmentVariable("KVORIX_SCREENSHOT_DIR");
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    editor.resize(1000, 560);
    editor.Splitter->setSizes({680, 320});
    showEditor(editor);
    // Adds an empty line at the end, which counts as a change and enables A_Save.
    editor.Editor->appendPlainText(QString());
    QTextCursor cursor = editor.Editor->textCursor();
    // Back to the start, so that the picture shows the script from its first line.
    cursor.movePosition(QTextCursor::Start);
    editor.Editor->setTextCursor(cursor);
    waitFor([] { return false; }, 300);
    EXPECT_TRUE(editor.A_Save->isEnabled());
    // Skipped only here, so the checks above run even without a folder for the picture.
    if (folder.isEmpty())
        GTEST_SKIP() << "KVORIX_SCREENSHOT_DIR not set";
    const QPixmap shot = editor.screen()->grabWindow(editor.winId());
    ASSERT_TRUE(shot.save(folder + u"/script-editor.png"_qs));
}

} // namespace
