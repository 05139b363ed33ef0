#pragma once
// Publishes the program's routines to every script: the binding modules are
// registered once into the global script unit, in their fixed order, and the
// engine's ShowMessage, MessageDlg and InputQuery are given the program's
// dialogs. Safe to call again (only the first call registers).

void registerScriptBindings();
