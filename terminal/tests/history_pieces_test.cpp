// The small rules of a terminal's reads: equal stamps moved apart, the line of
// the history text file, which card a punch is and whose, which records a
// clock in doubt explains and which none can, the spool of the records not yet committed, and a log writer that
// cannot reach the database.

#include "TerminalTestSupport.h"

#include "CardIdentity.h"
#include "ComputerClockCheck.h"
#include "FirmClock.h"
#include "HistoryRecordDecisions.h"
#include "MailRepeats.h"
#include "THistoryFileLine.h"
#include "THistorySpool.h"
#include "TConnection.h"
#include "TOffLineTerminal.h"
#include "TThreadedDBLogWriter.h"
#include "TThreadedFileHistoryWriter.h"
#include "SystemErrorText.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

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
            QString terminal = QLatin1String(s.terminal), card = QLatin1String(s.card);
            EXPECT_NEAR(spreader.spread(terminal, card, t + s.received * second), t + s.stored * second, second / 1000);
            EXPECT_EQ(terminal, QLatin1String(s.terminal));
            EXPECT_EQ(card, QLatin1String(s.card));
        }
    }
}

TEST(CardIdentity, APunchFindsItsCardWhateverTheCaseAndByTheFirstTenOfOneLongerCode)
{
    TCardCodes codes;
    for (const char *stored : {"aabbccddee", "AABBCCDDEE", "0000000000001234", "123456789ABC", "FEDCBA9876-1",
                               "FEDCBA9876-2", "00000C0001", "00000C0001FF"})
        codes.add(QLatin1String(stored));
    codes.add(QStringLiteral("Karta čip"));
    const struct {
        QString punch;
        QStringList cards;
    } cases[] = {
        // One card under either case, both spellings of it.
        {QStringLiteral("AaBbCcDdEe"), {QStringLiteral("aabbccddee"), QStringLiteral("AABBCCDDEE")}},
        {QStringLiteral("0000000000001234"), {QStringLiteral("0000000000001234")}},
        // The first ten of exactly one longer code, in either case.
        {QStringLiteral("123456789A"), {QStringLiteral("123456789ABC")}},
        {QStringLiteral("123456789a"), {QStringLiteral("123456789ABC")}},
        // Of two longer codes: nobody's.
        {QStringLiteral("FEDCBA9876"), {}},
        // A card of its own is never another's longer one.
        {QStringLiteral("00000C0001"), {QStringLiteral("00000C0001")}},
        // Not ten, or not hexadecimal: whole codes only.
        {QStringLiteral("123456789"), {}},
        {QStringLiteral("123456789AB"), {}},
        {QStringLiteral("0000000000"), {QStringLiteral("0000000000001234")}},
        {QStringLiteral("KARTA ČIP"), {}},
        {QStringLiteral("KARTA čip"), {QStringLiteral("Karta čip")}},
        {QStringLiteral("Karta čip  "), {QStringLiteral("Karta čip")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.punch.toStdString());
        EXPECT_EQ(codes.cardsOf(c.punch), c.cards);
    }
    EXPECT_TRUE(sameCard(QStringLiteral("aabbccddee"), QStringLiteral("AABBCCDDEE")));
    EXPECT_FALSE(sameCard(QStringLiteral("123456789A"), QStringLiteral("123456789ABC")));
}

TEST(HistoryRecordDecisions, AStampAClockCanGiveIsStoredOnlyWhatNoneCanIsKeptAside)
{
    const TDateTime now = EncodeDate(2026, 12, 17) + EncodeTime(10, 0, 0, 0);
    const TDateTime lastRead = EncodeDate(2026, 12, 10) + EncodeTime(10, 0, 0, 0);
    const TDateTime hour = 1.0 / 24, minute = hour / 60;
    using enum TStampVerdict::TFate;
    const struct {
        const char *name;
        QString key, operation;
        TDateTime stamp;
        TStampVerdict::TFate fate;
        bool lastReadKnown = true;
    } cases[] = {
        {"a punch of today", QStringLiteral("K0001"), QStringLiteral("1"), now - hour, Stored},
        {"a letter for the operation", QStringLiteral("K0001"), QStringLiteral("P"), now, Stored},
        {"no operation", QStringLiteral("K0001"), QString(), now, Stored},
        {"a clock a few minutes ahead", QStringLiteral("K0001"), QStringLiteral("1"), now + 9 * minute, Stored},
        {"a clock a quarter of an hour ahead", QStringLiteral("K0001"), QStringLiteral("1"), now + 15 * minute, ClockDoubted},
        {"a clock a week ahead", QStringLiteral("K0001"), QStringLiteral("1"), now + 7.0, ClockDoubted},
        {"a clock at 2099", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(2099, 12, 31), ClockDoubted},
        {"a punch just before the last read", QStringLiteral("K0001"), QStringLiteral("1"), lastRead - hour, Stored},
        {"a clock reset to 2000", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(2000, 1, 1) + hour, ClockDoubted},
        {"2000 on a terminal never read", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(2000, 1, 1), ClockDoubted, false},
        {"a year before a first read", QStringLiteral("K0001"), QStringLiteral("1"), now - 365.0, Stored, false},
        {"the last day of 2000 on a terminal never read", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(2000, 12, 31), ClockDoubted, false},
        {"the first day of 2001 on a terminal never read", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(2001, 1, 1), Stored, false},
        {"2100", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(2100, 1, 1), KeptAside},
        {"9999", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(9999, 12, 31), KeptAside},
        {"the first of the two-digit years", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(1950, 1, 1), ClockDoubted},
        {"before any terminal's clock", QStringLiteral("K0001"), QStringLiteral("1"), EncodeDate(1949, 12, 31), KeptAside},
        {"a terminal that keeps no time", QStringLiteral("K0001"), QStringLiteral("0"), 0, Stored},
        {"no number", QStringLiteral("K0001"), QStringLiteral("1"), TDateTime(std::nan("")), KeptAside},
        {"an operation longer than any code", QStringLiteral("K0001"), QStringLiteral("99999999999"), now, KeptAside},
        {"the longest code", QStringLiteral("K0001"), QStringLiteral("9999999999"), now, Stored},
        {"a negative operation", QStringLiteral("K0001"), QStringLiteral("-1"), now, KeptAside},
        {"a NUL in the key", QStringLiteral("K0001") + QChar(0) + QStringLiteral("evil"), QStringLiteral("1"), now, KeptAside},
        {"a line end in the key", QStringLiteral("K0001\n"), QStringLiteral("1"), now, KeptAside},
        {"a C1 control in the operation", QStringLiteral("K0001"), QStringLiteral("1") + QChar(0x9B), now, KeptAside},
        {"a Czech key", QStringLiteral("Čip ř"), QStringLiteral("1"), now, Stored},
        {"the longest card code", QString(25, u'7'), QStringLiteral("1"), now, Stored},
        {"the longest code padded", QString(25, u'7') + QStringLiteral("     "), QStringLiteral("1"), now, Stored},
        {"a key longer than any card code", QString(26, u'7'), QStringLiteral("1"), now, KeptAside},
        {"a huge key", QString(100000, u'A'), QStringLiteral("1"), now, KeptAside},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TStampVerdict verdict = judgeRecordStamp(c.key, c.operation, c.stamp, now,
                                                       c.lastReadKnown ? std::optional(lastRead) : std::nullopt);
        EXPECT_EQ(verdict.fate, c.fate);
        EXPECT_EQ(verdict.why.isEmpty(), c.fate == Stored);
        // An attendance row's note holds what the notice names.
        EXPECT_EQ(verdict.note.isEmpty(), c.fate != ClockDoubted);
        EXPECT_LE(verdict.note.size(), 40);
    }
    EXPECT_EQ(visibleRecordStamp(EncodeDate(9999, 12, 31) + EncodeTime(23, 59, 0, 0)), QStringLiteral("31.12.9999 23:59:00"));
    EXPECT_EQ(visibleRecordStamp(TDateTime(1e9)), QStringLiteral("1000000000"));
}

TEST(HistoryRecordDecisions, ThePunchIsTheHoldersAtItsMomentByTheFullCodeAndTheShortenedKeyAlike)
{
    const TDateTime day = EncodeDate(2026, 12, 1), hour = 1.0 / 24;
    const auto at = [&](int days, int hours = 0) { return day + days + hours * hour; };
    enum { Leaver = 1, Newcomer, Other, Fourth };
    const std::vector<TCardAssignment> batch = {
        // A leaver gave her card back in the program at noon of the 10th; a
        // card of the same batch went to a newcomer on the 11th.
        {QStringLiteral("123456789AB1"), Leaver, at(0), at(10), at(10, 12)},
        {QStringLiteral("123456789AB2"), Newcomer, at(11)},
        // Two cards of another batch both held: the terminal cannot tell them apart.
        {QStringLiteral("FEDCBA9876-1"), Other, at(0)},
        {QStringLiteral("FEDCBA9876-2"), Fourth, at(0)},
        // A card given back with a date only is its holder's to the end of that day.
        {QStringLiteral("K-DATED"), Other, at(0), at(5)},
        {QStringLiteral("k-dated"), Fourth, at(8)},
        // A card of ten characters of its own, and a longer one sharing them.
        {QStringLiteral("00000C0001"), Leaver, at(0)},
        {QStringLiteral("00000C0001FF"), Newcomer, at(0)},
        // One card given to a second person while the first still held it:
        // she held it until she gave it back.
        {QStringLiteral("DOUBLE"), Other, at(0), at(20), at(20, 8)},
        {QStringLiteral("DOUBLE"), Fourth, at(15)},
    };
    const struct {
        const char *name;
        const char *punch;
        TDateTime moment;
        std::optional<int> holder;
    } cases[] = {
        {"the leaver's full code while she held it", "123456789AB1", at(3), Leaver},
        {"the shortened key while the leaver held her card", "123456789A", at(3), Leaver},
        {"the shortened key after she gave it back at noon", "123456789A", at(10, 13), std::nullopt},
        {"the shortened key up to her return's moment", "123456789A", at(10, 11), Leaver},
        {"the shortened key once the newcomer has her card", "123456789A", at(12), Newcomer},
        {"in lower case", "123456789a", at(12), Newcomer},
        {"the newcomer's full code", "123456789AB2", at(12), Newcomer},
        {"the leaver's full code after its return", "123456789AB1", at(12), std::nullopt},
        {"two held cards share the shortened key", "FEDCBA9876", at(3), std::nullopt},
        {"the full codes of the two are each their holder's", "FEDCBA9876-2", at(3), Fourth},
        {"a dated return holds to the end of its day", "K-DATED", at(5, 23), Other},
        {"nobody's between the return and the next holder", "K-DATED", at(6), std::nullopt},
        {"the next holder's under either spelling", "K-DATED", at(9), Fourth},
        {"a card of its own is never another's longer one", "00000C0001", at(3), Leaver},
        {"the longer card's own code", "00000C0001FF", at(3), Newcomer},
        {"a return still to come goes before an open assignment", "DOUBLE", at(16), Other},
        {"after it the second holder's", "DOUBLE", at(21), Fourth},
        {"before any assignment", "123456789AB2", at(10), std::nullopt},
        {"not ten hexadecimal characters: whole codes only", "123456789AB", at(12), std::nullopt},
        {"an unknown card", "0000000000", at(12), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cardHolderAt(batch, QLatin1String(c.punch), c.moment), c.holder);
    }
}

TEST(HistoryRecordDecisions, AnEqualStampMovesPastTheSecondsKnownTaken)
{
    TTakenSeconds taken;
    const qint64 t = 1000000000;
    EXPECT_EQ(taken.nextAfterTaken(QStringLiteral("A"), t), t + 1000);
    taken.storedAt(QStringLiteral("A"), t + 1000);
    // The next equal stamp starts after the run, not at its first taken second again.
    EXPECT_EQ(taken.nextAfterTaken(QStringLiteral("A"), t), t + 2000);
    // Another key has its own run; a stamp past the run starts a new one.
    EXPECT_EQ(taken.nextAfterTaken(QStringLiteral("B"), t), t + 1000);
    EXPECT_EQ(taken.nextAfterTaken(QStringLiteral("A"), t + 60000), t + 61000);
}

TEST(MailRepeats, ALineAnotherMailBroughtIsARepeatADoubleTapOfOneMailIsNot)
{
    const QString first = QStringLiteral("aa11"), again = QStringLiteral("bb22");
    struct Case {
        const char *name;
        TMailOrigin origin;
        std::optional<QString> takenBy; // the mail noted with the same n-th line
        bool mayBeStored;
        TMailRecordFate fate;
    } cases[] = {
        {"a line no mail brought before", {again, 1}, std::nullopt, false, TMailRecordFate::New},
        // The second touch of a double tap: no mail brought a second such line yet.
        {"the second of two identical lines", {again, 2}, std::nullopt, false, TMailRecordFate::New},
        {"the file mailed again", {again, 1}, first, false, TMailRecordFate::Repeat},
        {"the same mail taken on two computers", {first, 1}, first, false, TMailRecordFate::Repeat},
        // Its transaction may have committed: the line noted is its own.
        {"this host's record after a crash", {first, 1}, first, true, TMailRecordFate::StoredBefore},
        {"a record in doubt that another mail brought", {again, 1}, first, true, TMailRecordFate::Repeat},
        {"a record that came in no mail", {}, first, false, TMailRecordFate::New},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(judgeMailRecord(c.origin, c.takenBy, c.mayBeStored), c.fate);
    }
}

TEST(HistoryFile, ALineHoldsTheFieldsInTheirFixedForms)
{
    const TDateTime stamp = EncodeDate(2024, 3, 5) + EncodeTime(8, 7, 9, 400);
    EXPECT_EQ(historyFileLine(QStringLiteral("T1"), QStringLiteral("K 1"), QStringLiteral("x"), stamp),
              QStringLiteral("T1,K 1,20240305,x,08:07:09\r\n"));
    EXPECT_EQ(historyFileLine(QStringLiteral("T1"), QStringLiteral("K1"), QStringLiteral("01"), EncodeDate(987, 12, 31)),
              QStringLiteral("T1,K1,09871231,01,00:00:00\r\n"));
    // A field cannot shift the others or start a line of its own.
    EXPECT_EQ(historyFileLine(QStringLiteral("T,1"), QStringLiteral("C1\r\nT1,C2,20240305,01,08:00:00"),
                              QStringLiteral("0\t1"), stamp),
              QStringLiteral("T?1,C1??T1?C2?20240305?01?08:00:00,20240305,0?1,08:07:09\r\n"));
}

TEST(HistoryFile, RecordsAreAppendedInTheCodePageEachOnALineOfItsOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("historie.txt"));
    const TDateTime stamp = EncodeDate(2024, 3, 5) + EncodeTime(8, 7, 9, 0);
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // An earlier run stopped in the middle of a line.
        old.write("T1,C0,20240305,01,08:00:00\r\nT1,C9,2024");
    }
    for (const bool threaded : {false, true}) {
        TThreadedFileHistoryWriter writer(threaded, path);
        writer.AddRecord({QStringLiteral("Čtečka"), QStringLiteral("C1"), QStringLiteral("01"), stamp});
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("T1,C0,20240305,01,08:00:00\r\nT1,C9,2024\r\n"
                                         "\xC8te\xE8ka,C1,20240305,01,08:07:09\r\n"
                                         "\xC8te\xE8ka,C1,20240305,01,08:07:09\r\n"));
}

// The text file holds the punches: made for the user alone, and a link in
// its place is refused rather than followed.
TEST(HistoryFile, ANewFileIsTheUsersAloneAndALinkIsNotFollowed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("historie.txt"));
    const TDateTime stamp = EncodeDate(2024, 3, 5) + EncodeTime(8, 7, 9, 0);
    TThreadedFileHistoryWriter(false, path).AddRecord({QStringLiteral("T1"), QStringLiteral("C1"), QStringLiteral("01"), stamp});
    EXPECT_EQ(QFileInfo(path).permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              0);
    const QString elsewhere = dir.filePath(QStringLiteral("jinam.txt"));
    ASSERT_TRUE(QFile(elsewhere).open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(elsewhere, path));
    EXPECT_TRUE(terminaltest::messageOf([&] { TThreadedFileHistoryWriter(false, path); })
                    .startsWith(QStringLiteral("Chyba při otevření/vytvoření Log souboru: %1 !").arg(path)));
    EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
}

const QString kDatabase = QStringLiteral("Provider=SQLite;Data Source=/var/kvorix/data.db;BusyTimeout=300");

QStringList texts(const std::vector<THeldRecord> &records)
{
    QStringList result;
    for (const THeldRecord &h : records)
        result << QStringLiteral("%1|%2|%3|%4|%5|%6%7|%8#%9")
                      .arg(h.record.inTerminalID, h.record.keyID, h.record.operationID)
                      .arg(h.record.timeStamp, 0, 'g', 17)
                      .arg(h.record.received, 0, 'g', 17)
                      .arg(QLatin1String(h.state == THeldRecord::Stored ? "stored" : h.state == THeldRecord::Tried ? "tried" : "waiting"),
                           QLatin1String(h.inTerminal ? "" : " out") + QLatin1String(h.record.copyInDoubt ? " aside" : ""),
                           h.record.origin.mail)
                      .arg(h.record.origin.copy);
    return result;
}

THeldRecord held(const char *terminal, const char *card, double stamp, THeldRecord::State state = THeldRecord::Waiting)
{
    THeldRecord h;
    h.record = {QString::fromUtf8(terminal), QString::fromUtf8(card), QStringLiteral("01"), stamp};
    h.record.received = stamp;
    h.state = state;
    return h;
}

// A checked line of a spool as written by hand.
QByteArray checkedLine(QByteArray body);

TEST(HistorySpool, RecordsOutliveTheReadWholeWithWhatBecameOfThem)
{
    std::vector<THeldRecord> records = {held("T1", "C1", 45356.25), held("T1\tA", "line\nbreak\r", 45356.333333333336),
                                        held("Žluťoučký", "", 1.0 / 3), held("T1", "C1", 45356.25)};
    records[1].record.operationID = QStringLiteral("back\\slash");
    records[2].record.operationID = QString(256, u'x');
    // A copy in doubt, to be kept aside.
    records[2].record.copyInDoubt = true;
    records[3].record.timeStamp += 1.0 / 86400;
    // The second line of a double tap in a mail.
    records[3].record.origin = {QString(64, u'c'), 2};
    const QString path = THistorySpool::pathFor(QStringLiteral("T1"), kDatabase);
    {
        THistorySpool spool(QStringLiteral("T1"), kDatabase);
        EXPECT_TRUE(spool.leftOver().empty());
        for (const THeldRecord &r : records)
            spool.append(r);
        // A transaction held the first, second and fourth (the fourth moved on
        // by a second more); the first two were committed.
        spool.noteTried({{0, records[0].record.timeStamp, false},
                         {1, records[1].record.timeStamp, false},
                         {3, records[3].record.timeStamp + 1.0 / 86400, true}});
        spool.noteStored({1, 0});
        // The driver was asked past the first and the third, and the terminal
        // refused to take the third (it kept it); past the fourth when the
        // terminal held 7 records if it kept it.
        spool.noteAskedPast(0);
        spool.noteAskedPast(2);
        spool.noteKept(2);
        spool.noteAskedPast(3, 7);
        spool.sync();
        EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);
        EXPECT_EQ(QFileInfo(THistorySpool::folder()).permissions() & (QFile::ReadOther | QFile::ExeOther), 0);
    }
    {
        // The note an earlier version wrote after the fourth's "~a" (its stamp
        // had passed then) is read as one that says nothing.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        file.write(checkedLine("~n\t3\t"));
    }
    records[0].state = records[1].state = THeldRecord::Stored;
    records[3].state = THeldRecord::Tried;
    records[3].record.timeStamp += 1.0 / 86400;
    {
        THistorySpool spool(QStringLiteral("T1"), kDatabase);
        EXPECT_EQ(texts(spool.leftOver()), texts(records));
        EXPECT_TRUE(spool.damagedLines().isEmpty());
        EXPECT_TRUE(spool.leftOver()[0].askedPast);
        EXPECT_EQ(spool.leftOver()[0].keptCount, std::nullopt);
        EXPECT_FALSE(spool.leftOver()[2].askedPast);
        EXPECT_TRUE(spool.leftOver()[3].askedPast);
        EXPECT_EQ(spool.leftOver()[3].keptCount, std::optional(7));
        records[2].inTerminal = false;
        spool.keepOnly({records[2], spool.leftOver()[3]}, {});
    }
    {
        // The same database whoever logs in; another terminal has a spool of its own.
        THistorySpool spool(QStringLiteral("T1"), kDatabase + QStringLiteral(";User ID=JAN"));
        EXPECT_EQ(texts(spool.leftOver()), texts({records[2], records[3]}));
        EXPECT_EQ(spool.leftOver()[1].keptCount, std::optional(7)) << "kept when the spool is written anew";
        EXPECT_TRUE(THistorySpool(QStringLiteral("T2"), kDatabase).leftOver().empty());
        spool.keepOnly({}, {});
    }
    EXPECT_FALSE(QFile::exists(path));
}

// A checked line of a spool as written by hand.
QByteArray checkedLine(QByteArray body)
{
    body += QByteArray::number(quint32(crc32(0L, reinterpret_cast<const Bytef *>(body.constData()), uInt(body.size()))), 16)
                .rightJustified(8, '0');
    return body + '\n';
}

// One database, one spool, however its connection text is written: a file by
// its canonical path, a server by its address (this computer as localhost)
// and port. A spool an earlier version named by the connection text as written
// is taken over whole, and one of another text for the same database merged
// in; none is passed over.
TEST(HistorySpool, OneDatabaseHasOneSpoolWhateverItsConnectionTextSays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("odkaz"))));
    const QString file = dir.filePath(QStringLiteral("data/data.db"));
    QFile(file).open(QIODevice::WriteOnly);
    const auto sqlite = [](const QString &path) { return QStringLiteral("Provider=SQLite;Data Source=") + path; };
    const QString spool = THistorySpool::pathFor(QStringLiteral("T6"), sqlite(file));
    for (const QString &text : {sqlite(dir.filePath(QStringLiteral("odkaz/data.db"))),
                                sqlite(dir.filePath(QStringLiteral("data/../data/./data.db")))})
        EXPECT_EQ(THistorySpool::pathFor(QStringLiteral("T6"), text), spool) << text.toStdString();
    const auto firebird = [](const QString &source) {
        return QStringLiteral("Provider=Firebird;Data Source=%1;User ID=SYSDBA").arg(source);
    };
    const QString server = THistorySpool::pathFor(QStringLiteral("T6"), firebird(QStringLiteral("localhost:/srv/x.fdb")));
    for (const char *source : {"127.0.0.1:/srv/x.fdb", "LOCALHOST:/srv/x.fdb", "127.0.0.1/3050:/srv/x.fdb", "/srv/x.fdb",
                               "[::1]:/srv/x.fdb"})
        EXPECT_EQ(THistorySpool::pathFor(QStringLiteral("T6"), firebird(QLatin1String(source))), server) << source;
    EXPECT_NE(THistorySpool::pathFor(QStringLiteral("T6"), firebird(QStringLiteral("127.0.0.1/3051:/srv/x.fdb"))), server);
    EXPECT_NE(THistorySpool::pathFor(QStringLiteral("T6"), firebird(QStringLiteral("localhost:/srv/y.fdb"))), server);

    // Spools as an earlier version named them: by the text as written.
    const auto earlier = [&](const QString &source, const std::vector<THeldRecord> &records) {
        const QString identity = QStringLiteral("firebird\n%1\n\n\n\n").arg(source);
        const QString path = THistorySpool::folder() + QStringLiteral("/T6-")
            + QString::fromLatin1(QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(16))
            + QStringLiteral(".spool");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(checkedLine("KVORIX-HISTORIE 1\tT6\t" + identity.toUtf8().replace('\n', "\\n") + '\t'));
        for (const THeldRecord &r : records)
            f.write(THistorySpool::recordLine(r));
        return path;
    };
    const THeldRecord one = held("T6", "C1", 45356.25), two = held("T6", "C2", 45356.5, THeldRecord::Stored);
    const QString first = earlier(QStringLiteral("localhost:/srv/x.fdb"), {one});
    const QString second = earlier(QStringLiteral("127.0.0.1:/srv/x.fdb"), {two});
    const QString another = earlier(QStringLiteral("localhost:/srv/y.fdb"), {one});
    {
        THistorySpool taken(QStringLiteral("T6"), firebird(QStringLiteral("LOCALHOST:/srv/x.fdb")));
        QStringList left = texts(taken.leftOver());
        left.sort();
        EXPECT_EQ(left, texts({one, two}));
        EXPECT_FALSE(QFile::exists(first));
        EXPECT_FALSE(QFile::exists(second));
        EXPECT_TRUE(QFile::exists(another)) << "another database's spool";
        taken.keepOnly({}, {});
    }
    EXPECT_FALSE(QFile::exists(server));
    QFile::remove(another);
}

// A spool written before it kept states: its records may have been stored at their stamps.
TEST(HistorySpool, ARecordOfAnEarlierSpoolMayBeStored)
{
    const QString path = THistorySpool::pathFor(QStringLiteral("T3"), kDatabase);
    {
        THistorySpool spool(QStringLiteral("T3"), kDatabase);
        spool.append(held("T3", "C1", 45356.25));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.readLine();
    file.close();
    QByteArray old = "T3\tC1\t01\t45356.25\t";
    old += QByteArray::number(quint32(crc32(0L, reinterpret_cast<const Bytef *>(old.constData()), uInt(old.size()))), 16)
               .rightJustified(8, '0')
        + '\n';
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(header + old);
    file.close();
    THistorySpool spool(QStringLiteral("T3"), kDatabase);
    EXPECT_EQ(texts(spool.leftOver()), texts({held("T3", "C1", 45356.25, THeldRecord::Tried)}));
    spool.keepOnly({}, {});
}

TEST(HistorySpool, ALineCutOffIsLeftOutAndADamagedOneKeptInACopy)
{
    const QString database = QStringLiteral("Provider=SQLite;Data Source=/var/kvorix/jiná.db");
    const THeldRecord one = held("T1", "C1", 45356.25);
    const THeldRecord two = held("T1", "C2", 45356.5);
    const QString path = THistorySpool::pathFor(QStringLiteral("T1"), database);
    {
        THistorySpool spool(QStringLiteral("T1"), database);
        spool.append(one);
    }
    // A crash while a line was written: what follows is appended whole.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(THistorySpool::recordLine(two).left(9));
    file.close();
    {
        THistorySpool spool(QStringLiteral("T1"), database);
        EXPECT_EQ(texts(spool.leftOver()), texts({one}));
        spool.append(two);
        spool.noteTried({{1, two.record.timeStamp, false}});
    }
    // A note cut off: its transaction never committed.
    ASSERT_TRUE(file.resize(file.size() - 3));
    {
        THistorySpool spool(QStringLiteral("T1"), database);
        EXPECT_EQ(texts(spool.leftOver()), texts({one, two}));
        EXPECT_TRUE(spool.damagedLines().isEmpty());
    }
    // A line changed on the disk is not stored, but shown and kept aside;
    // the records after it keep their places for the notes that name them.
    {
        THistorySpool spool(QStringLiteral("T1"), database);
        spool.noteStored({1});
    }
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray content = file.readAll();
    content.replace("C1", "C7");
    file.seek(0);
    file.write(content);
    file.close();
    THistorySpool spool(QStringLiteral("T1"), database);
    EXPECT_EQ(texts(spool.leftOver()), texts({held("T1", "C2", 45356.5, THeldRecord::Stored)}));
    ASSERT_EQ(spool.damagedLines().size(), 1);
    EXPECT_TRUE(spool.damagedLines()[0].startsWith(QStringLiteral("T1\tC7\t01\t")));
    EXPECT_EQ(QDir(THistorySpool::folder()).entryList({QFileInfo(path).fileName() + QStringLiteral(".poskozeny-*")}).size(),
              1);
    spool.keepOnly({}, {});
}

// What an end of the program leaves after the last whole line of the mapped
// file: the zeros of its chunk, maybe the start of a line. The next opening
// reads the lines before as they were and shows no damage, appends after
// them, and a clean close leaves the file its lines alone.
TEST(HistorySpool, WhatFollowsTheLastWholeLineIsTheEnd)
{
    const THeldRecord one = held("T4", "C1", 45356.25);
    const THeldRecord two = held("T4", "C2", 45356.5);
    const struct {
        const char *name;
        QByteArray tail;
    } cases[] = {
        {"zeros of a chunk", QByteArray(5000, '\0')},
        {"a line begun, then zeros", THistorySpool::recordLine(two).left(20) + QByteArray(5000, '\0')},
        {"a line begun (a spool written line by line)", THistorySpool::recordLine(two).left(20)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = THistorySpool::pathFor(QStringLiteral("T4"), kDatabase);
        QByteArray lines;
        {
            THistorySpool spool(QStringLiteral("T4"), kDatabase);
            spool.append(one);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        lines = file.readAll();
        ASSERT_TRUE(lines.endsWith(THistorySpool::recordLine(one)));
        file.write(c.tail);
        file.close();
        {
            THistorySpool spool(QStringLiteral("T4"), kDatabase);
            EXPECT_EQ(texts(spool.leftOver()), texts({one}));
            EXPECT_TRUE(spool.damagedLines().isEmpty());
            spool.append(two);
            spool.sync();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), lines + THistorySpool::recordLine(two));
        file.close();
        THistorySpool(QStringLiteral("T4"), kDatabase).keepOnly({}, {});
    }
}

// A record whose append returned is in the file, whenever the program is
// killed after: a child appends records, says so after each, and is killed
// while it goes on, past its first chunk.
TEST(HistorySpool, ASpoolKilledWhileWritingReadsBackEveryRecordItTook)
{
    const auto record = [](int i) { return held("T5", QStringLiteral("C%1").arg(i).toUtf8().constData(), 45356 + i * second); };
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(said[0]);
        try {
            THistorySpool spool(QStringLiteral("T5"), kDatabase);
            for (int i = 0;; ++i) {
                spool.append(record(i));
                if (::write(said[1], &i, sizeof i) != sizeof i)
                    ::_exit(2);
            }
        } catch (...) {
        }
        ::_exit(1);
    }
    ::close(said[1]);
    // Past the first chunk: a record's line is some 40 bytes.
    const int taken = int(THistorySpool::chunkSize / 30);
    int last = -1;
    while (last + 1 < taken && ::read(said[0], &last, sizeof last) == sizeof last) {
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(said[0]);
    ASSERT_EQ(last + 1, taken) << "the child stopped by itself: " << status;

    const QString path = THistorySpool::pathFor(QStringLiteral("T5"), kDatabase);
    const qint64 killedSize = QFileInfo(path).size();
    {
        THistorySpool spool(QStringLiteral("T5"), kDatabase);
        EXPECT_TRUE(spool.damagedLines().isEmpty());
        ASSERT_GE(spool.leftOver().size(), size_t(taken));
        for (int i = 0; i < int(spool.leftOver().size()); ++i)
            if (texts({spool.leftOver()[size_t(i)]}) != texts({record(i)})) {
                ADD_FAILURE() << "record " << i << ": " << texts({spool.leftOver()[size_t(i)]}).join(u' ').toStdString();
                break;
            }
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    EXPECT_TRUE(content.endsWith('\n'));
    EXPECT_FALSE(content.contains('\0'));
    // The zeros of the chunk were there, and are gone.
    EXPECT_GT(killedSize, content.size());
    THistorySpool(QStringLiteral("T5"), kDatabase).keepOnly({}, {});
}

// A file system of this size, mounted on the folder in a mount namespace of
// the calling process alone (it must have a single thread: a child); empty
// when done, else why not.
QString mountSmallFileSystem(const QString &folder, const char *size)
{
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWNS) != 0) {
        // Without the right to mount here: as root of a user namespace of its own.
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace: ") + getSystemErrorMessage(errno);
        const auto put = [](const char *file, const QByteArray &text) {
            const int fd = ::open(file, O_WRONLY);
            const bool done = fd >= 0 && ::write(fd, text.constData(), size_t(text.size())) == text.size();
            if (fd >= 0)
                ::close(fd);
            return done;
        };
        if (!put("/proc/self/setgroups", "deny") || !put("/proc/self/uid_map", "0 " + QByteArray::number(uid) + " 1")
            || !put("/proc/self/gid_map", "0 " + QByteArray::number(gid) + " 1"))
            return QStringLiteral("the user namespace could not be mapped");
    }
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("the mounts cannot be made private: ") + getSystemErrorMessage(errno);
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                (QByteArray("mode=0700,size=") + size).constData())
        != 0)
        return QStringLiteral("tmpfs cannot be mounted: ") + getSystemErrorMessage(errno);
    return QString();
}

// The disk fills while the spool takes its next chunk: the append fails with
// the spool's message, and every record appended before is read back.
TEST(HistorySpool, AFullDiskWhileTakingAChunkLosesNothingAppendedBefore)
{
    QTemporaryDir dir;
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(said[0]);
        // Room for the first chunk and little more.
        QString outcome = mountSmallFileSystem(dir.path(), "1200k");
        if (!outcome.isEmpty()) {
            outcome = QStringLiteral("skip: ") + outcome;
        } else {
            try {
                qputenv("XDG_STATE_HOME", dir.path().toUtf8());
                std::vector<THeldRecord> appended;
                QString message = QStringLiteral("<no error>");
                QString path;
                {
                    THistorySpool spool(QStringLiteral("T6"), kDatabase);
                    path = spool.path();
                    for (int i = 0; i < 1000000; ++i) {
                        const THeldRecord record = held("T6", QStringLiteral("C%1").arg(i).toUtf8().constData(), 45356 + i * second);
                        message = terminaltest::messageOf([&] { spool.append(record); });
                        if (message != QStringLiteral("<no error>"))
                            break;
                        appended.push_back(record);
                    }
                }
                const QString expected = QStringLiteral("Chyba zápisu do záložního souboru historie '%1'!\r").arg(path)
                    + getSystemErrorMessage(ENOSPC);
                THistorySpool spool(QStringLiteral("T6"), kDatabase);
                if (message != expected)
                    outcome = QStringLiteral("the append said: ") + message;
                else if (appended.size() < 1000)
                    outcome = QStringLiteral("the disk was full before the first chunk was used");
                else if (texts(spool.leftOver()) != texts(appended) || !spool.damagedLines().isEmpty())
                    outcome = QStringLiteral("read back %1 of %2 records, %3 damaged")
                                  .arg(spool.leftOver().size())
                                  .arg(appended.size())
                                  .arg(spool.damagedLines().size());
            } catch (const TGException &e) {
                outcome = e.message();
            }
        }
        const QByteArray text = outcome.toUtf8();
        [[maybe_unused]] const ssize_t written = ::write(said[1], text.constData(), size_t(text.size()));
        ::_exit(0);
    }
    ::close(said[1]);
    QByteArray text;
    char buffer[512];
    for (ssize_t n; (n = ::read(said[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(said[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child ended with " << status;
    const QString outcome = QString::fromUtf8(text);
    if (outcome.startsWith(QStringLiteral("skip: ")))
        GTEST_SKIP() << "no small file system to fill here (" << outcome.mid(6).toStdString() << ")";
    EXPECT_EQ(outcome, QString());
}

TEST(HistorySpool, OneReadOfATerminalIntoADatabaseAtATime)
{
    auto first = std::make_unique<THistorySpool>(QStringLiteral("T1"), kDatabase);
    EXPECT_EQ(terminaltest::messageOf([] { THistorySpool(QStringLiteral("T1"), kDatabase); }),
              QStringLiteral("Historii terminálu 'T1' do této databáze právě načítá jiný program na tomto počítači."));
    first.reset();
    EXPECT_EQ(terminaltest::messageOf([] { THistorySpool(QStringLiteral("T1"), kDatabase); }),
              QStringLiteral("<no error>"));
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

// Whether this computer's clock may set a terminal's, against the server's
// clock (in any zone some place has) and, where the server shows another time
// of day, a file's witnesses.
TEST(ComputerClock, SetsATerminalOnlyWhenNothingElseTellsItWrong)
{
    const TDateTime now = EncodeDate(2026, 12, 17) + EncodeTime(18, 53, 0, 0);
    const double minute = 60 * second;
    const double hour = 60 * minute;
    const int prague = 3600; // this computer's offset from UTC in winter
    const auto server = [&](TDateTime at) { return TClockWitnesses{.server = at, .computerUtcOffset = prague}; };
    const auto file = [](std::optional<TDateTime> terminal, std::optional<TDateTime> stored,
                         std::optional<TDateTime> lastRead) {
        return TClockWitnesses{.terminal = terminal, .stored = stored, .lastRead = lastRead};
    };
    struct Case {
        const char *what;
        TClockWitnesses witnesses;
        const char *refusedBy; // nullptr: the clock may be set
        const char *remedy = nullptr;
    };
    const char *setTerminal = "ručně na terminálu";
    const char *setComputer = "Opravte hodiny tohoto počítače";
    const char *byServer = "hodinami databázového serveru";
    const Case cases[] = {
        {"nothing else tells the time", {}, nullptr},
        {"the server agrees", server(now + 2 * minute), nullptr},
        {"a server in UTC in winter", server(now - hour + 1 * minute), nullptr},
        {"a server in India", server(now + 4 * hour + 30 * minute + 3 * minute), nullptr},
        {"a server in Nepal", server(now + 4 * hour + 45 * minute - 2 * minute), nullptr},
        {"a server in the Chatham Islands", server(now + 12 * hour + 45 * minute), nullptr},
        {"the server a quarter of an hour ahead", server(now + 15 * minute), byServer},
        {"the server 8 days ahead", server(now + 8), byServer},
        {"the server 8 days and an hour ahead", server(now + 8 + hour), byServer},
        {"the server 10 minutes ahead", server(now + 10 * minute), byServer},
        {"the server 20 minutes behind", server(now - 20 * minute), byServer},
        {"the server 15 hours ahead", server(now + 15 * hour), byServer},
        {"a server at this computer's time of day decides alone",
         {.server = now, .computerUtcOffset = prague, .terminal = now + 8, .lastRead = now + 8}, nullptr},
        // Another time of day may be another zone or a computer clock wrong by whole hours.
        {"a computer 8 hours behind, the server and the terminal right",
         {.server = now + 8 * hour, .computerUtcOffset = prague, .terminal = now + 8 * hour - 10 * minute,
          .lastRead = now + 7 * hour},
         "časem posledního záznamu z terminálu", setTerminal},
        {"a computer 3 hours behind, its last read by a right one",
         {.server = now + 3 * hour, .computerUtcOffset = prague, .lastRead = now + 2 * hour},
         "časem posledního načtení terminálu", setComputer},
        {"a server in UTC, the terminal and the last read agree",
         {.server = now - hour, .computerUtcOffset = prague, .terminal = now - hour, .lastRead = now - 1}, nullptr},
        {"a server in UTC, the terminal a week ahead",
         {.server = now - hour, .computerUtcOffset = prague, .terminal = now + 7, .lastRead = now - 1},
         "časem posledního záznamu z terminálu", setTerminal},
        {"the terminal's punches before now", file(now - hour, {}, now - 1), nullptr},
        {"a terminal reset to 2000", file(EncodeDate(2000, 1, 1), {}, {}), nullptr},
        {"the terminal's newest punch 8 days ahead", file(now + 8, {}, now - 1), "časem posledního záznamu z terminálu",
         setTerminal},
        {"a punch stored ahead, nothing new", file({}, now + 7, now - 1), "časem záznamu z terminálu uloženého dříve",
         setTerminal},
        {"a punch stored ahead, only an old one new", file(now - 3, now + 7, now - 1),
         "časem záznamu z terminálu uloženého dříve", setTerminal},
        {"a punch stored ahead, a fresh one agrees", file(now - hour, now + 7, now - 1), nullptr},
        {"the last read 8 days ahead", file({}, {}, now + 8), "časem posledního načtení terminálu", setComputer},
        {"the last read 4 minutes ahead", file(now - hour, {}, now + 4 * minute), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString doubt = computerClockDoubt(now, c.witnesses);
        if (!c.refusedBy) {
            EXPECT_TRUE(doubt.isEmpty()) << doubt.toStdString();
            continue;
        }
        EXPECT_TRUE(doubt.startsWith(QStringLiteral("Hodiny terminálu nebyly nastaveny"))) << doubt.toStdString();
        EXPECT_TRUE(doubt.contains(QString::fromUtf8(c.refusedBy))) << doubt.toStdString();
        EXPECT_TRUE(doubt.contains(QStringLiteral("(17.12.2026 18:53:00)"))) << doubt.toStdString();
        if (c.remedy)
            EXPECT_TRUE(doubt.contains(QString::fromUtf8(c.remedy))) << doubt.toStdString();
    }
}

// A moment of a server in UTC as the firm's in Prague, on the days the firm's
// clock changes: counted on the wall clock, not an hour off nor lost where
// the server's reading is a time of day Prague skips.
TEST(ComputerClock, AServersMomentIsTheFirmsAlsoOnTheDaysTheClockChanges)
{
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "Europe/Prague");
    tzset();
    const auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", zone);
        else
            qunsetenv("TZ");
        tzset();
    });
    struct Case {
        QDateTime server; // its wall clock, as the database gives it
        qint64 firmBehind;
        QDateTime firm;
    };
    const auto wall = [](int month, int day, int hour, int minute) {
        return QDateTime(QDate(2026, month, day), QTime(hour, minute));
    };
    const Case cases[] = {
        {wall(12, 17, 17, 52), -3600, wall(12, 17, 18, 52)},
        {wall(3, 29, 0, 30), -3600, wall(3, 29, 1, 30)},
        {wall(3, 29, 1, 30), -7200, wall(3, 29, 3, 30)},
        {wall(3, 29, 2, 30), -7200, wall(3, 29, 4, 30)}, // 2:30 is no time of that day in Prague
        {wall(10, 25, 0, 30), -7200, wall(10, 25, 2, 30)},
        {wall(10, 25, 1, 30), -3600, wall(10, 25, 2, 30)},
        {wall(10, 25, 2, 30), -3600, wall(10, 25, 3, 30)},
        {wall(7, 1, 22, 30), -7200, wall(7, 2, 0, 30)},
        {wall(7, 1, 12, 0), 0, wall(7, 1, 12, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server.date().toString(Qt::ISODate).toStdString() + ' ' + c.server.time().toString().toStdString());
        const QDateTime firm = firmMoment(c.server, c.firmBehind);
        EXPECT_TRUE(firm.isValid());
        EXPECT_EQ(firm.date(), c.firm.date());
        EXPECT_EQ(firm.time(), c.firm.time()) << firm.time().toString().toStdString();
    }
}

} // namespace
