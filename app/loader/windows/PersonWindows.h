#pragma once
// The persons, raw attendance and persons-loader windows as the main window
// reaches them.

class QWidget;

// Registers the lists "TCSB_Osoba" and "TCSB_PuvDochazka" by class name
// (once, at start-up).
void registerPersonAndAttendanceLists();
// Shows the persons loader modally; answers the dialog's result.
int showPersonLoader(QWidget *owner);
