#pragma once
// Sending one mail message over SMTP (libcurl), built as MIME (GMime): a text
// body in UTF-8 and files attached.
//
// The line is protected by TLS whenever the server offers it (STARTTLS), and a
// user name and password are sent only over TLS: a server that offers no
// STARTTLS gets no password and no mail. A server named "smtps://host" is
// spoken to in TLS from the start (the port defaults to 465 then), and
// "smtp+starttls://host" requires STARTTLS even without a password. Only a
// server named "smtp+insecure://host" may receive the password in clear, when
// it offers no TLS. Server certificates are verified against the system's
// authorities, or those named the way OpenSSL programs name them
// (SSL_CERT_FILE, SSL_CERT_DIR). The password is never written anywhere.

#include "TGException.h"

#include <QString>
#include <QStringList>

KVORIX_EXCEPTION(ESmtpMailError, TGException)

struct TSmtpServer {
    QString server;          // a host name or address, optionally with the scheme above
    int port = 25;
    QString user;            // no authentication when empty after trimming
    QString password;
    int connectTimeoutMs = 20000;
};

struct TMailMessage {
    QString text;
    QString subject;
    QString sender;          // From and Sender
    QString recipients;      // separated by spaces, commas or semicolons
    QString attachments;     // file paths separated by ";"
};

// The recipients of a text separated by spaces, commas or semicolons.
QStringList parseRecipients(const QString &text);
// The message in its MIME form (what the server receives as DATA).
QByteArray composeMail(const TMailMessage &message);
// Sends the message; failures raise ESmtpMailError "Chyba při odesílání zprávy!\r<reason>".
void sendMail(const TSmtpServer &server, const TMailMessage &message);
