// Sending mail from scripts against the test kit's SMTP server: the message
// as MIME, authentication only when a user is given, TLS whenever the server
// offers it, the password only over TLS unless clear text was chosen, and
// never the password in a message.
#include "ScriptsTestUtil.h"
#include "SmtpMail.h"
#include "SmtpSink.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Sends mails to a local SmtpSink and checks both ends: what the caller gets back, and what the
// sink recorded as messages and as a command log. Most tests go through send(), which turns an
// ESmtpMailError into its text, while the first one goes through a script. One certificate serves
// the whole suite, and SetUp makes it trusted through SSL_CERT_FILE before each test. tlsOptions()
// then decides how a sink offers TLS.
class SmtpMailTest : public testing::Test {
protected:
    // Failure to make the certificate is only remembered here, so tests without TLS still run and
    // those that need it assert haveCertificate first.
    static void SetUpTestSuite()
    {
        folder = new QTemporaryDir;
        haveCertificate = SmtpSink::makeCertificate(folder->path(), certificate, key);
    }
    static void TearDownTestSuite() { delete folder; }
    // Set anew for each test, because one of them removes the variable to make the certificate
    // unknown.
    void SetUp() override { qputenv("SSL_CERT_FILE", certificate.toUtf8()); }
    void TearDown() override { qunsetenv("SSL_CERT_FILE"); }

    // With both flags false the sink still has its account but offers no TLS, which is the clear
    // text case.
    SmtpSink::Options tlsOptions(bool startTls, bool implicit)
    {
        SmtpSink::Options o;
        o.certificateFile = certificate;
        o.keyFile = key;
        o.offerStartTls = startTls;
        o.implicitTls = implicit;
        o.user = u"novak"_qs;
        o.password = u"Tajné heslo"_qs;
        return o;
    }
    // Three recipients, split once by a comma and once by a semicolon; the tests count on that 3.
    // The empty last field means no attachment.
    static TMailMessage message()
    {
        return {u"Dobrý den,\nv příloze je přehled."_qs, u"Přehled docházky"_qs, u"kvorix@firma.cz"_qs,
                u"a@firma.cz, b@firma.cz;c@firma.cz"_qs, QString()};
    }
    // The failure's message, or empty when the mail went.
    static QString send(const TSmtpServer &server, const TMailMessage &mail = message())
    {
        try {
            sendMail(server, mail);
            return QString();
        } catch (const ESmtpMailError &e) {
            return e.message();
        }
    }

    static inline QTemporaryDir *folder = nullptr;
    static inline QString certificate, key;
    static inline bool haveCertificate = false;
};

TEST_F(SmtpMailTest, AScriptSendsAMessageWithAttachmentsWithoutAuthentication)
{
    SmtpSink sink;
    QTemporaryDir dir;
    QFile attachment(dir.filePath(u"přehled.txt"_qs));
    ASSERT_TRUE(attachment.open(QIODevice::WriteOnly));
    attachment.write("obsah přílohy");
    attachment.close();
    // The first arg() fills %1 with the port and the second %2 with the file name; the two empty
    // strings are the user and the password.
    EXPECT_EQ(scriptstest::run(u"begin SendEMailMessage('Text zprávy', 'Předmět', 'kvorix@firma.cz', "
                               "'a@firma.cz b@firma.cz', '127.0.0.1', %1, '', '', '%2'); end."_qs.arg(sink.port())
                                   .arg(attachment.fileName())),
              QString());
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].from, u"<kvorix@firma.cz>"_qs);
    EXPECT_EQ(mails[0].recipients, (QStringList{u"<a@firma.cz>"_qs, u"<b@firma.cz>"_qs}));
    EXPECT_TRUE(mails[0].user.isEmpty());
    EXPECT_FALSE(sink.commandLog().join(u'\n').contains(u"AUTH"_qs));
    const QByteArray data = mails[0].data;
    EXPECT_TRUE(data.contains("Sender: kvorix@firma.cz")) << data.toStdString();
    EXPECT_TRUE(data.contains("multipart/mixed"));
    // The text is 15 bytes in UTF-8, so its Base64 is 20 characters without padding, short enough
    // to stay on one line and be found whole.
    EXPECT_TRUE(data.contains(QByteArray("obsah přílohy").toBase64()));
    EXPECT_TRUE(data.contains("Date: "));
}

// A server slow to answer holds the sending, not the windows: a timer of the
// window thread goes on ticking while the mail waits for the greeting.
TEST_F(SmtpMailTest, TheWindowsAreServedWhileASlowServerIsWaitedFor)
{
    SmtpSink::Options slow;
    slow.greetingDelayMs = 400;
    SmtpSink sink(slow);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(20);
    // The greeting takes 400 ms and the timer fires every 20 ms, so about 20 ticks fit in. Asking
    // for 5 leaves room for a busy machine, yet a send that blocked this thread's event loop would
    // fall short.
    EXPECT_EQ(send({u"127.0.0.1"_qs, int(sink.port())}), QString());
    timer.stop();
    EXPECT_EQ(sink.messages().size(), 1u);
    EXPECT_GE(ticks, 5);
}

TEST_F(SmtpMailTest, CredentialsGoOnlyOverTlsWhenTheServerOffersIt)
{
    ASSERT_TRUE(haveCertificate);
    SmtpSink sink(tlsOptions(true, false));
    // The user name is given with blanks around it, and the sink must see it without them.
    EXPECT_EQ(send({u"127.0.0.1"_qs, sink.port(), u" novak "_qs, u"Tajné heslo"_qs}), QString());
    const auto mails = sink.messages();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_TRUE(mails[0].tls);
    EXPECT_EQ(mails[0].user, u"novak"_qs);
    EXPECT_EQ(mails[0].recipients.size(), 3);
    const QString log = sink.commandLog().join(u'\n');
    // indexOf gives -1 for a missing word, so a log without AUTH fails here; that TLS was really
    // used is shown by the tls check above.
    EXPECT_LT(log.indexOf(u"STARTTLS"_qs), log.indexOf(u"AUTH"_qs));
}

TEST_F(SmtpMailTest, APasswordNeverCrossesInClearUnlessClearTextWasChosen)
{
    // A server that offers no TLS.
    SmtpSink::Options clear = tlsOptions(false, false);
    {
        SmtpSink sink(clear);
        for (const char *server : {"127.0.0.1", "smtp://127.0.0.1"}) {
            const QString failure = send({QString::fromUtf8(server), sink.port(), u"novak"_qs, u"Tajné heslo"_qs});
            EXPECT_TRUE(failure.contains(u"smtp+insecure://127.0.0.1"_qs)) << failure.toStdString();
            EXPECT_FALSE(failure.contains(u"Tajné"_qs));
        }
        EXPECT_TRUE(sink.messages().empty());
        EXPECT_FALSE(sink.commandLog().join(u'\n').contains(u"AUTH"_qs));
        // Without a password the mail goes as it always did.
        EXPECT_EQ(send({u"127.0.0.1"_qs, sink.port()}), QString());
        // The same sink took the two refused attempts, so a count of 1 means that only the mail
        // without a password arrived.
        EXPECT_EQ(sink.messages().size(), 1u);
    }
    {
        SmtpSink sink(clear);
        EXPECT_EQ(send({u"smtp+insecure://127.0.0.1"_qs, sink.port(), u"novak"_qs, u"Tajné heslo"_qs}), QString());
        ASSERT_EQ(sink.messages().size(), 1u);
        EXPECT_FALSE(sink.messages()[0].tls);
        EXPECT_EQ(sink.messages()[0].user, u"novak"_qs);
    }
    // Chosen clear text still takes TLS when the server offers it.
    ASSERT_TRUE(haveCertificate);
    SmtpSink tls(tlsOptions(true, false));
    EXPECT_EQ(send({u"smtp+insecure://127.0.0.1"_qs, tls.port(), u"novak"_qs, u"Tajné heslo"_qs}), QString());
    ASSERT_EQ(tls.messages().size(), 1u);
    EXPECT_TRUE(tls.messages()[0].tls);
}

TEST_F(SmtpMailTest, TlsFromTheStart)
{
    ASSERT_TRUE(haveCertificate);
    // STARTTLS is not offered here, so the tls flag can only come from a connection encrypted from
    // its first byte.
    SmtpSink sink(tlsOptions(false, true));
    EXPECT_EQ(send({u"smtps://127.0.0.1"_qs, sink.port(), u"novak"_qs, u"Tajné heslo"_qs}), QString());
    ASSERT_EQ(sink.messages().size(), 1u);
    EXPECT_TRUE(sink.messages()[0].tls);
}

TEST_F(SmtpMailTest, ARequiredTlsIsNeverGivenUp)
{
    SmtpSink plain;
    const QString failure = send({u"smtp+starttls://127.0.0.1"_qs, plain.port(), u"novak"_qs, u"Tajné heslo"_qs});
    // The heading ends with \r, the line break of the program's messages, and the reason follows
    // it.
    EXPECT_TRUE(failure.startsWith(u"Chyba při odesílání zprávy!\r"_qs)) << failure.toStdString();
    EXPECT_FALSE(failure.contains(u"Tajné"_qs));
    EXPECT_TRUE(plain.messages().empty());
    EXPECT_FALSE(plain.commandLog().join(u'\n').contains(u"AUTH"_qs));
}

TEST_F(SmtpMailTest, AnUntrustedCertificateStopsTheMail)
{
    ASSERT_TRUE(haveCertificate);
    // Undoes what SetUp set, before anything is sent: the sink still offers STARTTLS, but its
    // certificate is now unknown. The sending must then stop before AUTH instead of going on in
    // clear text.
    qunsetenv("SSL_CERT_FILE");
    SmtpSink sink(tlsOptions(true, false));
    const QString failure = send({u"127.0.0.1"_qs, sink.port(), u"novak"_qs, u"Tajné heslo"_qs});
    EXPECT_TRUE(failure.startsWith(u"Chyba při odesílání zprávy!\r"_qs));
    EXPECT_TRUE(sink.messages().empty());
    EXPECT_FALSE(sink.commandLog().join(u'\n').contains(u"AUTH"_qs)) << sink.commandLog().join(u'|').toStdString();
}

TEST_F(SmtpMailTest, BadAddressesAndServersAreRefused)
{
    SmtpSink sink;
    TMailMessage injected = message();
    // The line break would end the sender's command and start a RCPT TO of its own if it reached
    // the connection unchanged.
    injected.sender = u"a@b.cz\r\nRCPT TO:<x@y.cz>"_qs;
    // In turn: a server with a path and a query, port 0, recipients made of separators only, and
    // an attachment that does not exist.
    const struct {
        TSmtpServer server;
        TMailMessage mail;
    } cases[] = {
        {{u"127.0.0.1/cesta?x"_qs, sink.port()}, message()},
        {{u"127.0.0.1"_qs, 0}, message()},
        {{u"127.0.0.1"_qs, sink.port()}, {u"x"_qs, u"y"_qs, u"a@b.cz"_qs, u" ;, "_qs, QString()}},
        {{u"127.0.0.1"_qs, sink.port()}, {u"x"_qs, u"y"_qs, u"a@b.cz"_qs, u"c@d.cz"_qs, u"/neni/priloha.txt"_qs}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.server.server.toStdString());
        EXPECT_TRUE(send(c.server, c.mail).startsWith(u"Chyba při odesílání zprávy!\r"_qs));
    }
    // Checked before the injected mail is sent, since that one may leave a message in the sink.
    EXPECT_TRUE(sink.messages().empty());

    // A line break in an address never becomes a command of its own.
    send({u"127.0.0.1"_qs, sink.port()}, injected);
    // The result of send() is not looked at: refusing the mail and sending it with a harmless
    // sender both pass, as long as the foreign address never shows in the log.
    EXPECT_FALSE(sink.commandLog().join(u'\n').contains(u"x@y.cz"_qs));
    for (const auto &mail : sink.messages())
        EXPECT_EQ(mail.recipients.size(), 3);
}

TEST(SmtpMail, RecipientsAreSeparatedBySpacesCommasAndSemicolons)
{
    // Runs of separators and the one at the end give no empty entries.
    EXPECT_EQ(parseRecipients(u" a@b.cz,c@d.cz ;  e@f.cz;"_qs), (QStringList{u"a@b.cz"_qs, u"c@d.cz"_qs, u"e@f.cz"_qs}));
}

} // namespace
