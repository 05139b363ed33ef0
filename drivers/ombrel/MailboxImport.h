#pragma once
// History from a POP3 mailbox: the lines of every attached file of every
// message whose name matches the mask are appended to the import file. A
// message is marked for deletion only after its lines are synced to disk, and
// the server deletes it only when the session ends with QUIT; a failure half
// way keeps what was appended and leaves the rest of the mailbox as it was.
// The journal beside the import file (MailboxJournal) keeps a message that an
// import killed half way left on the server from being appended twice.
// A message that cannot be read as mail, or that carries no line of history
// (no attached file the mask takes, the lines in its body, a message
// forwarded inside it), stays on the server, is told in the terminal's log
// (MailboxNotices), and the import goes on with the others: a message leaves
// the server only once what it carried is in the import file.

#include "OmbrelParameters.h"
#include "Pop3Session.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace kvorix::driver::ombrel {

// The non-empty lines of an attached file, decoded as a history file is; text
// without a byte order mark is read in the charset of the part when that is
// UTF-8, else in the code page.
QStringList attachmentLines(const QByteArray &content, const QString &charset = {});

// Fails with "Chyba při stahování dat z e-mailové schránky!", CR and the cause.
// A message larger than the bound stays on the server and is told as one that
// cannot be read is. A stop asked for ends the transfer on its way (a failure:
// nothing more is deleted), or, between two messages, the import with QUIT.
// The limits give the bounds of the list and of a message (the parameters give
// the rest).
void importMailbox(const OmbrelParameters &parameters, const QString &importPath, const QString &terminalID,
                   const std::function<bool()> &stopRequested = {}, const Pop3Account &limits = {});

} // namespace kvorix::driver::ombrel
