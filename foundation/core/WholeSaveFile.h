#pragma once
// Committing a save file only when all that was written reached the disk.
// QSaveFile's commit takes a buffer that a full disk let through only in part
// as written and renames the cut file over the old one; the buffer is
// flushed first here, and a failed flush drops the new file.

#include <QString>

class QSaveFile;

// Commits the file; answers why it could not, in the system's words (empty
// when it is committed). The old file stays as it was when it could not.
QString commitWhole(QSaveFile &file);
