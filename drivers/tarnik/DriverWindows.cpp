#include "DriverWindows.h"

#include "DriverFolder.h"
#include "TTerminalInfo.h"

#include <QCoreApplication>

namespace kvorix::tarnik {

bool widgetsAvailable()
{
    // The application's class is asked by name: the driver links no library
    // of windows.
    const QCoreApplication *app = QCoreApplication::instance();
    return app && app->inherits("QApplication");
}

DriverWindows::DriverWindows(const QString &pluginPath)
    : m_path(pluginPath.isEmpty() ? driver::driverFolder() + u'/' + QLatin1String(driverWindowsPluginName) : pluginPath)
{
}

DriverWindows::~DriverWindows() = default;

const DriverWindowsTable *DriverWindows::tableIfPresent() const
{
    if (!m_table) {
        // Tried once per terminal object: a plug-in missing now stays missing for it.
        if (!m_library) {
            // Kept for the process: a window it shows may still be closing
            // when the driver is unloaded.
            m_library = std::make_unique<driver::DriverSideLibrary>(m_path, driver::DriverSideLibrary::TLifetime::Process);
        }
        if (auto open = m_library->function<DriverWindowsExport *>(driverWindowsExport))
            m_table = open();
    }
    return m_table;
}

const DriverWindowsTable &DriverWindows::required() const
{
    if (!widgetsAvailable())
        throw TTarnikTerminalAPIException(QStringLiteral("Okno nelze zobrazit: program běží bez grafického rozhraní!"));
    if (const DriverWindowsTable *table = tableIfPresent())
        return *table;
    throw TTarnikTerminalAPIException(QStringLiteral("Okno nelze zobrazit!\r") + failure());
}

QString DriverWindows::failure() const { return m_library ? m_library->failure() : QString(); }

DriverSplash::DriverSplash(const DriverWindows &windows, const QString &text, bool show)
{
    if (!show || !widgetsAvailable())
        return;
    m_table = windows.tableIfPresent();
    if (m_table)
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
