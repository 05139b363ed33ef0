// A clerk exports the persons list to a spreadsheet by keys and the mouse: a
// new export definition (its name accepted with Enter, all fields taken, the
// spreadsheet page chosen), run after its question (Enter) into the file the
// file dialog offers (Enter); the sheet read back holds the persons, the
// desktop was asked to open it, and the program still answers the keyboard.

#include "ClerkAtTheKeyboard.h"

#include "TBRF_Osoba.h"
#include "TCSB_Osoba.h"
#include "TDBGrid.h"
#include "TDataSet.h"
#include "TMainWindow_SK.h"
#include "TPersonStore.h"

#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

namespace {

using namespace kvorix::testkit;

class ListExportJourney : public ClerkJourney {};

TEST_P(ListExportJourney, PersonsListExportedToASpreadsheetAndTheProgramAnswersAfterwards)
{
    TCSB_Osoba *list = openPersonsList();
    ASSERT_TRUE(list);
    // Two persons on file already.
    for (const auto &[rc, name, surname] : {std::tuple{"8001", "Eva", "Maresova"}, std::tuple{"8002", "Filip", "Kolar"}}) {
        TPersonEntry entry;
        entry.rc = QString::fromLatin1(rc);
        entry.jmeno = QString::fromLatin1(name);
        entry.prijmeni = QString::fromLatin1(surname);
        entry.datumNastupu = QDate::currentDate();
        entry.kodKarty = QStringLiteral("E-") + entry.rc;
        list->store().save(entry, QString(), QDate::currentDate());
    }
    list->Refresh();
    click(list->grid()->viewport());
    ASSERT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); }));

    QString question;
    QString offered;
    ASSERT_TRUE(throughModal(QStringLiteral("TListExportForm"), [] { keys(QStringLiteral("ctrl+e")); }, [&](QWidget *w) {
        ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
        // A new definition: its offered name taken with Enter, then the editor.
        newSpreadsheetExportOfAllFields(w);
        if (HasFatalFailure())
            return;
        auto *run = w->findChild<QPushButton *>(QStringLiteral("A_Export"));
        ASSERT_TRUE(run);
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
                                        offered = files->directory().absolutePath();
                                        keys(QStringLiteral("Return"));
                                        waitUntil([dialog] { return !dialog->isVisible(); });
                                    }}}));
        ASSERT_TRUE(waitUntil([w] { return w->isActiveWindow(); }));
        keys(QStringLiteral("Escape"));
        waitUntil([w] { return !w->isVisible(); });
    }));
    EXPECT_EQ(question, QStringLiteral("Provést export do \"Tabulka XLSX\" ?")) << takeMessages().join(u'\n').toStdString();
    EXPECT_EQ(offered, QFileInfo(home()).absoluteFilePath());

    // The sheet holds the persons; the desktop was asked to open it once.
    const QString sheet = home() + QStringLiteral("/Export.xlsx");
    ASSERT_TRUE(QFileInfo(sheet).size() > 0) << takeMessages().join(u'\n').toStdString();
    const QString cells = sheetText(sheet);
    EXPECT_TRUE(cells.contains(QStringLiteral("Maresova"))) << cells.toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("Kolar")));
    EXPECT_TRUE(cells.contains(QStringLiteral("E-8001")));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(sheet)});

    // The program still answers: the list's key opens the person form, Escape closes it.
    ASSERT_TRUE(waitUntil([list] { return hasKeyboard(list->grid()); }));
    ASSERT_TRUE(throughModal(QStringLiteral("TBRF_Osoba"), [] { keys(QStringLiteral("F5")); }, [](QWidget *form) {
        ASSERT_TRUE(waitUntil([form] { return form->isActiveWindow(); }));
        keys(QStringLiteral("Escape"));
        waitUntil([form] { return !form->isVisible(); });
    }));
    EXPECT_TRUE(running());
}

INSTANTIATE_TEST_SUITE_P(Db, ListExportJourney, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
