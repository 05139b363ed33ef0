#include "FirebirdBackup.h"

#include "BackupRecords.h"
#include "FirebirdDatabase.h"
#include "FirebirdRestoreJournal.h"
#include "ProcessRunner.h"
#include "RestoreSteps.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TerminationSignal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

TFirebirdDatabase TFirebirdDatabase::fromConnectionString(const QString &connectionString)
{
    const TConnectionString cs(connectionString);
    const QString source = cs.value(QStringLiteral("Data Source"));
    const QString catalog = cs.value(QStringLiteral("Initial Catalog"));
    TFirebirdDatabase d;
    d.name = catalog.isEmpty() ? source : source + QLatin1Char(':') + catalog;
    d.user = cs.contains(QStringLiteral("User ID")) ? cs.value(QStringLiteral("User ID")) : cs.value(QStringLiteral("UID"));
    d.password = cs.contains(QStringLiteral("Password")) ? cs.value(QStringLiteral("Password")) : cs.value(QStringLiteral("PWD"));
    return d;
}

QString TFirebirdDatabase::fileName() const
{
    const int cut = std::max(name.lastIndexOf(QLatin1Char('/')), std::max(name.lastIndexOf(QLatin1Char('\\')),
                                                                          name.lastIndexOf(QLatin1Char(':'))));
    return name.mid(cut + 1);
}

TFirebirdDatabase TFirebirdDatabase::sibling(const QString &file) const
{
    TFirebirdDatabase d = *this;
    d.name = name.left(name.size() - fileName().size()) + file;
    return d;
}

namespace {

const QString kUnchanged = QStringLiteral("Databáze nebyla změněna.");
const QString kPutBack = QStringLiteral("Databáze byla vrácena do stavu před obnovou (z bezpečnostní zálohy).");
// gbak asks for another volume when it cannot write on.
const QStringList kGbakQuestions = {QStringLiteral("Press return to reopen that file")};

QString gbakProgram()
{
    const QString gbak = QStandardPaths::findExecutable(QStringLiteral("gbak"));
    if (gbak.isEmpty())
        throw EFirebirdBackupError(QStringLiteral("Program gbak (nástroj serveru Firebird) nebyl nalezen!"));
    return gbak;
}

// Runs gbak with its progress every 20000 rows written into the log (a
// temporary file when none is given); answers its result.
TProcessResult runGbak(QStringList arguments, const TFirebirdDatabase &login, const TGbakWatch &watch,
                       const QString &logFile = QString())
{
    const QString gbak = gbakProgram();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ISC_USER"), login.user);
    environment.insert(QStringLiteral("ISC_PASSWORD"), login.password);
    arguments.prepend(QStringLiteral("20000"));
    arguments.prepend(QStringLiteral("-verbint"));
    TProcessWatch processWatch;
    processWatch.stopRequested = watch.stopRequested;
    processWatch.silenceLimitMs = watch.silenceLimitMs;
    processWatch.questions = kGbakQuestions;
    processWatch.outputFile = logFile;
    // Without a log of its own, gbak reports into a private folder that a
    // killed run leaves for the next start to remove.
    std::unique_ptr<QTemporaryDir> logFolder;
    if (logFile.isEmpty()) {
        logFolder = privateBackupFolder();
        processWatch.outputFile = logFolder->filePath(QStringLiteral("gbak.log"));
    }
    return runProcess(gbak, arguments, environment, processWatch);
}

// gbak's failure in words: its own error lines rather than its whole report.
QString gbakFailure(const TProcessResult &result)
{
    if (result.end != TProcessResult::TEnd::Finished || result.crashed || !result.started)
        return result.failureText(QStringLiteral("gbak"));
    QStringList errors;
    for (const QString &line : result.output.split(QLatin1Char('\n')))
        if (line.contains(QLatin1String("ERROR")) || line.contains(QLatin1String("Exiting before completion")))
            errors << line.trimmed();
    return errors.isEmpty() ? result.failureText(QStringLiteral("gbak")) : errors.join(QLatin1Char('\r'));
}

// gbak stopped by the user's Storno, answered: the work ends as every Storno
// does, with nothing said to be wrong.
void endIfStoppedByUser(const TProcessResult &result)
{
    if (result.end == TProcessResult::TEnd::Stopped && !terminationRequested())
        throw EAbort(QString());
}

void requireSuccess(const TProcessResult &result)
{
    endIfStoppedByUser(result);
    if (!result.succeeded())
        throw EFirebirdBackupError(gbakFailure(result));
}

QString connectionStringOf(const TFirebirdDatabase &d)
{
    TConnectionString cs;
    cs.setValue(QStringLiteral("Provider"), QStringLiteral("Firebird"));
    cs.setValue(QStringLiteral("Data Source"), d.name);
    cs.setValue(QStringLiteral("User ID"), d.user);
    cs.setValue(QStringLiteral("Password"), d.password);
    return cs.toString();
}

void dropQuietly(const TFirebirdDatabase &database)
{
    try {
        dropFirebirdDatabase(database.name, database.user, database.password);
    } catch (const TGException &) {
    }
}

// The database as the program finds it: whole when it can be attached, is
// online (gbak keeps a database it restores shut down until its very end)
// and its application tables can be read.
struct TDatabaseState {
    QString problem; // why it is not whole; empty when it is
    QString created; // the moment it was created (empty when unknown)
};

TDatabaseState databaseState(const TFirebirdDatabase &database, const QStringList &tables)
{
    TDatabaseState state;
    try {
        TConnection connection(connectionStringOf(database));
        connection.open();
        {
            QSqlQuery q(connection.database());
            if (!q.exec(QStringLiteral("select mon$creation_date, mon$shutdown_mode from mon$database")) || !q.next()) {
                state.problem = q.lastError().text();
            } else {
                state.created = q.value(0).toDateTime().toString(Qt::ISODateWithMs);
                if (q.value(1).toInt() != 0)
                    state.problem = QStringLiteral("Databáze je odstavena (obnova programem gbak nebyla dokončena).");
            }
            for (const QString &table : tables) {
                if (!state.problem.isEmpty())
                    break;
                if (!q.exec(QStringLiteral("select first 1 1 from %1").arg(table)))
                    state.problem = QStringLiteral("Tabulku %1 databáze nelze číst: ").arg(table) + q.lastError().text();
            }
            q.finish();
        }
        connection.close();
    } catch (const TGException &e) {
        state.problem = e.message();
    }
    return state;
}

// Whether the whole database is the one the record found before the replacement.
bool untouched(const TDatabaseState &state, const TFirebirdRestoreJournal &journal)
{
    return state.problem.isEmpty() && !journal.created.isEmpty() && state.created == journal.created;
}

// Whether a running process writes its output into the file (a gbak that
// goes on after the program that started it was killed).
bool processWritesInto(const QString &file)
{
    const QString target = QFileInfo(file).absoluteFilePath();
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isNumber = false;
        pid.toLongLong(&isNumber);
        if (isNumber && QFileInfo(QStringLiteral("/proc/%1/fd/1").arg(pid)).symLinkTarget() == target)
            return true;
    }
    return false;
}

QString brokenState(const QString &safetyFile)
{
    return QStringLiteral("POZOR: databáze zůstala neúplná! Bezpečnostní záloha původní databáze je v souboru: \"%1\"; "
                          "program ji vrátí při příštím spuštění (nebo před další zálohou či obnovou).")
        .arg(safetyFile);
}

// Puts the safety backup back over the database until the database is whole
// again; answers the failure ("" when it went). The server may still hold
// the attachment of a gbak that was killed a moment ago: a put back that
// meets it is tried again.
QString putSafetyBackupBack(const TFirebirdRestoreJournal &journal, const TGbakWatch &watch = {})
{
    const TFirebirdDatabase database{journal.database, journal.user, journal.password};
    QString failure;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (attempt > 0) {
            if (watch.stopRequested && watch.stopRequested())
                break;
            QThread::msleep(1000);
        }
        try {
            const TProcessResult result =
                runGbak({QStringLiteral("-rep"), journal.safetyFile, journal.database}, database, watch);
            failure = result.succeeded() ? QString() : gbakFailure(result);
        } catch (const TGException &e) {
            failure = e.message();
        }
        const TDatabaseState state = databaseState(database, journal.tables);
        if (state.problem.isEmpty())
            return QString();
        if (failure.isEmpty())
            failure = state.problem;
    }
    return failure;
}

} // namespace

void firebirdBackup(const TFirebirdDatabase &database, const QString &backupFile, const TGbakWatch &watch)
{
    const TProcessResult result = runGbak({QStringLiteral("-b"), QStringLiteral("-g"), database.name, backupFile}, database, watch);
    if (!result.succeeded()) {
        QFile::remove(backupFile);
        endIfStoppedByUser(result);
        if (result.end == TProcessResult::TEnd::Question || result.output.contains(kGbakQuestions.first()))
            throw EFirebirdBackupError(
                QStringLiteral("Zálohu databáze nelze zapsat do souboru: \"%1\" (na disku není dost místa, nebo soubor "
                               "překročil povolenou velikost).\r")
                    .arg(backupFile) +
                gbakFailure(result));
        throw EFirebirdBackupError(gbakFailure(result));
    }
    if (!QFileInfo(backupFile).isFile())
        throw EFirebirdBackupError(QStringLiteral("gbak: %1").arg(backupFile));
}

void firebirdRestoreNew(const QString &backupFile, const TFirebirdDatabase &database, const TGbakWatch &watch)
{
    const TProcessResult result = runGbak({QStringLiteral("-c"), backupFile, database.name}, database, watch);
    // A backup that ends before its end makes gbak ask for its next file
    // (as it would of a backup written in several): the backup is cut short.
    if (result.end == TProcessResult::TEnd::Question || result.output.contains(kGbakQuestions.first()))
        throw EFirebirdBackupError(QStringLiteral("Záloha: \"%1\" je neúplná: končí dříve, než ji program gbak celou "
                                                  "přečetl (archív je poškozený nebo zkrácený).")
                                       .arg(QFileInfo(backupFile).fileName()));
    requireSuccess(result);
    // A trigger of the database itself would run its work at every attachment
    // of the program from the first one on, before the user agreed to anything.
    int triggers = 0;
    try {
        triggers = firebirdDatabaseTriggerCount(database.name, database.user, database.password);
    } catch (const TGException &e) {
        throw EFirebirdBackupError(QStringLiteral("Obnovenou databázi nelze přečíst:\r") + e.message());
    }
    if (triggers > 0)
        throw EFirebirdBackupError(
            QStringLiteral("Databáze v záloze: \"%1\" má spouště (triggery) celé databáze (při připojení, transakci "
                           "nebo změně struktury), jaké program nezakládá (počet: %2): spouštěly by cizí příkazy při "
                           "každém připojení programu. Taková databáze není databází programu.")
                .arg(QFileInfo(backupFile).fileName())
                .arg(triggers));
}

QStringList firebirdMissingTables(const TFirebirdDatabase &database, const QStringList &requiredTables)
{
    QStringList present;
    {
        TConnection connection(connectionStringOf(database));
        connection.open();
        QSqlQuery q(connection.database());
        if (!q.exec(QStringLiteral("select trim(rdb$relation_name) from rdb$relations where coalesce(rdb$system_flag, 0) = 0")))
            TConnection::raise(q.lastError());
        while (q.next())
            present << q.value(0).toString().toUpper();
        q.finish();
        connection.close();
    }
    QStringList missing;
    for (const QString &table : requiredTables)
        if (!present.contains(table.toUpper()))
            missing << table;
    return missing;
}

void firebirdRestoreReplacing(const QString &backupFile, const TFirebirdDatabase &database,
                              const QStringList &requiredTables, const TGbakWatch &watch, const QJsonObject &audit,
                              const std::function<void(const QString &scratchConnection)> &proven)
{
    refuseWhileRestoreUnfinished(database);

    TFirebirdRestoreJournal journal = TFirebirdRestoreJournal::start(database.name, database.user, database.password);
    journal.audit = audit;
    const TFirebirdDatabase scratch =
        database.sibling(QStringLiteral("restore-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    journal.scratch = scratch.name;
    try {
        journal.save();
    } catch (const TGException &e) {
        throw EFirebirdBackupError(e.message() + QLatin1Char('\r') + kUnchanged);
    }

    // The backup is proved on a scratch database and a safety backup is
    // taken: none of it touches the database.
    try {
        QStringList missing;
        try {
            firebirdRestoreNew(backupFile, scratch, watch);
            missing = firebirdMissingTables(scratch, requiredTables);
            if (missing.isEmpty() && proven)
                proven(connectionStringOf(scratch));
        } catch (...) {
            dropQuietly(scratch);
            throw;
        }
        dropQuietly(scratch);
        if (!missing.isEmpty())
            throw EFirebirdBackupError(
                QStringLiteral("Záloha: \"%1\" není zálohou databáze této aplikace, chybí v ní tabulky: %2")
                    .arg(backupFile, missing.join(QStringLiteral(", "))));
        try {
            firebirdBackup(database, journal.safetyFile, watch);
        } catch (const EAbort &) {
            throw;
        } catch (const TGException &e) {
            throw EFirebirdBackupError(QStringLiteral("Bezpečnostní zálohu databáze nelze vytvořit!\r") + e.message());
        }
        journal.created = databaseState(database, {}).created;
        journal.tables = requiredTables;
        journal.phase = TFirebirdRestoreJournal::TPhase::Replacing;
        journal.save();
    } catch (const EAbort &) {
        journal.remove();
        throw;
    } catch (const TGException &e) {
        journal.remove();
        throw EFirebirdBackupError(e.message() + QLatin1Char('\r') + kUnchanged);
    }

    // gbak drops the database before it makes the new one, and a new one is
    // whole only at gbak's very end: the safety backup stays until the
    // database, attached and read, proves whole, whatever gbak said.
    const TProcessResult result =
        runGbak({QStringLiteral("-rep"), backupFile, database.name}, database, watch, journal.logFile);
    const TDatabaseState state = databaseState(database, requiredTables);
    if (state.problem.isEmpty() && result.succeeded()) {
        // Recorded before the journal goes: killed in between, the next start
        // finds the restore finished and its records in place.
        recordFinishedRestoreIn(audit, connectionStringOf(database));
        journal.remove();
        return;
    }
    const QString cause = result.succeeded()
                              ? QStringLiteral("Obnovená databáze není v pořádku: ") + state.problem
                              : gbakFailure(result);
    // gbak stopped before it touched the database (another connection, say).
    if (untouched(state, journal)) {
        journal.remove();
        throw EFirebirdBackupError(cause + QLatin1Char('\r') + kUnchanged);
    }
    // Missing, cut short, or restored by a gbak that then failed: the
    // database as it was goes back. That is a whole restore of it and takes
    // as long: a program asked to end (SIGTERM, whose sender waits only
    // seconds) leaves it, journal and safety backup, to its next start.
    const auto leaveToNextStart = [&] {
        const QString left = QStringLiteral("Program byl požádán o ukončení: obnova databáze byla přerušena.\r"
                                            "Původní databáze se vrátí z bezpečnostní zálohy při příštím spuštění "
                                            "programu.");
        if (watch.tell)
            watch.tell(left);
        return EFirebirdBackupError(cause + QLatin1Char('\r') + left);
    };
    if (terminationRequested())
        throw leaveToNextStart();
    if (watch.tell)
        watch.tell(QStringLiteral("Obnova databáze nebyla dokončena: vrací se původní databáze z bezpečnostní "
                                  "zálohy.\rVyčkejte prosím, může to trvat i několik minut."));
    TGbakWatch putBack;
    putBack.stopRequested = [] { return terminationRequested(); };
    const QString putBackFailure = putSafetyBackupBack(journal, putBack);
    if (terminationRequested() && !putBackFailure.isEmpty())
        throw leaveToNextStart();
    if (putBackFailure.isEmpty()) {
        journal.remove();
        throw EFirebirdBackupError(cause + QLatin1Char('\r') + kPutBack);
    }
    throw EFirebirdBackupError(cause + QStringLiteral("\rVrácení databáze z bezpečnostní zálohy se nezdařilo: ") +
                               putBackFailure + QLatin1Char('\r') + brokenState(journal.safetyFile));
}

void refuseWhileRestoreUnfinished(const TFirebirdDatabase &database)
{
    // The database's own login serves the records of its restores.
    const QStringList messages = recoverInterruptedFirebirdRestores([&database](const QString &kept) {
        const TConnectionString record(kept);
        return record.value(QStringLiteral("Data Source")) == database.name &&
                       record.value(QStringLiteral("User ID")) == database.user
                   ? connectionStringOf(database)
                   : kept;
    });
    for (const TFirebirdRestoreJournal &journal : TFirebirdRestoreJournal::pending())
        if (journal.database == database.name)
            throw EFirebirdBackupError(
                QStringLiteral("Předchozí obnova databáze: \"%1\" nebyla dokončena.\r").arg(database.name) +
                messages.join(QLatin1Char('\r')));
}

QStringList recoverInterruptedFirebirdRestores(const std::function<QString(const QString &)> &withPassword)
{
    QStringList messages;
    for (TFirebirdRestoreJournal journal : TFirebirdRestoreJournal::pending()) {
        if (journal.password.isEmpty() && withPassword)
            journal.password =
                TConnectionString(withPassword(connectionStringOf(TFirebirdDatabase{journal.database, journal.user, {}})))
                    .value(QStringLiteral("Password"));
        // Another copy of the program restores right now: its scratch and its
        // safety backup are its own.
        if (journal.running) {
            if (journal.phase == TFirebirdRestoreJournal::TPhase::Replacing)
                messages << QStringLiteral("Obnova databáze: \"%1\" stále probíhá.").arg(journal.database);
            continue;
        }
        if (journal.phase == TFirebirdRestoreJournal::TPhase::Checking) {
            // Killed before the database was touched: only the scratch may be
            // left, never attached but to be dropped (it may be a refused one).
            if (!journal.scratch.isEmpty())
                dropQuietly({journal.scratch, journal.user, journal.password});
            journal.remove();
            continue;
        }
        if (processWritesInto(journal.logFile)) {
            messages << QStringLiteral("Obnova databáze: \"%1\" stále probíhá (program gbak ještě běží).").arg(journal.database);
            continue;
        }
        // gbak brings a restored database online only at its end: a whole
        // database is the untouched one or the restored one.
        const TDatabaseState state =
            databaseState(TFirebirdDatabase{journal.database, journal.user, journal.password}, journal.tables);
        QString message;
        TRecoveredRestore outcome = TRecoveredRestore::Broken;
        if (untouched(state, journal)) {
            outcome = TRecoveredRestore::Untouched;
            message = QStringLiteral("Obnova databáze: \"%1\" byla přerušena dříve, než začala databázi měnit.\r")
                          .arg(journal.database) +
                      kUnchanged;
        } else if (state.problem.isEmpty()) {
            outcome = TRecoveredRestore::Finished;
            message = QStringLiteral("Obnova databáze: \"%1\" ze zálohy byla dokončena.").arg(journal.database);
        } else {
            const QString failure = putSafetyBackupBack(journal);
            if (failure.isEmpty()) {
                outcome = TRecoveredRestore::PutBack;
                message = QStringLiteral("Obnova databáze: \"%1\" byla přerušena.\r").arg(journal.database) + kPutBack;
            } else {
                message = QStringLiteral("Obnova databáze: \"%1\" byla přerušena a databázi nelze vrátit ze "
                                         "bezpečnostní zálohy: ")
                              .arg(journal.database) +
                          failure + QLatin1Char('\r') + brokenState(journal.safetyFile);
            }
        }
        // The program that ran the restore could not record how it ended.
        // The record goes only after it is written: killed meanwhile, the
        // next start writes it (the carried records are written once).
        recordRecoveredRestore(journal.audit,
                               connectionStringOf(TFirebirdDatabase{journal.database, journal.user, journal.password}),
                               outcome, message);
        if (outcome != TRecoveredRestore::Broken)
            journal.remove();
        messages << message;
    }
    return messages;
}
