// Backup and restore of the firms of the database list: one archive per
// ticked firm named in a safe form, nothing reported when nothing is ticked,
// and an archive restored only over the firm whose database it holds.

#include "BackupTestSupport.h"
#include "SQLiteHandle.h"
#include "TConnection.h"
#include "TListedDatabasesBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Backs up and restores the firms of a database list, checking messages, return values and row
// counts. Each fixture test gets two SQLite firm databases in a temporary directory, a main
// connection open on the first, and a host that lists both plus a Firebird firm. A test backs up
// into the shared medium folder, changes the databases behind the program's back, then restores
// and counts the rows of Osoba on disk. MessageRecorder plays the user: it answers the questions
// and keeps the texts for the checks. The safe file names and the listing of archives are tested
// without the fixture.
class ListedDatabasesTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The row counts differ so that a restored database can be told by its size: 30 rows are
        // from Stavby's archive, 40 from Ekonomka's.
        firmA = makeFirm(QStringLiteral("stavby/data.db"), 30);
        firmB = makeFirm(QStringLiteral("ekonomka/ekonomka.db"), 40);
        QDir().mkpath(dir.filePath(QStringLiteral("zalohy")));
        main = std::make_unique<TConnection>(QStringLiteral("Provider=SQLite;Data Source=") + firmA);
        main->open();
        host = std::make_unique<TestBackupHost>(*main, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
        // One firm for each way of naming a database here: a plain file path, an SQLite connection
        // string, and a Firebird connection string, whose backup must be refused.
        host->databases = {{QStringLiteral("Stavby s.r.o."), firmA, QString()},
                           {QStringLiteral("Účetní / Ekonomka"), QString(), QStringLiteral("Provider=SQLite;Data Source=") + firmB},
                           {QStringLiteral("Centrála"), QString(),
                            QStringLiteral("Provider=Firebird;Data Source=server/3050:/data/c.fdb;User ID=U;Password=P")}};
        medium.folder = dir.filePath(QStringLiteral("zalohy"));
    }
    QString makeFirm(const QString &relative, int rows)
    {
        const QString path = dir.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        TSQLiteHandle db(path, TSQLiteHandle::TMode::Create);
        db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.exec(QStringLiteral("CREATE TABLE SYS_DDEF (applicationID varchar(15) primary key)"));
        db.exec(QStringLiteral("CREATE TABLE SYS_USR (applicationID varchar(15), UserName varchar(25), primary key "
                               "(applicationID, UserName))"));
        db.exec(QStringLiteral("CREATE TABLE Osoba (RC varchar(10) primary key)"));
        // One transaction around the inserts: outside it SQLite would commit every row by itself,
        // which is far slower.
        db.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < rows; ++i)
            db.exec(QStringLiteral("INSERT INTO Osoba VALUES ('%1')").arg(i));
        db.exec(QStringLiteral("COMMIT"));
        return path;
    }
    // Counts through a handle of its own rather than through the program's connection, so the
    // result is what the file itself holds.
    static int rows(const QString &file)
    {
        TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadOnly);
        return db.scalar(QStringLiteral("SELECT count(*) FROM Osoba")).toInt();
    }
    static void exec(const QString &file, const QString &sql)
    {
        TSQLiteHandle db(file, TSQLiteHandle::TMode::ReadWrite);
        db.exec(sql);
    }
    // Turns a refusal into its message for comparison. The return value of restore is dropped, so
    // "<no error>" says only that nothing was thrown, not that anything was restored; callers
    // check the rows as well.
    QString restoreError(const QStringList &archives)
    {
        TCompressionManager m;
        TListedDatabasesBackup b(*host, m);
        try {
            b.restore(archives, medium);
        } catch (const TGException &e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    // The order of these fields matters at the end of a test: members are destroyed in reverse, so
    // the host goes before the connection it was given, and both go before the directory with
    // their files.
    QTemporaryDir dir;
    QString firmA, firmB;
    std::unique_ptr<TConnection> main;
    std::unique_ptr<TestBackupHost> host;
    TFirmsMedium medium;
};

} // namespace

TEST_F(ListedDatabasesTest, BackupOfTheTickedFirms)
{
    TCompressionManager m;
    TListedDatabasesBackup b(*host, m);
    // The Firebird firm is listed like the others; it is refused only when its backup is asked
    // for.
    EXPECT_EQ(b.firms(), (QStringList{QStringLiteral("Stavby s.r.o."), QStringLiteral("Účetní / Ekonomka"),
                                      QStringLiteral("Centrála")}));
    {
        MessageRecorder messages;
        EXPECT_FALSE(b.backup({}, medium));
        EXPECT_FALSE(messages.saw(QStringLiteral("Zálohování databáze proběhlo úspěšně.")));
        EXPECT_TRUE(messages.saw(QStringLiteral("Není zvolena žádná firma k zálohování!")));
    }
    MessageRecorder messages;
    EXPECT_TRUE(b.backup({QStringLiteral("Stavby s.r.o."), QStringLiteral("Účetní / Ekonomka")}, medium));
    EXPECT_TRUE(messages.saw(QStringLiteral("Zálohování databáze proběhlo úspěšně.")));
    // Archives are listed without their .CAR extension, and under the safe name: the slash of
    // "Účetní / Ekonomka" comes back as an underscore.
    EXPECT_EQ(TListedDatabasesBackup::archives(medium.folder),
              (QStringList{QStringLiteral("Stavby s.r.o."), QStringLiteral("Účetní _ Ekonomka")}));
    EXPECT_TRUE(main->connected()) << "the open database was never closed";

    MessageRecorder refused;
    try {
        // Refused by an exception, not by a false result as with an empty selection; FAIL is
        // reached only if backup returns.
        b.backup({QStringLiteral("Centrála")}, medium);
        FAIL();
    } catch (const ECompressionManagerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Zálohování dat firem lze provádět jen pokud databázi firmy tvoří soubor databáze SQLite (*.db) !"));
    }
}

// A folder without archives lists none; one that cannot be read says so
// instead of showing as empty (for the superuser, who reads every folder, a
// file named as the folder stands for it).
TEST(ListedDatabasesNames, AFolderThatCannotBeReadIsSaidToBe)
{
    QTemporaryDir dir;
    // A folder that does not exist counts as one without archives and throws nothing.
    EXPECT_TRUE(TListedDatabasesBackup::archives(dir.filePath(QStringLiteral("chybi"))).isEmpty());
    const QString closed = dir.filePath(QStringLiteral("zavrena"));
    if (::geteuid() == 0) {
        QFile file(closed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    } else {
        ASSERT_TRUE(QDir().mkpath(closed));
        // Write permission alone does not let even the owner list a directory.
        ASSERT_TRUE(QFile::setPermissions(closed, QFileDevice::WriteOwner));
    }
    try {
        TListedDatabasesBackup::archives(closed);
        ADD_FAILURE() << "an unreadable folder listed as empty";
    } catch (const TGException &e) {
        // Only the start is compared, because the reason that follows the path comes from the
        // system.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Složku: \"%1\" nelze číst: ").arg(closed)))
            << e.message().toStdString();
    }
    // Gives the owner reading and searching back, so that the temporary directory can be removed
    // with its contents.
    QFile::setPermissions(closed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The expected names show several rules at once. In "../../etc/x" the slashes become underscores
// and so does the leading dot, which gives "_._.._etc_x"; dots further in stay. " .skrytá " loses
// its outer spaces before the dot is replaced, and an empty name still yields a usable "_".
TEST(ListedDatabasesNames, SafeFileNames)
{
    struct Case {
        const char *firm, *file;
    } cases[] = {{"Stavby s.r.o.", "Stavby s.r.o."}, {"../../etc/x", "_._.._etc_x"},  {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i"},
                 {" .skrytá ", "_skrytá"},           {"", "_"},                       {"řádek\nnový", "řádek_nový"}};
    for (const Case &c : cases)
        EXPECT_EQ(TListedDatabasesBackup::safeFileName(QString::fromUtf8(c.firm)), QString::fromUtf8(c.file)) << c.firm;
}

TEST_F(ListedDatabasesTest, RestoreOnlyOverTheFirmTheArchiveWasMadeFor)
{
    {
        MessageRecorder quiet;
        TCompressionManager m;
        TListedDatabasesBackup(*host, m).backup({QStringLiteral("Stavby s.r.o."), QStringLiteral("Účetní / Ekonomka")},
                                               medium);
    }
    // Both tables are emptied after the backup, so a row found later can only have come out of an
    // archive.
    exec(firmA, QStringLiteral("DELETE FROM Osoba"));
    exec(firmB, QStringLiteral("DELETE FROM Osoba"));

    // Ekonomka's archive under the name of Stavby: refused, nothing touched.
    QFile::copy(medium.folder + QStringLiteral("/Stavby s.r.o..CAR"), medium.folder + QStringLiteral("/keep.CAR"));
    // QFile::copy does not overwrite, so the name has to be free before the other firm's archive
    // takes it.
    QFile::remove(medium.folder + QStringLiteral("/Stavby s.r.o..CAR"));
    QFile::copy(medium.folder + QStringLiteral("/Účetní _ Ekonomka.CAR"), medium.folder + QStringLiteral("/Stavby s.r.o..CAR"));
    {
        // Every question is answered with yes, so the refusal comes from the check of the archive
        // and not from the user.
        MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
        const QString message = restoreError({QStringLiteral("Stavby s.r.o.")});
        EXPECT_TRUE(message.startsWith(QStringLiteral("Archív: \""))) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral("Databázi nelze z archívu obnovit!")));
        // Still empty: had the wrong archive been accepted, Ekonomka's 40 rows would be here.
        EXPECT_EQ(rows(firmA), 0);
    }
    // The foreign archive has to go first, since QFile::rename fails when the target exists.
    QFile::remove(medium.folder + QStringLiteral("/Stavby s.r.o..CAR"));
    QFile::rename(medium.folder + QStringLiteral("/keep.CAR"), medium.folder + QStringLiteral("/Stavby s.r.o..CAR"));

    // Two archives, the second declined: the first is restored, no success is reported.
    QStringList asked;
    MessageRecorder answers([&](const QString &q) -> std::optional<bool> {
        asked << q;
        // Declines just the questions that mention Ekonomka, so the two archives of one call end
        // differently.
        return !q.contains(QStringLiteral("Ekonomka"));
    });
    TCompressionManager m;
    TListedDatabasesBackup b(*host, m);
    // False although the first firm was restored: one declined archive is enough to withhold the
    // success.
    EXPECT_FALSE(b.restore({QStringLiteral("Stavby s.r.o."), QStringLiteral("Účetní _ Ekonomka")}, medium));
    EXPECT_EQ(rows(firmA), 30);
    EXPECT_EQ(rows(firmB), 0);
    // Pins the whole dialogue: a question added to or dropped from the restore shows up here.
    EXPECT_EQ(asked.size(), 3);
    EXPECT_FALSE(answers.saw(QStringLiteral("Obnova databáze proběhla úspěšně.")));
    // The program's connection on that firm was closed for the replacement and is open again.
    ASSERT_TRUE(main->connected());
    // Asked through the program's own connection, which must see the restored file and not the one
    // it had open before.
    QSqlQuery q(main->database());
    ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from Osoba")) && q.next());
    EXPECT_EQ(q.value(0).toInt(), 30);
    // One upgrade for the one firm that was restored; the declined one does not count.
    EXPECT_EQ(host->upgrades, 1);

    // Nothing ticked is nothing restored.
    MessageRecorder nothing;
    EXPECT_FALSE(b.restore({}, medium));
    EXPECT_TRUE(nothing.saw(QStringLiteral("Není zvolena žázná položka pro obnovu!")));
}

TEST_F(ListedDatabasesTest, RestoreRefusedWhileAnotherProgramHasTheFirmOpen)
{
    {
        MessageRecorder quiet;
        TCompressionManager m;
        TListedDatabasesBackup(*host, m).backup({QStringLiteral("Účetní / Ekonomka")}, medium);
    }
    // RC is text and compares as text: '10' and '2' are greater than '1', so of the keys '0' to
    // '39' only '0' and '1' stay, two rows.
    exec(firmB, QStringLiteral("DELETE FROM Osoba WHERE RC > '1'"));
    TConnection other(QStringLiteral("Provider=SQLite;Data Source=") + firmB);
    other.open();
    // SQLite opens files lazily; a query makes sure this connection really uses the database.
    QSqlQuery(other.database()).exec(QStringLiteral("select count(*) from Osoba"));
    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    const QString message = restoreError({QStringLiteral("Účetní _ Ekonomka")});
    EXPECT_TRUE(message.contains(QStringLiteral("je otevřená jiným spojením"))) << message.toStdString();
    const int left = rows(firmB);
    // Fewer than the archive's 40 rows, so the refused restore did not replace the file.
    EXPECT_LT(left, 40);
    // Closing this connection is all that changes before the same call succeeds, which shows it
    // was the obstacle.
    other.close();
    EXPECT_EQ(restoreError({QStringLiteral("Účetní _ Ekonomka")}), QStringLiteral("<no error>"));
    EXPECT_EQ(rows(firmB), 40);
}

TEST_F(ListedDatabasesTest, ADesignMasterFirmGoesBackWithoutTheUpgrade)
{
    // The restructuring refuses the design master of replicas: the restore
    // does not ask for it, rather than fail after the database was replaced.
    exec(firmB, QStringLiteral("PRAGMA user_version = 1"));
    MessageRecorder yes([](const QString &) -> std::optional<bool> { return true; });
    TCompressionManager m;
    TListedDatabasesBackup b(*host, m);
    // The mark was set before this backup, so the archive carries it; the rest of the test needs
    // the archive, hence the assertion.
    ASSERT_TRUE(b.backup({QStringLiteral("Účetní / Ekonomka")}, medium));
    exec(firmB, QStringLiteral("DELETE FROM Osoba"));
    EXPECT_TRUE(b.restore({QStringLiteral("Účetní _ Ekonomka")}, medium));
    EXPECT_EQ(rows(firmB), 40);
    EXPECT_EQ(sqliteReplicaKind(firmB), 1);
    EXPECT_EQ(host->upgrades, 0);
}
