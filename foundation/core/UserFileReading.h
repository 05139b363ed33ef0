#pragma once
// Reading a file a user names (a filter, an export definition, a report
// template, settings, an import, an attachment, an archive to unpack): only a
// regular file is read. A FIFO in its place would wait for a writer for ever,
// a device such as /dev/zero never ends, and a folder is no file; each is
// refused at once, before anything is read. A file read whole is read only up
// to a bound, so that a file far larger than its kind ever is cannot take the
// machine's memory. A link to a regular file is the user's choice and is read.
// A database file this process has open is refused too (OpenDatabaseFiles.h).

#include <QByteArray>
#include <QString>

class QFile;

// The bound of a file read whole unless its reader names another.
inline constexpr qint64 kUserFileLimit = qint64(64) << 20;

// A file opened for reading (its descriptor is the caller's to close).
struct TRegularFileOpening {
    int fd = -1;
    // Why it was not opened: the system's error, or none when it was refused
    // for not being a regular file (notRegular).
    int error = 0;
    bool notRegular = false;
    qint64 size = 0;
    bool opened() const { return fd >= 0; }
    // Why, in the system's words ("" when it was opened).
    QString reason() const;
};

// Opens the file for reading without ever waiting on it; anything but a
// regular file is refused (and closed again).
TRegularFileOpening openRegularFile(const QString &path);

// The refusal of a file that is not a regular one.
QString notRegularFileText();

// Opens the file for reading into `file` (for a reader that streams it).
// Raises TGException with the reason in the system's words.
void openUserFile(QFile &file, const QString &path);

// The whole file, read as described above. Raises TGException with the
// reason in the system's words (no path: the caller's message names the file
// as it says what it reads).
QByteArray readUserFile(const QString &path, qint64 limit = kUserFileLimit);
