// The small rules of a terminal's reads: equal stamps moved apart, the line of
// the history text file, and a log writer that cannot reach the database.

#include "TerminalTestSupport.h"

#include "THistoryFileLine.h"
#include "TConnection.h"
#include "TOffLineTerminal.h"
#include "TThreadedDBLogWriter.h"

#include <gtest/gtest.h>

namespace {

constexpr double second = 1.0 / 86400.0;

TEST(HistoryStamps, EqualStampsOfATerminalAndCardAreMovedApartNeverOntoALaterOne)
{
    const TDateTime t = EncodeDate(2024, 3, 5) + EncodeTime(10, 0, 0, 0);
    struct Step {
        const char *terminal;
        const char *card;
        double received;
        double stored;
    };
    const Step steps[] = {
        {"T1", "A", 0, 0},
        {"T1", "A", 0, 1},
        {"T1", "A", 0, 2},
        // A later stamp the moved ones have already taken moves on too.
        {"T1", "A", 1, 3},
        {"T1", "A", 5, 5},
        // Another card, another terminal: their own runs.
        {"T1", "B", 0, 0},
        {"T2", "A", 0, 0},
        // An older record delivered late keeps its stamp.
        {"T1", "A", -60, -60},
        {"T1", "A", -60, -59},
    };
    for (int pass = 0; pass < 2; ++pass) {
        // The same records delivered again are moved the same way.
        THistoryStampSpreader spreader;
        for (const Step &s : steps) {
            SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(s.terminal), QLatin1String(s.card)).arg(s.received).toStdString());
            EXPECT_NEAR(spreader.spread(QLatin1String(s.terminal), QLatin1String(s.card), t + s.received * second),
                        t + s.stored * second, second / 1000);
        }
    }
}

TEST(HistoryFile, ALineHoldsTheFieldsInTheirFixedForms)
{
    const TDateTime stamp = EncodeDate(2024, 3, 5) + EncodeTime(8, 7, 9, 400);
    EXPECT_EQ(historyFileLine(QStringLiteral("T1"), QStringLiteral("K 1"), QStringLiteral("x"), stamp),
              QStringLiteral("T1,K 1,20240305,x,08:07:09\r\n"));
    EXPECT_EQ(historyFileLine(QStringLiteral("T1"), QStringLiteral("K1"), QStringLiteral("01"), EncodeDate(987, 12, 31)),
              QStringLiteral("T1,K1,09871231,01,00:00:00\r\n"));
}

TEST(LogWriter, AWriterThatCannotOpenItsConnectionSaysSoAndWhatItLeftUnwritten)
{
    terminaltest::ensureApplication();
    TConnection unreachable(QStringLiteral("Provider=SQLite;Data Source=/nonexistent/folder/data.db"));
    TThreadedDBLogWriter writer(true, unreachable, QStringLiteral("KVORIX"), QStringLiteral("ADMIN"));
    writer.AddMessage(QStringLiteral("Dveře otevřeny"), QStringLiteral("ALARM"), QString());
    writer.AddMessageDefault(QStringLiteral("Napájení obnoveno"), QString());
    writer.Terminate();
    writer.stopThread();
    EXPECT_FALSE(writer.AllWritten());
    const QStringList lines = writer.errorLines();
    ASSERT_EQ(lines.size(), 3);
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_EQ(lines[2], QStringLiteral("Nezapsaných hlášení terminálu: 2."));
}

} // namespace
