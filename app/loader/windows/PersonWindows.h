#pragma once
// The persons, raw attendance and persons-loader windows as the main window
// reaches them.

class QWidget;

// Registers the lists "TCSB_Osoba" and "TCSB_PuvDochazka" by class name
// (once, at start-up).
void registerPersonAndAttendanceLists();
// Shows the persons loader modally on the terminal chosen as the terminal
// tasks choose it (asked first where there are several master terminals, a
// Storno of the question opens nothing); answers the dialog's result.
int showPersonLoader(QWidget *owner);
