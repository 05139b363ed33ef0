// History from the terminal system's file, read through the exports as the
// host reads it.

#include "OmbrelTestKit.h"

#include "TDateTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Reads history through the exports and follows the lines on their way from the terminal system's
// file to the host. A begin takes the history file away and leaves its lines in an import file,
// each receive hands over one record, and the end drops from the import file what the host has
// confirmed. Lines not confirmed stay there and are read before a newer history file. terminal()
// registers T1 on the shared history path, lines() makes numbered input, and keys() reduces
// records to a list that is easy to compare.
class OmbrelHistory : public OmbrelDriver {
protected:
    QString historyPath() const { return work.filePath(QStringLiteral("karty01.txt")); }
    // Repeated calls register the same identifier, so the handles share one import file. The extra
    // parameters are appended after arg() has run and are therefore taken literally.
    int terminal(const QString &more = {}, const QStringList &subs = {})
    {
        return registerTerminal(QStringLiteral("T1"), QStringLiteral("Historie=%1\r\n").arg(historyPath()) + more, subs);
    }
    // Line i has card 1000 + i and minute 10 + i % 50, which keeps the minute at two digits: i = 0
    // gives 1000 at 07:10:00, and i = 50 gives 1050 at 07:10:00 again. The card number, not the
    // time, tells the lines apart.
    static QByteArray lines(int first, int count, const char *terminal = "T1")
    {
        QByteArray text;
        for (int i = first; i < first + count; ++i)
            text += QByteArray(terminal) + ',' + QByteArray::number(1000 + i) + ",20240105,1,07:"
                + QByteArray::number(10 + i % 50) + ":00\r\n";
        return text;
    }
    // A failed record becomes an exclamation mark in its place, so one comparison checks the
    // order, the keys and where the failures fell.
    static QStringList keys(const std::vector<ReceivedRecord> &records)
    {
        QStringList result;
        for (const ReceivedRecord &r : records)
            result << (r.ok ? r.keyID : QStringLiteral("!"));
        return result;
    }
};

TEST_F(OmbrelHistory, NoHistoryFileGivesNothingOrTheReportedError)
{
    int h = terminal();
    // By default a missing file is an empty read, not an error: the count is 0 and the end
    // succeeds.
    EXPECT_EQ(begin(h), 0);
    EXPECT_TRUE(end(h));
    EXPECT_FALSE(QFile::exists(importFile()));

    h = terminal(QStringLiteral("Hlasit neexistujici soubor historie=ANO"));
    EXPECT_EQ(begin(h), std::nullopt);
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Chyba při zahájení načítání dat z terminálu!\rZadaný soubor: '%1', "
                                                  "pro načítání historie operací neexistuje!")
                                       .arg(historyPath()));

    // A terminal without any history path can be registered; the gap is reported only when a read
    // begins.
    h = registerTerminal(QStringLiteral("T1"), QString());
    EXPECT_EQ(begin(h), std::nullopt);
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Chyba při zahájení načítání dat z terminálu!\rNení zadaná cesta k "
                                                  "souboru ze kterého se načítá historie operací (parametr: Historie)!"));
}

TEST_F(OmbrelHistory, HistoryPathThatNamesAFolderIsRefusedAndLeftWhereItIs)
{
    const int h = registerTerminal(QStringLiteral("T1"), QStringLiteral("Historie=%1").arg(work.path()));
    EXPECT_EQ(begin(h), std::nullopt);
    EXPECT_EQ(driver.lastError(h), QStringLiteral("Chyba při zahájení načítání dat z terminálu!\rZadaný soubor: '%1', "
                                                  "pro načítání historie operací není soubor!")
                                       .arg(work.path()));
    // A begin takes the history file away from its path, so the check for a folder has to come
    // before that step, or the whole folder could be carried off.
    EXPECT_TRUE(QDir(work.path()).exists());
    EXPECT_FALSE(QFile::exists(importFile()));
}

TEST_F(OmbrelHistory, ThreeLinesArriveAndBothFilesAreGone)
{
    writeBytes(historyPath(), "T1,0012345678,20240105,1,07:05:30\r\nT1,0012345679,20240105,2,12:00:00\r\n"
                              "T1,0012345678,20240105,3,15:30:01\r\n");
    const int h = terminal();
    ASSERT_EQ(begin(h), 3);
    // The path is free again as soon as the read has begun; from here on the import file is the
    // only copy of the lines.
    EXPECT_FALSE(QFile::exists(historyPath()));
    EXPECT_TRUE(QFile::exists(importFile()));
    const ReceivedRecord first = receive(h);
    ASSERT_TRUE(first.ok) << first.error.toStdString();
    EXPECT_EQ(first.terminalID, QStringLiteral("T1"));
    EXPECT_EQ(first.keyID, QStringLiteral("0012345678"));
    EXPECT_EQ(first.operationID, QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(first.timeStamp, EncodeDate(2024, 1, 5) + EncodeTime(7, 5, 30, 0));
    EXPECT_FALSE(first.last);
    EXPECT_FALSE(receive(h).last);
    // The last record announces itself, which is how the host knows to stop without asking for a
    // fourth.
    EXPECT_TRUE(receive(h).last);
    EXPECT_TRUE(end(h));
    EXPECT_FALSE(QFile::exists(importFile()));
    EXPECT_FALSE(QFile::exists(historyPath()));
}

// A line that cannot be read fails alone, named with its file and number, and
// is set aside beside the import file when the read begins: a read that is
// not confirmed leaves the other lines for the next one, which does not meet
// it again.
TEST_F(OmbrelHistory, UnreadableLinesFailAloneAndAreSetAside)
{
    writeBytes(historyPath(), "T1,1,20240105,1\r\nT1,2,20240105,1,07:00:00\r\nT9,3,20240105,1,08:00:00\r\n"
                              "P2,4,2024010X,1,09:00:00\r\nP2,5,20240105,1,09:00:00\r\nT1,6,20240105,1,7.00\r\n");
    const int h = terminal(QString(), {QStringLiteral("P1"), QStringLiteral("P2")});
    // The count covers unreadable lines as well, since each of them takes one receive.
    ASSERT_EQ(begin(h), 6);
    std::vector<ReceivedRecord> records;
    for (int i = 0; i < 6; ++i)
        records.push_back(receive(h));
    EXPECT_EQ(keys(records), (QStringList{"!", "2", "3", "!", "5", "!"}));
    const QString aside = importFile() + QStringLiteral(".odmitnute.txt");
    // The rejected line goes in with the last arg() call together with the two paths, so percent
    // signs in any of them are not replaced again.
    const auto said = [&](int number, const QString &cause, const QString &line) {
        return QStringLiteral("Chyba při čtení záznamu historie z terminálu!\r%1\rŘádek %2 souboru '%3': '%4'\r"
                              "Řádek je odložen do souboru '%5'; ostatní řádky se načítají dál.")
            .arg(cause)
            .arg(number)
            .arg(importFile(), line, aside);
    };
    EXPECT_EQ(records[0].error, said(1, QStringLiteral("Chybný formát řádku!"), QStringLiteral("T1,1,20240105,1")));
    EXPECT_TRUE(records[0].canContinue);
    EXPECT_EQ(records[3].error, said(4, QStringLiteral("'2024010X' není platné datum"),
                                     QStringLiteral("P2,4,2024010X,1,09:00:00")));
    // The terminal of a record is the line's first field, whichever terminal it
    // names: the host files it under that terminal (or reports one it does not
    // know), and the record is not dropped on the way.
    EXPECT_EQ(records[2].terminalID, QStringLiteral("T9"));
    EXPECT_EQ(records[4].terminalID, QStringLiteral("P2"));
    // The last line failing ends the read.
    EXPECT_FALSE(records[5].canContinue);
    // The file set aside starts with a UTF-8 mark and keeps the rejected lines unchanged and in
    // their order.
    EXPECT_EQ(readBytes(aside), QByteArray("\xEF\xBB\xBFT1,1,20240105,1\r\nP2,4,2024010X,1,09:00:00\r\nT1,6,20240105,1,7.00\r\n"));
    // After the owner's read and write bits are masked out nothing may remain: no access for group
    // or others, and no execute bit.
    EXPECT_EQ(QFileInfo(aside).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              0);

    // Not confirmed: the next read delivers the readable lines again, and only them.
    EXPECT_EQ(keys(readAll(h)), (QStringList{"2", "3", "5"}));
    EXPECT_FALSE(QFile::exists(importFile()));
    EXPECT_TRUE(QFile::exists(aside));
}

TEST_F(OmbrelHistory, KeyCanBeCutFromTheCardField)
{
    writeBytes(historyPath(), "T1,AB1234XYZ,20240105,1,07:00:00\r\n");
    // The index counts from 1: in AB1234XYZ the four characters from the third on are 1234.
    const int h = terminal(QStringLiteral("ID media je podretezec kodu=ANO\r\nIndex pocatku ID media v kodu=3\r\n"
                                          "Pocet znaku ID media=4"));
    EXPECT_EQ(keys(readAll(h)), QStringList{QStringLiteral("1234")});
}

TEST_F(OmbrelHistory, ReadThatBreaksOffKeepsTheLinesNotDelivered)
{
    writeBytes(historyPath(), lines(0, 5));
    const int h = terminal();
    ASSERT_EQ(begin(h), 5);
    ASSERT_TRUE(receive(h).ok);
    ASSERT_TRUE(receive(h).ok);
    ASSERT_TRUE(receive(h).ok);
    // The host failed to store the third record and ends the read.
    ASSERT_TRUE(end(h));
    // Three records were received, but only two count as stored: asking for the next record
    // confirms the one before it, and the third was not followed by another request. Cards 1002 to
    // 1004 therefore remain.
    EXPECT_EQ(readBytes(importFile()), lines(2, 3));

    // A new history file waits while the kept lines are read first.
    writeBytes(historyPath(), lines(5, 2));
    EXPECT_EQ(keys(readAll(h)), (QStringList{"1002", "1003", "1004"}));
    EXPECT_FALSE(QFile::exists(importFile()));
    // The waiting file is taken only by this second read, because one read never mixes kept lines
    // with new ones.
    EXPECT_EQ(keys(readAll(h)), (QStringList{"1005", "1006"}));
    EXPECT_FALSE(QFile::exists(historyPath()));
}

TEST_F(OmbrelHistory, ReadEndedBeforeAnyRecordKeepsTheImportFileAsItWas)
{
    // Bare LF and no line end after the last line: a rewrite in the driver's own CRLF form would
    // show in the byte comparison.
    const QByteArray content = "T1,1,20240105,1,07:00:00\nT1,2,20240105,1,08:00:00";
    writeBytes(historyPath(), content);
    const int h = terminal();
    ASSERT_EQ(begin(h), 2);
    ASSERT_TRUE(end(h));
    EXPECT_EQ(readBytes(importFile()), content);
    ASSERT_EQ(begin(h), 2);
    // One record received and then the end confirms nothing, so the file must stay the same here
    // too.
    ASSERT_TRUE(receive(h).ok);
    ASSERT_TRUE(end(h));
    EXPECT_EQ(readBytes(importFile()), content);
}

TEST_F(OmbrelHistory, ReceivingWithoutABeginFails)
{
    const int h = terminal();
    const ReceivedRecord r = receive(h);
    EXPECT_FALSE(r.ok);
    // Without this a host that goes on after failures would keep asking a read that was never
    // begun.
    EXPECT_FALSE(r.canContinue);
    EXPECT_EQ(r.error, QStringLiteral("Chyba při načítání záznamu historie operací. Nebyla volána funkce: "
                                      "beginHistoryReceiving!"));
}

TEST_F(OmbrelHistory, ImportFilesOfTerminalsStayApartAndInThePrivateFolder)
{
    // Used as it stands, this identifier would lead out of the state folder.
    const QString id = QStringLiteral("../T1");
    writeBytes(historyPath(), lines(0, 1, "../T1"));
    const int h = registerTerminal(id, QStringLiteral("Historie=%1").arg(historyPath()));
    ASSERT_EQ(begin(h), 1);
    // Each dot and slash is written as a percent sign and four hex digits, so ../ becomes
    // %002E%002E%002F and the name stays a single file. The listing is taken while the read is
    // open, with the lock file beside the import file.
    EXPECT_EQ(QDir(state.path() + QStringLiteral("/kvorix/Ombrel")).entryList(QDir::Files),
              (QStringList{QStringLiteral("_IMP_%002E%002E%002FT1.Kyl"), QStringLiteral("_IMP_%002E%002E%002FT1.Kyl.lock")}));
    EXPECT_TRUE(receive(h).ok);
    EXPECT_TRUE(end(h));
}

TEST_F(OmbrelHistory, SecondReadOfTheSameTerminalWaitsForTheFirst)
{
    writeBytes(historyPath(), lines(0, 2));
    const int first = terminal();
    const int second = terminal();
    ASSERT_EQ(begin(first), 2);
    // The second begin does not block: it fails at once with a text asking to try later, and the
    // first read goes on undisturbed.
    EXPECT_EQ(begin(second), std::nullopt);
    EXPECT_EQ(driver.lastError(second), QStringLiteral("Chyba při zahájení načítání dat z terminálu!\rHistorie tohoto "
                                                       "terminálu se právě načítá jinde, zkuste to později!"));
    EXPECT_TRUE(receive(first).ok);
    EXPECT_TRUE(receive(first).last);
    ASSERT_TRUE(end(first));
    // Ending the first read releases the terminal. Both lines were confirmed by then, so the
    // second handle finds nothing left.
    EXPECT_EQ(begin(second), 0);
    EXPECT_TRUE(end(second));
}

TEST_F(OmbrelHistory, HundredThousandLinesArriveInOrder)
{
    writeBytes(historyPath(), lines(0, 100000));
    const int h = terminal();
    ASSERT_EQ(begin(h), 100000);
    int received = 0;
    bool inOrder = true, last = false;
    while (!last) {
        const ReceivedRecord r = receive(h);
        // Leaving the test at the first failure also keeps the loop from running on when no record
        // marked as last ever comes.
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        // The order is gathered in one flag and checked after the loop, so a single misplaced
        // record gives one failure instead of thousands.
        inOrder = inOrder && r.keyID == QString::number(1000 + received);
        last = r.last;
        ++received;
    }
    EXPECT_TRUE(end(h));
    EXPECT_EQ(received, 100000);
    EXPECT_TRUE(inOrder);
    EXPECT_FALSE(QFile::exists(importFile()));
}

} // namespace
