#pragma once
// Windows shown by the driver library inside its host, through its windows
// plug-in (DriverWindowsPlugin.h), which is opened at the first window shown.
// The plug-in shows them in the host's window thread whichever thread calls
// (a host makes its calls to the terminal in a thread of their own while its
// windows keep answering). A host without a graphical application gets no
// window and never opens the plug-in: the waiting indicators are simply left
// out, and the windows that need an answer refuse with an error instead of
// crashing. Without the plug-in the same holds: a waiting indicator is left
// out, a window that must ask fails with the loader's text.

#include "DriverSideLibrary.h"
#include "DriverWindowsPlugin.h"

#include <QString>
#include <memory>

namespace kvorix::tarnik {

// Whether the host has a graphical application to show windows in.
bool widgetsAvailable();

class DriverWindows {
public:
    // The plug-in at the path; Windows/Tarnik_Windows.so beside the driver
    // library when empty.
    explicit DriverWindows(const QString &pluginPath = QString());
    ~DriverWindows();
    DriverWindows(const DriverWindows &) = delete;
    DriverWindows &operator=(const DriverWindows &) = delete;

    // The plug-in's table, opened at the first call; null when the plug-in or
    // its export is missing (failure() says why). Only where widgetsAvailable().
    const DriverWindowsTable *tableIfPresent() const;
    // The same for a window that must ask the user: fails with
    // TTarnikTerminalAPIException in a host without a graphical application,
    // or with the loader's text when the plug-in is missing.
    const DriverWindowsTable &required() const;
    QString failure() const;

private:
    QString m_path;
    mutable std::unique_ptr<driver::DriverSideLibrary> m_library;
    mutable const DriverWindowsTable *m_table = nullptr;
};

// A waiting indicator while the driver waits for a card or a finger: a small
// frame with the text, on top; shown only where widgets and the plug-in are
// available, hidden when the object goes.
class DriverSplash {
public:
    DriverSplash(const DriverWindows &windows, const QString &text, bool show = true);
    ~DriverSplash();
    DriverSplash(const DriverSplash &) = delete;
    DriverSplash &operator=(const DriverSplash &) = delete;
    void hide();

private:
    const DriverWindowsTable *m_table = nullptr;
    void *m_window = nullptr;
};

} // namespace kvorix::tarnik
