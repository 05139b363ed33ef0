/*
 * Parses a raw message in memory with GMime, gathers the parts that have a file name and copies
 * each one's name, decoded content and charset into plain Qt values. The gathered part pointers
 * are borrowed from the parsed message, so all copying is done before attachedFiles returns.
 */
#include "MailAttachments.h"

#include "OmbrelParameters.h"
#include "SharedLibraryPin.h"

#include "GObjectRef.h"

#include <gmime/gmime.h>

#include <mutex>

namespace kvorix::driver::ombrel {

namespace {

void initialiseGMime()
{
    // Runs once per process; a second thread waits here until the first has finished, so no
    // parsing starts before g_mime_init is done.
    static std::once_flag once;
    std::call_once(once, [] {
        pinSharedLibrary("libgmime-3.0.so.0");
        g_mime_init();
    });
}

QByteArray decodedContent(GMimePart *part)
{
    // A part without content gives an empty array, not an error, so the attachment is still listed
    // by name.
    GMimeDataWrapper *content = g_mime_part_get_content(part);
    if (!content)
        return {};
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new());
    if (g_mime_data_wrapper_write_to_stream(content, stream.object) < 0)
        throw TOmbrelTerminalAPIException(QStringLiteral("Přílohu zprávy nelze dekódovat!"));
    // The byte array belongs to the stream, so the bytes are copied out while the stream is still
    // held.
    GByteArray *bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream.object));
    return QByteArray(reinterpret_cast<const char *>(bytes->data), static_cast<qsizetype>(bytes->len));
}

// Called from inside GMime: only gathers the parts, nothing here may throw.
void collect(GMimeObject *, GMimeObject *object, gpointer target)
{
    if (GMIME_IS_PART(object) && g_mime_part_get_filename(GMIME_PART(object)))
        static_cast<std::vector<GMimePart *> *>(target)->push_back(GMIME_PART(object));
}

} // namespace

std::vector<MailAttachment> attachedFiles(const QByteArray &message)
{
    initialiseGMime();
    GObjectRef<GMimeStream> stream(g_mime_stream_mem_new_with_buffer(message.constData(), static_cast<size_t>(message.size())));
    GObjectRef<GMimeParser> parser(g_mime_parser_new_with_stream(stream.object));
    GObjectRef<GMimeMessage> parsed(g_mime_parser_construct_message(parser.object, nullptr));
    if (!parsed.object)
        throw TOmbrelTerminalAPIException(QStringLiteral("Zprávu nelze přečíst jako e-mail!"));
    std::vector<GMimePart *> parts; // owned by the message
    g_mime_message_foreach(parsed.object, collect, &parts);
    std::vector<MailAttachment> attachments;
    for (GMimePart *part : parts) {
        const char *charset = g_mime_object_get_content_type_parameter(GMIME_OBJECT(part), "charset");
        // The file name is not null here, since collect took only parts that have one; the charset
        // can be, and becomes an empty string.
        attachments.push_back({QString::fromUtf8(g_mime_part_get_filename(part)), decodedContent(part),
                               QString::fromUtf8(charset ? charset : "")});
    }
    return attachments;
}

} // namespace kvorix::driver::ombrel
