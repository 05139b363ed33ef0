// A clerk's long work on a list of 100,000 persons, by keys and the mouse:
// Ctrl+End in the list goes to its last person (the rows it has not read yet
// are read on the way), and an export of the whole list shows a progress
// window that is painted at once and whose Storno, clicked, ends the export
// leaving no file behind; the program answers afterwards.

#include "ClerkAtTheKeyboard.h"

#include "ProgressWindows.h"
#include "TCSB_Osoba.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TField.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace {

using namespace kvorix::testkit;

constexpr int kPersons = 100000;

class LongListWork : public ClerkJourney {};

TEST_P(LongListWork, CtrlEndGoesToTheLastPersonOfTheWholeList)
{
    addManyPersons(kPersons);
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
    addManyPersons(kPersons);
    TCSB_Osoba *list = openPersonsList();
    ASSERT_TRUE(list);
    list->Refresh();
    click(list->grid()->viewport(), QPoint(40, 10));
    ASSERT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); }));

    ProgressStorno storno;
    ASSERT_TRUE(throughModal(QStringLiteral("TListExportForm"), [] { keys(QStringLiteral("ctrl+e")); }, [&](QWidget *w) {
        ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
        newSpreadsheetExportOfAllFields(w);
        if (HasFatalFailure())
            return;
        auto *run = w->findChild<QPushButton *>(QStringLiteral("A_Export"));
        ASSERT_TRUE(run);
        ASSERT_TRUE(waitUntil([run, w] { return run->isEnabled() && w->isActiveWindow(); }));
        // Its question and the file dialog answered with Enter, right before the export begins.
        ASSERT_TRUE(throughModals([run] { click(run); },
                                  {{QStringLiteral("QMessageBox"),
                                    [](QWidget *box) {
                                        ASSERT_TRUE(waitUntil([box] { return box->isActiveWindow(); }));
                                        keys(QStringLiteral("Return"));
                                        waitUntil([box] { return !box->isVisible(); });
                                    }},
                                   {QStringLiteral("QFileDialog"), [&](QWidget *dialog) {
                                        ASSERT_TRUE(waitUntil([dialog] { return dialog->isActiveWindow(); }));
                                        storno.start();
                                        keys(QStringLiteral("Return"));
                                        waitUntil([dialog] { return !dialog->isVisible(); });
                                    }}}));
        // The export ends at the Storno.
        ASSERT_TRUE(waitUntil([] { return shownProgressWindow() == nullptr; }));
        ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
        keys(QStringLiteral("Escape"));
        waitUntil([w] { return !w->isVisible(); });
    }));
    ASSERT_TRUE(storno.shown()) << "no progress window showed";
    EXPECT_GE(storno.paintedAfter(), 0) << "the progress window was never painted";
    EXPECT_LT(storno.paintedAfter(), 1000) << "the progress window was painted only after " << storno.paintedAfter()
                                           << " ms";
    EXPECT_TRUE(storno.clicked()) << "the progress window never took the keyboard";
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
