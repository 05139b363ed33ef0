/*
 * Fetches history lines from a POP3 mailbox into the import file. Each listed message is
 * retrieved, hashed and looked up in the journal; if it is new, the lines of its matching
 * attachments are appended with their origin, and then the message is marked for deletion. A
 * message that is too large, unreadable or without lines becomes a notice and stays on the server
 * while the loop goes on. Other failures end the import as one exception.
 */
#include "MailboxImport.h"

#include "HistoryImportFile.h"
#include "MailAttachments.h"
#include "MailboxJournal.h"
#include "MailLineOrigin.h"
#include "MailboxNotices.h"
#include "Pop3Session.h"
#include "WildcardMask.h"

namespace kvorix::driver::ombrel {

namespace {

// Any other charset, or none, makes attachmentLines fall back to the code page, unless the content
// has a byte order mark.
bool isUtf8(const QString &charset)
{
    return charset.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0
        || charset.compare(QLatin1String("utf8"), Qt::CaseInsensitive) == 0;
}

QStringList matchingLines(const OmbrelParameters &parameters, const std::vector<MailAttachment> &attachments)
{
    QStringList lines;
    // The lines of all matching attachments form one list in message order, so equal records in
    // two attachments of one mail are numbered as copies 1 and 2.
    for (const MailAttachment &attachment : attachments) {
        if (parameters.attachmentMask.isEmpty()
            || MatchWildcardMask(attachment.fileName, parameters.attachmentMask, true))
            lines += attachmentLines(attachment.content, attachment.charset);
    }
    return lines;
}

QString attachmentNames(const std::vector<MailAttachment> &attachments)
{
    QStringList names;
    for (const MailAttachment &attachment : attachments)
        names << QStringLiteral("'%1'").arg(attachment.fileName);
    return names.isEmpty() ? QStringLiteral("žádné") : names.join(QStringLiteral(", "));
}

// A message too large to take: it stays on the server, told once while it stays.
MailboxNotice tooLarge(const Pop3Message &listed, const Pop3Session &session, const QString &terminalID)
{
    // The message is not downloaded, so there is no content to hash: mailbox, number and size
    // stand for it, and the prefix keeps this input apart from the hash input of real messages.
    return {MailboxJournal::hashOf("too large:" + session.mailboxText().toUtf8() + ':' + QByteArray::number(listed.number)
                                   + ':' + QByteArray::number(listed.size)),
            QStringLiteral("Zpráva v e-mailové schránce je příliš velká, zůstala na serveru."),
            QStringLiteral("Terminál: %1, %2, zpráva č. %3, velikost %4 B; největší, jaká se načítá, má %5 B. Import "
                           "pokračoval dalšími zprávami. Zprávu odstraňte ze schránky; dokud tam je, bude se hlášení "
                           "opakovat.")
                .arg(terminalID, session.mailboxText())
                .arg(listed.number)
                .arg(listed.size)
                .arg(session.maxMessageBytes())};
}

MailboxNotice unreadable(int number, const QByteArray &message, const QByteArray &hash, const QString &cause,
                         const OmbrelParameters &parameters, const QString &terminalID)
{
    // The hash of the content identifies the notice, so it stays the same when the message gets
    // another number. All values go into one arg call, so a "%1" inside the cause or the user name
    // is not taken for a placeholder.
    return {hash, QStringLiteral("Zprávu v e-mailové schránce nelze přečíst, zůstala na serveru."),
            QStringLiteral("Terminál: %1, server POP3: %2, uživatel: %3, zpráva č. %4, velikost %5 B, SHA-256: %6.\r%7\r"
                           "Import pokračoval dalšími zprávami. Zprávu odstraňte ze schránky (nebo ji přepošlete "
                           "s přílohou znovu); dokud tam je, bude se hlášení opakovat.")
                .arg(terminalID, parameters.pop3Server, parameters.pop3User, QString::number(number),
                     QString::number(message.size()), QString::fromLatin1(hash), cause)};
}

// A message that carries no line of history: what it holds may be punches in
// another shape (lines in the body, a file of another name, a message
// forwarded inside it), so it stays on the server for a person to look at.
MailboxNotice withoutLines(int number, const QByteArray &message, const QByteArray &hash,
                           const std::vector<MailAttachment> &attachments, const OmbrelParameters &parameters,
                           const QString &terminalID)
{
    // Attachment names come from the mail and may hold a "%" followed by a digit; the single arg
    // call leaves them as they are. An empty mask is shown as "*", since matchingLines then takes
    // every attachment.
    return {hash, QStringLiteral("Zpráva v e-mailové schránce nenese žádný řádek historie, zůstala na serveru."),
            QStringLiteral("Terminál: %1, server POP3: %2, uživatel: %3, zpráva č. %4, velikost %5 B, SHA-256: %6.\r"
                           "Přílohy zprávy: %7; řádky historie se berou jen z příloh, jejichž jméno odpovídá masce "
                           "'%8'.\rImport pokračoval dalšími zprávami. Zprávu odstraňte ze schránky (nebo ji "
                           "přepošlete s přílohou, jejíž jméno masce odpovídá); dokud tam je, bude se hlášení "
                           "opakovat.")
                .arg(terminalID, parameters.pop3Server, parameters.pop3User, QString::number(number),
                     QString::number(message.size()), QString::fromLatin1(hash), attachmentNames(attachments),
                     parameters.attachmentMask.isEmpty() ? QStringLiteral("*") : parameters.attachmentMask)};
}

} // namespace

QStringList attachmentLines(const QByteArray &content, const QString &charset)
{
    // Reuses the import file's reader for encoding and line ends without giving it a path. A byte
    // order mark in the content wins over the charset the mail names.
    HistoryImportFile file;
    file.loadBytes(content, isUtf8(charset) ? HistoryImportFile::Encoding::Utf8 : HistoryImportFile::Encoding::Ansi);
    QStringList lines;
    for (int i = 0; i < file.count(); ++i) {
        // Only lines with no characters at all are dropped; one of blanks is kept. The text is
        // copied because the views end with the local file object.
        if (!file.line(i).isEmpty())
            lines << file.line(i).toString();
    }
    return lines;
}

void importMailbox(const OmbrelParameters &parameters, const QString &importPath, const QString &terminalID,
                   const std::function<bool()> &stopRequested, const Pop3Account &limits)
{
    try {
        MailboxJournal journal(importPath);
        journal.recover();
        MailboxNotices notices(importPath);
        // Starts from the caller's limits, so settings not overwritten below keep the values given
        // there.
        Pop3Account account = limits;
        account.server = parameters.pop3Server;
        account.port = parameters.pop3Port;
        account.user = parameters.pop3User;
        account.password = parameters.pop3Password;
        account.allowClearText = parameters.pop3AllowClearText;
        account.timeoutSeconds = parameters.pop3TimeoutSeconds;
        account.stallSeconds = parameters.pop3StallSeconds;
        account.stopRequested = stopRequested;
        Pop3Session session(account);
        for (const Pop3Message &listed : session.messages()) {
            // Asked to stop: what was taken is deleted from the server with QUIT.
            if (session.stopRequested())
                break;
            const int number = listed.number;
            // Checked against the listed size, before retrieve would load the message.
            if (listed.size > session.maxMessageBytes()) {
                notices.add(tooLarge(listed, session, terminalID));
                continue;
            }
            const QByteArray message = session.retrieve(number);
            const QByteArray hash = MailboxJournal::hashOf(message);
            journal.seen(hash);
            // Taken in by an import that died before the server deleted it.
            if (!journal.holds(hash)) {
                QStringList lines;
                std::vector<MailAttachment> attachments;
                // This inner catch covers only reading the message, so a bad mail costs just
                // itself. A failure of journal.append goes to the outer catch instead and ends the
                // import before that message is marked. The attachments are declared outside
                // because the notice for a message without lines names them.
                try {
                    attachments = attachedFiles(message);
                    lines = matchingLines(parameters, attachments);
                } catch (const TOmbrelTerminalAPIException &e) {
                    notices.add(unreadable(number, message, hash, e.message(), parameters, terminalID));
                    continue;
                }
                // A message leaves the server only once what it carried is in the import file.
                if (lines.isEmpty()) {
                    notices.add(withoutLines(number, message, hash, attachments, parameters, terminalID));
                    continue;
                }
                // Each line with its message, so that a file mailed again is told apart from a double tap.
                journal.append(hash, linesWithOrigin(hash, lines,
                                                     {parameters.keyIsPartOfCode, parameters.keyStart,
                                                      parameters.keyLength}));
            }
            // Reached only when the journal already holds the message or has just appended its
            // lines. In POP3 the mark takes effect at QUIT, so a connection lost before then
            // leaves the message on the server; the next import meets it again, and the journal
            // lookup above is what keeps its lines from being added twice.
            session.markDeleted(number);
        }
        // The order matters: when quit throws, finish is not reached, because the server may still
        // have messages whose lines were already taken.
        session.quit();
        journal.finish();
    } catch (const TGException &e) {
        // The cause follows the general text after a carriage return. Lines appended before the
        // failure are not taken back here.
        throw TOmbrelTerminalAPIException(QStringLiteral("Chyba při stahování dat z e-mailové schránky!") + u'\r'
                                          + e.message());
    }
}

} // namespace kvorix::driver::ombrel
