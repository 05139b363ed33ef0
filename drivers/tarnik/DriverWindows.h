#pragma once
// Windows shown by the driver library inside its host. A host without a
// graphical application (or a call from another thread than the application's)
// gets no window: the waiting indicators are simply left out, and the windows
// that need an answer refuse with an error instead of crashing.

#include <QString>
#include <memory>

class QWidget;

namespace kvorix::tarnik {

// Whether this thread may show widgets.
bool widgetsAvailable();
// Fails with TTarnikTerminalAPIException when widgetsAvailable() is false.
void requireWidgets();

// A waiting indicator while the driver waits for a card or a finger: a small
// frame with the text, on top; shown only where widgets are available, hidden
// when the object goes. (The driver keeps its own: it links no window library
// of the program.)
class DriverSplash {
public:
    explicit DriverSplash(const QString &text, bool show = true);
    ~DriverSplash();
    DriverSplash(const DriverSplash &) = delete;
    DriverSplash &operator=(const DriverSplash &) = delete;
    void hide();

private:
    std::unique_ptr<QWidget> m_window;
};

} // namespace kvorix::tarnik
