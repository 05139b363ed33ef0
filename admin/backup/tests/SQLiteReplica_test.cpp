// Replicas of a SQLite database: changes on both sides meet, a row changed on
// both keeps the master's version and the replica's goes into the conflict
// list (kept until resolved), nothing is lost, and replicas of another
// structure or in use are refused.

#include "SQLiteHandle.h"
#include "SQLiteReplica.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <sys/stat.h>

namespace {

// Synchronises a master database with a replica made from it and compares both sides row by row as
// text. Each test starts with six persons and one card on both sides, edits either file through
// short-lived handles, then calls synchronizeSQLiteReplica. Import carries the replica's changes
// into the master, Export the master's into the replica, and ImportExport does both. Conflicts
// come back as lines of text and also stay in a list kept with the master.
class SQLiteReplicaTest : public testing::Test {
protected:
    void SetUp() override
    {
        master = dir.filePath(QStringLiteral("data.db"));
        replica = dir.filePath(QStringLiteral("notebook/replika.db"));
        // SQLite creates database files but not the folders they lie in.
        QDir().mkpath(dir.filePath(QStringLiteral("notebook")));
        TSQLiteHandle db(master, TSQLiteHandle::TMode::Create);
        db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        // The two tables differ in their keys, text here and an integer in Karta; the blob column
        // shows how the conflict list words a binary value.
        db.exec(QStringLiteral("CREATE TABLE Osoba (RC varchar(10) NOT NULL PRIMARY KEY, Jmeno varchar(40), "
                               "Mesto varchar(40), Foto blob)"));
        db.exec(QStringLiteral("CREATE TABLE Karta (Cislo integer PRIMARY KEY, RC varchar(10))"));
        db.exec(QStringLiteral("BEGIN"));
        for (int i = 1; i <= 6; ++i)
            db.exec(QStringLiteral("INSERT INTO Osoba VALUES ('%1', 'Jméno %1', 'Brno', NULL)").arg(i));
        db.exec(QStringLiteral("COMMIT"));
        db.exec(QStringLiteral("INSERT INTO Karta VALUES (100, '1')"));
        // Comes last, so the replica starts with all the rows above and whatever a test writes
        // afterwards counts as a change.
        createSQLiteReplica(master, replica, QStringLiteral("Notebook vedoucího"));
    }
    static void exec(const QString &file, const QString &sql)
    {
        TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadWrite);
        db.exec(sql);
    }
    // One line for each row of both tables, in the order of their keys. RC sorts as text, so '10'
    // comes before '2'. Foto is left out, so a difference in it does not show here.
    static QStringList rows(const QString &file)
    {
        TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadOnly);
        QStringList all;
        // Joining NULL to a text in SQL gives NULL for the whole; coalesce keeps the rest of such
        // a row visible.
        for (const QVariant &v : db.column(QStringLiteral("SELECT RC || '|' || coalesce(Jmeno, '') || '|' || "
                                                          "coalesce(Mesto, '') FROM Osoba ORDER BY RC")))
            all << v.toString();
        for (const QVariant &v : db.column(QStringLiteral("SELECT Cislo || '|' || RC FROM Karta ORDER BY Cislo")))
            all << QStringLiteral("karta ") + v.toString();
        return all;
    }

    QTemporaryDir dir;
    QString master, replica;
};

} // namespace

TEST_F(SQLiteReplicaTest, CreatedReplicaIsACopyWithItsBase)
{
    EXPECT_EQ(rows(replica), rows(master));
    EXPECT_EQ(sqliteReplicaKind(replica), 2);
    EXPECT_TRUE(QFileInfo(replicaBasePath(replica)).isFile());
    TSQLiteHandle base(replicaBasePath(replica), TSQLiteHandle::TMode::ReadOnly);
    // The description given when the replica was created is kept in the base file.
    EXPECT_EQ(base.scalar(QStringLiteral("SELECT description FROM kvorix_replica")).toString(),
              QStringLiteral("Notebook vedoucího"));
    // A replica holds what the database holds: for its owner's eyes only.
    for (const QString &file : {replica, replicaBasePath(replica)}) {
        struct stat st;
        ASSERT_EQ(stat(QFile::encodeName(file).constData(), &st), 0);
        // The mask drops the bits for the file type and leaves the permissions: reading and
        // writing for the owner, nothing for others.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << file.toStdString();
    }
}

TEST_F(SQLiteReplicaTest, RoundTripBothWaysWithAConflict)
{
    // The master: a changed name, a new person, a deleted one, a new card.
    exec(master, QStringLiteral("UPDATE Osoba SET Jmeno = 'Jan' WHERE RC = '1'"));
    exec(master, QStringLiteral("INSERT INTO Osoba VALUES ('10', 'Nový v centrále', 'Praha', NULL)"));
    exec(master, QStringLiteral("DELETE FROM Osoba WHERE RC = '5'"));
    exec(master, QStringLiteral("INSERT INTO Karta VALUES (101, '10')"));
    // The replica: another column of the same row, a new person, a deletion.
    exec(replica, QStringLiteral("UPDATE Osoba SET Mesto = 'Zlín' WHERE RC = '1'"));
    exec(replica, QStringLiteral("INSERT INTO Osoba VALUES ('11', 'Nový na pobočce', 'Zlín', NULL)"));
    exec(replica, QStringLiteral("DELETE FROM Osoba WHERE RC = '4'"));
    // Both: the same value (no conflict) and different values (a conflict).
    exec(master, QStringLiteral("UPDATE Osoba SET Mesto = 'Ostrava' WHERE RC = '2'"));
    exec(replica, QStringLiteral("UPDATE Osoba SET Mesto = 'Ostrava' WHERE RC = '2'"));
    exec(master, QStringLiteral("UPDATE Osoba SET Jmeno = 'Centrála' WHERE RC = '3'"));
    // The name collides with the master's change, while Foto is changed here alone; the list below
    // must show both values of the replica.
    exec(replica, QStringLiteral("UPDATE Osoba SET Jmeno = 'Pobočka', Foto = x'0102' WHERE RC = '3'"));
    // Deleted in the replica, changed in the master: the row stays, listed.
    exec(master, QStringLiteral("UPDATE Osoba SET Jmeno = 'Změněná' WHERE RC = '6'"));
    exec(replica, QStringLiteral("DELETE FROM Osoba WHERE RC = '6'"));

    const QStringList conflicts = synchronizeSQLiteReplica(master, replica, TSyncType::ImportExport);
    // Row 1 is joined column by column, the name from the master and the town from the replica.
    // Rows 4 and 5 are gone from both sides, although each was deleted on one only. Row 2 was
    // given the same value twice and is no conflict.
    const QStringList expected = {QStringLiteral("1|Jan|Zlín"),          QStringLiteral("10|Nový v centrále|Praha"),
                                  QStringLiteral("11|Nový na pobočce|Zlín"), QStringLiteral("2|Jméno 2|Ostrava"),
                                  QStringLiteral("3|Centrála|Brno"),       QStringLiteral("6|Změněná|Brno"),
                                  QStringLiteral("karta 100|1"),           QStringLiteral("karta 101|10")};
    EXPECT_EQ(rows(master), expected);
    EXPECT_EQ(rows(replica), expected);
    EXPECT_EQ(sqliteReplicaKind(replica), 2);

    // The replica's losing versions, whole, as the list words them (in the
    // order the changes came).
    const QStringList header = {QStringLiteral("Tabulka:Osoba"), QString(50, QLatin1Char('-'))};
    // The unchanged town is listed too, so the losing row can be entered again from the list
    // alone.
    const QStringList row3 = {QStringLiteral("RC:\t3"), QStringLiteral("Jmeno:\tPobočka"), QStringLiteral("Mesto:\tBrno"),
                              QStringLiteral("Foto:\t<binární hodnota>"), QStringLiteral("\r")};
    // The replica deleted this row and has no values of its own to show, so the list gives those
    // the master kept; the NULL photo is an empty text.
    const QStringList row6 = {QStringLiteral("RC:\t6"), QStringLiteral("Jmeno:\tZměněná"), QStringLiteral("Mesto:\tBrno"),
                              QStringLiteral("Foto:\t"), QStringLiteral("\r")};
    // Either order of the two rows is accepted, but the table's heading stands once and one more
    // "\r" closes the list.
    EXPECT_TRUE(conflicts == header + row3 + row6 + QStringList{QStringLiteral("\r")} ||
                conflicts == header + row6 + row3 + QStringList{QStringLiteral("\r")})
        << conflicts.join(QLatin1Char('|')).toStdString();

    // A second run finds nothing new; the conflicts stay listed until resolved.
    EXPECT_TRUE(synchronizeSQLiteReplica(master, replica, TSyncType::ImportExport).isEmpty());
    TReplicaConflictList list(master);
    // The second run returned nothing, yet the list still has the lines of the first: the return
    // value carries only new conflicts, the list those not yet cleared.
    EXPECT_EQ(list.lines(), conflicts);
    list.clear();
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(SQLiteReplicaTest, ExportAndImportGoOneWayEach)
{
    // One row for each situation: row 1 changes in the master, row 2 in the replica, row 3 in
    // both.
    exec(master, QStringLiteral("UPDATE Osoba SET Jmeno = 'Z centrály' WHERE RC = '1'"));
    exec(replica, QStringLiteral("UPDATE Osoba SET Jmeno = 'Z pobočky' WHERE RC = '2'"));
    exec(replica, QStringLiteral("UPDATE Osoba SET Jmeno = 'Obě strany' WHERE RC = '3'"));
    exec(master, QStringLiteral("UPDATE Osoba SET Jmeno = 'Centrála vyhrává' WHERE RC = '3'"));

    // Not empty because of row 3, where the master's name replaces the replica's.
    EXPECT_FALSE(synchronizeSQLiteReplica(master, replica, TSyncType::Export).isEmpty());
    EXPECT_TRUE(rows(replica).contains(QStringLiteral("1|Z centrály|Brno")));
    EXPECT_TRUE(rows(replica).contains(QStringLiteral("2|Z pobočky|Brno")));   // the replica keeps its own
    EXPECT_TRUE(rows(replica).contains(QStringLiteral("3|Centrála vyhrává|Brno")));
    EXPECT_TRUE(rows(master).contains(QStringLiteral("2|Jméno 2|Brno")));      // nothing came back yet

    // The conflict on row 3 was settled by the export, so the import does not report it again.
    EXPECT_TRUE(synchronizeSQLiteReplica(master, replica, TSyncType::Import).isEmpty());
    EXPECT_TRUE(rows(master).contains(QStringLiteral("2|Z pobočky|Brno")));
    EXPECT_EQ(rows(master), rows(replica));
}

TEST_F(SQLiteReplicaTest, RefusedReplicasAreLeftAlone)
{
    // A change that exists in the replica alone and would be lost if a refused synchronisation
    // overwrote the file.
    exec(replica, QStringLiteral("UPDATE Osoba SET Jmeno = 'Jen v replice' WHERE RC = '1'"));
    const QStringList before = rows(replica);

    // The column is added on one side only, which makes the structures differ.
    exec(master, QStringLiteral("ALTER TABLE Osoba ADD COLUMN Telefon varchar(20)"));
    try {
        synchronizeSQLiteReplica(master, replica, TSyncType::ImportExport);
        FAIL() << "synchronised replicas of different structure";
    } catch (const ESQLiteFileError &e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Struktura databáze:"))) << e.what();
    }
    EXPECT_EQ(rows(replica), before);

    TSQLiteHandle open(replica, TSQLiteHandle::TMode::ReadWrite);
    open.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    open.scalar(QStringLiteral("SELECT count(*) FROM Osoba"));
    EXPECT_THROW(synchronizeSQLiteReplica(master, replica, TSyncType::Import), ESQLiteFileError);

    QFile::remove(replicaBasePath(replica));
    EXPECT_THROW(synchronizeSQLiteReplica(master, replica, TSyncType::Import), ESQLiteFileError);
}

TEST_F(SQLiteReplicaTest, TablesWithoutAKeyAreRefusedByName)
{
    // Such a table cannot be followed row by row: nothing is synchronised,
    // rather than its changes dropped without a word.
    for (const QString &file : {master, replica})
        exec(file, QStringLiteral("CREATE TABLE Poznamky (Text varchar(80))"));
    // Both sides have the table, so the structures agree and the missing key is the reason for the
    // refusal.
    exec(replica, QStringLiteral("INSERT INTO Poznamky VALUES ('z pobočky')"));
    exec(replica, QStringLiteral("UPDATE Osoba SET Jmeno = 'Jen v replice' WHERE RC = '1'"));
    const QStringList before = rows(master);
    try {
        synchronizeSQLiteReplica(master, replica, TSyncType::ImportExport);
        FAIL() << "synchronised a table without a primary key";
    } catch (const ESQLiteFileError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tabulky bez primárního klíče nelze replikovat: Poznamky\rDatabázi s "
                                              "replikou nelze synchronizovat, dokud tyto tabulky nemají primární klíč."));
    }
    // The change to Osoba, which has a key, was not carried over either: one table without a key
    // stops the whole run.
    EXPECT_EQ(rows(master), before);
    EXPECT_THROW(createSQLiteReplica(master, dir.filePath(QStringLiteral("druha.db")), QString()), ESQLiteFileError);
    // The refusal leaves no half-made replica behind.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("druha.db"))));
}

TEST_F(SQLiteReplicaTest, ExportsWhileTheMasterIsWrittenLoseNoRowOfIt)
{
    // The terminals go on writing into the master while a replica is brought
    // up to date; a later import must find none of those rows "deleted" in
    // the replica.
    exec(replica, QStringLiteral("UPDATE Osoba SET Jmeno = 'Jen v replice' WHERE RC = '2'"));
    std::atomic<bool> stop{false};
    // Holds the key of the last finished insert; it is stored after the statement, so a row still
    // being written is not counted.
    std::atomic<int> written{0};
    QString error;
    std::thread writer([&] {
        try {
            TSQLiteHandle db(master, TSQLiteHandle::TMode::ReadWrite);
            // Keys from 1000 up keep clear of card 100, which is there from the start.
            for (int i = 1000; !stop.load(); ++i) {
                db.exec(QStringLiteral("INSERT INTO Karta VALUES (%1, '1')").arg(i));
                written.store(i);
                // A busy terminal's pace, which leaves the synchronisation its turns at the lock.
                std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        } catch (const ESQLiteFileError &e) {
            error = e.message();
        }
    });
    while (written.load() < 1020 && error.isEmpty())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Both directions and the plain export take turns: even rounds run ImportExport, odd ones
    // Export, so an exchange in both directions follows each export but the last.
    for (int i = 0; i < 6; ++i)
        synchronizeSQLiteReplica(master, replica, i % 2 ? TSyncType::Export : TSyncType::ImportExport);
    stop.store(true);
    // After the join no more rows arrive, so the counts below compare settled numbers.
    writer.join();
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    const int cards = TSQLiteHandle(master, TSQLiteHandle::TMode::ReadOnly).scalar(QStringLiteral("SELECT count(*) FROM Karta")).toInt();
    // The keys run from 1000 to the last one inclusive, and card 100 comes on top: with 1020 as
    // the last key that is 21 new rows and one old, 22 in all.
    EXPECT_EQ(cards, written.load() - 1000 + 2);
    EXPECT_EQ(synchronizeSQLiteReplica(master, replica, TSyncType::Import), QStringList());
    // The import must not shrink the master: a row the exports had missed would look deleted in
    // the replica and be removed here.
    EXPECT_EQ(TSQLiteHandle(master, TSQLiteHandle::TMode::ReadOnly).scalar(QStringLiteral("SELECT count(*) FROM Karta")).toInt(),
              cards);
    // The replica's own change, made before the writer started, also reached the master.
    EXPECT_EQ(TSQLiteHandle(master, TSQLiteHandle::TMode::ReadOnly)
                  .scalar(QStringLiteral("SELECT Jmeno FROM Osoba WHERE RC = '2'"))
                  .toString(),
              QStringLiteral("Jen v replice"));
}
