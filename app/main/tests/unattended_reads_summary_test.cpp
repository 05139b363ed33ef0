// What the main window makes of the terminals' unattended reads: nothing while
// none was ever read so, a line per terminal otherwise, the failed and the
// day-old ones marked and counted in the caption, and who holds a terminal now.

#include "UnattendedReadsSummary.h"

#include <gtest/gtest.h>

namespace {

QDateTime at(int day, int hour, int minute)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}

TUnattendedRead terminal(const char *code, const QDateTime &lastRead, bool failed = false, const char *error = "")
{
    TUnattendedRead read;
    read.code = QLatin1String(code);
    read.name = QStringLiteral("Vrátnice");
    read.lastRead = lastRead;
    read.failed = failed;
    read.error = QString::fromUtf8(error);
    read.records = 7;
    return read;
}

TEST(UnattendedReadsSummary, NothingIsShownWhileNoTerminalWasReadWithoutAClerk)
{
    const TUnattendedReadsSummary summary =
        summarizeUnattendedReads({terminal("T1", QDateTime()), terminal("T2", QDateTime())}, at(5, 10, 0));
    EXPECT_FALSE(summary.shown);
    EXPECT_TRUE(summary.lines.empty());
}

TEST(UnattendedReadsSummary, TheFailedAndTheDayOldAreMarkedAndCounted)
{
    TUnattendedRead held = terminal("T4", at(5, 9, 58));
    held.holder = TTerminalHolder{QStringLiteral("SERVER:12"), QStringLiteral("kvorix-reader, uživatel CTECKA"),
                                  at(5, 9, 59), at(5, 10, 1)};
    const QDateTime now = at(5, 10, 0);
    const TUnattendedReadsSummary summary = summarizeUnattendedReads(
        {terminal("T1", at(5, 9, 55)), terminal("T2", at(5, 9, 56), true, "Terminál neodpovídá."),
         terminal("T3", at(4, 9, 59)), held, terminal("T5", QDateTime())},
        now);
    ASSERT_TRUE(summary.shown);
    ASSERT_EQ(summary.lines.size(), 5u);
    const struct {
        bool needsLook;
        const char *result;
        const char *holder;
    } expected[] = {
        {false, "v pořádku, záznamů: 7", ""},
        {true, "CHYBA: Terminál neodpovídá.", ""},
        {true, "v pořádku, záznamů: 7", ""}, // more than a day ago
        {false, "v pořádku, záznamů: 7", "kvorix-reader, uživatel CTECKA (do "},
        {false, "bez obsluhy se nečte", ""},
    };
    for (size_t i = 0; i < summary.lines.size(); ++i) {
        SCOPED_TRACE(i);
        const TUnattendedReadLine &line = summary.lines[i];
        ASSERT_EQ(line.cells.size(), unattendedReadsHeaders().size());
        EXPECT_EQ(line.needsLook, expected[i].needsLook);
        EXPECT_EQ(line.cells[3], QString::fromUtf8(expected[i].result));
        if (*expected[i].holder) {
            EXPECT_TRUE(line.cells[4].startsWith(QString::fromUtf8(expected[i].holder))) << line.cells[4].toStdString();
        } else {
            EXPECT_TRUE(line.cells[4].isEmpty());
        }
    }
    EXPECT_EQ(summary.lines[1].toolTip, QStringLiteral("Terminál neodpovídá."));
    EXPECT_TRUE(summary.lines[2].toolTip.contains(QStringLiteral("déle než den")));
    EXPECT_EQ(summary.caption, QStringLiteral("Čtení terminálů bez obsluhy – pozor, terminálů k prověření: 2"));
}

// Records a read took and could not store wait in one account's spool: the
// panel shows them, also for a terminal the reader never read, with how many
// wait on which computer and account, and marks the terminal.
TEST(UnattendedReadsSummary, RecordsWaitingInASpoolAreShownWithTheirComputerAndAccount)
{
    TUnattendedRead clerks = terminal("T1", QDateTime());
    clerks.spooled.push_back({QStringLiteral("T1"), QStringLiteral("KANCELAR"), QStringLiteral("novak"), 577, {}});
    clerks.spooled.push_back({QStringLiteral("T1"), QStringLiteral("SERVER"), QStringLiteral("kvorix"), 3, {}});
    const TUnattendedReadsSummary summary = summarizeUnattendedReads({clerks}, at(5, 10, 0));
    ASSERT_TRUE(summary.shown);
    ASSERT_EQ(summary.lines.size(), 1u);
    EXPECT_TRUE(summary.lines[0].needsLook);
    EXPECT_EQ(summary.lines[0].cells[3], QStringLiteral("bez obsluhy se nečte; čeká na uložení v záložním souboru: "
                                                        "577 (počítač KANCELAR, účet novak), 3 (počítač SERVER, účet "
                                                        "kvorix)"));
    EXPECT_TRUE(summary.lines[0].toolTip.contains(QStringLiteral("záložním souboru"))) << summary.lines[0].toolTip.toStdString();
    EXPECT_EQ(summary.caption, QStringLiteral("Čtení terminálů bez obsluhy – pozor, terminálů k prověření: 1"));
}

} // namespace
