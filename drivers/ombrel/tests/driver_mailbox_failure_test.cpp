// The mailbox import against a scripted POP3 server: a message is deleted only
// after its lines are on disk, a connection lost half way keeps what was saved
// and deletes nothing that was not, the password crosses in clear only when
// the parameters say so, and a server that stalls, trickles or floods holds
// nothing for long.

#include "MailFixtures.h"
#include "OmbrelTestKit.h"

#include <QElapsedTimer>
#include <QFile>

#include <chrono>
#include <thread>

namespace {

const QByteArray firstLines = "T1,1,20240105,1,07:00:00\r\nT1,2,20240105,2,16:00:00\r\n";
const QByteArray utf8Mark = "\xEF\xBB\xBF";

QByteArray dotStuffed(const QByteArray &message) { return QByteArray(message).replace("\r\n.", "\r\n.."); }

class OmbrelMailboxFailure : public OmbrelDriver {
protected:
    // The scripted server speaks no TLS: the password may go in clear here.
    QString params(int port) const
    {
        return QStringLiteral("Stahovat data mailem=ANO\r\nPOP3 server=127.0.0.1\r\nPOP3 port=%1\r\nPOP3 user=ombrel\r\n"
                              "POP3 password=tajne\r\nAttachement mask=*.txt\r\nPOP3 povolit nesifrovane heslo=ANO")
            .arg(port);
    }
};

TEST_F(OmbrelMailboxFailure, ConnectionLostHalfWayKeepsTheSavedLinesAndDeletesNothing)
{
    const QByteArray message = mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), firstLines}});
    QByteArray importAtDelete = "<never>";
    const QString import = importFile();
    ScriptedPop3Server server([&](const QByteArray &command) -> QByteArray {
        if (command.startsWith("USER") || command.startsWith("PASS"))
            return "+OK\r\n";
        if (command == "LIST")
            return "+OK 2 messages\r\n1 " + QByteArray::number(message.size()) + "\r\n2 100\r\n.\r\n";
        if (command == "RETR 1")
            return "+OK\r\n" + dotStuffed(message) + "\r\n.\r\n";
        if (command == "DELE 1") {
            importAtDelete = readBytes(import);
            return "+OK\r\n";
        }
        if (command == "RETR 2")
            return {}; // the line breaks down
        return "-ERR\r\n"; // CAPA and the rest
    });
    const int h = registerTerminal(QStringLiteral("T1"), params(server.port()));
    EXPECT_EQ(begin(h), std::nullopt);
    EXPECT_TRUE(driver.lastError(h).startsWith(
        QStringLiteral("Chyba při zahájení načítání dat z terminálu!\rChyba při stahování dat z e-mailové schránky!\r")));
    // Message 1 was marked only once its lines were in the import file; the
    // server deletes nothing without QUIT, so it comes again next time (and
    // the host takes its records once).
    EXPECT_EQ(withoutMailOrigins(importAtDelete), utf8Mark + firstLines);
    EXPECT_EQ(withoutMailOrigins(readBytes(import)), utf8Mark + firstLines);
    const QStringList commands = server.commands();
    EXPECT_FALSE(commands.contains(QStringLiteral("QUIT")));
    EXPECT_FALSE(commands.contains(QStringLiteral("DELE 2")));

    // The next read delivers them, from a history file or the mailbox alike.
    const int again = registerTerminal(QStringLiteral("T1"), QStringLiteral("Historie=/nonexistent/karty01.txt"));
    const std::vector<ReceivedRecord> records = readAll(again);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].keyID, QStringLiteral("1"));
    EXPECT_TRUE(records[1].last);
    EXPECT_FALSE(QFile::exists(import));
}

TEST_F(OmbrelMailboxFailure, MessagesAreDeletedWithQuitAfterTheirLinesAreSaved)
{
    const QByteArray message = mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), firstLines}});
    ScriptedPop3Server server([&](const QByteArray &command) -> QByteArray {
        if (command.startsWith("USER") || command.startsWith("PASS") || command == "DELE 1")
            return "+OK\r\n";
        if (command == "LIST")
            return "+OK\r\n1 " + QByteArray::number(message.size()) + "\r\n.\r\n";
        if (command == "RETR 1")
            return "+OK\r\n" + dotStuffed(message) + "\r\n.\r\n";
        if (command == "QUIT")
            return "+OK bye\r\n";
        return "-ERR\r\n";
    });
    const int h = registerTerminal(QStringLiteral("T1"), params(server.port()));
    ASSERT_EQ(begin(h), 2) << driver.lastError(h).toStdString();
    EXPECT_TRUE(receive(h).ok);
    EXPECT_TRUE(receive(h).last);
    EXPECT_TRUE(end(h));
    const QStringList commands = server.commands();
    ASSERT_GE(commands.size(), 3);
    EXPECT_EQ(commands.mid(commands.size() - 3),
              (QStringList{QStringLiteral("RETR 1"), QStringLiteral("DELE 1"), QStringLiteral("QUIT")}));
}

// A server that offers no TLS on plain POP3 never sees the password, unless
// the parameters allow it in clear; one whose STLS fails sees it neither.
// (Where TLS works the password goes inside it: OmbrelMailbox.PlainPop3TurnsToTlsAndChecksTheCertificate.)
TEST_F(OmbrelMailboxFailure, ThePasswordCrossesInClearOnlyWhenAllowed)
{
    struct Case {
        const char *name;
        QByteArray capabilities; // the answer to CAPA
        QByteArray stls;         // the answer to STLS
        bool clearTextAllowed;
        bool logsIn;
    };
    const Case cases[] = {
        {"no STLS offered", "+OK\r\nUSER\r\nUIDL\r\n.\r\n", "-ERR\r\n", false, false},
        {"no CAPA at all", "-ERR\r\n", "-ERR\r\n", false, false},
        {"STLS offered but refused", "+OK\r\nSTLS\r\nUSER\r\n.\r\n", "-ERR not now\r\n", false, false},
        // Allowed in clear, the login goes on (as it would where STLS is not offered at all).
        {"STLS offered but refused, clear text allowed", "+OK\r\nSTLS\r\nUSER\r\n.\r\n", "-ERR not now\r\n", true,
         true},
        {"no STLS offered, clear text allowed", "+OK\r\nUSER\r\n.\r\n", "-ERR\r\n", true, true},
    };
    for (const Case &c : cases) {
        ScriptedPop3Server server([&](const QByteArray &command) -> QByteArray {
            if (command == "CAPA")
                return c.capabilities;
            if (command == "STLS")
                return c.stls;
            if (command == "LIST")
                return "+OK\r\n.\r\n";
            if (command == "QUIT")
                return "+OK bye\r\n";
            return "+OK\r\n";
        });
        QString text = params(server.port());
        if (!c.clearTextAllowed)
            text.remove(QStringLiteral("\r\nPOP3 povolit nesifrovane heslo=ANO"));
        const int h = registerTerminal(QStringLiteral("T1"), text);
        const std::optional<int> count = begin(h);
        EXPECT_EQ(count.has_value(), c.logsIn) << c.name << " " << driver.lastError(h).toStdString();
        end(h);
        const QString commands = server.commands().join(u'|');
        EXPECT_EQ(commands.contains(QStringLiteral("tajne")), c.logsIn) << c.name << ": " << commands.toStdString();
        EXPECT_EQ(commands.contains(QStringLiteral("USER ombrel")), c.logsIn) << c.name;
        if (!c.logsIn && !c.clearTextAllowed) {
            EXPECT_EQ(driver.lastError(h),
                      QStringLiteral("Chyba při zahájení načítání dat z terminálu!\rChyba při stahování dat z e-mailové "
                                     "schránky!\rServer POP3 nepřešel na šifrované spojení (STLS), heslo by šlo sítí "
                                     "nešifrované! Použijte POP3 přes TLS (pop3s://, port 995), nebo nešifrované heslo "
                                     "výslovně povolte parametrem \"POP3 povolit nesifrovane heslo\"."))
                << c.name;
        }
        driver.unRegisterTerminal(h);
    }
}

} // namespace

namespace {

// A server that stops answering, trickles or floods: the read ends within the
// driver's time-outs (here mostly 1 s of stall, 3 s for a command), with what it was
// about and the mailbox named, and the connection is given up.
TEST_F(OmbrelMailboxFailure, AServerThatStallsTricklesOrFloodsEndsTheReadWithinItsLimits)
{
    const QByteArray message = mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), firstLines}});
    const QByteArray retrieved = "+OK\r\n" + dotStuffed(message) + "\r\n.\r\n";
    const QByteArray listed = "+OK\r\n1 " + QByteArray::number(message.size()) + "\r\n.\r\n";
    struct Case {
        const char *name;
        QByteArray command;
        Pop3Answer answer;
        const char *says;
        // A flood must reach its bound before the time-out, however busy the machine.
        int totalSeconds = 3;
        // libcurl samples the speed once a second, on the clock's second: a
        // window of one second may judge a steady trickle by a sample taken
        // before its first byte, so the trickle that must pass gets two.
        int stallSeconds = 1;
    };
    const Case cases[] = {
        {"no answer to LIST", "LIST", {{}, 0, true}, "Server POP3 přestal odpovídat: 1 s nepřišla odpověď"},
        {"LIST stops half way", "LIST", {"+OK\r\n1 1", 0, true}, "Server POP3 přestal odpovídat: 1 s nepřišla odpověď"},
        {"RETR a byte every 0.3 s", "RETR 1", {retrieved, 300}, "pomaleji než 10 B/s"},
        {"RETR faster than the stall but never done", "RETR 1", {retrieved, 40},
         "Server POP3 nedokončil odpověď do 4 s (parametr \"POP3 casovy limit\"", 4, 2},
        {"an endless LIST", "LIST", {"+OK\r\n", 0, false, QByteArray("1 100\r\n").repeated(10000)},
         "Seznam zpráv je delší než 8 MB", 60},
        {"a reply line without end", "CAPA", {"+OK ", 0, false, QByteArray("x").repeated(10000)},
         "Server POP3 poslal příliš dlouhý řádek odpovědi.", 60},
        {"a message longer than listed", "RETR 1",
         {"+OK\r\n", 0, false, QByteArray("T1,1,20240105,1,07:00:00\r\n").repeated(10000)},
         "Zpráva č. 1 je větší než 64 MB", 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedPop3Server server(ScriptedPop3Server::SlowScript([&](const QByteArray &command) -> Pop3Answer {
            if (command == c.command)
                return c.answer;
            if (command.startsWith("USER") || command.startsWith("PASS") || command.startsWith("DELE"))
                return {"+OK\r\n"};
            if (command == "LIST")
                return {listed};
            if (command == "RETR 1")
                return {retrieved};
            if (command == "QUIT")
                return {"+OK bye\r\n"};
            return {"-ERR\r\n"};
        }));
        const int h = registerTerminal(
            QStringLiteral("T1"),
            params(server.port())
                + QStringLiteral("\r\nPOP3 limit necinnosti=%1\r\nPOP3 casovy limit=%2").arg(c.stallSeconds).arg(c.totalSeconds));
        QElapsedTimer took;
        took.start();
        EXPECT_EQ(begin(h), std::nullopt);
        const QString error = driver.lastError(h);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.says))) << error.toStdString() << " after " << took.elapsed() << " ms";
        EXPECT_TRUE(error.contains(QStringLiteral("schránka \"ombrel\" na serveru POP3 127.0.0.1"))) << error.toStdString();
        EXPECT_FALSE(server.commands().contains(QStringLiteral("DELE 1"))) << "a message not taken whole";
        end(h);
    }
}

// A server that stalls is waited for once a read: the log read meets the
// stall, and the history read right after it fails with that reason without
// going to the server again; the next read tries it anew.
TEST_F(OmbrelMailboxFailure, AStallingServerIsWaitedForOnceARead)
{
    ScriptedPop3Server server(ScriptedPop3Server::SlowScript([](const QByteArray &command) -> Pop3Answer {
        if (command == "LIST")
            return {"+OK\r\n", 0, true};
        if (command == "CAPA")
            return {"-ERR\r\n"};
        return {"+OK\r\n"};
    }));
    const int h = registerTerminal(QStringLiteral("T1"), params(server.port()) + QStringLiteral("\r\nPOP3 limit necinnosti=1"));
    const auto sessions = [&server] { return server.commands().count(QStringLiteral("LIST")); };
    EXPECT_TRUE(readLog(h).has_value());
    EXPECT_EQ(sessions(), 1);
    EXPECT_EQ(begin(h), std::nullopt);
    const QString error = driver.lastError(h);
    EXPECT_TRUE(error.contains(QStringLiteral("Server POP3 přestal odpovídat: 1 s nepřišla odpověď"))) << error.toStdString();
    EXPECT_EQ(sessions(), 1) << "the history read went to the server again";
    end(h);
    EXPECT_EQ(begin(h), std::nullopt);
    EXPECT_EQ(sessions(), 2);
    end(h);
}

// A message the list names as larger than the bound is not fetched: it stays
// on the server and is told in the terminal's log; the others arrive.
TEST_F(OmbrelMailboxFailure, AMessageTooLargeStaysOnTheServerAndIsTold)
{
    const QByteArray message = mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), firstLines}});
    ScriptedPop3Server server([&](const QByteArray &command) -> QByteArray {
        if (command == "LIST")
            return "+OK\r\n1 800000000\r\n2 " + QByteArray::number(message.size()) + "\r\n.\r\n";
        if (command == "RETR 2")
            return "+OK\r\n" + dotStuffed(message) + "\r\n.\r\n";
        if (command == "QUIT")
            return "+OK bye\r\n";
        if (command == "RETR 1" || command == "CAPA")
            return "-ERR\r\n";
        return "+OK\r\n";
    });
    const int h = registerTerminal(QStringLiteral("T1"), params(server.port()));
    const std::optional<QStringList> log = readLog(h);
    ASSERT_TRUE(log.has_value()) << driver.lastError(h).toStdString();
    ASSERT_EQ(log->size(), 1);
    EXPECT_TRUE(log->first().startsWith(QStringLiteral("Zpráva v e-mailové schránce je příliš velká, zůstala na serveru.|")))
        << log->first().toStdString();
    EXPECT_TRUE(log->first().contains(QStringLiteral("zpráva č. 1, velikost 800000000 B"))) << log->first().toStdString();
    const QStringList commands = server.commands();
    EXPECT_FALSE(commands.contains(QStringLiteral("RETR 1")));
    EXPECT_FALSE(commands.contains(QStringLiteral("DELE 1")));
    EXPECT_TRUE(commands.contains(QStringLiteral("DELE 2")));
    EXPECT_EQ(readAll(h).size(), 2u);
}

// A read asked to stop (the unattended reader ends) gives up a transfer that
// waits for the server at once, whatever its time-outs.
TEST_F(OmbrelMailboxFailure, AStopEndsATransferThatWaits)
{
    ScriptedPop3Server server(ScriptedPop3Server::SlowScript([](const QByteArray &command) -> Pop3Answer {
        if (command == "LIST")
            return {"+OK\r\n", 0, true};
        if (command == "CAPA")
            return {"-ERR\r\n"};
        return {"+OK\r\n"};
    }));
    const int h = registerTerminal(QStringLiteral("T1"), params(server.port()));
    std::thread stop([&] {
        while (!server.commands().contains(QStringLiteral("LIST")))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        driver.requestStop(h);
    });
    EXPECT_EQ(begin(h), std::nullopt);
    stop.join();
    const QString error = driver.lastError(h);
    EXPECT_TRUE(error.contains(QStringLiteral("Načítání ze schránky bylo přerušeno (schránka \"ombrel\" na serveru POP3 "
                                              "127.0.0.1).")))
        << error.toStdString();
    end(h);
}

} // namespace
