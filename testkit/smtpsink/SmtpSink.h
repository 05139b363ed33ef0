#pragma once
// A small SMTP server for tests, on 127.0.0.1 in a thread of its own. It
// speaks EHLO and HELO, STARTTLS (offered when it has a certificate), AUTH
// PLAIN and LOGIN, MAIL, RCPT, DATA, RSET, NOOP and QUIT, one session after
// another, and keeps every message it accepted with how it came. It can also
// speak TLS from the first byte (as "smtps" servers do). Every wait is bounded.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class SmtpSink {
public:
    struct Options {
        // The certificate and key (PEM files) for STARTTLS or implicit TLS.
        QString certificateFile;
        QString keyFile;
        bool offerStartTls = false;
        bool implicitTls = false;
        // Refuse MAIL before a successful AUTH.
        bool requireAuth = false;
        // The one user and password AUTH accepts.
        QString user;
        QString password;
        // How long the server waits before its greeting (a slow server).
        int greetingDelayMs = 0;
    };
    struct Message {
        QString from;
        QStringList recipients;
        QByteArray data;      // as received, dot-unstuffed, without the final "."
        QString user;         // who authenticated, empty when nobody
        bool tls = false;     // whether the session was encrypted when the mail came
    };

    SmtpSink();
    explicit SmtpSink(const Options &options);
    ~SmtpSink();
    SmtpSink(const SmtpSink &) = delete;
    SmtpSink &operator=(const SmtpSink &) = delete;

    quint16 port() const;
    std::vector<Message> messages() const;
    // Every line the clients sent (AUTH lines with their secrets replaced by "***").
    QStringList commandLog() const;

    // Writes a self-signed certificate for "localhost" and 127.0.0.1 and its key
    // into the folder (openssl); false when it cannot.
    static bool makeCertificate(const QString &folder, QString &certificateFile, QString &keyFile);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
