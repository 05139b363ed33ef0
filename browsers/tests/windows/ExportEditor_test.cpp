// The export definition editor offscreen: transfers and settings reach the
// definition only on "&Uložit", the text page enables its controls by the
// width choice, the start cell takes only what it may, "Export..." writes
// the file of the chosen kind, and "Storno" in its progress window stops the
// export quietly with the old file kept.

#include "DbTestDatabase.h"
#include "DesktopOpener.h"
#include "ProgressWindows.h"
#include "ExportDefinition.h"
#include "GMessags.h"
#include "TDataSet.h"
#include "TDataSetMover.h"
#include "TEditExportForm.h"
#include "TExportWriter.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace ExportDefinition;


namespace {

// The tests share a small table T with one row, an open dataset over it, a mover and a writer
// built on that dataset, and an export definition that starts with the single column Nazev. The
// editor form or the static RunExport gets the definition and the writer, and the tests check the
// definition or the written file afterwards. The message handler, the file name and file opening
// hooks and the desktop's URL handler are global, so a test that replaces one puts it back at its
// end.
class ExportEditor : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        conn->execute(QStringLiteral("create table T (Kod integer, Nazev varchar(20), Datum date)"));
        // The empty date shows up in the text export as nothing after the last semicolon.
        conn->execute(QStringLiteral("insert into T values (1, 'a', null)"));
        data = std::make_unique<TDataSet>(conn.get());
        data->setSQL(QStringLiteral("select * from T"));
        data->open();
        mover = std::make_unique<TDataSetMover>(data.get(), nullptr);
        writer = std::make_unique<TExportWriter>(*data, *mover, true);
        definition = TGConfigurationContainer::Create();
        // Unsorted, so the columns stay in the order in which they were added.
        definition->setIsUnSortedContainer(true);
        appendFieldColumn(*definition, QStringLiteral("Nazev"));
    }
    // Members are destroyed in reverse order: the writer goes before the mover, and both before
    // the dataset they were built on.
    std::unique_ptr<TDataSet> data;
    std::unique_ptr<TDataSetMover> mover;
    std::unique_ptr<TExportWriter> writer;
    TGConfigurationContainer::Ptr definition;
};

TEST_P(ExportEditor, EditsReachTheDefinitionOnlyWhenSaved)
{
    TEditExportForm form(nullptr, true, *definition, QStringLiteral("Osoby"), *writer);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Editace sestavy : Osoby"));
    EXPECT_EQ(form.pages()->currentIndex(), ekSpreadsheet);
    // T has three fields and Nazev is already chosen, which leaves Kod and Datum; item 1 is
    // therefore Datum.
    EXPECT_EQ(form.availableList()->count(), 2);
    form.availableList()->item(1)->setSelected(true);
    form.addSelected();
    EXPECT_EQ(form.chosenList()->count(), 2);
    EXPECT_EQ(form.chosenList()->item(1)->text(), QStringLiteral("Datum"));
    form.pages()->setCurrentIndex(ekTextFile);

    // Fixed widths: the fill character on, the separators off.
    auto *fixed = form.findChild<QRadioButton *>();
    // The buttons are found by their captions, so a changed caption means a change here too.
    for (auto *b : form.findChildren<QRadioButton *>())
        if (b->text().startsWith(QStringLiteral("Pevná")))
            fixed = b;
    fixed->setChecked(true);
    QRadioButton *utf8 = nullptr, *ansi = nullptr;
    for (auto *b : form.findChildren<QRadioButton *>()) {
        // The separator is disabled only because fixed widths were checked above, so this loop has
        // to come after that.
        if (b->text() == u"Středník") {
            EXPECT_FALSE(b->isEnabled());
        }
        if (b->text() == u"UTF-8")
            utf8 = b;
        if (b->text() == u"Windows-1250")
            ansi = b;
    }
    // The text file in Windows-1250 unless UTF-8 is chosen, which holds every character.
    ASSERT_TRUE(utf8 && ansi);
    EXPECT_TRUE(ansi->isChecked());
    utf8->setChecked(true);
    EXPECT_FALSE(GetTypeOfExport(*definition) == ekTextFile) << "nothing reaches the given definition yet";

    // Start column letters A to Z only; the row digits only.
    form.pages()->setCurrentIndex(ekSpreadsheet);
    QList<QLineEdit *> edits;
    // Boxes for a single character are left out; the two that remain are the start column and the
    // start row, in that order.
    for (auto *e : form.pages()->widget(ekSpreadsheet)->findChildren<QLineEdit *>())
        if (e->maxLength() != 1)
            edits << e;
    ASSERT_EQ(edits.size(), 2);
    // After the default A, the small c is refused, C is taken and 5 is refused, which gives AC.
    QTest::keyClicks(edits[0], QStringLiteral("cC5"));
    // After the default 1, x is refused and 12 is taken, which gives 112.
    QTest::keyClicks(edits[1], QStringLiteral("x12"));
    EXPECT_EQ(edits[0]->text(), QStringLiteral("AC")) << "the default A stays, lower case and digits refused";
    EXPECT_EQ(edits[1]->text(), QStringLiteral("112"));
    // The text page is brought back before saving, since ekTextFile is the kind expected below;
    // the column typed on the spreadsheet page must be saved all the same.
    form.pages()->setCurrentIndex(ekTextFile);

    form.saveButton()->click();
    // Saving leaves the outcome in the form's editing object; the caller copies it into its own
    // definition.
    const auto saved = form.editing().result();
    saved->currentCopyTo(*definition, true);
    EXPECT_EQ(GetTypeOfExport(*definition), ekTextFile);
    // The defaults passed in these checks are the opposite of what is expected, so a value that
    // was never stored fails the test.
    EXPECT_FALSE(definition->currentGetBooleanDefault(kTextVariableWidths, true));
    EXPECT_TRUE(definition->currentGetBooleanDefault(kTextUTF8, false));
    EXPECT_EQ(columnCount(*definition), 2);
    EXPECT_EQ(definition->currentGetStringDefault(kExcelStartColumn, QString()), QStringLiteral("AC"));

    // Pictures are written only when the variable names a folder; no check depends on them.
    if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR")) {
        form.show();
        form.grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/export_editor.png"));
        form.pages()->setCurrentIndex(ekSpreadsheet);
        form.grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/export_editor_excel.png"));
    }
}

TEST_P(ExportEditor, ExportNeedsAColumnAndWritesTheChosenKind)
{
    QStringList errors;
    // Messages are collected instead of shown, so the test can count them.
    auto saved = setMessageHandler([&](const TMessageRequest &r) -> std::optional<TMsgButton> {
        errors << r.text;
        return std::nullopt;
    });
    const QString target = dir.filePath(QStringLiteral("export.txt"));
    auto savedAsk = TEditExportForm::askFileName;
    // The program's own opening runs; only the desktop behind it is stood in for.
    DesktopOpener desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    // The file is offered in the user's documents folder, not in the folder
    // the program runs in.
    const QByteArray home = qgetenv("HOME");
    QTemporaryDir user;
    ASSERT_TRUE(QDir(user.path()).mkdir(QStringLiteral("Documents")));
    qputenv("HOME", user.path().toUtf8());
    QString suggested;
    // Stands in for the file dialog: it notes the name offered and answers with another path, so
    // the offer and the written file are checked separately.
    TEditExportForm::askFileName = [&](QWidget *, int kind, const QString &offered) {
        EXPECT_EQ(kind, ekTextFile);
        suggested = offered;
        return target;
    };
    // Set before the form is built, because the form takes its kind from the definition.
    setIntegerSetting(*definition, kTypeOfExport, ekTextFile);
    {
        TEditExportForm form(nullptr, false, *definition, QStringLiteral("Osoby"), *writer);
        // With false as the second argument saving is disabled, yet exporting still works.
        EXPECT_FALSE(form.saveButton()->isEnabled());
        form.removeAll();
        form.exportNow();
        // With no column chosen the export stops at one message and writes no file.
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(QStringLiteral("Není vybráno žádné pole tabulky pro export!")));
        EXPECT_FALSE(QFile::exists(target));
        // Adds the fields in table order, which is the order of the header line checked below.
        form.addAll();
        form.exportNow();
    }
    // HOME belongs to the whole process, so it is put back as soon as the form is gone.
    qputenv("HOME", home);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(suggested, user.filePath(QStringLiteral("Documents/Export.txt")));
    // One header line and one row, with semicolons between the fields and CR LF after each line;
    // the row ends in a semicolon because Datum is null.
    EXPECT_EQ(f.readAll(), QByteArray("Kod;Nazev;Datum\r\n1;a;\r\n"));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(target)}) << "the written file opens once";
    // The one message is still the one from the attempt without columns.
    EXPECT_EQ(errors.size(), 1) << "and no warning follows";
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    TEditExportForm::askFileName = savedAsk;
    setMessageHandler(saved);
}

TEST_P(ExportEditor, StornoInTheProgressWindowKeepsTheOldFileWithoutAMessage)
{
    QStringList messages;
    auto saved = setMessageHandler([&](const TMessageRequest &r) -> std::optional<TMsgButton> {
        messages << r.text;
        return std::nullopt;
    });
    // With three rows, the stop at the second leaves a row still to be exported.
    conn->execute(QStringLiteral("insert into T values (2, 'b', null), (3, 'c', null)"));
    // The dataset is reopened to pick up the rows just inserted through conn.
    data->close();
    data->open();
    const QString target = dir.filePath(QStringLiteral("export.odt"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    auto savedAsk = TEditExportForm::askFileName;
    auto savedOpen = TEditExportForm::openFile;
    TEditExportForm::askFileName = [&](QWidget *, int, const QString &) { return target; };
    QStringList opened;
    TEditExportForm::openFile = [&](const QString &f) { opened << f; };
    setIntegerSetting(*definition, kTypeOfExport, ekDocument);

    // The user presses "Storno" of the window the export shows at the second row.
    QString caption;
    data->afterScroll = [&](TDataSet &d) {
        // A caption already noted means the button was pressed, so it is pressed once at most.
        if (d.recNo() != 2 || !caption.isEmpty())
            return;
        // If no window is up at the second row, the caption stays empty and the check after the
        // export fails.
        if (QWidget *w = shownProgressWindow()) {
            caption = w->windowTitle();
            progressStorno(w)->click();
        }
    };
    EXPECT_NO_THROW(TEditExportForm::RunExport(nullptr, *writer, *definition));
    // The callback refers to locals of this test while the dataset belongs to the fixture, so it
    // is removed before they go; the second run then goes through undisturbed.
    data->afterScroll = nullptr;
    EXPECT_EQ(caption, QStringLiteral("Export"));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_TRUE(opened.isEmpty()) << "a cancelled export opens nothing";
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_EQ(shownProgressWindow(), nullptr) << "the progress window is gone";

    // Without the press the file is written and opened.
    TEditExportForm::RunExport(nullptr, *writer, *definition);
    // Exactly one entry, from the second run; the cancelled one added none.
    EXPECT_EQ(opened, QStringList{target});
    // The old content was three bytes long, so a larger file shows that it was replaced.
    EXPECT_GT(QFile(target).size(), 3);
    TEditExportForm::askFileName = savedAsk;
    TEditExportForm::openFile = savedOpen;
    setMessageHandler(saved);
}

INSTANTIATE_TEST_SUITE_P(Db, ExportEditor, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace

