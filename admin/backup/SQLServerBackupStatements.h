#pragma once
// The SQL Server statements of the backup and restore dialogs, with the
// database's name quoted as a name and the file paths as texts, so that
// neither can change what a statement does.

#include <QString>
#include <QStringList>
#include <QVector>

QString sqlServerQuotedName(const QString &name);
QString sqlServerQuotedText(const QString &text);

QString sqlServerBackupStatement(const QString &database, const QString &file);
QString sqlServerFileListStatement(const QString &file);
QString sqlServerUseStatement(const QString &database);

// One row of the backup's file list.
struct TSqlServerBackupFile {
    QString type;        // "D" data, "L" log
    QString logicalName;
};
// RESTORE DATABASE with one MOVE clause for each current file (the names
// "exec sp_helpfile" gives) whose type the backup's file list holds.
QString sqlServerRestoreStatement(const QString &database, const QString &file, const QStringList &currentFiles,
                                  const QVector<TSqlServerBackupFile> &backupFiles);
