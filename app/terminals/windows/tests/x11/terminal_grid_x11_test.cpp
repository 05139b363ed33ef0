// The terminal form's grid of permitted operations on a real X server under a
// window manager: after a code typed into one row, a double click into another
// row's code opens its editor at once, as in every other grid.
#include "TerminalFormFixture.h"

#include "TDBGrid.h"
#include "X11Keys.h"

#include <QLineEdit>

namespace {

class TerminalGridX11Test : public TerminalFormTest {};

void xdotool(const QStringList &arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(u' ').toStdString();
}

// Double-clicks the middle of a cell as the user does.
void doubleClick(TDBGrid *grid, int row, int column)
{
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    const QPoint at = grid->viewport()->mapToGlobal(cell.center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"), QStringLiteral("--delay"),
             QStringLiteral("80"), QStringLiteral("1")});
}

// The editor open in the grid's cell, if any.
QLineEdit *editorAt(TDBGrid *grid, int row, int column)
{
    return qobject_cast<QLineEdit *>(grid->indexWidget(grid->model()->index(row, column)));
}

TEST_P(TerminalGridX11Test, ADoubleClickIntoAnotherRowsCodeEditsItAfterACodeWasTyped)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    constexpr int kWait = 30000;
    addTerminal(QStringLiteral("T1"));
    for (const auto &[operation, order] : {std::pair{"01", 1}, {"02", 2}, {"03", 3}})
        conn->execute(QStringLiteral("insert into PovolenaOperaceTerminalu (Terminal, Operace, PoradoveCislo) "
                                     "values ('T1', :o, :p)"),
                      {QLatin1String(operation), order});
    TForm_Terminal *f = openForm();
    f->showPage(TForm_Terminal::pgOperace);
    f->activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == f; }, kWait));
    TDBGrid *grid = f->DBGridPlatneOperace;
    int code = -1;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->columnAt(c)->fieldName == QLatin1String("KodOperaceVTerminalu"))
            code = c;
    ASSERT_GE(code, 0);
    ASSERT_TRUE(waitFor([&] { return grid->isVisible() && grid->model()->rowCount() == 3; }, kWait));

    // A code typed into the first row, and each next row's code edited by a double click.
    doubleClick(grid, 0, code);
    ASSERT_TRUE(waitFor([&] { return editorAt(grid, 0, code) && editorAt(grid, 0, code)->hasFocus(); }, kWait))
        << "the first double click opens no editor";
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QStringLiteral("1"), QStringLiteral("1")});
    for (int row = 1; row < 3; ++row) {
        SCOPED_TRACE(row);
        doubleClick(grid, row, code);
        EXPECT_TRUE(waitFor([&] { return editorAt(grid, row, code) && editorAt(grid, row, code)->hasFocus(); }, kWait))
            << "the double click into row " << row << " after typing opened no editor";
        xdotool({QStringLiteral("key"), QStringLiteral("ctrl+a"), QString::number(row + 1), QString::number(row + 1)});
    }
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    EXPECT_TRUE(waitFor([&] { return !editorAt(grid, 2, code); }, kWait));
    if (f->Q_PovoleneOperace()->isEditing())
        f->Q_PovoleneOperace()->post();
    EXPECT_EQ(column(QStringLiteral("select KodOperaceVTerminalu from PovolenaOperaceTerminalu where Terminal = 'T1' "
                                    "order by PoradoveCislo")),
              (QStringList{"11", "22", "33"}));
}

INSTANTIATE_TEST_SUITE_P(Db, TerminalGridX11Test, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
