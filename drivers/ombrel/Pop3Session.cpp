/*
 * Talks to one POP3 mailbox through a single libcurl handle, which keeps the connection open from
 * the first command to quit(). The constructor only prepares the handle; messages(), retrieve()
 * and markDeleted() each run one command through perform(), which connects when needed, collects
 * the reply in Handle::body and turns failures into exceptions. Message numbers come from
 * messages() and hold for this connection alone, so a silent reconnect is treated as a failure.
 * After quit() the object accepts no more commands.
 */
#include "Pop3Session.h"

#include "OmbrelParameters.h"
#include "SharedLibraryPin.h"

#include <curl/curl.h>

#include <QElapsedTimer>

#include <algorithm>
#include <cstdlib>
#include <mutex>

namespace kvorix::driver::ombrel {

// The reply's body, up to its bound: a body that would pass it ends the
// transfer (libcurl's write error).
struct Pop3Body {
    QByteArray bytes;
    qint64 limit = 0;
    bool tooLong = false;
};

namespace {

[[noreturn]] void fail(const QString &text) { throw TOmbrelTerminalAPIException(text); }

// libcurl may hand over one reply in many pieces. Returning a count other than the one given makes
// it stop with CURLE_WRITE_ERROR, and tooLong tells perform() that the bound was the reason.
size_t collectBody(char *data, size_t size, size_t count, void *target)
{
    auto *body = static_cast<Pop3Body *>(target);
    const qsizetype n = static_cast<qsizetype>(size * count);
    // Checked before appending, so the buffer never grows past the limit; a body of exactly the
    // limit is still accepted.
    if (body->bytes.size() + n > body->limit) {
        body->tooLong = true;
        return 0;
    }
    body->bytes.append(data, n);
    return size * count;
}

// Asked by libcurl about once a second, also while it waits for a reply.
int progress(void *stopRequested, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto *stop = static_cast<const std::function<bool()> *>(stopRequested);
    // A non-zero result makes libcurl end with CURLE_ABORTED_BY_CALLBACK. The first test is needed
    // because calling an empty std::function throws.
    return *stop && (*stop)() ? 1 : 0;
}

// Rounds up, so that a small bound is not told as 0 MB: 1 byte gives 1, 1048577 bytes give 2.
QString megabytes(qint64 bytes) { return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024)); }

// The server's address for the URL: a name, or an IPv6 address in brackets.
// Anything that would change the URL's meaning is refused.
QString hostPart(const QString &server)
{
    QString host = server.trimmed();
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    // A colon is taken as the sign of an IPv6 address: "::1" becomes "[::1]". A port therefore
    // cannot be given in the server text; it has its own parameter.
    if (!bracketed && host.contains(u':'))
        host = u'[' + host + u']';
    // Among the characters left out are "/", "@", "?" and "#", which would begin a path, end a
    // user name or start a query or fragment in the URL.
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:[]%");
    for (const QChar c : host) {
        if (!allowed.contains(c))
            fail(QStringLiteral("Neplatný název serveru POP3: '%1'!").arg(server));
    }
    if (host.isEmpty())
        fail(QStringLiteral("Není zadán server POP3 (parametr: POP3 server)!"));
    return host;
}

// libcurl's failure in the program's words; its own (English) text only for
// a failure not named here.
QString curlFailureInWords(CURLcode result, const QString &detail)
{
    // A reply line past libcurl's bound (a server that sends without a line end).
    if (detail.startsWith(QLatin1String("Too large response headers")))
        return QStringLiteral("Server POP3 poslal příliš dlouhý řádek odpovědi.");
    // The time-out text can speak of the connection alone, because perform() deals with a time-out
    // on an established connection before it calls this.
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST: return QStringLiteral("Název serveru POP3 nelze přeložit na adresu.");
    case CURLE_COULDNT_CONNECT: return QStringLiteral("K serveru POP3 se nelze připojit.");
    case CURLE_OPERATION_TIMEDOUT: return QStringLiteral("Server POP3 nepřijal spojení v časovém limitu.");
    case CURLE_LOGIN_DENIED: return QStringLiteral("Server POP3 odmítl přihlášení (jméno nebo heslo).");
    case CURLE_PEER_FAILED_VERIFICATION: return QStringLiteral("Certifikát serveru POP3 nelze ověřit.");
    case CURLE_SSL_CACERT_BADFILE: return QStringLiteral("Soubor certifikačních autorit nelze přečíst.");
    case CURLE_SSL_CONNECT_ERROR: return QStringLiteral("Šifrované spojení se serverem POP3 nelze navázat.");
    case CURLE_RECV_ERROR: return QStringLiteral("Chyba při příjmu dat ze serveru POP3.");
    case CURLE_SEND_ERROR: return QStringLiteral("Chyba při odesílání dat na server POP3.");
    case CURLE_GOT_NOTHING: return QStringLiteral("Server POP3 neposlal žádnou odpověď.");
    case CURLE_WEIRD_SERVER_REPLY: return QStringLiteral("Server POP3 odpověděl nesrozumitelně.");
    case CURLE_OUT_OF_MEMORY: return QStringLiteral("Nedostatek paměti.");
    default: break;
    }
    // The error buffer usually says more than the general text for the code, but libcurl may leave
    // it empty.
    return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail;
}

} // namespace

// Owns the libcurl handle together with what that handle points to: the error buffer, the body and
// the stop function. These must keep their addresses as long as the handle lives, so the struct is
// held on the heap and not moved.
struct Pop3Session::Handle {
    CURL *curl = nullptr;
    QByteArray baseUrl;
    QByteArray user;
    QByteArray password;
    QString mailbox;
    Pop3Account limits;
    Pop3Body body;
    char error[CURL_ERROR_SIZE] = {};

    ~Handle()
    {
        // Null after quit(), or when no handle was made. The cleanup runs in the destructor's
        // body, while the members libcurl points to still exist.
        if (curl)
            curl_easy_cleanup(curl);
        password.fill('\0');
    }
};

Pop3Session::Pop3Session(const Pop3Account &account) : m_handle(std::make_unique<Handle>())
{
    pinSharedLibrary("libcurl.so.4");
    QString server = account.server.trimmed();
    bool tls = account.port == 995;
    if (server.startsWith(QLatin1String("pop3s://"), Qt::CaseInsensitive)) {
        tls = true;
        server = server.mid(8);
    } else if (server.startsWith(QLatin1String("pop3://"), Qt::CaseInsensitive)) {
        tls = false;
        server = server.mid(7);
    }
    // hostPart() would refuse the slash, so one at the end, as in a copied URL, is taken off
    // first.
    if (server.endsWith(u'/'))
        server.chop(1);
    if (account.port < 1 || account.port > 65535)
        fail(QStringLiteral("Neplatný port serveru POP3: %1!").arg(account.port));
    m_handle->baseUrl = (tls ? QByteArrayLiteral("pop3s://") : QByteArrayLiteral("pop3://"))
        + hostPart(server).toUtf8() + ':' + QByteArray::number(account.port) + '/';
    m_handle->user = account.user.toUtf8();
    m_handle->password = account.password.toUtf8();
    m_handle->mailbox = QStringLiteral("schránka \"%1\" na serveru POP3 %2").arg(account.user, server);
    m_handle->limits = account;
    // The copy of the account is kept for its bounds and its stop function; the password is
    // already in its own field and is not kept here as well.
    m_handle->limits.password.clear();
    // libcurl's global state is made once, before the first handle (reads of
    // several terminals run side by side).
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    // Stored in the handle struct at once, so that its destructor frees it whatever happens later.
    CURL *curl = m_handle->curl = curl_easy_init();
    if (!curl)
        fail(QStringLiteral("Knihovnu pro poštu (libcurl) nelze připravit!"));
    // Keeps libcurl from using signals for its time-outs, which would not suit a process with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_handle->error);
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_handle->user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_handle->password.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(account.connectTimeoutMS));
    // Nothing waits for ever: not a command, not a reply that stalls or trickles.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(std::max(1, account.timeoutSeconds)));
    // This limit covers the wait for a server response, while the two low-speed options below end
    // a transfer that goes on too slowly. Both take their seconds from stallSeconds.
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(std::max(1, account.stallSeconds)));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max(1, account.stallSeconds)));
    // libcurl does not call the progress function unless this is 0, and without those calls a stop
    // could not interrupt a transfer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_handle->limits.stopRequested);
    // STLS whenever the server offers it; without it only when the clear text is allowed.
    if (!tls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(account.allowClearText ? CURLUSESSL_TRY
                                                                                         : CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate is made out to the server name used in the URL;
    // this holds for STLS too.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_handle->body);
    // A private certification authority, named the way OpenSSL programs name it.
    if (const char *file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(curl, CURLOPT_CAINFO, file);
    if (const char *folder = std::getenv("SSL_CERT_DIR"); folder && *folder)
        curl_easy_setopt(curl, CURLOPT_CAPATH, folder);
}

// Defined here because the unique_ptr needs the complete Handle type to delete it, and the type is
// complete only in this file.
Pop3Session::~Pop3Session() = default;

QString Pop3Session::mailboxText() const { return m_handle->mailbox; }

qint64 Pop3Session::maxMessageBytes() const { return m_handle->limits.maxMessageBytes; }

bool Pop3Session::stopRequested() const
{
    const std::function<bool()> &stop = m_handle->limits.stopRequested;
    return stop && stop();
}

// Without a command, an empty path makes libcurl send LIST and a number makes it send RETR; with
// one, the command is sent with the number. The checks after the transfer run from the special
// cases to the general one, so a new case belongs before the test for CURLE_OK.
void Pop3Session::perform(const QString &path, const char *command, qint64 limit)
{
    CURL *curl = m_handle->curl;
    if (!curl)
        fail(QStringLiteral("Spojení se serverem POP3 již bylo ukončeno!"));
    const QByteArray url = m_handle->baseUrl + path.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    // Set on every call, since options stay on the handle: a null command clears an earlier DELE,
    // which would otherwise be sent again in place of the next RETR.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
    // The reply to DELE is a single status line; without this libcurl would go on waiting for a
    // body.
    curl_easy_setopt(curl, CURLOPT_NOBODY, command ? 1L : 0L);
    m_handle->body = Pop3Body{{}, limit, false};
    m_handle->error[0] = '\0';
    QElapsedTimer took;
    took.start();
    const CURLcode result = curl_easy_perform(curl);
    const Pop3Account &limits = m_handle->limits;
    const QString &mailbox = m_handle->mailbox;
    if (result == CURLE_USE_SSL_FAILED) {
        fail(QStringLiteral("Server POP3 nepřešel na šifrované spojení (STLS), heslo by šlo sítí nešifrované! "
                            "Použijte POP3 přes TLS (pop3s://, port 995), nebo nešifrované heslo výslovně povolte "
                            "parametrem \"%1\".")
                 .arg(QString::fromUtf16(OmbrelParam::Pop3ClearText)));
    }
    if (result == CURLE_ABORTED_BY_CALLBACK)
        fail(QStringLiteral("Načítání ze schránky bylo přerušeno (%1).").arg(mailbox));
    // The flag sets the bound apart from other write errors, which fall through to the general
    // text. An empty path means the list was being read, otherwise path is the message number.
    if (result == CURLE_WRITE_ERROR && m_handle->body.tooLong)
        fail(path.isEmpty() ? QStringLiteral("Seznam zpráv je delší než %1 MB (%2): schránka se nenačítá.")
                                  .arg(megabytes(limit), mailbox)
                            : QStringLiteral("Zpráva č. %1 je větší než %2 MB (%3).").arg(path, megabytes(limit), mailbox));
    // A time-out before the server was reached is the connection's (libcurl says so).
    curl_off_t connectedAfter = 0;
    curl_easy_getinfo(curl, CURLINFO_CONNECT_TIME_T, &connectedAfter);
    // A command on a kept connection may show no connect time of its own, so m_connected is asked
    // too. When neither holds, the server was never reached and the general branch below gives the
    // text.
    if (result == CURLE_OPERATION_TIMEDOUT && (m_connected || connectedAfter > 0)) {
        // libcurl's own clock may end the command a little before this one says.
        if (took.elapsed() + 100 >= qint64(limits.timeoutSeconds) * 1000)
            fail(QStringLiteral("Server POP3 nedokončil odpověď do %1 s (parametr \"%2\"; %3).")
                     .arg(limits.timeoutSeconds)
                     .arg(QString::fromUtf16(OmbrelParam::Pop3Timeout), mailbox));
        // With limits of 300 s and 60 s, a time-out after 299950 ms is put down to the whole
        // command, as 299950 + 100 reaches 300000; one after 60000 ms ends up here as a stall.
        fail(QStringLiteral("Server POP3 přestal odpovídat: %1 s nepřišla odpověď, nebo přicházela pomaleji než %2 B/s "
                            "(parametr \"%3\"; %4).")
                 .arg(limits.stallSeconds)
                 .arg(kLowSpeedBytes)
                 .arg(QString::fromUtf16(OmbrelParam::Pop3StallTime), mailbox));
    }
    if (result != CURLE_OK) {
        fail(curlFailureInWords(result, QString::fromUtf8(m_handle->error).trimmed())
             + QStringLiteral(" (%1)").arg(mailbox));
    }
    // A session that had to connect again has lost its numbering and its marks.
    long connects = 0;
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
    // The first command makes the connection, so its count is not held against it; from then on
    // anything but 0 means a new session.
    if (m_connected && connects != 0)
        fail(QStringLiteral("Spojení se serverem POP3 bylo přerušeno!"));
    // Reached only when the command succeeded, so a failed first attempt does not count as
    // connected.
    m_connected = true;
}

std::vector<Pop3Message> Pop3Session::messages()
{
    perform(QString(), nullptr, m_handle->limits.maxListBytes);
    std::vector<Pop3Message> listed;
    for (const QByteArray &line : m_handle->body.bytes.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        bool ok = false;
        const int number = fields.value(0).toInt(&ok);
        // A line "3 4096" gives message 3 with 4096 bytes. Empty lines and lines without a
        // positive number are skipped, and a size that is missing or unreadable becomes 0.
        if (ok && number > 0)
            listed.push_back({number, fields.value(1).toLongLong()});
    }
    return listed;
}

QByteArray Pop3Session::retrieve(int number)
{
    perform(QString::number(number), nullptr, m_handle->limits.maxMessageBytes);
    // Moves the bytes out and leaves an empty buffer, so a large message is not held here until
    // the next command.
    return std::exchange(m_handle->body.bytes, QByteArray());
}

// The server only marks the message at this point. The limit is 0 because no body is expected.
void Pop3Session::markDeleted(int number) { perform(QString::number(number), "DELE", 0); }

void Pop3Session::quit()
{
    // libcurl says QUIT when it closes the connection, and waits for the answer.
    if (m_handle->curl) {
        curl_easy_cleanup(m_handle->curl);
        // Makes perform() refuse further commands, keeps the destructor of Handle from freeing the
        // handle twice, and lets a second quit() do nothing.
        m_handle->curl = nullptr;
    }
}

} // namespace kvorix::driver::ombrel
