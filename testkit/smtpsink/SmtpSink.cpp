/*
 * Runs a small SMTP server on localhost in a thread of its own and keeps the mail it accepts, so a
 * caller can compare what a client sent. The constructor returns once the port is known; the
 * thread then takes one connection at a time and talks it through to its end before the next.
 * Accepted messages and the command log are the state shared with callers, who get copies under a
 * mutex. The destructor raises a stop flag and joins the thread.
 */
#include "SmtpSink.h"

#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>

#include <atomic>
#include <future>

namespace {

// Limit for each single wait on a client, not for a whole session: a client silent for 5 seconds
// ends its session.
constexpr int kWaitMs = 5000;

// Hands each connection over as a TLS-capable socket.
class SinkServer : public QTcpServer {
public:
    // The accepted descriptor, or -1 when there is none; the accept loop sets it back to -1 once a
    // socket has taken it over.
    qintptr pending = -1;

protected:
    void incomingConnection(qintptr descriptor) override { pending = descriptor; }
};

} // namespace

// The options and TLS settings are filled in before the thread starts and only read afterwards, so
// they need no lock; the mutex guards the messages and the log.
struct SmtpSink::Impl {
    Options options;
    QThread *thread = nullptr;
    std::atomic<bool> stop{false};
    quint16 port = 0;
    mutable QMutex mutex;
    std::vector<Message> messages;
    QStringList log;
    QSslConfiguration tls;

    void session(QSslSocket &socket);
    void record(const QString &line)
    {
        QMutexLocker lock(&mutex);
        log << line;
    }
};

SmtpSink::SmtpSink() : SmtpSink(Options()) {}

SmtpSink::SmtpSink(const Options &options) : d(std::make_unique<Impl>())
{
    d->options = options;
    if (!options.certificateFile.isEmpty()) {
        QFile cert(options.certificateFile), key(options.keyFile);
        if (cert.open(QIODevice::ReadOnly) && key.open(QIODevice::ReadOnly)) {
            d->tls = QSslConfiguration::defaultConfiguration();
            d->tls.setLocalCertificate(QSslCertificate(cert.readAll()));
            d->tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
            d->tls.setPeerVerifyMode(QSslSocket::VerifyNone);
        }
    }
    // The server is created inside the thread that uses it, so its port has to come back through
    // the promise. It listens before the promise is set, so a client can connect as soon as the
    // constructor returns.
    std::promise<quint16> started;
    auto ready = started.get_future();
    d->thread = QThread::create([this, &started] {
        SinkServer server;
        server.listen(QHostAddress::LocalHost, 0);
        started.set_value(server.serverPort());
        while (!d->stop.load()) {
            // Waits in slices of 50 ms so that an idle server soon sees the stop flag.
            if (!server.waitForNewConnection(50) || server.pending < 0)
                continue;
            QSslSocket socket;
            socket.setSocketDescriptor(server.pending);
            server.pending = -1;
            d->session(socket);
            socket.disconnectFromHost();
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
        }
    });
    d->thread->start();
    d->port = ready.get();
}

SmtpSink::~SmtpSink()
{
    // The thread works on this object's data, so it must have ended before that data goes. With a
    // session open this can take until the current wait on the client runs out.
    d->stop.store(true);
    d->thread->wait();
    delete d->thread;
}

quint16 SmtpSink::port() const
{
    return d->port;
}

std::vector<SmtpSink::Message> SmtpSink::messages() const
{
    QMutexLocker lock(&d->mutex);
    return d->messages;
}

QStringList SmtpSink::commandLog() const
{
    QMutexLocker lock(&d->mutex);
    return d->log;
}

void SmtpSink::Impl::session(QSslSocket &socket)
{
    auto send = [&](const QByteArray &line) {
        socket.write(line + "\r\n");
        socket.waitForBytesWritten(kWaitMs);
    };
    auto readLine = [&](QByteArray &line) {
        // Lines already buffered are handed out without waiting, and the stop flag is looked at
        // only when no full line is there. False means stop, silence or a lost connection, and
        // ends the session.
        while (!socket.canReadLine()) {
            if (stop.load() || !socket.waitForReadyRead(kWaitMs))
                return false;
        }
        line = socket.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return true;
    };
    if (options.implicitTls) {
        socket.setSslConfiguration(tls);
        socket.startServerEncryption();
        if (!socket.waitForEncrypted(kWaitMs))
            return;
    }
    if (options.greetingDelayMs > 0)
        QThread::msleep(static_cast<unsigned long>(options.greetingDelayMs));
    send("220 localhost SMTP sink ready");
    Message current;
    QString user;
    QByteArray line;
    while (readLine(line)) {
        const QByteArray verb = line.split(' ').constFirst().split(':').constFirst().toUpper();
        // Credentials stay out of the log: "AUTH PLAIN" and "AUTH LOGIN" are both 10 characters,
        // so whatever follows them is cut. Continuation lines of AUTH and the lines of a message
        // body are not logged.
        record(verb == "AUTH" ? QString::fromLatin1(line.left(10)) + QStringLiteral(" ***") : QString::fromUtf8(line));
        if (verb == "EHLO") {
            socket.write("250-localhost\r\n");
            if (options.offerStartTls && !socket.isEncrypted())
                socket.write("250-STARTTLS\r\n");
            send("250 AUTH PLAIN LOGIN");
        } else if (verb == "HELO") {
            send("250 localhost");
        } else if (verb == "STARTTLS" && options.offerStartTls && !socket.isEncrypted()) {
            // This reply has to leave in plain text before encryption starts, as the client begins
            // its handshake only after reading it.
            send("220 Go ahead");
            socket.setSslConfiguration(tls);
            socket.startServerEncryption();
            if (!socket.waitForEncrypted(kWaitMs))
                return;
        } else if (verb == "AUTH") {
            const QList<QByteArray> words = line.split(' ');
            QByteArray name, secret;
            if (words.value(1).toUpper() == "PLAIN") {
                QByteArray plain = words.value(2);
                if (plain.isEmpty()) {
                    send("334 ");
                    if (!readLine(plain))
                        return;
                }
                // The decoded text is identity, name and password parted by zero bytes:
                // "\0bob\0pw" splits into "", "bob" and "pw". Missing parts come out empty and
                // lead to the 535 answer.
                const QList<QByteArray> parts = QByteArray::fromBase64(plain).split('\0');
                name = parts.value(1);
                secret = parts.value(2);
            } else if (words.value(1).toUpper() == "LOGIN") {
                QByteArray a, b;
                send("334 VXNlcm5hbWU6");
                if (!readLine(a))
                    return;
                send("334 UGFzc3dvcmQ6");
                if (!readLine(b))
                    return;
                name = QByteArray::fromBase64(a);
                secret = QByteArray::fromBase64(b);
            }
            // An empty name is refused even when the configured user is empty too, because an
            // empty user marks a session that is not logged in.
            if (!name.isEmpty() && QString::fromUtf8(name) == options.user
                && QString::fromUtf8(secret) == options.password) {
                user = QString::fromUtf8(name);
                send("235 Authentication successful");
            } else {
                send("535 Authentication failed");
            }
        } else if (verb == "MAIL") {
            if (options.requireAuth && user.isEmpty()) {
                send("530 Authentication required");
                continue;
            }
            current = Message();
            // Takes all after the first colon, with angle brackets and parameters: "MAIL
            // FROM:<a@b> SIZE=10" gives "<a@b> SIZE=10".
            current.from = QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            send("250 OK");
        } else if (verb == "RCPT") {
            current.recipients << QString::fromUtf8(line.mid(line.indexOf(':') + 1)).trimmed();
            send("250 OK");
        } else if (verb == "DATA") {
            send("354 End data with <CR><LF>.<CR><LF>");
            QByteArray data;
            for (;;) {
                if (!readLine(line))
                    return;
                if (line == ".")
                    break;
                // Undoes the client's dot-stuffing: "..x" is stored as ".x", while a lone "." has
                // already ended the message. Each line gets back the CRLF that reading removed.
                data += (line.startsWith("..") ? line.mid(1) : line) + "\r\n";
            }
            current.data = data;
            current.user = user;
            current.tls = socket.isEncrypted();
            {
                // Stored before the 250 goes out, so a client that has seen the answer finds its
                // message in messages().
                QMutexLocker lock(&mutex);
                messages.push_back(current);
            }
            send("250 OK queued");
        } else if (verb == "RSET" || verb == "NOOP") {
            send("250 OK");
        } else if (verb == "QUIT") {
            send("221 Bye");
            return;
        } else {
            send("502 Command not implemented");
        }
    }
}

// Makes a self-signed certificate for localhost, valid for 2 days, with an unencrypted RSA key
// that the constructor can load without a passphrase. Both paths are set even on failure; the
// result is false when openssl cannot be started, takes over 30 seconds or exits with an error.
bool SmtpSink::makeCertificate(const QString &folder, QString &certificateFile, QString &keyFile)
{
    certificateFile = folder + QStringLiteral("/cert.pem");
    keyFile = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, keyFile,
                   u"-out"_qs, certificateFile, u"-days"_qs, u"2"_qs, u"-subj"_qs, u"/CN=localhost"_qs,
                   u"-addext"_qs, u"subjectAltName=DNS:localhost,IP:127.0.0.1"_qs});
    return openssl.waitForFinished(30000) && openssl.exitCode() == 0 && QFile::exists(certificateFile);
}
