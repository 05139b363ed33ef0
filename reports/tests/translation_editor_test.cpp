// The translation editor of designed reports: the table it fills from a
// report body, the edits it takes, the ".ccf" exchange files, and a
// translation made in the window that the printed report and the script
// function _ then show. The window is kept as kvorix-report-translation.png
// in $KVORIX_SCREENSHOT_DIR.
#include "GMessags.h"
#include "KeptPicture.h"
#include "ReportsTestSupport.h"
#include "ReportTemplateXml.h"
#include "TFastReportGenerator.h"
#include "TPreparedReport.h"
#include "TReportTranslation.h"
#include "TReportTranslationForm.h"
#include "TUsrRepLs_Browser.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableWidget>

namespace {

using ReportTranslation::descriptionKey;
using ReportTranslation::titleKey;

// A body whose template has the texts, the last one twice, and a script with _('Hodin').
void setTemplate(TGConfigurationContainer &body, const QStringList &texts)
{
    // The script works on the memo called Radek: it appends the translated word and an expression
    // for the hours to its text, so "Osoba" prints as "Osoba Hodin 8" for a row with 8 hours.
    TBandReport report;
    report.scriptText = QStringLiteral("begin\n  Radek.Text := Radek.Text + ' ' + _('Hodin') + "
                                       "' [MainDataSet.\"Hodiny\"]';\nend.");
    TReportBand &band = report.addPage().addBand(TBandKind::MasterData, QStringLiteral("MasterDataBand"));
    band.dataSet = QStringLiteral("MainDataSet");
    QStringList all = texts;
    // Takes the last element, so texts must not be empty. With one text the band gets two memos
    // with the same wording, which tests that one translation serves both.
    all << texts.last();
    for (int i = 0; i < all.size(); ++i) {
        auto memo = std::make_unique<TReportMemo>();
        // The first memo must carry the name the script refers to; the others get generated names
        // that do not clash.
        memo->name = i == 0 ? QStringLiteral("Radek") : report.uniqueName(QStringLiteral("Memo"));
        memo->width = 300;
        memo->height = 20;
        // Stacks the memos 20 apart, matching their height, so that they print as separate lines.
        memo->top = 20 * i;
        memo->text = all.at(i);
        band.add(std::move(memo));
    }
    body.currentSetBinaryObject(QStringLiteral("ReportContents_FR3"), ReportTemplateXml::write(report), true);
}

// The translations of one language from the top row down; language is the zero-based index used by
// the table, not a grid column.
QStringList column(const TReportTranslationTable &table, int language)
{
    QStringList cells;
    for (int row = 0; row < table.rowCount(); ++row)
        cells << table.translation(row, language);
    return cells;
}

TEST(ReportTranslationTable, FillsEditsAndStoresTheLanguages)
{
    TGConfigurationContainer body;
    setTemplate(body, {QStringLiteral("Osoba"), QStringLiteral("[PAGE#]"), QStringLiteral("Dvě\nřádky")});
    // The slash makes a path: DE is created inside Translations.
    TGConfigurationContainer *de = body.setUnSortedContext(QStringLiteral("Translations/DE"), true);
    de->currentSetString(QStringLiteral("osoba"), QStringLiteral("Person"), true); // names ignore case
    de->currentSetString(titleKey(), QStringLiteral("Anwesenheit"), true);

    // Without a description there is no description row; texts found twice are one row; expressions last.
    TReportTranslationTable table(body, QStringLiteral("Docházka"), QString());
    QStringList keys;
    for (int row = 0; row < table.rowCount(); ++row)
        keys << table.key(row);
    // "Hodin" comes from the _ call in the script; the other texts come from memos. The row
    // numbers used below rest on this order: 0 title, 1 the two-line text, 2 Hodin, 3 Osoba, 4 the
    // expression.
    EXPECT_EQ(keys, (QStringList{titleKey(), "Dvě\nřádky", "Hodin", "Osoba", "[PAGE#]"}));
    // The key of the title row is a fixed one, while its source is the report name handed to the
    // constructor.
    EXPECT_EQ(table.source(0), QStringLiteral("Docházka"));
    EXPECT_TRUE(table.isMultiLine(1));
    ASSERT_EQ(table.languageCount(), 1);
    EXPECT_EQ(table.languageCode(0), QStringLiteral("DE"));
    // The entry stored as "osoba" lands in the row of "Osoba"; rows without an entry read as empty
    // strings.
    EXPECT_EQ(column(table, 0), (QStringList{"Anwesenheit", "", "", "Person", ""}));
    EXPECT_FALSE(table.modified());

    // A translation equal to its source is none; an empty one starts editing from the source.
    EXPECT_EQ(table.editText(2, 0), QStringLiteral("Hodin"));
    // False means nothing changed: the cell was empty and stays so.
    EXPECT_FALSE(table.setTranslation(2, 0, QStringLiteral("Hodin")));
    EXPECT_TRUE(table.setTranslation(2, 0, QStringLiteral("Stunden")));
    EXPECT_TRUE(table.modified());

    // Languages: found without regard to case, empty and taken codes refused.
    EXPECT_EQ(table.addLanguage(QStringLiteral("de")), 0);
    EXPECT_THROW(table.addLanguage(QString()), ETranslationError);
    EXPECT_EQ(table.addLanguage(QStringLiteral("EN")), 1);
    EXPECT_THROW(table.renameLanguage(1, QStringLiteral("De")), ETranslationError);
    // The refused rename leaves the old code in place.
    EXPECT_EQ(table.languageCode(1), QStringLiteral("EN"));
    table.renameLanguage(1, QStringLiteral("SK"));
    table.setTranslation(3, 1, QStringLiteral("Osoba (SK)"));

    table.storeInto(body);
    const TGConfigurationContainer *translations = body.currentFindElement(QStringLiteral("Translations"));
    ASSERT_EQ(translations->currentGetCountOfElements(), 2);
    // A lower-case code finds the language stored as DE.
    EXPECT_EQ(ReportTranslation::translationsFor(body, QStringLiteral("de"))->currentGetString(QStringLiteral("Hodin")),
              QStringLiteral("Stunden"));
    // A locale name finds its language by the part before the underscore: sk_SK leads to SK.
    const TGConfigurationContainer *sk = ReportTranslation::translationsFor(body, QStringLiteral("sk_SK"));
    ASSERT_TRUE(sk);
    // SK had a single cell filled, and empty cells are not written, so one entry is stored.
    EXPECT_EQ(sk->currentGetCountOfElements(), 1);

    // Deleting a language takes its column away; the only one left becomes an empty column.
    table.deleteLanguage(0);
    EXPECT_EQ(table.languageCount(), 1);
    // Deleting DE moved SK from index 1 to 0, so the same index now removes SK.
    table.deleteLanguage(0);
    ASSERT_EQ(table.languageCount(), 1);
    EXPECT_EQ(table.languageCode(0), QString());
    table.storeInto(body);
    // Read through the pointer taken before, so storeInto has to empty the existing Translations
    // container and not put another in its place. The column left without a code stores nothing.
    EXPECT_EQ(translations->currentGetCountOfElements(), 0);
}

// Saves one table to a file that already has content, checks what was merged, then loads the file
// into a second table over the same body.
TEST(ReportTranslationTable, ExchangesTranslationsWithFiles)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preklad.ccf"));
    TGConfigurationContainer body;
    setTemplate(body, {QStringLiteral("Osoba"), QStringLiteral("Den")});
    TReportTranslationTable table(body, QStringLiteral("Docházka"), QStringLiteral("Popis"));
    // With a description given, the rows are 0 title, 1 description, 2 Den, 3 Hodin, 4 Osoba.
    EXPECT_TRUE(table.isDescriptionRow(1));
    table.addLanguage(QStringLiteral("EN"));
    table.setTranslation(0, 0, QStringLiteral("Attendance"));
    table.setTranslation(1, 0, QStringLiteral("Description"));
    table.setTranslation(3, 0, QStringLiteral("Hours"));
    table.setTranslation(4, 0, QStringLiteral("Person"));

    // An entry of the file the table does not touch stays; title and description are not written.
    TGConfigurationContainer existing;
    // Prepares two things to watch: an EN entry the report does not know, and a language the table
    // lacks.
    existing.setUnSortedContext(QStringLiteral("EN"), true)->currentSetString(QStringLiteral("Jinde"),
                                                                             QStringLiteral("Elsewhere"), true);
    existing.setUnSortedContext(QStringLiteral("DE"), true)->currentSetString(QStringLiteral("Osoba"),
                                                                             QStringLiteral("Person"), true);
    existing.saveToFile(file);
    // Merges into the file instead of replacing it, which is why the file was written first.
    table.saveFile(file);
    TGConfigurationContainer written;
    written.loadFromFile(file);
    const TGConfigurationContainer *en = written.currentFindElement(QStringLiteral("EN"));
    ASSERT_TRUE(en);
    EXPECT_EQ(en->currentGetStringDefault(QStringLiteral("Jinde"), QString()), QStringLiteral("Elsewhere"));
    EXPECT_EQ(en->currentGetStringDefault(QStringLiteral("Osoba"), QString()), QStringLiteral("Person"));
    // The title and description were translated above and still must not reach the file, as they
    // belong to one report while the file's texts can be shared.
    EXPECT_EQ(en->currentIndexOf(titleKey()), -1);
    EXPECT_EQ(en->currentIndexOf(descriptionKey()), -1);

    // Loading fills the columns the table has (not the title rows); DE gets no column.
    TReportTranslationTable other(body, QStringLiteral("Docházka"), QStringLiteral("Popis"));
    // The file has EN and the column is called en; loading has to match them regardless of case.
    other.addLanguage(QStringLiteral("en"));
    // Filled before loading to show that the file leaves the title alone.
    other.setTranslation(0, 0, QStringLiteral("Presence"));
    other.loadFile(file);
    EXPECT_EQ(other.languageCount(), 1);
    // Den has no entry in the file, so row 2 stays empty, while Hodin and Osoba are taken over.
    EXPECT_EQ(column(other, 0), (QStringList{"Presence", "", "", "Hours", "Person"}));
    EXPECT_TRUE(other.modified());
    EXPECT_THROW(other.loadFile(dir.filePath(QStringLiteral("missing.ccf"))), TGException);
}

// Catches the application's message boxes: each text is recorded in messages and the box's default
// button is the answer, so no test waits for a user.
class TranslationEditorTest : public ReportPreviewDbTest {
protected:
    void SetUp() override
    {
        ReportPreviewDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The handler captures this, so it must not stay installed after the fixture is gone; the
        // previous one is kept for TearDown.
        previousMessages = setMessageHandler([this](const TMessageRequest &r) -> std::optional<TMsgButton> {
            messages << r.text;
            return r.defaultButton;
        });
    }
    void TearDown() override
    {
        // The hook is shared by all editors and may refer to local variables of a finished test,
        // so it is cleared here.
        TTextTranslationForm::hook() = nullptr;
        setMessageHandler(previousMessages);
        ReportPreviewDbTest::TearDown();
    }
    TMessageHandler previousMessages;
    QStringList messages;
};

// Follows a translation from the editor window through the stored report to the print. The input
// answer, the text hook and both dialog handlers are set up before translateReport(), because the
// editor is worked from within that call.
TEST_P(TranslationEditorTest, ATranslationMadeInTheWindowIsPrinted)
{
    const QString browser = QStringLiteral("TOsobyBrowser");
    TGConfigurationContainer report;
    report.currentSetString(QStringLiteral("ReportTypeCode"), QStringLiteral("DESIGNED"), true);
    setTemplate(*report.setContext(QStringLiteral("ReportSetting"), true), {QStringLiteral("Osoba")});
    addListReport(QStringLiteral("NOVAK"), browser, QStringLiteral("Docházka"), QStringLiteral("DESIGNED"), report);
    // The same container goes in under a second name; the type argument is what makes this one
    // columnar.
    addListReport(QStringLiteral("NOVAK"), browser, QStringLiteral("Sloupce"), QStringLiteral("COLUMNAL"), report);
    session.grantedRights = QStringList{QStringLiteral("Edit_reports_in_lists")};
    TGConfigurationContainer settings;
    TUsrRepLs_Browser window(nullptr, settings, browser, *ds, nullptr, TFastReportGenerator::generatorClass(), false,
                             nullptr);

    // Only designed reports are translated.
    window.selectReport(QStringLiteral("Sloupce"));
    // A direct call throws, while the button pressed next turns the same refusal into a message,
    // which the fixture's handler records.
    EXPECT_THROW(window.translateReport(), TGException);
    window.findChild<QPushButton *>(QStringLiteral("A_TranslateReport"))->click();
    EXPECT_EQ(messages.last(), QStringLiteral("Překládat se mohou pouze sestavy vytvořené v editoru sestav!"));

    // The editor: a new language SK, the memo's text typed in place, the
    // script's text through "Překlad textu", the title too; then "&Uložit".
    window.selectReport(QStringLiteral("Docházka"));
    // Stands in for the text dialog. The translation arrives already filled with the source, since
    // the cell is still empty, and is changed in place; true accepts it.
    TTextTranslationForm::hook() = [](const QString &source, QString &translation) {
        EXPECT_EQ(source, QStringLiteral("Hodin"));
        EXPECT_EQ(translation, QStringLiteral("Hodin"));
        translation = QStringLiteral("Hodín");
        return true;
    };
    answerInput(QStringLiteral("SK"));
    // The work is split over two handlers because the new column exists only once the button's
    // question for a code has been answered with SK.
    onNextModal([](QDialog &modal) {
        auto *editor = qobject_cast<TReportTranslationForm *>(&modal);
        if (!editor)
            return false;
        editor->findChild<QPushButton *>(QStringLiteral("A_NewLang"))->click();
        return true;
    });
    onNextModal([](QDialog &modal) {
        auto *editor = qobject_cast<TReportTranslationForm *>(&modal);
        // Leaves the dialog alone until the SK column is there; the first handler sees the same
        // editor before that.
        if (!editor || editor->table().languageCode(0) != QLatin1String("SK"))
            return false;
        QTableWidget *grid = editor->grid();
        // Grid column 0 holds the sources, so a language sits one column further right than its
        // index in the table.
        EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("SK"));
        EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("(titulek) Docházka"));
        grid->item(0, 1)->setText(QStringLiteral("Dochádzka"));
        // Rows here are 0 title, 1 Hodin and 2 Osoba; there is no description row. Text set on an
        // item has to reach the table just as typed text does.
        grid->item(2, 1)->setText(QStringLiteral("Osoba (SK)"));
        // editCurrentText() works on the current cell, so the row of Hodin is made current first;
        // its text then comes from the hook.
        grid->setCurrentCell(1, 1);
        editor->editCurrentText();
        // Grabbed before the save button, which ends the dialog.
        keepPicture(editor->grab().toImage(), QStringLiteral("kvorix-report-translation.png"));
        editor->findChild<QPushButton *>(QStringLiteral("A_OK"))->click();
        return true;
    });
    window.translateReport();
    // Fatal, because the row is dereferenced in the lines after it.
    ASSERT_TRUE(window.currentRow());
    EXPECT_TRUE(window.currentRow()->isModified);

    // The stored report prints in Slovak where the interface is Slovak, and its title is the translation.
    session.language = QStringLiteral("sk_SK");
    // Reads the report back from storage, not from the window. Without a grid and with false for
    // the selection, all three rows are printed.
    TUsrRepLs_Browser::previewReport(browser, QStringLiteral("Docházka"), *ds, nullptr, false,
                                     TFastReportGenerator::generatorClass(), nullptr);
    // For the first row the memo text "Osoba" becomes "Osoba (SK)", the script adds " Hodín"
    // through _ and the hours expression gives 8. The second memo has no script and prints the
    // translated text alone.
    ASSERT_TRUE(shown);
    // The memo that repeats the text is translated by the same entry.
    EXPECT_EQ(shown->plainText().split(u'\n'), (QStringList{"Osoba (SK) Hodín 8", "Osoba (SK)", "Osoba (SK) Hodín 4",
                                                            "Osoba (SK)", "Osoba (SK) Hodín 6", "Osoba (SK)"}));
    TGConfigurationContainer stored;
    QString type;
    TUsrRepLs_Browser::loadReport(browser, QStringLiteral("Docházka"), stored, type);
    // The displayed name comes from the title entry of the stored translations.
    EXPECT_EQ(TListReportList::translatedName(*window.currentRow(), stored), QStringLiteral("Dochádzka"));
    // There is no column for cs, so the same stored report prints its source texts.
    session.language = QStringLiteral("cs");
    TUsrRepLs_Browser::previewReport(browser, QStringLiteral("Docházka"), *ds, nullptr, false,
                                     TFastReportGenerator::generatorClass(), nullptr);
    EXPECT_EQ(shown->plainText().split(u'\n').first(), QStringLiteral("Osoba Hodin 8"));
}

// Drives the editor with real mouse and key events, while the hook replaces the text dialog and
// records which sources it was asked for.
TEST_P(TranslationEditorTest, TheCurrentCellTakesDeleteF5AndItsTextButton)
{
    TGConfigurationContainer body, settings;
    setTemplate(body, {QStringLiteral("Osoba")});
    TReportTranslationForm editor(nullptr, settings, body, QStringLiteral("R"), QString());
    // The answer has to be waiting before newLanguage() asks for the code.
    answerInput(QStringLiteral("EN"));
    editor.newLanguage();
    editor.show();
    QTableWidget *grid = editor.grid();
    // Row 2 is Osoba, after the title and Hodin; column 1 is EN.
    grid->setCurrentCell(2, 1);
    QStringList asked;
    TTextTranslationForm::hook() = [&asked](const QString &source, QString &translation) {
        asked << source;
        translation = QStringLiteral("Person");
        return true;
    };
    // A click at the right edge of the current cell presses its "..." button.
    const QRect cell = grid->visualRect(grid->currentIndex());
    // Four pixels inside the right edge and halfway down, which falls on the button. The position
    // comes from the cell's visible rectangle, so the window is shown first.
    const QPointF at(cell.right() - 4, cell.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, grid->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    // An item view takes mouse events through its viewport, while the key events below go to the
    // grid itself. sendEvent() delivers at once, so results can be checked on the next line.
    QCoreApplication::sendEvent(grid->viewport(), &press);
    EXPECT_EQ(asked, QStringList{"Osoba"});
    EXPECT_EQ(grid->item(2, 1)->text(), QStringLiteral("Person"));

    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &del);
    // Delete leaves the translation empty; it does not put the source text in its place.
    EXPECT_EQ(editor.table().translation(2, 0), QString());
    QKeyEvent f5(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(grid, &f5);
    // One call from the click and one from F5; Delete did not ask.
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(editor.table().translation(2, 0), QStringLiteral("Person"));

    // Changes are dropped only when the question is confirmed (Cancel is its default).
    editor.cancel();
    EXPECT_EQ(messages.last(), QStringLiteral("Opravdu chcete zahodit provedené změny?"));
    EXPECT_TRUE(editor.isVisible());
    // The edits live in the editor until they are accepted, so the body passed in still has no
    // translations at all.
    EXPECT_EQ(body.currentIndexOf(QStringLiteral("Translations")), -1);
}

REPORTS_SQLITE_TEST_SUITE(TranslationEditorTest);

} // namespace
