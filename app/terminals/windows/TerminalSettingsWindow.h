#pragma once
// The main window's "Nastavení terminálu": the terminals a user sets up (purpose
// 1, 2 or 6) with their status, shown in the terminal form on the one with the
// lowest code. Without any such terminal the user is told so; in maintenance
// he may create the first one instead.

#include <QStringList>

class QWidget;
class TGConfigurationContainer;

// The statement of the terminals the form edits, as the form's list.
QStringList terminalSettingsQuery();

// Shows the form modally; answers the dialog's result (0 when nothing was shown).
int showTerminalSettings(QWidget *owner, TGConfigurationContainer *settings);
