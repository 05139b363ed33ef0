/*
 * Builds the text of T-SQL statements and runs none of them. The database name and each path or
 * logical name pass through one of the two quoting functions. The path of a backup is trimmed
 * first, so that writing it, listing its files and restoring it name the same file.
 */
#include "SQLServerBackupStatements.h"

QString sqlServerQuotedName(const QString &name)
{
    QString quoted = name;
    // Only a closing bracket can end a bracketed name, so it alone is doubled: a]b becomes [a]]b].
    quoted.replace(QLatin1Char(']'), QLatin1String("]]"));
    return QLatin1Char('[') + quoted + QLatin1Char(']');
}

QString sqlServerQuotedText(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString sqlServerBackupStatement(const QString &database, const QString &file)
{
    // INIT overwrites the backup sets already in the file, and SKIP leaves out the check of their
    // expiry.
    return QStringLiteral("BACKUP DATABASE ") + sqlServerQuotedName(database) + QStringLiteral(" TO DISK = ") +
           sqlServerQuotedText(file.trimmed()) + QStringLiteral(" WITH SKIP, INIT");
}

QString sqlServerFileListStatement(const QString &file)
{
    return QStringLiteral("RESTORE FILELISTONLY FROM DISK = ") + sqlServerQuotedText(file.trimmed());
}

QString sqlServerUseStatement(const QString &database)
{
    return QStringLiteral("use ") + sqlServerQuotedName(database);
}

QString sqlServerRestoreStatement(const QString &database, const QString &file, const QStringList &currentFiles,
                                  const QVector<TSqlServerBackupFile> &backupFiles)
{
    QString sql = QStringLiteral("RESTORE DATABASE ") + sqlServerQuotedName(database) + QStringLiteral(" FROM DISK = ") +
                  sqlServerQuotedText(file.trimmed()) + QStringLiteral(" WITH ");
    for (const QString &current : currentFiles) {
        const QString name = current.trimmed();
        // Whatever does not end in .LDF, in either case, counts as data.
        const QString type = name.endsWith(QLatin1String(".LDF"), Qt::CaseInsensitive) ? QStringLiteral("L")
                                                                                        : QStringLiteral("D");
        for (const TSqlServerBackupFile &b : backupFiles) {
            if (b.type.trimmed() == type) {
                sql += QStringLiteral("MOVE ") + sqlServerQuotedText(b.logicalName.trimmed()) + QStringLiteral(" TO ") +
                       sqlServerQuotedText(name) + QStringLiteral(", ");
                break;
            }
        }
    }
    // Each MOVE clause ends in a comma, so these options must come last; they also complete WITH
    // when no file matched.
    return sql + QStringLiteral("KEEP_REPLICATION, REPLACE");
}
