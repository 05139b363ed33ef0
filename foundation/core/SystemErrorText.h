#pragma once
// The system's text for an error number, as messages append it after their own.

#include <QString>

class QFileDevice;

// The system's text for an error number (errno), in the user's language.
QString getSystemErrorMessage(int code);

// The same in the program's own words for the errors a user can act on
// (a full disk, a missing file, no permission, a file too large ...), the
// system's text for the rest.
QString systemErrorInWords(int code);

// Why a file could not be read or written, in the same words: the system's
// error that the file met, where the file names one.
QString fileErrorInWords(const QFileDevice &file);
