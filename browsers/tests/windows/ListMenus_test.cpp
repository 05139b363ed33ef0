// The list window's report, export and import entries: the report menu and
// the automatic report's title and rows, the export window handed the grid
// whose selected rows it writes, XML export and import, the text import, and
// the record form's reports (designed ones over the current row, the default
// report of the print button). Without installed report services the entries
// are disabled and do nothing. A Storno pressed in an import's progress window
// leaves the table and the list as they were.

#include "BrowserFixture.h"

#include "ExportDefinition.h"
#include "ImportedRowChecks.h"
#include "ProgressWindows.h"
#include "TAbstractBrowserForm.h"
#include "TBrowserReportServices.h"
#include "TDBGrid.h"
#include "TDataSetMover.h"
#include "TExportWriter.h"
#include "TGConfigurationContainer.h"
#include "TImportTextForm.h"

#include <QCheckBox>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextStream>

namespace {

// Report services that remember what they were asked; the export window
// writes the rows the grid has selected to a text file.
class FakeReports : public TBrowserReportServices {
public:
    // One entry per service call, its arguments joined by colons with flags as 1 or 0. The tests
    // compare these strings exactly, so a change of format here has to be made in the expectations
    // too.
    QStringList calls;
    // Where showListExports writes; a test sets it before it triggers the export.
    QString exportFile;
    // Hands back an empty container when a grid came and null when none did, so the caller has
    // something to pass on to previewColumnarReport.
    std::unique_ptr<TGConfigurationContainer> createReportCCFFromGrid(const QString &title, QTableView *grid) override
    {
        calls << QStringLiteral("grid:") + title;
        return grid ? TGConfigurationContainer::Create() : nullptr;
    }
    // Logs the CURR_USER value out of the variables, which shows that the caller filled them;
    // without variables that part of the entry stays empty.
    void previewColumnarReport(TDataSet &, const QString &name, const TGConfigurationContainer *variables,
                               QTableView *, bool onlySelected, TGConfigurationContainer &) override
    {
        calls << QStringLiteral("columnar:%1:%2:%3")
                     .arg(name)
                     .arg(onlySelected)
                     .arg(variables ? variables->currentGetStringDefault(QStringLiteral("CURR_USER"), {}) : QString());
    }
    // Stands in for the export window by doing a real export at once: the grid's selection drives
    // a mover over the list's own data set, and the writer puts the surnames of those rows into
    // exportFile.
    void showListExports(QWidget *, QTableView *grid, TDataSet &dataSet, const QString &) override
    {
        calls << QStringLiteral("exports");
        // Reads the grid's selection at the moment it is asked. It is declared before the mover,
        // which holds a pointer to it, and so outlives it.
        struct Selection : TRowSelection {
            QTableView *grid;
            QList<int> selectedRows() const override
            {
                QList<int> rows;
                for (const QModelIndex &i : grid->selectionModel()->selectedRows())
                    rows << i.row();
                // The selection model gives rows in the order of its ranges, not by number;
                // sorting makes the order of the written lines predictable.
                std::sort(rows.begin(), rows.end());
                return rows;
            }
        } selection;
        selection.grid = grid;
        TDataSetMover mover(&dataSet, &selection);
        // Limits the mover to the rows of the selection; without it the file would not show which
        // rows were chosen.
        mover.SetOnlySelected(true);
        TExportWriter writer(dataSet, mover, false);
        auto definition = TGConfigurationContainer::Create();
        definition->setIsUnSortedContainer(true);
        auto column = TGConfigurationContainer::Create();
        column->currentSetInteger(ExportDefinition::kTypeOfReportItem, 0, true);
        definition->currentAddItem(QStringLiteral("Prijmeni"), std::move(column));
        // No line of titles: rows 1 and 3 give exactly 2 lines, which the test counts.
        definition->currentSetBoolean(ExportDefinition::kTextTitles, false, true);
        writer.writeTextFile(*definition, exportFile);
    }
    void showListReports(QWidget *, TGConfigurationContainer &, const QString &, TDataSet &, QTableView *grid,
                         bool formReportsOnly, const TGConfigurationContainer *) override
    {
        calls << QStringLiteral("reports:%1:%2").arg(grid != nullptr).arg(formReportsOnly);
    }
    // Two names for a list, one when designed reports alone are wanted. With the automatic entry
    // in front, the list's menu has 3 actions and the record form's has 1.
    void getReportNames(const QString &, QStringList &names, bool designedOnly) override
    {
        names << QStringLiteral("Adresy");
        if (!designedOnly)
            names << QStringLiteral("Sloupce");
    }
    void previewReport(const QString &, const QString &name, TDataSet &, QTableView *grid, bool onlySelected,
                       const TGConfigurationContainer *) override
    {
        calls << QStringLiteral("preview:%1:%2:%3").arg(name).arg(grid != nullptr).arg(onlySelected);
    }
    void printReport(const QString &, const QString &name, TDataSet &, QTableView *, bool, const TGConfigurationContainer *,
                     bool, int, int copies) override
    {
        calls << QStringLiteral("print:%1:%2").arg(name).arg(copies);
    }
};

class ListMenus : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        ASSERT_FALSE(IsSkipped() || HasFatalFailure());
        // The services are global and point into this fixture, so TearDown takes them out before
        // the member is destroyed.
        TBrowserReportServices::install(&reports);
        // The two questions are static hooks shared by all lists; they are kept here and put back
        // in TearDown, so that later tests don't call lambdas of a fixture that is gone.
        savedAsk = TAbstractBrowser::askFileName;
        savedRecordSet = TAbstractBrowser::askRecordSet;
        // Answers with the member's value at the time of the call, so a test can change file or
        // recordSet between two actions. The same path serves for saving and for opening.
        TAbstractBrowser::askFileName = [this](QWidget *, bool, const QString &, const QString &) { return file; };
        TAbstractBrowser::askRecordSet = [this](QWidget *) { return recordSet; };
    }
    void TearDown() override
    {
        TBrowserReportServices::install(nullptr);
        TAbstractBrowser::askFileName = savedAsk;
        TAbstractBrowser::askRecordSet = savedRecordSet;
        BrowserTest::TearDown();
    }
    // Replaces the selection with whole rows, numbered from 0. The Rows flag matters:
    // selectedRows() reports a row only when all its columns are selected. The list's current row
    // is not moved here.
    void selectRows(TOsobaBrowser &list, const QList<int> &rows)
    {
        QItemSelectionModel *m = list.grid()->selectionModel();
        m->clearSelection();
        for (int r : rows)
            m->select(list.grid()->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Counts in the table itself, independent of what the list has read.
    int count() { return scalar(QStringLiteral("select count(*) from Osoba")).toInt(); }
    // Presses Storno of the progress window as soon as one shows.
    void pressStornoWhenShown(QObject *owner)
    {
        // Call this before starting the import, which doesn't return until it ends; the timer
        // fires while the import lets events run. As the owner's child it goes away with the owner
        // if no progress window ever shows.
        auto *timer = new QTimer(owner);
        timer->setInterval(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
            if (QPushButton *storno = progressStorno(shownProgressWindow())) {
                // Stopped before the click, because the click may run events and the timer could
                // otherwise fire again inside it.
                timer->stop();
                storno->click();
                // Deleted later, since this code is still running in the timer's own signal.
                timer->deleteLater();
            }
        });
        timer->start();
    }

    FakeReports reports;
    QTemporaryDir dir;
    QString file;
    // The answer to the question of which rows to report: 0 gives all rows, 1 the selected ones,
    // and -1 cancels the report.
    int recordSet = 0;
    decltype(TAbstractBrowser::askFileName) savedAsk;
    decltype(TAbstractBrowser::askRecordSet) savedRecordSet;
};

TEST_P(ListMenus, ReportsAndExportsGoToTheInstalledServices)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    QMenu *menu = list->reportsMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("< Podle akt. nastavení seznamu >"));
    EXPECT_EQ(menu->actions()[2]->text(), QStringLiteral("Sloupce"));
    EXPECT_TRUE(list->A_Reports->isEnabled());

    // The automatic report over the rows chosen in the grid.
    selectRows(*list, {1, 3});
    recordSet = 1;
    list->RunReportMenuItem(menu->actions()[0]);
    // The title ends with a note that the report covers selected rows, as recordSet is 1.
    EXPECT_TRUE(reports.calls.contains(QStringLiteral("grid:Osoby - Implicitní nastavení  (Vybrané záznamy)")))
        << reports.calls.join(u'\n').toStdString();
    // The 1 is the flag for selected rows, JAN the user found in the variables.
    EXPECT_TRUE(reports.calls.contains(
        QStringLiteral("columnar:Automaticky gen. sestava podle nast. sloupců:1:JAN")));
    reports.calls.clear();
    recordSet = -1;
    list->RunReportMenuItem(menu->actions()[1]);
    EXPECT_TRUE(reports.calls.isEmpty()) << "cancelled";
    recordSet = 0;
    list->RunReportMenuItem(menu->actions()[1]);
    // The grid was handed over (1) and the report is not limited to the selection (0).
    EXPECT_EQ(reports.calls, QStringList({QStringLiteral("preview:Adresy:1:0")}));

    // The export window gets the grid: its selected rows are written.
    reports.exportFile = dir.filePath(QStringLiteral("vybrane.txt"));
    // The export walks the list's own data set, so the row is noted here to check that it is
    // restored.
    const int current = list->GetDataSet()->currentRow();
    list->A_Exports->trigger();
    QFile written(reports.exportFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << messages.join(u'\n').toStdString() << reports.calls.join(u' ').toStdString();
    // Each row ends with a line break, which would leave an empty last part; it is skipped so that
    // 2 rows count as 2 lines.
    const QStringList lines = QString::fromLatin1(written.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << lines.join(u'|').toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("O'Neil"))) << "the rows selected, 1 and 3";
    EXPECT_EQ(list->GetDataSet()->currentRow(), current) << "the list stays on its row";
    list->A_Reports->trigger();
    EXPECT_EQ(reports.calls.last(), QStringLiteral("reports:1:0"));
    // The old list goes first, so the entries checked below belong to a list opened with no
    // services installed.
    list.reset();

    // Without the report services the entries are disabled.
    TBrowserReportServices::install(nullptr);
    list.reset(openBrowser<TOsobaBrowser>());
    EXPECT_FALSE(list->A_Reports->isEnabled());
    EXPECT_FALSE(list->A_Exports->isEnabled());
    EXPECT_TRUE(list->reportsMenu()->actions().isEmpty());
}

TEST_P(ListMenus, XMLExportAndImportAndTheTextImport)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    file = dir.filePath(QStringLiteral("osoby.xml"));
    list->A_ExportToXMLFile->trigger();
    ASSERT_TRUE(QFile::exists(file));
    // The two deletes together empty the table, so the 5 rows counted after the import can come
    // only from the file.
    conn->execute(QStringLiteral("delete from Osoba where Kod > 2"));
    conn->execute(QStringLiteral("delete from Osoba where Kod <= 2"));
    list->A_ImportFromXMLFile->trigger();
    EXPECT_EQ(count(), 5) << messages.join(u'\n').toStdString();
    // The row returned under its old key, its apostrophe intact.
    EXPECT_EQ(scalar(QStringLiteral("select Prijmeni from Osoba where Kod = 4")).toString(), QStringLiteral("O'Neil"));

    // A text file through the import dialog; the list shows the new rows.
    const QString csv = dir.filePath(QStringLiteral("nove.csv"));
    {
        // The inner block closes the file, so its contents are on disk before the import reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Prijmeni;Jmeno\r\nMale;Ota\r\nVelky;Jan\r\n");
    }
    // Registered before the trigger, which opens the dialog and returns only after it has closed.
    onModal([&](QWidget *w) {
        auto *form = qobject_cast<TImportTextForm *>(w);
        ASSERT_TRUE(form);
        form->fileEdit()->setText(csv);
        // The file's first line holds field names and is not imported as a row: 3 lines add 2
        // rows, 5 + 2 = 7.
        form->fromFirstLine()->setChecked(true);
        form->importButton()->click();
    });
    list->A_ImportFromCSVFile->trigger();
    EXPECT_EQ(count(), 7);
    EXPECT_EQ(list->recordCount(), 7) << "refreshed after the import";
    EXPECT_TRUE(messages.contains(QStringLiteral("Import souboru proběhl v pořádku. Bylo načteno 2 záznamů.")));
    // The list's settings keep the dialog's input file after the import.
    TGConfigurationContainer *kept = list->settingsContainer()->currentFindElement(QStringLiteral("ImportZTextu"));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->currentGetStringDefault(QStringLiteral("VstupniSoubor"), {}), csv);

    // Imports need the insert right.
    services.insertRight = false;
    messages.clear();
    list->A_ImportFromCSVFile->trigger();
    list->A_ImportFromXMLFile->trigger();
    // One refusal for each of the two imports, hence 2, and the table stays at 7 rows.
    EXPECT_EQ(messages.count(QStringLiteral("Na vkládání nových záznamů do tabulky: \"Osoby\" nemáte právo!")), 2);
    EXPECT_EQ(count(), 7);
}

TEST_P(ListMenus, StornoOfAnImportLeavesTheTableAndTheList)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    file = dir.filePath(QStringLiteral("osoby.xml"));
    list->A_ExportToXMLFile->trigger();
    // Two rows stay, under keys the file does not hold.
    conn->execute(QStringLiteral("delete from Osoba where Kod > 2"));
    // Keys 1 and 2 become 101 and 102. As none of the file's 5 rows meets them, a finished import
    // would leave 7 rows, and a count of 2 proves that nothing of the stopped one stayed.
    conn->execute(QStringLiteral("update Osoba set Kod = Kod + 100"));
    // The rows were changed past the list, so it has to read them again before its count is taken
    // for comparison.
    list->Refresh();
    const int rows = list->recordCount();

    pressStornoWhenShown(list.get());
    list->A_ImportFromXMLFile->trigger();
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(messages, QStringList{importStoppedMessage()});

    const QString csv = dir.filePath(QStringLiteral("nove.csv"));
    {
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Prijmeni;Jmeno\r\nMale;Ota\r\nVelky;Jan\r\n");
    }
    // Cleared so that the comparison at the end sees the text import's message alone.
    messages.clear();
    bool stayedOpen = false;
    onModal([&](QWidget *w) {
        auto *form = qobject_cast<TImportTextForm *>(w);
        ASSERT_TRUE(form);
        form->fileEdit()->setText(csv);
        form->fromFirstLine()->setChecked(true);
        // Owned by the dialog here, and started before the button, whose click runs the whole
        // import.
        pressStornoWhenShown(form);
        form->importButton()->click();
        // Noted before reject() hides the dialog; checked after the trigger has returned.
        stayedOpen = form->isVisible();
        // A stopped import leaves the dialog open, so it must be closed here or the trigger below
        // would never return.
        form->reject();
    });
    list->A_ImportFromCSVFile->trigger();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(count(), 2);
    EXPECT_EQ(list->recordCount(), rows);
    EXPECT_EQ(messages, QStringList{importStoppedMessage()});
}

TEST_P(ListMenus, RecordFormReportsRunOverTheCurrentRow)
{
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    list->mode = 0;
    list.reset(openBrowser<TOsobaBrowser>());
    onModal([&](QWidget *w) {
        auto *form = qobject_cast<TAbstractBrowserForm *>(w);
        ASSERT_TRUE(form);
        ASSERT_EQ(form->reportsMenu()->actions().size(), 1) << "designed reports only";
        form->reportsMenu()->actions()[0]->trigger();
        // Set before the print action, which prints the report of this name.
        form->SetDefaultReportName(QStringLiteral("Adresy"));
        form->A_PrintDefaultReport->trigger();
        form->A_Reports->trigger();
        // Closes the modal form, letting the edit action return.
        form->A_Storno->trigger();
    });
    list->A_EditRecord->trigger();
    // The form passes no grid (0). Its preview is limited to the current row by the flag for
    // selected rows (1), the print makes one copy, and the report window is asked for form reports
    // only (1).
    EXPECT_EQ(reports.calls, QStringList({QStringLiteral("preview:Adresy:0:1"), QStringLiteral("print:Adresy:1"),
                                          QStringLiteral("reports:0:1")}));
    // The form outlives its closing and keeps the name of the default report.
    EXPECT_EQ(list->recordForm()->GetDefaultReportName(), QStringLiteral("Adresy"));
}

INSTANTIATE_TEST_SUITE_P(Db, ListMenus, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
