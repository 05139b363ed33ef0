#pragma once
// Installs the database selector and the connection dialog as the data
// module's dialogs: the selector opened at the start (/ML: without a name) or
// from the main window, and the editor of a server database's connection.
// On a connect the chosen database becomes the installation's database: a
// SQLite file as its path, a server database as its connection string.
// Also the main window's list of connected computers, where the
// administrator of the main window's host may end another connection.
void installDatabaseDialogs();
