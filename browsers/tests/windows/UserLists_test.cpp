// User-defined lists: the configuration window (new codes, refused renames,
// copies, ".brw" files, OK stores and Storno forgets) and the list window
// (the parameter panel, values bound to the statement so hostile text stays a
// value, the values remembered per list, a missing list or statement refused).

#include "BrowserFixture.h"

#include "SystemTableNames.h"
#include "TDateTime.h"
#include "TField.h"
#include "TUserBrowserConfigurationForm.h"
#include "TUserBrowserDefinition.h"
#include "TUserBrowserParameterForm.h"
#include "TUserConfigurableBrowser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace {

using Def = TUserBrowserDefinition;

class UserLists : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // A base set-up that was skipped or failed ends this one here, before a table is created
        // or a class registered.
        ASSERT_FALSE(IsSkipped() || HasFatalFailure());
        createSystemTable(SystemTableNames::SYS_BVAR);
        TUserConfigurableBrowser::registerClasses();
    }

    // Stores one list "Osoby" with the statement and parameters given.
    void storeList(const QString &sql, const TUserBrowserParameterDefinitions &params)
    {
        auto definitions = TGConfigurationContainer::Create();
        definitions->setIsUnSortedContainer(true);
        definitions->currentAddItem(QStringLiteral("Osoby"), TGConfigurationContainer::Create());
        // The container just added was handed over to definitions, so the list is looked up there
        // to be filled in further.
        TGConfigurationContainer *list = definitions->currentFindElement(QStringLiteral("Osoby"));
        Def::SetCaption(list, QStringLiteral("Osoby podle jména"));
        // AddParameter makes the entry for the name, and its result tells SetParam which entry
        // receives the rest of the definition.
        for (const TUserBrowserParameterDefinition &p : params)
            Def::SetParam(list, Def::AddParameter(list, p.Name), p);
        Def::SetSQL(list, sql);
        Def::StoreDefinitions(conn.get(), QStringLiteral("KVORIX"), *definitions);
    }

    // The caller owns the window. The settings context is asked for under the same path each time
    // and created when absent, which is how a second window finds the values the first one
    // remembered.
    TUserConfigurableBrowser *openList(const QString &code = QStringLiteral("Osoby"))
    {
        return createForm<TUserConfigurableBrowser>(
            nullptr, settings.setContext(QStringLiteral("TUserConfigurableBrowser"), true), code);
    }

    // Walks the data set from its first record to the end and answers the values of Kod in the
    // order met. The data set is left at its end, not at the record it stood on.
    static QList<int> keys(TDataSet *data)
    {
        QList<int> rows;
        for (data->first(); !data->eof(); data->next())
            rows << data->fieldByName(QStringLiteral("Kod")).asInteger();
        return rows;
    }
};

// Builds a parameter for the tests. The caption is read as UTF-8 because it may hold Czech
// letters, the name as Latin-1. What is not given here, such as LookupSQL, keeps its default.
TUserBrowserParameterDefinition param(const char *name, int kind, const char *caption = "", int width = 0)
{
    TUserBrowserParameterDefinition p;
    p.Name = QLatin1String(name);
    p.Type = kind;
    p.Caption = QString::fromUtf8(caption);
    p.Width = width;
    return p;
}

TEST_P(UserLists, ParameterPanelBindsValuesAndRemembersThem)
{
    using P = TUserBrowserParameterDefinition;
    // Both halves of the condition have a way out: an empty Jmeno lets every name pass and Vse = 1
    // every date. So one control can be tried while the others have no effect.
    storeList(QStringLiteral("select Kod, Prijmeni, Jmeno from Osoba where (Prijmeni like :Jmeno or :Jmeno = '') "
                             "and (Narozen >= :Od or :Vse = 1)"),
              {param("Jmeno", P::pkText, "Příjmení"), param("Od", P::pkDate, "Od"), param("radek", P::pkNewRow),
               param("Vse", P::pkCheckBox, "Všechny")});
    std::unique_ptr<TUserConfigurableBrowser> list(openList());
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Osoby podle jména"));
    EXPECT_EQ(list->topPanel()->height(), 52) << "one line break";
    auto *name = qobject_cast<QLineEdit *>(list->parameterControl(QStringLiteral("Jmeno")));
    auto *from = qobject_cast<QDateEdit *>(list->parameterControl(QStringLiteral("Od")));
    auto *all = qobject_cast<QCheckBox *>(list->parameterControl(QStringLiteral("Vse")));
    ASSERT_TRUE(name && from && all);
    EXPECT_EQ(name->y(), 4);
    EXPECT_EQ(from->y(), 4);
    // The line break adds 24 to the check box's own offset of 6, so it stands at 30, while the two
    // edits of the first row stand at 4.
    EXPECT_EQ(all->y(), 6 + 24) << "the check box alone in the second row";
    EXPECT_EQ(all->x(), 10);
    // At opening the name is empty and the box unticked, so only the date counts. It starts at
    // today, and no person is born that late.
    EXPECT_EQ(keys(list->GetDataSet()), QList<int>()) << "nobody was born today or later";

    // The tick makes the date half true, so all five persons come. The value is looked for while
    // the window is still open: it is remembered at the change, not at closing.
    all->click();
    EXPECT_EQ(keys(list->GetDataSet()), QList<int>({1, 2, 3, 4, 5}));
    TGConfigurationContainer *remembered = list->settingsContainer()->currentFindElement(QStringLiteral("FastFilters"));
    ASSERT_TRUE(remembered);
    EXPECT_EQ(remembered->currentGetIntegerDefault(QStringLiteral("Vse"), 0), 1);
    // An index below zero means that there is no such entry. The date the window itself began with
    // is not written, so no fixed day comes back at a later opening.
    EXPECT_LT(remembered->currentIndexOf(QStringLiteral("Od")), 0) << "today is not remembered";

    // Text that would end the literal stays a value.
    for (const QString &hostile : {QStringLiteral("x' or '1'='1"), QStringLiteral("O'Neil")}) {
        // The box is still ticked, so only the name decides. Put into the statement as text, the
        // first string would make its half true and bring all five rows; bound as a value it is a
        // surname nobody has. The second is the surname of person 4, apostrophe included.
        name->setText(hostile);
        EXPECT_EQ(keys(list->GetDataSet()), hostile.startsWith(u'O') ? QList<int>({4}) : QList<int>());
    }
    EXPECT_TRUE(list->GetDataSet()->sqlLines().join(u' ').contains(QStringLiteral(":Jmeno")));
    name->setText(QStringLiteral("Nov%"));
    from->setDate(QDate(1982, 1, 1));
    // This click takes the tick away, so the date counts again. The pattern Nov% together with a
    // birth date from 1 January 1982 leaves person 2 only.
    all->click();
    EXPECT_EQ(keys(list->GetDataSet()), QList<int>({2}));
    EXPECT_EQ(remembered->currentGetStringDefault(QStringLiteral("Jmeno"), {}), QStringLiteral("Nov%"));
    // Vse was stored as 1 after the first click. Going back to its default removes the entry
    // instead of storing 0.
    EXPECT_LT(remembered->currentIndexOf(QStringLiteral("Vse")), 0) << "unticked is the default";
    // The first window is deleted before the second is opened. The reset below would otherwise
    // open the new one while the old still lived.
    list.reset();

    // Opened again with the values last used.
    list.reset(openList());
    EXPECT_EQ(qobject_cast<QLineEdit *>(list->parameterControl(QStringLiteral("Jmeno")))->text(),
              QStringLiteral("Nov%"));
    EXPECT_EQ(qobject_cast<QDateEdit *>(list->parameterControl(QStringLiteral("Od")))->date(), QDate(1982, 1, 1));
    EXPECT_EQ(keys(list->GetDataSet()), QList<int>({2}));
    // Saves a picture of the window only when the variable names a directory; nothing is checked
    // here.
    if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR")) {
        list->resize(700, 300);
        list->show();
        list->grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/user_list.png"));
    }
}

TEST_P(UserLists, LookupParameterOffersTheRowsOfItsStatement)
{
    TUserBrowserParameterDefinition who = param("Kdo", TUserBrowserParameterDefinition::pkInteger, "Osoba");
    // The combo box shows popis and binds kod. The two columns are told apart by these aliases, so
    // the statement has to name them.
    who.LookupSQL = QStringLiteral("select Kod as kod, Prijmeni as popis from Osoba order by Prijmeni");
    storeList(QStringLiteral("select Kod, Prijmeni from Osoba where Kod = :Kdo"), {who});
    std::unique_ptr<TUserConfigurableBrowser> list(openList());
    auto *combo = qobject_cast<QComboBox *>(list->parameterControl(QStringLiteral("Kdo")));
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->count(), 6) << "no choice, then the five persons";
    // The rows come by surname, so the first person offered is Dvořák with the key 3, not the
    // person with the key 1.
    EXPECT_EQ(combo->itemText(1), QStringLiteral("Dvořák"));
    EXPECT_EQ(keys(list->GetDataSet()), QList<int>()) << "no choice is 0";
    combo->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt keeps for a choice of the
    // user, so the test emits it itself.
    emit combo->activated(1);
    EXPECT_EQ(keys(list->GetDataSet()), QList<int>({3}));
    // Here the new window is opened before the old one is deleted, so the key must have been
    // stored at the choice already.
    list.reset(openList());
    combo = qobject_cast<QComboBox *>(list->parameterControl(QStringLiteral("Kdo")));
    EXPECT_EQ(combo->currentText(), QStringLiteral("Dvořák")) << "the key remembered";
}

TEST(UserBrowserParameterForm, OKWritesTheKindsFields)
{
    TUserBrowserParameterDefinition p = param("Od", TUserBrowserParameterDefinition::pkDate, "Od", 80);
    TUserBrowserParameterForm form(nullptr, p, QStringLiteral("Seznam"));
    form.findChild<QPlainTextEdit *>(QStringLiteral("M_LookupSQL"))->setPlainText(QStringLiteral("  select 1  \n"));
    // The constant serves as the index, so the entries of the kind list have to stand in the order
    // of the kinds' numbers.
    form.kindList()->setCurrentIndex(TUserBrowserParameterDefinition::pkNewRow);
    EXPECT_FALSE(form.findChild<QLineEdit *>(QStringLiteral("E_Caption"))->isEnabled());
    EXPECT_FALSE(form.findChild<QPlainTextEdit *>(QStringLiteral("M_LookupSQL"))->isEnabled());
    form.writeTo(p);
    EXPECT_EQ(p.Type, TUserBrowserParameterDefinition::pkNewRow);
    EXPECT_TRUE(p.Caption.isEmpty()) << "a line break has no caption";
    // The edit is disabled for a line break, yet its text is still written, without the blanks and
    // the line end around it. Only the caption is emptied by this kind.
    EXPECT_EQ(p.LookupSQL, QStringLiteral("select 1"));
    EXPECT_EQ(p.Width, 80);
}

TEST_P(UserLists, MissingListOrStatementIsRefused)
{
    storeList(QString(), {});
    // Each pair is a code to open and a text its message must hold. Osoby exists with an empty
    // statement, while Neni is not stored at all and is named in the message.
    for (const auto &[code, text] : {std::pair{QStringLiteral("Osoby"), QStringLiteral("Není zadán SQL dotaz!")},
                                     std::pair{QStringLiteral("Neni"), QStringLiteral("Neni")}}) {
        try {
            // The exception is expected while the window is being made, so delete is not reached.
            // Should the window open after all, it is freed and the next line fails the test.
            delete openList(code);
            ADD_FAILURE() << "opened " << code.toStdString();
        } catch (const TGException &e) {
            EXPECT_TRUE(e.message().contains(text)) << e.what();
        }
    }
}

TEST_P(UserLists, ConfigurationWindowEditsACopy)
{
    storeList(QStringLiteral("select Kod from Osoba"), {});
    auto definitions = Def::LoadDefinitions(conn.get(), QStringLiteral("KVORIX"));
    auto configSettings = TGConfigurationContainer::Create();
    TUserBrowserConfigurationForm form(nullptr, definitions.get(), configSettings.get());
    EXPECT_EQ(form.currentCode(), QStringLiteral("Osoby"));
    EXPECT_EQ(form.sqlEdit()->toPlainText(), QStringLiteral("select Kod from Osoba"));

    // Two new lists take the numbers 1 and 2. After the first is deleted the next new one gets 1
    // again, not 3.
    form.newList();
    form.newList();
    EXPECT_EQ(form.currentCode(), QStringLiteral("Nový seznam 2"));
    EXPECT_EQ(Def::GetCaption(form.currentList()), QStringLiteral("Nový seznam 2"));
    form.showList(QStringLiteral("Nový seznam 1"));
    form.deleteList(false);
    form.newList();
    EXPECT_EQ(form.currentCode(), QStringLiteral("Nový seznam 1")) << "the lowest free number";

    // A code already in use is refused, and both the current list and the text of the code edit
    // stand at the old code afterwards.
    EXPECT_THROW(form.renameCurrent(QStringLiteral("Osoby")), TGException);
    EXPECT_EQ(form.currentCode(), QStringLiteral("Nový seznam 1"));
    EXPECT_EQ(form.codeEdit()->text(), QStringLiteral("Nový seznam 1"));

    // The statement's parameters appear when it is committed.
    form.sqlEdit()->setPlainText(QStringLiteral("select * from Osoba where Narozen >= :Od and Narozen < :Do"));
    form.captionEdit()->setText(QStringLiteral("Narození"));
    form.commitEdits();
    // The parameters are listed as they come in the statement: Od in row 0, Do in row 1.
    ASSERT_EQ(form.parametersView()->topLevelItemCount(), 2);
    EXPECT_EQ(form.parametersView()->topLevelItem(1)->text(0), QStringLiteral("Do"));
    EXPECT_EQ(form.parametersView()->topLevelItem(1)->text(1), QStringLiteral("Datum"));
    // The code becomes the name of the file saved below, Narozeni.brw.
    form.renameCurrent(QStringLiteral("Narozeni"));
    form.newListAsCopy();
    EXPECT_EQ(Def::GetCaption(form.currentList()), QStringLiteral("Narození")) << "the caption is copied too";
    EXPECT_EQ(Def::GetParamCount(form.currentList()), 2);

    // Save one list, load it back under its file's name; an existing code is
    // replaced only when the user says so.
    QTemporaryDir dir;
    form.showList(QStringLiteral("Narozeni"));
    ASSERT_TRUE(form.saveCurrentList(dir.path()));
    EXPECT_EQ(configSettings->currentGetStringDefault(QStringLiteral("SavingDestDir"), {}), dir.path());
    // The same contents under a second file name: the loaded list takes its code from the file, so
    // this one arrives as Kopie.
    QFile::copy(dir.filePath(QStringLiteral("Narozeni.brw")), dir.filePath(QStringLiteral("Kopie.brw")));
    // This caption is typed but not committed. It is still found in the definitions after the
    // loading, so the loading takes over open edits first.
    form.captionEdit()->setText(QStringLiteral("Změněno"));
    // The question answers its default, No.
    form.loadListFiles({dir.filePath(QStringLiteral("Narozeni.brw")), dir.filePath(QStringLiteral("Kopie.brw"))});
    // Narozeni exists and the answer is No, so it keeps the caption just typed. Kopie is new and
    // comes in without a question, with the caption the list had when it was saved.
    EXPECT_EQ(Def::GetCaption(definitions->currentFindElement(QStringLiteral("Narozeni"))), QStringLiteral("Změněno"));
    EXPECT_EQ(Def::GetCaption(definitions->currentFindElement(QStringLiteral("Kopie"))), QStringLiteral("Narození"));
    EXPECT_EQ(form.currentCode(), QStringLiteral("Narozeni")) << "the current list stays current";

    // The configuration worked on a copy: nothing is stored without OK.
    auto stored = Def::LoadDefinitions(conn.get(), QStringLiteral("KVORIX"));
    // Read from the database anew, there is still only Osoby, although the form's container has
    // gained several lists by now.
    EXPECT_EQ(stored->currentGetCountOfElements(), 1);
}

INSTANTIATE_TEST_SUITE_P(Db, UserLists, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
