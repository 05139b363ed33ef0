#pragma once
// Path and folder routines. Paths use "/" as the separator.

#include <QString>

// Empty stays empty; a path ending in "/" is returned unchanged; anything else
// gets "/" appended.
QString AddBackslash(const QString &path);

// The size in bytes of the file (or folder entry), -1 when nothing is found.
qint64 GetFileSizeByName(const QString &fileName);

// Deletes everything inside the folder, subfolders included, and with
// removeFolder also the folders themselves (never the root "/"). Symbolic links
// are deleted, not followed. The walk goes on after a failure; the result says
// whether the folder existed and everything asked for was deleted.
bool DeleteDirectory(const QString &folder, bool removeFolder);

// The first of pattern formatted with 0..99 (its "%d" replaced by the number)
// that does not exist in the folder, with the folder when withFolder; empty
// when all 100 exist.
QString GetFreeFileName(const QString &folder, const QString &pattern, bool withFolder);
