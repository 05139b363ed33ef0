#include "Pop3Session.h"

#include "OmbrelParameters.h"
#include "SharedLibraryPin.h"

#include <curl/curl.h>

#include <cstdlib>

namespace kvorix::driver::ombrel {

namespace {

[[noreturn]] void fail(const QString &text) { throw TOmbrelTerminalAPIException(text); }

size_t collectBody(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, static_cast<qsizetype>(size * count));
    return size * count;
}

// The server's address for the URL: a name, or an IPv6 address in brackets.
// Anything that would change the URL's meaning is refused.
QString hostPart(const QString &server)
{
    QString host = server.trimmed();
    const bool bracketed = host.startsWith(u'[') && host.endsWith(u']');
    if (!bracketed && host.contains(u':'))
        host = u'[' + host + u']';
    static const QString allowed = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:[]%");
    for (const QChar c : host) {
        if (!allowed.contains(c))
            fail(QStringLiteral("Neplatný název serveru POP3: '%1'!").arg(server));
    }
    if (host.isEmpty())
        fail(QStringLiteral("Není zadán server POP3 (parametr: POP3 server)!"));
    return host;
}

} // namespace

struct Pop3Session::Handle {
    CURL *curl = nullptr;
    QByteArray baseUrl;
    QByteArray user;
    QByteArray password;
    char error[CURL_ERROR_SIZE] = {};

    ~Handle()
    {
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
    if (server.endsWith(u'/'))
        server.chop(1);
    if (account.port < 1 || account.port > 65535)
        fail(QStringLiteral("Neplatný port serveru POP3: %1!").arg(account.port));
    m_handle->baseUrl = (tls ? QByteArrayLiteral("pop3s://") : QByteArrayLiteral("pop3://"))
        + hostPart(server).toUtf8() + ':' + QByteArray::number(account.port) + '/';
    m_handle->user = account.user.toUtf8();
    m_handle->password = account.password.toUtf8();

    CURL *curl = m_handle->curl = curl_easy_init();
    if (!curl)
        fail(QStringLiteral("Knihovnu pro poštu (libcurl) nelze připravit!"));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "pop3,pop3s");
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_handle->error);
    curl_easy_setopt(curl, CURLOPT_USERNAME, m_handle->user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, m_handle->password.constData());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(account.connectTimeoutMS));
    // STLS whenever the server offers it; without it only when the clear text is allowed.
    if (!tls)
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(account.allowClearText ? CURLUSESSL_TRY
                                                                                         : CURLUSESSL_ALL));
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &m_body);
    // A private certification authority, named the way OpenSSL programs name it.
    if (const char *file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(curl, CURLOPT_CAINFO, file);
    if (const char *folder = std::getenv("SSL_CERT_DIR"); folder && *folder)
        curl_easy_setopt(curl, CURLOPT_CAPATH, folder);
}

Pop3Session::~Pop3Session() = default;

void Pop3Session::perform(const QString &path, const char *command)
{
    CURL *curl = m_handle->curl;
    if (!curl)
        fail(QStringLiteral("Spojení se serverem POP3 již bylo ukončeno!"));
    const QByteArray url = m_handle->baseUrl + path.toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, command);
    curl_easy_setopt(curl, CURLOPT_NOBODY, command ? 1L : 0L);
    m_body.clear();
    m_handle->error[0] = '\0';
    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_USE_SSL_FAILED) {
        fail(QStringLiteral("Server POP3 nepřešel na šifrované spojení (STLS), heslo by šlo sítí nešifrované! "
                            "Použijte POP3 přes TLS (pop3s://, port 995), nebo nešifrované heslo výslovně povolte "
                            "parametrem \"%1\".")
                 .arg(QString::fromUtf16(OmbrelParam::Pop3ClearText)));
    }
    if (result != CURLE_OK) {
        const QString detail = QString::fromUtf8(m_handle->error).trimmed();
        fail(detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(result)) : detail);
    }
    // A session that had to connect again has lost its numbering and its marks.
    long connects = 0;
    curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects);
    if (m_connected && connects != 0)
        fail(QStringLiteral("Spojení se serverem POP3 bylo přerušeno!"));
    m_connected = true;
}

std::vector<int> Pop3Session::messageNumbers()
{
    perform(QString(), nullptr);
    std::vector<int> numbers;
    for (const QByteArray &line : m_body.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        bool ok = false;
        const int number = fields.value(0).toInt(&ok);
        if (ok && number > 0)
            numbers.push_back(number);
    }
    return numbers;
}

QByteArray Pop3Session::retrieve(int number)
{
    perform(QString::number(number), nullptr);
    return std::exchange(m_body, QByteArray());
}

void Pop3Session::markDeleted(int number) { perform(QString::number(number), "DELE"); }

void Pop3Session::quit()
{
    // libcurl says QUIT when it closes the connection, and waits for the answer.
    if (m_handle->curl) {
        curl_easy_cleanup(m_handle->curl);
        m_handle->curl = nullptr;
    }
}

} // namespace kvorix::driver::ombrel
