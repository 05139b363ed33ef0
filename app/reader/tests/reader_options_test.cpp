// The reader's own pieces without a database: when a terminal's read falls
// due by its schedule, the command line (a password never taken from it), the
// password files only their owner may read, and the journal's lines.

#include "ReadSchedule.h"
#include "ReaderJournal.h"
#include "ReaderOptions.h"
#include "ReaderProgram.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// Gives moments in March 2024 only, so a case needs just the day and the time. The tests below use
// the 1st to the 6th.
QDateTime at(int day, int hour, int minute, int second = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute, second));
}

// Accepted texts are compared through describe(), which shows how parse() normalises them. A blank
// text takes the 300 s default, a bare number counts as minutes and the unit may be a capital.
// Times may be separated by commas, semicolons or spaces and come out sorted without duplicates:
// "18:00, 7:00;12:30 7:00" becomes 7:00, 12:30, 18:00. "0" and "-" mean never, yet "0s" is refused
// as an interval.
TEST(ReadSchedule, SettingsAndWhatTheyMean)
{
    const struct {
        const char *text;
        const char *described; // empty: refused
    } cases[] = {
        {"", "každých 5 min"},      {"  ", "každých 5 min"},   {"30s", "každých 30 s"},  {"5m", "každých 5 min"},
        {"1h", "každých 1 h"},      {"15", "každých 15 min"},  {"90S", "každých 90 s"},  {"0", "nikdy"},
        {"-", "nikdy"},             {"18:00, 7:00;12:30 7:00", "v 7:00, 12:30, 18:00"},
        {"5x", ""},                 {"0s", ""},                {"8d", ""},               {"25:00", ""},
        {"7:00 ráno", ""},          {"7:5", ""},               {"-5m", ""},              {"200h", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        if (*c.described) {
            EXPECT_EQ(TReadSchedule::parse(QString::fromUtf8(c.text), 300s).describe(), QString::fromUtf8(c.described));
        } else {
            EXPECT_THROW(TReadSchedule::parse(QString::fromUtf8(c.text), 300s), EReadSchedule);
        }
    }
}

TEST(ReadSchedule, AnIntervalCountsFromTheLastReadLessATenthAtMostHalfAMinute)
{
    const TReadSchedule five = TReadSchedule::parse(QStringLiteral("5m"), 300s);
    const TReadSchedule hour = TReadSchedule::parse(QStringLiteral("1h"), 300s);
    const TReadSchedule tenSeconds = TReadSchedule::parse(QStringLiteral("10s"), 300s);
    const QDateTime last = at(5, 10, 0);
    // For an interval, nextDue() gives the last read plus the interval less the margin, or now
    // once that moment has passed. With 5 min the margin is 300 / 10 = 30 s, so a read at 10:00:00
    // makes the next due at 10:04:30. Asked at 11:00, the answer is 11:00 and not the moment gone
    // by. A tenth of an hour would be 6 min, hence the cap.
    const struct {
        const TReadSchedule *schedule;
        QDateTime now;
        bool due;
        QDateTime next;
    } cases[] = {
        {&five, at(5, 10, 4, 29), false, at(5, 10, 4, 30)}, // 5 min less 30 s
        {&five, at(5, 10, 4, 30), true, at(5, 10, 4, 30)},
        {&five, at(5, 11, 0), true, at(5, 11, 0)},
        {&hour, at(5, 10, 59, 29), false, at(5, 10, 59, 30)}, // capped at 30 s
        {&tenSeconds, at(5, 10, 0, 8), false, at(5, 10, 0, 9)}, // a tenth: 1 s
        {&tenSeconds, at(5, 10, 0, 9), true, at(5, 10, 0, 9)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.now.toString().toStdString());
        EXPECT_EQ(c.schedule->due(last, c.now), c.due);
        EXPECT_EQ(c.schedule->nextDue(last, c.now), c.next);
    }
    // Never read: due at once.
    EXPECT_TRUE(five.due(QDateTime(), at(5, 10, 0)));
}

TEST(ReadSchedule, TimesOfTheDayAreEachReadOnceAndAMissedOneIsCaughtUpTheSameDay)
{
    const TReadSchedule times = TReadSchedule::parse(QStringLiteral("7:00 12:30"), 300s);
    // A read is due when one of today's times lies after the last read and not after now. A read
    // at 11:00 makes up for 7:00 and leaves 12:30 as the next; after 12:30:01 the next is 7:00
    // tomorrow. A terminal never read still waits for the first time of the day, unlike one with
    // an interval, which is due at once.
    const struct {
        QDateTime last, now;
        bool due;
        QDateTime next;
    } cases[] = {
        {at(4, 12, 30), at(5, 6, 59), false, at(5, 7, 0)},
        {at(4, 12, 30), at(5, 7, 0), true, at(5, 7, 0)},
        {at(5, 7, 0, 5), at(5, 7, 1), false, at(5, 12, 30)},
        {at(4, 12, 30), at(5, 11, 0), true, at(5, 11, 0)},   // 7:00 missed: caught up
        {at(5, 11, 0), at(5, 12, 0), false, at(5, 12, 30)},
        {at(5, 12, 30, 1), at(5, 23, 0), false, at(6, 7, 0)},
        {QDateTime(), at(5, 6, 0), false, at(5, 7, 0)},
        {QDateTime(), at(5, 8, 0), true, at(5, 8, 0)},
        {at(1, 7, 0), at(5, 6, 0), false, at(5, 7, 0)},      // a missed day is not caught up
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.last.toString() + QStringLiteral(" / ") + c.now.toString()).toStdString());
        EXPECT_EQ(times.due(c.last, c.now), c.due);
        EXPECT_EQ(times.nextDue(c.last, c.now), c.next);
    }
    // A schedule of never stays not due even for a terminal without any read, and its nextDue() is
    // an invalid QDateTime, so a caller must check isValid() before comparing it.
    const TReadSchedule never = TReadSchedule::parse(QStringLiteral("0"), 300s);
    EXPECT_FALSE(never.due(QDateTime(), at(5, 7, 0)));
    EXPECT_FALSE(never.nextDue(QDateTime(), at(5, 7, 0)).isValid());
}

TEST(ReaderOptions, TheCommandLine)
{
    // The list starts with the first option, without the program name. It mixes both spellings of
    // a value, as the next argument and after an equals sign.
    const QStringList watch = {QStringLiteral("--watch"), QStringLiteral("--every"), QStringLiteral("30s"),
                               QStringLiteral("--firm"), QStringLiteral("Výroba"), QStringLiteral("--user"),
                               QStringLiteral("CTECKA"), QStringLiteral("--password-file=/etc/kvorix/p")};
    const TReaderOptions options = parseReaderOptions(watch);
    EXPECT_EQ(options.mode, TReaderOptions::Watch);
    EXPECT_EQ(options.every, 30s);
    EXPECT_EQ(options.firm, QStringLiteral("Výroba"));
    EXPECT_EQ(options.user, QStringLiteral("CTECKA"));
    EXPECT_EQ(options.passwordFile, QStringLiteral("/etc/kvorix/p"));
    // A connection string without a password is accepted, and without --every the interval stays
    // at 300 s.
    const TReaderOptions once = parseReaderOptions({QStringLiteral("--once"), QStringLiteral("--connection"),
                                                    QStringLiteral("Provider=SQLite;Data Source=/srv/data.db")});
    EXPECT_EQ(once.mode, TReaderOptions::Once);
    EXPECT_EQ(once.every, 300s);
    // Help is accepted without --once or --watch, while an empty command line is refused below.
    EXPECT_TRUE(parseReaderOptions({QStringLiteral("--help")}).help);

    // Each text in says must occur in the refusal: the argument at fault, or for a password the
    // environment variable to use instead.
    const struct {
        QStringList arguments;
        const char *says;
    } refused[] = {
        {{}, "--once"},
        {{QStringLiteral("--once"), QStringLiteral("--watch")}, "--watch"},
        {{QStringLiteral("--once"), QStringLiteral("--every"), QStringLiteral("5 minut")}, "5 minut"},
        {{QStringLiteral("--once"), QStringLiteral("--firm"), QStringLiteral("A"), QStringLiteral("--connection"),
          QStringLiteral("Provider=SQLite;Data Source=x")},
         "--connection"},
        {{QStringLiteral("--once"), QStringLiteral("--password"), QStringLiteral("tajne")}, "KVORIX_READER_PASSWORD"},
        {{QStringLiteral("--once"), QStringLiteral("/P:tajne")}, "KVORIX_READER_PASSWORD"},
        {{QStringLiteral("--once"), QStringLiteral("--connection"),
          QStringLiteral("Provider=Firebird;Data Source=s:/db.fdb;User ID=SYSDBA;Password=tajne")},
         "KVORIX_READER_DB_PASSWORD"},
        {{QStringLiteral("--once"), QStringLiteral("navic")}, "navic"},
        {{QStringLiteral("--once"), QStringLiteral("--neznamy")}, "neznamy"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        // The exception is caught by hand because its message is checked too, which EXPECT_THROW
        // cannot do.
        try {
            parseReaderOptions(c.arguments);
            ADD_FAILURE() << "accepted";
        } catch (const EReaderSetup &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says))) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("tajne"))) << "the password repeated";
        }
    }
}

TEST(ReaderOptions, APasswordFileIsReadOnlyWhenNobodyButItsOwnerCanReadIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("password"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the first line is the password, without its line end; whatever follows is ignored.
    file.write("tajné heslo\nsecond line\n");
    file.close();
    // Access for the group or others is refused even when it is not reading: 0620 lets the group
    // only write, and the file is still turned down.
    const struct {
        mode_t mode;
        bool read;
    } cases[] = {{0600, true}, {0400, true}, {0640, false}, {0604, false}, {0620, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        // An assertion, because after a failed chmod the file would keep the previous case's mode
        // and the check would prove nothing.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        if (c.read) {
            EXPECT_EQ(readSecretFile(path), QStringLiteral("tajné heslo"));
        } else {
            EXPECT_THROW(readSecretFile(path), EReaderSetup);
        }
    }
    // A link is not followed, a folder and a missing file are refused, and a
    // FIFO at once (opened to read, it would wait for a writer for ever).
    ASSERT_TRUE(QFile::link(path, dir.filePath(QStringLiteral("link"))));
    // The loop left the target at 0620, which is refused anyway, so an exception alone would not
    // show that the link was the reason. The message has to be compared.
    try {
        readSecretFile(dir.filePath(QStringLiteral("link")));
        ADD_FAILURE() << "a link followed";
    } catch (const EReaderSetup &e) {
        // In the program's words, not the system's English.
        EXPECT_TRUE(e.message().endsWith(QStringLiteral("nelze otevřít: V cestě je symbolický odkaz.")))
            << e.message().toStdString();
    }
    EXPECT_THROW(readSecretFile(dir.path()), EReaderSetup);
    EXPECT_THROW(readSecretFile(dir.filePath(QStringLiteral("none"))), EReaderSetup);
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Mode 0600 passes the permission rule, so the refusal must come from the kind of file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_THROW(readSecretFile(fifo), EReaderSetup);

    qputenv("KVORIX_READER_TEST_SECRET", "tajne");
    // Taking the secret also removes the variable, so a second call gets no value at all.
    EXPECT_EQ(takeSecretFromEnvironment("KVORIX_READER_TEST_SECRET"), QStringLiteral("tajne"));
    EXPECT_FALSE(qEnvironmentVariableIsSet("KVORIX_READER_TEST_SECRET")) << "left for the drivers to inherit";
    EXPECT_FALSE(takeSecretFromEnvironment("KVORIX_READER_TEST_SECRET").has_value());
}

// A stop asked for by the signal thread while the reads end on their own: the
// handler of the reads, once replaced as they go, has ended and is not called
// later (it would reach objects that are gone).
TEST(ReaderStop, AHandlerReplacedIsNeitherRunningNorCalledAgain)
{
    TStopRequest stop;
    // Atomic because the signal thread writes them while this thread reads them.
    std::atomic<bool> entered = false, finished = false;
    stop.setHandler([&] {
        entered = true;
        // Keeps the handler running while the main thread replaces it. With a handler that
        // returned at once, the test would pass even if setHandler() did not wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        finished = true;
    });
    std::thread signal([&] { stop.request(); });
    // Replacing the handler before request() has entered it could mean it never runs, and finished
    // would stay false.
    while (!entered)
        std::this_thread::yield();
    // The request is already visible while its handler still runs.
    EXPECT_TRUE(stop.requested());
    stop.setHandler({});
    EXPECT_TRUE(finished) << "the handler still running when replaced";
    signal.join();

    // A handler set after a stop was requested is not called on being set, nor by a later request
    // once it is removed. The stop itself stays in force, so waitFor(0) answers true at once.
    int calls = 0;
    stop.setHandler([&] { ++calls; });
    stop.setHandler({});
    stop.request();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(stop.waitFor(0));
}

TEST(ReaderJournal, EachEventIsOneLine)
{
    QStringList lines;
    // The level is printed as its number, 3 for an error and 6 for information, the same numbers
    // as the syslog priorities.
    TReaderJournal journal([&lines](TReaderJournal::TLevel level, const QString &line) {
        lines << QStringLiteral("%1 %2").arg(int(level)).arg(line);
    });
    // A run of line ends of either kind becomes one " | ", so "\r\n\r\n" gives a single separator,
    // a lone "\r" counts as well, and the line end at the close is dropped.
    journal.error(QStringLiteral("Chyba při načítání:\r\n\r\nTerminál neodpovídá.\rZkuste to znovu.\n"));
    journal.info(QStringLiteral("T1: načteno záznamů: 3"));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("3 Chyba při načítání: | Terminál neodpovídá. | Zkuste to znovu."),
                                  QStringLiteral("6 T1: načteno záznamů: 3")}));
}

} // namespace
