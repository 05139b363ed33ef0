// The persons loader on a real X server under a window manager: however its
// window closes, the window that opened it is active again, with its focus,
// and the clerk types on without a click.
#include "AppWindowsFixture.h"

#include "GMessags.h"
#include "PersonWindows.h"
#include "TNacteniOsobZTerminalu_Form.h"
#include "WindowTestApplication.h"
#include "X11Keys.h"

#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

namespace {

constexpr int kWait = 30000;

class LoaderFocusX11Test : public AppWindowsTest {};

void xdotool(const QStringList &arguments)
{
    ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0) << arguments.join(u' ').toStdString();
}

void clickOn(QWidget *widget)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

TEST_P(LoaderFocusX11Test, TheWindowThatOpenedTheLoaderIsActiveAgainAfterItCloses)
{
    ASSERT_EQ(QApplication::platformName(), QStringLiteral("xcb"));
    struct Case {
        const char *what;
        std::function<void(TNacteniOsobZTerminalu_Form *)> close;
    } cases[] = {
        {"Storno", [](TNacteniOsobZTerminalu_Form *form) { clickOn(form->B_Cancel); }},
        {"the window manager's close (Alt+F4)", [](TNacteniOsobZTerminalu_Form *) { typeKeys(QStringLiteral("alt+F4")); }},
        {"Načíst, the history loaded and the box of its outcome answered",
         [](TNacteniOsobZTerminalu_Form *form) {
             // The box shows as in the program, over whichever window is active then.
             kvorix::testkit::whenModal(
                 [](QWidget *box) {
                     ASSERT_TRUE(::waitFor([&] { return QApplication::activeWindow() == box; }, kWait));
                     typeKeys(QStringLiteral("Return"));
                 },
                 QStringLiteral("QMessageBox"));
             form->ME_OznaceniMedia->setText(QStringLiteral("1"));
             clickOn(form->B_Nacist);
         }},
    };
    setTerminalParams(QString()); // an empty history
    // One master terminal: the loader asks no question first.
    conn->execute(QStringLiteral("delete from Terminal where Kod = 'T2'"));
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Kvorix"));
    auto *edit = new QLineEdit(&main);
    main.setCentralWidget(edit);
    main.resize(640, 480);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }, kWait));
    edit->setFocus();

    // Message boxes are real windows here.
    const TMessageHandler captor = setMessageHandler({});
    const auto restoreCaptor = qScopeGuard([&] { setMessageHandler(captor); });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        bool closing = false;
        kvorix::testkit::whenModal(
            [&](QWidget *window) {
                auto *form = qobject_cast<TNacteniOsobZTerminalu_Form *>(window);
                ASSERT_NE(form, nullptr);
                ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == form; }, kWait));
                closing = true;
                c.close(form);
            },
            QStringLiteral("NacteniOsobZTerminalu_Form"));
        QTimer::singleShot(0, &main, [&] { showPersonLoader(&main); });
        ASSERT_TRUE(waitFor([&] { return closing && !QApplication::activeModalWidget(); }, kWait));
        EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &main; }, kWait))
            << "active: " << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString()
                                                           : std::string("none"));
        EXPECT_EQ(QApplication::focusWidget(), edit);
        // Keys go to the main window's control at once.
        edit->clear();
        typeKeys(QStringLiteral("x"));
        EXPECT_TRUE(waitFor([&] { return edit->text() == QStringLiteral("x"); }, kWait));
    }
}

INSTANTIATE_TEST_SUITE_P(Db, LoaderFocusX11Test, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
