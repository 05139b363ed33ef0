// An administrator started with /maintenance goes through the managers and
// lists of the program by keys: the report manager opens its help page on F1
// and closes on Escape, so does the script manager; the event log opens whole
// inside the main window with its filter bar in sight; a short message shows
// its whole title.

#include "ClerkAtTheKeyboard.h"

#include "GMessags.h"
#include "TMainWindow_SK.h"
#include "TReportManagerDialogForm.h"
#include "TTScriptManagerForm.h"
#include "WindowTitle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>

namespace {

using namespace kvorix::testkit;

class WindowsWhole : public ClerkJourney {
protected:
    QStringList arguments() const override { return {QStringLiteral("/maintenance")}; }

    QMenu *menu(const QString &name) const { return window->findChild<QMenu *>(name); }
};

// Whether the inner rectangle lies whole within the outer one (both in global coordinates).
bool whole(const QWidget *inner, const QWidget *outer)
{
    const QRect in(inner->mapToGlobal(QPoint(0, 0)), inner->size());
    const QRect out(outer->mapToGlobal(QPoint(0, 0)), outer->size());
    return out.contains(in);
}

TEST_P(WindowsWhole, ManagersAnswerF1AndEscapeAndListsOpenWhole)
{
    // The report manager: F1 opens its page, Escape closes it.
    QDir(programFolder()).mkpath(QStringLiteral("help"));
    QFile page(programFolder() + QStringLiteral("/help/10270.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><body>Manažer sestav</body></html>");
    page.close();
    QMenu *outputs = menu(QStringLiteral("Vystupy"));
    ASSERT_TRUE(outputs);
    ASSERT_TRUE(throughModal(
        QStringLiteral("TReportManagerDialogForm"),
        [&] {
            ASSERT_TRUE(goToMenuItem(QStringLiteral("alt+v"), {outputs}, QStringLiteral("MI_ReportManager")));
            keys(QStringLiteral("Return"));
        },
        [&](QWidget *w) {
            auto *form = qobject_cast<TReportManagerDialogForm *>(w);
            ASSERT_TRUE(waitUntil([form] { return form->isActiveWindow(); }));
            EXPECT_TRUE(form->screen()->availableGeometry().contains(form->frameGeometry())) << "the manager is cut";
            keys(QStringLiteral("F1"));
            EXPECT_TRUE(waitUntil([this] { return !desktop.opened.isEmpty(); }, 5000))
                << "F1 opened nothing: " << takeMessages().join(u'\n').toStdString();
            ASSERT_TRUE(waitUntil([form] { return form->isActiveWindow(); }));
            keys(QStringLiteral("Escape"));
            EXPECT_TRUE(waitUntil([form] { return !form->isVisible(); }, 5000)) << "Escape did not close the manager";
        }));
    ASSERT_EQ(desktop.opened.size(), 1);
    EXPECT_TRUE(desktop.opened.front().toLocalFile().endsWith(QStringLiteral("/help/10270.html")));

    // The script manager closes on Escape.
    ASSERT_TRUE(openScriptManager());
    keys(QStringLiteral("Escape"));
    EXPECT_TRUE(waitUntil([&] {
        for (QWidget *w : QApplication::allWidgets())
            if (auto *m = qobject_cast<TTScriptManagerForm *>(w); m && m->isVisible())
                return false;
        return true;
    }, 5000)) << "Escape did not close the script manager";

    // The event log opens whole within the main window's area, its filter bar in sight: also after it
    // was left large and far down in a larger main window, which is now as small as at the first start.
    QMdiArea *area = window->findChild<QMdiArea *>();
    ASSERT_TRUE(area);
    const auto openLog = [&]() -> QMdiSubWindow * {
        QMdiSubWindow *log = nullptr;
        EXPECT_TRUE(waitUntil([this] { return window->isActiveWindow(); }));
        EXPECT_TRUE(command(QStringLiteral("A_ProhlizeniLogSouboru")));
        EXPECT_TRUE(waitUntil([&] {
            log = area->activeSubWindow();
            return log && log->isVisible() && log->widget()->findChild<QWidget *>(QStringLiteral("FilterPanel"));
        })) << takeMessages().join(u'\n').toStdString();
        return log;
    };
    QMdiSubWindow *log = openLog();
    ASSERT_TRUE(log);
    log->setGeometry(260, 180, 820, 560);
    log->close();
    ASSERT_TRUE(waitUntil([area] { return area->subWindowList().isEmpty(); }));
    window->resize(800, 600);
    ASSERT_TRUE(waitUntil([this] { return window->width() == 800; }));
    log = openLog();
    ASSERT_TRUE(log);
    QWidget *filters = log->widget()->findChild<QWidget *>(QStringLiteral("FilterPanel"));
    EXPECT_TRUE(whole(log, area->viewport())) << "the event log does not fit the main window";
    EXPECT_TRUE(filters->isVisible());
    EXPECT_TRUE(whole(filters, log)) << "the filter bar is cut off";
    for (QWidget *button : filters->findChildren<QWidget *>(QRegularExpression(QStringLiteral("^SB_"))))
        EXPECT_TRUE(whole(button, area->viewport())) << button->objectName().toStdString() << " is out of sight";

    // A message with a short text is as wide as its title needs.
    bool wideEnough = false;
    ASSERT_TRUE(throughModal(QStringLiteral("QMessageBox"), [] { QTimer::singleShot(0, [] { InfoMsg(QStringLiteral("OK")); }); },
                             [&](QWidget *box) {
                                 ASSERT_TRUE(waitUntil([box] { return box->isActiveWindow(); }));
                                 wideEnough = box->width() >= titleFittingWidth(box);
                                 keys(QStringLiteral("Return"));
                                 waitUntil([box] { return !box->isVisible(); });
                             }));
    EXPECT_TRUE(wideEnough) << "the title of the message is cut";
}

INSTANTIATE_TEST_SUITE_P(Db, WindowsWhole, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
