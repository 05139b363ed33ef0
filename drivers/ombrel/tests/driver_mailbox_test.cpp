// History from attachments in a POP3 mailbox, read through the exports from
// the private Dovecot server of the run (skipped without it, except under CI).

#include "DriverParameterSecrets.h"
#include "MailFixtures.h"
#include "OmbrelTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Encoding = MailPart::Encoding;

QByteArray historyLines(int first, int count)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i)
        text += "T1," + QByteArray::number(i) + ",20240105,1,07:00:" + QByteArray::number(10 + i % 50) + "\r\n";
    return text;
}

class OmbrelMailbox : public OmbrelDriver {
protected:
    void SetUp() override
    {
        OmbrelDriver::SetUp();
        server = Pop3Server::fromEnvironment();
        if (!server.isAvailable()) {
            if (qEnvironmentVariable("CI") == QLatin1String("true"))
                FAIL() << "The Dovecot server of the CI run is not in the environment (KVORIX_POP3_PORT)";
            GTEST_SKIP() << "no POP3 server given (KVORIX_POP3_PORT)";
        }
        mailbox = std::make_unique<Pop3Mailbox>(server);
        // The server's certificate, which STLS on the plain port verifies.
        qputenv("SSL_CERT_FILE", server.certificate.toUtf8());
    }

    void TearDown() override
    {
        qunsetenv("SSL_CERT_FILE");
        OmbrelDriver::TearDown();
    }

    QString params(const QString &mask = QStringLiteral("*.txt"), const QString &password = {}, int port = 0) const
    {
        return QStringLiteral("Stahovat data mailem=ANO\r\nPOP3 server=%1\r\nPOP3 port=%2\r\nPOP3 user=%3\r\n"
                              "POP3 password=%4\r\nAttachement mask=%5")
            .arg(server.host)
            .arg(port ? port : server.port)
            .arg(mailbox->user(), password.isNull() ? DriverParameterSecrets::sealed(server.password) : password, mask);
    }

    static QStringList keys(const std::vector<ReceivedRecord> &records)
    {
        QStringList result;
        for (const ReceivedRecord &r : records)
            result << (r.ok ? r.keyID : QStringLiteral("!") + r.error);
        return result;
    }

    static QStringList keyRange(int first, int count)
    {
        QStringList result;
        for (int i = first; i < first + count; ++i)
            result << QString::number(i);
        return result;
    }

    Pop3Server server;
    std::unique_ptr<Pop3Mailbox> mailbox;
};

// A file mailed again ("Posílám znovu") is told from a double tap: each record
// names its message, and the identical records of a message are numbered, also
// across a read that broke off; a line that claims a message of its own is
// no record.
TEST_F(OmbrelMailbox, EachRecordNamesItsMessageAndWhichOfItsIdenticalLinesItIs)
{
    const QByteArray file = "T1,7,20240105,1,07:00:00\r\nT1,8,20240105,1,07:01:00\r\n"
                            "T1,8,20240105,1,07:01:00\r\nT1, 8 ,20240105,1,7:01\r\n";
    mailbox->deliver(mailMessage(QStringLiteral("Docházka"), {{QStringLiteral("karty.txt"), file}}));
    mailbox->deliver(mailMessage(QStringLiteral("Posílám znovu"), {{QStringLiteral("karty.txt"), file}}));
    const QByteArray forged = "T1,9,20240105,1,07:02:00\x1f" + QByteArray(64, 'a') + "#1\r\n";
    mailbox->deliver(mailMessage(QStringLiteral("Cizí"), {{QStringLiteral("karty.txt"), forged}}));

    const int h = registerTerminal(QStringLiteral("T1"), params());
    // The forged line is set aside as no record when the read begins.
    ASSERT_EQ(begin(h), 8);
    std::vector<ReceivedRecord> records;
    for (int i = 0; i < 2; ++i)
        records.push_back(receive(h));
    // Broken off after the second record: the rest keep their numbers.
    ASSERT_TRUE(end(h));
    std::vector<ReceivedRecord> rest = readAll(h);
    ASSERT_EQ(rest.size(), 7u);
    records.insert(records.end(), rest.begin() + 1, rest.end());
    ASSERT_EQ(records.size(), 8u);
    const QString first = records[0].mail, again = records[4].mail;
    EXPECT_EQ(first.size(), 64);
    EXPECT_EQ(again.size(), 64);
    EXPECT_NE(first, again);
    const std::vector<std::pair<QString, int>> expected = {{first, 1}, {first, 1}, {first, 2}, {first, 3},
                                                           {again, 1}, {again, 1}, {again, 2}, {again, 3}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(records[i].ok) << records[i].error.toStdString();
        EXPECT_EQ(records[i].mail, expected[i].first);
        EXPECT_EQ(records[i].copy, expected[i].second);
    }
    QFile aside(importFile() + QStringLiteral(".odmitnute.txt"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_TRUE(aside.readAll().contains("T1,9,20240105,1,07:02:00\x1f"));
}

TEST_F(OmbrelMailbox, EmptyMailboxGivesNothing)
{
    const int h = registerTerminal(QStringLiteral("T1"), params());
    EXPECT_EQ(begin(h), 0);
    EXPECT_TRUE(end(h));
    EXPECT_FALSE(QFile::exists(importFile()));
}

TEST_F(OmbrelMailbox, MatchingAttachmentsOfEveryMessageArriveAndTheMailboxIsEmptied)
{
    // One attachment in base64.
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel 1"), {{QStringLiteral("karty01.txt"), historyLines(0, 2)}}));
    // Several: quoted-printable with a Czech key, an inline file, one that
    // does not match the mask, and a part without a name.
    mailbox->deliver(mailMessage(
        QStringLiteral("Ombrel 2"),
        {{QStringLiteral("karty02.TXT"), QByteArray("T1,\xE8" "ip,20240105,2,08:00:00\r\n\r\nT1,3,20240105,2,08:00:01"),
          Encoding::QuotedPrintable},
         {QStringLiteral("report.pdf"), QByteArray("%PDF-1.4 T1,99,20240105,1,07:00:00\r\n"), Encoding::Base64,
          "attachment", "application/pdf"},
         {QStringLiteral("karty03.txt"), historyLines(4, 1), Encoding::SevenBit, "inline"},
         {QString(), historyLines(98, 1), Encoding::SevenBit, ""}}));
    ASSERT_EQ(mailbox->count(), 2);

    const int h = registerTerminal(QStringLiteral("T1"), params());
    EXPECT_EQ(keys(readAll(h)), (QStringList{"0", "1", QStringLiteral("čip"), "3", "4"}));
    EXPECT_EQ(mailbox->count(), 0);
    EXPECT_FALSE(QFile::exists(importFile()));
}

// A message leaves the server only once what it carried is in the import
// file: one that gives no line (its file under another name than the mask
// takes, the lines in its body, a message forwarded inside it, no attachment
// at all) stays there and is named in the terminal's log at every read, while
// the others arrive.
TEST_F(OmbrelMailbox, AMessageThatGivesNoLineStaysOnTheServerAndIsNamed)
{
    mailbox->deliver(mailMessage(QStringLiteral("CSV"), {{QStringLiteral("karty.csv"), historyLines(10, 1)}}));
    mailbox->deliver(mailMessage(QStringLiteral("V těle"),
                                 {{QString(), historyLines(11, 1), Encoding::SevenBit, "", "text/plain"}}));
    mailbox->deliver(mailMessage(QStringLiteral("Přeposláno"),
                                 {{QString(),
                                   mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), historyLines(12, 1)}}),
                                   Encoding::SevenBit, "inline", "message/rfc822"}}));
    mailbox->deliver(mailMessage(QStringLiteral("Bez přílohy"), {}));
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), historyLines(0, 2)}}));
    const int h = registerTerminal(QStringLiteral("T1"), params());
    for (int read = 0; read < 2; ++read) {
        SCOPED_TRACE(read);
        const std::optional<QStringList> log = readLog(h);
        ASSERT_TRUE(log.has_value()) << driver.lastError(h).toStdString();
        ASSERT_EQ(log->size(), 4);
        QStringList attachments;
        for (const QString &line : *log) {
            const QStringList fields = line.split(u'|');
            EXPECT_EQ(fields[0],
                      QStringLiteral("Zpráva v e-mailové schránce nenese žádný řádek historie, zůstala na serveru."));
            EXPECT_TRUE(fields[2].contains(QStringLiteral("odpovídá masce '*.txt'"))) << fields[2].toStdString();
            const qsizetype at = fields[2].indexOf(QStringLiteral("Přílohy zprávy: "));
            attachments << fields[2].mid(at + 16, fields[2].indexOf(u';', at) - at - 16);
        }
        attachments.sort();
        EXPECT_EQ(attachments, (QStringList{QStringLiteral("'karty.csv'"), QStringLiteral("žádné"),
                                            QStringLiteral("žádné"), QStringLiteral("žádné")}));
        EXPECT_EQ(keys(readAll(h)), read == 0 ? keyRange(0, 2) : QStringList());
        EXPECT_EQ(mailbox->count(), 4);
    }
}

TEST_F(OmbrelMailbox, EmptyMaskTakesEveryAttachedFile)
{
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("a.dat"), historyLines(0, 1)},
                                                            {QStringLiteral("b"), historyLines(1, 1)}}));
    const int h = registerTerminal(QStringLiteral("T1"), params(QString()));
    EXPECT_EQ(keys(readAll(h)), (QStringList{"0", "1"}));
}

TEST_F(OmbrelMailbox, ReadThatBreaksOffKeepsEveryUnreadLineForTheNextRead)
{
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel 1"), {{QStringLiteral("karty.txt"), historyLines(0, 3)}}));
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel 2"), {{QStringLiteral("karty.txt"), historyLines(3, 3)}}));
    const int h = registerTerminal(QStringLiteral("T1"), params());
    ASSERT_EQ(begin(h), 6);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(receive(h).ok);
    ASSERT_TRUE(end(h)); // the host could not store the fourth record
    // The messages were deleted: their lines are safe in the import file.
    EXPECT_EQ(mailbox->count(), 0);
    EXPECT_EQ(withoutMailOrigins(readBytes(importFile())), "\xEF\xBB\xBF" + historyLines(3, 3));

    // New mail is appended behind the lines kept.
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel 3"), {{QStringLiteral("karty.txt"), historyLines(6, 2)}}));
    EXPECT_EQ(keys(readAll(h)), keyRange(3, 5));
    EXPECT_FALSE(QFile::exists(importFile()));
    EXPECT_EQ(mailbox->count(), 0);
}

TEST_F(OmbrelMailbox, WrongPasswordFailsWithoutShowingItAndLeavesTheMail)
{
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), historyLines(0, 1)}}));
    const QString wrong = QStringLiteral("Spatne-Heslo-42");
    const int h = registerTerminal(QStringLiteral("T1"), params(QStringLiteral("*.txt"), wrong));
    EXPECT_EQ(begin(h), std::nullopt);
    const QString error = driver.lastError(h);
    EXPECT_TRUE(error.startsWith(
        QStringLiteral("Chyba při zahájení načítání dat z terminálu!\rChyba při stahování dat z e-mailové schránky!\r")))
        << error.toStdString();
    EXPECT_GT(error.size(), 100);
    EXPECT_FALSE(error.contains(wrong));
    EXPECT_EQ(mailbox->count(), 1);
    EXPECT_FALSE(QFile::exists(importFile()));
}

TEST_F(OmbrelMailbox, ServerThatIsDownFailsTheBegin)
{
    const int h = registerTerminal(QStringLiteral("T1"), params(QStringLiteral("*.txt"), QString(), unusedPort()));
    EXPECT_EQ(begin(h), std::nullopt);
    EXPECT_TRUE(driver.lastError(h).startsWith(
        QStringLiteral("Chyba při zahájení načítání dat z terminálu!\rChyba při stahování dat z e-mailové schránky!\r")));
    EXPECT_FALSE(QFile::exists(importFile()));
}

TEST_F(OmbrelMailbox, Pop3OverTlsChecksTheServersCertificate)
{
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), historyLines(0, 2)}}));
    QString tls = params().replace(QStringLiteral("POP3 server=") + server.host,
                                         QStringLiteral("POP3 server=pop3s://") + server.host);
    const int h = registerTerminal(QStringLiteral("T1"),
                                   tls.replace(QStringLiteral("POP3 port=%1").arg(server.port),
                                               QStringLiteral("POP3 port=%1").arg(server.tlsPort)));
    // A certificate nobody vouches for is refused.
    qunsetenv("SSL_CERT_FILE");
    EXPECT_EQ(begin(h), std::nullopt);
    EXPECT_EQ(mailbox->count(), 1);

    qputenv("SSL_CERT_FILE", server.certificate.toUtf8());
    EXPECT_EQ(keys(readAll(h)), (QStringList{"0", "1"}));
    qunsetenv("SSL_CERT_FILE");
    EXPECT_EQ(mailbox->count(), 0);
}

// POP3 on the plain port turns to TLS before it logs in: the certificate
// counts there too, which it would not if the password went in clear.
TEST_F(OmbrelMailbox, PlainPop3TurnsToTlsAndChecksTheCertificate)
{
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel"), {{QStringLiteral("karty.txt"), historyLines(0, 2)}}));
    const int h = registerTerminal(QStringLiteral("T1"), params());
    qunsetenv("SSL_CERT_FILE");
    EXPECT_EQ(begin(h), std::nullopt);
    EXPECT_EQ(mailbox->count(), 1);
    qputenv("SSL_CERT_FILE", server.certificate.toUtf8());
    EXPECT_EQ(keys(readAll(h)), (QStringList{"0", "1"}));
    EXPECT_EQ(mailbox->count(), 0);
}

// A message that is no mail at all stays on the server and is told in the
// terminal's log; the mail around it arrives, in the log read of the same
// task and in every later one while it stays.
TEST_F(OmbrelMailbox, MessageThatIsNoMailIsToldAndTheOthersArrive)
{
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel 1"), {{QStringLiteral("karty.txt"), historyLines(0, 2)}}));
    QByteArray binary;
    for (int i = 0; i < 3000; ++i)
        binary += static_cast<char>((i * 7919) % 256);
    mailbox->deliver(binary);
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel 3"), {{QStringLiteral("karty.txt"), historyLines(2, 2)}}));
    const int h = registerTerminal(QStringLiteral("T1"), params());

    for (int task = 0; task < 2; ++task) {
        const std::optional<QStringList> log = readLog(h);
        ASSERT_TRUE(log.has_value()) << driver.lastError(h).toStdString();
        ASSERT_EQ(log->size(), 1) << task;
        const QStringList fields = log->first().split(u'|');
        EXPECT_EQ(fields[0], QStringLiteral("Zprávu v e-mailové schránce nelze přečíst, zůstala na serveru."));
        EXPECT_EQ(fields[1], QStringLiteral("TERMINAL"));
        EXPECT_TRUE(fields[2].contains(QStringLiteral("Zprávu nelze přečíst jako e-mail!"))) << fields[2].toStdString();
        EXPECT_TRUE(fields[2].startsWith(QStringLiteral("Terminál: T1, server POP3: ")));
        EXPECT_FALSE(fields[2].contains(server.password));
        EXPECT_EQ(keys(readAll(h)), task == 0 ? keyRange(0, 4) : QStringList());
        EXPECT_EQ(mailbox->count(), 1);
    }
}

// A line of an attachment that is no record is set aside by the log read of
// the task and told there: the read of the history meets the records alone,
// the host confirms it whole, and no later read delivers them again.
TEST_F(OmbrelMailbox, LineThatIsNoRecordIsToldInTheLogAndTheRecordsAreReadOnce)
{
    const QByteArray bad = "T1,X,2024010X,1,07:00:00\r\n";
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel"),
                                 {{QStringLiteral("karty.txt"), historyLines(0, 1) + bad + historyLines(1, 1)}}));
    const int h = registerTerminal(QStringLiteral("T1"), params());
    const std::optional<QStringList> log = readLog(h);
    ASSERT_TRUE(log.has_value()) << driver.lastError(h).toStdString();
    ASSERT_EQ(log->size(), 1);
    const QStringList fields = log->first().split(u'|');
    const QString aside = importFile() + QStringLiteral(".odmitnute.txt");
    EXPECT_EQ(fields[0], QStringLiteral("Řádek historie nelze přečíst jako záznam, je odložen."));
    EXPECT_TRUE(fields[2].startsWith(QStringLiteral("Terminál: T1. "))) << fields[2].toStdString();
    EXPECT_TRUE(fields[2].contains(QStringLiteral("Řádek 2 souboru '%1': 'T1,X,2024010X,1,07:00:00'").arg(importFile())))
        << fields[2].toStdString();
    EXPECT_TRUE(fields[2].contains(aside)) << fields[2].toStdString();

    EXPECT_EQ(keys(readAll(h)), keyRange(0, 2));
    EXPECT_FALSE(QFile::exists(importFile()));
    EXPECT_EQ(readBytes(aside), "\xEF\xBB\xBF" + bad);
    EXPECT_EQ(readLog(h), QStringList()) << "told once";
    EXPECT_EQ(keys(readAll(h)), QStringList());

    // A mail that comes between the log read and the history read: its line
    // that is no record is told by the next log read.
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel"),
                                 {{QStringLiteral("karty.txt"), historyLines(2, 1) + bad + historyLines(3, 1)}}));
    EXPECT_EQ(keys(readAll(h)), keyRange(2, 2));
    EXPECT_FALSE(QFile::exists(importFile()));
    const std::optional<QStringList> later = readLog(h);
    ASSERT_TRUE(later.has_value()) << driver.lastError(h).toStdString();
    ASSERT_EQ(later->size(), 1);
    EXPECT_TRUE(later->first().contains(QStringLiteral("'T1,X,2024010X,1,07:00:00'"))) << later->first().toStdString();
    EXPECT_EQ(keys(readAll(h)), QStringList());
}

// Characters of an attachment in UTF-8 that the code page does not have stay
// as they were; an import file left in the code page reads as before.
TEST_F(OmbrelMailbox, CharactersOutsideTheCodePageAreKept)
{
    const QString folder = QFileInfo(importFile()).absolutePath();
    QDir().mkpath(folder);
    for (const QString &made : {folder, QFileInfo(folder).absolutePath()})
        QFile::setPermissions(made, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeBytes(importFile(), "T1,\xE8ip,20240105,1,06:00:00\r\n"); // "čip", left by an older read
    mailbox->deliver(mailMessage(QStringLiteral("Ombrel"),
                                 {{QStringLiteral("karty.txt"), QString::fromUtf8("T1,Žřñ,20240105,1,07:00:00\r\n").toUtf8(),
                                   Encoding::Base64, "attachment", "text/plain; charset=UTF-8"},
                                  {QStringLiteral("karty2.txt"),
                                   "\xEF\xBB\xBF" + QString::fromUtf8("T1,Ωø,20240105,1,07:00:01\r\n").toUtf8()}}));
    const int h = registerTerminal(QStringLiteral("T1"), params());
    EXPECT_EQ(keys(readAll(h)), (QStringList{QStringLiteral("čip"), QStringLiteral("Žřñ"), QStringLiteral("Ωø")}));
}

// The import in a process of its own, for the test below to kill: this test
// program started again with this test alone and the parameters in the
// environment (the state folder and the certificate come with it).
TEST(OmbrelMailboxChild, ImportsTheMailbox)
{
    const QString params = qEnvironmentVariable("KVORIX_OMBREL_CHILD_PARAMS");
    if (params.isEmpty())
        GTEST_SKIP() << "run by OmbrelMailbox.ImportKilledHalfWayDoublesAndLosesNothing";
    DriverLibrary driver(OMBREL_DRIVER_PATH);
    const int h = driver.registerBytes(QStringLiteral("T1"), terminalSettings(QStringLiteral("T1"), params));
    std::int32_t count = 0, threaded = 0;
    driver.beginHistoryReceiving(h, &count, &threaded);
}

qint64 fileSize(const QString &path) { return QFileInfo(path).size(); }

// The program killed while it takes the mailbox in, at several points: the
// next read delivers every line once, none twice and none lost.
TEST_F(OmbrelMailbox, ImportKilledHalfWayDoublesAndLosesNothing)
{
    const int messages = 40, perMessage = 50;
    int first = 0;
    for (const double killAt : {0.15, 0.5, 0.85}) {
        qint64 total = 3; // the byte order mark
        for (int m = 0; m < messages; ++m) {
            const QByteArray lines = historyLines(first + m * perMessage, perMessage);
            total += lines.size();
            mailbox->deliver(mailMessage(QStringLiteral("Ombrel %1").arg(m), {{QStringLiteral("karty.txt"), lines}}));
        }
        qputenv("KVORIX_OMBREL_CHILD_PARAMS", params().toUtf8());
        const QByteArray self = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
        const QByteArray filter = "--gtest_filter=OmbrelMailboxChild.ImportsTheMailbox";
        char *argv[] = {const_cast<char *>(self.constData()), const_cast<char *>(filter.constData()), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        ASSERT_EQ(posix_spawn(&child, self.constData(), &quiet, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&quiet);
        qunsetenv("KVORIX_OMBREL_CHILD_PARAMS");

        // Killed once the import file holds that share of the lines.
        int status = 0;
        bool ended = false;
        while (!(ended = waitpid(child, &status, WNOHANG) == child) && fileSize(importFile()) < killAt * total)
            usleep(200);
        if (!ended) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        EXPECT_FALSE(ended) << killAt << ": the import ended before it could be killed";

        const int h = registerTerminal(QStringLiteral("T1"), params());
        EXPECT_EQ(keys(readAll(h)), keyRange(first, messages * perMessage)) << killAt;
        EXPECT_EQ(mailbox->count(), 0) << killAt;
        EXPECT_FALSE(QFile::exists(importFile())) << killAt;
        driver.unRegisterTerminal(h);
        first += messages * perMessage;
    }
}

} // namespace
