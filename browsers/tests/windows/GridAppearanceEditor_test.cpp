// The grid appearance editor. Columns: a selection with different values
// shows none and takes a typed one, a moved block keeps its inner order and
// stops at the edge, key and designed read-only columns keep their flag,
// hiding is stored at once, settings are created, renamed and deleted, "&OK"
// stores the working columns. Rows: the panel writes the selected rule, the
// selection follows new, move and delete, "&OK" stores the rules and
// "&Storno" nothing, ".rowset" files, and the shared rules of an
// administrator.

#include "BrowserFixture.h"

#include "PublicVariables.h"
#include "SystemTableNames.h"
#include "TDBGrid.h"
#include "TDBGridColumnsEditorForm.h"
#include "TDBGridColumnsSettings.h"
#include "TDBGridRowSettingsManager.h"
#include "TField.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTabWidget>

namespace {

// A grid of four columns: Kod (key, captioned "Kód"), Nazev, Stav (read-only as
// designed), Pozn (captioned "Poznámka").
class GridEditor : public testing::Test {
protected:
    // Builds the grid in memory, with no list window or database: four fields and columns, one
    // column setting and the default row rules. The editor forms of the tests work directly on
    // these two settings objects, so a test can look into them while a form is still open.
    void SetUp() override
    {
        const char *names[] = {"Kod", "Nazev", "Stav", "Pozn"};
        for (int i = 0; i < 4; ++i) {
            TField &f = ds.addField(QLatin1String(names[i]), TFieldType::String);
            auto c = std::make_unique<TExtendedColumn>();
            if (i == 0)
                f.setDisplayLabel(QStringLiteral("Kód"));
            if (i == 3)
                f.setDisplayLabel(QStringLiteral("Poznámka"));
            c->fieldName = f.fieldName();
            c->field = &f;
            // The title is the field name even where the field has a caption of its own: Kod is
            // titled "Kod" but labelled "Kód". This lets the tests tell the two apart.
            c->titleCaption = f.fieldName();
            // Widths are 40, 50, 60 and 70, all different, so a selection of several columns has
            // no common width.
            c->width = 40 + 10 * i;
            // Only Stav is designed read-only. Kod is not, and owes its protection to being listed
            // as a key below.
            c->readOnly = i == 2;
            grid.columns.push_back(std::move(c));
        }
        grid.dataSet = &ds;
        const QStringList keys{QStringLiteral("Kod")};
        columns = std::make_unique<TDBGridColumnsSettings>(&columnsContainer, &grid, &keys, false);
        // The tests find this setting again by its name, both in the container and in the editor.
        columns->createSetting(QStringLiteral("Implicitní nastavení"));
        // Set before the manager receives the container, since the order of the rules matters and
        // can be changed by the user.
        rowsContainer->setIsUnSortedContainer(true);
        rows = std::make_unique<TDBGridRowSettingsManager>(rowsContainer.get(), &ds);
        // Given to the manager but not stored: the container stays empty until an editor is
        // accepted.
        rows->setRules(TDBGridRowSettingsManager::defaultRules());
    }
    // Makes the working columns and the grid's own columns comparable as plain lists of names.
    static QStringList order(const TColumnCollection &c)
    {
        QStringList names;
        for (const auto &col : c)
            names << col->fieldName;
        return names;
    }
    // Declared before the grid and the managers that point to it, so it is destroyed after them.
    // The containers likewise precede the settings objects built on them.
    TDataSet ds;
    TGridLayout grid;
    TGConfigurationContainer columnsContainer;
    std::unique_ptr<TDBGridColumnsSettings> columns;
    TGConfigurationContainer::Ptr rowsContainer = TGConfigurationContainer::Create();
    std::unique_ptr<TDBGridRowSettingsManager> rows;
    kvorix::testkit::CapturedMessages captured;
};

TEST_F(GridEditor, ColumnsEditedOnAWorkingCopyAndStoredOnOK)
{
    TDBGridColumnsEditorForm form(nullptr, *rows, *columns);
    EXPECT_EQ(form.columnList()->count(), 4);
    EXPECT_EQ(form.selectedColumns(), QList<int>({0})) << "the top row is selected";

    // Different widths: none shown; a typed width goes to every selected column.
    form.selectColumns({1, 2});
    // Nazev is 50 wide and Stav 60.
    EXPECT_TRUE(form.widthEdit()->text().isEmpty());
    EXPECT_EQ(form.alignmentList(false)->currentIndex(), 0) << "both are aligned left";
    // Blanks around the number are accepted, while "12a" below throws instead of being read as 12.
    form.setColumnWidth(QStringLiteral(" 120 "));
    EXPECT_EQ(form.workingColumns()[1]->width, 120);
    EXPECT_EQ(form.workingColumns()[2]->width, 120);
    EXPECT_THROW(form.setColumnWidth(QStringLiteral("12a")), TGException);
    form.setTitleCaption(QStringLiteral("   "));
    EXPECT_EQ(form.workingColumns()[1]->titleCaption, QStringLiteral("Nazev")) << "a blank caption is ignored";

    // A block moves as one and stops at the edge.
    form.moveColumns(TDBGridColumnsEditorForm::MoveUp);
    // Columns 1 and 2 move to 0 and 1, and Kod drops behind them.
    EXPECT_EQ(order(form.workingColumns()), QStringList({"Nazev", "Stav", "Kod", "Pozn"}));
    form.moveColumns(TDBGridColumnsEditorForm::MoveUp);
    // The block is already at the top, so nothing moves; in particular its two columns do not
    // change places.
    EXPECT_EQ(order(form.workingColumns()), QStringList({"Nazev", "Stav", "Kod", "Pozn"}));
    // The selection follows the moved columns, so the next move takes the same block.
    EXPECT_EQ(form.selectedColumns(), QList<int>({0, 1}));
    form.moveColumns(TDBGridColumnsEditorForm::MoveLast);
    EXPECT_EQ(order(form.workingColumns()), QStringList({"Kod", "Pozn", "Nazev", "Stav"}));

    // Read-only over a selection: the key and the designed read-only column keep theirs.
    form.selectColumns({0, 1, 2, 3});
    form.toggleReadOnly();
    // Only Stav was read-only by its column flag, so the first toggle of a mixed selection sets
    // the flag on all four; the second clears it where that is allowed.
    EXPECT_TRUE(form.workingColumns()[0]->readOnly);  // Kod
    EXPECT_TRUE(form.workingColumns()[1]->readOnly);  // Pozn
    EXPECT_TRUE(form.workingColumns()[2]->readOnly);  // Nazev
    form.toggleReadOnly();
    EXPECT_TRUE(form.workingColumns()[0]->readOnly) << "a key column stays read-only";
    EXPECT_FALSE(form.workingColumns()[1]->readOnly);
    EXPECT_TRUE(form.workingColumns()[3]->readOnly) << "read-only as designed stays";

    // Hiding reaches the setting at once, also when the editor is cancelled.
    form.selectColumns({1});
    form.toggleInvisible();
    // Looked up in the container itself before accept(), so the check sees what is stored and not
    // the editor's working copy.
    TGConfigurationContainer *setting = columnsContainer.currentFindElement(QStringLiteral("Implicitní nastavení"));
    EXPECT_FALSE(columns->isColumnVisible(QStringLiteral("Pozn"), setting));
    form.accept();
    // Applies the stored setting to the grid, which shows what the user would get on the next
    // opening.
    columns->restoreGridState(columns->getCurrentSettingName(), true);
    EXPECT_EQ(order(grid.columns), QStringList({"Kod", "Nazev", "Stav"})) << "Pozn hidden, the order stored";
    // Nazev was given this width at index 1, then moved to index 2 of the working columns; with
    // Pozn hidden it is at index 1 again.
    EXPECT_EQ(grid.columns[1]->width, 120);
}

TEST_F(GridEditor, SettingsCreatedRenamedAndDeleted)
{
    TDBGridColumnsEditorForm form(nullptr, *rows, *columns);
    form.selectColumns({0});
    form.setColumnWidth(QStringLiteral("99"));
    // Leaving the old setting stores its working columns, here the width 99, although "&OK" was
    // not used.
    form.newSetting(QStringLiteral("Úzké"));
    EXPECT_EQ(columns->getCurrentSettingName(), QStringLiteral("Úzké"));
    // 40 is the designed width of column 0, so the 99 was not carried over.
    EXPECT_EQ(form.workingColumns()[0]->width, 40) << "a new setting starts from the design";
    EXPECT_EQ(form.settingNames()->currentText(), QStringLiteral("Úzké"));
    form.chooseSetting(QStringLiteral("Implicitní nastavení"));
    EXPECT_EQ(form.workingColumns()[0]->width, 99) << "stored when the setting was left";

    // "Úzké" already belongs to the other setting, and names must be unique; creating one under a
    // taken name throws as well.
    EXPECT_THROW(form.renameSetting(QStringLiteral("Úzké")), TGException);
    form.renameSetting(QStringLiteral("Implicitní nastavení")); // the same name: nothing
    form.renameSetting(QStringLiteral("Široké"));
    QStringList names;
    columns->getSettingNames(names);
    EXPECT_TRUE(names.contains(QStringLiteral("Široké")));
    EXPECT_THROW(form.newSetting(QStringLiteral("Úzké")), TGException);

    form.deleteSetting(false);
    // The first call removes one of the two settings, this one the other. The editor cannot be
    // left without a setting, so the implicit one is made again with the designed order and
    // widths.
    form.deleteSetting(false);
    names.clear();
    columns->getSettingNames(names);
    EXPECT_EQ(names, QStringList({QStringLiteral("Implicitní nastavení")})) << "the last one deleted comes back empty";
    EXPECT_EQ(order(form.workingColumns()), QStringList({"Kod", "Nazev", "Stav", "Pozn"}));
    EXPECT_EQ(form.workingColumns()[0]->width, 40);
}

TEST_F(GridEditor, RowRulesEditedAndStoredOnOK)
{
    {
        TDBGridColumnsEditorForm form(nullptr, *rows, *columns);
        EXPECT_EQ(form.rulesTable()->rowCount(), 1);
        EXPECT_EQ(form.currentRule(), 0);
        form.newRule();
        // The new rule is added behind the default one and selected, so the panel below writes to
        // rule 1.
        EXPECT_EQ(form.currentRule(), 1);
        form.findChild<QLineEdit *>(QStringLiteral("E_Description"))->setText(QStringLiteral("Neaktivní"));
        // The button is found by its visible text, so a changed label would leave the condition
        // type unset and fail the checks below.
        for (auto *b : form.findChildren<QRadioButton *>())
            if (b->text() == u"Rozsah hodnot")
                b->setChecked(true);
        form.findChild<QLineEdit *>(QStringLiteral("E_Values"))->setText(QStringLiteral("10..20"));
        for (auto *b : form.findChildren<QCheckBox *>())
            if (b->text() == u"Barva pozadí")
                b->setChecked(true);
        // Read from the manager while the form is open: the panel writes each change through to
        // the rule without waiting for "&OK".
        EXPECT_EQ(rows->rule(1).description, QStringLiteral("Neaktivní"));
        EXPECT_EQ(rows->rule(1).conditiontype, rctVALUES);
        // No field was chosen yet; a new rule starts with the first one.
        EXPECT_EQ(rows->rule(1).fieldname, QStringLiteral("Kod"));
        EXPECT_EQ(rows->rule(1).values, QStringLiteral("10..20"));
        // Ticking the box without picking a colour gives white.
        EXPECT_EQ(rows->rule(1).backgroundcolor, 0xFFFFFF);
        EXPECT_EQ(form.rulesTable()->item(1, 1)->text(), QStringLiteral("Kód = [10..20]"))
            << "the field by its caption";

        // The fields are offered by their captions; the rule keeps the name.
        auto *field = form.findChild<QComboBox *>(QStringLiteral("CB_Field"));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->currentText(), QStringLiteral("Kód"));
        field->setCurrentIndex(field->findText(QStringLiteral("Poznámka")));
        EXPECT_EQ(rows->rule(1).fieldname, QStringLiteral("Pozn"));
        EXPECT_EQ(form.rulesTable()->item(1, 1)->text(), QStringLiteral("Poznámka = [10..20]"));
        // Leaving the rule and coming back refills the panel from the stored name "Pozn", which
        // must be turned into its caption again.
        form.selectRule(0);
        form.selectRule(1);
        EXPECT_EQ(field->currentText(), QStringLiteral("Poznámka")) << "a stored name shows its caption";
        field->setCurrentIndex(field->findText(QStringLiteral("Kód")));

        // The rule goes from second to first place and the selection goes with it.
        form.moveRule(0);
        EXPECT_EQ(form.currentRule(), 0);
        EXPECT_EQ(rows->rule(0).description, QStringLiteral("Neaktivní"));
        form.reject();
    }
    // The edits went into the manager; the container is written on accept(), so after reject() it
    // has no element.
    EXPECT_EQ(rowsContainer->currentGetCountOfElements(), 0) << "Storno stores nothing";
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("barvy.rowset"));
    {
        // The manager still holds both rules edited above, so this form starts with two although
        // nothing was stored.
        TDBGridColumnsEditorForm form(nullptr, *rows, *columns);
        form.saveRulesToFile(file);
        form.selectRule(1);
        form.deleteRule(false);
        EXPECT_EQ(form.currentRule(), 0) << "the last rule went: the one before is selected";
        form.deleteRule(false);
        // With no rule left there is no current row, which is reported as -1.
        EXPECT_EQ(form.currentRule(), -1);
        EXPECT_EQ(rows->getRuleCount(), 0);
        form.loadRulesFromFile(file, false);
        EXPECT_EQ(form.rulesTable()->rowCount(), 2) << "the file brings both rules back";
        form.selectRule(1);
        // Removes the default rule, which had moved to second place, so "Neaktivní" alone is left
        // to be stored.
        form.deleteRule(false);
        form.accept();
    }
    // A second manager reads the container afresh, so the check does not rest on what the first
    // one has in memory. Reading the rules needs no data set.
    TDBGridRowSettingsManager reloaded(rowsContainer.get(), nullptr);
    ASSERT_EQ(reloaded.getRuleCount(), 1);
    EXPECT_EQ(reloaded.rule(0).description, QStringLiteral("Neaktivní"));
}

// Over a real list window: the editor opened from the list, the grid
// following the stored setting, and the rules for every user.
class GridEditorOnList : public BrowserTest {};

TEST_P(GridEditorOnList, OpenedFromTheListAndSharedByTheAdministrator)
{
    createSystemTable(SystemTableNames::SYS_BVAR_CONTEXT);
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    {
        TDBGridColumnsEditorForm form(list.get(), *list->rowSettings(), *list->columnsSettings());
        EXPECT_FALSE(form.reportsClassName().isEmpty());
        // isHidden() tells whether the button itself was hidden; isVisible() would be false for
        // every child of a form that is not shown.
        EXPECT_TRUE(form.saveForAllButton()->isHidden()) << "not for a user who is no administrator";
    }
    services.admin = true;
    // Registered before the action is triggered, since the open editor holds the test there. A
    // failed ASSERT inside leaves the handler, not the test.
    onModal([](QWidget *w) {
        auto *form = qobject_cast<TDBGridColumnsEditorForm *>(w);
        ASSERT_TRUE(form);
        EXPECT_FALSE(form->saveForAllButton()->isHidden());
        form->selectColumns({0});
        form->moveColumns(TDBGridColumnsEditorForm::MoveLast);
        form->selectRule(0);
        form->findChild<QLineEdit *>(QStringLiteral("E_Description"))->setText(QStringLiteral("Společné"));
        // Brings the panel's text into the rule before the rules are shared, so that the new
        // description is among what is saved for all.
        form->writePanel();
        form->saveRulesForAll(false);
        // Runs after the edits and changes just the selection, so taking a picture does not affect
        // the result.
        if (qEnvironmentVariableIsSet("KVORIX_SCREENSHOT_DIR")) {
            form->selectColumns({1, 2});
            form->grab().save(qEnvironmentVariable("KVORIX_SCREENSHOT_DIR") + QStringLiteral("/grid_columns.png"));
        }
        form->accept();
    });
    list->A_ColumnsSetting->trigger();
    // trigger() returns after the editor has closed, so the grid must already have Kod at the end,
    // without being reopened.
    EXPECT_EQ(list->grid()->gridLayout().columns.back()->fieldName, QStringLiteral("Kod")) << "the grid follows";

    TGConfigurationContainer shared;
    // Reads the rules back from the database under the application and the list's class name, not
    // from the list's own manager.
    LoadPublicContextBlobContainer(conn.get(), QStringLiteral("KVORIX"), list->GetReportsClassName(),
                                   QStringLiteral("BrowserRowColors"), shared);
    // Needs neither a container nor a data set, as it merely holds the rules that loadRules()
    // takes from the shared container.
    TDBGridRowSettingsManager sharedRules(nullptr, nullptr);
    sharedRules.loadRules(shared);
    ASSERT_EQ(sharedRules.getRuleCount(), 1);
    EXPECT_EQ(sharedRules.rule(0).description, QStringLiteral("Společné"));
}

INSTANTIATE_TEST_SUITE_P(Db, GridEditorOnList, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
