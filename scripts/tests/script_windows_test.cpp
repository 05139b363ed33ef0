// The script windows offscreen: the editor's save, cancel and password, the
// variable dialogs, the manager window's tree and rules, the name, selection
// and user-script-list dialogs.
#include "PascalHighlighter.h"
#include "PasswordHash.h"
#include "ScriptDbFixture.h"
#include "ScriptSourceEdit.h"
#include "ScriptUserVariables.h"
#include "ScriptsTestUtil.h"
#include "TFrm_ScriptEditor.h"
#include "TFrm_VariableDefinitions.h"
#include "TScriptEventManager.h"
#include "TScriptNameDialogForm.h"
#include "TScriptSelectionForm.h"
#include "TTScriptManagerForm.h"
#include "TUserScriptListConfigurationForm.h"
#include "TUserVariableValuesForm.h"
#include "TUserVariableValuesFrame.h"
#include "TVariableDefinitionForm.h"
#include "UserScriptList.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QToolButton>
#include <QScreen>
#include <QToolBar>
#include <QTreeWidget>

namespace {

using C = TGConfigurationContainer;
using scriptstest::MessageAnswers;
using scriptstest::whenModal;

// The session points at the two containers here, and the editor writes its result back through
// these pointers when saving. The containers therefore have to outlive each editor, which is why
// the tests create editors as locals.
class ScriptEditorTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Password hashing is slow by design; the lowest cost keeps the tests with passwords
        // quick.
        PasswordHash::useMinimalCostForTests();
        // TheSourceIsColoured addresses this text by line and column, so a change here moves the
        // positions it checks.
        TScriptManager::StoreSourceCode(script, u"begin\n  // poznámka\n  ShowMessage('Ahoj');\nend."_qs);
        session.category = u"K"_qs;
        session.name = u"S"_qs;
        session.description = u"popis"_qs;
        session.script = &script;
        session.userValues = &values;
    }
    C script, values;
    TScriptEditSession session;
    // There is no database connection: these tests read and write only the containers.
    TScriptManager manager{nullptr, u"KVORIX"_qs, u"novak"_qs};
};

TEST_F(ScriptEditorTest, SaveIsEnabledByTheFirstChangeAndStoresTheCopy)
{
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    editor.show();
    EXPECT_EQ(editor.windowTitle(), u"S - K"_qs);
    EXPECT_FALSE(editor.A_Save->isEnabled());
    // The text is appended as a new last line, which is why the saved source is later checked by
    // its end.
    editor.Editor->appendPlainText(u"// změna"_qs);
    EXPECT_TRUE(editor.A_Save->isEnabled());
    // The session's container is untouched until the save.
    EXPECT_FALSE(TScriptManager::LoadSourceCode(script).contains(u"změna"_qs));
    // Triggering a disabled action does nothing, so this save depends on the change made above.
    editor.A_Save->trigger();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_TRUE(TScriptManager::LoadSourceCode(script).endsWith(u"// změna"_qs));
    // Zero is the fallback for a missing element, so any other value proves that the save wrote
    // the time of the change.
    EXPECT_NE(script.currentGetDateTimeDefault(u"LastChangeDateTime"_qs, 0), 0);
}

TEST_F(ScriptEditorTest, ClosingByTheFrameIsStornoWithItsQuestion)
{
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    editor.show();
    {
        // Unchanged: closes at once, without a question.
        MessageAnswers answers;
        TFrm_ScriptEditor unchanged(nullptr, session, &manager);
        unchanged.show();
        unchanged.close();
        EXPECT_FALSE(unchanged.isVisible());
        EXPECT_TRUE(answers.texts.isEmpty());
    }
    editor.Editor->appendPlainText(u"// změna"_qs);
    // The answers are used in order: Cancel to the first question keeps the editor open with its
    // change, Ok to the second throws the change away.
    MessageAnswers answers({TMsgButton::Cancel, TMsgButton::Ok});
    editor.close();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(answers.texts.value(0), u"Opravdu si přejete zrušit provedené změny ve skriptu?"_qs);
    EXPECT_EQ(answers.kinds.at(0), TMsgKind::WarnQuest);
    editor.close();
    EXPECT_FALSE(editor.isVisible());
    // The result is the same as for a cancelled dialog, so a caller need not tell the two apart.
    EXPECT_EQ(editor.result(), QDialog::Rejected);
    EXPECT_FALSE(TScriptManager::LoadSourceCode(script).contains(u"změna"_qs));
}

TEST_F(ScriptEditorTest, APasswordLocksTheSavedScript)
{
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    editor.show();
    // The reaction has to be prepared before the action is triggered, because the trigger opens a
    // modal dialog and returns only after it closes.
    whenModal([](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(u"EditText"_qs)->setText(u"Heslo1"_qs);
        // The dialog is known here only as a QWidget, so its accept slot is called by name.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor.A_Password->trigger();
    EXPECT_TRUE(editor.A_Save->isEnabled());
    editor.A_Save->trigger();
    EXPECT_TRUE(TScriptManager::IsLocked(script));
    EXPECT_TRUE(TScriptManager::PasswordMatches(script, u"Heslo1"_qs));
    // With a password the plain source must not stay in the container beside the encrypted one.
    EXPECT_FALSE(script.currentFindElement(u"SourceCode"_qs));
    // The session takes over the new password, so the code that opened the editor knows it after
    // the save.
    EXPECT_EQ(session.password, u"Heslo1"_qs);
}

TEST_F(ScriptEditorTest, AnEmptyPasswordUnlocksAndOnlyChangesEnableTheSave)
{
    // The script starts with a password, and the session carries the same one. The password dialog
    // below shows it again, hidden by the echo mode.
    TScriptManager::StorePassword(script, u"Heslo1"_qs);
    TScriptManager::StoreSourceCode(script, u"begin end."_qs);
    session.password = u"Heslo1"_qs;
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    editor.show();

    // Dialogs closed without a change leave the script unchanged.
    whenModal([](QWidget *dialog) { QMetaObject::invokeMethod(dialog, "reject"); });
    editor.A_UserVariables->trigger();
    whenModal([](QWidget *dialog) { QMetaObject::invokeMethod(dialog, "reject"); });
    editor.A_Properties->trigger();
    EXPECT_FALSE(editor.A_Save->isEnabled());

    whenModal([](QWidget *dialog) {
        auto *memo = dialog->findChild<QPlainTextEdit *>();
        // The properties dialog starts with the description from the session; the new text gets
        // back there only with the save.
        EXPECT_EQ(memo->toPlainText(), u"popis"_qs);
        memo->setPlainText(u"nový popis"_qs);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor.A_Properties->trigger();
    EXPECT_TRUE(editor.A_Save->isEnabled());
    whenModal([](QWidget *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(u"EditText"_qs);
        EXPECT_EQ(edit->text(), u"Heslo1"_qs);
        EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
        // Accepting an empty password is the way to remove it. The save then drops the encrypted
        // source and stores the plain one.
        edit->clear();
        QMetaObject::invokeMethod(dialog, "accept");
    });
    editor.A_Password->trigger();
    editor.A_Save->trigger();
    EXPECT_EQ(session.description, u"nový popis"_qs);
    EXPECT_FALSE(TScriptManager::IsLocked(script));
    EXPECT_FALSE(script.currentFindElement(u"CryptedSourceCode"_qs));
    EXPECT_EQ(script.currentGetStringDefault(u"SourceCode"_qs, {}), u"begin end."_qs);
}

TEST_F(ScriptEditorTest, AFailingRunIsShownAndTheEditorStays)
{
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    editor.show();
    // The script raises its own exception, so the text of the error is known to the test.
    editor.Editor->setPlainText(u"begin RaiseException('Chyba ve skriptu'); end."_qs);
    MessageAnswers answers;
    editor.A_Run->trigger();
    EXPECT_TRUE(editor.isVisible());
    // The next lines read the first entry, so the test has to stop here if no message came.
    ASSERT_EQ(answers.texts.size(), 1);
    EXPECT_EQ(answers.kinds.at(0), TMsgKind::Error);
    // Only the end is compared, which leaves open what stands before the script's own text.
    EXPECT_TRUE(answers.texts.at(0).endsWith(u"Chyba ve skriptu"_qs));
}

TEST_F(ScriptEditorTest, TheSourceIsColoured)
{
    TFrm_ScriptEditor editor(nullptr, session, &manager);
    // Reads the formats that the highlighter put on the layout of a line. A range covers start up
    // to, but not including, start + length; a position outside all ranges gives an empty format.
    // Lines and columns count from zero.
    const auto formatAt = [&](int line, int column) {
        const QTextBlock block = editor.Editor->document()->findBlockByNumber(line);
        for (const QTextLayout::FormatRange &r : block.layout()->formats())
            if (column >= r.start && column < r.start + r.length)
                return r.format;
        return QTextCharFormat();
    };
    PascalHighlighter *h = editor.Editor->highlighter();
    EXPECT_EQ(formatAt(0, 0), h->keywordFormat);
    // Column 5 of "  // poznámka" is the first letter after the slashes, so the comment colour
    // reaches past its opening mark.
    EXPECT_EQ(formatAt(1, 5), h->commentFormat);
    // In "  ShowMessage('Ahoj');" the quote stands at column 14, so 16 is inside the string, while
    // column 4 is inside the procedure name, which is no keyword.
    EXPECT_EQ(formatAt(2, 16), h->stringFormat);
    EXPECT_NE(formatAt(2, 4), h->keywordFormat);
    // A brace comment runs on over the following lines.
    editor.Editor->setPlainText(u"{ začátek\nbegin\n} end 12"_qs);
    // The word begin would be a keyword by itself; the state carried over from the line before
    // makes it a comment. After the closing brace at column 0, end starts at 2 and the number
    // covers 6 and 7.
    EXPECT_EQ(formatAt(1, 1), h->commentFormat);
    EXPECT_EQ(formatAt(2, 2), h->keywordFormat);
    EXPECT_EQ(formatAt(2, 7), h->numberFormat);
    // The library tree lists the bindings, their groups in the user's words.
    EXPECT_FALSE(editor.LibraryTree->findItems(u"G Utils"_qs, Qt::MatchRecursive).isEmpty());
    EXPECT_FALSE(editor.LibraryTree->findItems(u"Převody"_qs, Qt::MatchRecursive).isEmpty());
    // MatchRecursive alone still compares the whole text, so this shows that no node bears the
    // untranslated group name.
    EXPECT_TRUE(editor.LibraryTree->findItems(u"Conversion"_qs, Qt::MatchRecursive).isEmpty());
}

TEST(ScriptVariableDialogs, DefinitionsAreAddedRefusedAndDeleted)
{
    C definitions;
    TFrm_VariableDefinitions list(nullptr, definitions);
    whenModal([](QWidget *w) {
        auto *form = qobject_cast<TVariableDefinitionForm *>(w);
        MessageAnswers answers;
        // The refusal has to leave the dialog open, because the same form is filled in and
        // accepted below.
        form->accept(); // no identifier
        EXPECT_EQ(answers.texts, QStringList{u"Identifikátor proměnné musí být zadán!"_qs});
        EXPECT_TRUE(form->isVisible());
        // Index 1 is the integer type, as the row's type column confirms later. Choosing it brings
        // out the fields for the bounds.
        form->ComboType->setCurrentIndex(1);
        EXPECT_FALSE(form->EditMin->isHidden());
        form->EditIdentifier->setText(u"Pocet"_qs);
        form->EditDescription->setText(u"Počet dní"_qs);
        form->EditDefault->setText(u"3"_qs);
        form->EditMax->setText(u"9"_qs);
        form->accept();
    });
    list.A_New->trigger();
    EXPECT_TRUE(list.modified());
    // Stops the test before the first row is read if the definition was not added.
    ASSERT_EQ(list.ListView->topLevelItemCount(), 1);
    const QTreeWidgetItem *row = list.ListView->topLevelItem(0);
    EXPECT_EQ(row->text(0), u"Pocet"_qs);
    EXPECT_EQ(row->text(2), u"Integer"_qs);
    EXPECT_EQ(row->text(4), u" - 9"_qs);

    MessageAnswers yes({TMsgButton::Yes});
    // The test selects no row, so the delete has to work on the row that was just added.
    list.A_Delete->trigger();
    EXPECT_EQ(yes.texts, QStringList{u"Opravdu se přejete zrušit definici proměnné: Pocet ?"_qs});
    // The definition has to go from the container as well as from the list, or it would come back
    // when the list is filled again.
    EXPECT_EQ(definitions.currentGetCountOfElements(), 0);
    EXPECT_EQ(list.ListView->topLevelItemCount(), 0);
}

TEST(ScriptVariableDialogs, ValuesOutOfRangeKeepTheDialogOpen)
{
    C script, values, settings;
    // With true the missing path is created and its element returned, so the definition is written
    // through d.
    C *d = script.setContext(kVariableDefinitions + u"/Pocet"_qs, true);
    script.setContext(QString(), false);
    d->currentSetString(kDescription, u"Počet"_qs, true);
    d->currentSetInteger(kDefaultValue, 3, true);
    d->currentSetInteger(kMaxValue, 9, true);
    d->currentSetString(kRemark, u"nápověda"_qs, true);
    // The width is kept under the number of its column. The form applies 77 when it opens and has
    // stored the changed 88 by the time it is gone.
    settings.setContext(u"FrameStatus"_qs, true)->currentSetInteger(u"ColumnWidth1"_qs, 77, true);
    settings.setContext(QString(), false);
    {
        // The form lives only in this block, so the checks after it read what it has left in the
        // two containers.
        TUserVariableValuesForm form(nullptr, values, script, &settings);
        EXPECT_EQ(form.Frame->ListView->columnWidth(1), 77);
        QTreeWidgetItem *row = form.Frame->ListView->topLevelItem(0);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->toolTip(0), u"nápověda"_qs);
        whenModal([](QWidget *w) {
            auto *dialog = qobject_cast<QDialog *>(w);
            // The upper bound is 9, so 10 is refused and the dialog stays open; 9 itself is then
            // accepted by the same dialog.
            dialog->findChild<QLineEdit *>()->setText(u"10"_qs);
            MessageAnswers answers;
            QMetaObject::invokeMethod(dialog, "accept");
            // The exception separates the two sentences by a carriage return, while the message is
            // shown with a line feed.
            EXPECT_EQ(answers.texts, QStringList{u"Chybně zadaná hodnota!\nZadaná hodnota je mimo povolený rozsah!"_qs});
            EXPECT_TRUE(dialog->isVisible());
            dialog->findChild<QLineEdit *>()->setText(u"9"_qs);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        form.Frame->editValue(row);
        EXPECT_TRUE(form.modified());
        EXPECT_EQ(row->text(4), u"9"_qs);
        form.Frame->ListView->setColumnWidth(1, 88);
    }
    EXPECT_EQ(values.currentGetInteger(u"Pocet"_qs), 9);
    EXPECT_EQ(settings.setContext(u"FrameStatus"_qs, false)->currentGetInteger(u"ColumnWidth1"_qs), 88);
}

TEST(ScriptNameDialog, NamesAreRequiredAndEventNamesJoinTheirCode)
{
    // The window is registered before the dialog is used, so its name is known as a source of
    // events and its codes can be offered.
    TScriptEventManager::RegisterEvents(u"TBrowser_Test"_qs, listWindowEvents());
    TScriptNameDialogForm dialog(nullptr, true, nullptr);
    MessageAnswers answers;
    // The category is checked before the script name. With both empty only the first message
    // comes; the second follows once the category is filled in.
    dialog.accept();
    dialog.setCategoryName(u"  Kat "_qs);
    dialog.accept();
    EXPECT_EQ(answers.texts, (QStringList{u"Název kategorie musí být zadán!"_qs, u"Název skriptu musí být zadán!"_qs}));
    // For an event the script name is put together from the chosen code and the trimmed text, with
    // one space between them.
    dialog.CheckEvent->setChecked(true);
    dialog.setCategoryName(u"TBrowser_Test"_qs);
    EXPECT_EQ(dialog.ComboEventCode->count(), 4);
    dialog.ComboEventCode->setCurrentText(u"BEFORE_POST"_qs);
    dialog.EditEventText->setText(u" kontrola "_qs);
    EXPECT_EQ(dialog.categoryName(), u"TBrowser_Test"_qs);
    EXPECT_EQ(dialog.scriptName(), u"BEFORE_POST kontrola"_qs);
    // Typed in lower case, the window's source keeps its own spelling.
    dialog.setCategoryName(u" tbrowser_test "_qs);
    EXPECT_EQ(dialog.categoryName(), u"TBrowser_Test"_qs);
    EXPECT_EQ(dialog.ComboEventCode->count(), 4);
    // Forty characters would just fit by themselves. The limit applies to the joined name: with
    // BEFORE_POST it would be 11 + 1 + 40 = 52.
    dialog.EditEventText->setText(QString(40, u'x'));
    dialog.accept();
    EXPECT_EQ(answers.texts.value(2), u"Název skriptu může mít nejvýše 40 znaků!"_qs);
}

// Two categories with three scripts, one of them a system script, are put into the database before
// each test. The row counts in the tests start from these three.
class ScriptManagerWindowTest : public ScriptDbTest {
protected:
    void SetUp() override
    {
        ScriptDbTest::SetUp();
        // A skip or a fatal failure in the base SetUp leaves only that function, so this one has
        // to stop by itself before it uses the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        putScript(u"Mzdy"_qs, u"Výpočet"_qs, u"begin end."_qs, nullptr, u"Spočítá mzdy"_qs);
        putScript(u"Mzdy"_qs, u"Systémový"_qs, u"begin end."_qs, nullptr, {}, true);
        putScript(u"Účty"_qs, u"Přehled"_qs, u"begin end."_qs);
    }
    TScriptManagerContext context()
    {
        // The right is handed over as a function that reads the member, so a test can take it away
        // while the window is open. The settings go by address and outlive the window.
        return {conn.get(), kApp, u"novak"_qs, {}, [this] { return right; }, &settings};
    }
    bool right = true;
    C settings;
};

TEST_P(ScriptManagerWindowTest, TheTreeAndTheRulesFollowTheSelectionAndTheRight)
{
    TTScriptManagerForm form(nullptr, context());
    // Opened for the first time, every command of the tool bar is in sight as
    // far as the screen is wide (here narrower than the bar), never wider.
    const auto *bar = form.findChild<QToolBar *>();
    ASSERT_TRUE(bar);
    const int screenWidth = form.screen()->availableGeometry().width();
    // The width checks mean something only when the bar does not fit the screen, so this condition
    // is tested first.
    ASSERT_GT(bar->sizeHint().width(), screenWidth) << "the test screen is to be narrower than the tool bar";
    EXPECT_LT(form.width(), screenWidth);
    // The window has to use nearly the whole width: less than 40 pixels may stay free.
    EXPECT_GT(form.width(), screenWidth - 40);
    ASSERT_EQ(form.Tree->topLevelItemCount(), 2);
    EXPECT_EQ(form.Tree->topLevelItem(0)->childCount(), 2);
    // Nothing is selected yet: running needs a script, while a new one can be created without any.
    EXPECT_FALSE(form.A_ExecuteScript->isEnabled());
    EXPECT_TRUE(form.A_NewScript->isEnabled());

    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Výpočet"_qs));
    EXPECT_EQ(form.MemoDescription->toPlainText(), u"Spočítá mzdy"_qs);
    EXPECT_TRUE(form.A_ExecuteScript->isEnabled());
    EXPECT_TRUE(form.A_EditScript->isEnabled());
    EXPECT_TRUE(form.DeleteButton->isEnabled());

    // A system script is not edited (outside maintenance).
    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Systémový"_qs));
    EXPECT_FALSE(form.A_EditScript->isEnabled());
    EXPECT_FALSE(form.A_RenameScript->isEnabled());
    EXPECT_TRUE(form.A_ExecuteScript->isEnabled());

    // The right taken away: every rule and handler asks it anew.
    right = false;
    // Selecting again makes the window evaluate its rules, now with the right gone. The same
    // script had its commands enabled above.
    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Výpočet"_qs));
    for (QAction *a : {form.A_ExecuteScript, form.A_NewScript, form.A_EditScript, form.A_RenameScript,
                       form.A_DeleteScript, form.A_LoadScript, form.A_SaveScript})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    MessageAnswers answers;
    // The handlers are called directly, past their disabled actions, so they have to ask for the
    // right themselves. They must return before any question, and the three rows stay.
    form.A_DeleteScriptExecute();
    form.A_RenameScriptExecute();
    EXPECT_TRUE(answers.texts.isEmpty());
    EXPECT_EQ(rowCount(), 3);

    form.A_Show_Hide_ExtInfo->trigger();
    // The extended display marks the system script with <S> in front of its name; the action works
    // without the right.
    EXPECT_EQ(form.Tree->findItems(u"<S> Systémový"_qs, Qt::MatchRecursive).size(), 1);
}

TEST_P(ScriptManagerWindowTest, RenameMovesTheScriptToItsNewCategory)
{
    TTScriptManagerForm form(nullptr, context());
    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Výpočet"_qs));
    MessageAnswers answers;
    whenModal([](QWidget *w) {
        auto *dialog = qobject_cast<TScriptNameDialogForm *>(w);
        // Another script's name is refused and the dialog comes back.
        dialog->setCategoryName(u"Účty"_qs);
        // Names are compared without regard to case, so this one collides with Přehled in the same
        // category.
        dialog->setScriptName(u"PŘEHLED"_qs);
        dialog->accept();
        // The reaction to the second dialog is prepared inside the first, because that dialog
        // opens only after the name has been refused.
        whenModal([](QWidget *again) {
            auto *d = qobject_cast<TScriptNameDialogForm *>(again);
            d->setCategoryName(u"Účty"_qs);
            d->setScriptName(u"Výpočet účtů"_qs);
            d->accept();
        });
    });
    form.A_RenameScriptExecute();
    EXPECT_EQ(answers.texts, QStringList{u"Skript \"PŘEHLED\" v kategorii \"Účty\" již existuje!"_qs});
    // The tree is filled anew after the rename, and the selection has to follow the script to its
    // new place.
    EXPECT_EQ(form.selectedCategory(), u"Účty"_qs);
    EXPECT_EQ(form.selectedScript(), u"Výpočet účtů"_qs);
    // Přehled was there before and the renamed script joined it, which makes two.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM SYS_SCR WHERE ScriptCategoryName = ?"_qs, {u"Účty"_qs}).toInt(), 2);
    form.close();
    // Closing the window writes its layout into the settings.
    EXPECT_TRUE(settings.currentFindElement(u"P_Right.Width"_qs));
}

TEST_P(ScriptManagerWindowTest, ValuesSetInTheFrameAreStoredBeforeTheSelectionMovesAndRunsAreLogged)
{
    C script;
    // The script raises an error for any value but 7 and names the value it got, so a run without
    // a message proves that the stored 7 reached it.
    TScriptManager::StoreSourceCode(script, u"begin if Pocet <> 7 then RaiseException('Pocet ' + IntToStr(Pocet)); end."_qs);
    C *d = script.setContext(kVariableDefinitions + u"/Pocet"_qs, true);
    script.setContext(QString(), false);
    d->currentSetString(kDescription, u"Počet"_qs, true);
    d->currentSetInteger(kDefaultValue, 1, true);
    putScript(u"Mzdy"_qs, u"Proměnné"_qs, script);
    const auto logged = [this] {
        return scalar(u"SELECT COUNT(*) FROM SYS_LOG WHERE GCategory = ?"_qs, {kScriptManagerLogCategory}).toInt();
    };

    TTScriptManagerForm form(nullptr, context());
    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Proměnné"_qs));
    {
        // A failing run is shown and leaves no entry in the log.
        MessageAnswers answers;
        form.A_ExecuteScriptExecute();
        ASSERT_EQ(answers.texts.size(), 1);
        // No value is stored yet, so the script runs with the default 1 from its definition.
        EXPECT_TRUE(answers.texts[0].contains(u"Pocet 1"_qs)) << answers.texts[0].toStdString();
        EXPECT_EQ(logged(), 0);
    }

    QTreeWidgetItem *row = form.ValuesFrame->ListView->topLevelItem(0);
    ASSERT_TRUE(row);
    whenModal([](QWidget *w) {
        w->findChild<QLineEdit *>()->setText(u"7"_qs);
        QMetaObject::invokeMethod(w, "accept");
    });
    form.ValuesFrame->editValue(row);
    ASSERT_TRUE(form.ValuesFrame->modified());
    // The edit is so far only in the frame; the database still has no value for Pocet.
    EXPECT_FALSE(storedValues(u"Mzdy"_qs, u"Proměnné"_qs)->currentFindElement(u"Pocet"_qs));

    // Leaving the script stores its values; coming back and running uses them.
    ASSERT_TRUE(form.selectScript(u"Účty"_qs, u"Přehled"_qs));
    // Selecting another script wrote the values of the one just left. Without that step the edit
    // would be lost when the frame is filled for the new selection.
    EXPECT_EQ(storedValues(u"Mzdy"_qs, u"Proměnné"_qs)->currentGetInteger(u"Pocet"_qs), 7);
    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Proměnné"_qs));
    // The only Yes is meant for the delete further down. A successful run shows no message, so the
    // count after the delete is one.
    MessageAnswers answers({TMsgButton::Yes});
    form.A_ExecuteScriptExecute();
    // The query reads a single value; the failed run above left no row, so it can only be this
    // one.
    EXPECT_EQ(scalar(u"SELECT GDecription FROM SYS_LOG WHERE GCategory = ?"_qs, {kScriptManagerLogCategory}).toString(),
              u"Proveden skript s názvem \"Proměnné\" v kategorii \"Mzdy\"."_qs);

    // Deleting the last script of a category leaves its node selected and empty.
    ASSERT_TRUE(form.selectScript(u"Účty"_qs, u"Přehled"_qs));
    form.A_DeleteScriptExecute();
    EXPECT_EQ(answers.texts.size(), 1);
    // Four scripts were stored in this test, and one is now deleted.
    EXPECT_EQ(rowCount(), 3);
    ASSERT_TRUE(form.Tree->currentItem());
    EXPECT_EQ(form.selectedCategory(), u"Účty"_qs);
    EXPECT_EQ(form.selectedScript(), QString());
    EXPECT_EQ(form.Tree->currentItem()->childCount(), 0);
    EXPECT_FALSE(form.A_ExecuteScript->isEnabled());

    // A script deleted by someone else since the tree was filled.
    conn->execute(u"DELETE FROM SYS_SCR WHERE ScriptName = ?"_qs, {u"Výpočet"_qs});
    // The tree was not filled again after the row was deleted, so the script can still be
    // selected.
    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Výpočet"_qs));
    // The run reads the script from the database and not from the tree, so it finds out here that
    // the script is gone.
    form.A_ExecuteScriptExecute();
    EXPECT_EQ(answers.texts.value(1), u"Skript s názvem \"Výpočet\" v kategorii \"Mzdy\" nenalezen!"_qs);
}

TEST_P(ScriptManagerWindowTest, ACopyIsNamedEditedAndSelected)
{
    TTScriptManagerForm form(nullptr, context());
    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Výpočet"_qs));
    MessageAnswers answers;
    // Three modal windows follow one another: the name dialog, the same dialog after its refusal,
    // and the editor. Each reaction prepares the next one before its own window closes.
    whenModal([](QWidget *w) {
        auto *dialog = qobject_cast<TScriptNameDialogForm *>(w);
        // Preset with the selected script's category; a name in use is refused.
        EXPECT_EQ(dialog->categoryName(), u"Mzdy"_qs);
        dialog->setScriptName(u"výpočet"_qs);
        dialog->accept();
        whenModal([](QWidget *again) {
            auto *d = qobject_cast<TScriptNameDialogForm *>(again);
            d->setScriptName(u"Výpočet 2"_qs);
            d->accept();
            whenModal([](QWidget *w) {
                auto *editor = qobject_cast<TFrm_ScriptEditor *>(w);
                // A failed assertion leaves only this lambda; the test itself goes on.
                ASSERT_TRUE(editor);
                EXPECT_EQ(editor->Editor->toPlainText(), u"begin end."_qs);
                // The copy is changed so that the last two checks can tell it from the original,
                // which must keep its source.
                editor->Editor->setPlainText(u"begin { kopie } end."_qs);
                editor->A_Save->trigger();
            });
        });
    });
    form.A_NewFromCopyExecute();
    EXPECT_EQ(answers.texts, QStringList{u"Skript \"výpočet\" v kategorii \"Mzdy\" již existuje!"_qs});
    EXPECT_EQ(form.selectedCategory(), u"Mzdy"_qs);
    EXPECT_EQ(form.selectedScript(), u"Výpočet 2"_qs);
    // The description is taken over from the copied script, although no dialog here entered it.
    EXPECT_EQ(form.MemoDescription->toPlainText(), u"Spočítá mzdy"_qs);
    EXPECT_EQ(TScriptManager::LoadSourceCode(*storedScript(u"Mzdy"_qs, u"Výpočet 2"_qs)), u"begin { kopie } end."_qs);
    EXPECT_EQ(TScriptManager::LoadSourceCode(*storedScript(u"Mzdy"_qs, u"Výpočet"_qs)), u"begin end."_qs);
}

// The manager window with the files and folder chosen by the test.
class FileChoosingManagerForm : public TTScriptManagerForm {
public:
    using TTScriptManagerForm::TTScriptManagerForm;
    QStringList files;
    QString folder;
    // Records the folder offered at each save, in the order of the calls.
    QStringList starts;

protected:
    // Both overrides stand in for the system dialogs, which a test could not answer. An empty
    // folder acts as a cancelled choice.
    QStringList chooseScriptFiles() override { return files; }
    QString chooseFolder(const QString &start) override
    {
        starts << start;
        return folder;
    }
};

TEST_P(ScriptManagerWindowTest, ASavedScriptIsLoadedBackUnderItsFileName)
{
    QTemporaryDir root;
    // The target is a subfolder, so it can be removed later while the file moved out of it stays
    // in the temporary directory.
    const QString folder = root.filePath(u"skripty"_qs);
    ASSERT_TRUE(QDir().mkpath(folder));
    FileChoosingManagerForm form(nullptr, context());
    ASSERT_TRUE(form.selectScript(u"Mzdy"_qs, u"Výpočet"_qs));
    form.folder = folder;
    form.A_SaveScriptExecute();
    const QString file = folder + u"/Výpočet.NES"_qs;
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(settings.currentGetString(u"SavingDestDir"_qs), folder);

    // The next save starts in the folder while it exists.
    form.folder.clear();
    // The choice is cancelled, but the folder offered is already the one remembered from the first
    // save.
    form.A_SaveScriptExecute();
    // The move up one level also renames the file, so that loading it cannot meet the name of the
    // existing script.
    QDir(folder).rename(u"Výpočet.NES"_qs, u"../Dovezený.NES"_qs);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    form.A_SaveScriptExecute();
    // Nothing was remembered at the first save, the second began in the folder, and by the third
    // the folder was gone, so it is not offered.
    EXPECT_EQ(form.starts, (QStringList{QString(), folder, QString()}));

    form.files = QStringList{root.filePath(u"Dovezený.NES"_qs)};
    form.A_LoadScriptExecute();
    // Three scripts were there and the loaded one is the fourth. Its name comes from the file
    // name, its category and description from the content of the file.
    EXPECT_EQ(rowCount(), 4);
    EXPECT_TRUE(form.selectScript(u"Mzdy"_qs, u"Dovezený"_qs));
    EXPECT_EQ(form.MemoDescription->toPlainText(), u"Spočítá mzdy"_qs);
}

TEST_P(ScriptManagerWindowTest, TheSelectionDialogPicksOnlyScripts)
{
    TScriptStore store(conn.get(), kApp);
    TScriptSelectionForm dialog(nullptr, store);
    // A category node gives a category with an empty script name, and OK must stay disabled so
    // that the dialog cannot end without a script.
    dialog.Tree->setCurrentItem(dialog.Tree->topLevelItem(1));
    EXPECT_FALSE(dialog.ButtonOK->isEnabled());
    EXPECT_EQ(dialog.selectedCategory(), u"Účty"_qs);
    EXPECT_EQ(dialog.selectedScript(), QString());
    dialog.Tree->setCurrentItem(dialog.Tree->topLevelItem(1)->child(0));
    EXPECT_TRUE(dialog.ButtonOK->isEnabled());
    EXPECT_EQ(dialog.selectedScript(), u"Přehled"_qs);
}

// The configuration dialog with a chosen script instead of the selection dialog.
class ListDialog : public TUserScriptListConfigurationForm {
public:
    using TUserScriptListConfigurationForm::TUserScriptListConfigurationForm;
    QString category, script;

protected:
    // Gives the preset script as the user's choice and reports it as confirmed.
    bool chooseScript(QString &c, QString &s) override
    {
        c = category;
        s = script;
        return true;
    }
};

TEST_P(ScriptManagerWindowTest, TheUserScriptListIsEditedAndStored)
{
    auto list = TUserScriptListConfigurationForm::LoadUserScriptList(conn.get(), kApp);
    // Before anything has been saved, loading gives an empty container and not a null pointer.
    EXPECT_EQ(list->currentGetCountOfElements(), 0);
    {
        ListDialog dialog(nullptr, *list, conn.get(), kApp);
        dialog.category = u"Účty"_qs;
        dialog.script = u"Přehled"_qs;
        dialog.A_NewExecute();
        // The title field belongs to the current item, so it has to be set before the separator is
        // added and becomes current.
        dialog.EditTitle->setText(u"Přehled účtů"_qs);
        dialog.A_SeparatorExecute();
        MessageAnswers answers;
        dialog.A_NewExecute(); // the same script again
        EXPECT_EQ(answers.texts.size(), 1);
        // The refused script changed nothing, so the separator is still current. Moving it up
        // turns script, separator into separator, script.
        dialog.A_MoveUpExecute();
        dialog.accept();
    }
    TUserScriptListConfigurationForm::SaveUserScriptList(conn.get(), kApp, *list);
    // Loaded into a second container, so the checks see what the database holds and not the list
    // edited above.
    const auto stored = TUserScriptListConfigurationForm::LoadUserScriptList(conn.get(), kApp);
    ASSERT_EQ(UserScriptList::itemCount(*stored), 2);
    // The order is chosen by the user, so the container has to come back unsorted or the move
    // would be lost.
    EXPECT_TRUE(stored->IsUnSortedContainer());
    EXPECT_TRUE(UserScriptList::isSeparator(*UserScriptList::item(*stored, 0)));
    EXPECT_EQ(UserScriptList::title(*UserScriptList::item(*stored, 1)), u"Přehled účtů"_qs);
}

// Parameterised tests run only for the values listed here; the window tests use the SQLite backend
// alone.
INSTANTIATE_TEST_SUITE_P(Db, ScriptManagerWindowTest, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
