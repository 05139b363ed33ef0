#include "DriverWindows.h"

#include "TSplashWindow.h"
#include "TTerminalInfo.h"

#include <QApplication>
#include <QThread>

namespace kvorix::tarnik {

bool widgetsAvailable()
{
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

void requireWidgets()
{
    if (!widgetsAvailable())
        throw TTarnikTerminalAPIException(QStringLiteral("Okno nelze zobrazit: program běží bez grafického rozhraní!"));
}

DriverSplash::DriverSplash(const QString &text, bool show)
{
    if (!show || !widgetsAvailable())
        return;
    m_window = std::make_unique<TSplashWindow>(nullptr, text);
    m_window->show();
    QCoreApplication::processEvents();
}

DriverSplash::~DriverSplash() { hide(); }

void DriverSplash::hide()
{
    if (m_window)
        m_window->hide();
    m_window.reset();
}

} // namespace kvorix::tarnik
