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

#include <QDate>
#include <QFileInfo>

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
    exportToSpreadsheet(question, offered);
    if (HasFatalFailure())
        return;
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
