#pragma once
// The secrets among a terminal's driver parameters: a parameter whose name
// holds "password" (any case), as the mailbox password of an Ombrel terminal.
// Its value is stored scrambled, as the program keeps the database passwords
// it must use again (ScrambleStr), behind a mark that tells it from a value an
// older version stored in clear, which is read as it stands. A secret is
// shown as a mask; an edited text keeps the stored secret wherever the mask
// still stands.
//
// A parameter text holds one "name=value" a line; lines end with CR LF, CR or
// LF, and every line break is kept as it was.

#include <QString>
#include <QStringView>

namespace DriverParameterSecrets {

// What stands for a secret when a parameter text is shown.
inline constexpr char16_t kMask[] = u"********";

bool isSecret(QStringView parameterName);
// The stored form of a secret (an empty value stays empty).
QString sealed(const QString &clear);
// The secret of a stored value, scrambled or (stored by an older version) clear.
QString opened(const QString &stored);

// The text with every secret value shown as the mask (an empty one stays empty).
QString masked(const QString &text);
// An edited masked text as it is stored: a secret still shown as the mask
// takes the value of the same parameter in stored, any other is sealed.
QString unmasked(const QString &edited, const QString &stored);

} // namespace DriverParameterSecrets
