#pragma once
// The file dialogs of the program never open the files they list. Telling a
// file's type or icon by its contents opens and closes it, and closing any
// handle of a file drops every POSIX lock the process holds on it: the locks
// by which SQLite tells other programs that this one has the database open.
// A dialog in the database's folder would so let another program check-point
// and remove the journal this one still writes to.
//
// Installed once in the running application: the dialogs are Qt's own (a
// desktop's dialog may run inside the process too, beyond our reach), and
// each one tells types and icons by file names alone.

class QApplication;

void keepFileDialogsOffFileContents(QApplication &application);
