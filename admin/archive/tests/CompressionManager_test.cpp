// The compression manager: archives read from hand-built volumes, archives
// written and read back field by field, volume splits at every boundary,
// hostile archives, questions, events and cancelling.

#include "CarFixtures.h"
#include "Compress.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <zlib.h>

#include <functional>

using namespace fixture;
using car::storedPathOf;

namespace {

// Seconds since 1970 are moved to a count from 1601 by adding 11,644,473,600, then turned into
// ticks of 100 ns: 13,261,373,600 seconds give 132613736001234567. The last seven digits are a
// fraction of 0.1234567 s, so a time rounded to seconds or milliseconds on its way through an
// archive would fail the comparisons.
const quint64 kTime = (1616900000ull + 11644473600ull) * 10000000ull + 1234567ull; // 2021-03-28, 100 ns digits

// Gives each test a temporary folder with three places: sources under src, volumes under arch, and
// the unpacked files under target. The helpers set the names and folders of a manager and leave
// its other settings to the test, so one manager can pack and then unpack.
class CompressionManagerTest : public testing::Test {
protected:
    QString path(const QString &name) const { return dir.path() + QLatin1Char('/') + name; }
    QString archive() const { return path(QStringLiteral("arch/archiv.CAR")); }
    QString target() const { return path(QStringLiteral("target")); }

    // The target has to exist beforehand, because unpacking into a missing folder is refused. The
    // src folder needs no such step: writeFile makes the folders of the path it is given.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(path(QStringLiteral("arch")));
        QDir().mkpath(target());
    }

    // A source file with a known last-write time.
    QString source(const QString &name, const QByteArray &bytes, quint64 fileTime = kTime)
    {
        const QString p = path(QStringLiteral("src/") + name);
        writeFile(p, bytes);
        // Set after the write, since writing gives the file the current time.
        setFileTime(p, fileTime);
        return p;
    }
    // The reverse of fileTimeOf. For kTime the division gives 13,261,373,600 s, less the offset
    // 1,616,900,000 s since 1970, and the remainder of 1,234,567 ticks becomes 123,456,700 ns.
    static void setFileTime(const QString &p, quint64 fileTime)
    {
        struct timespec t[2];
        t[0].tv_sec = time_t(fileTime / 10000000ull - 11644473600ull);
        t[0].tv_nsec = long(fileTime % 10000000ull) * 100;
        // The first element is the access time, the second the last-write time that fileTimeOf
        // reads back.
        t[1] = t[0];
        utimensat(AT_FDCWD, QFile::encodeName(p).constData(), t, 0);
    }
    static quint64 fileTimeOf(const QString &p)
    {
        struct stat st;
        stat(QFile::encodeName(p).constData(), &st);
        // Nanoseconds below a full tick are dropped, so a time set by setFileTime comes back
        // exactly, provided the file system keeps steps of 100 ns.
        return (quint64(st.st_mtim.tv_sec) + 11644473600ull) * 10000000ull + quint64(st.st_mtim.tv_nsec) / 100;
    }

    void pack(TCompressionManager &m, const QString &masks)
    {
        m.ArchiveFileName = archive();
        m.FileMasks = masks;
        m.compress();
    }
    // With no name given it reads the archive that pack() wrote. It sets Directory on every call,
    // so a test that needs another target calls decompress() itself.
    void unpack(TCompressionManager &m, const QString &from = QString())
    {
        m.ArchiveFileName = from.isEmpty() ? archive() : from;
        m.Directory = target();
        m.decompress();
    }
    // Returns the message of the error that ended the unpacking, or a marker, so that success and
    // failure can be checked by the same comparison.
    QString unpackError(TCompressionManager &m, const QString &from = QString())
    {
        try {
            unpack(m, from);
        } catch (const TGException &e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }
    // Every file and folder under the temporary folder, relative to it.
    QStringList everything() const
    {
        QStringList all;
        // Hidden entries are listed too, so a stray file whose name starts with a dot is seen as
        // well.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            all << QDir(dir.path()).relativeFilePath(it.next());
        // The iterator promises no order; sorting makes the list the same in every run.
        all.sort();
        return all;
    }
    // The count must not be higher than the number of volumes on the disk: readFile gives an empty
    // array for a missing one, while parseVolume reads the 33 header bytes without asking for the
    // size.
    std::vector<ParsedVolume> volumes(int count) const
    {
        std::vector<ParsedVolume> result;
        for (int i = 0; i < count; ++i)
            result.push_back(parseVolume(readFile(car::volumeFileName(archive(), quint32(i)))));
        return result;
    }

    QTemporaryDir dir;
};

// Inflates the blocks of entries' data, blocks split between them joined again.
QByteArray inflateEntries(const std::vector<QByteArray> &datas)
{
    QByteArray all;
    for (const QByteArray &d : datas)
        all += d;
    // The rest of a split block comes with a length word of its own: the
    // caller passes the parts without it.
    QByteArray plain;
    // Walks from one length word to the next: four bytes of length, then that many bytes of zlib
    // stream.
    int at = 0;
    while (at < all.size()) {
        const quint32 length = qFromLittleEndian<quint32>(all.constData() + at);
        at += 4;
        // No block holds more than 131,071 source bytes, so this buffer is enough; a longer block
        // would make uncompress report an error and fail the check below.
        QByteArray out(131071, 0);
        uLongf produced = uLongf(out.size());
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef *>(out.data()), &produced,
                             reinterpret_cast<const Bytef *>(all.constData() + at), length),
                  Z_OK);
        // uncompress has replaced the buffer size in produced by the number of bytes it wrote, and
        // the unused end of the buffer is cut off here.
        plain += out.left(int(produced));
        at += int(length);
    }
    return plain;
}

} // namespace

TEST_F(CompressionManagerTest, UnpacksAHandBuiltArchive)
{
    // The parts have 25 and 13 bytes. A stored stream adds 11 bytes and the length word 4, so the
    // blocks take 40 + 28 = 68 bytes for a file of 38.
    const QByteArray part1 = "first block of the file, ";
    const QByteArray part2 = "second block.";
    const QByteArray blocks = block(storedZlib(part1)) + block(storedZlib(part2));
    // Three kinds of entry in one volume: a folder without data, a file of two blocks and an empty
    // file. The last one is found only if the reader has consumed exactly the 68 data bytes before
    // it.
    const QByteArray volume = volumeHeader(0, 0) + text("data.db") +
                              entryHeader(car::faDirectory, 0, 0, 0) + text("home\\firm") +
                              entryHeader(car::faArchive, kTime, quint32(part1.size() + part2.size()),
                                          quint32(blocks.size())) +
                              text("home\\firm\\data.db") + blocks +
                              entryHeader(car::faArchive, kTime + 10000000, 0, 0) + text("home\\firm\\empty.txt");
    writeFile(archive(), volume);

    TCompressionManager m;
    // All handlers write into one list, so their order is checked together with their arguments.
    QStringList events;
    m.OnComment = [&](TCompressionManager &, const QString &c) { events << QStringLiteral("comment ") + c; };
    m.OnFileStart = [&](TCompressionManager &, const QString &f, qint64 size) {
        events << QStringLiteral("file %1 %2").arg(f).arg(size);
    };
    m.OnVolumeOpened = [&](TCompressionManager &, const QString &v, qint64 size) {
        events << QStringLiteral("volume %1 %2").arg(QFileInfo(v).fileName()).arg(size);
    };
    unpack(m);
    EXPECT_EQ(m.Comment, QStringLiteral("data.db"));
    // The volume is reported before its comment, and the comment before the first entry. The size
    // given for a file while unpacking is its packed size in the volume, here 68 and not 38; a
    // folder entry is reported too, with 0.
    EXPECT_EQ(events, (QStringList{QStringLiteral("volume archiv.CAR %1").arg(volume.size()),
                                   QStringLiteral("comment data.db"), QStringLiteral("file home\\firm 0"),
                                   QStringLiteral("file home\\firm\\data.db %1").arg(blocks.size()),
                                   QStringLiteral("file home\\firm\\empty.txt 0")}));
    // The backslashes of the stored path have become folders below the target.
    const QString restored = target() + QStringLiteral("/home/firm/data.db");
    EXPECT_EQ(readFile(restored), part1 + part2);
    EXPECT_EQ(fileTimeOf(restored), kTime);
    const QString empty = target() + QStringLiteral("/home/firm/empty.txt");
    EXPECT_TRUE(QFileInfo(empty).isFile());
    EXPECT_EQ(QFileInfo(empty).size(), 0);
    // This entry was stored one second later (10,000,000 ticks), so a time taken over from the
    // file before it would show.
    EXPECT_EQ(fileTimeOf(empty), kTime + 10000000);

    // Without the paths, every file lands in the folder itself; folder entries make nothing.
    TCompressionManager flat;
    flat.RestorePaths = false;
    flat.OverwriteWithoutAsking = true;
    // The target is emptied first; otherwise the home folder of the first unpacking would still be
    // there and the last check would say nothing about this one.
    QDir(target()).removeRecursively();
    QDir().mkpath(target());
    unpack(flat);
    EXPECT_EQ(readFile(target() + QStringLiteral("/data.db")), part1 + part2);
    EXPECT_FALSE(QFileInfo::exists(target() + QStringLiteral("/home")));
}

TEST_F(CompressionManagerTest, PacksFieldByField)
{
    const QByteArray content = QByteArray("Kvorix ").repeated(40000); // 280000 bytes: three blocks
    const QString file = source(QStringLiteral("data.db"), content);
    // One tick later than the other file, the smallest difference that the format can hold.
    source(QStringLiteral("empty.txt"), QByteArray(), kTime + 1);
    TCompressionManager m;
    m.Comment = QStringLiteral("data.db");
    m.IncludeSubdirectories = false;
    pack(m, file + QStringLiteral(";") + path(QStringLiteral("src/empty.txt")));

    const ParsedVolume v = volumes(1)[0];
    // The header takes 1 + 24 + 1 + 2 + 4 + 1 = 33 bytes: the length of the magic text, the text,
    // a zero byte, the version, the index and the flag for a following volume. Here the index and
    // the flag are both 0.
    EXPECT_EQ(readFile(archive()).left(33), volumeHeader(0, 0));
    EXPECT_EQ(v.comment, QByteArray("data.db"));
    ASSERT_EQ(v.entries.size(), 2u);
    const ParsedEntry &e = v.entries[0];
    // Paths are stored in UTF-8 with backslashes and without a leading one, as the next two lines
    // check.
    EXPECT_EQ(e.path, storedPathOf(file).toUtf8());
    EXPECT_FALSE(e.path.startsWith('\\'));
    EXPECT_TRUE(e.path.endsWith("\\src\\data.db"));
    EXPECT_EQ(e.attributes, car::faArchive);
    EXPECT_EQ(e.fileTime, kTime);
    EXPECT_EQ(e.sourceSize, quint32(content.size()));
    // The three flags matter only for a file divided between volumes; the OR is 0 only if each of
    // them is 0.
    EXPECT_EQ(e.f20 | e.f21 | e.f22, 0);
    EXPECT_EQ(inflateEntries({e.data}), content);
    // Three blocks of at most 131071 source bytes each.
    int blocks = 0;
    // Jumps from length word to length word without inflating. 280,000 bytes make two full blocks
    // of 131,071 and one of 17,858.
    for (int at = 0; at < e.data.size(); ++blocks)
        at += 4 + int(qFromLittleEndian<quint32>(e.data.constData() + at));
    EXPECT_EQ(blocks, 3);
    // An empty file: size 0, no block.
    EXPECT_EQ(v.entries[1].sourceSize, 0u);
    // Not even a length word is written for an empty file, so the next entry would follow its path
    // directly.
    EXPECT_EQ(v.entries[1].dataCount, 0u);
    EXPECT_EQ(v.entries[1].fileTime, kTime + 1);
}

TEST_F(CompressionManagerTest, MasksSelectFilesAndFolders)
{
    source(QStringLiteral("a.db"), "a");
    source(QStringLiteral("b.txt"), "b");
    source(QStringLiteral("Sub/c.db"), "c");
    source(QStringLiteral("Sub/Deep/d.db"), "d");
    // Ends with a slash, so cutting off its length from a found path leaves the part relative to
    // the source folder.
    const QString src = path(QStringLiteral("src/"));
    // Packs with a new manager and gives back what the masks selected, folders marked by a slash
    // at the end. Each call writes the same archive again, hence the overwriting without a
    // question.
    auto names = [&](const QString &masks, bool subfolders) {
        TCompressionManager m;
        m.IncludeSubdirectories = subfolders;
        m.OverwriteWithoutAsking = true;
        pack(m, masks);
        QStringList found;
        for (const TFoundFile &f : m.foundFiles())
            found << f.path.mid(src.size()) + (f.info.attributes & car::faDirectory ? QStringLiteral("/") : QString());
        // The order is by character code, capitals before small letters: Sub/ comes before a.db,
        // and Sub/Deep/d.db before Sub/c.db. The expected lists below are written in that order.
        found.sort();
        return found;
    };
    EXPECT_EQ(names(src + QStringLiteral("*.db"), false), QStringList{QStringLiteral("a.db")});
    // With subfolders the folders on the way are entries too, although their names do not match
    // the mask; b.txt stays out.
    EXPECT_EQ(names(src + QStringLiteral("*.db"), true),
              (QStringList{"Sub/", "Sub/Deep/", "Sub/Deep/d.db", "Sub/c.db", "a.db"}));
    // A file selected by two masks is stored twice.
    EXPECT_EQ(names(src + QStringLiteral("a.db,, ;") + src + QStringLiteral("*.db"), false),
              (QStringList{"a.db", "a.db"}));
    // A mask naming a folder: the folder, its files, and with subfolders its subfolders.
    EXPECT_EQ(names(src + QStringLiteral("Sub"), false), (QStringList{"Sub/", "Sub/c.db"}));
    EXPECT_EQ(names(src + QStringLiteral("Sub"), true), (QStringList{"Sub/", "Sub/Deep/", "Sub/Deep/d.db", "Sub/c.db"}));
    // A path that ends with a slash means the files in that folder; unlike a mask that names the
    // folder, it adds no entry for the folder itself.
    EXPECT_EQ(names(src, false), (QStringList{"a.db", "b.txt"}));
}

TEST_F(CompressionManagerTest, TheArchiveIsNeverPackedIntoItself)
{
    source(QStringLiteral("a.db"), "a");
    // Old volumes of the same name lie among the sources.
    writeFile(path(QStringLiteral("src/archiv.CAR")), "old volume 0");
    // A later volume of the same archive has to be left out too, not just the file named in
    // ArchiveFileName.
    writeFile(path(QStringLiteral("src/archiv.CA1")), "old volume 1");
    // Shares the base name but not a volume's extension, so it has to be packed like other files.
    writeFile(path(QStringLiteral("src/archiv.txt")), "not a volume");
    TCompressionManager m;
    // Set by hand because pack() would put the archive into the arch folder, away from the
    // sources.
    m.ArchiveFileName = path(QStringLiteral("src/archiv.CAR"));
    m.FileMasks = path(QStringLiteral("src/*.*"));
    m.OverwriteWithoutAsking = true;
    m.compress();
    QStringList found;
    for (const TFoundFile &f : m.foundFiles())
        found << QFileInfo(f.path).fileName();
    found.sort();
    EXPECT_EQ(found, (QStringList{"a.db", "archiv.txt"}));
}

// Volume boundaries. The block lengths come from zlib for the same bytes, so
// the volume size can be set to put the end exactly where each case needs it.
class VolumeSplitTest : public CompressionManagerTest {
protected:
    // A file of two pieces: a full one of 131071 bytes and a short one.
    QByteArray content = noise(131071) + noise(1000, 9);
    // Taken from deflateBlock in SetUp and not fixed as numbers, so the cases hold whatever
    // lengths zlib gives for these bytes.
    quint32 L1 = 0, L2 = 0; // compressed lengths of the two blocks
    qint64 firstData = 0;   // position of the first block in volume 0
    QString file;

    // The base class has to go first: it checks the temporary folder and makes the ones for the
    // archive and the target.
    void SetUp() override
    {
        CompressionManagerTest::SetUp();
        file = source(QStringLiteral("f.bin"), content);
        L1 = quint32(car::deflateBlock(content.constData(), 131071).size());
        L2 = quint32(car::deflateBlock(content.constData() + 131071, 1000).size());
        // 33 bytes of volume header, 4 for the length of the comment, 0 for the empty comment, 23
        // for the entry header (4 + 8 + 4 + 4 + 3), 4 for the length of the path, then the path.
        // The path depends on the temporary folder, so the sum is worked out anew for each test.
        firstData = 33 + 4 + 0 + 23 + 4 + storedPathOf(file).toUtf8().size();
    }
    // Overwriting without a question is not switched on here, so the arch folder must hold no
    // volumes from an earlier call.
    void packWithVolumeSize(qint64 size)
    {
        TCompressionManager m;
        m.MultiVolume = true;
        m.VolumeSize = quint32(size);
        pack(m, file);
    }
    // Reads the volumes back through the manager, which shows that the pieces of a divided block
    // join into the same bytes, beyond the field checks of the tests.
    void expectUnpacksWhole()
    {
        TCompressionManager m;
        unpack(m);
        EXPECT_EQ(readFile(target() + QLatin1Char('/') + storedPathOf(file).replace('\\', '/')), content);
    }
};

TEST_F(VolumeSplitTest, BlockSplitInsideTheVolume)
{
    // Room for the first block's length word and 100 of its bytes.
    packWithVolumeSize(firstData + 4 + L1 + 4 + 100);
    // The first volume is too small for both blocks and the short rest fits in the second, so two
    // volumes are expected.
    const auto v = volumes(2);
    EXPECT_EQ(v[0].continued, 255);
    EXPECT_EQ(v[1].continued, 0);
    EXPECT_EQ(v[1].index, 1u);
    ASSERT_EQ(v[0].entries.size(), 1u);
    ASSERT_EQ(v[1].entries.size(), 1u);
    const ParsedEntry &a = v[0].entries[0], &b = v[1].entries[0];
    // The data count covers length words as well as streams: the whole first block with its word,
    // then the second word and 100 bytes.
    EXPECT_EQ(a.dataCount, 4 + L1 + 4 + 100);
    EXPECT_EQ(a.f22, 255);
    // The second half of the file has the first two flags set, as it continues a file and begins
    // in the middle of a block; its last flag is 0 because the file ends here.
    EXPECT_EQ(b.f20, 255);
    EXPECT_EQ(b.f21, 255);
    EXPECT_EQ(b.f22, 0);
    EXPECT_EQ(b.path, a.path);
    // The repeated entry gives the size of the whole file, not of the part that this volume holds.
    EXPECT_EQ(b.sourceSize, quint32(content.size()));
    // The old volume holds the whole length, the new one the rest's.
    EXPECT_EQ(qFromLittleEndian<quint32>(a.data.constData() + 4 + L1), L2);
    EXPECT_EQ(qFromLittleEndian<quint32>(b.data.constData()), L2 - 100);
    EXPECT_EQ(b.dataCount, 4 + L2 - 100);
    // Volume 0 is filled to its last byte.
    EXPECT_EQ(readFile(archive()).size(), firstData + 4 + L1 + 4 + 100);
    expectUnpacksWhole();
}

TEST_F(VolumeSplitTest, BoundaryCases)
{
    // expectedK is the number of bytes of the second stream that stay in volume 0. Four bytes
    // would hold just the length word and nothing after it, so the block moves whole and the
    // volume ends four bytes short; five bytes keep the word and one byte.
    struct Case {
        const char *what;
        qint64 room; // bytes left in volume 0 after the first block
        qint64 expectedK;
    } cases[] = {
        {"4 bytes left: the block moves whole", 4, 0},
        {"no byte left after an exact fit: the block moves whole", 0, 0},
        {"5 bytes left: one byte stays", 5, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        QDir().mkpath(target());
        // Volumes of the case before would raise the overwrite question, and a leftover third one
        // would spoil the check that there is none.
        for (const QString &name : QDir(path(QStringLiteral("arch"))).entryList(QDir::Files))
            QFile::remove(path(QStringLiteral("arch/")) + name);
        packWithVolumeSize(firstData + 4 + L1 + c.room);
        const auto v = volumes(2);
        const ParsedEntry &a = v[0].entries[0], &b = v[1].entries[0];
        // With 5 bytes of room the count is 4 + L1 + 5; when the block moves whole it is 4 + L1,
        // without a length word for the second block.
        EXPECT_EQ(a.dataCount, 4 + L1 + (c.expectedK ? 4 + c.expectedK : 0));
        EXPECT_EQ(a.f22, 255);
        EXPECT_EQ(b.f20, 255);
        // The file continues in every case, but its data begin with the rest of a block only if
        // some of that block stayed behind. A block moved whole has its full length L2 in the new
        // volume.
        EXPECT_EQ(b.f21, c.expectedK ? 255 : 0);
        EXPECT_EQ(qFromLittleEndian<quint32>(b.data.constData()), L2 - c.expectedK);
        EXPECT_FALSE(QFile::exists(car::volumeFileName(archive(), 2)));
        expectUnpacksWhole();
    }
}

TEST_F(VolumeSplitTest, AnEntryThatWouldNotFitStartsTheNextVolume)
{
    source(QStringLiteral("second.txt"), "second file");
    // Volume 0 ends 30 bytes after the file: not enough for the next header.
    TCompressionManager m;
    m.MultiVolume = true;
    m.OverwriteWithoutAsking = true;
    // The entry header and the length of the path take 23 + 4 = 27 of the 30 bytes, which leaves 3
    // for a path that is much longer.
    m.VolumeSize = quint32(firstData + 4 + L1 + 4 + L2 + 30);
    pack(m, file + QStringLiteral("|") + path(QStringLiteral("src/second.txt")));
    const auto v = volumes(2);
    ASSERT_EQ(v[0].entries.size(), 1u);
    // The file itself ended in volume 0, so its flag is 0, while the flag in the volume header,
    // checked at the end, is 255: that one says that another volume follows, not that a file is
    // divided.
    EXPECT_EQ(v[0].entries[0].f22, 0);
    ASSERT_EQ(v[1].entries.size(), 1u);
    EXPECT_EQ(v[1].entries[0].f20, 0);
    EXPECT_TRUE(v[1].entries[0].path.endsWith("second.txt"));
    EXPECT_EQ(v[0].continued, 255);
}

TEST_F(VolumeSplitTest, AVolumeTooSmallForOneEntryIsAnError)
{
    TCompressionManager m;
    m.MultiVolume = true;
    // The volume header and the empty comment take 37 bytes and the entry header the other 23, so
    // not even the length of the path has room.
    m.VolumeSize = 60;
    m.ArchiveFileName = archive();
    m.FileMasks = file;
    try {
        m.compress();
        FAIL() << "packed into 60-byte volumes";
    } catch (const ECompressionManagerError &e) {
        // Only the start is compared; the failure output shows the full text.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Velikost svazku (60 B) nestačí"))) << e.what();
    }
}

TEST_F(CompressionManagerTest, SplitBlockFromHandBuiltVolumes)
{
    // 36 bytes make a stream of 47. The first 10 stay in volume 0 behind a word that says 47; the
    // other 37 go to volume 1 behind a word of their own that says 37. The reader has to drop this
    // second word when it joins the parts.
    const QByteArray data = "0123456789abcdefghijklmnopqrstuvwxyz";
    const QByteArray stream = storedZlib(data);
    const int k = 10;
    const QByteArray first = u32(quint32(stream.size())) + stream.left(k);
    const QByteArray rest = u32(quint32(stream.size() - k)) + stream.mid(k);
    writeFile(archive(), volumeHeader(0, 255) + text("") +
                             entryHeader(car::faArchive, kTime, quint32(data.size()), quint32(first.size()), 0, 0, 255) +
                             text("f.txt") + first);
    writeFile(car::volumeFileName(archive(), 1),
              volumeHeader(1, 0) +
                  entryHeader(car::faArchive, kTime, quint32(data.size()), quint32(rest.size()), 255, 255, 0) +
                  text("f.txt") + rest);
    TCompressionManager m;
    unpack(m);
    EXPECT_EQ(readFile(target() + QStringLiteral("/f.txt")), data);

    // Started at volume 1, the file is only a remainder: the question comes,
    // Yes unpacks what can be inflated, and the size check lets it be.
    QStringList questions;
    TCompressionManager later;
    // f.txt is already in the target from the unpacking above; without this the overwrite question
    // would come on top of the one that is counted here.
    later.OverwriteWithoutAsking = true;
    later.OnQuestion = [&](const QString &q, bool yesIsDefault) {
        questions << q;
        EXPECT_TRUE(yesIsDefault);
        return true;
    };
    EXPECT_EQ(unpackError(later, car::volumeFileName(archive(), 1)), QStringLiteral("<no error>"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("Komprimovaný soubor :\"f.txt\",\r\nve svazku: \"")));
    EXPECT_TRUE(QFileInfo(target() + QStringLiteral("/f.txt")).isFile());
    // The remainder begins in the middle of a stream, without its zlib header, so nothing can be
    // inflated and the file stays empty. The declared 36 bytes are not held against it.
    EXPECT_EQ(QFileInfo(target() + QStringLiteral("/f.txt")).size(), 0);
}

TEST_F(CompressionManagerTest, BrokenVolumeSequences)
{
    // An entry whose flags are all 0, so it does not claim to continue the file x of volume 0.
    const QByteArray entry = entryHeader(car::faArchive, kTime, 1, 0) + text("x");
    // The place marker is filled in the loop with the path of volume 1, the one that does not fit.
    const QString otherBackup = QStringLiteral("Ve svazku: \"%1\" nepokračuje soubor: \"x\" z předchozího svazku, "
                                               "svazek patří k jiné záloze.\rDekomprimace přerušena!");
    struct Case {
        const char *what;
        QByteArray volume0, volume1;
        QString message;
    } cases[] = {
        {"next volume with a wrong index", volumeHeader(0, 255) + text(""), volumeHeader(2, 0),
         QStringLiteral("Chyba návaznosti svazku: \"%1\".\rAktuální index nenavazuje na index předchozího svazku!")},
        // A volume that does not go on with the file of the volume before it
        // belongs to another archive of the same name.
        {"continuation without its flag", volumeHeader(0, 255) + text("") +
                                              entryHeader(car::faArchive, kTime, 5, 0, 0, 0, 255) + text("x"),
         volumeHeader(1, 0) + entry, otherBackup},
        {"continuation of another file", volumeHeader(0, 255) + text("") +
                                             entryHeader(car::faArchive, kTime, 5, 0, 0, 0, 255) + text("x"),
         volumeHeader(1, 0) + entryHeader(car::faArchive, kTime, 5, 0, 255, 0, 0) + text("y"), otherBackup},
        {"continuation of a file of the same name written at another time",
         volumeHeader(0, 255) + text("") + entryHeader(car::faArchive, kTime, 5, 0, 0, 0, 255) + text("x"),
         volumeHeader(1, 0) + entryHeader(car::faArchive, kTime + 10000000, 5, 0, 255, 0, 0) + text("x"), otherBackup},
        {"continuation of a file of the same name and another size",
         volumeHeader(0, 255) + text("") + entryHeader(car::faArchive, kTime, 5, 0, 0, 0, 255) + text("x"),
         volumeHeader(1, 0) + entryHeader(car::faArchive, kTime, 6, 0, 255, 0, 0) + text("x"), otherBackup},
        {"a remainder after a file that ended whole",
         volumeHeader(0, 255) + text("") + entryHeader(car::faArchive, kTime, 0, 0) + text("empty"),
         volumeHeader(1, 0) + entryHeader(car::faArchive, kTime, 5, 0, 255, 0, 0) + text("y"),
         QStringLiteral("Svazek: \"%1\" začíná zbytkem souboru: \"y\", který předchozí svazek neobsahuje, svazek patří "
                        "k jiné záloze.\rDekomprimace přerušena!")},
    };
    for (const Case &c : cases) {
        // Both volumes are written anew for each case, so nothing of the case before is left in
        // them.
        writeFile(archive(), c.volume0);
        writeFile(car::volumeFileName(archive(), 1), c.volume1);
        TCompressionManager m;
        m.OverwriteWithoutAsking = true;
        EXPECT_EQ(unpackError(m), c.message.arg(car::volumeFileName(archive(), 1))) << c.what;
    }
}

// A FIFO or a folder where a volume should be is refused at once: a FIFO
// would wait for a writer for ever.
TEST_F(CompressionManagerTest, OnlyARegularFileIsReadAsAVolume)
{
    // Says that another volume follows although its one file, an empty one, is complete; this
    // makes the reader go on to volume 1, whatever lies there.
    const QByteArray goesOn = volumeHeader(0, 255) + text("") + entryHeader(car::faArchive, kTime, 0, 0) + text("e");
    const QString next = car::volumeFileName(archive(), 1);
    struct Case {
        const char *what;
        QString volume;
        // Puts the odd object in its place, after the loop has removed that of the case before.
        std::function<void()> make;
    } cases[] = {
        {"a FIFO as the next volume", next,
         [&] {
             writeFile(archive(), goesOn);
             ASSERT_EQ(mkfifo(QFile::encodeName(next).constData(), 0600), 0);
         }},
        {"a FIFO as the first volume", archive(),
         [&] { ASSERT_EQ(mkfifo(QFile::encodeName(archive()).constData(), 0600), 0); }},
        {"a folder as the next volume", next,
         [&] {
             writeFile(archive(), goesOn);
             QDir().mkpath(next);
         }},
    };
    for (const Case &c : cases) {
        // The next volume may be a FIFO or a folder from the case before. remove() deals with the
        // one and rmdir() with the other; the call that does not apply fails without harm, so the
        // results are not looked at.
        QFile::remove(archive());
        QFile::remove(next);
        QDir().rmdir(next);
        c.make();
        TCompressionManager m;
        m.OverwriteWithoutAsking = true;
        EXPECT_EQ(unpackError(m),
                  QStringLiteral("Chyba při otevření souboru: \"%1\" !\rNa jeho místě je adresář, roura nebo zařízení, "
                                 "ne obyčejný soubor.")
                      .arg(c.volume))
            << c.what;
    }
}

TEST_F(CompressionManagerTest, HostileArchivesWriteNothingOutsideTheTarget)
{
    const QByteArray data = "payload";
    // 7 bytes make a stream of 18 and a block of 22.
    const QByteArray good = block(storedZlib(data));
    // Builds an entry whose data count agrees with its blocks, so a case that uses it is odd only
    // in the path, the block contents or the size it was given. Cases with a wrong count write the
    // entry header themselves.
    auto file = [&](const QByteArray &storedPath, const QByteArray &blocks, quint32 size) {
        return entryHeader(car::faArchive, kTime, size, quint32(blocks.size())) + text(storedPath) + blocks;
    };
    const QString bufferError = QStringLiteral("Chyba při čtení velikosti komprimovaného bufferu souboru: \"f\" ze svazku: \"%1\" !");
    // Example of a count that does not agree: with 6 data bytes the length word takes 4 and leaves
    // 2, while the word asks for 18. Where one bad field could lead to several errors, the start
    // of the message shows which check caught it.
    struct Case {
        const char *what;
        QByteArray entries;
        QString messageStart; // empty: no error
    } cases[] = {
        {"parent folder", file("..\\evil", good, 7), QStringLiteral("Cesta souboru: \"../evil\" v archívu vede mimo")},
        {"parent inside", file("a\\..\\..\\evil", good, 7), QStringLiteral("Cesta souboru: \"a/../../evil\"")},
        {"one leading backslash is dropped", file("\\tmp\\evil", good, 7), QString()},
        {"two leading backslashes", file("\\\\srv\\evil", good, 7), QStringLiteral("Cesta souboru: \"//srv/evil\"")},
        {"leading slash", file("/tmp/evil", good, 7), QStringLiteral("Cesta souboru: \"/tmp/evil\"")},
        {"folder entry", entryHeader(car::faDirectory, 0, 0, 0) + text("..\\..\\d"), QStringLiteral("Cesta souboru")},
        {"huge path count", entryHeader(car::faArchive, kTime, 1, 0) + u32(0xFFFFFFF0u),
         QStringLiteral("Chyba při čtení velikosti řetězce ze souboru!")},
        {"negative block length", file("f", u32(0xFFFFFFFFu) + "xxxx", 7), bufferError},
        {"oversized block length", file("f", u32(144179) + "xxxx", 7), bufferError},
        {"block longer than the entry", entryHeader(car::faArchive, kTime, 7, 6) + text("f") + good,
         QStringLiteral("Chyba při čtení souboru: \"f\"")},
        {"data count past the volume", entryHeader(car::faArchive, kTime, 0, 1000000) + text("f") + good,
         QStringLiteral("Chyba při čtení souboru: \"f\"")},
        {"wrong size", file("f", good, 8), QStringLiteral("Chyba při dekomprimaci souboru:")},
        {"not zlib", file("f", block("garbage!"), 7),
         QStringLiteral("Chyba při dekomprimaci souboru: \"f\" ze svazku: \"%1\" !\rChyba při dekomprimaci dat (zlib)")},
        {"more data than declared stops at the first block past it", file("f", good + good + good, 1),
         QStringLiteral("Chyba při dekomprimaci souboru:")},
        {"size 0 with data is skipped whole", file("zero", good, 0) + file("after", good, 7), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(target()).removeRecursively();
        // The target is one level deeper than usual, so a path that climbs out of it would still
        // end in the temporary folder, where everything() can see it.
        QDir().mkpath(target() + QStringLiteral("/inner"));
        writeFile(archive(), volumeHeader(0, 0) + text("") + c.entries);
        TCompressionManager m;
        // Set by hand because unpack() would choose the outer target folder.
        m.Directory = target() + QStringLiteral("/inner");
        m.ArchiveFileName = archive();
        QString message = QStringLiteral("<no error>");
        try {
            m.decompress();
        } catch (const TGException &e) {
            message = e.message();
        }
        // Messages are compared by their start. arg() is called only where there is a place
        // marker, since Qt warns about a string without one.
        if (c.messageStart.isEmpty())
            EXPECT_EQ(message, QStringLiteral("<no error>"));
        else
            EXPECT_TRUE(message.startsWith(c.messageStart.contains(QLatin1String("%1")) ? c.messageStart.arg(archive())
                                                                                      : c.messageStart))
                << message.toStdString();
        // Nothing but the archive and the target folders (and a file inside).
        for (const QString &entry : everything())
            EXPECT_TRUE(entry.startsWith(QLatin1String("arch")) || entry.startsWith(QLatin1String("target/inner")) ||
                        entry == QLatin1String("target"))
                << entry.toStdString();
    }
    // Depends on the last case of the table, whose files are still there. An entry of size 0 that
    // has data makes no file, and its data have to be skipped by their count, or the entry after
    // it would be read from the wrong place.
    EXPECT_FALSE(QFile::exists(target() + QStringLiteral("/inner/zero")));
    EXPECT_EQ(readFile(target() + QStringLiteral("/inner/after")), data);
}

// Links that already lie in the target folder are never followed: a link in
// the place of a folder is refused, one in the place of a file is replaced
// by the file (after the question), a dangling one too.
TEST_F(CompressionManagerTest, LinksInTheTargetAreNeverFollowed)
{
    const QByteArray data = "payload";
    // An archive of one file with the 7 bytes, stored under the given path; the cases differ in
    // this path and in the link that waits for it.
    const auto archiveOf = [&](const QByteArray &storedPath) {
        const QByteArray blocks = block(storedZlib(data));
        return volumeHeader(0, 0) + text("") + entryHeader(car::faArchive, kTime, 7, quint32(blocks.size())) +
               text(storedPath) + blocks;
    };
    // A neighbour of the target, not a folder in it, so a write that went through a link would
    // show up here.
    const QString outside = path(QStringLiteral("outside"));
    const QString inner = target() + QStringLiteral("/inner");
    struct Case {
        const char *what;
        QByteArray storedPath;
        QString link, linkTarget; // made in the target before unpacking
        bool answer;              // the overwrite question's answer
        QString messageStart;     // empty: unpacked
        QString file;             // where the data must be then
    } cases[] = {
        {"a link as a folder", "d\\evil", QStringLiteral("d"), outside, true,
         QStringLiteral("Cílová cesta: \"%1/d\" není adresářem"), {}},
        {"a link as a deeper folder", "a\\d\\evil", QStringLiteral("a/d"), outside, true,
         QStringLiteral("Cílová cesta: \"%1/a/d\" není adresářem"), {}},
        {"a link to a file outside is replaced", "victim", QStringLiteral("victim"), outside + QStringLiteral("/victim"),
         true, {}, QStringLiteral("victim")},
        {"a dangling link asks first", "new", QStringLiteral("new"), outside + QStringLiteral("/new"), false,
         QStringLiteral("Dekomprimace přerušena!"), {}},
        {"a dangling link is replaced after Yes", "new", QStringLiteral("new"), outside + QStringLiteral("/new"), true,
         {}, QStringLiteral("new")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides are built anew for each case, as a case may replace its link or leave a file.
        QDir(target()).removeRecursively();
        QDir(outside).removeRecursively();
        QDir().mkpath(outside);
        writeFile(outside + QStringLiteral("/victim"), "keep me");
        // Makes the folder that the link will lie in: inner itself for d, but inner/a for a/d.
        QDir().mkpath(QFileInfo(inner + QLatin1Char('/') + c.link).path());
        // The first argument is what the link points to, the second the link itself. For the cases
        // named new the first does not exist, which makes the link dangling.
        ASSERT_TRUE(QFile::link(c.linkTarget, inner + QLatin1Char('/') + c.link));
        writeFile(archive(), archiveOf(c.storedPath));
        QStringList asked;
        TCompressionManager m;
        m.Directory = inner;
        m.OnQuestion = [&](const QString &q, bool) {
            asked << q;
            return c.answer;
        };
        m.ArchiveFileName = archive();
        QString message = QStringLiteral("<no error>");
        try {
            m.decompress();
        } catch (const TGException &e) {
            message = e.message();
        }
        if (c.messageStart.isEmpty()) {
            EXPECT_EQ(message, QStringLiteral("<no error>"));
            const QFileInfo unpacked(inner + QLatin1Char('/') + c.file);
            // Needed beside the check of the data: readFile follows links, so the right bytes
            // alone would not show that the link was replaced by a file.
            EXPECT_FALSE(unpacked.isSymLink());
            EXPECT_EQ(readFile(unpacked.filePath()), data);
        } else {
            const QString start = c.messageStart.contains(QLatin1String("%1")) ? c.messageStart.arg(inner) : c.messageStart;
            EXPECT_TRUE(message.startsWith(start)) << message.toStdString();
        }
        // QFileInfo::exists() follows a link and says no for a dangling one, so the question comes
        // only if the link itself is looked at.
        if (c.link == QLatin1String("new")) {
            EXPECT_EQ(asked.size(), 1) << "a dangling link counts as an existing file";
        }
        // Outside the target nothing was written or changed.
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("victim")});
        // The list of names above would not notice a changed content, so the bytes are compared
        // too.
        EXPECT_EQ(readFile(outside + QStringLiteral("/victim")), QByteArray("keep me"));
    }
}

TEST_F(CompressionManagerTest, QuestionsAndRefusals)
{
    const QString file = source(QStringLiteral("a.txt"), "alpha");
    {
        // Makes the archive that the later steps of this test find in place, and that the refused
        // unpacking reads.
        TCompressionManager m;
        m.IncludeSubdirectories = false;
        pack(m, file);
    }
    // The volume exists: packing asks (default No), and No stops it.
    QStringList asked;
    TCompressionManager m;
    m.IncludeSubdirectories = false;
    // Serves the packing and the unpacking below; in both the question has to offer No as the
    // default, because Yes would destroy a file.
    m.OnQuestion = [&](const QString &q, bool yesIsDefault) {
        asked << q;
        EXPECT_FALSE(yesIsDefault);
        return false;
    };
    try {
        pack(m, file);
        FAIL();
    } catch (const ECompressionManagerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Komprimace přerušena!"));
    }
    // Comparing the whole list also shows that the question came once.
    EXPECT_EQ(asked, QStringList{QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(archive())});

    // Unpacking over an existing file: No stops it, the file stays.
    writeFile(target() + QLatin1Char('/') + storedPathOf(file).replace('\\', '/'), "old");
    // The refused packing must have left the archive whole, since it is read again here.
    EXPECT_EQ(unpackError(m), QStringLiteral("Dekomprimace přerušena!"));
    EXPECT_EQ(readFile(target() + QLatin1Char('/') + storedPathOf(file).replace('\\', '/')), QByteArray("old"));

    // A volume handler that says no ends it silently.
    TCompressionManager refused;
    refused.OnBeforeVolume = [](TCompressionManager &, const QString &, bool &proceed) { proceed = false; };
    // A refusal by the handler is no error with a message but an EAbort, which a caller can pass
    // over in silence.
    EXPECT_THROW(unpack(refused), EAbort);

    // The archive is already there and no question handler is set, so the text expected below
    // shows too that the empty selection is what gets reported.
    TCompressionManager empty;
    empty.ArchiveFileName = archive();
    empty.FileMasks = path(QStringLiteral("src/*.none"));
    try {
        empty.compress();
        FAIL();
    } catch (const ECompressionManagerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nenalezen žádný soubor ke komprimaci!"));
    }
    TCompressionManager missing;
    missing.ArchiveFileName = archive();
    // This folder is never made; decompress() must complain and not make it.
    missing.Directory = path(QStringLiteral("nowhere"));
    try {
        missing.decompress();
        FAIL();
    } catch (const ECompressionManagerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cílový adresář: \"%1\" neexistuje!").arg(path(QStringLiteral("nowhere"))));
    }
}

TEST_F(CompressionManagerTest, CancelStopsAtTheNextReadOrWrite)
{
    // 600,000 bytes are five blocks, four full ones and one of 75,716, so there is still work left
    // when the second report cancels.
    const QString file = source(QStringLiteral("big.bin"), noise(600000));
    TCompressionManager m;
    int progressCalls = 0;
    m.OnProgress = [&](TCompressionManager &sender, qint64, qint64) {
        if (++progressCalls == 2)
            sender.cancel();
    };
    try {
        pack(m, file);
        FAIL();
    } catch (const ECompressionManagerError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Komprimace přerušena!"));
    }
    // No further report may come after the one that cancelled.
    EXPECT_EQ(progressCalls, 2);
    // The state has to be reset when an operation ends by an exception too; otherwise the manager
    // could not be told from a busy one.
    EXPECT_EQ(m.state(), TCompressionManager::TOperationState::Idle);

    // The flag is cleared at the start of the next operation.
    m.OnProgress = nullptr;
    m.OverwriteWithoutAsking = true;
    // This run goes through to the end although the same manager was cancelled before, and it
    // leaves the archive for the cancelled unpacking below.
    pack(m, file);
    int unpackCalls = 0;
    m.OnProgress = [&](TCompressionManager &sender, qint64, qint64) {
        EXPECT_EQ(sender.state(), TCompressionManager::TOperationState::Unpacking);
        if (++unpackCalls == 1)
            sender.cancel();
    };
    EXPECT_EQ(unpackError(m), QStringLiteral("Dekomprimace přerušena!"));
}

TEST_F(CompressionManagerTest, FiftyMegabytesOverDisketteVolumes)
{
    // Half noise, half text: 50 MB that fill some 25 volumes of 1,457,500 bytes.
    QByteArray content = noise(25 * 1024 * 1024, 3);
    // The row has 23 bytes. The division rounds down, so one more row is added and the surplus cut
    // off, which gives exactly 25 MB.
    content += QByteArray("row;of;attendance;data;").repeated(25 * 1024 * 1024 / 23 + 1).left(25 * 1024 * 1024);
    // The two files get times 22 ticks apart, so a mix-up between them would show.
    const QString big = source(QStringLiteral("big.db"), content, kTime + 77);
    const QString small = source(QStringLiteral("small.txt"), "small", kTime + 99);
    TCompressionManager m;
    m.MultiVolume = true;
    m.Comment = QStringLiteral("big.db");
    m.IncludeSubdirectories = false;
    QStringList volumesSeen;
    m.OnBeforeVolume = [&](TCompressionManager &, const QString &v, bool &) { volumesSeen << QFileInfo(v).fileName(); };
    pack(m, big + QStringLiteral(",") + small);
    // The noise alone, 26,214,400 bytes, needs 18 volumes of 1,457,500 bytes; 15 leaves a margin.
    ASSERT_GT(volumesSeen.size(), 15);
    EXPECT_EQ(volumesSeen[0], QStringLiteral("archiv.CAR"));
    // The extension keeps three characters: from index 10 on the number takes the place of the A
    // as well.
    EXPECT_EQ(volumesSeen[10], QStringLiteral("archiv.C10"));
    for (const QString &v : volumesSeen)
        EXPECT_LE(QFileInfo(path(QStringLiteral("arch/")) + v).size(), 1457500) << v.toStdString();

    TCompressionManager back;
    // Without the stored paths both files land directly in the target under their own names.
    back.RestorePaths = false;
    unpack(back);
    EXPECT_EQ(back.Comment, QStringLiteral("big.db"));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both arrays of 50 MB on a failure.
    EXPECT_TRUE(readFile(target() + QStringLiteral("/big.db")) == content);
    EXPECT_EQ(readFile(target() + QStringLiteral("/small.txt")), QByteArray("small"));
    EXPECT_EQ(fileTimeOf(target() + QStringLiteral("/big.db")), kTime + 77);
    EXPECT_EQ(fileTimeOf(target() + QStringLiteral("/small.txt")), kTime + 99);
}

// The header holds the size the file had when it was opened, and unpacking
// checks it: a file that grows or shrinks while it is packed would make an
// archive that cannot be unpacked, so packing stops and the older archive stays.
TEST_F(CompressionManagerTest, AFileThatChangesWhileItIsPackedStopsThePacking)
{
    const QString file = source(QStringLiteral("live.db"), noise(300000));
    {
        TCompressionManager first;
        first.IncludeSubdirectories = false;
        pack(first, file);
    }
    // Kept in memory, to be compared with the file after each stopped packing.
    const QByteArray older = readFile(archive());
    // One change makes the file longer than its header says, the other leaves 100,000 bytes, less
    // than a single full block.
    for (const qint64 change : {+1000, -200000}) {
        SCOPED_TRACE(change);
        // Brings the file back to 300,000 bytes, as the case before has changed its size.
        writeFile(file, noise(300000));
        TCompressionManager m;
        m.IncludeSubdirectories = false;
        m.OverwriteWithoutAsking = true;
        bool changed = false;
        m.OnProgress = [&](TCompressionManager &, qint64, qint64) {
            // The file is changed once, at the first report, when it is already open and its size
            // has been taken.
            if (!changed) {
                changed = true;
                QFile f(file);
                // ReadWrite keeps the content, where WriteOnly alone would cut the file to
                // nothing.
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                if (change > 0) {
                    f.seek(f.size());
                    f.write(QByteArray(int(change), 'x'));
                } else {
                    f.resize(f.size() + change);
                }
            }
        };
        try {
            pack(m, file);
            FAIL() << "packed a file that changed";
        } catch (const ECompressionManagerError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Soubor: \"%1\" se během komprimace změnil, archív by jej "
                                                  "neobnovil!\rKomprimace přerušena!")
                                       .arg(file));
        }
        // Overwriting was allowed, yet the older volume must be unchanged byte for byte: a new
        // volume may take its place only when the packing has succeeded.
        EXPECT_EQ(readFile(archive()), older);
    }
}

TEST_F(CompressionManagerTest, ReadOnlyFilesStayReadOnly)
{
    const QString file = source(QStringLiteral("ro.txt"), "read only");
    // Takes the write permission from the owner, which is what the read-only attribute is made
    // from.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup);
    TCompressionManager m;
    m.IncludeSubdirectories = false;
    pack(m, file);
    EXPECT_EQ(volumes(1)[0].entries[0].attributes, car::faArchive | car::faReadOnly);
    m.RestorePaths = false;
    unpack(m);
    const QFileInfo back(target() + QStringLiteral("/ro.txt"));
    EXPECT_EQ(readFile(back.filePath()), QByteArray("read only"));
    // The permission has to be taken away after the data are written, and this shows that it is
    // not forgotten.
    EXPECT_FALSE(back.permissions() & QFile::WriteOwner);
}

// Packing on a pool of threads writes the archive byte for byte as one
// thread does: small files and large, empty ones and folders, in one volume
// and split over volumes at every kind of boundary.
TEST_F(CompressionManagerTest, PackingOnEveryCoreWritesWhatOneThreadWrites)
{
    // Some 1.4 MB that shrink well and fill several blocks, against the noise below that does not
    // shrink. Blocks then take unequal time to compress and can be finished out of order.
    const QByteArray text = QByteArray("2024-03-01;08:00;Novák Jan;příchod;terminál 3\r\n").repeated(30000);
    source(QStringLiteral("velky.csv"), text);
    source(QStringLiteral("foto.bin"), noise(600000, 4));
    source(QStringLiteral("prazdny.txt"), QByteArray());
    // Small files in seven folders, with text and noise mixed: number 1 is 211 bytes of the text
    // from offset 37, number 3 is 292 bytes of noise. Number 0 is a single byte.
    for (int i = 0; i < 120; ++i)
        source(QStringLiteral("male/%1/r%2.txt").arg(i % 7).arg(i),
               i % 3 ? text.mid(i * 37, i * 211) : noise(i * 97 + 1, unsigned(i)));
    struct Case {
        const char *what;
        bool multiVolume;
        quint32 volumeSize;
    } cases[] = {{"one volume", false, 1457500}, {"volumes of 200,000 bytes", true, 200000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<QByteArray> single;
        // One thread has to come first, because its volumes are what the others are compared with.
        for (int threads : {1, 2, 8, 0}) {
            SCOPED_TRACE(threads);
            // Removes the volumes of the run before. They would raise the overwrite question, and
            // a surplus one would be counted by the loop that reads until a name is missing.
            QDir(path(QStringLiteral("arch"))).removeRecursively();
            QDir().mkpath(path(QStringLiteral("arch")));
            TCompressionManager m;
            m.PackingThreads = threads;
            m.MultiVolume = c.multiVolume;
            m.VolumeSize = c.volumeSize;
            m.Comment = QStringLiteral("srovnání");
            pack(m, path(QStringLiteral("src/")));
            std::vector<QByteArray> written;
            for (quint32 i = 0; QFile::exists(car::volumeFileName(archive(), i)); ++i)
                written.push_back(readFile(car::volumeFileName(archive(), i)));
            if (threads == 1) {
                single = written;
                // Makes sure that the small volume size really divides the archive and the other
                // case does not; otherwise the comparison would miss the boundaries.
                EXPECT_EQ(single.size() > 1, c.multiVolume);
            } else {
                // Has to stop the test on a difference, since the loop below uses the same index
                // for both lists.
                ASSERT_EQ(written.size(), single.size());
                for (size_t i = 0; i < written.size(); ++i)
                    EXPECT_TRUE(written[i] == single[i]) << "volume " << i;
            }
        }
        QDir(target()).removeRecursively();
        QDir().mkpath(target());
        TCompressionManager back;
        // Reads the archive of the last thread setting, 0, which is still on the disk. Equal bytes
        // alone would not show that the archive can be unpacked.
        unpack(back);
        EXPECT_TRUE(readFile(target() + QLatin1Char('/') + storedPathOf(path(QStringLiteral("src/velky.csv"))).replace('\\', '/')) == text);
    }
}
