// A clerk prints the list of many persons from the list's reports (Ctrl+T):
// the report being prepared shows its progress, and the clerk's own Storno of
// it is reported as information, not as an error; the preview of the whole
// list exported to PDF shows a progress window painted at once, whose Storno
// ends the export leaving no file behind, and the preview and the list answer
// afterwards.

#include "ClerkAtTheKeyboard.h"

#include "ProgressWindows.h"
#include "TCSB_Osoba.h"
#include "TDBGrid.h"
#include "TReportEngine.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>

namespace {

using namespace kvorix::testkit;

// Both tests nest their windows: the click or key that opens a modal window is the trigger of
// throughModal, and the work inside that window is its steps, so an inner window must be closed
// before the outer steps go on. Results are kept in variables outside the lambdas and checked once
// the windows are gone.
class LongReports : public ClerkJourney {
protected:
    // The persons list's reports (Ctrl+T) with the report "Seznam osob" chosen;
    // the steps run in that window.
    ::testing::AssertionResult inListReports(const std::function<void(QWidget *reports)> &steps)
    {
        // Persons have to be in the database before this call, because the list is opened and
        // refreshed here.
        TCSB_Osoba *list = openPersonsList();
        if (!list)
            return ::testing::AssertionFailure() << "no persons list";
        list->Refresh();
        click(list->grid()->viewport(), QPoint(40, 10));
        if (!waitUntil([list] { return hasKeyboard(list->grid()); }))
            return ::testing::AssertionFailure() << "the list never took the keyboard";
        return throughModal(QStringLiteral("TUsrRepLs_Browser"), [] { keys(QStringLiteral("ctrl+t")); },
                            [&](QWidget *w) {
                                ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
                                auto *table = w->findChild<QTableWidget *>(QStringLiteral("Grid"));
                                ASSERT_TRUE(table);
                                const QList<QTableWidgetItem *> named =
                                    table->findItems(QStringLiteral("Seznam osob"), Qt::MatchExactly);
                                ASSERT_FALSE(named.isEmpty());
                                // The item's rectangle is in viewport coordinates, so the click
                                // goes to the viewport and not to the table itself.
                                click(table->viewport(), table->visualItemRect(named.front()).center());
                                ASSERT_TRUE(waitUntil([table, &named] { return table->currentRow() == named.front()->row(); }));
                                // An ASSERT that fails inside the steps returns only from the
                                // steps; the Escape below is still sent.
                                steps(w);
                                // The key goes to whichever window has the keyboard, so the steps
                                // must return only when the reports window is active again.
                                keys(QStringLiteral("Escape"));
                                waitUntil([w] { return !w->isVisible(); });
                            });
    }
};

TEST_P(LongReports, TheClerksStornoOfAReportIsInformationNotAnError)
{
    // Enough rows that the report is still being prepared when the Storno is clicked.
    addManyPersons(40000);
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString caption, text;
    ASSERT_TRUE(inListReports([&](QWidget *reports) {
        // Storno clicked once the progress window of the preparation shows painted.
        ProgressStorno storno;
        // Watching starts before the preview is clicked, since the preparation begins with that
        // click.
        storno.start();
        QPushButton *preview = reports->findChild<QPushButton *>(QStringLiteral("A_NahledSestavy"));
        ASSERT_TRUE(preview);
        // The stopped preparation ends in a message box instead of a preview, so the box is the
        // window waited for.
        ASSERT_TRUE(throughModal(QStringLiteral("QMessageBox"), [preview] { click(preview); }, [&](QWidget *w) {
            auto *box = qobject_cast<QMessageBox *>(w);
            // The box is read before Return closes it.
            icon = box->icon();
            caption = box->windowTitle();
            text = box->text();
            ASSERT_TRUE(waitUntil([box] { return box->isActiveWindow(); }));
            keys(QStringLiteral("Return"));
            waitUntil([box] { return !box->isVisible(); });
        }));
        EXPECT_TRUE(storno.clicked()) << "the preparation's progress window was never painted with the keyboard";
        ASSERT_TRUE(waitUntil([reports] { return reports->isActiveWindow(); }));
    }));
    EXPECT_EQ(text, TReportEngine::cancelledMessage());
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(caption.trimmed(), QStringLiteral("Informace"));
}

TEST_P(LongReports, AnExportToPdfShowsItsProgressPaintedAndStopsAtStornoLeavingNoFile)
{
    // Fewer persons than in the test above: here the preparation has to run to its end, and only
    // the export is stopped.
    addManyPersons(6000);
    ProgressStorno storno;
    ASSERT_TRUE(inListReports([&](QWidget *reports) {
        QPushButton *preview = reports->findChild<QPushButton *>(QStringLiteral("A_NahledSestavy"));
        ASSERT_TRUE(preview);
        ASSERT_TRUE(throughModal(QStringLiteral("TReportPreviewForm"), [preview] { click(preview); }, [&](QWidget *form) {
            ASSERT_TRUE(waitUntil([form] { return form->isActiveWindow(); }));
            QToolButton *pdf = nullptr;
            // The name belongs to the action, not to its button, so each toolbar is asked for the
            // widget it made for that action; the pointer stays null when none has it.
            for (QToolBar *bar : form->findChildren<QToolBar *>())
                for (QAction *a : bar->actions())
                    if (a->objectName() == QStringLiteral("A_ExportPDF"))
                        pdf = qobject_cast<QToolButton *>(bar->widgetForAction(a));
            ASSERT_TRUE(pdf);
            ASSERT_TRUE(throughModal(QStringLiteral("QFileDialog"), [pdf] { click(pdf); }, [&](QWidget *dialog) {
                ASSERT_TRUE(waitUntil([dialog] { return dialog->isActiveWindow(); }));
                // Started only now, just before Return lets the export begin. Started earlier, it
                // could click the Storno of the report's preparation, and no preview would open.
                storno.start();
                keys(QStringLiteral("Return"));
                waitUntil([dialog] { return !dialog->isVisible(); });
            }));
            ASSERT_TRUE(waitUntil([] { return shownProgressWindow() == nullptr; }));
            // The preview answers: Escape closes it.
            ASSERT_TRUE(waitUntil([form] { return form->isActiveWindow(); }));
            keys(QStringLiteral("Escape"));
            waitUntil([form] { return !form->isVisible(); });
        }));
        ASSERT_TRUE(waitUntil([reports] { return reports->isActiveWindow(); }));
    }));
    ASSERT_TRUE(storno.shown()) << "no progress window showed";
    // The time stays -1 until the window is painted, and -1 would pass the check below 1000, so
    // the lower bound is needed too.
    EXPECT_GE(storno.paintedAfter(), 0) << "the progress window was never painted";
    EXPECT_LT(storno.paintedAfter(), 1000) << "the progress window was painted only after " << storno.paintedAfter()
                                           << " ms";
    EXPECT_TRUE(storno.clicked()) << "the progress window never took the keyboard";
    // Hidden files are listed as well, so a partly written PDF under a dotted name also counts as
    // left behind.
    EXPECT_EQ(QDir(home()).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden), QStringList())
        << "the export left a file";
    // Unlike a stopped preparation, a stopped export is expected to leave no message.
    EXPECT_TRUE(takeMessages().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Db, LongReports, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
