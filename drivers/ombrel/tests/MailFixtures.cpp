/*
 * Builds mail and the servers it is fetched from. mailMessage puts a MIME message together as
 * bytes, and Pop3Mailbox drops such bytes into a maildir that a real server reads.
 * ScriptedPop3Server instead answers on a thread of its own: it accepts a client, cuts the input
 * into command lines, records each and sends what the script returns. The test's thread and the
 * server's thread share the command list under a mutex and two atomic flags.
 */
#include "MailFixtures.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Line ends in the content stay line ends; other bytes outside printable ASCII, a lone CR or LF
// and "=" itself become "=" and two hex digits, so "=" turns into "=3D".
QByteArray quotedPrintable(const QByteArray &bytes)
{
    QByteArray out;
    int column = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            out += "\r\n";
            ++i;
            column = 0;
            continue;
        }
        QByteArray piece = (c >= 33 && c <= 126 && c != '=') || c == ' '
            ? QByteArray(1, static_cast<char>(c))
            : "=" + QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        // A line holds at most 75 characters and the "=" of the soft break, which makes the 76
        // that the encoding allows. The test looks at the whole piece, so an escape is never
        // split: at column 73 an escape of three characters moves to the next line.
        if (column + piece.size() > 75) {
            out += "=\r\n";
            column = 0;
        }
        out += piece;
        column += static_cast<int>(piece.size());
    }
    return out;
}

// Lines of 76 characters, the most MIME allows: 100 bytes give 136 characters of Base64, thus a
// line of 76 and one of 60. Empty input gives no line.
QByteArray wrapped(const QByteArray &base64)
{
    QByteArray out;
    for (qsizetype i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

} // namespace

QByteArray mailMessage(const QString &subject, const std::vector<MailPart> &parts)
{
    // "=_" cannot occur in quoted-printable or Base64 text, and the random part makes a clash with
    // 7bit content practically impossible.
    const QByteArray boundary = "=_kvorix_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray m = "From: Ombrel <ombrel@terminaly.test>\r\nTo: dochazka@firma.test\r\nSubject: " + subject.toUtf8()
        + "\r\nMIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n"
        + "--" + boundary + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHistorie průchodů.\r\n";
    for (const MailPart &part : parts) {
        m += "--" + boundary + "\r\nContent-Type: " + part.contentType;
        if (!part.fileName.isEmpty())
            m += "; name=\"" + part.fileName.toUtf8() + "\"";
        m += "\r\n";
        // Without a disposition the file name stands in the Content-Type alone, so a reader has to
        // find it there.
        if (!part.disposition.isEmpty()) {
            m += "Content-Disposition: " + part.disposition;
            if (!part.fileName.isEmpty())
                m += "; filename=\"" + part.fileName.toUtf8() + "\"";
            m += "\r\n";
        }
        // The CRLF before a boundary belongs to the boundary. The two text encodings therefore add
        // one of their own, which keeps the content as it was given; wrapped Base64 already ends
        // with one.
        switch (part.encoding) {
        case MailPart::Encoding::Base64:
            m += "Content-Transfer-Encoding: base64\r\n\r\n" + wrapped(part.content.toBase64());
            break;
        case MailPart::Encoding::QuotedPrintable:
            m += "Content-Transfer-Encoding: quoted-printable\r\n\r\n" + quotedPrintable(part.content) + "\r\n";
            break;
        case MailPart::Encoding::SevenBit:
            m += "Content-Transfer-Encoding: 7bit\r\n\r\n" + part.content + "\r\n";
            break;
        }
    }
    return m + "--" + boundary + "--\r\n";
}

Pop3Server Pop3Server::fromEnvironment()
{
    Pop3Server s;
    s.host = qEnvironmentVariable("KVORIX_POP3_HOST");
    s.port = qEnvironmentVariableIntValue("KVORIX_POP3_PORT");
    s.tlsPort = qEnvironmentVariableIntValue("KVORIX_POP3S_PORT");
    s.password = qEnvironmentVariable("KVORIX_POP3_PASSWORD");
    s.homes = qEnvironmentVariable("KVORIX_POP3_HOMES");
    s.certificate = qEnvironmentVariable("KVORIX_POP3_CA");
    // Port 0 makes isAvailable() false, so a server without a host or a homes folder counts as
    // absent even when its port is set.
    if (s.host.isEmpty() || s.homes.isEmpty())
        s.port = 0;
    return s;
}

Pop3Mailbox::Pop3Mailbox(const Pop3Server &server)
    : m_user(QStringLiteral("t") + QUuid::createUuid().toString(QUuid::Id128).left(16))
{
    // The mail processes run as the owner of the homes folder.
    struct stat homes {};
    stat(QFile::encodeName(server.homes).constData(), &homes);
    m_owner = homes.st_uid;
    m_group = homes.st_gid;
    const QString home = server.homes + u'/' + m_user;
    m_maildir = home + QStringLiteral("/Maildir");
    // The home comes first and each level is listed, because mkpath would create missing parents
    // without giving them to the owner of the mail processes.
    for (const QString &dir : {home, m_maildir, m_maildir + QStringLiteral("/new"), m_maildir + QStringLiteral("/cur"),
                               m_maildir + QStringLiteral("/tmp")}) {
        EXPECT_TRUE(QDir().mkpath(dir)) << dir.toStdString();
        EXPECT_EQ(chown(QFile::encodeName(dir).constData(), m_owner, m_group), 0);
    }
}

void Pop3Mailbox::deliver(const QByteArray &message)
{
    // Maildir delivery: written in tmp, then moved into new in one step.
    const QString name = QStringLiteral("%1.M%2.kvorix").arg(1700000000 + m_delivered).arg(m_delivered);
    // Counted before the steps that can fail, so that a name is not used twice. The first message
    // is 1700000000.M0.kvorix, the second 1700000001.M1.kvorix.
    ++m_delivered;
    const QString tmp = m_maildir + QStringLiteral("/tmp/") + name;
    QFile f(tmp);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(message);
    f.close();
    // The owner is set while the file is still in tmp: once it is in new, the server may open it
    // at any moment.
    ASSERT_EQ(chown(QFile::encodeName(tmp).constData(), m_owner, m_group), 0);
    ASSERT_TRUE(QFile::rename(tmp, m_maildir + QStringLiteral("/new/") + name));
}

int Pop3Mailbox::count() const
{
    // A mail server moves messages from new to cur once it has seen them, so both folders count.
    return static_cast<int>(QDir(m_maildir + QStringLiteral("/new")).entryList(QDir::Files).size()
                            + QDir(m_maildir + QStringLiteral("/cur")).entryList(QDir::Files).size());
}

int unusedPort()
{
    // Bound and given up again: the kernel does not hand it out again at once.
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which lets the kernel pick a free one; getsockname then tells which.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address);
    getsockname(s, reinterpret_cast<sockaddr *>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// A plain script becomes a slow one whose answers have no delay, stall or flood, so one
// constructor does the listening for both.
ScriptedPop3Server::ScriptedPop3Server(Script script)
    : ScriptedPop3Server(SlowScript([script = std::move(script)](const QByteArray &command) {
          return Pop3Answer{script(command)};
      }))
{
}

ScriptedPop3Server::ScriptedPop3Server(SlowScript script) : m_script(std::move(script))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(m_listener, 1) != 0
        || getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ADD_FAILURE() << "the scripted POP3 server cannot listen";
        return;
    }
    m_port = ntohs(address.sin_port);
    // Started last, when the socket listens and all members exist. A client may connect at once,
    // as the kernel queues it until accept. After a failure above there is no thread and the port
    // stays 0.
    m_thread = std::thread([this] { serve(); });
}

ScriptedPop3Server::~ScriptedPop3Server()
{
    // The flag is set before the shutdown wakes accept, so that the thread finds it and returns.
    // The join can take up to the 5 seconds of the receive timeout when a client is connected but
    // silent.
    m_closing = true;
    shutdown(m_listener, SHUT_RDWR);
    close(m_listener);
    if (m_thread.joinable())
        m_thread.join();
}

QStringList ScriptedPop3Server::commands() const
{
    std::lock_guard lock(m_mutex);
    return m_commands;
}

void ScriptedPop3Server::serve()
{
    for (;;) {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0 || m_closing)
            return;
        serve(client);
    }
}

void ScriptedPop3Server::serve(int client)
{
    // A client that sends nothing for 5 seconds is dropped, so that a hanging test cannot hold the
    // server for good.
    timeval timeout {5, 0};
    setsockopt(client, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    // A flood into a client that no longer reads ends too.
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    auto sendAll = [client](const QByteArray &bytes) {
        return send(client, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    };
    QByteArray pending;
    // In POP3 the server speaks first; the script is not asked for the greeting.
    bool open = sendAll("+OK scripted POP3 server ready\r\n");
    while (open) {
        // One recv may bring half a command or several. From "USER a\r\nPA" the command "USER a"
        // is taken and "PA" waits for the rest.
        const qsizetype end = pending.indexOf("\r\n");
        if (end < 0) {
            char buffer[4096];
            const ssize_t n = recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            pending.append(buffer, n);
            continue;
        }
        const QByteArray command = pending.left(end);
        pending.remove(0, end + 2);
        {
            // Recorded before the answer goes out, so a client that has its answer finds the
            // command in commands(). The lock is released before the script runs, since an answer
            // may stall for long.
            std::lock_guard lock(m_mutex);
            m_commands << QString::fromLatin1(command);
        }
        open = answer(client, m_script(command));
    }
    close(client);
}

bool ScriptedPop3Server::answer(int client, const Pop3Answer &answer)
{
    const auto sendAll = [client](const char *bytes, qsizetype size) {
        return send(client, bytes, static_cast<size_t>(size), MSG_NOSIGNAL) == size;
    };
    // Whether the client has closed its end (waiting up to the time given).
    const auto clientGone = [this, client](int ms) {
        // The poll is also the pause between two bytes or two looks at m_closing.
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return false;
        char byte = 0;
        // Readable input may also be the next command. MSG_PEEK leaves it in the socket for
        // serve(); a result of 0 means a closed end.
        const bool gone = recv(client, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0;
        if (gone)
            m_clientLeft = true;
        return gone;
    };
    if (answer.bytes.isEmpty() && !answer.thenStall && answer.flood.isEmpty())
        return false;
    // The first byte waits too: "+OK\r\n" at 200 ms takes about a second.
    if (answer.trickleMs > 0) {
        for (const char byte : answer.bytes)
            if (m_closing || clientGone(answer.trickleMs) || !sendAll(&byte, 1))
                return false;
    } else if (!sendAll(answer.bytes.constData(), answer.bytes.size())) {
        return false;
    }
    if (answer.thenStall) {
        // Looks up every 100 ms, so that the destructor need not wait for the client to leave.
        while (!m_closing && !clientGone(100)) {
        }
        return false;
    }
    if (!answer.flood.isEmpty()) {
        // Ends when the server closes or a send fails; only the failed send counts as the client
        // having left.
        while (!m_closing && sendAll(answer.flood.constData(), answer.flood.size())) {
        }
        m_clientLeft = !m_closing;
        return false;
    }
    return true;
}
