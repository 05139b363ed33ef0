/*
 * Appends each record as one line to a private file of the user. The fields are joined into a
 * single byte array and written in one call; when the file cannot be named, opened or made ready,
 * the record is dropped silently.
 */
#include "OwnLog.h"

#include "DisplayedUserName.h"

#include "LogTableWriter.h"
#include "PrivateAppendFile.h"
#include "PrivateStateFolder.h"

#include <QDateTime>
#include <QFile>

#include <unistd.h>

namespace {

QString oneLine(QString text)
{
    // The pair goes first, or a single "\r\n" would leave two separators.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    text.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return text;
}

} // namespace

QString ownLogFile()
{
    try {
        return privateStateFolder(QStringLiteral("log")) + QStringLiteral("/backups.log");
    } catch (const TGException &) {
        return QString();
    }
}

void appendToOwnLog(const QString &applicationID, const QString &userName, const QString &description,
                    const QString &comment)
{
    const QString file = ownLogFile();
    if (file.isEmpty())
        return;
    // Passwords are removed before line breaks are replaced: an unquoted value ends at a line
    // break, so in the other order the removal would swallow the lines after it.
    QStringList fields{QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                       LogTable::computerName(), LogTable::netUserName(), applicationID,
                       userName.isEmpty() ? userName : displayedUserName(userName),
                       oneLine(LogTable::withoutPasswords(description))};
    if (!comment.isEmpty())
        fields << oneLine(LogTable::withoutPasswords(comment));
    const QByteArray line = (fields.join(QStringLiteral(" | ")) + QLatin1Char('\n')).toUtf8();
    // The user's alone, and never through a link planted in its place.
    QFile log;
    // Both helpers answer with an empty result on success; anything else ends the append.
    if (!openPrivateAppend(log, file, true).isEmpty() || !endCutOffLine(log, "\n").isEmpty())
        return;
    // flush hands Qt's buffer to the system, and only then can fsync bring the line to the disk.
    if (log.write(line) == line.size() && log.flush())
        ::fsync(log.handle());
}
