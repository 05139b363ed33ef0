// The recipients of a mail, in the program and in its mail module alike.
#include "SmtpMail.h"

#include <QRegularExpression>

QStringList parseRecipients(const QString &text)
{
    QStringList result;
    for (const QString &part : text.split(QRegularExpression(QStringLiteral("[ ,;]+")), Qt::SkipEmptyParts))
        result << part;
    return result;
}
