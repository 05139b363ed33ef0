#pragma once
// Opening a file that the program appends records to (a terminal's history
// text, a driver's log of punches): made with mode 0600 when missing, so that
// the punches in it are the user's alone, never through a symbolic link, which
// could send them into another file, and kept from child processes. A file
// already there keeps its mode.

#include <QByteArrayView>
#include <QFile>
#include <QString>

// Opens the file at path for appending (and reading, when readable) into
// file; answers an empty text, or the reason in the program's own words
// when the file cannot be opened.
QString openPrivateAppend(QFile &file, const QString &path, bool readable = false);

// Ends with lineEnd a last line that an earlier run left cut off (killed, or
// the disk full), so that the next record is not glued to it; file was opened
// by openPrivateAppend as readable. Answers an empty text, or the reason.
QString endCutOffLine(QFile &file, QByteArrayView lineEnd);
