#pragma once
// Mail for the mailbox tests: messages made part by part with the transfer
// encoding of the test's choice, a mailbox of its own for each test on the
// private Dovecot server that .ci/dovecot-start.sh runs, and a scripted POP3
// server for what a real one does not do on demand (a connection lost half way).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

struct MailPart {
    enum class Encoding { Base64, QuotedPrintable, SevenBit };
    QString fileName; // empty: a part without a file name
    QByteArray content;
    Encoding encoding = Encoding::Base64;
    QByteArray disposition = "attachment"; // or "inline", or empty for none
    QByteArray contentType = "text/plain";
};

// A multipart/mixed message with a text body and the parts.
QByteArray mailMessage(const QString &subject, const std::vector<MailPart> &parts);

// The Dovecot server of the run, from KVORIX_POP3_HOST, KVORIX_POP3_PORT,
// KVORIX_POP3S_PORT, KVORIX_POP3_PASSWORD, KVORIX_POP3_HOMES, KVORIX_POP3_CA.
struct Pop3Server {
    QString host;
    int port = 0;
    int tlsPort = 0;
    QString password;
    QString homes;
    QString certificate;
    // Empty without the environment.
    static Pop3Server fromEnvironment();
    bool isAvailable() const { return port > 0; }
};

// A new mailbox (a maildir named after a fresh user) on the server.
class Pop3Mailbox {
public:
    explicit Pop3Mailbox(const Pop3Server &server);
    const QString &user() const { return m_user; }
    void deliver(const QByteArray &message);
    // Messages the server still keeps.
    int count() const;

private:
    QString m_user;
    QString m_maildir;
    unsigned m_owner = 0, m_group = 0;
    int m_delivered = 0;
};

// A port on 127.0.0.1 that nobody listens on.
int unusedPort();

// A POP3 server on 127.0.0.1 that answers its connections one after another
// from a script: for each command line it receives, the answer the script
// gives; an empty answer closes the connection. It records the commands.
//
// An answer may also come slowly: byte by byte a while apart, or stop half way
// (the server says nothing more until the client leaves), or never end (the
// flood sent again and again until the client leaves).
struct Pop3Answer {
    QByteArray bytes;
    int trickleMs = 0;      // each byte of bytes this long after the one before
    bool thenStall = false; // nothing after bytes
    QByteArray flood = {};  // after bytes, again and again
};

class ScriptedPop3Server {
public:
    using Script = std::function<QByteArray(const QByteArray &command)>;
    using SlowScript = std::function<Pop3Answer(const QByteArray &command)>;
    explicit ScriptedPop3Server(Script script);
    explicit ScriptedPop3Server(SlowScript script);
    ~ScriptedPop3Server();
    int port() const { return m_port; }
    QStringList commands() const;
    // Whether the client has left (closed its end) after an answer that stalled or flooded.
    bool clientLeft() const { return m_clientLeft.load(); }

private:
    void serve();
    void serve(int client);
    // False once the client has gone (or the server is closing).
    bool answer(int client, const Pop3Answer &answer);
    SlowScript m_script;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QStringList m_commands;
    std::atomic<bool> m_closing = false;
    std::atomic<bool> m_clientLeft = false;
};
