#include "BackupRecords.h"

#include "LogTableWriter.h"
#include "PrivateAppendFile.h"
#include "PrivateStateFolder.h"
#include "RestoreSteps.h"
#include "SystemTableNames.h"
#include "TBackupHost.h"
#include "TConnection.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>

#include <unistd.h>

namespace {

const QString kColumns = QStringLiteral(
    "applicationID, GTimeStamp, GTimeStampAddValue, UserName, GComputerName, GNetUser, GCategory, GDecription, GComment");

// One line of the own log: line breaks of the texts become " / ".
QString oneLine(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    text.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    text.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return text;
}

void appendToOwnLog(const QString &applicationID, const QString &userName, const QString &description,
                    const QString &comment)
{
    const QString file = ownBackupLogFile();
    if (file.isEmpty())
        return;
    QStringList fields{QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                       LogTable::computerName(), LogTable::netUserName(), applicationID, userName,
                       oneLine(LogTable::withoutPasswords(description))};
    if (!comment.isEmpty())
        fields << oneLine(LogTable::withoutPasswords(comment));
    const QByteArray line = (fields.join(QStringLiteral(" | ")) + QLatin1Char('\n')).toUtf8();
    // The user's alone, and never through a link planted in its place.
    QFile log;
    if (!openPrivateAppend(log, file, true).isEmpty() || !endCutOffLine(log, "\n").isEmpty())
        return;
    if (log.write(line) == line.size() && log.flush())
        ::fsync(log.handle());
}

} // namespace

QString ownBackupLogFile()
{
    try {
        return privateStateFolder(QStringLiteral("log")) + QStringLiteral("/backups.log");
    } catch (const TGException &) {
        return QString();
    }
}

void recordBackupEvent(TBackupHost &host, const QString &description, const QString &comment)
{
    try {
        host.addRecordToLog(description, kBackupLogCategory, comment);
    } catch (...) {
    }
    appendToOwnLog(host.applicationID(), host.userName(), description, comment);
}

void recordInOwnBackupLog(const QString &description, const QString &comment)
{
    appendToOwnLog(QString(), QString(), description, comment);
}

void recordingFailure(TBackupHost &host, const std::function<QString()> &failure, const std::function<void()> &work)
{
    try {
        work();
    } catch (const EAbort &) {
        recordBackupEvent(host, failure(), QStringLiteral("Přerušeno uživatelem."));
        throw;
    } catch (const TGException &e) {
        recordBackupEvent(host, failure(), e.message());
        throw;
    }
}

void TBackupRecordsCarry::take(TConnection &connection)
{
    m_rows.clear();
    try {
        QSqlQuery q(connection.database());
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("select %1 from %2 where GCategory = ?").arg(kColumns, SystemTableNames::SYS_LOG)))
            return;
        q.addBindValue(kBackupLogCategory);
        if (!q.exec())
            return;
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < 9; ++i)
                row << q.value(i);
            m_rows << row;
        }
    } catch (...) {
        m_rows.clear();
    }
}

void TBackupRecordsCarry::putInto(TConnection &connection) const
{
    if (m_rows.isEmpty())
        return;
    try {
        QSqlQuery present(connection.database());
        QSqlQuery insert(connection.database());
        if (!present.prepare(QStringLiteral("select count(*) from %1 where applicationID = ? and GTimeStamp = ? and "
                                            "GTimeStampAddValue = ? and UserName = ?")
                                 .arg(SystemTableNames::SYS_LOG)) ||
            !insert.prepare(QStringLiteral("insert into %1 (%2) values (?, ?, ?, ?, ?, ?, ?, ?, ?)")
                                .arg(SystemTableNames::SYS_LOG, kColumns)))
            return;
        for (const QVariantList &row : m_rows) {
            for (int i = 0; i < 4; ++i)
                present.bindValue(i, row[i]);
            if (!present.exec() || !present.next() || present.value(0).toInt() != 0)
                continue;
            present.finish();
            for (int i = 0; i < row.size(); ++i)
                insert.bindValue(i, row[i]);
            // A row the database refuses is left out; the others still go.
            insert.exec();
        }
    } catch (...) {
    }
}
