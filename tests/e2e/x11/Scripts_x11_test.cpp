// An administrator started with /maintenance writes user scripts in the
// script manager by keys: a script typed into its editor, saved and run (it
// writes a person and says so), and a runaway one (an endless loop) stopped
// from its waiting window's Storno; the program answers afterwards.

#include "ClerkAtTheKeyboard.h"

#include "ScriptSourceEdit.h"
#include "TFrm_ScriptEditor.h"
#include "TMainWindow_SK.h"
#include "TScriptNameDialogForm.h"
#include "TSplashWindow.h"
#include "TTScriptManagerForm.h"
#include "WindowTitle.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>

namespace {

using namespace kvorix::testkit;

class ScriptsJourney : public ClerkJourney {
protected:
    QStringList arguments() const override { return {QStringLiteral("/maintenance")}; }

    TTScriptManagerForm *openScriptManager()
    {
        TTScriptManagerForm *manager = ClerkJourney::openScriptManager();
        if (manager) {
            // Side by side, as a clerk arranges them: either is a click away.
            window->setGeometry(10, 30, 440, 400);
            manager->move(470, 470);
            waitUntil([&] { return manager->x() >= 400 && window->width() < 500; }, 5000);
            focusTree(manager);
        }
        return manager;
    }

    // The tree of scripts takes the keyboard (a click on its current node, or below the nodes).
    static void focusTree(TTScriptManagerForm *manager)
    {
        QTreeWidget *tree = manager->Tree;
        if (!hasKeyboard(tree)) {
            const QRect at = tree->currentItem() ? tree->visualItemRect(tree->currentItem()) : QRect();
            click(tree->viewport(), at.isValid() ? at.center() : QPoint(10, tree->viewport()->height() - 5));
        }
        ASSERT_TRUE(waitUntil([tree] { return hasKeyboard(tree); })) << "the tree of scripts never took the keyboard";
    }

    // A new script of the category and name, its source typed into the editor and saved.
    void newScript(const QString &category, const QString &name, const QString &source)
    {
        ASSERT_TRUE(throughModals(
            [] { keys(QStringLiteral("F4")); },
            {{QStringLiteral("ScriptNameDialogForm"),
              [&](QWidget *w) {
                  auto *dialog = qobject_cast<TScriptNameDialogForm *>(w);
                  ASSERT_TRUE(waitUntil([dialog] { return dialog->isActiveWindow(); }));
                  // The editable box takes the keyboard for its edit.
                  QComboBox *combo = dialog->ComboCategory;
                  QLineEdit *categoryEdit = combo->lineEdit();
                  const auto typing = [combo, categoryEdit] { return hasKeyboard(combo) || hasKeyboard(categoryEdit); };
                  if (!typing())
                      click(categoryEdit);
                  ASSERT_TRUE(waitUntil(typing));
                  keys(QStringLiteral("ctrl+a"));
                  type(category);
                  ASSERT_TRUE(waitUntil([&] { return categoryEdit->text() == category; }));
                  ASSERT_TRUE(tabTo(dialog->EditName));
                  type(name);
                  ASSERT_TRUE(waitUntil([&] { return dialog->EditName->text() == name; }));
                  // Enter goes on to the next field in the program's forms; F12 is OK.
                  keys(QStringLiteral("F12"));
                  waitUntil([dialog] { return !dialog->isVisible(); });
              }},
             {QStringLiteral("Frm_ScriptEditor"), [&](QWidget *w) {
                  auto *editor = qobject_cast<TFrm_ScriptEditor *>(w);
                  ASSERT_TRUE(waitUntil([editor] { return editor->isActiveWindow(); }));
                  QPlainTextEdit *text = editor->Editor;
                  click(text);
                  ASSERT_TRUE(waitUntil([text] { return text->hasFocus() && text->window()->isActiveWindow(); }));
                  keys(QStringLiteral("ctrl+a"));
                  keys(QStringLiteral("Delete"));
                  type(source);
                  ASSERT_TRUE(waitUntil([&] { return text->toPlainText().trimmed() == source; }))
                      << text->toPlainText().toStdString();
                  keys(QStringLiteral("F12"));
                  waitUntil([editor] { return !editor->isVisible(); });
              }}}));
    }
};

TSplashWindow *shownSplash()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *splash = qobject_cast<TSplashWindow *>(w); splash && splash->isVisible())
            return splash;
    return nullptr;
}

TEST_P(ScriptsJourney, AScriptTypedInTheManagerRunsAndARunawayOneStopsAtStorno)
{
    TTScriptManagerForm *manager = openScriptManager();
    ASSERT_TRUE(manager);

    newScript(QStringLiteral("Denni"), QStringLiteral("zapis"),
              QStringLiteral("var e: String; begin executeSQLCommand(connection, 'INSERT INTO Osoba (RC, Jmeno, "
                             "Prijmeni) VALUES (''S-1'', ''Jan'', ''Skriptem'')', e); InfoMsg('Zapsano:' + e); end."));
    ASSERT_EQ(manager->selectedScript(), QStringLiteral("zapis")) << takeMessages().join(u'\n').toStdString();
    ASSERT_TRUE(waitUntil([manager] { return hasKeyboard(manager->Tree); })) << "the keyboard is in " << keyboardHolder();
    const QString said = answerMessage([] { keys(QStringLiteral("F9")); }, QStringLiteral("Return"));
    EXPECT_EQ(said, QStringLiteral("Zapsano:"));
    EXPECT_EQ(rows(QStringLiteral("select Jmeno, Prijmeni from Osoba where RC = 'S-1'")), QStringList{"Jan|Skriptem"});

    newScript(QStringLiteral("Denni"), QStringLiteral("smycka"), QStringLiteral("begin while True do ; end."));
    ASSERT_EQ(manager->selectedScript(), QStringLiteral("smycka"));
    ASSERT_TRUE(waitUntil([manager] { return hasKeyboard(manager->Tree); })) << "the keyboard is in " << keyboardHolder();
    // While it runs, the waiting window takes the keyboard and its Storno is pressed by Alt+S.
    bool pressed = false, titleWhole = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        TSplashWindow *splash = shownSplash();
        if (pressed || !splash || QApplication::activeWindow() != splash)
            return;
        // The window is as wide as its title "Čekejte prosím ..." needs in the title bar.
        titleWhole = splash->width() >= titleFittingWidth(splash);
        pressed = QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+s")});
    });
    watcher.start(20);
    const QString failure = answerMessage([] { keys(QStringLiteral("F9")); }, QStringLiteral("Return"));
    watcher.stop();
    EXPECT_TRUE(pressed) << "the waiting window never took the keyboard";
    EXPECT_TRUE(titleWhole) << "the waiting window's title is cut";
    EXPECT_TRUE(failure.contains(QStringLiteral("Skript byl zastaven"))) << failure.toStdString();

    // The keyboard is back in the tree of scripts, as after any other message of the manager: no click.
    ASSERT_TRUE(waitUntil([] { return shownSplash() == nullptr; }));
    ASSERT_TRUE(waitUntil([manager] { return hasKeyboard(manager->Tree); }))
        << "the keyboard is in " << keyboardHolder();

    // The program answers: the first script runs again from the manager.
    ASSERT_TRUE(manager->selectScript(QStringLiteral("Denni"), QStringLiteral("zapis")));
    const QString again = answerMessage([] { keys(QStringLiteral("F9")); }, QStringLiteral("Return"));
    EXPECT_FALSE(again.isEmpty()) << "the script ran and said so";
    EXPECT_EQ(rows(QStringLiteral("select count(*) from Osoba")), QStringList{"1"});
    EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(Db, ScriptsJourney, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
