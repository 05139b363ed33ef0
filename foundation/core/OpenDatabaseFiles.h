#pragma once
// The database files this process has open through SQLite, and the refusal
// to open them (or their journals) any other way. Closing any handle of a
// file drops every POSIX lock the process holds on it: the locks by which
// SQLite tells other programs that this one works with the database. A file
// read or written as a plain file (an import, an attachment, a script's file)
// would let another program check-point and remove the journal this one
// still writes to.

#include <QString>

namespace OpenDatabaseFiles {

// Counted: a file stays listed until each opening is closed again.
void opened(const QString &file);
void closed(const QString &file);
// Whether the path names an open database file or its -wal, -shm or -journal.
bool isOpen(const QString &path);
// Raises TGException for such a path.
void refuse(const QString &path);
// Whether the disk of an open database file has (next to) no room left for
// this user: SQLite may call a write it could not make a disk I/O error.
bool anyOnAFullDisk();

} // namespace OpenDatabaseFiles
