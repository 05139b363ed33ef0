/*
 * Turns the parts of a multi-volume archive into bytes and back: headers, length-prefixed texts,
 * zlib blocks, FILETIME stamps and stored paths. The stream readers and writers work at the
 * stream's current position and answer the bytes they moved, so a caller can keep its own offsets.
 * Fixed headers are built whole in memory before writing, and read whole before their fields are
 * taken by offset, so the put order and the reader's offsets must change together. Layout and path
 * failures raise ECompressionManagerError, zlib failures EZLibError. Nothing here remembers a
 * position in an archive; deflateBlock merely keeps a deflater per thread.
 */
#include "CarArchiveFormat.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <QtEndian>

#include <cstring>
#include <zlib.h>

namespace car {

namespace {

const char kMagic[] = "TORVEN COMPRESSED VOLUME";
// Leaves out the terminating zero: 24 characters, so length byte, text and reserved byte fill
// offsets 0 to 25 of a volume header.
constexpr int kMagicLength = sizeof kMagic - 1;

QString volumeHeaderError() { return QStringLiteral("Chyba při čtení hlavičky svazku!"); }

// The extension of the name's last component with its dot, as the archive
// naming sees it ("" without a dot).
int extensionStart(const QString &name)
{
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot before the last slash belongs to a folder: in "a.b/data" the dot is at 1 and the slash
    // at 3, so the answer is -1.
    return dot > slash ? dot : -1;
}

QString withoutExtension(const QString &name)
{
    const int dot = extensionStart(name);
    return dot < 0 ? name : name.left(dot);
}

template <typename T> void put(QByteArray &bytes, T value)
{
    char raw[sizeof(T)];
    // Converting through a raw buffer gives the same bytes on a host of either byte order. T sets
    // the width in the file, so callers name it instead of letting it be deduced.
    qToLittleEndian(value, raw);
    bytes.append(raw, sizeof(T));
}

template <typename T> T take(const char *data) { return qFromLittleEndian<T>(data); }

void readExactly(TCarStream &stream, char *data, qint64 size, const QString &shortReadError)
{
    // A short count means the file ends inside a field; the caller's text tells which one.
    if (stream.read(data, size) != size)
        throw ECompressionManagerError(shortReadError);
}

} // namespace

QString volumeFileName(const QString &archiveName, quint32 index)
{
    const int dot = extensionStart(archiveName);
    if (index == 0) {
        // The difference counts the dot itself: "x.car" gives 4 and is kept, "x." gives 1 and
        // becomes "x.CAR".
        if (dot >= 0 && archiveName.size() - dot >= 2)
            return archiveName;
        return withoutExtension(archiveName) + QStringLiteral(".CAR");
    }
    QString extension;
    // 9 gives ".CA9", 10 gives ".C10" and 100 gives ".100". The pattern in isVolumeOf repeats
    // these ranges, so both must change together.
    if (index <= 9)
        extension = QStringLiteral(".CA%1").arg(index);
    else if (index <= 99)
        extension = QStringLiteral(".C%1").arg(index);
    else
        extension = QStringLiteral(".%1").arg(index);
    return withoutExtension(archiveName) + extension;
}

bool isVolumeOf(const QString &archiveName, const QString &fileName)
{
    // Starts from the name of volume 0 because the archive name may lack an extension: "data" has
    // the first volume "data.CAR" and the base "data".
    const QString first = volumeFileName(archiveName, 0);
    const QString firstName = first.mid(first.lastIndexOf(QLatin1Char('/')) + 1);
    if (fileName == firstName)
        return true;
    const QString base = withoutExtension(firstName);
    if (!fileName.startsWith(base + QLatin1Char('.')))
        return false;
    // Accepts just the numbers volumeFileName can write, so "CA0", "C05" and "012" are refused.
    // Case matters: "data.ca1" is not a further volume of "data.CAR".
    static const QRegularExpression further(QStringLiteral("^(CA[1-9]|C[1-9][0-9]|[1-9][0-9]{2,})$"));
    return further.match(fileName.mid(base.size() + 1)).hasMatch();
}

qint64 writeTextField(TCarStream &stream, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray bytes;
    // The length is in UTF-8 bytes, not characters: a lone "č" is stored as the count 2 and two
    // bytes.
    put<quint32>(bytes, quint32(utf8.size()));
    bytes.append(utf8);
    stream.write(bytes.constData(), bytes.size());
    return bytes.size();
}

qint64 readTextField(TCarStream &stream, QString &text)
{
    char raw[4];
    readExactly(stream, raw, 4, QStringLiteral("Chyba při čtení velikosti řetězce ze souboru!"));
    const quint32 count = take<quint32>(raw);
    // Tested before the buffer is made, so a damaged count cannot ask for gigabytes. The limit
    // also keeps the cast to int below in range.
    if (count > kMaxTextBytes)
        throw ECompressionManagerError(QStringLiteral("Chyba při čtení velikosti řetězce ze souboru!"));
    QByteArray utf8(int(count), Qt::Uninitialized);
    readExactly(stream, utf8.data(), count, QStringLiteral("Chyba při čtení řetězce ze souboru!"));
    text = QString::fromUtf8(utf8);
    // The length word is counted too, so an empty text answers 4.
    return 4 + qint64(count);
}

QByteArray volumeHeaderBytes(quint32 index, bool continued)
{
    // 1 + 24 + 1 + 2 + 4 + 1 = 33 bytes whatever the arguments, so a header written again over the
    // old one does not move what follows it.
    QByteArray bytes;
    bytes.append(char(kMagicLength));
    bytes.append(kMagic, kMagicLength);
    bytes.append('\0');
    put<quint16>(bytes, kFormatVersion);
    put<quint32>(bytes, index);
    bytes.append(char(continued ? kFlagSet : 0));
    return bytes;
}

qint64 writeVolumeHeader(TCarStream &stream, quint32 index, bool continued, const QString &comment)
{
    const QByteArray bytes = volumeHeaderBytes(index, continued);
    stream.write(bytes.constData(), bytes.size());
    qint64 written = bytes.size();
    // Other volumes ignore the comment. An empty comment still writes its length word, because
    // readVolumeHeader expects one whenever the index is 0.
    if (index == 0)
        written += writeTextField(stream, comment);
    return written;
}

qint64 readVolumeHeader(TCarStream &stream, TVolumeHeader &header)
{
    char raw[kVolumeHeaderSize];
    readExactly(stream, raw, kVolumeHeaderSize, volumeHeaderError());
    // The signature is tested before the version, so a foreign file is reported as a wrong format
    // and not as a wrong version.
    if (quint8(raw[0]) != kMagicLength || std::memcmp(raw + 1, kMagic, kMagicLength) != 0)
        throw ECompressionManagerError(volumeHeaderError() + QStringLiteral(" - Chybný formát souboru!"));
    if (take<quint16>(raw + 26) != kFormatVersion)
        throw ECompressionManagerError(volumeHeaderError() + QStringLiteral(" - Chybná verze souboru!"));
    header.index = take<quint32>(raw + 28);
    // Any value but 0 counts as set, though the writer uses kFlagSet.
    header.continued = raw[32] != 0;
    // A header object used again for a later volume must not keep the comment of volume 0.
    header.comment.clear();
    qint64 read = kVolumeHeaderSize;
    if (header.index == 0)
        read += readTextField(stream, header.comment);
    return read;
}

QByteArray entryHeaderBytes(const TEntryHeader &header)
{
    QByteArray bytes;
    // Appending field by field avoids the padding a copy of the struct would bring: 4 + 8 + 4 + 4
    // + 1 + 1 + 1 = 23 bytes.
    put<quint32>(bytes, header.attributes);
    put<quint64>(bytes, header.lastWriteTime);
    put<quint32>(bytes, header.sourceSize);
    put<quint32>(bytes, header.dataByteCount);
    bytes.append(char(header.continuesPrevious));
    bytes.append(char(header.beginsWithBlockRest));
    bytes.append(char(header.goesOnInNextVolume));
    return bytes;
}

qint64 writeEntryHeader(TCarStream &stream, const TEntryHeader &header, const QString &storedPath)
{
    const QByteArray bytes = entryHeaderBytes(header);
    stream.write(bytes.constData(), bytes.size());
    return bytes.size() + writeTextField(stream, storedPath);
}

qint64 readEntryHeader(TCarStream &stream, TEntryHeader &header, QString &storedPath)
{
    char raw[kEntryHeaderSize];
    readExactly(stream, raw, kEntryHeaderSize,
                QStringLiteral("Chyba při čtení hlavičky komprimovaného souboru z archívu!"));
    // The offsets are running sums of the widths in entryHeaderBytes: 0, 4, 12, 16, then the flags
    // at 20, 21 and 22.
    header.attributes = take<quint32>(raw);
    header.lastWriteTime = take<quint64>(raw + 4);
    header.sourceSize = take<quint32>(raw + 12);
    header.dataByteCount = take<quint32>(raw + 16);
    header.continuesPrevious = quint8(raw[20]);
    header.beginsWithBlockRest = quint8(raw[21]);
    header.goesOnInNextVolume = quint8(raw[22]);
    return kEntryHeaderSize + readTextField(stream, storedPath);
}

namespace {
[[noreturn]] void raiseDeflateError(int rc)
{
    throw EZLibError(QStringLiteral("Chyba při komprimaci dat (zlib): %1 (%2)").arg(QString::fromLatin1(zError(rc))).arg(rc));
}
} // namespace

int maxDeflatedSize()
{
    return int(compressBound(uLong(kSourcePieceSize)));
}

struct TBlockDeflater::TState {
    // Zeroed, so the allocator pointers are null when deflateInit runs and zlib uses its own
    // allocation.
    z_stream stream{};
};

TBlockDeflater::TBlockDeflater() : m_state(new TState)
{
    // The parameters of compress2() at the default level, so that the
    // streams are byte for byte what it makes.
    const int rc = deflateInit(&m_state->stream, Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) {
        // The destructor does not run when a constructor throws, so the state has to be freed
        // here.
        delete m_state;
        raiseDeflateError(rc);
    }
}

TBlockDeflater::~TBlockDeflater()
{
    deflateEnd(&m_state->stream);
    delete m_state;
}

int TBlockDeflater::deflate(const char *data, int size, char *target)
{
    z_stream &z = m_state->stream;
    // Clears what the former block left, even a failed one, but keeps the memory and the level.
    int rc = deflateReset(&z);
    if (rc != Z_OK)
        raiseDeflateError(rc);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef *>(target);
    // The room is computed from size, not passed in: a target shorter than compressBound(size)
    // would be overrun.
    z.avail_out = uInt(compressBound(uLong(size)));
    // The whole block in one call, as compress2() does it.
    rc = ::deflate(&z, Z_FINISH);
    // Z_OK here means the stream was not finished in the room given. It is reported as
    // Z_BUF_ERROR, since the text for Z_OK would not describe a failure.
    if (rc != Z_STREAM_END)
        raiseDeflateError(rc == Z_OK ? Z_BUF_ERROR : rc);
    return int(z.total_out);
}

QByteArray deflateBlock(const char *data, int size)
{
    thread_local TBlockDeflater deflater;
    QByteArray block(int(compressBound(uLong(size))), Qt::Uninitialized);
    // The buffer starts at the upper bound and is cut to the length really made.
    block.truncate(deflater.deflate(data, size, block.data()));
    return block;
}

int inflateBlock(const char *block, int size, char *target, int capacity)
{
    // Both lengths go in as limits and come back as the bytes used. A stream holding more than
    // capacity fails instead of writing past target.
    uLongf produced = uLongf(capacity);
    uLong consumed = uLong(size);
    int rc = uncompress2(reinterpret_cast<Bytef *>(target), &produced, reinterpret_cast<const Bytef *>(block),
                         &consumed);
    // A block is exactly one stream: bytes after its end are as wrong as a
    // stream cut short.
    if (rc == Z_OK && consumed != uLong(size))
        rc = Z_DATA_ERROR;
    if (rc != Z_OK)
        throw EZLibError(QStringLiteral("Chyba při dekomprimaci dat (zlib): %1 (%2)").arg(QString::fromLatin1(zError(rc))).arg(rc));
    return int(produced);
}

namespace {
// Seconds between 1601-01-01 and 1970-01-01.
constexpr qint64 kFileTimeEpochOffset = 11644473600LL;
// A tick is 100 ns, so 1 ms has 10000 of them and 1 s has 10000000.
constexpr qint64 kTicksPerMs = 10000;
} // namespace

quint64 fileTimeFromDateTime(const QDateTime &moment)
{
    if (!moment.isValid())
        return 0;
    const qint64 ms = moment.toMSecsSinceEpoch() + kFileTimeEpochOffset * 1000;
    // The start of 1970 is 11644473600000 ms after 1601 and gives 116444736000000000. Zero or less
    // would wrap as an unsigned number, so it becomes 0.
    return ms > 0 ? quint64(ms) * kTicksPerMs : 0;
}

QDateTime dateTimeFromFileTime(quint64 fileTime)
{
    // Parts below a millisecond are dropped: 15000 ticks count as 1 ms. The subtraction is signed,
    // so moments before 1970 come out negative.
    const qint64 ms = qint64(fileTime / kTicksPerMs) - kFileTimeEpochOffset * 1000;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

quint64 fileTimeFromUnix(qint64 seconds, qint64 nanoseconds)
{
    const qint64 since1601 = seconds + kFileTimeEpochOffset;
    if (since1601 < 0)
        return 0;
    // Ticks cannot hold less than 100 ns: 250 ns adds 2.
    return quint64(since1601) * 10000000ULL + quint64(nanoseconds / 100);
}

void unixFromFileTime(quint64 fileTime, qint64 &seconds, qint64 &nanoseconds)
{
    seconds = qint64(fileTime / 10000000ULL) - kFileTimeEpochOffset;
    // The remainder of an unsigned value is not negative, so nanoseconds stay between 0 and
    // 999999900 even before 1970, as a timespec requires.
    nanoseconds = qint64(fileTime % 10000000ULL) * 100;
}

QString storedPathOf(const QString &foundPath)
{
    QString path = foundPath;
    // One kind of separator lets the prefix tests below look for "/" alone.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.startsWith(QLatin1String("//"))) {
        // A network path: //server/share/rest.
        const int share = path.indexOf(QLatin1Char('/'), 2);
        // In "//host/share/a/b" share is 6 and rest is 12, which leaves "a/b". Without a separator
        // after the share, nothing remains to store.
        const int rest = share < 0 ? -1 : path.indexOf(QLatin1Char('/'), share + 1);
        path = rest < 0 ? QString() : path.mid(rest + 1);
    } else if (path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter()) {
        // "C:/a" loses three characters and "C:a" two; both give "a".
        path = path.mid(path.size() > 2 && path.at(2) == QLatin1Char('/') ? 3 : 2);
    } else {
        while (path.startsWith(QLatin1Char('/')))
            path.remove(0, 1);
    }
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return path;
}

QStringList checkedPathNames(const QString &storedPath)
{
    const auto refuse = [&] {
        throw ECompressionManagerError(
            QStringLiteral("Cesta souboru: \"%1\" v archívu vede mimo cílový adresář!")
                .arg(QString(storedPath).replace(QLatin1Char('\\'), QLatin1Char('/'))));
    };
    // One leading backslash is dropped, as an archive made of a path
    // without a drive stores it; two are a network path, "/" a root.
    const QString path = storedPath.startsWith(QLatin1Char('\\')) ? storedPath.mid(1) : storedPath;
    if (path.isEmpty() || path.startsWith(QLatin1Char('\\')) || path.startsWith(QLatin1Char('/')))
        refuse();
    // Any first character before the colon is refused, not just a letter as in storedPathOf.
    if (path.size() >= 2 && path.at(1) == QLatin1Char(':'))
        refuse();
    for (const QChar c : path)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            refuse();
    static const QRegularExpression separators(QStringLiteral("[\\\\/]"));
    QStringList names;
    // Doubled separators give no empty names. Splitting on both kinds finds a ".." whichever
    // separator stands beside it.
    for (const QString &name : path.split(separators, Qt::SkipEmptyParts)) {
        if (name == QLatin1String(".."))
            refuse();
        if (name != QLatin1String("."))
            names << name;
    }
    // A path made of nothing but "." names or separators would name the target folder itself.
    if (names.isEmpty())
        refuse();
    return names;
}

} // namespace car
