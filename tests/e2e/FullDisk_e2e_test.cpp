// The program on a disk that fills: a first start whose database cannot be
// made whole leaves a start after it that makes it, and never takes another
// program's database for one of its own left half-made.

#include "ProgramRun.h"

#include "ScopedFullDisk.h"
#include "SystemTableNames.h"
#include "TConnection.h"
#include "TDBStructure.h"
#include "TMainDataModule.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {

class FullDiskJourney : public ProgramRun {
protected:
    // Starts the program while no file of this process may grow past the
    // limit, as on a disk that is full.
    bool startOnAFullDisk(rlim_t limit)
    {
        const ScopedFullDisk full(limit);
        return start();
    }
    int rows(const QString &table)
    {
        QSqlQuery q(module->connection().database());
        return q.exec(QStringLiteral("select count(*) from ") + table) && q.next() ? q.value(0).toInt() : -1;
    }
};

// The disk fills while the first start builds the database: the tables made
// until then hold no definition and no user. The next start, with room
// again, builds it whole, as it would an empty one (a start killed while
// building leaves the same).
TEST_P(FullDiskJourney, ADatabaseLeftHalfMadeByTheFirstStartIsMadeWholeAtTheNext)
{
    answers = {TMsgButton::Yes};
    startOnAFullDisk(200000);
    EXPECT_FALSE(running() && module->connection().connected()) << "the database fitted";
    stop();
    takeMessages();

    ASSERT_TRUE(start()) << takeMessages().join(u'\n').toStdString();
    ASSERT_TRUE(module->connection().connected()) << takeMessages().join(u'\n').toStdString();
    EXPECT_GT(rows(SystemTableNames::SYS_DDEF), 0);
    EXPECT_EQ(module->structure()->getRestructuringUncompletedState(), 0);
    stop();
}

// A start on a disk with no room left opens the database or says why not,
// and leaves nothing beside it that it made and could not fill.
TEST_P(FullDiskJourney, AStartOnAFullDiskLeavesNothingBesideTheDatabase)
{
    answers = {TMsgButton::Yes};
    ASSERT_TRUE(start());
    stop();
    const QString file = programFolder() + QStringLiteral("/data.db");
    for (const char *suffix : {"-wal", "-shm"})
        ASSERT_FALSE(QFileInfo::exists(file + QLatin1String(suffix))) << suffix;
    takeMessages();
    startOnAFullDisk(0);
    stop();
    for (const char *suffix : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(file + QLatin1String(suffix)))
            << suffix << " left (" << QFileInfo(file + QLatin1String(suffix)).size() << " bytes): "
                                                                        << takeMessages().join(u'\n').toStdString();
}

// A file of another program where the first start would make its database
// is refused as it is: none of the program's tables go into it.
TEST_P(FullDiskJourney, AnotherProgramsDatabaseIsNotTakenForAHalfMadeOne)
{
    const QString file = programFolder() + QStringLiteral("/data.db");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table Cizi (Id integer primary key)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
    answers = {TMsgButton::Yes, TMsgButton::No}; // the default file, and no regeneration of it
    start();
    stop();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("check"));
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    EXPECT_EQ(db.tables(), QStringList({QStringLiteral("Cizi")}));
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("check"));
}

INSTANTIATE_TEST_SUITE_P(Db, FullDiskJourney, testing::Values(TestBackend::SQLite), testBackendName);

} // namespace
