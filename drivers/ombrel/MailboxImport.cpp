#include "MailboxImport.h"

#include "HistoryImportFile.h"
#include "MailAttachments.h"
#include "Pop3Session.h"
#include "WildcardMask.h"

namespace kvorix::driver::ombrel {

QStringList attachmentLines(const QByteArray &content)
{
    HistoryImportFile file;
    file.loadBytes(content);
    QStringList lines;
    for (int i = 0; i < file.count(); ++i) {
        if (!file.line(i).isEmpty())
            lines << file.line(i).toString();
    }
    return lines;
}

void importMailbox(const OmbrelParameters &parameters, const QString &importPath)
{
    try {
        Pop3Session session({parameters.pop3Server, parameters.pop3Port, parameters.pop3User,
                             parameters.pop3Password});
        for (const int number : session.messageNumbers()) {
            QStringList lines;
            for (const MailAttachment &attachment : attachedFiles(session.retrieve(number))) {
                if (parameters.attachmentMask.isEmpty()
                    || MatchWildcardMask(attachment.fileName, parameters.attachmentMask, true))
                    lines += attachmentLines(attachment.content);
            }
            if (!lines.isEmpty())
                HistoryImportFile::appendLines(importPath, lines);
            session.markDeleted(number);
        }
        session.quit();
    } catch (const TGException &e) {
        throw TOmbrelTerminalAPIException(QStringLiteral("Chyba při stahování dat z e-mailové schránky!") + u'\r'
                                          + e.message());
    }
}

} // namespace kvorix::driver::ombrel
