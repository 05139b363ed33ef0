#pragma once
// One session with a POP3 mailbox through libcurl: POP3 over TLS (POP3S) when
// the server is given as "pop3s://name" or the port is 995, else POP3 that
// turns to TLS with STLS before it logs in. A server that offers no STLS is
// refused unless the account allows the password in clear; one that offers
// it always gets TLS. Certificates are verified either way.
// Every command runs on the one connection the session opened: a message
// number means the same message until the end, and the deletions it marks are
// carried out by the server only when the session ends with QUIT.
// The password is handed to libcurl alone: it appears in no URL and no message.
//
// No command waits for ever: each ends within the account's time-out, a reply
// that stops (or comes slower than a few bytes a second) for the stall time
// ends it sooner, and so does the stop function when it answers true. The
// list of messages and each message are bounded in size. Each of these
// failures says which mailbox it is about.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace kvorix::driver::ombrel {

struct Pop3Account {
    QString server;
    int port = 110;
    QString user;
    QString password;
    int connectTimeoutMS = 20000;
    bool allowClearText = false;
    // The longest a command with its reply may take, and how long a reply may
    // stall (bring less than kLowSpeedBytes a second) before it is given up.
    int timeoutSeconds = 300;
    int stallSeconds = 60;
    // The largest message taken, and the largest list of messages.
    qint64 maxMessageBytes = 64 * 1024 * 1024;
    qint64 maxListBytes = 8 * 1024 * 1024;
    // Asked while a command waits: true ends it.
    std::function<bool()> stopRequested;
};

// A reply slower than this many bytes a second for the stall time is given up.
inline constexpr long kLowSpeedBytes = 10;

// A message in the mailbox: its number and its size as the server lists it.
struct Pop3Message {
    int number = 0;
    qint64 size = 0;
};

class Pop3Session {
public:
    explicit Pop3Session(const Pop3Account &account);
    // Ends the session with QUIT when it still stands.
    ~Pop3Session();
    Pop3Session(const Pop3Session &) = delete;
    Pop3Session &operator=(const Pop3Session &) = delete;

    // Connects (through TLS) and logs in; the messages in the mailbox.
    std::vector<Pop3Message> messages();
    // The message as the server keeps it (one larger than the bound fails).
    QByteArray retrieve(int number);
    // "schránka "jana" na serveru POP3 pop.firma.cz", for the messages.
    QString mailboxText() const;
    qint64 maxMessageBytes() const;
    bool stopRequested() const;
    // Marks the message for deletion.
    void markDeleted(int number);
    // Ends the session with QUIT: the server deletes the marked messages.
    void quit();

    // Failures raise TOmbrelTerminalAPIException with libcurl's text.
private:
    struct Handle;
    // The body of the reply is bounded by limit bytes.
    void perform(const QString &path, const char *command, qint64 limit);

    std::unique_ptr<Handle> m_handle;
    bool m_connected = false;
};

} // namespace kvorix::driver::ombrel
