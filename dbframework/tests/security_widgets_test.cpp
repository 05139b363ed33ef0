// Menus, grids and data-bound controls adjusted to the rights of the user.
#include "DBSecurityWidgets.h"
#include "SecurityFixture.h"
#include "TDataSet.h"
#include "TDataSetModel.h"
#include "TFieldBinder.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Adds one helper to the security fixture. The tests below change the rights between calls on the
// same widgets, so each set of rights has to replace the previous one completely.
class SecurityWidgetsTest : public SecurityTest {
protected:
    // Each path is cut at its last bar: "Zamestnanec|Jmeno|__READ__" becomes the context
    // "Zamestnanec|Jmeno" with the boolean "__READ__" in it. A path with two parts thus sets a
    // right of the table, one with three a right of a column. Rights from an earlier call are
    // cleared first, and the admin flag is dropped because an administrator is not held by them.
    void grantTable(std::initializer_list<std::pair<const char *, bool>> booleans)
    {
        security->setAdmin(false);
        security->dbRights().currentClear();
        for (const auto &[path, value] : booleans) {
            const QString p = QString::fromUtf8(path);
            const qsizetype last = p.lastIndexOf(QLatin1Char('|'));
            security->dbRights().setContext(p.left(last), true)->currentSetBoolean(p.mid(last + 1), value, true);
        }
        // setContext moves the current position, so it is put back to the root; the next call's
        // currentClear then starts from there and not from the last column.
        security->dbRights().setContext(QString(), false);
    }
};

// The same name serves as text and as object name, and it equals the name under which the test
// stores the right.
QAction *item(QMenu *menu, const char *name)
{
    QAction *action = menu->addAction(QString::fromUtf8(name));
    action->setObjectName(QString::fromUtf8(name));
    return action;
}

TEST_P(SecurityWidgetsTest, MenusShowWhatIsGrantedWithoutStraySeparators)
{
    setVariable(QStringLiteral("SecurityType"), QStringLiteral("2"));
    security->loadSecuritySettingsFromDatabase();
    security->setAdmin(false);
    security->menuRights().currentSetBoolean(QStringLiteral("A_Granted"), true, true);
    security->menuRights().currentSetBoolean(QStringLiteral("A_Denied"), false, true);

    QMenuBar bar;
    QMenu *file = bar.addMenu(QStringLiteral("Soubor"));
    // The menu reads separator, granted, separator, separator, denied, separator. With the denied
    // item gone a single item is left, so no separator has anything to divide.
    QAction *leading = file->addSeparator();
    QAction *granted = item(file, "A_Granted");
    QAction *middle = file->addSeparator();
    QAction *doubled = file->addSeparator();
    QAction *denied = item(file, "A_Denied");
    QAction *trailing = file->addSeparator();
    QMenu *other = bar.addMenu(QStringLiteral("Jiné"));
    // No right is stored under this name or under A_Other. Both count as denied, which empties the
    // nested menu and then the menu around it.
    item(other, "A_Unknown");
    QMenu *nested = other->addMenu(QStringLiteral("Vnořené"));
    item(nested, "A_Other");

    EXPECT_TRUE(getRightMenuItem(*security, &bar));
    EXPECT_TRUE(file->menuAction()->isVisible());
    EXPECT_TRUE(granted->isVisible());
    EXPECT_FALSE(denied->isVisible());
    for (QAction *separator : {leading, middle, doubled, trailing})
        EXPECT_FALSE(separator->isVisible());
    EXPECT_FALSE(other->menuAction()->isVisible());
    EXPECT_FALSE(nested->menuAction()->isVisible());
    EXPECT_TRUE(security->getRightMenu(granted));
    EXPECT_FALSE(security->getRightMenu(denied));

    // An administrator sees everything.
    security->setAdmin(true);
    // The second pass over the same bar must also show again what the first one hid. Two items are
    // now visible: the middle separator stands between them, and the one right after it is
    // redundant.
    getRightMenuItem(*security, &bar);
    EXPECT_TRUE(denied->isVisible());
    EXPECT_TRUE(other->menuAction()->isVisible());
    EXPECT_TRUE(middle->isVisible());
    EXPECT_FALSE(doubled->isVisible());
}

TEST_P(SecurityWidgetsTest, GridsLoseColumnsWithoutRightsAndTheirEditing)
{
    TDataSet query(conn.get());
    query.setSQL(QStringLiteral("select Kod, Jmeno, Plat from Zamestnanec"));
    query.open();
    TDataSetModel model(&query);
    QWidget form;
    auto *grid = new QTableView(&form);
    grid->setModel(&model);
    ASSERT_EQ(model.columnCount(), 3);

    // Kod may be read, Jmeno read and edited, and Plat has no right of its own. The table's rights
    // do not pass down to a column that lacks them.
    grantTable({{"Zamestnanec|__READ__", true},
                {"Zamestnanec|__EDIT__", true},
                {"Zamestnanec|Kod|__READ__", true},
                {"Zamestnanec|Jmeno|__READ__", true},
                {"Zamestnanec|Jmeno|__EDIT__", true}});
    bool editable = false;
    EXPECT_TRUE(adjustControlAccordingToDBRights(*security, &form, editable));
    EXPECT_EQ(model.columnCount(), 2) << "the salary column is taken out";
    EXPECT_EQ(model.fieldOfColumn(1)->fieldName(), QStringLiteral("Jmeno"));
    // The missing edit right is enforced on the field of the data set, not just in the view.
    EXPECT_TRUE(query.fieldByName(QStringLiteral("Kod")).readOnly());
    EXPECT_NE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    // The form is never shown, so isVisible would be false in any case; isVisibleTo tells whether
    // the grid itself was hidden.
    EXPECT_TRUE(grid->isVisibleTo(&form));

    // Jmeno can still be read, so the grid stays, but without an edit right its triggers are
    // switched off.
    grantTable({{"Zamestnanec|__READ__", true}, {"Zamestnanec|Jmeno|__READ__", true}});
    EXPECT_TRUE(adjustDBGridAccordingToDBRights(*security, grid));
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers) << "no column may be edited";

    grantTable({{"Zamestnanec|__READ__", true}});
    EXPECT_FALSE(adjustDBGridAccordingToDBRights(*security, grid)) << "no column may be read";
    EXPECT_FALSE(grid->isVisibleTo(&form));

    // A grid without a model has no columns to judge and is answered with an exception.
    QTableView bare;
    EXPECT_THROW(adjustDBGridAccordingToDBRights(*security, &bare), TSecurityException);
}

TEST_P(SecurityWidgetsTest, BoundControlsAndTheirLabelsFollowTheColumnRights)
{
    TDataSet query(conn.get());
    query.setSQL(QStringLiteral("select Kod, Jmeno, Plat from Zamestnanec"));
    query.open();
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *name = new QLineEdit(&form);
    auto *salary = new QLineEdit(&form);
    auto *nameLabel = new QLabel(QStringLiteral("<a href=\"#\">Jméno</a>"), &form);
    // The label is not bound to a field; the buddy is its link to the column whose rights it
    // follows.
    nameLabel->setBuddy(name);
    nameLabel->setCursor(Qt::PointingHandCursor);
    for (QWidget *w : {static_cast<QWidget *>(nameLabel), static_cast<QWidget *>(name), static_cast<QWidget *>(salary)})
        layout->addWidget(w);
    TFieldBinder binder(&query);
    binder.bind(name, QStringLiteral("Jmeno"));
    binder.bind(salary, QStringLiteral("Plat"));

    // Plat lacks the read right, so its edit is hidden. Jmeno lacks only the column's edit right,
    // so it stays visible but read-only, although the table may be edited.
    grantTable({{"Zamestnanec|__READ__", true}, {"Zamestnanec|__EDIT__", true}, {"Zamestnanec|Jmeno|__READ__", true}});
    bool editable = true;
    adjustControlAccordingToDBRights(*security, &form, editable);
    EXPECT_FALSE(salary->isVisibleTo(&form));
    EXPECT_TRUE(name->isVisibleTo(&form));
    EXPECT_TRUE(name->isReadOnly());
    EXPECT_TRUE(nameLabel->isVisibleTo(&form));
    EXPECT_EQ(nameLabel->cursor().shape(), Qt::ArrowCursor);

    // Starts as true, so the false read afterwards must have been set by the call on the label
    // alone.
    bool labelEditable = true;
    adjustControlAccordingToDBRights(*security, nameLabel, labelEditable);
    EXPECT_FALSE(labelEditable);
}

INSTANTIATE_TEST_SUITE_P(Backends, SecurityWidgetsTest, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
