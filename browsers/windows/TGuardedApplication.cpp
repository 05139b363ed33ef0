/*
 * Events are delivered through notify(), which passes whatever a handler throws to
 * showMissedException() and answers false for that event.
 */
#include "TGuardedApplication.h"

#include "GMessags.h"
#include "TAbstractAppWindow.h"

#include <QtGlobal>
#include <exception>

TGuardedApplication::TGuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showMissedException();
        return false;
    }
}

void TGuardedApplication::showMissedException()
{
    static bool showing = false;
    const std::exception_ptr missed = std::current_exception();
    // A message box runs an event loop of its own, so another failure can arrive through notify()
    // before the first box is closed.
    if (showing) {
        try {
            std::rethrow_exception(missed);
        } catch (const TGException &e) {
            qWarning("%s", qUtf8Printable(e.message()));
        } catch (const std::exception &e) {
            qWarning("%s", e.what());
        } catch (...) {
            qWarning("an unknown exception reached the event loop");
        }
        return;
    }
    showing = true;
    // Clears the flag on every way out, also when showing the message throws; otherwise later
    // failures would only reach the log.
    struct Reset {
        ~Reset() { showing = false; }
    } reset;
    try {
        runGuarded([&] { std::rethrow_exception(missed); });
    } catch (...) {
        // Neither a system's failure nor a standard one: told in general words.
        ErrorMsg(QStringLiteral("Neočekávaná chyba programu."));
    }
}
