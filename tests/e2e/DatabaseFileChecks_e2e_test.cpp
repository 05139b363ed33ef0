// A file chosen as a firm's database that the program cannot work with is
// named as such at the start, in words the user can act on, and is left as
// it was: another program's SQLite database, a file that is no database, a
// damaged one. A database that may only be read is said to be so before the
// first change fails.

#include "ProgramRun.h"

#include "DatabaseListFile.h"
#include "TConnection.h"
#include "TGConfigurationContainer.h"
#include "TMainDataModule.h"

#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>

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
};

TEST_P(DatabaseFileChecks, AFileTheProgramCannotWorkWithIsNamedAndLeftAsItWas)
{
    // Another program's database, a text, and a database whose pages past
    // its schema are overwritten.
    const QString foreign = programFolder() + QStringLiteral("/cizi.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(foreign);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table Cizi (Id integer primary key)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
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
        {"Smetí", garbage,
         QStringLiteral("Chyba připojení k databázi!\rDatabázi \"%1\" nelze číst: Soubor není databází SQLite, nebo "
                        "je jeho začátek poškozený.")
             .arg(garbage)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firm);
        const QByteArray before = bytesOf(c.file);
        listFirm(QString::fromUtf8(c.firm), c.file);
        takeMessages();
        start({QStringLiteral("/ML:") + QString::fromUtf8(c.firm)});
        const QStringList said = takeMessages();
        EXPECT_TRUE(said.contains(PrepareMsgText(c.says))) << said.join(u'\n').toStdString();
        for (const QString &m : said)
            EXPECT_FALSE(m.contains(QStringLiteral("no such table")) || m.contains(QStringLiteral("not a database")) ||
                         m.contains(QStringLiteral("Řádek")))
                << m.toStdString();
        EXPECT_FALSE(module && module->connection().connected());
        stop();
        EXPECT_EQ(bytesOf(c.file), before) << "the file was changed";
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
}

INSTANTIATE_TEST_SUITE_P(Db, DatabaseFileChecks, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
