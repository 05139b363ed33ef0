#pragma once
// Archive bytes built by hand, field by field, for the tests: nothing here
// goes through the archive code, and block data are zlib streams made of
// stored (uncompressed) deflate blocks, so a fixture says exactly which bytes
// the format has.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstdint>
#include <random>

namespace fixture {

inline QByteArray u8(quint8 v) { return QByteArray(1, char(v)); }
inline QByteArray u16(quint16 v)
{
    QByteArray b(2, 0);
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray u32(quint32 v)
{
    QByteArray b(4, 0);
    qToLittleEndian(v, b.data());
    return b;
}
inline QByteArray u64(quint64 v)
{
    QByteArray b(8, 0);
    qToLittleEndian(v, b.data());
    return b;
}

inline QByteArray volumeHeader(quint32 index, quint8 continued, quint16 version = 1,
                               const QByteArray &magic = "TORVEN COMPRESSED VOLUME")
{
    return u8(quint8(magic.size())) + magic + u8(0) + u16(version) + u32(index) + u8(continued);
}

inline QByteArray text(const QByteArray &utf8) { return u32(quint32(utf8.size())) + utf8; }

inline QByteArray entryHeader(quint32 attributes, quint64 fileTime, quint32 sourceSize, quint32 dataCount,
                              quint8 continuesPrevious = 0, quint8 beginsWithRest = 0, quint8 goesOn = 0)
{
    return u32(attributes) + u64(fileTime) + u32(sourceSize) + u32(dataCount) + u8(continuesPrevious) +
           u8(beginsWithRest) + u8(goesOn);
}

inline quint32 adler32(const QByteArray &data)
{
    quint32 a = 1, b = 0;
    for (char c : data) {
        a = (a + quint8(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// A zlib stream (RFC 1950) of one stored deflate block: header 78 01, the
// block (final, stored, LEN, NLEN, bytes), the Adler-32 big-endian.
inline QByteArray storedZlib(const QByteArray &data)
{
    QByteArray s;
    s += char(0x78);
    s += char(0x01);
    s += char(0x01);
    s += u16(quint16(data.size()));
    s += u16(quint16(~data.size()));
    s += data;
    QByteArray check(4, 0);
    qToBigEndian(adler32(data), check.data());
    return s + check;
}

// A block: its length word and the stream.
inline QByteArray block(const QByteArray &stream) { return u32(quint32(stream.size())) + stream; }

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(QLatin1Char('/'))));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error(("cannot write " + path).toStdString());
    f.write(bytes);
}

inline QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Bytes that zlib cannot shrink (a fixed seed: the same in every run).
inline QByteArray noise(int size, unsigned seed = 7)
{
    std::mt19937 generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(generator() & 0xff);
    return bytes;
}

// One entry of a volume read back field by field.
struct ParsedEntry {
    quint32 attributes, sourceSize, dataCount;
    quint64 fileTime;
    quint8 f20, f21, f22;
    QByteArray path;
    QByteArray data;
};
struct ParsedVolume {
    quint32 index = 0;
    quint8 continued = 0;
    QByteArray comment;
    std::vector<ParsedEntry> entries;
};

inline ParsedVolume parseVolume(const QByteArray &v)
{
    ParsedVolume p;
    p.index = qFromLittleEndian<quint32>(v.constData() + 28);
    p.continued = quint8(v[32]);
    int at = 33;
    auto take32 = [&] {
        const quint32 x = qFromLittleEndian<quint32>(v.constData() + at);
        at += 4;
        return x;
    };
    if (p.index == 0) {
        const quint32 n = take32();
        p.comment = v.mid(at, int(n));
        at += int(n);
    }
    while (at < v.size()) {
        ParsedEntry e;
        e.attributes = take32();
        e.fileTime = qFromLittleEndian<quint64>(v.constData() + at);
        at += 8;
        e.sourceSize = take32();
        e.dataCount = take32();
        e.f20 = quint8(v[at]);
        e.f21 = quint8(v[at + 1]);
        e.f22 = quint8(v[at + 2]);
        at += 3;
        const quint32 n = take32();
        e.path = v.mid(at, int(n));
        at += int(n);
        e.data = v.mid(at, int(e.dataCount));
        at += int(e.dataCount);
        p.entries.push_back(e);
    }
    return p;
}

} // namespace fixture
