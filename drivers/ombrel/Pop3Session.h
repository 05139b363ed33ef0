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

#include <QByteArray>
#include <QString>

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
};

class Pop3Session {
public:
    explicit Pop3Session(const Pop3Account &account);
    // Ends the session with QUIT when it still stands.
    ~Pop3Session();
    Pop3Session(const Pop3Session &) = delete;
    Pop3Session &operator=(const Pop3Session &) = delete;

    // Connects (through TLS) and logs in; the numbers of the messages in the mailbox.
    std::vector<int> messageNumbers();
    // The message as the server keeps it.
    QByteArray retrieve(int number);
    // Marks the message for deletion.
    void markDeleted(int number);
    // Ends the session with QUIT: the server deletes the marked messages.
    void quit();

    // Failures raise TOmbrelTerminalAPIException with libcurl's text.
private:
    struct Handle;
    void perform(const QString &path, const char *command);

    std::unique_ptr<Handle> m_handle;
    QByteArray m_body;
    bool m_connected = false;
};

} // namespace kvorix::driver::ombrel
