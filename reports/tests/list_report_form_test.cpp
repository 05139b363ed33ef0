// The list-report window offscreen: a report made in the designer is listed as
// the user's, renamed, carried through a ".rst" file and deleted; a shipped
// report keeps its buttons off outside maintenance. The window is kept as
// kvorix-list-reports.png in $KVORIX_SCREENSHOT_DIR, when set.
#include "DisplayedUserName.h"
#include "GMessags.h"
#include "KeptPicture.h"
#include "ReportsTestSupport.h"
#include "TFastReportGenerator.h"
#include "TReportDesignerForm.h"
#include "TUsrRepLs_Browser.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

namespace {


// Drives the report window through its own methods while every question it would put to a user is
// answered by code. The designer, the message handler and the name question are hooks outside the
// fixture, so SetUp saves or replaces them and TearDown puts them back. A test prepares its answer
// first, then calls the window's method, then looks at the current row and the buttons.
class ListReportFormTest : public ReportsDbTest {
protected:
    void SetUp() override
    {
        ReportsDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fillPersons();
        addUser(QStringLiteral("NOVAK"));
        ds = persons();
        // A copy of the whole set of window hooks, taken before the designer is replaced, so that
        // TearDown can restore it.
        saved = TFastReportGenerator::windows();
        // Runs in place of the modal designer: adds a band, saves and reports acceptance, so
        // newReport carries on as if a user had finished the design.
        TFastReportGenerator::windows().designer = [](TReportDesignerForm &form) {
            form.addBand(TBandKind::MasterData);
            form.save();
            return int(QDialog::Accepted);
        };
        // Records each text and answers with the default button, so no message box waits for a
        // click and the question before a deletion is confirmed.
        previousMessages = setMessageHandler([this](const TMessageRequest &r) -> std::optional<TMsgButton> {
            messages << r.text;
            return r.defaultButton;
        });
        // Without this right NOVAK could not edit, rename or delete even his own reports.
        session.grantedRights = QStringList{QStringLiteral("Edit_reports_in_lists")};
    }
    void TearDown() override
    {
        // The handler captures this fixture, so it must be taken out before the fixture is
        // destroyed.
        setMessageHandler(previousMessages);
        TUsrRepLs_Browser::askHook() = nullptr;
        TFastReportGenerator::windows() = saved;
        // The data set is released before the base class takes down what its SetUp prepared.
        ds.reset();
        ReportsDbTest::TearDown();
    }
    bool enabled(TUsrRepLs_Browser &form, const QString &button)
    {
        return form.findChild<QPushButton *>(button)->isEnabled();
    }
    std::unique_ptr<TDataSet> ds;
    TFastReportGenerator::Windows saved;
    TMessageHandler previousMessages;
    QStringList messages;
    TGConfigurationContainer settings;
    QTemporaryDir dir;
};

TEST_P(ListReportFormTest, MakesRenamesCarriesAndDeletesAReport)
{
    TGConfigurationContainer shipped;
    // The last two arguments make the row public and shipped. Being public, it is listed for
    // NOVAK, who is no administrator.
    addListReport(QString(QChar(0x00A4)), kBrowser, QStringLiteral("Dodaná"), QStringLiteral("DESIGNED"), shipped, 1, 1);
    TUsrRepLs_Browser form(nullptr, settings, kBrowser, *ds, nullptr, TFastReportGenerator::generatorClass(), false,
                           nullptr);
    form.selectReport(QStringLiteral("Dodaná"));
    // The edit right is granted, so it is the shipped mark that keeps these two off; the preview
    // stays open.
    EXPECT_FALSE(enabled(form, QStringLiteral("A_ZrusitSestavu")));
    EXPECT_FALSE(enabled(form, QStringLiteral("A_EditaceSestavy")));
    EXPECT_TRUE(enabled(form, QStringLiteral("A_NahledSestavy")));

    // Takes the place of the question for type and name. The type arrives already filled in, the
    // name goes back through the reference, and true lets newReport continue.
    TUsrRepLs_Browser::askHook() = [](QString &type, QString &name) {
        EXPECT_EQ(type, QStringLiteral("DESIGNED"));
        name = QStringLiteral("Docházka");
        return true;
    };
    form.newReport();
    ASSERT_TRUE(form.currentRow());
    EXPECT_EQ(form.currentRow()->name, QStringLiteral("Docházka"));
    EXPECT_EQ(form.currentRow()->user, QStringLiteral("NOVAK"));
    EXPECT_TRUE(form.currentRow()->isModified);
    EXPECT_TRUE(enabled(form, QStringLiteral("A_ZrusitSestavu")));

    // The answer must be waiting before the call, because the question is asked inside
    // renameReport.
    answerInput(QStringLiteral("Přehled"));
    form.renameReport();
    ASSERT_TRUE(form.currentRow());
    EXPECT_EQ(form.currentRow()->name, QStringLiteral("Přehled"));

    const QString file = dir.filePath(QStringLiteral("prehled.rst"));
    form.saveToFile(file);
    answerInput(QStringLiteral("Ze souboru"));
    // Loading does not overwrite "Přehled": it asks for a name, adds a further report and makes
    // that one current.
    form.loadFromFile(file);
    ASSERT_TRUE(form.currentRow());
    EXPECT_EQ(form.currentRow()->name, QStringLiteral("Ze souboru"));
    EXPECT_EQ(form.currentRow()->typeCode, QStringLiteral("DESIGNED"));
    form.show();
    // Lets the pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    keepPicture(form.grab().toImage(), QStringLiteral("kvorix-list-reports.png"));

    // Acts on the current row, which is still the one loaded from the file.
    form.deleteReport();
    EXPECT_EQ(messages.last(), QStringLiteral("Opravdu si přejete zrušit sestavu s názvem: \"Ze souboru\" ?"));
    QStringList names;
    for (const TListReportRow &row : form.rows())
        names << row.name;
    // Only the loaded copy is gone; the renamed report and the shipped one remain, compared in the
    // order of the list.
    EXPECT_EQ(names, (QStringList{"Dodaná", "Přehled"}));
}

// The user box names the implicit user of a database without named users as
// the computer knows him, and still chooses that user's reports.
TEST_P(ListReportFormTest, TheUserBoxShowsUsersByTheNamesTheyAreShownBy)
{
    TGConfigurationContainer contents;
    addListReport(QString(QChar(0x00A4)), kBrowser, QStringLiteral("Dodaná"), QStringLiteral("DESIGNED"), contents, 1, 1);
    // A report of a second user, so the box has two entries and the filter below has a row to
    // leave out.
    addListReport(QStringLiteral("NOVAK"), kBrowser, QStringLiteral("Jeho"), QStringLiteral("DESIGNED"), contents, 1);
    TUsrRepLs_Browser form(nullptr, settings, kBrowser, *ds, nullptr, TFastReportGenerator::generatorClass(), false,
                           nullptr);
    auto *box = form.findChild<QComboBox *>(QStringLiteral("DBLCB_UserName"));
    ASSERT_TRUE(box);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    EXPECT_EQ(shown.size(), 2);
    EXPECT_FALSE(shown.contains(QString(QChar(0x00A4)))) << shown.join(u',').toStdString();
    EXPECT_TRUE(shown.contains(displayedUserName(QString(QChar(0x00A4)))));
    // The filter takes the stored user name, not the displayed one; the box must then show the
    // displayed form of it.
    form.setFilter({TListReportTypeFilter::All, TListReportUserFilter::OtherUser, QString(QChar(0x00A4))});
    QStringList names;
    for (const TListReportRow &row : form.rows())
        names << row.name;
    EXPECT_EQ(names, QStringList{QStringLiteral("Dodaná")});
    EXPECT_EQ(box->currentText(), displayedUserName(QString(QChar(0x00A4))));
}

REPORTS_SQLITE_TEST_SUITE(ListReportFormTest);

} // namespace
