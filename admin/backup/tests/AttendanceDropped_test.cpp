// What the restore's question says it takes back: the punches and the
// passages of unknown cards that terminals gave since the backup, read from
// plain tables only.
#include "RestoreSteps.h"

#include "Compress.h"
#include "TConnection.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Checks how attendanceDroppedByRestore compares a live database with an archived one, and how
// attendanceLostText words the result. Each test starts from two SQLite files in a temporary
// folder with the same tables and the same two rows, so a difference comes only from what the test
// adds or replaces. One test adds rows to the live file and checks the counts, the times and the
// text. The other puts views and a trigger into the archived file and expects a refusal, then
// checks that a requested stop ends in EAbort.
class AttendanceDropped : public testing::Test {
protected:
    // Also called by hand from the second test, which must delete both files first, because
    // creating tables that already exist would fail.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const QString &name : {QStringLiteral("live.db"), QStringLiteral("archived.db")}) {
            TConnection c(connectionOf(name));
            c.open();
            c.execute(QStringLiteral("create table PuvodniDochazka (RC varchar(15), OsobniCislo varchar(15), "
                                     "DatumNastupu varchar(30), DatumCasOperace varchar(30), VlozenoManualne integer)"));
            c.execute(QStringLiteral("create table HistoriePruchodu (Terminal varchar(15), DatumCasPruchodu "
                                     "varchar(30), Karta varchar(20), RC varchar(15), VlozenoManualne integer)"));
            // Both files get this punch and this passage, so neither may show up as lost.
            punch(c, QStringLiteral("1"), QStringLiteral("2025-01-02 07:00:00"), 0);
            pass(c, QStringLiteral("900"), QStringLiteral("2025-01-02 07:01:00"), QVariant(), 0);
        }
    }
    QString connectionOf(const QString &name) const
    {
        return QStringLiteral("Provider=SQLite;Data Source=") + dir.filePath(name);
    }
    // The person stands for both RC and OsobniCislo, and the start date is fixed, so punches
    // differ only by person, time and the by-hand mark.
    static void punch(TConnection &c, const QString &person, const QString &when, int byHand)
    {
        c.execute(QStringLiteral("insert into PuvodniDochazka values (?, ?, '2024-01-01 00:00:00', ?, ?)"),
                  {person, person, when, byHand});
    }
    // A null person makes the passage one of an unknown card; a filled one makes the card known.
    static void pass(TConnection &c, const QString &card, const QString &when, const QVariant &person, int byHand)
    {
        c.execute(QStringLiteral("insert into HistoriePruchodu values ('T1', ?, ?, ?, ?)"),
                  {when, card, person, byHand});
    }
    QTemporaryDir dir;
};

} // namespace

// Of the three punches added, persons 2 and 3 count and the one by hand does not. Of the four
// passages, 901 and 902 count, while 903 has a person and 904 was entered by hand. That gives 2
// and 2.
TEST_F(AttendanceDropped, PunchesAndPassagesOfUnknownCardsReadSinceTheBackupAreCounted)
{
    {
        TConnection live(connectionOf(QStringLiteral("live.db")));
        live.open();
        punch(live, QStringLiteral("2"), QStringLiteral("2025-01-03 07:00:00"), 0);
        punch(live, QStringLiteral("3"), QStringLiteral("2025-01-04 16:30:00"), 0);
        punch(live, QStringLiteral("4"), QStringLiteral("2025-01-05 07:00:00"), 1); // by hand
        pass(live, QStringLiteral("901"), QStringLiteral("2025-01-03 07:00:00"), QVariant(), 0);
        pass(live, QStringLiteral("902"), QStringLiteral("2025-01-03 08:00:00"), QVariant(), 0);
        pass(live, QStringLiteral("903"), QStringLiteral("2025-01-03 09:00:00"), QStringLiteral("2"), 0); // known
        pass(live, QStringLiteral("904"), QStringLiteral("2025-01-03 10:00:00"), QVariant(), 1);         // by hand
    }
    const std::optional<TAttendanceLoss> loss =
        attendanceDroppedByRestore(connectionOf(QStringLiteral("live.db")), connectionOf(QStringLiteral("archived.db")));
    // Stops the test here when there is no result, since the lines below dereference it.
    ASSERT_TRUE(loss);
    EXPECT_EQ(loss->count, 2);
    EXPECT_EQ(loss->unknownPassages, 2);
    EXPECT_EQ(loss->first, QDateTime(QDate(2025, 1, 3), QTime(7, 0)));
    // The punch by hand on 5 January is the latest row, so this also shows that rows left out of
    // the count do not stretch the period.
    EXPECT_EQ(loss->last, QDateTime(QDate(2025, 1, 4), QTime(16, 30)));
    const QString text = attendanceLostText(loss, QDateTime());
    // Compared only up to the start of the period, so the format of the dates is not tied down
    // here.
    EXPECT_TRUE(text.startsWith(QStringLiteral("Ztraceny budou záznamy docházky načtené z terminálů od vytvoření "
                                               "zálohy: 2, z doby od ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(" Ztraceny budou také průchody neznámých karet načtené z terminálů: 2. "
                                             "Terminály je znovu nevydají.")))
        << text.toStdString();
    // Nothing read since: nothing is said of the passages either.
    EXPECT_EQ(attendanceLostText(TAttendanceLoss{}, QDateTime()),
              QStringLiteral("Od vytvoření zálohy nebyly z terminálů načteny žádné záznamy docházky."));
}

TEST_F(AttendanceDropped, OnlyPlainTablesOfTheArchiveAreRead)
{
    // Whatever stands in the table's place in the archive's database, or
    // hangs on it, is refused before anything is read of it.
    const QString aView = QStringLiteral(": na jejím místě je pohled");
    // Each case changes one table of the archived file. The first view has no last row, so a
    // reader that did not refuse it would not come to an end. The expected message is the table's
    // name directly followed by refused.
    struct Case {
        const char *what;
        QString table, replacement;
        bool dropped; // the replacement takes the table's place
        QString refused;
    } cases[] = {
        {"an endless view of punches", QStringLiteral("PuvodniDochazka"),
         QStringLiteral("create view PuvodniDochazka as with recursive n(i) as (select 1 union all select i + 1 "
                        "from n) select 'x' as RC, 'y' as OsobniCislo, 'z' as DatumNastupu, i as DatumCasOperace, "
                        "0 as VlozenoManualne from n"),
         true, aView},
        {"a view of passages", QStringLiteral("HistoriePruchodu"),
         QStringLiteral("create view HistoriePruchodu as select a.RC as Terminal, a.DatumCasOperace as "
                        "DatumCasPruchodu, b.RC as Karta, null as RC, 0 as VlozenoManualne from PuvodniDochazka a, "
                        "PuvodniDochazka b"),
         true, aView},
        {"a trigger on punches", QStringLiteral("PuvodniDochazka"),
         QStringLiteral("create trigger Cizi after insert on PuvodniDochazka begin "
                        "delete from HistoriePruchodu; end"),
         false, QStringLiteral(" spoušť (trigger), jakou program nezakládá")},
    };
    // Gives each case two new files, so that a view or trigger of the case before cannot cause the
    // refusal.
    const auto fresh = [this] {
        QFile::remove(dir.filePath(QStringLiteral("live.db")));
        QFile::remove(dir.filePath(QStringLiteral("archived.db")));
        SetUp();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        {
            TConnection archived(connectionOf(QStringLiteral("archived.db")));
            archived.open();
            // A view can take the table's name only once the table is gone, while the trigger
            // needs its table to stay.
            if (c.dropped)
                archived.execute(QStringLiteral("drop table ") + c.table);
            archived.execute(c.replacement);
        }
        try {
            attendanceDroppedByRestore(connectionOf(QStringLiteral("live.db")),
                                       connectionOf(QStringLiteral("archived.db")));
            // Reached only when nothing was thrown, which means the changed archive was accepted.
            ADD_FAILURE() << "read";
        } catch (const ECompressionManagerError &e) {
            // Table name and reason are checked together, so a refusal over the other table does
            // not pass.
            EXPECT_TRUE(e.message().contains(c.table + c.refused)) << e.message().toStdString();
        }
    }
    // The Storno ends the reading, with nothing to ask.
    fresh();
    // The callback asks for the stop from its first call on, and the files are plain, so EAbort
    // can come only from the stop.
    EXPECT_THROW(attendanceDroppedByRestore(connectionOf(QStringLiteral("live.db")),
                                            connectionOf(QStringLiteral("archived.db")), [] { return true; }),
                 EAbort);
}
