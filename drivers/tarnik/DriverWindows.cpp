#include "DriverWindows.h"

#include "DriverFolder.h"
#include "TTerminalInfo.h"

#include <QCoreApplication>
#include <QThread>

namespace kvorix::tarnik {

bool widgetsAvailable()
{
    // The application's class is asked by name: the driver links no library
    // of windows.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QApplication") && QThread::currentThread() == app->thread();
}

void requireWidgets()
{
    if (!widgetsAvailable())
        throw TTarnikTerminalAPIException(QStringLiteral("Okno nelze zobrazit: program běží bez grafického rozhraní!"));
}

DriverWindows::DriverWindows(const QString &pluginPath)
    : m_path(pluginPath.isEmpty() ? driver::driverFolder() + u'/' + QLatin1String(driverWindowsPluginName) : pluginPath)
{
}

DriverWindows::~DriverWindows() = default;

const DriverWindowsTable &DriverWindows::table() const
{
    if (!m_table) {
        if (!m_library)
            m_library = std::make_unique<TLazyLibrary>(m_path);
        m_table = m_library->function<DriverWindowsExport>(driverWindowsExport)();
    }
    return *m_table;
}

DriverSplash::DriverSplash(const DriverWindows &windows, const QString &text, bool show)
{
    if (!show || !widgetsAvailable())
        return;
    m_table = &windows.table();
    m_window = m_table->showSplash(text);
}

DriverSplash::~DriverSplash() { hide(); }

void DriverSplash::hide()
{
    if (m_window)
        m_table->closeSplash(m_window);
    m_window = nullptr;
}

} // namespace kvorix::tarnik
