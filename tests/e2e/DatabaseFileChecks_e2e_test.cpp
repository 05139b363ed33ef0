// A file chosen as a firm's database that the program cannot work with is
// named as such at the start, in words the user can act on, and is left as
// it was, with nothing beside it: another program's SQLite database (also one
// kept with a write-ahead log), a file that is no database, a database whose
// pages past its schema are damaged. A database that may only be read (its
// file, or the whole disk) is said to be so before the first change fails.

#include "ProgramRun.h"

#include "DatabaseListFile.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"
#include "TMainDataModule.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>

#include <unistd.h>

namespace {

class DatabaseFileChecks : public ProgramRun {
protected:
    // The database list with one firm whose database is the file.
    void listFirm(const QString &firm, const QString &file)
    {
        TGConfigurationContainer list;
        list.setContext(QStringLiteral("\\ListOfDatabases\\") + firm, true)
            ->currentSetString(QStringLiteral("MDBDatabasePath"), file, true);
        list.setContext(QString(), false);
        DatabaseListFile::save(list);
    }
    // The file made one that this process may not write, as long as this
    // lives: by its permissions, or for the superuser (who writes any file)
    // by the immutable flag where the file system keeps one.
    struct ReadOnlyFile {
        explicit ReadOnlyFile(const QString &file)
            : file(file)
            , asRoot(::geteuid() == 0)
        {
            made = asRoot ? QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), file}) == 0
                          : QFile::setPermissions(file, QFileDevice::ReadOwner);
        }
        ~ReadOnlyFile()
        {
            if (asRoot)
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), file});
            else
                QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        QString file;
        bool asRoot;
        bool made = false;
    };
    static QByteArray bytesOf(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The files SQLite keeps beside a database while it works with it.
    static QStringList besideOf(const QString &file)
    {
        QStringList found;
        for (const char *suffix : {"-wal", "-shm", "-journal"})
            if (QFileInfo::exists(file + QLatin1String(suffix)))
                found << QLatin1String(suffix);
        return found;
    }
    static void makeForeign(const QString &file, bool withLog)
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            if (withLog)
                QSqlQuery(db).exec(QStringLiteral("pragma journal_mode=wal"));
            QSqlQuery(db).exec(QStringLiteral("create table Cizi (Id integer primary key)"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    }
};

TEST_P(DatabaseFileChecks, AFileTheProgramCannotWorkWithIsNamedAndLeftAsItWas)
{
    // Another program's database (and one with a write-ahead log), a text,
    // and a database of the program whose last pages are overwritten.
    const QString foreign = programFolder() + QStringLiteral("/cizi.db");
    makeForeign(foreign, false);
    const QString foreignWithLog = programFolder() + QStringLiteral("/cizi-wal.db");
    makeForeign(foreignWithLog, true);
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    stop();
    const QString damaged = programFolder() + QStringLiteral("/poskozena.db");
    ASSERT_TRUE(QFile::copy(programFolder() + QStringLiteral("/data.db"), damaged));
    {
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 8 * 4096);
        f.seek(f.size() - 3 * 4096);
        f.write(QByteArray(3 * 4096, '\x5a'));
    }
    const QString garbage = programFolder() + QStringLiteral("/smeti.db");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("toto není databáze\n").repeated(300));
    }
    const struct {
        const char *firm;
        QString file;
        QString says;
    } cases[] = {
        {"Cizí", foreign,
         QStringLiteral("Chyba připojení k databázi!\rDatabáze \"%1\" není databází tohoto programu (chybí v ní jeho "
                        "tabulka SYS_DDEF).\rZvolte databázi programu, nebo ji nechte vytvořit v novém souboru.")
             .arg(foreign)},
        {"Cizí s deníkem", foreignWithLog,
         QStringLiteral("Chyba připojení k databázi!\rDatabáze \"%1\" není databází tohoto programu (chybí v ní jeho "
                        "tabulka SYS_DDEF).\rZvolte databázi programu, nebo ji nechte vytvořit v novém souboru.")
             .arg(foreignWithLog)},
        {"Smetí", garbage,
         QStringLiteral("Chyba připojení k databázi!\rDatabázi \"%1\" nelze číst: Soubor není databází SQLite, nebo "
                        "je jeho začátek poškozený.")
             .arg(garbage)},
        {"Poškozená", damaged,
         QStringLiteral("Chyba připojení k databázi!\rDatabázi \"%1\" nelze použít: Soubor databáze je poškozený")
             .arg(damaged)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firm);
        const QByteArray before = bytesOf(c.file);
        listFirm(QString::fromUtf8(c.firm), c.file);
        takeMessages();
        start({QStringLiteral("/ML:") + QString::fromUtf8(c.firm)});
        const QStringList said = takeMessages();
        EXPECT_TRUE(std::any_of(said.begin(), said.end(),
                                [&](const QString &m) { return m.startsWith(PrepareMsgText(c.says)); }))
            << said.join(u'\n').toStdString();
        for (const QString &m : said)
            EXPECT_FALSE(m.contains(QStringLiteral("no such table")) || m.contains(QStringLiteral("not a database")) ||
                         m.contains(QStringLiteral("Řádek")))
                << m.toStdString();
        EXPECT_FALSE(module && module->connection().connected());
        stop();
        EXPECT_EQ(bytesOf(c.file), before) << "the file was changed";
        EXPECT_EQ(besideOf(c.file), QStringList()) << "left beside the file";
    }
}

// A database file the user may not write: the start says so, and the program
// works with it for reading.
TEST_P(DatabaseFileChecks, AReadOnlyDatabaseIsSaidToBeSoAtTheStart)
{
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    stop();
    const QString file = programFolder() + QStringLiteral("/data.db");
    const ReadOnlyFile readOnly(file);
    if (!readOnly.made)
        GTEST_SKIP() << "the superuser writes any file, and this file system keeps no immutable flag";
    takeMessages();
    ASSERT_TRUE(start());
    const QStringList said = takeMessages();
    EXPECT_TRUE(said.contains(PrepareMsgText(QStringLiteral("Databáze \"%1\" je jen pro čtení: její soubor nebo disk "
                                                            "nelze zapisovat.\rProgram z ní může jen číst, žádnou změnu "
                                                            "do ní neuloží.")
                                                 .arg(file))))
        << said.join(u'\n').toStdString();
    EXPECT_TRUE(module->connection().connected());
    stop();
    EXPECT_EQ(besideOf(file), QStringList()) << "left beside the file";
}

// A database on a disk mounted for reading only (a CD, a write-protected
// card, a share mounted so): said to be so, in the same words, and read.
// Mounting needs the superuser.
TEST_P(DatabaseFileChecks, ADatabaseOnADiskMountedForReadingIsSaidToBeSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a disk is mounted by the superuser";
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    stop();
    QTemporaryDir disk;
    struct Mount {
        QString at;
        bool made = false;
        ~Mount()
        {
            if (made)
                QProcess::execute(QStringLiteral("umount"), {at});
        }
    } mount{disk.path()};
    mount.made = QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                                             QStringLiteral("-o"), QStringLiteral("size=64m"),
                                                             QStringLiteral("tmpfs"), disk.path()}) == 0;
    if (!mount.made)
        GTEST_SKIP() << "no disk can be mounted here";
    const QString file = disk.filePath(QStringLiteral("firma.db"));
    ASSERT_TRUE(QFile::copy(programFolder() + QStringLiteral("/data.db"), file));
    ASSERT_EQ(QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,ro"), disk.path()}),
              0);
    listFirm(QStringLiteral("Na disku jen ke čtení"), file);
    takeMessages();
    start({QStringLiteral("/ML:Na disku jen ke čtení")});
    const QStringList said = takeMessages();
    EXPECT_TRUE(said.contains(PrepareMsgText(QStringLiteral("Databáze \"%1\" je jen pro čtení: její soubor nebo disk "
                                                            "nelze zapisovat.\rProgram z ní může jen číst, žádnou změnu "
                                                            "do ní neuloží.")
                                                 .arg(file))))
        << said.join(u'\n').toStdString();
    EXPECT_TRUE(module && module->connection().connected());
    stop();
}

INSTANTIATE_TEST_SUITE_P(Db, DatabaseFileChecks, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
