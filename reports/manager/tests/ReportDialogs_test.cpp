// The category statement and properties dialogs: who may change what, and a
// statement that is no single SELECT kept out.

#include "DBSecurity.h"
#include "GMessags.h"
#include "ReportManagerDialogs.h"
#include "ReportManagerTestSupport.h"
#include "TSecurityBrowserServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The category belongs to NOVAK and the report to DVORAK, so a test picks owner or stranger by
// setting session.user. The session and services are declared before the manager and therefore
// outlive it. Category and report are plain pointers that this class does not delete.
class ReportDialogs : public testing::Test {
protected:
    ReportDialogs() : manager(0, TReport::reportClass(), nullptr)
    {
        category = TReportCategory::Create(&manager, false, false, QStringLiteral("Osoby"), QStringLiteral("Osoby"),
                                           QStringLiteral("NOVAK"), false, nullptr,
                                           QStringLiteral("select * from TestOsoba"));
        report = TReport::Create(TReport::reportClass(), category, false, false, TReport::kColumnal,
                                 QStringLiteral("Prehled"), QStringLiteral("Přehled"), QStringLiteral("DVORAK"), false,
                                 false, QStringLiteral("popis"));
        // Every message is answered with Ok at once and its text kept, so no test waits for a
        // user. The handler captures this fixture, which is why the destructor has to put the
        // previous one back.
        previous = setMessageHandler([this](const TMessageRequest &r) {
            messages << r.text;
            return std::optional<TMsgButton>(TMsgButton::Ok);
        });
    }
    ~ReportDialogs() override { setMessageHandler(previous); }
    TTestReportSession session;
    TTestManagerServices services;
    TReportManager manager;
    TReportCategory *category;
    TReport *report;
    TMessageHandler previous;
    QStringList messages;
};

TEST_F(ReportDialogs, StatementDialogAcceptsOnlyOneSelect)
{
    session.user = QStringLiteral("NOVAK");
    TReportCategoryDialogForm form(nullptr, nullptr, *category);
    EXPECT_FALSE(form.MemoCategorySQL->isReadOnly());
    form.MemoCategorySQL->setPlainText(QStringLiteral("delete from TestOsoba"));
    // A refused statement gives one message and leaves the category's text alone. A dialog's
    // result is Rejected from the start, so the check on it shows that the dialog was not
    // accepted, not that it was closed.
    form.ButtonOK->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(category->originalSQLText(), QStringLiteral("select * from TestOsoba"));
    form.MemoCategorySQL->setPlainText(QStringLiteral("select Kod from TestOsoba where Kod > "));
    // Setting the text leaves the cursor at its start. Without this move the parameter would land
    // before "select"; the name is given without its colon, which is added on insertion.
    form.MemoCategorySQL->moveCursor(QTextCursor::End);
    form.insertParameter(QStringLiteral("Od"));
    form.ButtonOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(category->originalSQLText(), QStringLiteral("select Kod from TestOsoba where Kod > :Od"));
    // Another user's category is shown read-only.
    session.user = QStringLiteral("DVORAK");
    TReportCategoryDialogForm other(nullptr, nullptr, *category);
    EXPECT_TRUE(other.MemoCategorySQL->isReadOnly());
    EXPECT_FALSE(other.ButtonOK->isEnabled());
}

// In these rows a report is editable for its owner, and if it is a system report only with
// maintenance on as well. The public box needs the publish right on top of that: the right alone
// does nothing for NOVAK, who is not the owner.
TEST_F(ReportDialogs, PropertiesFollowOwnershipAndThePublishRight)
{
    const struct {
        const char *user;
        bool system, maintenance, publish;
        bool editable, publicEnabled;
    } cases[] = {
        {"DVORAK", false, false, false, true, false},
        {"DVORAK", false, false, true, true, true},
        {"NOVAK", false, false, true, false, false},
        {"DVORAK", true, false, true, false, false},
        {"DVORAK", true, true, true, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.user);
        session.user = QString::fromLatin1(c.user);
        session.maintenance = c.maintenance;
        session.grantedRights = c.publish ? QStringList{QStringLiteral("Publish_report_manager_reports")} : QStringList{};
        report->setIsSystem(c.system);
        TCategoryAndReportPropertiesDialogForm form(nullptr, nullptr, nullptr, report);
        EXPECT_EQ(form.LabelOwnerName->text(), QStringLiteral("DVORAK"));
        EXPECT_EQ(form.MemoDescription->toPlainText(), QStringLiteral("popis"));
        EXPECT_EQ(form.ButtonOK->isEnabled(), c.editable);
        EXPECT_EQ(form.MemoDescription->isReadOnly(), !c.editable);
        EXPECT_EQ(form.CheckBoxPublic->isEnabled(), c.publicEnabled);
    }
    // The last row leaves the report a system one with maintenance on. The owner can change the
    // description here only because that state is still in force.
    session.user = QStringLiteral("DVORAK");
    TCategoryAndReportPropertiesDialogForm form(nullptr, nullptr, nullptr, report);
    form.MemoDescription->setPlainText(QStringLiteral("nový"));
    form.ButtonOK->click();
    EXPECT_EQ(report->description(), QStringLiteral("nový"));
}

TEST_F(ReportDialogs, TranslationIsForDesignedReportsAndWorksOnACopyOfTheBody)
{
    session.user = QStringLiteral("DVORAK");
    {
        TCategoryAndReportPropertiesDialogForm form(nullptr, nullptr, nullptr, report);
        // The report is still of the columnar type given by the fixture, so the click ends in the
        // message and no editor is opened.
        form.SB_Preklad->click();
        EXPECT_EQ(messages, QStringList{QStringLiteral("Překládat se mohou pouze sestavy vytvořené v editoru sestav!")});
    }
    report->setTypeCode(TReport::kDesigned);
    TGConfigurationContainer settings;
    TCategoryAndReportPropertiesDialogForm form(nullptr, &settings, nullptr, report);
    // The editor is closed without saving: nothing changes.
    QTimer::singleShot(0, [] {
        if (auto *editor = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            editor->reject();
    });
    form.translate();
    // The window's own settings are written even though the editor was rejected; they go to the
    // container passed to the form, not to the report.
    EXPECT_TRUE(settings.currentFindElement(QStringLiteral("TranslationForm")));
    // Accepting the properties must not bring in the translation given up before, so the report's
    // body still has no "Translations" element.
    form.ButtonOK->click();
    EXPECT_FALSE(report->getReportCCF().currentFindElement(QStringLiteral("Translations")));
}

TEST_F(ReportDialogs, FavouritePropertiesTakeOnlyOneCopyOrMore)
{
    TFavouriteChoice choice;
    choice.filter = QStringLiteral("(Hodiny > 4)");
    choice.order = QStringLiteral("Prijmeni desc");
    TFavouriteReport favourite(QStringLiteral("Měsíc"), QStringLiteral("L"), report, choice, false, 2);
    TFavouriteReportPropertiesDialogForm form(nullptr, favourite);
    EXPECT_EQ(form.EditNumberOfCopies->text(), QStringLiteral("2"));
    EXPECT_EQ(form.LabelFilter->text(), choice.filter);
    EXPECT_EQ(form.LabelOrder->text(), choice.order);
    // Zero, a negative number, a word and an empty text are each refused with one message, four in
    // all. The check comes before any writing: the sums box is ticked in each round, yet the
    // favourite keeps both its old flag and its 2 copies.
    for (const char *refused : {"0", "-1", "dva", ""}) {
        form.EditNumberOfCopies->setText(QLatin1String(refused));
        form.CheckBoxPrintOnlySums->setChecked(true);
        form.ButtonOK->click();
        EXPECT_NE(form.result(), QDialog::Accepted) << refused;
        EXPECT_EQ(favourite.numberOfCopies(), 2);
        EXPECT_FALSE(favourite.printOnlySums());
    }
    EXPECT_EQ(messages.size(), 4);
    EXPECT_EQ(messages.first(), QStringLiteral("Chybně zadaný počet kopií!"));
    // The same form is used again and its sums box is still ticked from the loop, so accepting 3
    // copies also sets that flag.
    form.EditNumberOfCopies->setText(QStringLiteral("3"));
    form.MemoComment->setPlainText(QStringLiteral("pro mzdy"));
    form.ButtonOK->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(favourite.numberOfCopies(), 3);
    EXPECT_TRUE(favourite.printOnlySums());
    EXPECT_EQ(favourite.description(), QStringLiteral("pro mzdy"));
}

TEST(WindowServices, ReportManagerRightsComeFromTheSecurityObject)
{
    TSecurity security(nullptr, nullptr, nullptr);
    // The path starts with the manager number, followed by the category name; the reports' rights
    // lie one level below their category. Anything without an entry is refused: number 1, category
    // "Jina" and report "Karty" all give false.
    TGConfigurationContainer *category =
        security.rmRights().setContext(QStringLiteral("0\\CategoryRightList\\Dochazka"), true);
    category->currentSetBoolean(QStringLiteral("Visible"), true, true);
    category->setContext(QStringLiteral("ReportRightList"), true)->currentSetBoolean(QStringLiteral("Seznam"), true, true);
    TWindowReportManagerServices services;
    // Without the program's security object nothing is granted by right.
    EXPECT_FALSE(services.categoryVisible(0, QStringLiteral("Dochazka")));
    TSecurityBrowserServices program(nullptr, &security, nullptr, QStringLiteral("KVORIX"));
    // The installed pointer refers to a local object, so it has to be cleared before the test
    // returns.
    TBrowserServices::install(&program);
    EXPECT_TRUE(services.categoryVisible(0, QStringLiteral("Dochazka")));
    EXPECT_FALSE(services.categoryVisible(1, QStringLiteral("Dochazka")));
    EXPECT_FALSE(services.categoryVisible(0, QStringLiteral("Jina")));
    EXPECT_TRUE(services.reportVisible(0, QStringLiteral("Dochazka"), QStringLiteral("Seznam")));
    EXPECT_FALSE(services.reportVisible(0, QStringLiteral("Dochazka"), QStringLiteral("Karty")));
    TBrowserServices::install(nullptr);
}

TEST_F(ReportDialogs, TreeHoldsCategoriesWithTheirReports)
{
    // A system report is marked with "<S>" in front of its title. The owner follows the title in
    // angle brackets, for categories as well, and the first category becomes the current item.
    report->setIsSystem(true);
    QTreeWidget tree;
    fillReportTree(&tree, manager, true);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("Osoby  <NOVAK>"));
    ASSERT_EQ(tree.topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree.topLevelItem(0)->child(0)->text(0), QStringLiteral("<S> Přehled  <DVORAK>"));
    EXPECT_EQ(tree.currentItem(), tree.topLevelItem(0));
}

} // namespace
