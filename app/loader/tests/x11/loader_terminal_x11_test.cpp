// The persons loader on a real X server under a window manager works on the
// terminal chosen as the terminal tasks choose it: with several master
// terminals the question comes first (one terminal only, no row for all of
// them), the window names the terminal chosen, Escape closes the window, and
// Escape on the question opens no window at all.
#include "AppWindowsFixture.h"

#include "GMessags.h"
#include "PersonWindows.h"
#include "TNacteniOsobZTerminalu_Form.h"
#include "TTerminalChoiceDialog.h"
#include "WindowTestApplication.h"
#include "X11Keys.h"

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>

namespace {

constexpr int kChoiceWait = 30000;

class LoaderTerminalX11Test : public AppWindowsTest {};

TEST_P(LoaderTerminalX11Test, TheTerminalIsChosenAsTheTasksChooseItNamedAndEscapeCloses)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Kvorix"));
    main.resize(640, 480);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }, kChoiceWait));

    const struct {
        const char *keys; // on the question
        QString named;    // the loader's terminal; none: no loader
    } cases[] = {
        {"Down Return", QStringLiteral("Terminál: T2 (Terminál T2)")},
        {"Return", QStringLiteral("Terminál: T1 (Terminál T1)")},
        {"Escape", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        QStringList offered;
        QString named;
        bool loaderShown = false;
        kvorix::testkit::whenModal(
            [&](QWidget *window) {
                auto *question = qobject_cast<TTerminalChoiceDialog *>(window);
                ASSERT_NE(question, nullptr);
                ASSERT_TRUE(waitFor([&] { return question->list()->hasFocus() && question->isActiveWindow(); }, kChoiceWait));
                for (int i = 0; i < question->list()->count(); ++i)
                    offered << question->list()->item(i)->text();
                runXdotool(QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("80")}
                           + QString::fromLatin1(c.keys).split(u' '));
            },
            QStringLiteral("TTerminalChoiceDialog"));
        if (!c.named.isEmpty())
            kvorix::testkit::whenModal(
                [&](QWidget *window) {
                    auto *form = qobject_cast<TNacteniOsobZTerminalu_Form *>(window);
                    ASSERT_NE(form, nullptr);
                    loaderShown = true;
                    named = form->L_Terminal->text();
                    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == form; }, kChoiceWait));
                    typeKeys(QStringLiteral("Escape"));
                    if (!waitFor([&] { return !form->isVisible(); }, kChoiceWait)) {
                        ADD_FAILURE() << "Escape left the window open";
                        form->A_CancelExecute();
                    }
                },
                QStringLiteral("NacteniOsobZTerminalu_Form"));
        EXPECT_EQ(showPersonLoader(&main), QDialog::Rejected);
        EXPECT_EQ(offered, (QStringList{QStringLiteral("T1 (Terminál T1)"), QStringLiteral("T2 (Terminál T2)")}));
        EXPECT_EQ(loaderShown, !c.named.isEmpty());
        EXPECT_EQ(named, c.named);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_EQ(count(QStringLiteral("Osoba")), 0);
}

INSTANTIATE_TEST_SUITE_P(Db, LoaderTerminalX11Test, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
