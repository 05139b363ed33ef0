// Backups onto removable media in place of diskettes: the user is asked for
// each medium, every volume is sized to the medium's free room, an old volume
// may be replaced, and nothing else on the medium is ever deleted.

#include "BackupTestSupport.h"
#include "DbTestDatabase.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDatabaseBackup.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace {

// Backs up a database onto a plain folder that plays the removable medium, and restores it from
// there. SetUp fills a table with 12000 rows of noise and replaces the probe of the medium's space
// by a function that reads readable and freeRoom. A test sets these two fields first, hands media
// to a TDatabaseBackup, and lets a MessageRecorder answer the requests for media. What ended up in
// the folder, what was asked and how many rows the table has then decide the result.
class MediumBackupTest : public DbFrameworkTest {
protected:
    void SetUp() override
    {
        DbFrameworkTest::SetUp();
        // A skip or a fatal failure in the base class leaves only that function, so without this
        // check the set-up would go on without its database.
        if (IsSkipped() || HasFailure())
            return;
        createSystemTable(SystemTableNames::SYS_DDEF);
        createSystemTable(SystemTableNames::SYS_USR);
        conn->execute(QStringLiteral("create table Sum (id integer primary key, v varchar(80))"));
        // The fixed seed gives the same rows in every run. Random letters hold about 4.7 bits
        // each, so 60 of them shrink to some 35 bytes at best and 12000 rows to about 420000, more
        // than one medium of 250000 bytes can take.
        QRandomGenerator random(11);
        conn->beginTransaction();
        for (int i = 1; i <= 12000; ++i) {
            QByteArray noise(60, 0);
            for (char &c : noise)
                c = char('a' + random.bounded(26));
            conn->execute(QStringLiteral("insert into Sum (id, v) values (?, ?)"), {i, QString::fromLatin1(noise)});
        }
        conn->commit();
        host = std::make_unique<TestBackupHost>(*conn, QStringLiteral("KVORIX"), QStringLiteral("SPRÁVCE"));
        medium = dir.filePath(QStringLiteral("usb"));
        QDir().mkpath(medium);
        // The function keeps a pointer to the fixture, so copies of media given to several backups
        // go on reading the same two fields.
        media.space = [this](const QString &path) {
            TMediumSpace s;
            // Counts down the failures: with readable at 1 the first look at the medium fails and
            // the second succeeds, as does each later one. Looks at other paths do not use up the
            // count.
            s.readable = path == medium && readable-- <= 0;
            s.total = 16 * 1024 * 1024;
            // The room does not shrink as volumes are written, so each request finds what looks
            // like a fresh medium although the folder stays the same.
            s.free = freeRoom;
            return s;
        };
    }
    int rows() { return scalar(QStringLiteral("select count(*) from Sum")).toInt(); }
    QString firstRequest() const
    {
        return QStringLiteral("Vložte výměnné médium č.1 do %1 !\r\nNevejde-li se záloha na jedno médium, pokračuje "
                              "na dalších. Starší záloha stejného jména na těchto médiích pak není celá, dokud "
                              "zálohování neskončí.")
            .arg(medium);
    }
    // Sorted by name, so that the list can be compared with a full listing of the folder.
    QStringList volumesOnMedium() const
    {
        return QDir(medium).entryList({QStringLiteral("KVORIX_MDB.*")}, QDir::Files, QDir::Name);
    }

    std::unique_ptr<TestBackupHost> host;
    TCompressionManager manager;
    TMediaAccess media;
    QString medium;
    qint64 freeRoom = 250000;
    int readable = 0; // reads that fail before the medium can be read
};

} // namespace

TEST_P(MediumBackupTest, VolumesFillEachMediumAndNothingElseIsDeleted)
{
    TDatabaseBackup b(*host, manager);
    b.media = media;
    writeBytes(medium + QStringLiteral("/photo.jpg"), "holiday");
    // This is the name the second volume will take, so the backup meets an old volume in its way.
    writeBytes(medium + QStringLiteral("/KVORIX_MDB.CA1"), "an old volume");
    readable = 1; // the first look at the medium fails once
    QStringList asked;
    MessageRecorder messages([&](const QString &text) -> std::optional<bool> {
        asked << text;
        return true;
    });
    TBackupMedium m;
    m.removable = true;
    m.mediumPath = medium;
    b.backup(m);

    EXPECT_EQ(messages.texts.value(0), PrepareMsgText(firstRequest()));
    EXPECT_TRUE(messages.saw(QStringLiteral("Chyba při testu výměnného média.")));
    EXPECT_TRUE(messages.saw(QStringLiteral("Vložte výměnné médium č.2 do %1 !").arg(medium)));
    EXPECT_TRUE(messages.saw(QStringLiteral("Soubor: \"%1/KVORIX_MDB.CA1\" již existuje.").arg(medium)));
    EXPECT_EQ(QFileInfo(medium + QStringLiteral("/photo.jpg")).size(), 7) << "the medium is never wiped";
    int volumes = 0;
    for (const QFileInfo &v : QDir(medium).entryInfoList({QStringLiteral("KVORIX_MDB.*")}, QDir::Files)) {
        ++volumes;
        // Holds for the last volume too, which may be smaller.
        EXPECT_LE(v.size(), freeRoom) << v.fileName().toStdString();
    }
    EXPECT_GE(volumes, 2);

    // The restore asks for each medium by its volume; a missing one may be waited for or given up.
    conn->execute(QStringLiteral("delete from Sum where id > 5"));
    // Takes the second volume away: the restore can read the .CAR file and then has to ask for the
    // next medium.
    QFile::rename(medium + QStringLiteral("/KVORIX_MDB.CA1"), medium + QStringLiteral("/elsewhere"));
    MessageRecorder givingUp([](const QString &) -> std::optional<bool> { return false; });
    TCompressionManager restoreManager;
    TDatabaseBackup r(*host, restoreManager);
    r.media = media;
    EXPECT_THROW(r.restore(m), EAbort);
    EXPECT_TRUE(givingUp.saw(QStringLiteral("Médium je vadné, nebo není připojeno, nebo je připojeno jiné médium.")));
    // The five rows left by the deletion are still there, so giving up halfway changed nothing in
    // the database.
    EXPECT_EQ(rows(), 5);

    QFile::rename(medium + QStringLiteral("/elsewhere"), medium + QStringLiteral("/KVORIX_MDB.CA1"));
    MessageRecorder restoring;
    // The manager that went through the abandoned restore is used again; anything it kept from
    // that run would disturb this one.
    TDatabaseBackup r2(*host, restoreManager);
    r2.media = media;
    r2.restore(m);
    EXPECT_EQ(restoring.texts.value(0),
              PrepareMsgText(QStringLiteral("Vložte výměnné médium č.1 se souborem: \"%1/KVORIX_MDB.CAR\" !").arg(medium)));
    EXPECT_EQ(rows(), 12000);
}

// A medium with more room than a volume may take gets every volume, asked
// for once; the volumes replace the older archive together.
TEST_P(MediumBackupTest, AMediumWithRoomForEveryVolumeIsAskedForOnce)
{
    freeRoom = 16 * 1024 * 1024;
    const auto backUp = [&] {
        TDatabaseBackup b(*host, manager);
        b.media = media;
        // With 16 MB free only this limit splits the archive; without it one volume could hold
        // everything.
        b.media.largestVolume = 250000;
        TBackupMedium m;
        m.removable = true;
        m.mediumPath = medium;
        b.backup(m);
    };
    MessageRecorder messages([](const QString &) -> std::optional<bool> { return true; });
    backUp();
    EXPECT_EQ(messages.texts.value(0), PrepareMsgText(firstRequest()));
    EXPECT_FALSE(messages.saw(QStringLiteral("Vložte výměnné médium č.2")));
    const QStringList volumes = volumesOnMedium();
    EXPECT_GE(volumes.size(), 2);
    // Hidden entries are listed too, so a temporary or set-aside file under another name would
    // break the equality.
    EXPECT_EQ(QDir(medium).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), volumes)
        << "nothing left aside";
}

TEST_P(MediumBackupTest, AMediumThatCannotBeReadEndsTheBackupSilently)
{
    TDatabaseBackup b(*host, manager);
    b.media = media;
    // Far more failures than a backup needs to give up, so the medium stays unreadable throughout.
    readable = 1000;
    MessageRecorder messages([](const QString &text) -> std::optional<bool> {
        // Accepts the request for the medium and refuses only to try again after the failed test,
        // which is where the backup has to stop.
        return !text.startsWith(PrepareMsgText(QStringLiteral("Chyba při testu výměnného média.")));
    });
    TBackupMedium m;
    m.removable = true;
    m.mediumPath = medium;
    EXPECT_THROW(b.backup(m), EAbort);
    EXPECT_FALSE(messages.saw(QStringLiteral("Zálohování databáze proběhlo úspěšně.")));
}

INSTANTIATE_TEST_SUITE_P(Db, MediumBackupTest, testing::Values(TestBackend::SQLite), testBackendName);
