/*
 * Plays a clerk at the program's main window with xdotool clicks and keys, for journeys that share
 * one fixture. SetUp starts the program in a temporary home and TearDown puts the surroundings
 * back. Work in modal dialogs goes through throughModals, whose timer runs the steps for an
 * expected window while the trigger may still be blocked inside that window's own event loop; such
 * calls nest when a dialog opens further ones. Helpers built on it open lists, export and print,
 * and hand back texts, file names or file contents for the test to compare. Keys go to whichever
 * window is focused, so the steps wait for the right window to be active before typing.
 */
#include "ClerkAtTheKeyboard.h"

#include "KeptPicture.h"
#include "ProgressWindows.h"
#include "ScreenPixels.h"
#include "TCSB_Osoba.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TField.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"
#include "TReportManagerDialogForm.h"
#include "TTScriptManagerForm.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace kvorix::testkit;

namespace {

// Returns the program's standard output, or an empty string when it can't be started, runs longer
// than 60 seconds or exits with a code other than 0. A caller can't tell such a failure from a
// program that printed nothing.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// An empty name accepts any window. Otherwise the object name or the exact class name must be
// equal: a dialog of a derived class with its own meta-object doesn't match the name of its base.
bool matches(const QWidget *window, const QString &name)
{
    return name.isEmpty() || window->objectName() == name
        || QLatin1String(window->metaObject()->className()) == name;
}

} // namespace

void ClerkJourney::SetUp()
{
    // xdotool reaches only real windows on an X server, so another Qt platform would leave the
    // clicks and keys without a target.
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    ProgramRun::SetUp();
    // A fatal assertion or a skip in the base SetUp returns only from that function, so it has to
    // be asked for here before going on.
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_TRUE(m_userHome.isValid());
    // The old home and folder are remembered before they are replaced, and both are replaced
    // before the program starts, so that what it looks up through HOME or by a relative path falls
    // into the temporary folder.
    m_previousUserHome = qgetenv("HOME");
    qputenv("HOME", m_userHome.path().toUtf8());
    m_previousFolder = QDir::currentPath();
    QDir::setCurrent(m_userHome.path());
    // The program's own opening runs; only the desktop behind it is stood in for.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    ASSERT_TRUE(startProgram());
    takeMessages();
    showMessageBoxes = true;
    watchForUnansweredMessages();
    window->resize(1100, 800);
    window->activateWindow();
    ASSERT_TRUE(waitUntil([this] { return window->isActiveWindow(); })) << "the main window never became active";
}

// Fails the test when the same message box stays the active modal widget for longer than kWait.
// The clock restarts whenever that widget changes, also when another dialog covers the box for a
// while.
void ClerkJourney::watchForUnansweredMessages()
{
    m_watchdog = new QTimer(window.get());
    m_watchdog->setInterval(500);
    // The clock and the last box seen must outlive this function, because the timer's handler goes
    // on using them; the shared pointers keep them alive with the connection. The QPointer turns
    // null when a box is destroyed, so a new one at the same address still counts as new.
    auto since = std::make_shared<QElapsedTimer>();
    auto box = std::make_shared<QPointer<QMessageBox>>();
    QObject::connect(m_watchdog, &QTimer::timeout, [since, box] {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (shown != box->data()) {
            *box = shown;
            since->start();
        } else if (shown && since->elapsed() > kWait) {
            ADD_FAILURE() << "a message nobody answered: " << shown->text().toStdString();
            // Rejecting the box ends its event loop; otherwise the test would stay blocked below
            // it.
            shown->reject();
        }
    });
    m_watchdog->start();
}

// Undoes SetUp, also after one that stopped early: the folder and HOME are put back only if a
// previous value was remembered. They go back after the base TearDown, so the program ends in the
// surroundings it ran in.
void ClerkJourney::TearDown()
{
    showMessageBoxes = false;
    if (m_watchdog)
        m_watchdog->stop();
    // Whatever a failed step left open goes before the program ends.
    for (int i = 0; i < 10 && QApplication::activeModalWidget(); ++i) {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
        // Lets the event loop of the rejected dialog unwind, so that the next pass sees the dialog
        // below it. The limit of 10 passes keeps a dialog that refuses to close from holding the
        // test for good.
        QApplication::processEvents();
    }
    ProgramRun::TearDown();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    if (!m_previousFolder.isEmpty())
        QDir::setCurrent(m_previousFolder);
    if (!m_previousUserHome.isEmpty())
        qputenv("HOME", m_previousUserHome);
}

::testing::AssertionResult ClerkJourney::throughModals(const std::function<void()> &trigger,
                                                       const QList<ModalStep> &windows)
{
    // Index of the window expected now. Windows are taken strictly in the order of the list: with
    // QMessageBox and then QFileDialog, a file dialog that comes first is left alone until a
    // message box has been handled.
    int next = 0;
    bool busy = false;
    QPointer<QWidget> last;
    QTimer watcher;
    watcher.setInterval(10);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        // Passes over a window that was already handled but is still closing, so its steps don't
        // run twice. A modal window of another name is ignored, not reported.
        QWidget *w = QApplication::activeModalWidget();
        if (busy || next >= windows.size() || !w || !w->isVisible() || w == last.data()
            || !matches(w, windows[next].name))
            return;
        // The steps turn the window's own event loop: this watcher waits meanwhile.
        busy = true;
        // Stored before the steps run, since they may close and destroy the window. The pointer is
        // then null, which counts as closed below.
        last = w;
        windows[next].steps(w);
        // A window the steps failed to close would hold every wait below it.
        if (last && !::testing::Test::HasFailure() && !waitUntil([&] { return !last || !last->isVisible(); }))
            ADD_FAILURE() << "the window " << windows[next].name.toStdString() << " stayed open after its steps";
        // Reached with the window open after a failed step or a wait that ran out. Rejecting it
        // lets a trigger blocked in the dialog's loop return.
        if (last && last->isVisible())
            if (auto *dialog = qobject_cast<QDialog *>(last.data()))
                dialog->reject();
        // Counts on even after a failure, so that the windows that follow are still handled rather
        // than left open.
        ++next;
        busy = false;
    });
    // Has to run before the trigger, which may not return until the windows it opened are closed.
    watcher.start();
    trigger();
    // A trigger that only sends a key or a click may return before any window shows, so the rest
    // of the sequence is waited for here. The local variables used by the handler stay valid,
    // since the watcher ends with this function.
    if (!waitUntil([&] { return next == windows.size() && !busy && (!last || !last->isVisible()); })) {
        if (next < windows.size())
            return ::testing::AssertionFailure() << "no modal window " << windows[next].name.toStdString()
                                                 << " appeared";
        return ::testing::AssertionFailure() << "the last window stayed open";
    }
    return ::testing::AssertionSuccess();
}

// Returns the text of the box, or an empty string, with a failure reported, when no box came. The
// text is read before the keys are sent, because the box may be gone afterwards.
QString ClerkJourney::answerMessage(const std::function<void()> &trigger, const QString &answerKeys)
{
    QString text;
    EXPECT_TRUE(throughModal(QStringLiteral("QMessageBox"), trigger, [&](QWidget *box) {
        text = qobject_cast<QMessageBox *>(box)->text();
        ASSERT_TRUE(waitUntil([box] { return box->isActiveWindow(); })) << "the question never took the keyboard";
        keys(answerKeys);
        // The result is not looked at: throughModals waits for the window itself and reports one
        // that stays open.
        waitUntil([box] { return !box->isVisible(); });
    }));
    return text;
}

// Goes through the menu by keyboard and returns the list once it is visible and its data set is
// active, so a caller can rely on open data. Returns null, with a failure reported, when that
// doesn't happen in time.
TCSB_Osoba *ClerkJourney::openPersonsList()
{
    EXPECT_TRUE(goToMenuItem(QStringLiteral("alt+e"), {window->findChild<QMenu *>(QStringLiteral("Seznamy"))},
                             QStringLiteral("MI_Osoby")));
    keys(QStringLiteral("Return"));
    TCSB_Osoba *list = nullptr;
    if (!waitUntil([&] {
            // Looked up again on each check, since the list may not exist yet when the key is
            // sent.
            list = window->findChild<TCSB_Osoba *>();
            return list && list->isVisible() && list->GetDataSet() && list->GetDataSet()->active();
        })) {
        ADD_FAILURE() << "the persons list did not open";
        return nullptr;
    }
    return list;
}

// Inserts the persons with one recursive statement instead of one call per row. A count of 3 gives
// R000001 to R000003 with the surnames Novak000001 to Novak000003; a count below 1 still inserts
// the first row. The printf function in the statement is SQLite's.
void ClerkJourney::addManyPersons(int count)
{
    module->connection().executeDirect(
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                       "INSERT INTO Osoba (RC, Jmeno, Prijmeni) SELECT printf('R%06d', i), 'Jan', "
                       "printf('Novak%06d', i) FROM n")
            .arg(count));
}

// Creates an export definition from the already open exports window: the name dialog is confirmed
// as offered, then the editor takes over the fields and is finished with F12. Assertions in here
// return only to the caller, which has to check for a fatal failure itself.
void ClerkJourney::newSpreadsheetExportOfAllFields(QWidget *exportsWindow)
{
    auto *create = exportsWindow->findChild<QPushButton *>(QStringLiteral("A_New"));
    ASSERT_TRUE(create);
    ASSERT_TRUE(throughModals([create] { click(create); },
                              {{QStringLiteral("QDialog"),
                                [](QWidget *input) {
                                    auto *edit = input->findChild<QLineEdit *>(QStringLiteral("EditText"));
                                    ASSERT_TRUE(edit);
                                    // Enter must not be sent before the edit has the keyboard, or
                                    // it would go to whatever had the focus until then.
                                    ASSERT_TRUE(waitUntil([edit] { return hasKeyboard(edit); }));
                                    keys(QStringLiteral("Return"));
                                    waitUntil([input] { return !input->isVisible(); });
                                }},
                               {QStringLiteral("EditExportForm"), [](QWidget *editor) {
                                    ASSERT_TRUE(waitUntil([editor] { return editor->isActiveWindow(); }));
                                    QPushButton *all = nullptr;
                                    for (QPushButton *b : editor->findChildren<QPushButton *>())
                                        if (b->text() == QStringLiteral(">>"))
                                            all = b;
                                    ASSERT_TRUE(all);
                                    click(all);
                                    // The button turning disabled is the sign that the click was
                                    // carried out.
                                    ASSERT_TRUE(waitUntil([all] { return !all->isEnabled(); })) << "no field taken";
                                    auto *pages = editor->findChild<QTabWidget *>();
                                    ASSERT_TRUE(pages);
                                    click(pages->tabBar(), pages->tabBar()->tabRect(0).center());
                                    ASSERT_TRUE(waitUntil([pages] { return pages->currentIndex() == 0; }));
                                    keys(QStringLiteral("F12"));
                                    waitUntil([editor] { return !editor->isVisible(); });
                                }}}));
}

// Runs inside three levels of windows: the export form, opened with ctrl+e, and over it first the
// dialogs of the new definition, then the question and the file dialog. The question's text and
// the folder offered are handed back through the references; they keep their former values if the
// journey stops before that point.
void ClerkJourney::exportToSpreadsheet(QString &question, QString &offered, const QString &picture)
{
    ASSERT_TRUE(throughModal(QStringLiteral("TListExportForm"), [] { keys(QStringLiteral("ctrl+e")); }, [&](QWidget *w) {
        ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
        // A new definition: its offered name taken with Enter, then the editor.
        newSpreadsheetExportOfAllFields(w);
        // A failed assertion in the helper has returned only from the helper; without this check
        // the export would go on with no definition.
        if (::testing::Test::HasFatalFailure())
            return;
        if (!picture.isEmpty())
            keepPicture(w->grab().toImage(), picture);
        auto *run = w->findChild<QPushButton *>(QStringLiteral("A_Export"));
        ASSERT_TRUE(run);
        // The form has to be active again after the editor closed, besides having its export
        // button enabled.
        ASSERT_TRUE(waitUntil([run, w] { return run->isEnabled() && w->isActiveWindow(); }));
        // The export: its question and the file dialog answered with Enter.
        ASSERT_TRUE(throughModals([run] { click(run); },
                                  {{QStringLiteral("QMessageBox"),
                                    [&](QWidget *box) {
                                        question = qobject_cast<QMessageBox *>(box)->text();
                                        ASSERT_TRUE(waitUntil([box] { return box->isActiveWindow(); }));
                                        keys(QStringLiteral("Return"));
                                        waitUntil([box] { return !box->isVisible(); });
                                    }},
                                   {QStringLiteral("QFileDialog"), [&](QWidget *dialog) {
                                        auto *files = qobject_cast<QFileDialog *>(dialog);
                                        ASSERT_TRUE(waitUntil([dialog] { return dialog->isActiveWindow(); }));
                                        // Read while the dialog is open, before Enter accepts it.
                                        offered = files->directory().absolutePath();
                                        keys(QStringLiteral("Return"));
                                        waitUntil([dialog] { return !dialog->isVisible(); });
                                    }}}));
        // Escape goes to the focused window, so the form must have the focus back from the file
        // dialog first.
        ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
        keys(QStringLiteral("Escape"));
        waitUntil([w] { return !w->isVisible(); });
    }));
}

// Prints the first report whose title begins with the given text and returns the text of the
// resulting PDF. The file is the one the print dialog itself offers. The answer is empty when no
// file name was reached or the PDF couldn't be read.
QString ClerkJourney::printFromReportManager(const QString &title, const QString &picture)
{
    QMenu *outputs = window->findChild<QMenu *>(QStringLiteral("Vystupy"));
    QString pdf;
    const auto open = [&] {
        QMenuBar *bar = window->menuBar();
        click(bar, bar->actionGeometry(outputs->menuAction()).center());
        ASSERT_TRUE(waitUntil([outputs] { return QApplication::activePopupWidget() == outputs; }));
        QAction *item = outputs->findChild<QAction *>(QStringLiteral("MI_ReportManager"));
        // An action shown in a menu need not be its child object, so the menu's own list is
        // searched as well and has the last word.
        for (QAction *a : outputs->actions())
            if (a->objectName() == QStringLiteral("MI_ReportManager"))
                item = a;
        ASSERT_TRUE(item);
        click(outputs, outputs->actionGeometry(item).center());
    };
    EXPECT_TRUE(throughModal(QStringLiteral("TReportManagerDialogForm"), open, [&](QWidget *w) {
        auto *form = qobject_cast<TReportManagerDialogForm *>(w);
        ASSERT_TRUE(waitUntil([form] { return form->isActiveWindow(); }));
        QTreeWidget *tree = form->TreeViewReports;
        ASSERT_GT(tree->topLevelItemCount(), 0);
        // A click on the first row gives the tree both the keyboard and a current item, which the
        // walk below depends on.
        click(tree->viewport(), tree->visualItemRect(tree->topLevelItem(0)).center());
        ASSERT_TRUE(waitUntil([tree] { return hasKeyboard(tree) && tree->currentItem(); }));
        // Down the tree (opening the category) to the report.
        for (int i = 0; i < 30 && !tree->currentItem()->text(0).startsWith(title); ++i) {
            // Remembered before the key is sent, to see its effect. On a collapsed category, Right
            // opens it and the next pass sends Down to its first child; on other rows Down moves
            // on by one. At the last row Down changes nothing, so each remaining pass, of 30 at
            // most, uses up its 5 seconds before the title is checked.
            QTreeWidgetItem *at = tree->currentItem();
            const bool open = at->childCount() > 0 && !at->isExpanded();
            keys(open ? QStringLiteral("Right") : QStringLiteral("Down"));
            waitUntil([tree, at, open] { return open ? at->isExpanded() : tree->currentItem() != at; }, 5000);
        }
        ASSERT_TRUE(tree->currentItem()->text(0).startsWith(title)) << tree->currentItem()->text(0).toStdString();
        ASSERT_TRUE(waitUntil([form] { return form->A_ReportPrint->isEnabled(); }));
        if (!picture.isEmpty())
            keepPicture(form->grab().toImage(), picture);
        auto *print = form->findChild<QPushButton *>(QStringLiteral("B_A_ReportPrint"));
        ASSERT_TRUE(print);
        ASSERT_TRUE(throughModal(QStringLiteral("QPrintDialog"), [print] { click(print); },
                                 [&](QWidget *dialog) {
                                     auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
                                     ASSERT_TRUE(file) << "the print dialog offers no file";
                                     pdf = file->text();
                                     ASSERT_FALSE(pdf.isEmpty()) << "the print dialog names no file";
                                     ASSERT_TRUE(waitUntil([dialog] { return dialog->isActiveWindow(); }));
                                     keys(QStringLiteral("Return"));
                                     waitUntil([dialog] { return !dialog->isVisible(); });
                                 }));
        // A new QFileInfo on each check reads the size afresh; one kept across the checks could go
        // on answering with a cached value.
        ASSERT_TRUE(waitUntil([&] { return QFileInfo(pdf).size() > 0 && form->isActiveWindow(); }))
            << "nothing printed to " << pdf.toStdString();
        click(form->findChild<QPushButton *>(QStringLiteral("B_A_Close")));
        waitUntil([form] { return !form->isVisible(); });
    }));
    return pdf.isEmpty() ? QString() : pdfText(pdf);
}

// Returns null if the window never showed. If it showed but never became active, a failure is
// reported and the window is still returned.
TTScriptManagerForm *ClerkJourney::openScriptManager()
{
    QMenu *database = window->findChild<QMenu *>(QStringLiteral("SpravaDatabaze"));
    QMenu *system = nullptr;
    // The upper menu is found by its content: it is the one that lists the action of the database
    // submenu.
    for (QMenu *menu : window->findChildren<QMenu *>())
        if (database && menu->actions().contains(database->menuAction()))
            system = menu;
    EXPECT_TRUE(goToMenuItem(QStringLiteral("alt+s"), {system, database}, QStringLiteral("MI_ScriptManager")));
    keys(QStringLiteral("Return"));
    TTScriptManagerForm *manager = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        // Searches the widgets of the whole application, so it doesn't matter whether the manager
        // is a child of the main window.
        for (QWidget *w : QApplication::allWidgets())
            if (auto *m = qobject_cast<TTScriptManagerForm *>(w); m && m->isVisible())
                manager = m;
        return manager && manager->isActiveWindow();
    })) << "the script manager did not open";
    return manager;
}

// Polls every 20 ms for a progress window and clicks its button once, after the window has been
// painted on the screen and is active. Nothing happens before start() is called.
ClerkJourney::ProgressStorno::ProgressStorno() : m_timer(new QTimer)
{
    m_timer->setInterval(20);
    QObject::connect(m_timer, &QTimer::timeout, [this] {
        QWidget *progress = shownProgressWindow();
        if (!progress)
            return;
        if (!m_sinceShown.isValid())
            m_sinceShown.start();
        // Keeps the milliseconds from the first sight of the window to the first check that found
        // it painted; a negative value means not painted yet. Seen at one tick and painted two
        // ticks later, it holds about 40.
        if (m_paintedAfter < 0 && paintedOnScreen(progress))
            m_paintedAfter = m_sinceShown.elapsed();
        if (m_paintedAfter >= 0 && !m_clicked && progress->isActiveWindow()) {
            // Set before the click, so that no other tick clicks a second time.
            m_clicked = true;
            click(progressStorno(progress));
        }
    });
}

ClerkJourney::ProgressStorno::~ProgressStorno()
{
    // The timer has no parent and its handler uses this object, so it must not outlive it.
    delete m_timer;
}

void ClerkJourney::ProgressStorno::start()
{
    m_timer->start();
}

// Returns one string per row, with the trimmed values joined by a bar, such as
// "R000001|Jan|Novak000001" for three columns. No rows give an empty list. A bar inside a value is
// not escaped.
QStringList ClerkJourney::rows(const QString &sql)
{
    QStringList out;
    TDataSet q(&module->connection());
    q.setSQL(sql);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        QStringList values;
        for (int i = 0; i < q.fieldCount(); ++i)
            values << q.field(i)->asString().trimmed();
        out << values.join(u'|');
    }
    return out;
}

// The final dash sends the text to standard output, where run() collects it, and -layout keeps the
// columns of the page side by side.
QString ClerkJourney::pdfText(const QString &file)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
}

// Joins two parts of the workbook, because cells with shared text hold only an index into
// sharedStrings.xml while numbers stand in the sheet itself. A part that can't be extracted adds
// nothing to the result.
QString ClerkJourney::sheetText(const QString &file)
{
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/sharedStrings.xml")})
           + run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QStringLiteral("xl/worksheets/sheet1.xml")});
}
