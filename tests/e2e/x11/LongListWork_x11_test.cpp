// A clerk's long work on a list of 100,000 persons, by keys and the mouse:
// Ctrl+End in the list goes to its last person (the rows it has not read yet
// are read on the way), and an export of the whole list shows a progress
// window that is painted at once and whose Storno, clicked, ends the export
// leaving no file behind; the program answers afterwards.

#include "ClerkAtTheKeyboard.h"

#include "ProgressWindows.h"
#include "ScreenPixels.h"
#include "TCSB_Osoba.h"
#include "TConnection.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TField.h"
#include "TMainDataModule.h"
#include "TMainWindow_SK.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

namespace {

using namespace kvorix::testkit;

constexpr int kPersons = 100000;

class LongListWork : public ClerkJourney {
protected:
    // The persons, written straight into the database: R000001 ... R100000.
    void addPersons()
    {
        module->connection().executeDirect(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                           "INSERT INTO Osoba (RC, Jmeno, Prijmeni) SELECT printf('R%06d', i), 'Jan', "
                           "printf('Novak%06d', i) FROM n")
                .arg(kPersons));
    }
};

QPushButton *exportButtonWithText(QWidget *window, const QString &text)
{
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

TEST_P(LongListWork, CtrlEndGoesToTheLastPersonOfTheWholeList)
{
    addPersons();
    TCSB_Osoba *list = openPersonsList();
    ASSERT_TRUE(list);
    list->Refresh();
    TDBGrid *grid = list->grid();
    click(grid->viewport(), QPoint(40, 10));
    ASSERT_TRUE(waitUntil([grid] { return hasKeyboard(grid); }));
    ASSERT_LT(grid->model()->rowCount(), kPersons) << "the list read all its rows at once";

    keys(QStringLiteral("ctrl+End"));
    ASSERT_TRUE(waitUntil([grid] { return grid->currentIndex().row() == kPersons - 1; }))
        << "Ctrl+End stopped at row " << grid->currentIndex().row() + 1;
    EXPECT_EQ(grid->dataSet()->currentRow(), kPersons - 1);
    EXPECT_EQ(grid->dataSet()->fieldByName(QStringLiteral("RC")).asString().trimmed(), QStringLiteral("R100000"));
    // The last row is in sight, and the list answers the keys.
    EXPECT_TRUE(grid->viewport()->rect().intersects(grid->visualRect(grid->currentIndex())));
    keys(QStringLiteral("Up"));
    EXPECT_TRUE(waitUntil([grid] { return grid->currentIndex().row() == kPersons - 2; }));
}

TEST_P(LongListWork, AnExportShowsItsProgressPaintedAndStopsAtStornoLeavingNoFile)
{
    addPersons();
    TCSB_Osoba *list = openPersonsList();
    ASSERT_TRUE(list);
    list->Refresh();
    click(list->grid()->viewport(), QPoint(40, 10));
    ASSERT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); }));

    // While the export runs: when its window shows, how long until the screen
    // shows it painted; then a click on its Storno.
    QElapsedTimer sinceShown;
    qint64 paintedAfter = -1;
    bool clicked = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *progress = shownProgressWindow();
        if (!progress)
            return;
        if (!sinceShown.isValid())
            sinceShown.start();
        if (paintedAfter < 0 && paintedOnScreen(progress))
            paintedAfter = sinceShown.elapsed();
        if (paintedAfter >= 0 && !clicked && progress->isActiveWindow()) {
            clicked = true;
            click(progressStorno(progress));
        }
    });

    ASSERT_TRUE(throughModal(QStringLiteral("TListExportForm"), [] { keys(QStringLiteral("ctrl+e")); }, [&](QWidget *w) {
        ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
        auto *create = w->findChild<QPushButton *>(QStringLiteral("A_New"));
        ASSERT_TRUE(create);
        ASSERT_TRUE(throughModals([create] { click(create); },
                                  {{QStringLiteral("QDialog"),
                                    [](QWidget *input) {
                                        auto *edit = input->findChild<QLineEdit *>(QStringLiteral("EditText"));
                                        ASSERT_TRUE(edit);
                                        ASSERT_TRUE(waitUntil([edit] { return hasKeyboard(edit); }));
                                        keys(QStringLiteral("Return"));
                                        waitUntil([input] { return !input->isVisible(); });
                                    }},
                                   {QStringLiteral("EditExportForm"), [](QWidget *editor) {
                                        ASSERT_TRUE(waitUntil([editor] { return editor->isActiveWindow(); }));
                                        QPushButton *all = exportButtonWithText(editor, QStringLiteral(">>"));
                                        ASSERT_TRUE(all);
                                        click(all);
                                        ASSERT_TRUE(waitUntil([all] { return !all->isEnabled(); }));
                                        auto *pages = editor->findChild<QTabWidget *>();
                                        ASSERT_TRUE(pages);
                                        click(pages->tabBar(), pages->tabBar()->tabRect(0).center());
                                        ASSERT_TRUE(waitUntil([pages] { return pages->currentIndex() == 0; }));
                                        keys(QStringLiteral("F12"));
                                        waitUntil([editor] { return !editor->isVisible(); });
                                    }}}));
        auto *run = w->findChild<QPushButton *>(QStringLiteral("A_Export"));
        ASSERT_TRUE(run);
        ASSERT_TRUE(waitUntil([run, w] { return run->isEnabled() && w->isActiveWindow(); }));
        ASSERT_TRUE(throughModals([run] { click(run); },
                                  {{QStringLiteral("QMessageBox"),
                                    [](QWidget *box) {
                                        ASSERT_TRUE(waitUntil([box] { return box->isActiveWindow(); }));
                                        keys(QStringLiteral("Return"));
                                        waitUntil([box] { return !box->isVisible(); });
                                    }},
                                   {QStringLiteral("QFileDialog"), [&](QWidget *dialog) {
                                        ASSERT_TRUE(waitUntil([dialog] { return dialog->isActiveWindow(); }));
                                        watcher.start(20);
                                        keys(QStringLiteral("Return"));
                                        waitUntil([dialog] { return !dialog->isVisible(); });
                                    }}}));
        // The export ends at the Storno.
        ASSERT_TRUE(waitUntil([] { return shownProgressWindow() == nullptr; }));
        watcher.stop();
        ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
        keys(QStringLiteral("Escape"));
        waitUntil([w] { return !w->isVisible(); });
    }));
    ASSERT_TRUE(sinceShown.isValid()) << "no progress window showed";
    EXPECT_GE(paintedAfter, 0) << "the progress window was never painted";
    EXPECT_LT(paintedAfter, 1000) << "the progress window was painted only after " << paintedAfter << " ms";
    EXPECT_TRUE(clicked);
    // No file, whole or half, and the desktop opened nothing.
    EXPECT_EQ(QDir(home()).entryList(QDir::Files | QDir::Hidden), QStringList()) << takeMessages().join(u'\n').toStdString();
    EXPECT_TRUE(desktop.opened.isEmpty());

    // The program still answers: the list's key opens the person form, Escape closes it.
    ASSERT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); }));
    ASSERT_TRUE(throughModal(QStringLiteral("TBRF_Osoba"), [] { keys(QStringLiteral("F5")); }, [](QWidget *form) {
        ASSERT_TRUE(waitUntil([form] { return form->isActiveWindow(); }));
        keys(QStringLiteral("Escape"));
        waitUntil([form] { return !form->isVisible(); });
    }));
}

INSTANTIATE_TEST_SUITE_P(Db, LongListWork, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
