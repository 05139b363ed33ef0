#pragma once
// The lock of a script: the masked form in which a locked script's source is
// stored, and the password that opens the script in the editor.
//
// The mask is obfuscation, not encryption: the source is combined byte by byte
// with one constant of the program, so anyone holding the program can read it.
// It only keeps the text from being read at a glance in the database or in a
// .NES file.
//
// The password is stored as a salted hash, as user passwords are
// (PasswordHash), and compared exactly. Older data keeps it reversibly
// scrambled (as bytes, or as a text in the single-byte form); such a password
// is still read and compared without regard to case, as it always was, until
// the script is saved with its password again.

#include <QByteArray>
#include <QString>

namespace ScriptLock {

// The source as one text value of the container stream, each byte masked.
QByteArray maskSource(const QString &source);
// The inverse; broken bytes raise the stream's read error.
QString unmaskSource(const QByteArray &masked);

// Whether the typed password opens a script whose stored password is a hash,
// or the older scrambled bytes.
bool binaryPasswordMatches(const QByteArray &stored, const QString &typed);
// The same for the older text form.
bool textPasswordMatches(const QString &stored, const QString &typed);

} // namespace ScriptLock
