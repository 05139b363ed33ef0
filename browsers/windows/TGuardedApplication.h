#pragma once
// The program's application object: no exception ends the program by leaving
// a handler of the event loop (a slot, a timer, a paint). Each window catches
// the failures of its own work where it schedules it (runGuarded); one that is
// missed there is caught here, as the event is delivered, and shown as an
// error message; the program goes on with the next event.

#include <QApplication>

class TGuardedApplication : public QApplication {
public:
    TGuardedApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Shows the exception being handled (call it inside a catch block) as
    // runGuarded shows one; a silent abort shows nothing. A failure while one
    // is being shown is written to the log only, so that a window failing in
    // its every paint does not stack up message boxes.
    static void showMissedException();
};
