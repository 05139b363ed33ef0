#pragma once
// History from a POP3 mailbox: the lines of every attached file of every
// message whose name matches the mask are appended to the import file. A
// message is marked for deletion only after its lines are synced to disk, and
// the server deletes it only when the session ends with QUIT; a failure half
// way keeps what was appended and leaves the rest of the mailbox as it was.

#include "OmbrelParameters.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kvorix::driver::ombrel {

// The non-empty lines of an attached file, decoded as a history file is.
QStringList attachmentLines(const QByteArray &content);

// Fails with "Chyba při stahování dat z e-mailové schránky!", CR and the cause.
void importMailbox(const OmbrelParameters &parameters, const QString &importPath);

} // namespace kvorix::driver::ombrel
