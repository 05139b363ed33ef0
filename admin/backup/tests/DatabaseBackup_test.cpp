// Backup and restore of the open database on SQLite and Firebird: a backup
// taken while another connection writes is one consistent moment and leaves
// the writer alone; a restore refuses while another program is connected,
// from a broken archive or another application's, and otherwise replaces the
// database and upgrades it.

#include "BackupRecords.h"
#include "BackupTestSupport.h"
#include "CarVolumeSet.h"
#include "Compress.h"
#include "DBMaintenance.h"
#include "DbTestDatabase.h"
#include "FirebirdBackup.h"
#include "FirebirdDatabase.h"
#include "FirebirdRestoreJournal.h"
#include "RestoreSteps.h"
#include "OwnLog.h"
#include "ScopedFullDisk.h"
#include "SQLiteDatabaseFile.h"
#include "SQLServerBackupStatements.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TConnectionString.h"
#include "TDatabaseBackup.h"
#include "UserFileReading.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QThread>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <atomic>
#include <optional>
#include <sys/stat.h>
#include <thread>

using namespace SystemTableNames;

namespace {

const QString kBackupTable = QStringLiteral("ZkusebniRadky");

class DatabaseBackupTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        createSystemTable(SYS_DDEF);
        createSystemTable(SYS_USR);
        createSystemTable(SYS_LOG);
        conn->execute(QStringLiteral("create table %1 (id integer not null primary key, v varchar(40))").arg(kBackupTable));
        conn->beginTransaction();
        for (int i = 1; i <= 500; ++i)
            conn->execute(QStringLiteral("insert into %1 (id, v) values (?, ?)").arg(kBackupTable),
                          {i, QStringLiteral("řádek %1").arg(i)});
        conn->commit();
        host = std::make_unique<TestBackupHost>(*conn, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
        QDir().mkpath(dir.filePath(QStringLiteral("zalohy")));
    }
    void TearDown() override
    {
        host.reset();
        DbFrameworkTest::TearDown();
    }
    TBackupMedium file(const QString &name = QStringLiteral("zalohy/zaloha")) const
    {
        TBackupMedium m;
        m.file = dir.filePath(name);
        return m;
    }
    // The ids of the table: their count, and whether they run 1..count.
    std::pair<int, bool> ids(TConnection &c)
    {
        QSqlQuery q(c.database());
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*), min(id), max(id) from %1").arg(kBackupTable))) << q.lastError().text().toStdString();
        q.next();
        const int count = q.value(0).toInt();
        return {count, q.value(1).toInt() == 1 && q.value(2).toInt() == count};
    }
    QString restoreError(const TBackupMedium &m)
    {
        TCompressionManager manager;
        TDatabaseBackup backup(*host, manager);
        try {
            backup.restore(m);
        } catch (const TGException &e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    std::unique_ptr<TestBackupHost> host;
};

// Inserts rows one statement after another until told to stop.
class Writer {
public:
    explicit Writer(QString connectionString) : m_connectionString(std::move(connectionString))
    {
        m_thread = std::thread([this] {
            TConnection c(m_connectionString);
            c.open();
            for (int id = 501; !m_stop.load(); ++id) {
                try {
                    c.execute(QStringLiteral("insert into %1 (id, v) values (?, 'w')").arg(kBackupTable), {id});
                    m_written.store(id);
                } catch (const TGException &e) {
                    m_error = e.message();
                    break;
                }
            }
            m_idle.store(true);
            // Stays connected, idle, until released.
            while (!m_release.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            c.close();
        });
        while (m_written.load() < 520 && m_error.isEmpty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~Writer() { release(); }
    // Stops writing; the connection stays open.
    void stop()
    {
        m_stop.store(true);
        while (!m_idle.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void release()
    {
        m_stop.store(true);
        m_release.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    int written() const { return m_written.load(); }
    QString error() const { return m_error; }

private:
    QString m_connectionString;
    std::thread m_thread;
    std::atomic<bool> m_stop{false}, m_release{false}, m_idle{false};
    std::atomic<int> m_written{500};
    QString m_error;
};

} // namespace

TEST_P(DatabaseBackupTest, BackupWhileAnotherConnectionWritesThenRestore)
{
    MessageRecorder messages;
    Writer writer(connectionString);
    TCompressionManager manager;
    TDatabaseBackup backup(*host, manager);
    const QString live = firebird() ? QString() : dir.filePath(QStringLiteral("data.db"));
    const auto inode = [&]() -> ino_t {
        struct stat st {};
        return firebird() || ::stat(QFile::encodeName(live).constData(), &st) != 0 ? 0 : st.st_ino;
    };
    const qint64 liveFileBefore = inode();
    backup.backup(file());
    const int atBackupEnd = writer.written();
    // A loaded machine may keep the writer waiting long after the backup.
    for (QDeadlineTimer deadline(60000); writer.written() <= atBackupEnd && writer.error().isEmpty() && !deadline.hasExpired();)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    writer.stop();
    EXPECT_TRUE(writer.error().isEmpty()) << writer.error().toStdString();
    EXPECT_GT(writer.written(), atBackupEnd) << "the writer goes on after the backup";
    EXPECT_TRUE(messages.saw(QStringLiteral("Zálohování databáze proběhlo úspěšně.")));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("zalohy/zaloha.CAR"))));
    EXPECT_EQ(inode(), liveFileBefore);

    // The writer's connection is still open: the restore refuses and touches nothing.
    const int rowsNow = ids(*conn).first;
    TBackupMedium from = file(QStringLiteral("zalohy/zaloha.CAR"));
    const QString refused = restoreError(from);
    EXPECT_TRUE(refused.contains(firebird() ? QStringLiteral("in use") : QStringLiteral("je otevřená jiným spojením")))
        << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(QStringLiteral("Databázi nelze z archívu obnovit!"))) << refused.toStdString();
    EXPECT_EQ(ids(*conn).first, rowsNow);
    EXPECT_EQ(host->upgrades, 0);

    writer.release();
    EXPECT_EQ(restoreError(from), QStringLiteral("<no error>"));
    const auto [count, contiguous] = ids(*conn);
    EXPECT_TRUE(contiguous) << "the backup is one moment of the database";
    EXPECT_GE(count, 520);
    EXPECT_LE(count, atBackupEnd);
    EXPECT_LT(count, rowsNow);
    EXPECT_EQ(host->upgrades, 1);
    EXPECT_TRUE(messages.saw(QStringLiteral("Obnova databáze proběhla úspěšně.")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG where GDecription like 'Provedena obnova databáze%'")).toInt(), 1);
    if (!firebird()) {
        EXPECT_FALSE(QFileInfo::exists(live + QStringLiteral("-journal")));
        EXPECT_EQ(sqliteReplicaKind(live), 0);
    }
}

TEST_P(DatabaseBackupTest, RestoreRefusesWhileOtherComputersAreConnected)
{
    MessageRecorder messages;
    TCompressionManager manager;
    TDatabaseBackup(*host, manager).backup(file());
    conn->execute(QStringLiteral("delete from %1 where id > 10").arg(kBackupTable));
    host->roster = {QStringLiteral("KANCELAR-2")};
    const QString refused = restoreError(file(QStringLiteral("zalohy/zaloha.CAR")));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("K databázi jsou připojeny další počítače: KANCELAR-2"))) << refused.toStdString();
    EXPECT_EQ(ids(*conn).first, 10);
    host->roster.clear();
    EXPECT_EQ(restoreError(file(QStringLiteral("zalohy/zaloha.CAR"))), QStringLiteral("<no error>"));
    EXPECT_EQ(ids(*conn).first, 500);
}

// A Firebird backup cut short in its archive (a medium that failed, a copy
// broken off): gbak asks for the next file of the backup, which the restore
// tells as a backup that is not whole, not as a full disk; the database stays.
TEST_P(DatabaseBackupTest, ACutFirebirdBackupIsNamedAsSuch)
{
    if (!firebird())
        GTEST_SKIP() << "a gbak backup";
    MessageRecorder messages;
    TCompressionManager manager;
    TDatabaseBackup(*host, manager).backup(file());
    QTemporaryDir unpacked;
    const QString backupFile = unpackedBackup(dir.filePath(QStringLiteral("zalohy/zaloha.CAR")), unpacked.path());
    ASSERT_TRUE(QFile::resize(backupFile, QFileInfo(backupFile).size() / 2));
    TCompressionManager pack;
    pack.ArchiveFileName = dir.filePath(QStringLiteral("zalohy/useknuta.CAR"));
    pack.FileMasks = backupFile;
    pack.IncludeSubdirectories = false;
    pack.OverwriteWithoutAsking = true;
    pack.Comment = QFileInfo(backupFile).fileName();
    pack.compress();
    conn->execute(QStringLiteral("delete from %1 where id > 10").arg(kBackupTable));

    const QString message = restoreError(file(QStringLiteral("zalohy/useknuta.CAR")));
    EXPECT_TRUE(message.contains(QStringLiteral("Záloha: \"%1\" je neúplná: končí dříve, než ji program gbak celou "
                                                "přečetl (archív je poškozený nebo zkrácený).")
                                     .arg(QFileInfo(backupFile).fileName())))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Press return")) || message.contains(QStringLiteral("plný disk")))
        << message.toStdString();
    EXPECT_EQ(ids(*conn).first, 10);
}

// gbak given up by the user's Storno ends the backup and the restore of a
// backup as every Storno does: nothing said to be wrong, no file of it left.
TEST_P(DatabaseBackupTest, AStornoOfGbakEndsTheWorkWithoutAnError)
{
    if (!firebird())
        GTEST_SKIP() << "gbak";
    const TFirebirdDatabase live = TFirebirdDatabase::fromConnectionString(connectionString);
    const TGbakWatch storno{[] { return true; }, {}};
    const QString backupFile = dir.filePath(QStringLiteral("zalohy/prerusena.fbk"));
    EXPECT_THROW(firebirdBackup(live, backupFile, storno), EAbort);
    EXPECT_FALSE(QFileInfo::exists(backupFile));

    firebirdBackup(live, backupFile);
    const TFirebirdDatabase scratch =
        live.sibling(QStringLiteral("storno-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    try {
        firebirdRestoreNew(backupFile, scratch, storno);
        ADD_FAILURE() << "the restore ended";
    } catch (const EAbort &) {
    } catch (const TGException &e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    try {
        dropFirebirdDatabase(scratch.name, scratch.user, scratch.password);
    } catch (const TGException &) {
        // gbak made none
    }
}

// A backup whose database has triggers of its own (at a connection, a
// transaction, a change of structure) is refused before any attachment could
// run them, and the database stays as it was.
TEST_P(DatabaseBackupTest, AFirebirdBackupWithTriggersOfTheWholeDatabaseIsRefused)
{
    if (!firebird())
        GTEST_SKIP() << "triggers of a Firebird database";
    MessageRecorder messages;
    const QStringList triggers = {
        QStringLiteral("create trigger CiziPripojeni on connect as begin "
                       "rdb$set_context('USER_SESSION', 'cizi', '1'); end"),
        QStringLiteral("create trigger CiziTransakce on transaction start as begin "
                       "rdb$set_context('USER_TRANSACTION', 'cizi', '1'); end"),
        QStringLiteral("create trigger CiziStruktura before any ddl statement as begin "
                       "rdb$set_context('USER_TRANSACTION', 'cizi', '1'); end"),
    };
    for (const QString &trigger : triggers) {
        SCOPED_TRACE(trigger.toStdString());
        conn->executeDirect(trigger);
        const QString name = trigger.section(QLatin1Char(' '), 2, 2);
        TCompressionManager manager;
        TDatabaseBackup(*host, manager).backup(file(QStringLiteral("zalohy/") + name));
        conn->executeDirect(QStringLiteral("drop trigger %1").arg(name));
        conn->execute(QStringLiteral("delete from %1 where id > 10").arg(kBackupTable));

        const QString message = restoreError(file(QStringLiteral("zalohy/%1.CAR").arg(name)));
        EXPECT_TRUE(message.contains(QStringLiteral("má spouště (triggery) celé databáze (při připojení, transakci nebo "
                                                    "změně struktury), jaké program nezakládá (počet: 1)")))
            << message.toStdString();
        EXPECT_EQ(ids(*conn).first, 10);
        conn->execute(QStringLiteral("delete from %1").arg(kBackupTable));
        for (int i = 1; i <= 500; ++i)
            conn->execute(QStringLiteral("insert into %1 (id, v) values (?, 'znovu')").arg(kBackupTable), {i});
    }
}

// The refused database's triggers run nowhere, not even where it is dropped:
// one that refuses every connection would keep it on the server, one that
// never ends would hang the restore. A restore killed with such a database
// as its scratch gets it dropped at the next start all the same.
TEST_P(DatabaseBackupTest, ARefusedFirebirdBackupsTriggersNeverRunAndItsDatabaseGoes)
{
    if (!firebird())
        GTEST_SKIP() << "triggers of a Firebird database";
    MessageRecorder messages;
    const TFirebirdDatabase live = TFirebirdDatabase::fromConnectionString(connectionString);
    const QString folder = QFileInfo(live.name.section(QLatin1Char(':'), 1)).path();
    // The triggers act only in a copy of the database, so that the program
    // can back the database up.
    const QString away = QStringLiteral("if (rdb$get_context('SYSTEM', 'DB_NAME') containing '%1') then exit; ")
                             .arg(live.fileName());
    // Restored copies of this test's backups still on the server.
    const auto restored = [&] {
        return QDir(folder).entryList({QStringLiteral("restore-*.fdb")}, QDir::Files);
    };
    const QStringList before = restored();
    // Other tests restore beside this one on the same server, and an
    // attachment to a copy while its gbak writes it breaks their restore: a new
    // copy is looked into only once it has stayed unchanged a while; theirs go
    // when their restores end.
    const auto foreignLeft = [&] {
        QHash<QString, QPair<qint64, QDateTime>> seen;
        QStringList settled;
        for (QDeadlineTimer patience(60000);;) {
            QStringList fresh;
            for (const QString &file : restored())
                if (!before.contains(file))
                    fresh << file;
            settled.clear();
            for (const QString &file : fresh) {
                const QFileInfo info(QDir(folder).filePath(file));
                const QPair<qint64, QDateTime> now{info.size(), info.lastModified()};
                if (seen.contains(file) && seen[file] == now && info.lastModified().secsTo(QDateTime::currentDateTime()) >= 3)
                    settled << file;
                seen[file] = now;
            }
            if (settled.size() == fresh.size() || patience.hasExpired())
                break;
            QThread::msleep(500);
        }
        QStringList left;
        for (const QString &file : settled) {
            try {
                if (firebirdDatabaseTriggerCount(live.sibling(file).name, live.user, live.password) > 0)
                    left << file;
            } catch (const TGException &) {
                // Gone meanwhile.
            }
        }
        return left.join(QLatin1Char(' ')).toStdString();
    };
    conn->executeDirect(QStringLiteral("create exception CiziVyjimka 'cizí databáze'"));
    const struct {
        const char *name;
        QString body;
    } cases[] = {
        {"CiziOdmitnuti", QStringLiteral("exception CiziVyjimka;")},
        {"CiziSmycka", QStringLiteral("while (1 = 1) do i = i + 1;")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        conn->executeDirect(QStringLiteral("create trigger %1 on connect as declare i integer = 0; begin %2%3 end")
                                .arg(QLatin1String(c.name), away, c.body));
        TCompressionManager manager;
        TDatabaseBackup(*host, manager).backup(file(QStringLiteral("zalohy/") + QLatin1String(c.name)));
        conn->executeDirect(QStringLiteral("drop trigger %1").arg(QLatin1String(c.name)));

        const QString message = restoreError(file(QStringLiteral("zalohy/%1.CAR").arg(QLatin1String(c.name))));
        EXPECT_TRUE(message.contains(QStringLiteral("má spouště (triggery) celé databáze"))) << message.toStdString();
        EXPECT_EQ(foreignLeft(), "");
        EXPECT_EQ(ids(*conn).first, 500);
    }

    // Killed while it checked the backup: its scratch database stays.
    QTemporaryDir unpacked;
    const QString backupFile = unpackedBackup(dir.filePath(QStringLiteral("zalohy/CiziOdmitnuti.CAR")), unpacked.path());
    std::optional<TFirebirdRestoreJournal> journal =
        TFirebirdRestoreJournal::start(live.name, live.user, live.password);
    const TFirebirdDatabase scratch = live.sibling(QStringLiteral("restore-%1.fdb").arg(QUuid::createUuid().toString(QUuid::Id128)));
    journal->scratch = scratch.name;
    journal->save();
    EXPECT_THROW(firebirdRestoreNew(backupFile, scratch), EFirebirdBackupError);
    const QString scratchFile = QDir(folder).filePath(scratch.fileName());
    ASSERT_TRUE(QFileInfo::exists(scratchFile));
    journal.reset();
    EXPECT_EQ(recoverInterruptedFirebirdRestores([&](const QString &) { return connectionString; }), QStringList());
    EXPECT_FALSE(QFileInfo::exists(scratchFile));
    EXPECT_TRUE(TFirebirdRestoreJournal::pending().isEmpty());
}

// The record a backup keeps until it has ended names its database without
// the password; the next start after a kill gets the password where the
// program keeps it, records the backup, and finishes what the kill left of
// the archive's placing (here only the empty hidden folder the volumes were
// put in place from). The partial volumes killed packings left in the folder
// go, whatever archive they were for; those of a packing that runs stay.
TEST_P(DatabaseBackupTest, AKilledBackupsRecordHoldsNoPasswordAndItsPlacingIsFinished)
{
    MessageRecorder messages;
    const QString archive = dir.filePath(QStringLiteral("zalohy/zabita.CAR"));
    writeBytes(archive, "starší archív");
    const QString ready = dir.filePath(QStringLiteral("zalohy/.kvorix-%1-%2-abcdefgh.ready")
                                           .arg(carVolumeSetTag(archive))
                                           .arg(QCoreApplication::applicationPid()));
    ASSERT_TRUE(QDir().mkpath(ready));
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    const auto partialSet = [&](const QString &archiveName, qint64 pid) {
        const QString side = dir.filePath(QStringLiteral("zalohy/.kvorix-%1-%2-ijklmnop.new")
                                              .arg(carVolumeSetTag(dir.filePath(QStringLiteral("zalohy/") + archiveName)))
                                              .arg(pid));
        EXPECT_TRUE(QDir().mkpath(side));
        writeBytes(side + QLatin1Char('/') + archiveName, "část archívu");
        return side;
    };
    const QString killedOther = partialSet(QStringLiteral("jina.CAR"), endedPid);
    const QString killedSame = partialSet(QStringLiteral("zabita.CAR"), endedPid);
    const QString running = partialSet(QStringLiteral("bezi.CAR"), QCoreApplication::applicationPid());
    const QString password = TConnectionString(conn->connectionString()).value(QStringLiteral("Password"));
    QString killed;
    {
        const TPendingBackupRecord pending(*host, QStringLiteral("Zálohování databáze (zabita) --> zabita.CAR"),
                                           backupFailedText(QStringLiteral("zabita"), archive), archive);
        const QStringList records = QDir(TPendingBackupRecord::folder()).entryList({QStringLiteral("*.backup")});
        ASSERT_EQ(records.size(), 1);
        QFile record(TPendingBackupRecord::folder() + QLatin1Char('/') + records.first());
        ASSERT_TRUE(record.open(QIODevice::ReadOnly));
        const QByteArray kept = record.readAll();
        EXPECT_TRUE(kept.contains("Data Source"));
        if (!password.isEmpty()) {
            EXPECT_FALSE(kept.contains(password.toUtf8())) << kept.toStdString();
        }
        // As a program killed now leaves it (without its lock).
        killed = TPendingBackupRecord::folder() + QStringLiteral("/zabity.backup");
        ASSERT_TRUE(QFile::copy(record.fileName(), killed));
    }
    QStringList asked;
    const QStringList told = recordInterruptedBackups([&](const QString &kept) {
        asked << kept;
        return conn->connectionString();
    });
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("Zálohování databáze se nezdařilo: (zabita)"))) << told.first().toStdString();
    ASSERT_EQ(asked.size(), 1);
    if (!password.isEmpty()) {
        EXPECT_FALSE(asked.first().contains(password));
    }
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG where GDecription like ?"),
                     {QStringLiteral("Zálohování databáze se nezdařilo: (zabita)%")})
                  .toInt(),
              1);
    EXPECT_FALSE(QFileInfo::exists(ready)) << "the empty hidden folder stayed";
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_FALSE(QFileInfo::exists(killedOther));
    EXPECT_FALSE(QFileInfo::exists(killedSame));
    EXPECT_TRUE(QFileInfo::exists(running));
}

// Backups and restores, done, refused and failed, all stay in the event log
// of the database in place (a restore carries the earlier records into the
// restored database) and in the user's own log of backups.
TEST_P(DatabaseBackupTest, EveryBackupAndRestoreStaysInTheLog)
{
    MessageRecorder messages;
    const QString ownLog = ownLogFile();
    ASSERT_FALSE(ownLog.isEmpty());
    const auto ownLines = [&] {
        QFile f(ownLog);
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    };
    const int ownBefore = int(ownLines().size());
    const auto run = [&](const std::function<void(TDatabaseBackup &)> &work) {
        TCompressionManager manager;
        TDatabaseBackup backup(*host, manager);
        try {
            work(backup);
        } catch (const TGException &) {
        }
    };
    run([&](TDatabaseBackup &b) { b.backup(file(QStringLiteral("zalohy/a"))); });
    conn->execute(QStringLiteral("delete from %1 where id > 400").arg(kBackupTable));
    run([&](TDatabaseBackup &b) { b.backup(file(QStringLiteral("zalohy/b"))); });
    // Declined at the question whether the older archive may be replaced:
    // recorded as a backup that was not made, never as one made.
    run([&](TDatabaseBackup &b) { b.backup(file(QStringLiteral("zalohy/a"))); });
    run([&](TDatabaseBackup &b) { b.restore(file(QStringLiteral("zalohy/a.CAR"))); });
    EXPECT_EQ(ids(*conn).first, 500);
    host->roster = {QStringLiteral("KANCELAR-2")};
    run([&](TDatabaseBackup &b) { b.restore(file(QStringLiteral("zalohy/b.CAR"))); });
    host->roster.clear();
    run([&](TDatabaseBackup &b) { b.restore(file(QStringLiteral("zalohy/chybi.CAR"))); });
    run([&](TDatabaseBackup &b) { b.restore(file(QStringLiteral("zalohy/b.CAR"))); });
    EXPECT_EQ(ids(*conn).first, 400);

    const auto count = [&](const QString &start) {
        return scalar(QStringLiteral("select count(*) from SYS_LOG where GCategory = ? and GDecription like ?"),
                      {kBackupLogCategory, start + QLatin1Char('%')})
            .toInt();
    };
    // A row's description may be cut to its column (a Firebird database has
    // a long name): what did not go says so first.
    EXPECT_EQ(count(QStringLiteral("Zálohování databáze (")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG where GDecription like ? and GComment like ?"),
                     {QStringLiteral("Zálohování databáze se nezdařilo: (%"), QStringLiteral("Komprimace přerušena!%")})
                  .toInt(),
              1);
    EXPECT_EQ(count(QStringLiteral("Provedena obnova databáze (")), 2);
    EXPECT_EQ(count(QStringLiteral("Obnova databáze nebyla provedena: (")), 2) << "the refused restore and the failed one";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG where GCategory = ?"), {kBackupLogCategory}).toInt(), 7);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from SYS_LOG where GComment like ?"),
                     {QStringLiteral("K databázi jsou připojeny další počítače: KANCELAR-2%")})
                  .toInt(),
              1);

    const QStringList own = ownLines().mid(ownBefore);
    ASSERT_EQ(own.size(), 7) << own.join(QLatin1Char('\n')).toStdString();
    const QStringList expected = {QStringLiteral("Zálohování databáze ("), QStringLiteral("Zálohování databáze ("),
                                  QStringLiteral("Zálohování databáze se nezdařilo: ("),
                                  QStringLiteral("Provedena obnova databáze ("),
                                  QStringLiteral("Obnova databáze nebyla provedena: ("),
                                  QStringLiteral("Obnova databáze nebyla provedena: ("),
                                  QStringLiteral("Provedena obnova databáze (")};
    for (int i = 0; i < own.size(); ++i)
        EXPECT_TRUE(own[i].contains(QStringLiteral(" | ") + expected[i])) << own[i].toStdString();
    EXPECT_TRUE(own[2].contains(QStringLiteral(" | Komprimace přerušena!"))) << own[2].toStdString();
    EXPECT_TRUE(own[5].contains(QStringLiteral("neexistuje"))) << own[5].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Db, DatabaseBackupTest, testing::Values(TestBackend::SQLite, TestBackend::Firebird),
                         testBackendName);

// A disk that fills while a line of the user's own log is written cuts it
// off; the next record still starts on a line of its own.
TEST(OwnBackupLog, ALineCutOffByAFullDiskIsNotGluedToTheNext)
{
    QTemporaryDir state;
    const QByteArray savedState = qgetenv("XDG_STATE_HOME");
    const bool hadState = qEnvironmentVariableIsSet("XDG_STATE_HOME");
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const auto restoreState = qScopeGuard([&] {
        if (hadState)
            qputenv("XDG_STATE_HOME", savedState);
        else
            qunsetenv("XDG_STATE_HOME");
    });
    const QString log = ownLogFile();
    ASSERT_FALSE(log.isEmpty());
    {
        const ScopedFullDisk full(10);
        recordInOwnBackupLog(QStringLiteral("Zálohování databáze (první)"));
    }
    ASSERT_EQ(QFileInfo(log).size(), 10);
    recordInOwnBackupLog(QStringLiteral("Zálohování databáze (druhé)"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0].size(), 10);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(" | Zálohování databáze (druhé)"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].isEmpty());
}

// Archives that must never replace the database: each is refused before the
// database is touched.
class SQLiteRestoreRefusals : public DatabaseBackupTest {
protected:
    // An archive of one file under the comment given.
    QString archiveOf(const QString &file, const QString &comment)
    {
        TCompressionManager m;
        m.ArchiveFileName = dir.filePath(QStringLiteral("zalohy/%1.CAR").arg(++m_archives));
        m.FileMasks = file;
        m.IncludeSubdirectories = false;
        m.OverwriteWithoutAsking = true;
        m.Comment = comment;
        m.compress();
        return m.ArchiveFileName;
    }
    int m_archives = 0;
};

TEST_P(SQLiteRestoreRefusals, BrokenOrForeignArchivesLeaveTheDatabase)
{
    MessageRecorder messages;
    QTemporaryDir sources;
    const QString notADatabase = sources.filePath(QStringLiteral("data.db"));
    writeBytes(notADatabase, QByteArray("this is no database, only text\n").repeated(200));
    QTemporaryDir other;
    const QString foreign = other.filePath(QStringLiteral("data.db"));
    {
        TConnection c(QStringLiteral("Provider=SQLite;Data Source=") + foreign);
        c.open();
        c.execute(QStringLiteral("create table Cizi (a integer primary key)"));
        c.close();
    }
    QTemporaryDir third;
    const QString good = third.filePath(QStringLiteral("data.db"));
    copySQLiteDatabase(dir.filePath(QStringLiteral("data.db")), good);
    // Damaged pages: the file's header stays, the pages after the schema are overwritten.
    QTemporaryDir fourth;
    const QString damaged = fourth.filePath(QStringLiteral("data.db"));
    QFile::copy(good, damaged);
    {
        QFile f(damaged);
        f.open(QIODevice::ReadWrite);
        const QByteArray header = f.read(100);
        const int pageSize = (quint8(header[16]) << 8) | quint8(header[17]);
        f.seek(pageSize);
        f.write(QByteArray(int(f.size()) - pageSize, '\x5a'));
    }

    // A FIFO where the archive should be (a removable medium's, a name typed
    // by hand): no writer ever opens it, and nothing may wait for one.
    const QString fifo = dir.filePath(QStringLiteral("zalohy/roura.CAR"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    const QString cannotRestore = QStringLiteral("Databázi nelze z archívu obnovit!");
    struct Case {
        const char *what;
        QString archive;
        QString messageStart;
        // What the user learns of the cause (in the program's words), and the end.
        QString says;
        QString end;
    } cases[] = {
        {"not a database", archiveOf(notADatabase, QStringLiteral("data.db")), QStringLiteral("Databáze: \""),
         QStringLiteral("je poškozená!\rSoubor není databází SQLite, nebo je jeho začátek poškozený."), cannotRestore},
        {"another application's database", archiveOf(foreign, QStringLiteral("data.db")),
         QStringLiteral("Soubor: \""), QString(), cannotRestore},
        {"damaged pages", archiveOf(damaged, QStringLiteral("data.db")), QStringLiteral("Databáze: \""),
         QStringLiteral("je poškozená!\r"), cannotRestore},
        {"no comment", archiveOf(good, QString()), QStringLiteral("Zdrojový archív: \""), QString(), cannotRestore},
        {"a comment naming another file", archiveOf(good, QStringLiteral("jina.db")),
         QStringLiteral("Ze zdrojového archívu: \""), QString(), cannotRestore},
        {"a FIFO in the archive's place", fifo, QStringLiteral("Chyba při otevření souboru: \"%1\" !\r").arg(fifo),
         notRegularFileText(), QStringLiteral("Databáze nebyla změněna.")},
    };
    conn->execute(QStringLiteral("delete from %1 where id > 3").arg(kBackupTable));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TBackupMedium m;
        m.file = c.archive;
        const QString message = restoreError(m);
        EXPECT_NE(message, QStringLiteral("<no error>"));
        EXPECT_TRUE(message.startsWith(c.messageStart)) << message.toStdString();
        EXPECT_TRUE(message.contains(c.says)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(c.end)) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("malformed")) || message.contains(QStringLiteral("not a database")))
            << message.toStdString();
        EXPECT_EQ(ids(*conn).first, 3);
    }
    EXPECT_EQ(host->upgrades, 0);

    // The comment's folders are ignored: only its file name is looked for,
    // inside the private folder the archive was unpacked into.
    TBackupMedium m;
    m.file = archiveOf(good, QStringLiteral("../../../../etc/data.db"));
    EXPECT_EQ(restoreError(m), QStringLiteral("<no error>"));
    EXPECT_EQ(ids(*conn).first, 500);
}

// A backup target typed as the database file itself: even with every
// question answered Yes, the archive never takes the database's place.
TEST_P(SQLiteRestoreRefusals, ABackupIsNeverWrittenOverTheDatabase)
{
    const QString database = dir.filePath(QStringLiteral("data.db"));
    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    TCompressionManager manager;
    try {
        TDatabaseBackup(*host, manager).backup(file(QStringLiteral("data.db")));
        FAIL() << "the archive was written over the database";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cílový soubor zálohy: \"%1\" je soubor zálohované databáze!\rZáloha nebyla "
                                              "vytvořena.").arg(database));
    }
    EXPECT_TRUE(yes.texts.isEmpty()) << yes.texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(TSQLiteHandle(database, TSQLiteHandle::TMode::ReadOnly)
                  .scalar(QStringLiteral("select count(*) from %1").arg(kBackupTable))
                  .toInt(),
              500);
}

// The design master of replicas is never restructured (the restructuring
// refuses it): its backup goes back without the upgrade, not as a failure
// reported after the database was already replaced.
TEST_P(SQLiteRestoreRefusals, ADesignMasterGoesBackWithoutTheUpgrade)
{
    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    conn->execute(QStringLiteral("PRAGMA user_version = 1"));
    TCompressionManager manager;
    TDatabaseBackup(*host, manager).backup(file());
    conn->execute(QStringLiteral("delete from %1 where id > 3").arg(kBackupTable));
    EXPECT_EQ(restoreError(file(QStringLiteral("zalohy/zaloha.CAR"))), QStringLiteral("<no error>"));
    EXPECT_EQ(ids(*conn).first, 500);
    EXPECT_EQ(getJetReplicaType(*conn), 1);
    EXPECT_EQ(host->upgrades, 0);
    EXPECT_TRUE(yes.saw(QStringLiteral("Obnova databáze proběhla úspěšně.")));
}

INSTANTIATE_TEST_SUITE_P(Db, SQLiteRestoreRefusals, testing::Values(TestBackend::SQLite), testBackendName);

TEST(SQLServerBackupStatements, NamesAndPathsAreQuoted)
{
    EXPECT_EQ(sqlServerBackupStatement(QStringLiteral("Dochazka"), QStringLiteral(" D:\\Zalohy\\dochazka.bak ")),
              QStringLiteral("BACKUP DATABASE [Dochazka] TO DISK = 'D:\\Zalohy\\dochazka.bak' WITH SKIP, INIT"));
    EXPECT_EQ(sqlServerBackupStatement(QStringLiteral("a]b; drop table x--"), QStringLiteral("x' ; shutdown --")),
              QStringLiteral("BACKUP DATABASE [a]]b; drop table x--] TO DISK = 'x'' ; shutdown --' WITH SKIP, INIT"));
    EXPECT_EQ(sqlServerFileListStatement(QStringLiteral("c:\\o'k.bak")),
              QStringLiteral("RESTORE FILELISTONLY FROM DISK = 'c:\\o''k.bak'"));
    EXPECT_EQ(sqlServerUseStatement(QStringLiteral("Doch]azka")), QStringLiteral("use [Doch]]azka]"));
    const QString restore = sqlServerRestoreStatement(
        QStringLiteral("Dochazka"), QStringLiteral("d:\\z.bak"),
        {QStringLiteral("C:\\Data\\Dochazka.mdf "), QStringLiteral("C:\\Data\\Dochazka_log.LDF"),
         QStringLiteral("C:\\Data\\Extra.ndf")},
        {{QStringLiteral("D"), QStringLiteral("Dochazka_Data ")}, {QStringLiteral("L"), QStringLiteral("Doch'azka_Log")}});
    EXPECT_EQ(restore, QStringLiteral("RESTORE DATABASE [Dochazka] FROM DISK = 'd:\\z.bak' WITH "
                                      "MOVE 'Dochazka_Data' TO 'C:\\Data\\Dochazka.mdf', "
                                      "MOVE 'Doch''azka_Log' TO 'C:\\Data\\Dochazka_log.LDF', "
                                      "MOVE 'Dochazka_Data' TO 'C:\\Data\\Extra.ndf', "
                                      "KEEP_REPLICATION, REPLACE"));
    // No file of a kind the backup lacks.
    EXPECT_EQ(sqlServerRestoreStatement(QStringLiteral("D"), QStringLiteral("f"), {QStringLiteral("x.LDF")}, {}),
              QStringLiteral("RESTORE DATABASE [D] FROM DISK = 'f' WITH KEEP_REPLICATION, REPLACE"));
}
