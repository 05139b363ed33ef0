/*
 * Supplies the factories that open real windows for terminal tasks and registers them as the
 * default during static initialisation. terminalTaskWindows() fills the factories, and
 * installTerminalTaskWindows() hands them to TAgentStatusNotificator when the constant at the end
 * is initialised. The splash factory checks its thread at each call and may answer a headless
 * splash instead of a window.
 */
#include "TerminalTaskWindows.h"

#include "TProgressObject.h"
#include "TSplashWindow.h"
#include "TStringListViewerForm.h"

#include <QApplication>
#include <QThread>

namespace {

// False without an application, and also under a plain QCoreApplication, whose cast to
// QApplication gives null.
bool inWindowThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return qobject_cast<QApplication *>(app) && app->thread() == QThread::currentThread();
}

} // namespace

TAgentStatusNotificator::TWindows terminalTaskWindows()
{
    TAgentStatusNotificator::TWindows windows;
    windows.progress = [](const QString &caption, bool abortAvailable) -> std::unique_ptr<TAbstractProgress> {
        auto window = TProgressObject::CreateProgressBar(caption, abortAvailable, false, false);
        window->Show();
        return window;
    };
    windows.splash = [](const QString &text, bool running, bool abortAvailable) -> std::unique_ptr<TAbstractSplash> {
        if (!inWindowThread())
            return std::make_unique<THeadlessSplash>(text);
        auto window = std::make_unique<TSplashWindow>(nullptr, text, running, abortAvailable, false);
        window->show();
        return window;
    };
    windows.errorList = [](const QString &caption, const QStringList &lines) {
        ShowStringListViewer(caption, lines, true, false);
    };
    return windows;
}

// Installed before main() runs; nothing calls it, so the library's link option
// (kvorix_installs_windows) makes every program and library that links the
// windows link it too.
namespace {
bool installTerminalTaskWindows()
{
    TAgentStatusNotificator::setDefaultWindows(terminalTaskWindows());
    return true;
}
} // namespace

// The extern "C" gives this constant external linkage and an unmangled name, which a link option
// can refer to.
extern "C" const bool kvorixTerminalTaskWindowsInstalled = installTerminalTaskWindows();
