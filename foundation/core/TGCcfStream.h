#pragma once
// The value layer of the saved configuration container: one-byte tags followed
// by little-endian payloads. The writer buffers 4096 bytes before it touches
// its device; the reader reads ahead in 4096-byte blocks and, when done, leaves
// a seekable device just after the last byte it used.

#include <QByteArray>
#include <QString>
#include <QStringView>

class QIODevice;

namespace CcfTag {
constexpr quint8 EndOfList = 0x00;
constexpr quint8 List = 0x01;
constexpr quint8 Int8 = 0x02;
constexpr quint8 Int16 = 0x03;
constexpr quint8 Int32 = 0x04;
constexpr quint8 Extended = 0x05;
constexpr quint8 String = 0x06;
constexpr quint8 False = 0x08;
constexpr quint8 True = 0x09;
constexpr quint8 LString = 0x0C;
constexpr quint8 WString = 0x12;
constexpr quint8 Int64 = 0x13;
constexpr quint8 Utf8String = 0x14;
constexpr quint8 Double = 0x15;
} // namespace CcfTag

class TGCcfWriter {
public:
    // With no device the bytes collect in memory (takeBytes).
    explicit TGCcfWriter(QIODevice *device = nullptr);

    void writeTag(quint8 tag) { m_buffer.append(char(tag)); }
    void writeInteger(qint32 value);
    void writeBoolean(bool value) { writeTag(value ? CcfTag::True : CcfTag::False); }
    void writeExtended(double value);
    void writeText(QStringView text);
    void writeRaw(const char *data, qint64 size);
    // Hands a full buffer to the device; called between values.
    void flushIfFull()
    {
        if (m_device && m_buffer.size() >= kBufferSize)
            flush();
    }
    void flush();
    QByteArray takeBytes() { return std::move(m_buffer); }

private:
    static constexpr qsizetype kBufferSize = 4096;
    QIODevice *m_device;
    QByteArray m_buffer;
};

class TGCcfReader {
public:
    TGCcfReader(const char *data, qint64 size);
    explicit TGCcfReader(QIODevice &device);

    quint8 readTag() { return quint8(*take(1)); }
    qint32 readInteger();
    bool readBoolean() { return readTag() == CcfTag::True; }
    double readNumber();
    QString readText();
    // A text that fits into capacity code units goes into buffer and its length is
    // answered; a longer one goes into longText and -1 is answered. Short names
    // are read so without allocating.
    qsizetype readText(char16_t *buffer, qsizetype capacity, QString &longText);
    void readListBegin();
    void readListEnd();
    QByteArray readRaw(qint32 size);
    // How many of count items, each at least smallest bytes long, the input can
    // still hold (count itself when the input's end is not known, at most 4096).
    qsizetype plausibleCount(qint32 count, qint64 smallest) const;
    // Leaves the device just after the bytes used.
    void finish();
    qint64 position() const { return m_consumedBefore + (m_p - m_begin); }

private:
    // A pointer to the next n bytes, which are then consumed.
    const char *take(qint64 n)
    {
        if (m_end - m_p >= n) {
            const char *p = m_p;
            m_p += n;
            return p;
        }
        return takeSlow(n);
    }
    const char *takeSlow(qint64 n);
    // Fails before allocating when a length exceeds what the input can still hold.
    void checkAvailable(qint64 n);
    [[noreturn]] static void readError();
    [[noreturn]] static void invalidValue();

    QIODevice *m_device = nullptr;
    qint64 m_deviceStart = 0;
    QByteArray m_window; // read-ahead of a device
    const char *m_begin = nullptr;
    const char *m_p = nullptr;
    const char *m_end = nullptr;
    qint64 m_consumedBefore = 0; // device bytes before m_begin
};
