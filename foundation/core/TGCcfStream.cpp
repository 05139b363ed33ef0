/*
 * Writes and reads values as a tag byte followed by a little-endian payload. The writer chooses a
 * compact tag for integers and texts and gathers the bytes in memory; with a device, the caller
 * must flush at the end, because destruction does not. The reader gets its bytes through take,
 * which moves a pointer through a window and calls takeSlow when the window runs short. Data that
 * ends early or carries an unexpected tag raises EReadError. After reading from a seekable device,
 * finish gives back what was read ahead but not used.
 */
#include "TGCcfStream.h"

#include "AnsiCodePage.h"
#include "Extended80.h"
#include "TGException.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>

namespace {

template <class T>
T readLittleEndian(const char *p)
{
    T value;
    // Copied rather than cast, because a payload may start at an unaligned address.
    std::memcpy(&value, p, sizeof value);
    return qFromLittleEndian(value);
}

template <class T>
void appendLittleEndian(QByteArray &out, T value)
{
    value = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

} // namespace

// --- writer ----------------------------------------------------------------------

TGCcfWriter::TGCcfWriter(QIODevice *device) : m_device(device)
{
    // The 64 spare bytes let a small value run past the threshold before flushIfFull without the
    // buffer growing.
    m_buffer.reserve(device ? kBufferSize + 64 : 256);
}

void TGCcfWriter::writeInteger(qint32 value)
{
    // With the tag, 127 takes two bytes, 128 takes three and 40000 takes five; readInteger accepts
    // all three forms.
    if (value >= -128 && value <= 127) {
        char bytes[2] = {char(CcfTag::Int8), char(value)};
        m_buffer.append(bytes, 2);
    } else if (value >= -32768 && value <= 32767) {
        writeTag(CcfTag::Int16);
        appendLittleEndian(m_buffer, qint16(value));
    } else {
        writeTag(CcfTag::Int32);
        appendLittleEndian(m_buffer, value);
    }
}

void TGCcfWriter::writeExtended(double value)
{
    writeTag(CcfTag::Extended);
    const Extended80 bytes = doubleToExtended(value);
    m_buffer.append(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

void TGCcfWriter::writeText(QStringView text)
{
    // The shortest of three forms: ASCII, UTF-8 or UTF-16. With n code units
    // and u UTF-8 bytes, UTF-8 (or plain ASCII) is chosen exactly when u < 2n.
    const qsizetype n = text.size();
    const char16_t *units = text.utf16();
    qint64 u = 0;
    bool ascii = true;
    bool loneSurrogate = false;
    // Measures the UTF-8 size without converting. "aé" needs 3 bytes against 4 and becomes UTF-8;
    // "é" alone needs 2 against 2 and stays UTF-16, as does an empty text with 0 against 0.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = units[i];
        if (c < 0x80) {
            u += 1;
        } else {
            ascii = false;
            if (c < 0x800)
                u += 2;
            else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(units[i + 1])) {
                u += 4; // a pair: four bytes for two code units
                ++i;
            } else {
                loneSurrogate |= QChar::isSurrogate(c);
                u += 3;
            }
        }
    }
    // A lone surrogate has no UTF-8 form: only UTF-16 keeps such a text intact.
    if (u < 2 * qint64(n) && !loneSurrogate) {
        if (ascii) {
            // The short form has a one-byte length, so 256 characters already need LString with
            // its four-byte length.
            if (n <= 255) {
                char head[2] = {char(CcfTag::String), char(n)};
                m_buffer.append(head, 2);
            } else {
                writeTag(CcfTag::LString);
                appendLittleEndian(m_buffer, qint32(n));
            }
            const qsizetype at = m_buffer.size();
            m_buffer.resize(at + n);
            char *out = m_buffer.data() + at;
            for (qsizetype i = 0; i < n; ++i)
                out[i] = char(units[i]);
        } else {
            const QByteArray utf8 = text.toUtf8();
            writeTag(CcfTag::Utf8String);
            // This length counts bytes, while the one after WString counts code units; readText
            // doubles only the latter.
            appendLittleEndian(m_buffer, qint32(utf8.size()));
            m_buffer.append(utf8);
        }
    } else {
        writeTag(CcfTag::WString);
        appendLittleEndian(m_buffer, qint32(n));
        const qsizetype at = m_buffer.size();
        m_buffer.resize(at + 2 * n);
        char *out = m_buffer.data() + at;
        for (qsizetype i = 0; i < n; ++i) {
            // Splitting by hand puts the low byte first on a machine of either byte order.
            out[2 * i] = char(units[i] & 0xFF);
            out[2 * i + 1] = char(units[i] >> 8);
        }
    }
}

void TGCcfWriter::writeRaw(const char *data, qint64 size)
{
    if (size <= 0)
        return;
    if (m_device && size >= kBufferSize) {
        // A large block bypasses the buffer, so the bytes waiting there must go out first to keep
        // the order.
        flush();
        if (m_device->write(data, size) != size)
            throw EWriteError(QStringLiteral("Stream write error"));
        return;
    }
    m_buffer.append(data, size);
}

void TGCcfWriter::flush()
{
    // Without a device the bytes stay in place for takeBytes.
    if (!m_device || m_buffer.isEmpty())
        return;
    if (m_device->write(m_buffer) != m_buffer.size())
        throw EWriteError(QStringLiteral("Stream write error"));
    m_buffer.clear();
}

// --- reader ----------------------------------------------------------------------

TGCcfReader::TGCcfReader(const char *data, qint64 size) : m_begin(data), m_p(data), m_end(data + (size > 0 ? size : 0))
{
}

TGCcfReader::TGCcfReader(QIODevice &device) : m_device(&device), m_deviceStart(device.pos()) {}

void TGCcfReader::readError()
{
    throw EReadError(QStringLiteral("Chyba čtení dat: data končí dříve, než mají."));
}

void TGCcfReader::invalidValue()
{
    throw EReadError(QStringLiteral("Neplatná hodnota v uložených datech."));
}

void TGCcfReader::checkAvailable(qint64 n)
{
    // A negative length must stop here: take would accept it and move the pointer backwards.
    if (n < 0)
        readError();
    qint64 left = m_end - m_p;
    if (m_device && !m_device->isSequential())
        left += m_device->size() - m_device->pos();
    else if (m_device)
        return; // a pipe or socket: takeSlow reads what arrives, never more than is there
    if (n > left)
        readError();
}

// Refills the window and rebases the three pointers. The returned pointer holds only until the
// next refill, which may move or drop the bytes, so callers decode or copy at once. With 2 bytes
// left and 4 wanted, those 2 are kept and up to 4096 more are requested.
const char *TGCcfReader::takeSlow(qint64 n)
{
    if (!m_device)
        readError();
    checkAvailable(n);
    // Keep the unread rest, then read ahead. A sequential device gets no read-ahead:
    // nothing could be given back to it afterwards.
    const qint64 used = m_p - m_begin;
    // Dropped bytes are counted here, so position() gives the same answer before and after a
    // refill.
    m_consumedBefore += used;
    m_window.remove(0, used);
    while (m_window.size() < n) {
        const qint64 want = m_device->isSequential() ? n - m_window.size()
                                                     : std::max<qint64>(n - m_window.size(), 4096);
        const QByteArray more = m_device->read(want);
        // An empty read ends the loop on a seekable device; a sequential one gets up to 30 seconds
        // for more data to arrive.
        if (more.isEmpty() && !(m_device->isSequential() && m_device->waitForReadyRead(30000)))
            break;
        m_window.append(more);
    }
    m_begin = m_window.constData();
    m_p = m_begin;
    m_end = m_begin + m_window.size();
    if (m_end - m_p < n)
        readError();
    m_p += n;
    return m_begin;
}

void TGCcfReader::finish()
{
    // If reading began at offset 100 and used 10 bytes, the device goes to 110, however far the
    // read-ahead went.
    if (m_device && !m_device->isSequential())
        m_device->seek(m_deviceStart + position());
}

qint32 TGCcfReader::readInteger()
{
    switch (readTag()) {
    // The cast restores the sign whether or not plain char is signed: byte 0xFF reads as -1.
    case CcfTag::Int8: return qint8(*take(1));
    case CcfTag::Int16: return readLittleEndian<qint16>(take(2));
    case CcfTag::Int32: return readLittleEndian<qint32>(take(4));
    default: invalidValue();
    }
}

double TGCcfReader::readNumber()
{
    // Integer tags are accepted too, so a whole number stored compactly still reads as a double.
    // An Int64 beyond 2^53 may be rounded.
    switch (readTag()) {
    case CcfTag::Extended: {
        Extended80 bytes;
        std::memcpy(bytes.data(), take(10), 10);
        return extendedToDouble(bytes);
    }
    case CcfTag::Double: return readLittleEndian<double>(take(8));
    case CcfTag::Int8: return qint8(*take(1));
    case CcfTag::Int16: return readLittleEndian<qint16>(take(2));
    case CcfTag::Int32: return readLittleEndian<qint32>(take(4));
    case CcfTag::Int64: return double(readLittleEndian<qint64>(take(8)));
    default: invalidValue();
    }
}

QString TGCcfReader::readText()
{
    QString text;
    readText(nullptr, 0, text);
    return text;
}

qsizetype TGCcfReader::readText(char16_t *buffer, qsizetype capacity, QString &longText)
{
    // With -1 no length fits, not even 0, so without a buffer the text always ends up in longText.
    if (!buffer)
        capacity = -1;
    const quint8 tag = readTag();
    qint64 length = 0;
    switch (tag) {
    case CcfTag::String: length = quint8(*take(1)); break;
    case CcfTag::LString:
    case CcfTag::Utf8String:
    case CcfTag::WString: length = readLittleEndian<qint32>(take(4)); break;
    default: invalidValue();
    }
    const qint64 bytes = tag == CcfTag::WString ? 2 * length : length;
    // Checked before take, so that a negative or oversized length fails before anything is
    // consumed or allocated for it.
    checkAvailable(bytes);
    const char *p = take(bytes);
    switch (tag) {
    case CcfTag::Utf8String:
        // The number of code units is known only after decoding, so the fit is tested below.
        longText = QString::fromUtf8(p, length);
        break;
    case CcfTag::WString: {
        char16_t *out = buffer;
        // Here the length is known beforehand, so a text that fits goes straight into buffer and
        // longText is left as it was.
        if (length > capacity) {
            longText = QString(length, Qt::Uninitialized);
            out = reinterpret_cast<char16_t *>(longText.data());
        }
        for (qint64 i = 0; i < length; ++i)
            out[i] = char16_t(quint8(p[2 * i]) | (quint8(p[2 * i + 1]) << 8));
        return length > capacity ? -1 : length;
    }
    default: {
        // The writer's own single-byte texts are plain ASCII.
        if (length <= capacity) {
            qint64 i = 0;
            // Copies while the bytes are ASCII. The first higher byte abandons the attempt, and
            // the whole text is decoded again from the start, overwriting the partial copy if it
            // fits.
            while (i < length && quint8(p[i]) < 0x80) {
                buffer[i] = char16_t(quint8(p[i]));
                ++i;
            }
            if (i == length)
                return length;
        }
        longText = fromAnsi(QByteArrayView(p, length));
        break;
    }
    }
    if (longText.size() > capacity)
        return -1;
    std::copy(longText.utf16(), longText.utf16() + longText.size(), buffer);
    const qsizetype size = longText.size();
    // Only an answer of -1 means that longText holds the text; a decoded text that fitted is
    // cleared from it.
    longText = QString();
    return size;
}

qsizetype TGCcfReader::plausibleCount(qint32 count, qint64 smallest) const
{
    qint64 left = m_end - m_p;
    if (m_device && !m_device->isSequential())
        left += m_device->size() - m_device->pos();
    else if (m_device)
        return std::min<qint64>(count, 4096);
    // Keeps a damaged count from driving a huge reservation: a count of 1000000 with 300 bytes
    // left and items of at least 3 bytes gives 100. The item size must not be zero, and a negative
    // count comes back unchanged.
    return qsizetype(std::min<qint64>(count, left / smallest));
}

void TGCcfReader::readListBegin()
{
    if (readTag() != CcfTag::List)
        invalidValue();
}

void TGCcfReader::readListEnd()
{
    if (readTag() != CcfTag::EndOfList)
        invalidValue();
}

QByteArray TGCcfReader::readRaw(qint32 size)
{
    if (size <= 0)
        return {};
    checkAvailable(size);
    // The bytes are copied out, so the result outlives the next refill of the window.
    return QByteArray(take(size), size);
}
