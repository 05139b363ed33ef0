// The question which terminal a task of the Terminál menu works on, on a real
// X server under a window manager: the list has the keyboard at once, Return
// takes the highlighted row (the first terminal unless moved), the last row
// is all of them, and Escape is Storno.
#include "TTerminalChoiceDialog.h"
#include "WindowTestApplication.h"
#include "WindowTitle.h"
#include "X11Keys.h"

#include <QListWidget>

namespace {

constexpr int kWait = 30000;

TEST(TerminalChoiceX11, TheKeysChooseATerminalAllOfThemOrNone)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    const QList<TTaskTerminal> terminals = {{QStringLiteral("A0"), QString()},
                                            {QStringLiteral("B1"), QStringLiteral("Vrátnice")}};
    const struct {
        const char *keys;
        QStringList codes;
    } cases[] = {
        {"Return", {QStringLiteral("A0")}},
        {"Down Return", {QStringLiteral("B1")}},
        {"Down Down Return", {QStringLiteral("A0"), QStringLiteral("B1")}},
        {"Down Escape", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        QStringList rows;
        kvorix::testkit::whenModal(
            [&](QWidget *window) {
                auto *dialog = qobject_cast<TTerminalChoiceDialog *>(window);
                ASSERT_NE(dialog, nullptr);
                ASSERT_TRUE(waitFor([&] { return dialog->list()->hasFocus() && dialog->isActiveWindow(); }, kWait))
                    << "the list does not have the keyboard";
                for (int i = 0; i < dialog->list()->count(); ++i)
                    rows << dialog->list()->item(i)->text();
                runXdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")}
                           + QString::fromLatin1(c.keys).split(u' '));
            },
            QStringLiteral("TTerminalChoiceDialog"));
        EXPECT_EQ(TTerminalChoiceDialog::choose(QStringLiteral("Načtení historie z terminálu"), terminals, 10160, nullptr),
                  c.codes);
        EXPECT_EQ(rows, (QStringList{QStringLiteral("A0"), QStringLiteral("B1 (Vrátnice)"),
                                     QStringLiteral("Všechny terminály (jeden po druhém)")}));
    }

    // A task's long name shows whole in the title bar beside the manager's buttons.
    TTerminalChoiceDialog dialog(QStringLiteral("Generování nastavení terminálu"), terminals, 10160, nullptr);
    dialog.show();
    ASSERT_TRUE(waitFor([&] { return dialog.isVisible(); }, kWait));
    EXPECT_GE(dialog.width(), titleFittingWidth(&dialog));
}

} // namespace
