#pragma once
// The layout of the multi-volume archive (.CAR) and the small read and write
// operations over it. All numbers are little-endian, all structures packed:
//
//   volume      = volume header (33 bytes) [comment text, volume 0 only] entry*
//   header      = 24 "TORVEN COMPRESSED VOLUME" (length-prefixed, 25 bytes),
//                 reserved byte 0, version u16 = 1, index u32, continuation u8
//   text        = u32 byte count, UTF-8 bytes
//   entry       = entry header (23 bytes), path text, data
//   entry header= attributes u32, last-write FILETIME u64, source size u32,
//                 data byte count u32, continues-previous u8, begins-with-rest u8,
//                 goes-on-next u8 (flags 255 or 0)
//   data        = block* ; block = u32 length L, one zlib stream of at most
//                 131071 source bytes (L never above 144178)
//
// Where volumes begin and how blocks split is the packer's business
// (TCompressionManager); the readers here accept what the layout allows and
// bound every count they read, so a hostile file costs no more than its size.

#include "TGException.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

// Every failure of the archive and its manager, with the Czech text.
KVORIX_EXCEPTION(ECompressionManagerError, TGException)
// A zlib stream that did not deflate or inflate: zlib's own words and code.
KVORIX_EXCEPTION(EZLibError, TGException)

namespace car {

inline constexpr int kVolumeHeaderSize = 33;
inline constexpr int kEntryHeaderSize = 23;
inline constexpr quint16 kFormatVersion = 1;
// Source bytes per block, and the longest block a reader takes.
inline constexpr int kSourcePieceSize = 131071;
inline constexpr int kMaxBlockSize = kSourcePieceSize + kSourcePieceSize / 10;
// The longest text (comment or path) a reader takes, in bytes.
inline constexpr quint32 kMaxTextBytes = 65535;
inline constexpr quint8 kFlagSet = 255;

// Attribute bits kept in entry headers.
inline constexpr quint32 faReadOnly = 0x01;
inline constexpr quint32 faDirectory = 0x10;
inline constexpr quint32 faArchive = 0x20;

// The reading and writing primitives of the caller. read answers the count
// read, fewer than asked only at the end of the file; both raise on failure.
class TCarStream {
public:
    virtual ~TCarStream() = default;
    virtual qint64 read(char *data, qint64 size) = 0;
    virtual void write(const char *data, qint64 size) = 0;
};

struct TVolumeHeader {
    quint32 index = 0;
    bool continued = false; // a further volume follows
    QString comment;        // volume 0 only
};

struct TEntryHeader {
    quint32 attributes = 0;
    quint64 lastWriteTime = 0; // FILETIME: 100 ns units since 1601-01-01 UTC
    quint32 sourceSize = 0;
    quint32 dataByteCount = 0; // bytes after the path in this volume, length words included
    quint8 continuesPrevious = 0;   // offset 20
    quint8 beginsWithBlockRest = 0; // offset 21
    quint8 goesOnInNextVolume = 0;  // offset 22

    bool isDirectory() const { return attributes & faDirectory; }
};

// The name of volume n of the archive: volume 0 keeps the archive's extension
// when it is at least 2 characters with its dot, else takes ".CAR"; volume n
// takes ".CA<n>" (1-9), ".C<n>" (10-99), ".<n>" (100 on).
QString volumeFileName(const QString &archiveName, quint32 index);
// Whether the file name (no folder) is one of the volume names of the archive.
bool isVolumeOf(const QString &archiveName, const QString &fileName);

// Each answers the bytes written or read.
qint64 writeTextField(TCarStream &stream, const QString &text);
qint64 readTextField(TCarStream &stream, QString &text);
// The header of volume index, and for index 0 the comment after it.
qint64 writeVolumeHeader(TCarStream &stream, quint32 index, bool continued, const QString &comment);
// The 33 header bytes alone (rewriting the continuation flag in place).
QByteArray volumeHeaderBytes(quint32 index, bool continued);
qint64 readVolumeHeader(TCarStream &stream, TVolumeHeader &header);
QByteArray entryHeaderBytes(const TEntryHeader &header);
qint64 writeEntryHeader(TCarStream &stream, const TEntryHeader &header, const QString &storedPath);
qint64 readEntryHeader(TCarStream &stream, TEntryHeader &header, QString &storedPath);

// The longest zlib stream a block of kSourcePieceSize source bytes can give.
int maxDeflatedSize();

// One deflate state kept for block after block (reset between them): the
// stream of each block is what zlib's whole-buffer deflate at the default
// level makes of it, without building a new state every time. One per thread.
class TBlockDeflater {
public:
    TBlockDeflater();
    ~TBlockDeflater();
    TBlockDeflater(const TBlockDeflater &) = delete;
    TBlockDeflater &operator=(const TBlockDeflater &) = delete;

    // Deflates size bytes into target, which has room for compressBound(size)
    // bytes (maxDeflatedSize() for a whole piece); answers the stream's length. Raises
    // EZLibError.
    int deflate(const char *data, int size, char *target);

private:
    struct TState;
    TState *m_state;
};

// One block's zlib stream (the calling thread's deflater), and the source
// bytes of a block (at most kSourcePieceSize; more is an error).
QByteArray deflateBlock(const char *data, int size);
int inflateBlock(const char *block, int size, char *target, int capacity);

// FILETIME and the moment it stands for (UTC); moments before 1601 give 0.
quint64 fileTimeFromDateTime(const QDateTime &moment);
QDateTime dateTimeFromFileTime(quint64 fileTime);
// The same to and from the system's seconds and nanoseconds since 1970.
quint64 fileTimeFromUnix(qint64 seconds, qint64 nanoseconds);
void unixFromFileTime(quint64 fileTime, qint64 &seconds, qint64 &nanoseconds);

// The stored form of a found path: without its root ("/", a drive "C:" or a
// server and share "//host/share") and the separator after it, "\" between
// the names.
QString storedPathOf(const QString &foundPath);
// The names of a stored path ("\" and "/" both separate; one leading "\"
// is dropped); raises ECompressionManagerError when the path could leave the
// folder it is unpacked into: a root, network or drive prefix, a ".." name,
// an empty path, or a control character.
QStringList checkedPathNames(const QString &storedPath);

} // namespace car
