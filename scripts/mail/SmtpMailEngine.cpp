// The mail module: a message composed as MIME (GMime) and sent over SMTP
// (libcurl), as SmtpMail.h describes it.
//
// GLib's headers use names that Qt defines as macros (signals, slots): GMime
// comes before any Qt header.
#include "GObjectRef.h"

#include <gmime/gmime.h>

#include "SmtpMailModule.h"

#include <QDateTime>
#include <QFileInfo>

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>

namespace {

// The call under way in this thread, whose program judges the attachments.
thread_local const TMailModuleCall *current = nullptr;

const QString kSendError = QStringLiteral("Chyba při odesílání zprávy!");

// Ends the entry under way: the exception unwinds to run, which stores it as a MailFailure. Since
// it does not return, callers need no return after it.
[[noreturn]] void fail(const QString &reason)
{
    throw ESmtpMailError(kSendError + u'\r' + reason);
}

// Both composing and sending call this, as either may come first. call_once lets one thread do the
// set-up while others wait for it.
void initialiseLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        g_mime_init();
    });
}

// The bare addresses of a list of mailboxes; a text that holds
// none, or an address with a control character, is refused.
QList<QByteArray> bareAddresses(const QString &text, const char *what)
{
    QList<QByteArray> result;
    GObjectRef<InternetAddressList> list(internet_address_list_parse(nullptr, text.toUtf8().constData()));
    const int n = list.object ? internet_address_list_length(list.object) : 0;
    for (int i = 0; i < n; ++i) {
        InternetAddress *address = internet_address_list_get_address(list.object, i);
        // Groups have no address of their own and are passed over.
        if (!INTERNET_ADDRESS_IS_MAILBOX(address))
            continue;
        const QByteArray addr(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
        // The address ends up in the MAIL FROM and RCPT TO commands, where a line break or angle
        // bracket would end it early. The cast to uchar matters where char is signed: UTF-8 bytes
        // from 0x80 up would be negative and count as control characters.
        for (const char ch : addr)
            if (uchar(ch) < 0x20 || ch == 0x7F || ch == '<' || ch == '>')
                fail(QStringLiteral("Neplatná adresa: %1").arg(text));
        if (!addr.isEmpty())
            result << addr;
    }
    if (result.isEmpty())
        fail(QString::fromLatin1(what).arg(text));
    return result;
}

// Appends to the message's own list for that header, so repeated calls for the To header add up. A
// text that cannot be parsed adds nothing; sendMessage checks the addresses separately through
// bareAddresses.
void addMailboxes(GMimeMessage *message, GMimeAddressType type, const QString &text)
{
    GObjectRef<InternetAddressList> list(internet_address_list_parse(nullptr, text.toUtf8().constData()));
    if (list.object)
        internet_address_list_append(g_mime_message_get_addresses(message, type), list.object);
}

// Returns a new reference that the caller must release. The bytes come through the reader of the
// current call, so this works only beneath run.
GMimeObject *attachment(const QString &path)
{
    QByteArray bytes;
    QString reason;
    if (!current || !current->readAttachment || !current->readAttachment(path, bytes, reason))
        fail(QStringLiteral("Přílohu \"%1\" nelze otevřít: %2").arg(path, reason));
    GMimePart *part = g_mime_part_new_with_type("application", "octet-stream");
    // Only the file name is put into the mail, not the folder it came from.
    g_mime_part_set_filename(part, QFileInfo(path).fileName().toUtf8().constData());
    // The memory stream copies the buffer, so bytes may be destroyed when the function returns.
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(bytes.constData(), size_t(bytes.size())));
    GObjectRef<GMimeDataWrapper> content(g_mime_data_wrapper_new_with_stream(stream.object, GMIME_CONTENT_ENCODING_DEFAULT));
    g_mime_part_set_content(part, content.object);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    return GMIME_OBJECT(part);
}

// The server's URL: scheme, host and port, and whether TLS is required.
// Anything that would change the URL's meaning is refused.
struct Endpoint {
    QByteArray url;
    bool tlsRequired = false;
    // "smtp+insecure://": the password may go in clear.
    bool clearTextChosen = false;
};

Endpoint endpoint(const TSmtpServer &server, bool authenticating)
{
    QString host = server.server.trimmed();
    QString scheme = QStringLiteral("smtp");
    // A password needs TLS unless clear text was chosen by name.
    bool tlsRequired = authenticating;
    bool clearTextChosen = false;
    int port = server.port;
    if (host.startsWith(QLatin1String("smtps://"), Qt::CaseInsensitive)) {
        host = host.mid(8);
        scheme = QStringLiteral("smtps");
        tlsRequired = true;
        // Port 25 under smtps is taken as the unchanged default and replaced by 465; other ports
        // stay as given.
        if (port == 25)
            port = 465;
    } else if (host.startsWith(QLatin1String("smtp+starttls://"), Qt::CaseInsensitive)) {
        host = host.mid(16);
        tlsRequired = true;
    } else if (host.startsWith(QLatin1String("smtp+insecure://"), Qt::CaseInsensitive)) {
        host = host.mid(16);
        // Undoes the requirement that a login set above.
        tlsRequired = false;
        clearTextChosen = true;
    } else if (host.startsWith(QLatin1String("smtp://"), Qt::CaseInsensitive)) {
        host = host.mid(7);
    }
    if (host.endsWith(u'/'))
        host.chop(1);
    // An IPv6 address contains colons, so it needs brackets to keep it apart from the port: "::1"
    // becomes "[::1]".
    if (!host.startsWith(u'[') && host.contains(u':'))
        host = u'[' + host + u']';
    // Characters such as @, /, ? and # are left out because they would begin another part of the
    // URL.
    static const QString allowed =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_:[]%");
    if (host.isEmpty() || std::any_of(host.cbegin(), host.cend(), [](QChar c) { return !allowed.contains(c); }))
        fail(QStringLiteral("Neplatný název serveru SMTP: '%1'").arg(server.server));
    if (port < 1 || port > 65535)
        fail(QStringLiteral("Neplatný port serveru SMTP: %1").arg(server.port));
    return {(scheme + QStringLiteral("://") + host + u':' + QString::number(port)).toUtf8(), tlsRequired,
            clearTextChosen};
}

struct Upload {
    // libcurl gets this object's address, so it must stay alive and in place until the transfer
    // ends.
    QByteArray data;
    qsizetype offset = 0;
};

size_t readUpload(char *buffer, size_t size, size_t count, void *target)
{
    auto *upload = static_cast<Upload *>(target);
    // Hands out at most what is left; the 0 that follows the last piece ends the upload. 40000
    // bytes with a 16384-byte buffer go as 16384, 16384, 7232 and 0.
    const size_t n = std::min(size * count, size_t(upload->data.size() - upload->offset));
    std::memcpy(buffer, upload->data.constData() + upload->offset, n);
    upload->offset += qsizetype(n);
    return n;
}

// Holds the handle and the recipient list, and wipes the password's copy.
struct Session {
    CURL *curl = curl_easy_init();
    curl_slist *recipients = nullptr;
    QByteArray password;
    // Zeroed so that an empty text means libcurl wrote no message of its own.
    char error[CURL_ERROR_SIZE] = {};
    ~Session()
    {
        if (recipients)
            curl_slist_free_all(recipients);
        if (curl)
            curl_easy_cleanup(curl);
        password.fill('\0');
    }
};

QByteArray composeMessage(const TMailMessage &mail)
{
    initialiseLibraries();
    GObjectRef<GMimeMessage> message(g_mime_message_new(TRUE));
    addMailboxes(message.object, GMIME_ADDRESS_TYPE_FROM, mail.sender);
    addMailboxes(message.object, GMIME_ADDRESS_TYPE_SENDER, mail.sender);
    // Added one by one because parseRecipients splits at spaces, commas and semicolons alike: "a
    // b;c" gives three recipients.
    for (const QString &recipient : parseRecipients(mail.recipients))
        addMailboxes(message.object, GMIME_ADDRESS_TYPE_TO, recipient);
    g_mime_message_set_subject(message.object, mail.subject.toUtf8().constData(), "utf-8");
    GDateTime *now = g_date_time_new_now_local();
    g_mime_message_set_date(message.object, now);
    g_date_time_unref(now);

    GMimeTextPart *body = g_mime_text_part_new_with_subtype("plain");
    g_mime_text_part_set_text(body, mail.text.toUtf8().constData());
    // Split at semicolons only, so file names may contain spaces and commas.
    const QStringList files = mail.attachments.split(u';', Qt::SkipEmptyParts);
    if (files.isEmpty()) {
        g_mime_message_set_mime_part(message.object, GMIME_OBJECT(body));
    } else {
        GObjectRef<GMimeMultipart> mixed(g_mime_multipart_new_with_subtype("mixed"));
        g_mime_multipart_add(mixed.object, GMIME_OBJECT(body));
        for (const QString &file : files) {
            if (file.trimmed().isEmpty())
                continue;
            GObjectRef<GMimeObject> part(attachment(file.trimmed()));
            g_mime_multipart_add(mixed.object, part.object);
        }
        g_mime_message_set_mime_part(message.object, GMIME_OBJECT(mixed.object));
    }
    // The message or the multipart holds its own reference by now, so the one from creating the
    // body is given up in both cases.
    g_object_unref(body);

    char *text = g_mime_object_to_string(GMIME_OBJECT(message.object), nullptr);
    QByteArray bytes(text);
    g_free(text);
    return bytes;
}

// Server, sender, recipients and attachments are all dealt with before the session is opened, so
// bad input fails without contacting the server.
void sendMessage(const TSmtpServer &server, const TMailMessage &mail)
{
    initialiseLibraries();
    // A blank user means no login: the password is not used and endpoint does not require TLS on
    // its account.
    const QByteArray user = server.user.trimmed().toUtf8();
    const Endpoint target = endpoint(server, !user.isEmpty());
    // The envelope has one sender, so only the first mailbox counts. bareAddresses throws instead
    // of returning an empty list, which keeps constFirst valid.
    const QByteArray from = bareAddresses(mail.sender, "Neplatný odesílatel: %1").constFirst();
    QList<QByteArray> to;
    for (const QString &recipient : parseRecipients(mail.recipients))
        to << bareAddresses(recipient, "Neplatný příjemce: %1");
    if (to.isEmpty())
        fail(QStringLiteral("Není zadán žádný příjemce!"));
    Upload upload{composeMessage(mail)};

    // Declared after upload, so it is destroyed first and the handle does not outlive the data it
    // points to.
    Session s;
    if (!s.curl)
        fail(QStringLiteral("Knihovnu pro poštu (libcurl) nelze připravit!"));
    for (const QByteArray &address : to)
        s.recipients = curl_slist_append(s.recipients, address.constData());
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(s.curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(s.curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(s.curl, CURLOPT_URL, target.url.constData());
    curl_easy_setopt(s.curl, CURLOPT_ERRORBUFFER, s.error);
    curl_easy_setopt(s.curl, CURLOPT_USE_SSL, long(target.tlsRequired ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(s.curl, CURLOPT_CONNECTTIMEOUT_MS, long(server.connectTimeoutMs));
    // A server that stops answering ends the transfer instead of holding the script.
    curl_easy_setopt(s.curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Together with the limit above: less than 1 byte per second for 60 seconds ends the transfer.
    curl_easy_setopt(s.curl, CURLOPT_LOW_SPEED_TIME, 60L);
    if (const char *file = std::getenv("SSL_CERT_FILE"); file && *file)
        curl_easy_setopt(s.curl, CURLOPT_CAINFO, file);
    if (const char *folder = std::getenv("SSL_CERT_DIR"); folder && *folder)
        curl_easy_setopt(s.curl, CURLOPT_CAPATH, folder);
    if (!user.isEmpty()) {
        s.password = server.password.toUtf8();
        curl_easy_setopt(s.curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(s.curl, CURLOPT_PASSWORD, s.password.constData());
    }
    curl_easy_setopt(s.curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(s.curl, CURLOPT_MAIL_RCPT, s.recipients);
    curl_easy_setopt(s.curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(s.curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(s.curl, CURLOPT_UPLOAD, 1L);
    const CURLcode result = curl_easy_perform(s.curl);
    if (result == CURLE_USE_SSL_FAILED && !user.isEmpty() && !target.clearTextChosen)
        fail(QStringLiteral("Server SMTP nenabízí šifrované spojení (STARTTLS), heslo se nešifrovaně neposílá. "
                            "Nešifrované spojení lze zvolit výslovně zápisem serveru \"smtp+insecure://%1\".")
                 .arg(server.server.trimmed().section(QStringLiteral("://"), -1)));
    if (result != CURLE_OK)
        fail(QString::fromUtf8(*s.error ? s.error : curl_easy_strerror(result)));
}

// Runs one entry's work, its failure kept as text.
void run(TMailModuleCall &call, const std::function<void()> &work) noexcept
{
    // Lets attachment find this call's reader. The handlers below do not rethrow, so a handled
    // failure also reaches the line that clears it.
    current = &call;
    try {
        work();
    } catch (const ESmtpMailError &e) {
        call.failure = TMailModuleCall::MailFailure;
        call.error = e.message();
    } catch (const TGException &e) {
        call.failure = TMailModuleCall::OtherFailure;
        call.error = e.message();
    } catch (const std::exception &e) {
        call.failure = TMailModuleCall::OtherFailure;
        call.error = QString::fromLocal8Bit(e.what());
    }
    current = nullptr;
}

} // namespace

// Needs call.message, and call.readAttachment if there are attachments; the server is not used. A
// success leaves call.failure as the caller set it.
extern "C" __attribute__((visibility("default"))) void kvorixComposeMail(TMailModuleCall &call) noexcept
{
    run(call, [&call] { call.composed = composeMessage(*call.message); });
}

// Reads call.server and call.message. The composed text is sent but not stored in call.composed.
extern "C" __attribute__((visibility("default"))) void kvorixSendMail(TMailModuleCall &call) noexcept
{
    run(call, [&call] { sendMessage(*call.server, *call.message); });
}
