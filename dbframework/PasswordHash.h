#pragma once
// User passwords as the user table keeps them: a salted, deliberately slow hash
// (libsodium's Argon2id string, "$argon2id$..."), never the password itself.
// Passwords are compared exactly, letter case included.
//
// Rows written by older versions hold the password scrambled without a key
// (ScrambleStr, or the single-byte form read by UnscrambleAnsiStr). Having no
// key, such a value is turned into hashes without the password (hashOldForm):
// one hash for each text the two old forms read it as, separated by a line
// break. Until the user's next login both that form and a scrambled value still
// left are accepted when the typed password fits; the caller then replaces the
// row by the single hash of the password.
// An empty column means that the user has no password: only an empty one fits.

#include "TGException.h"

#include <QByteArray>
#include <QString>

KVORIX_EXCEPTION(EPasswordHashError, TGException)

enum class TPasswordCheck {
    Wrong,
    Right,
    // Right, and the stored form is an old one that must be replaced by a hash.
    RightOldForm,
};

namespace PasswordHash {

// The stored form of a password; an empty password gives an empty value (no
// password). Raises EPasswordHashError when the hash cannot be made.
QByteArray hash(const QString &password);
// Whether the typed password fits the stored value.
TPasswordCheck verify(const QByteArray &stored, const QString &typed);
// Whether the stored value is the hash of one password (not an old scrambled
// form, nor the hashes that replaced one).
bool isHash(const QByteArray &stored);
// Whether the stored value is an old scrambled form.
bool isScrambled(const QByteArray &stored);
// The hashes that replace an old scrambled form; raises EPasswordHashError
// when they cannot be made.
QByteArray hashOldForm(const QByteArray &stored);

// Tests make many hashes: the cheapest cost the library allows keeps them
// fast. Hashes remember their cost, so verifying is unaffected.
void useMinimalCostForTests();

} // namespace PasswordHash
