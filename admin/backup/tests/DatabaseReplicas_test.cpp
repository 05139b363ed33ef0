// The replica dialogs' work: replicas only of a file database, the design
// master made only after a warning, a replica as a file or as a backup
// archive, synchronisation from either, and conflicts offered and kept.

#include "BackupTestSupport.h"
#include "DBMaintenance.h"
#include "DbTestDatabase.h"
#include "SQLiteHandle.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDatabaseReplicas.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

namespace {

// Each test starts from the same state: a database with the two system tables, an Osoba table
// holding the single row '1'/'Jana', and an empty folder repliky to receive replicas. Tests count
// rows from there, so another row added in SetUp would break their expected numbers.
class DatabaseReplicasTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked again here before conn is used.
        if (IsSkipped() || HasFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DDEF);
        createSystemTable(SystemTableNames::SYS_LOG);
        conn->execute(QStringLiteral("create table Osoba (RC varchar(10) not null primary key, Jmeno varchar(40))"));
        conn->execute(QStringLiteral("insert into Osoba values ('1', 'Jana')"));
        host = std::make_unique<TestBackupHost>(*conn, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
        // Tests reopen the open database by this path to see what is really in the file, and the
        // refusal test checks that a target mapped to it is recognised.
        database = dir.filePath(QStringLiteral("data.db"));
        QDir().mkpath(dir.filePath(QStringLiteral("repliky")));
    }
    // Joins description and comment with '|' so that one comparison covers both. Being an
    // aggregate, max() yields one row even when nothing matches, so a missing entry comes back as
    // an empty string. If several entries match, the greatest in text order is returned, not the
    // newest, so the pattern should single out one entry.
    QString logged(const QString &like)
    {
        return scalar(QStringLiteral("select max(GDecription || '|' || GComment) from SYS_LOG where GDecription like ?"), {like})
            .toString();
    }

    // What a folder holds besides the journal files of the test's own reads.
    QStringList filesIn(const QString &folder) const
    {
        // Hidden entries and folders are listed too, so a temporary file left behind by a failed
        // replication shows up in the exact comparisons.
        QStringList files = QDir(dir.filePath(folder)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        files.removeIf([](const QString &f) { return f.endsWith(QLatin1String("-wal")) || f.endsWith(QLatin1String("-shm")); });
        return files;
    }

    std::unique_ptr<TestBackupHost> host;
    TCompressionManager manager;
    QString database;
};

} // namespace

TEST_P(DatabaseReplicasTest, TheDesignMasterIsMadeOnlyAfterTheWarning)
{
    TDatabaseReplicas replicas(*host, manager);
    TReplicaTarget target;
    // The .mdb name is deliberate: the replica is expected under the same name with .db, so
    // notebook.mdb gives notebook.db.
    target.databaseFile = dir.filePath(QStringLiteral("repliky/notebook.mdb"));
    target.description = QStringLiteral("Notebook");
    {
        // Answers no to every question. The block ends this recorder's life before the one that
        // agrees is created.
        MessageRecorder no([](const QString &) -> std::optional<bool> { return false; });
        try {
            replicas.createReplica(target);
            FAIL();
        } catch (const ECompressionManagerError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Akt. databázi nelze replikovat, protože není nastavena jako replikovatelná!"));
        }
        EXPECT_TRUE(no.saw(QStringLiteral("Akt. databáze není replikovatelná.")));
        // value(0) gives an empty string when nothing was recorded, so a missing question fails
        // the expectation instead of reading past the end of the list.
        EXPECT_TRUE(no.texts.value(0).contains(QStringLiteral("již nelze restrukturalizovat")));
    }
    // Declining must leave no trace: the kind stays 0 and no file appears. After consent the open
    // database reports 1, the design master, and the replica file reports 2.
    EXPECT_EQ(getJetReplicaType(*conn), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("repliky/notebook.db"))));

    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    replicas.createReplica(target);
    EXPECT_EQ(getJetReplicaType(*conn), 1);
    const QString replica = dir.filePath(QStringLiteral("repliky/notebook.db"));
    EXPECT_EQ(sqliteReplicaKind(replica), 2);
    EXPECT_TRUE(yes.saw(QStringLiteral("Replikace databáze proběhla v pořádku.\rCílová databáze: \"%1\" .").arg(replica)));
    EXPECT_EQ(logged(QStringLiteral("Vytvořena replika%")),
              QStringLiteral("Vytvořena replika databáze.|Cílová databáze: %1").arg(replica));

    // A second replica of a design master: no question; an existing target is asked about.
    MessageRecorder second([](const QString &) -> std::optional<bool> { return true; });
    // The same target again: the database already has kind 1, so the warning falls away, but
    // notebook.db now exists, so the question about replacing it appears instead.
    replicas.createReplica(target);
    EXPECT_FALSE(second.saw(QStringLiteral("Akt. databáze není replikovatelná.")));
    EXPECT_TRUE(second.saw(QStringLiteral("Cílová databáze: \"%1\" již existuje.").arg(replica)));
}

TEST_P(DatabaseReplicasTest, AReplicaThatCannotBeMadeLeavesTheOldOneWhole)
{
    TDatabaseReplicas replicas(*host, manager);
    TReplicaTarget target;
    target.databaseFile = dir.filePath(QStringLiteral("repliky/notebook.db"));
    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    replicas.createReplica(target);
    const QString replica = target.databaseFile;
    // Row '2' exists only in the replica and so tells the old file from a new one. The handle is a
    // temporary, closed at the end of this statement, before the next replication touches the
    // file.
    TSQLiteHandle(replica, TSQLiteHandle::TMode::ReadWrite).exec(QStringLiteral("insert into Osoba values ('2', 'Jen v replice')"));

    // The user agrees to replace it, and the new one is refused half way: the
    // replica with the work done on it must still be there, with its base.
    conn->execute(QStringLiteral("create table Poznamky (Text varchar(80))"));
    // Unlike Osoba, Poznamky has no primary key. With it present the replication fails after the
    // user has agreed, and once it is dropped the same call succeeds.
    EXPECT_THROW(replicas.createReplica(target), TGException);
    EXPECT_TRUE(yes.saw(QStringLiteral("Cílová databáze: \"%1\" již existuje.").arg(replica)));
    // Fatal checks, because the reads below need the file to be there.
    ASSERT_TRUE(QFileInfo(replica).isFile());
    ASSERT_TRUE(QFileInfo(replicaBasePath(replica)).isFile());
    EXPECT_EQ(TSQLiteHandle(replica, TSQLiteHandle::TMode::ReadOnly)
                  .scalar(QStringLiteral("select Jmeno from Osoba where RC = '2'"))
                  .toString(),
              QStringLiteral("Jen v replice"));
    EXPECT_EQ(sqliteReplicaKind(replica), 2);
    // An exact list: the replica and its base are both kept and nothing half made lies beside
    // them.
    EXPECT_EQ(filesIn(QStringLiteral("repliky")), (QStringList{QStringLiteral("notebook.db"), QStringLiteral("notebook.db.base")}));

    // Once it can be made, the new replica takes the old one's place whole.
    conn->execute(QStringLiteral("drop table Poznamky"));
    replicas.createReplica(target);
    // A null result means that no row '2' was found, so this is the new replica and not the old
    // one left in place.
    EXPECT_TRUE(TSQLiteHandle(replica, TSQLiteHandle::TMode::ReadOnly)
                    .scalar(QStringLiteral("select Jmeno from Osoba where RC = '2'"))
                    .isNull());
    EXPECT_EQ(sqliteReplicaKind(replica), 2);
    EXPECT_EQ(filesIn(QStringLiteral("repliky")), (QStringList{QStringLiteral("notebook.db"), QStringLiteral("notebook.db.base")}));
}

TEST_P(DatabaseReplicasTest, TheOpenDatabaseIsNeverTakenForAnOldReplica)
{
    // "data.mdb" becomes data.db, the open database: it is refused before any question.
    TDatabaseReplicas replicas(*host, manager);
    TReplicaTarget itself;
    itself.databaseFile = dir.filePath(QStringLiteral("data.mdb"));
    // Guards the premise: if data.mdb were not mapped to the open file, the refusal below would
    // prove nothing.
    ASSERT_EQ(TDatabaseReplicas::replicaFileName(itself.databaseFile), database);
    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    try {
        replicas.createReplica(itself);
        FAIL() << "made a replica over the database itself";
    } catch (const TGException &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cílová databáze: \"%1\" je replikovaná databáze sama, repliku do ní nelze "
                                              "vytvořit!").arg(database));
    }
    EXPECT_TRUE(yes.texts.isEmpty()) << "nothing is asked before the refusal";
    ASSERT_TRUE(QFileInfo(database).isFile());
    EXPECT_EQ(TSQLiteHandle(database, TSQLiteHandle::TMode::ReadOnly).scalar(QStringLiteral("select count(*) from Osoba")).toInt(), 1);
    // The recorder would have agreed to everything, yet the database was not turned into a design
    // master on the way to the refusal.
    EXPECT_EQ(getJetReplicaType(*conn), 0);

    // Nor is a replica's backup archive written over it, whatever the answers.
    TReplicaTarget archive;
    archive.asDatabase = false;
    archive.archive.file = database;
    EXPECT_THROW(replicas.createReplica(archive), TGException);
    // The file does exist, so the usual question about overwriting would apply; its absence shows
    // that the refusal comes first.
    EXPECT_FALSE(yes.saw(QStringLiteral("Soubor: \"%1\" již existuje.").arg(database)));
    EXPECT_EQ(TSQLiteHandle(database, TSQLiteHandle::TMode::ReadOnly).scalar(QStringLiteral("select count(*) from Osoba")).toInt(), 1);
}

TEST_P(DatabaseReplicasTest, SynchronisationFromAFileAndFromABackup)
{
    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    TDatabaseReplicas replicas(*host, manager);
    QStringList shown;
    // The caption is stored as element 0, followed by the lines. The list stays empty if the
    // callback is never called, which the check after synchronising relies on.
    replicas.showConflicts = [&](const QString &caption, const QStringList &lines) { shown = QStringList{caption} + lines; };

    // A replica made as a backup archive holds the replica and its base.
    TReplicaTarget asBackup;
    asBackup.asDatabase = false;
    asBackup.archive.file = dir.filePath(QStringLiteral("repliky/replika"));
    replicas.createReplica(asBackup);
    EXPECT_TRUE(yes.saw(QStringLiteral("Replikace databáze jako záloha proběhla v pořádku.")));
    // The target was given without an extension, and the archive is expected with .CAR added.
    const QString archive = dir.filePath(QStringLiteral("repliky/replika.CAR"));
    ASSERT_TRUE(QFileInfo::exists(archive));
    QStringList packed;
    for (const TFoundFile &f : manager.foundFiles())
        packed << QFileInfo(f.path).fileName();
    EXPECT_EQ(packed.size(), 2);
    EXPECT_TRUE(packed.contains(manager.Comment));
    EXPECT_TRUE(packed.contains(manager.Comment + QStringLiteral(".base")));

    // A replica file changed on both sides, synchronised both ways.
    TReplicaTarget asFile;
    asFile.databaseFile = dir.filePath(QStringLiteral("repliky/pobocka.db"));
    replicas.createReplica(asFile);
    // Both replicas were made before this update, so the archive still holds 'Jana' in row '1'.
    // The last part of the test depends on that order.
    conn->execute(QStringLiteral("update Osoba set Jmeno = 'Centrála' where RC = '1'"));
    {
        // The block closes the handle before the replica is synchronised. Row '1' now differs on
        // both sides and must conflict, while row '2' is new on one side only and must simply be
        // taken over, making two rows.
        TSQLiteHandle r(asFile.databaseFile, TSQLiteHandle::TMode::ReadWrite);
        r.exec(QStringLiteral("UPDATE Osoba SET Jmeno = 'Pobočka' WHERE RC = '1'"));
        r.exec(QStringLiteral("INSERT INTO Osoba VALUES ('2', 'Nový')"));
    }
    TReplicaSource source;
    source.databaseFile = asFile.databaseFile;
    source.type = TSyncType::ImportExport;
    // Agrees to everything except the question whether all conflicts are resolved, so they must
    // stay recorded.
    MessageRecorder keep([](const QString &q) -> std::optional<bool> {
        return !q.startsWith(PrepareMsgText(QStringLiteral("Jsou všechny konflikty")));
    });
    replicas.synchronize(source);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from Osoba")).toInt(), 2);
    // In a conflict the open database keeps its own value; the replica's 'Pobočka' is only listed,
    // on screen and in the log.
    EXPECT_EQ(scalar(QStringLiteral("select Jmeno from Osoba where RC = '1'")).toString(), QStringLiteral("Centrála"));
    EXPECT_TRUE(keep.saw(QStringLiteral("Synchronizace databáze proběhla s konflikty.")));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0], QStringLiteral("Seznam konfliktů symchronizace databáze"));
    EXPECT_TRUE(shown.contains(QStringLiteral("Jmeno:\tPobočka")));
    const QString entry = logged(QStringLiteral("Synchronizace databáze s replikou.%"));
    EXPECT_TRUE(entry.startsWith(QStringLiteral("Synchronizace databáze s replikou. (Vyskytly se konflikty)|Typ: Import / "
                                                "Export\rZdrojová replika: ")))
        << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("Jmeno:\tPobočka")));
    EXPECT_FALSE(TReplicaConflictList(database).isEmpty()) << "kept until resolved";

    // From the backup archive: always an import, here without conflicts.
    TReplicaSource fromBackup;
    fromBackup.fromDatabase = false;
    fromBackup.archive.file = archive;
    // Export is requested on purpose, to show that it is overridden for an archive. The log check
    // includes the \r right after "Import", so "Import / Export" would not pass.
    fromBackup.type = TSyncType::Export;
    MessageRecorder resolve([](const QString &) -> std::optional<bool> { return true; });
    replicas.synchronize(fromBackup);
    EXPECT_TRUE(resolve.saw(QStringLiteral("Synchronizace databáze ze zálohy repliky databáze proběhla v pořádku.")));
    EXPECT_TRUE(logged(QStringLiteral("Synchronizace databáze ze zálohy%")).contains(QStringLiteral("Typ: Import\r")));
    // The archived row is still the 'Jana' both sides started from, so the replica brings no
    // change of its own and the later 'Centrála' must not be overwritten.
    EXPECT_EQ(scalar(QStringLiteral("select Jmeno from Osoba where RC = '1'")).toString(), QStringLiteral("Centrála"));
}

INSTANTIATE_TEST_SUITE_P(Db, DatabaseReplicasTest, testing::Values(TestBackend::SQLite), testBackendName);

// A plain test without the fixture: the refusal depends on the kind of database named in the
// connection string, and nothing here opens the connection.
TEST(DatabaseReplicasPlatform, ReplicasExistOnlyForFileDatabases)
{
    TConnection server(QStringLiteral("Provider=Firebird;Data Source=127.0.0.1/3050:/data/x.fdb;User ID=U;Password=P"));
    TestBackupHost host(server, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
    TCompressionManager manager;
    TDatabaseReplicas replicas(host, manager);
    MessageRecorder messages;
    TReplicaTarget target;
    target.databaseFile = QStringLiteral("/tmp/never.db");
    EXPECT_THROW(replicas.createReplica(target), ECompressionManagerError);
    // An empty source is enough, since the refusal must not depend on which replica was chosen.
    EXPECT_THROW(replicas.synchronize(TReplicaSource()), ECompressionManagerError);
    EXPECT_TRUE(messages.texts.isEmpty()) << "refused before anything is asked or reported";
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/never.db")));
}
