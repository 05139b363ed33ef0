#pragma once
// The records of backups and restores, kept where a restore cannot take them
// back. Each backup and restore, refused, failed or done, is recorded in the
// event log of the database in place when it ends (after a restore the
// restored database, written right after it was put in place; otherwise the
// database that stayed) and in the user's own log of backups
// ($XDG_STATE_HOME/kvorix/log/backups.log, 0600), which holds them also when
// the database cannot be reached. A restore carries the records of earlier
// backups and restores from the database it replaces into the restored one,
// so that the event log does not go back in time with the data.
//
// Like the event log, recording never fails for the caller.

#include <QString>
#include <QVariantList>

#include <functional>

class TBackupHost;
class TConnection;

// One event of the category kBackupLogCategory, in both logs.
void recordBackupEvent(TBackupHost &host, const QString &description, const QString &comment = QString());
// The same in the user's own log alone, where no database is at hand.
void recordInOwnBackupLog(const QString &description, const QString &comment = QString());
// Runs the work; when it fails or is stopped, the description that failure()
// answers then is recorded with the failure's message as the comment, and
// the failure goes on up.
void recordingFailure(TBackupHost &host, const std::function<QString()> &failure, const std::function<void()> &work);
// The file of the user's own log (its folder is made when missing; empty
// when the user's state folder cannot be used).
QString ownBackupLogFile();

// The records of backups and restores of one database, carried over a restore.
class TBackupRecordsCarry {
public:
    // Reads them from the database the connection is open on (the one about
    // to be replaced).
    void take(TConnection &connection);
    // Writes those the database the connection is now open on lacks.
    void putInto(TConnection &connection) const;
    bool isEmpty() const { return m_rows.isEmpty(); }

private:
    QList<QVariantList> m_rows;
};
