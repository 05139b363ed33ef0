// History from attachments in a POP3 mailbox, read through the exports from
// the private Dovecot server of the run (skipped without it, except under CI).

#include "MailFixtures.h"
#include "OmbrelTestKit.h"

#include <QFile>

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
    }

    QString params(const QString &mask = QStringLiteral("*.txt"), const QString &password = {}, int port = 0) const
    {
        return QStringLiteral("Stahovat data mailem=ANO\r\nPOP3 server=%1\r\nPOP3 port=%2\r\nPOP3 user=%3\r\n"
                              "POP3 password=%4\r\nAttachement mask=%5")
            .arg(server.host)
            .arg(port ? port : server.port)
            .arg(mailbox->user(), password.isNull() ? server.password : password, mask);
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
    // No attachment at all.
    mailbox->deliver(mailMessage(QStringLiteral("Bez přílohy"), {}));
    ASSERT_EQ(mailbox->count(), 3);

    const int h = registerTerminal(QStringLiteral("T1"), params());
    EXPECT_EQ(keys(readAll(h)), (QStringList{"0", "1", QStringLiteral("čip"), "3", "4"}));
    EXPECT_EQ(mailbox->count(), 0);
    EXPECT_FALSE(QFile::exists(importFile()));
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
    EXPECT_EQ(readBytes(importFile()), historyLines(3, 3));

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

} // namespace
