#pragma once
// Windows shown by the driver library inside its host, through its windows
// plug-in (DriverWindowsPlugin.h), which is opened at the first window shown.
// A host without a graphical application (or a call from another thread than
// the application's) gets no window and never opens the plug-in: the waiting
// indicators are simply left out, and the windows that need an answer refuse
// with an error instead of crashing.

#include "DriverWindowsPlugin.h"
#include "LazyLibrary.h"

#include <QString>
#include <memory>

namespace kvorix::tarnik {

// Whether this thread may show widgets.
bool widgetsAvailable();
// Fails with TTarnikTerminalAPIException when widgetsAvailable() is false.
void requireWidgets();

class DriverWindows {
public:
    // The plug-in at the path; Windows/Tarnik_Windows.so beside the driver
    // library when empty.
    explicit DriverWindows(const QString &pluginPath = QString());
    ~DriverWindows();
    DriverWindows(const DriverWindows &) = delete;
    DriverWindows &operator=(const DriverWindows &) = delete;

    // The plug-in's table, opened at the first call; raises when the plug-in
    // or its export is missing. Only where widgetsAvailable().
    const DriverWindowsTable &table() const;

private:
    QString m_path;
    mutable std::unique_ptr<TLazyLibrary> m_library;
    mutable const DriverWindowsTable *m_table = nullptr;
};

// A waiting indicator while the driver waits for a card or a finger: a small
// frame with the text, on top; shown only where widgets are available, hidden
// when the object goes.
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
