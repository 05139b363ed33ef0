// A list's grid on a real X server under a window manager, driven by keys:
// Ctrl+Home and Ctrl+End take the highlight with the record they reach, so
// that the highlight, the record and the actions on the selected records
// agree; with Shift they extend the highlight to the record.

#include "BrowserFixture.h"

#include "TDBGrid.h"
#include "XInput.h"

namespace {

using namespace kvorix::testkit;

class GridKeys : public BrowserTest {};

QList<int> highlighted(TDBGrid *grid)
{
    QList<int> rows;
    for (const QModelIndex &i : grid->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST_P(GridKeys, CtrlHomeAndCtrlEndTakeTheHighlightWithTheRecord)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    std::unique_ptr<TOsobaBrowser> list(openBrowser<TOsobaBrowser>());
    list->resize(700, 400);
    list->show();
    TDBGrid *grid = list->grid();
    TDataSet *ds = list->GetDataSet();
    ASSERT_TRUE(waitUntil([&] { return grid->model() && grid->model()->rowCount() == 5; }));
    ASSERT_TRUE(click(grid->viewport(), grid->visualRect(grid->model()->index(1, 1)).center()));
    ASSERT_TRUE(waitUntil([&] { return hasKeyboard(grid) && ds->currentRow() == 1; }));
    ASSERT_EQ(highlighted(grid), QList<int>{1});

    struct Step {
        const char *keys;
        int record;
        QList<int> highlight;
    } steps[] = {
        {"ctrl+End", 4, {4}},
        {"ctrl+Home", 0, {0}},
        {"Down", 1, {1}},
        {"ctrl+shift+End", 4, {1, 2, 3, 4}},
        {"ctrl+Home", 0, {0}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.keys);
        ASSERT_TRUE(keys(QString::fromLatin1(step.keys)));
        EXPECT_TRUE(waitUntil([&] { return ds->currentRow() == step.record && highlighted(grid) == step.highlight; }))
            << "record " << ds->currentRow() << ", highlight of " << highlighted(grid).size() << " rows";
        // What the list's actions take as the selected records.
        EXPECT_EQ(grid->selectedRows(), step.highlight);
        EXPECT_EQ(grid->currentIndex().row(), step.record);
    }
}

INSTANTIATE_TEST_SUITE_P(Db, GridKeys, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
