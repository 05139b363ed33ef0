// The archive layout: volume names, headers, text fields and stored paths,
// against bytes written out by hand.

#include "CarArchiveFormat.h"
#include "CarFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

using namespace car;

namespace {

// A stream over bytes in memory.
class MemoryStream : public TCarStream {
public:
    explicit MemoryStream(QByteArray bytes = {}) : m_bytes(std::move(bytes)) {}
    // Gives fewer bytes than asked for near the end and 0 at the end, without throwing. The tests
    // of cut headers rely on this: the parser itself has to notice the short read.
    qint64 read(char *data, qint64 size) override
    {
        const qint64 n = std::min<qint64>(size, m_bytes.size() - m_at);
        memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    // Appends at the end whatever has been read so far; only reading moves m_at.
    void write(const char *data, qint64 size) override { m_bytes.append(data, int(size)); }
    const QByteArray &bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
    qint64 m_at = 0;
};

// Runs the work and returns the text of the error it raised. Only ECompressionManagerError is
// caught, so an exception of an unrelated type escapes and fails the test. The text returned when
// nothing was thrown matches none of the expected messages.
QString messageOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ECompressionManagerError &e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Volume 0 keeps the extension it was given and gets .CAR when it has none; later volumes replace
// the extension. The index takes the place of the letters from the right: 9 gives CA9, 10 gives
// C10, 100 gives 100, and 1000 makes the extension four characters long. A dot in a folder's name
// does not count as an extension.
TEST(CarArchiveFormat, VolumeNames)
{
    struct Case {
        const char *archive;
        quint32 index;
        const char *expected;
    } cases[] = {
        {"archiv", 0, "archiv.CAR"},
        {"archiv.", 0, "archiv.CAR"},
        {"archiv.", 1, "archiv.CA1"},
        {"x.bak", 0, "x.bak"},
        {"x.bak", 1, "x.CA1"},
        {"archiv.CAR", 9, "archiv.CA9"},
        {"archiv.CAR", 10, "archiv.C10"},
        {"archiv.CAR", 99, "archiv.C99"},
        {"archiv.CAR", 100, "archiv.100"},
        {"archiv.CAR", 1000, "archiv.1000"},
        {"/media/usb/a.b/archiv", 0, "/media/usb/a.b/archiv.CAR"},
        {"/media/usb/a.b/archiv", 2, "/media/usb/a.b/archiv.CA2"},
        {"/backup/KVORIX_MDB.CAR", 3, "/backup/KVORIX_MDB.CA3"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(volumeFileName(QString::fromUtf8(c.archive), c.index), QString::fromUtf8(c.expected))
            << c.archive << " volume " << c.index;
}

TEST(CarArchiveFormat, VolumesOfAnArchiveAreKnownByName)
{
    for (const char *name : {"archiv.CAR", "archiv.CA1", "archiv.C10", "archiv.100", "archiv.1000"})
        EXPECT_TRUE(isVolumeOf(QStringLiteral("/x/archiv.CAR"), QString::fromUtf8(name))) << name;
    // The refused numbers are spellings that the naming does not produce: volume 0 is .CAR and not
    // .CA0, volume 5 is .CA5 and not .C05, volume 10 is .C10 and not .10.
    for (const char *name : {"archiv.db", "archiv.CA0", "archiv.C05", "archiv.10", "other.CA1", "archiv"})
        EXPECT_FALSE(isVolumeOf(QStringLiteral("/x/archiv.CAR"), QString::fromUtf8(name))) << name;
    // Volume 0 is known by the archive's own extension, here .bak, while volume 1 has the usual
    // CA1.
    EXPECT_TRUE(isVolumeOf(QStringLiteral("x.bak"), QStringLiteral("x.bak")));
    EXPECT_TRUE(isVolumeOf(QStringLiteral("x.bak"), QStringLiteral("x.CA1")));
}

TEST(CarArchiveFormat, VolumeHeaderBytesWithTheCommentOfVolumeZero)
{
    MemoryStream out;
    // 33 bytes of fixed header, 4 of the comment's length and 7 of "data.db".
    EXPECT_EQ(writeVolumeHeader(out, 0, false, QStringLiteral("data.db")), 33 + 4 + 7);
    EXPECT_EQ(out.bytes(), fixture::volumeHeader(0, 0) + fixture::text("data.db"));

    MemoryStream later;
    // A comment passed for a later volume is dropped together with its length field, so only the
    // 33 fixed bytes are written. The continued flag is stored as 255.
    EXPECT_EQ(writeVolumeHeader(later, 5, true, QStringLiteral("not written")), 33);
    EXPECT_EQ(later.bytes(), fixture::volumeHeader(5, 255));

    MemoryStream empty;
    // Volume 0 has the length field even when the comment is empty: a count of 0 and no text, 37
    // bytes in all.
    writeVolumeHeader(empty, 0, false, QString());
    EXPECT_EQ(empty.bytes().mid(33), fixture::u32(0));
    MemoryStream in(empty.bytes());
    TVolumeHeader header;
    // A value left from an earlier read must be cleared by the reader, not kept because the stored
    // comment is empty.
    header.comment = QStringLiteral("old");
    EXPECT_EQ(readVolumeHeader(in, header), 37);
    EXPECT_TRUE(header.comment.isEmpty());
}

TEST(CarArchiveFormat, ReadsAVolumeHeader)
{
    // The bytes after the header would be taken for a comment's length if the reader looked for a
    // comment in every volume.
    MemoryStream in(fixture::volumeHeader(7, 1) + QByteArray("rest"));
    TVolumeHeader header;
    EXPECT_EQ(readVolumeHeader(in, header), 33); // no comment after volume 7
    EXPECT_EQ(header.index, 7u);
    EXPECT_TRUE(header.continued); // any flag other than 0 counts as set

    QByteArray reserved = fixture::volumeHeader(0, 0) + fixture::text("ž.db");
    // Offset 25 follows the length byte and the 24 characters of the magic text.
    reserved[25] = char(0x5a); // the reserved byte is not looked at
    MemoryStream in0(reserved);
    readVolumeHeader(in0, header);
    EXPECT_EQ(header.comment, QStringLiteral("ž.db"));
}

TEST(CarArchiveFormat, RefusesWrongVolumeHeaders)
{
    const QString error = QStringLiteral("Chyba při čtení hlavičky svazku!");
    QByteArray length23 = fixture::volumeHeader(0, 0);
    length23[0] = char(23);
    // The cases fail at successive steps of the read, and the message tells which step refused. A
    // header one byte short gives the bare message, while a wrong magic or version adds its
    // reason. A count of 10 with 3 bytes behind it fails as text, but a count of 0xFFFFFFFF is
    // already refused as a count, before any text is read.
    struct Case {
        const char *what;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"short", fixture::volumeHeader(0, 0).left(32), error},
        {"length byte 23", length23, error + QStringLiteral(" - Chybný formát souboru!")},
        {"magic in lower case", fixture::volumeHeader(0, 0, 1, "torven compressed volume"),
         error + QStringLiteral(" - Chybný formát souboru!")},
        {"version 2", fixture::volumeHeader(0, 0, 2), error + QStringLiteral(" - Chybná verze souboru!")},
        {"comment count cut", fixture::volumeHeader(0, 0) + QByteArray(2, 0),
         QStringLiteral("Chyba při čtení velikosti řetězce ze souboru!")},
        {"comment cut", fixture::volumeHeader(0, 0) + fixture::u32(10) + "abc",
         QStringLiteral("Chyba při čtení řetězce ze souboru!")},
        {"huge comment count", fixture::volumeHeader(0, 0) + fixture::u32(0xFFFFFFFFu),
         QStringLiteral("Chyba při čtení velikosti řetězce ze souboru!")},
    };
    for (const Case &c : cases) {
        MemoryStream in(c.bytes);
        TVolumeHeader header;
        EXPECT_EQ(messageOf([&] { readVolumeHeader(in, header); }), c.message) << c.what;
    }
}

TEST(CarArchiveFormat, EntryHeaderRoundTrip)
{
    // The time and sizes are made of differing bytes, so a wrong byte order or field width shows
    // in the comparison. beginsWithBlockRest is left at its default and must come back as 0 while
    // the two other flags are 255.
    TEntryHeader header;
    header.attributes = faArchive | faReadOnly;
    header.lastWriteTime = 0x01D7'1234'5678'9ABCull;
    header.sourceSize = 0x12345;
    header.dataByteCount = 77;
    header.continuesPrevious = 255;
    header.goesOnInNextVolume = 255;
    MemoryStream out;
    // 23 bytes of fixed fields, 4 of the path's length and 11 of the path, 38 together.
    EXPECT_EQ(writeEntryHeader(out, header, QStringLiteral("home\\x\\a.db")), 23 + 4 + 11);
    EXPECT_EQ(out.bytes(), fixture::entryHeader(0x21, 0x01D7'1234'5678'9ABCull, 0x12345, 77, 255, 0, 255) +
                               fixture::text("home\\x\\a.db"));

    MemoryStream in(out.bytes());
    TEntryHeader back;
    QString path;
    EXPECT_EQ(readEntryHeader(in, back, path), 38);
    EXPECT_EQ(path, QStringLiteral("home\\x\\a.db"));
    EXPECT_EQ(back.lastWriteTime, header.lastWriteTime);
    EXPECT_EQ(back.beginsWithBlockRest, 0);
    EXPECT_EQ(back.goesOnInNextVolume, 255);

    // One byte less than the fixed part, so the read fails before it comes to the path.
    MemoryStream cut(out.bytes().left(22));
    EXPECT_EQ(messageOf([&] { readEntryHeader(cut, back, path); }),
              QStringLiteral("Chyba při čtení hlavičky komprimovaného souboru z archívu!"));
}

TEST(CarArchiveFormat, FileTimes)
{
    // 2021-03-04 05:06:07.123 UTC as the system's clock and as FILETIME.
    const QDateTime moment(QDate(2021, 3, 4), QTime(5, 6, 7, 123), Qt::UTC);
    // FILETIME counts steps of 100 ns from the year 1601, which is 11,644,473,600 seconds before
    // the Unix epoch. The 123 ms are 1,230,000 such steps.
    const quint64 expected = (quint64(moment.toSecsSinceEpoch()) + 11644473600ull) * 10000000ull + 1230000ull;
    EXPECT_EQ(fileTimeFromDateTime(moment), expected);
    EXPECT_EQ(dateTimeFromFileTime(expected), moment);
    // 123,456,789 ns are 1,234,567 whole steps, which is 4567 more than the 1,230,000 in expected.
    // The last 89 ns do not fit and are cut off, so the way back gives 123,456,700.
    EXPECT_EQ(fileTimeFromUnix(moment.toSecsSinceEpoch(), 123456789), expected + 4567);
    qint64 seconds = 0, nanoseconds = 0;
    unixFromFileTime(expected + 4567, seconds, nanoseconds);
    EXPECT_EQ(seconds, moment.toSecsSinceEpoch());
    EXPECT_EQ(nanoseconds, 123456700);
}

// What is stored is relative and uses backslashes: the leading slash, the drive, or the server
// with its share is taken off. A leading "." stays in the stored path; checkedPathNames drops it
// when the path is read.
TEST(CarArchiveFormat, StoredPaths)
{
    struct Case {
        const char *found, *stored;
    } cases[] = {
        {"/home/firm/data.db", "home\\firm\\data.db"},
        {"data/sub/x.txt", "data\\sub\\x.txt"},
        {"C:\\Data\\data.mdb", "Data\\data.mdb"},
        {"//server/share/Data/a.db", "Data\\a.db"},
        {"./x", ".\\x"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(storedPathOf(QString::fromUtf8(c.found)), QString::fromUtf8(c.stored)) << c.found;
}

TEST(CarArchiveFormat, StoredPathsThatCouldLeaveTheTargetAreRefused)
{
    EXPECT_EQ(checkedPathNames(QStringLiteral("home\\firm/data.db")),
              (QStringList{QStringLiteral("home"), QStringLiteral("firm"), QStringLiteral("data.db")}));
    // Names that are "." or empty, as between two backslashes, are skipped.
    EXPECT_EQ(checkedPathNames(QStringLiteral(".\\a\\\\b")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    // Two dots are refused only as a whole name; inside a longer name they are ordinary
    // characters.
    EXPECT_EQ(checkedPathNames(QStringLiteral("a..b\\..c")), (QStringList{QStringLiteral("a..b"), QStringLiteral("..c")}));
    // One leading backslash (a path stored without its drive) is dropped.
    EXPECT_EQ(checkedPathNames(QStringLiteral("\\Data\\data.db")), (QStringList{QStringLiteral("Data"), QStringLiteral("data.db")}));
    // Refused are any step to a parent, even "a\.." which would end inside the target, a leading
    // slash, two leading separators, and a drive letter, also behind the one backslash that is
    // dropped. So are paths that leave no name at all, such as "\" or ".", and a name made of a
    // line feed.
    for (const char *path : {"..\\evil", "a\\..\\..\\evil", "a/../b", "\\\\server\\share", "\\/etc", "\\..\\x",
                             "/etc/passwd", "C:\\x", "\\C:\\x", "c:x", "", "\\", ".", "a\\\n", ".\\..", "..",
                             "a\\.."}) {
        const QString message = messageOf([&] { checkedPathNames(QString::fromUtf8(path)); });
        EXPECT_TRUE(message.contains(QStringLiteral("mimo cílový adresář"))) << path << ": " << message.toStdString();
    }
}

TEST(CarArchiveFormat, BlocksInflateOnlyWhole)
{
    const QByteArray data = "the same bytes, the same bytes, the same bytes";
    const QByteArray stream = deflateBlock(data.constData(), data.size());
    char out[kSourcePieceSize];
    EXPECT_EQ(inflateBlock(stream.constData(), stream.size(), out, sizeof out), data.size());
    EXPECT_EQ(QByteArray(out, data.size()), data);
    // A hand-made stored stream reads the same way.
    const QByteArray stored = fixture::storedZlib(data);
    EXPECT_EQ(inflateBlock(stored.constData(), stored.size(), out, sizeof out), data.size());

    // A zlib stream ends with a four-byte checksum, so the missing byte belongs to the checksum
    // and not to the data. The block is still refused, because its content can't be verified.
    EXPECT_THROW(inflateBlock(stream.constData(), stream.size() - 1, out, sizeof out), EZLibError);
    // A byte behind the end of the stream is an error too: the block's length has to match its
    // stream exactly.
    const QByteArray trailing = stream + "x";
    EXPECT_THROW(inflateBlock(trailing.constData(), trailing.size(), out, sizeof out), EZLibError);
    // The data has 46 bytes and the room given is 10, so the call must throw and not return a
    // part.
    EXPECT_THROW(inflateBlock(stream.constData(), stream.size(), out, 10), EZLibError);
    // No input at all is an error, not a block of zero bytes.
    EXPECT_THROW(inflateBlock("", 0, out, sizeof out), EZLibError);
}

// One deflate state reused block after block gives the very streams of
// zlib's whole-buffer deflate at the default level, whatever came before.
TEST(CarArchiveFormat, AReusedDeflaterWritesWhatWholeBufferDeflateWrites)
{
    const QByteArray text = QByteArray("2024-03-01;08:00;Novák Jan;příchod;terminál 3\r\n").repeated(4000);
    // Lengths and contents differ sharply from one piece to the next, from a single byte through
    // noise to zeros, so that a window, hash table or setting left over from the piece before
    // would change the output. The last one joins 70,000 bytes of noise and 61,071 of text, so
    // both kinds meet in one block.
    const QByteArray pieces[] = {
        QByteArray("x"),
        text.left(kSourcePieceSize),
        fixture::noise(kSourcePieceSize, 11),
        QByteArray(kSourcePieceSize, '\0'),
        text.mid(777, 5000),
        fixture::noise(70000, 12) + text.left(61071),
    };
    TBlockDeflater deflater;
    // deflate is not told how much room the buffer has, so it must hold the largest result of any
    // piece.
    std::vector<char> out(static_cast<size_t>(maxDeflatedSize()));
    // The second round repeats the pieces on a state that has already been through all of them,
    // and its first piece follows the longest mixed one instead of a fresh start.
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray &piece : pieces) {
            SCOPED_TRACE(piece.size());
            // compress2 takes the room available in length and puts the size of the stream there,
            // hence the truncation after it.
            uLongf length = compressBound(uLong(piece.size()));
            QByteArray expected(int(length), Qt::Uninitialized);
            ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(expected.data()), &length,
                                reinterpret_cast<const Bytef *>(piece.constData()), uLong(piece.size()),
                                Z_DEFAULT_COMPRESSION),
                      Z_OK);
            expected.truncate(int(length));
            const int size = deflater.deflate(piece.constData(), piece.size(), out.data());
            EXPECT_TRUE(QByteArray(out.data(), size) == expected);
            EXPECT_TRUE(deflateBlock(piece.constData(), piece.size()) == expected);
        }
    }
}
