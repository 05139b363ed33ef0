// Column settings (positions, hidden columns, defaults not stored, the last
// visible column) and row-colour rules (order, own column colours, values and
// formulas, files) of list grids.

#include "TDBGridColumnsSettings.h"
#include "TDBGridRowSettingsManager.h"
#include "TGridLayout.h"

#include "QtPrinters.h"
#include "TConnection.h"
#include "TDataSet.h"
#include "TField.h"
#include "TGConfigurationContainer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Gives each test a grid of three text columns A, B and C in that order, a settings object bound
// to it, and an empty container that the settings are written to.
class ColumnSettings : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"A", "B", "C"}) {
            TField &f = ds.addField(QLatin1String(name), TFieldType::String);
            auto c = std::make_unique<TExtendedColumn>();
            c->fieldName = f.fieldName();
            c->field = &f;
            c->titleCaption = QStringLiteral("Title ") + f.fieldName();
            grid.columns.push_back(std::move(c));
        }
        grid.dataSet = &ds;
        // The grid is filled and given its data set before the settings object is built, because
        // the constructor checks the columns and throws for one with no field. The order A, B, C
        // at this point is the design that a restore with an empty name brings back.
        settings = std::make_unique<TDBGridColumnsSettings>(&container, &grid, nullptr, false);
        // Warnings are collected here, so a test can count them and look into their text.
        settings->setWarning([this](const QString &text) { warnings << text; });
    }
    QStringList order() const
    {
        QStringList names;
        for (const auto &c : grid.columns)
            names << c->fieldName;
        return names;
    }
    TGConfigurationContainer *column(const char *setting, const char *field)
    {
        // Gives the node that holds what is stored for one column, for example "S/columns/A". The
        // pointer is taken first, since the second setContext call changes the context again.
        TGConfigurationContainer *c =
            container.setContext(QLatin1String(setting) + QStringLiteral("/columns/") + QLatin1String(field), true);
        container.setContext(QString(), false);
        return c;
    }
    // Members are destroyed in reverse order, so settings goes before the container, the grid and
    // the data set it was given pointers to.
    TDataSet ds;
    TGridLayout grid;
    TGConfigurationContainer container;
    std::unique_ptr<TDBGridColumnsSettings> settings;
    QStringList warnings;
};

// Field names are matched without regard to case, one name can move several columns, and a name
// without a column is passed over.
TEST(GridLayout, PutFirstMovesTheNamedFieldsColumnsInTheirOrder)
{
    TGridLayout layout;
    for (const char *name : {"A", "b", "C", "B"}) {
        layout.columns.push_back(std::make_unique<TExtendedColumn>());
        layout.columns.back()->fieldName = QLatin1String(name);
    }
    QList<QPair<QString, int>> adjusted;
    // From A, b, C, B the name "c" brings C to the front, then "B" brings b and B behind it in the
    // order they had, which leaves A last. The index handed to the callback belongs to the name,
    // so b and B both get 1 although B ends at position 2.
    layout.putFirst({QStringLiteral("c"), QStringLiteral("B"), QStringLiteral("none")},
                    [&](TExtendedColumn &column, int index) { adjusted << qMakePair(column.fieldName, index); });
    QStringList order;
    for (const auto &column : layout.columns)
        order << column->fieldName;
    EXPECT_EQ(order, (QStringList{"C", "b", "B", "A"}));
    EXPECT_EQ(adjusted, (QList<QPair<QString, int>>{{"C", 0}, {"b", 1}, {"B", 1}}));
}

TEST_F(ColumnSettings, StoresOnlyWhatDiffersAndRestoresIt)
{
    settings->createSetting(QStringLiteral("S"));
    settings->storeGridState(QStringLiteral("S"));
    TGConfigurationContainer *s = container.currentFindElement(QStringLiteral("S"));
    ASSERT_TRUE(s);
    EXPECT_GE(s->currentIndexOf(QStringLiteral("lastSavingDateTime")), 0);
    // Storing an untouched grid leaves the column's node empty, while the setting itself still
    // gets its saving time.
    EXPECT_EQ(column("S", "A")->currentGetCountOfElements(), 0);

    grid.columns[1]->width = 150;
    // The swap exchanges A and C and leaves B in the middle, so index 1 means B both here and
    // after the last restore.
    std::swap(grid.columns[0], grid.columns[2]);
    settings->storeGridState(QStringLiteral("S"));
    EXPECT_EQ(column("S", "B")->currentGetInteger(QStringLiteral("Width")), 150);
    // Going back to the design first shows that the order C, B, A below comes from the stored
    // setting and not from what the grid still held.
    settings->restoreGridState(QString(), true); // no setting: the design
    EXPECT_EQ(order(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    settings->restoreGridState(QStringLiteral("S"), true);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(grid.columns[1]->width, 150);
}

TEST_F(ColumnSettings, HiddenColumnsComeBackWhereTheyWere)
{
    settings->createSetting(QStringLiteral("S"));
    TGConfigurationContainer *s = container.currentFindElement(QStringLiteral("S"));
    // Visibility is changed on the setting's node. The restore that follows takes B out of the
    // grid's columns, so the swap below works on A and C alone.
    settings->setColumnVisible(QStringLiteral("B"), s, false);
    settings->restoreGridState(QStringLiteral("S"), true);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    std::swap(grid.columns[0], grid.columns[1]); // C before A
    // B is not among the grid's columns while this is stored, yet its middle place has to survive
    // the store, or it would come back at one of the ends.
    settings->storeGridState(QStringLiteral("S"));
    settings->setColumnVisible(QStringLiteral("B"), s, true);
    settings->restoreGridState(QStringLiteral("S"), true);
    EXPECT_EQ(order(), (QStringList{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("A")}));
}

TEST_F(ColumnSettings, OneColumnAlwaysStaysVisible)
{
    settings->createSetting(QStringLiteral("S"));
    TGConfigurationContainer *s = container.currentFindElement(QStringLiteral("S"));
    // With all three columns hidden, the restore brings back the first one, A, and warns once with
    // its title. The setting is changed as well: A counts as visible in it afterwards.
    for (const char *f : {"A", "B", "C"})
        settings->setColumnVisible(QLatin1String(f), s, false);
    settings->restoreGridState(QStringLiteral("S"), true);
    EXPECT_EQ(order(), QStringList{QStringLiteral("A")});
    // The size is asserted because warnings[0] is read next.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Title A")));
    EXPECT_TRUE(settings->isColumnVisible(QStringLiteral("A"), s));
}

TEST_F(ColumnSettings, NamedSettingsAndTheirErrors)
{
    settings->createSetting(QStringLiteral("B"));
    settings->createSetting(QStringLiteral("A"));
    // Setting names are compared without regard to case, so "a" clashes with "A". The failed call
    // leaves the current setting as it was.
    EXPECT_THROW(settings->createSetting(QStringLiteral("a")), TGException);
    EXPECT_EQ(settings->getCurrentSettingName(), QStringLiteral("A"));
    // A newly created setting becomes the current one. Deleting the current one passes that role
    // to the setting left, and deleting the last one leaves an empty name.
    settings->deleteSetting(QStringLiteral("A"));
    EXPECT_EQ(settings->getCurrentSettingName(), QStringLiteral("B"));
    settings->deleteSetting(QStringLiteral("B"));
    EXPECT_EQ(settings->getCurrentSettingName(), QString());
    // With no current setting there is nothing to rename, and storing under a name that was never
    // created throws too instead of creating it.
    EXPECT_THROW(settings->renameCurrentSetting(QStringLiteral("C")), TGException);
    EXPECT_THROW(settings->storeColumns(grid.columns, QStringLiteral("Neni")), TGException);

    // This column has neither a field nor a field name. The constructor reports it by its title
    // and by the grid's ownerClassName, so both are set for the message.
    TGridLayout unbound;
    auto c = std::make_unique<TExtendedColumn>();
    c->titleCaption = QStringLiteral("Bez pole");
    unbound.columns.push_back(std::move(c));
    unbound.ownerClassName = QStringLiteral("TOkno");
    try {
        TDBGridColumnsSettings bad(&container, &unbound, nullptr, false);
        // Reached only if the constructor does not throw. Without it such a run would pass with
        // nothing checked.
        FAIL();
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sloupec: \"Bez pole\" v DBGridu ve formuláři: \"TOkno\", nemá vazbu na "
                                              "žádnou položku dataSetu!"));
    }
}

// Runs the rules over a real SQLite table of four rows, with Kod from 1 to 4 and Pozn x1, x2, null
// and x4.
class RowSettings : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        conn = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + dir.path()
                                             + QStringLiteral("/r.db"));
        conn->execute(QStringLiteral("create table T (Kod integer primary key, Pozn varchar(10))"));
        // The third row gets a null Pozn, which the test of value conditions depends on.
        for (int i = 1; i <= 4; ++i)
            conn->execute(QStringLiteral("insert into T values (:k, :p)"),
                          {i, i == 3 ? QVariant() : QVariant(QStringLiteral("x%1").arg(i))});
        ds = std::make_unique<TDataSet>(conn.get());
        ds->setSQL(QStringLiteral("select Kod, Pozn from T order by Kod"));
        ds->open();
        rules = std::make_unique<TDBGridRowSettingsManager>(nullptr, ds.get());
    }
    // Makes a rule without a condition. A colour of -1 means the rule leaves that colour alone.
    TDBGridRowSettingsRec rule(qint32 background, qint32 text, TDBGridRowType row = rrtALL)
    {
        TDBGridRowSettingsRec r;
        r.backgroundcolor = background;
        r.textcolor = text;
        r.rowtype = row;
        return r;
    }
    // The colours of each of the four rows, as (background, text).
    QList<std::pair<int, int>> colours(bool ownColumnColour = false)
    {
        QList<std::pair<int, int>> all;
        // cellColors works on the record the data set stands at, so it is called inside
        // viewRecord. Rows count from 0 here, and the flag is true for rows 0 and 2, the ones that
        // rrtODD rules colour.
        for (int row = 0; row < 4; ++row)
            ds->viewRecord(row, [&] {
                const TRowCellColors c = rules->cellColors(row % 2 == 0, ownColumnColour);
                all.append({c.background, c.text});
            });
        return all;
    }
    // The directory is declared first and so destroyed last, after the rules, the data set and the
    // connection that use the database file in it.
    QTemporaryDir dir;
    std::unique_ptr<TConnection> conn;
    std::unique_ptr<TDataSet> ds;
    std::unique_ptr<TDBGridRowSettingsManager> rules;
};

TEST_F(RowSettings, RulesApplyInOrderAndLaterOnesWin)
{
    rules->setRules(TDBGridRowSettingsManager::defaultRules());
    EXPECT_EQ(colours(), (QList<std::pair<int, int>>{{-1, -1}, {0xE1E1E1, -1}, {-1, -1}, {0xE1E1E1, -1}}));
    // Row 0 takes background 0xFF from the odd rule and text 0xFF00 from the last one. Row 1 keeps
    // the default grey, because the odd rule skips it and the last rule has no background.
    rules->appendRules({rule(0x0000FF, -1, rrtODD), rule(-1, 0x00FF00)});
    EXPECT_EQ(colours(), (QList<std::pair<int, int>>{{0xFF, 0xFF00}, {0xE1E1E1, 0xFF00}, {0xFF, 0xFF00}, {0xE1E1E1, 0xFF00}}));
    // A column with a colour of its own takes only rules that ignore columns.
    rules->rule(2).ignorecolumns = true;
    // Index 2 is the text rule, after one default rule and the odd one. Only it ignores columns,
    // so the background 0xFF of the odd rule is not applied.
    EXPECT_EQ(colours(true)[0], std::make_pair(-1, 0xFF00));
}

TEST_F(RowSettings, ValuesAndFormulas)
{
    TDBGridRowSettingsRec notNull = rule(1, -1);
    notNull.conditiontype = rctVALUES;
    notNull.fieldname = QStringLiteral("Pozn");
    notNull.values = QStringLiteral("!NULL");
    TDBGridRowSettingsRec formula = rule(2, -1);
    formula.conditiontype = rctFORMULA;
    formula.formulastr = QStringLiteral("Kod >= 3 and today > 0");
    // Rows 1, 2 and 4 have a Pozn and match the first rule, rows 3 and 4 match the formula. Row 4
    // matches both and ends with 2, the colour of the later rule.
    rules->setRules({notNull, formula});
    // Formulas are prepared after the rules are set and before colours are asked for, and again
    // below once the rules are replaced.
    rules->prepareEvaluators();
    EXPECT_EQ(colours(), (QList<std::pair<int, int>>{{1, -1}, {1, -1}, {2, -1}, {2, -1}}));
    // A formula that does not parse stops the walk at its rule for every row.
    TDBGridRowSettingsRec broken = rule(3, -1);
    broken.conditiontype = rctFORMULA;
    broken.formulastr = QStringLiteral("Kod >");
    rules->setRules({broken, notNull});
    rules->prepareEvaluators();
    // The first row meets notNull, so its background would be 1 if the walk went on past the
    // broken rule.
    EXPECT_EQ(colours()[0], std::make_pair(-1, -1));
    EXPECT_EQ(rules->getRuleSummary(1), QStringLiteral("Pozn = [!NULL]"));
}

TEST_F(RowSettings, FilesKeepTheOrderAndAskForAnotherList)
{
    TDBGridRowSettingsArray twelve;
    // Twelve rules take the numbering past one digit. An order by text would put 10 and 11 before
    // 2, and the descriptions would show it.
    for (int i = 0; i < 12; ++i) {
        TDBGridRowSettingsRec r = rule(i, -1);
        r.description = QStringLiteral("R%1").arg(i);
        twelve.push_back(r);
    }
    rules->setRules(twelve);
    const QString file = dir.path() + QStringLiteral("/b.rowset");
    rules->saveToFile(file, QStringLiteral("TOsobaBrowser"));
    TDBGridRowSettingsManager loaded(nullptr, ds.get());
    int asked = 0;
    // Answers no to the first question and yes to the second. The refused load returns false and
    // leaves the manager without rules.
    loaded.setForeignListQuestion([&asked](const QString &) { return ++asked > 1; });
    EXPECT_FALSE(loaded.loadFromFile(file, QStringLiteral("TJinyBrowser")));
    EXPECT_EQ(loaded.getRuleCount(), 0);
    EXPECT_TRUE(loaded.loadFromFile(file, QStringLiteral("TJinyBrowser")));
    ASSERT_EQ(loaded.getRuleCount(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(loaded.rule(i).description, QStringLiteral("R%1").arg(i));
    const QStringList source = loaded.getRulesSourceText();
    EXPECT_EQ(source.at(1), QStringLiteral("   NewDBGridRowSet : array[0..11] of TDBGridRowSettingsRec ="));
    // The first rule has background 0, which is written by its name clBlack, while -1 stays a
    // number.
    EXPECT_EQ(source.at(3), QStringLiteral("      (description:'R0';  backgroundcolor:clBlack;  textcolor:-1; "
                                           "rowtype:rrtALL; conditiontype:rctNONE; fieldname:''; values:''; "
                                           "formulastr:''; ignorecolumns:false),"));
}

} // namespace
