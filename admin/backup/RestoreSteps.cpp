#include "RestoreSteps.h"

#include "Compress.h"
#include "SQLiteDatabaseFile.h"
#include "SystemTableNames.h"

#include <QDir>
#include <QFileInfo>

const QString kBackupLogCategory = QStringLiteral("Zálohování/obn. databáze");
const QString kCannotRestore = QStringLiteral("\rDatabázi nelze z archívu obnovit!");

std::unique_ptr<QTemporaryDir> privateBackupFolder()
{
    auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/kvorix-backup-XXXXXX"));
    if (!folder->isValid())
        throw ECompressionManagerError(QStringLiteral("Chyba při vytvoření souboru: \"%1\" !\r%2")
                                           .arg(QDir::tempPath(), folder->errorString()));
    return folder;
}

QString fileNamePart(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList applicationTables()
{
    return {SystemTableNames::SYS_DDEF, SystemTableNames::SYS_USR};
}

void checkUnpackedDatabase(const QString &unpacked)
{
    try {
        checkSQLiteDatabase(unpacked, applicationTables());
    } catch (const ESQLiteFileError &e) {
        throw ECompressionManagerError(e.message() + kCannotRestore);
    }
}

void refuseWhenOthersConnected(TBackupHost &host, const QString &connectionString)
{
    const QStringList others = host.otherConnectedComputers(connectionString);
    if (!others.isEmpty())
        throw ECompressionManagerError(
            QStringLiteral("K databázi jsou připojeny další počítače: %1\rDatabázi nelze obnovit, dokud jsou připojeny!")
                .arg(others.join(QStringLiteral(", "))));
}

void replaceDatabaseFile(const QString &unpacked, const QString &database)
{
    try {
        replaceSQLiteDatabase(unpacked, database);
    } catch (const ESQLiteFileError &e) {
        throw ECompressionManagerError(
            QStringLiteral("Chyba při přepisu původního souboru databáze: \"%1\" rozbaleným souborem: \"%2\" !\r")
                .arg(database, QFileInfo(unpacked).fileName()) +
            e.message() + kCannotRestore);
    }
}
