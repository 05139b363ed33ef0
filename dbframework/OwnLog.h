#pragma once
// The user's own log ($XDG_STATE_HOME/kvorix/log/backups.log, 0600): what the
// program must keep where no database is needed. It holds the records of
// backups and restores (BackupRecords.h), also when the database cannot be
// reached, and the event-log rows a database refused (a full disk, say).
// One line a record: "time | computer | login | application | user |
// description[ | comment]", line breaks of the texts as " / ", passwords of
// connection strings left out. Appending never fails for the caller.

#include <QString>

// The file (its folder is made when missing); empty when the user's state
// folder cannot be used.
QString ownLogFile();
void appendToOwnLog(const QString &applicationID, const QString &userName, const QString &description,
                    const QString &comment = QString());
