// Packing: volumes of at most VolumeSize bytes, an entry started in a new
// volume when its header and first length word would not fit, blocks split
// at the volume's end (only the first k >= 1 bytes stay; a volume with 4 bytes
// or less left takes none) and continued by an entry of the same path in the
// next volume.
//
// The files are read in order and their pieces deflated on a pool of threads
// (TCarDeflatePool) while the blocks before them are written: the reading
// runs ahead of the writing by the pool's slots, across files, so that small
// files keep every thread busy too. The writing takes entry after entry and
// block after block in the order they were read, and decides every volume
// boundary exactly as one thread reading, deflating and writing in turn
// would: the archive is the same byte for byte. The events of the reading
// (OnFileStart, OnProgress) come as each file is read, those of the volumes
// (OnBeforeVolume, OnVolumeOpened) as the writing reaches them; all come in
// the caller's thread.
//
// Volumes are written into a side folder and switched in for the older
// archive of the same name in one step when the archive is whole
// (TCarVolumeSet): a cancel, a failure, a full disk or a kill leaves the
// older archive as it was. Only a volume handler that asks for another medium
// has the volumes on the medium it lets go put in place first
// (placeWrittenVolumes): an archive on several media cannot change in one
// step, and the unpacker tells a volume of another archive by its entries.

#include "CarDeflatePool.h"
#include "CarOperations.h"
#include "CarVolumeSet.h"
#include "Compress.h"

#include <QFileInfo>
#include <QtEndian>

#include <deque>
#include <limits>

namespace {

using namespace car;

// An entry read (or being read) and not yet written whole.
struct TReadEntry {
    QString path; // as found
    TEntryHeader header;
    qint64 blocks = 0;      // pieces handed to the pool
    bool readDone = false;  // the last piece is among them
    bool started = false;   // its header is written
    qint64 blocksWritten = 0;
};

class TCarPacker {
public:
    TCarPacker(TCompressionManager &manager, qint64 total, const TCarOperationGuard &guard)
        : m_manager(manager), m_total(total), m_guard(guard), m_volume(guard), m_source(guard),
          m_pool(manager.PackingThreads)
    {
    }

    void run(const std::vector<TFoundFile> &found)
    {
        m_manager.setVolumePlacer([this] { m_set.switchIn(); });
        struct TPlacerGone {
            TCompressionManager &manager;
            ~TPlacerGone() { manager.setVolumePlacer(nullptr); }
        } placerGone{m_manager};
        createVolume(0);
        m_position = writeVolumeHeader(m_volume, 0, false, m_manager.Comment);
        for (const TFoundFile &file : found)
            readEntry(file);
        while (!m_entries.empty())
            writeSome();
        m_set.add(m_volume.finish());
        // A Storno seen after the last write still stops it.
        m_guard.check();
        m_set.switchIn();
    }

private:
    // ---- reading

    void readEntry(const TFoundFile &file)
    {
        m_entries.emplace_back();
        TReadEntry &entry = m_entries.back();
        entry.path = file.path;
        entry.header.attributes = file.info.attributes;
        if (file.info.attributes & faDirectory) {
            if (m_manager.OnFileStart)
                m_manager.OnFileStart(m_manager, file.path, 0);
            entry.readDone = true;
            return;
        }

        m_source.openForReading(file.path);
        const TCarFileInfo info = m_source.info();
        if (info.size > qint64(std::numeric_limits<quint32>::max()))
            throw ECompressionManagerError(
                QStringLiteral("Soubor: \"%1\" je příliš velký, archív pojme jen soubory menší než 4 GB!")
                    .arg(file.path));
        entry.header.attributes = info.attributes;
        entry.header.lastWriteTime = info.lastWriteTime;
        entry.header.sourceSize = quint32(info.size);
        if (m_manager.OnFileStart)
            m_manager.OnFileStart(m_manager, file.path, info.size);

        qint64 fileDone = 0;
        for (;;) {
            while (!m_pool.canSubmit())
                writeSome();
            const qint64 count = m_source.read(m_pool.nextSource(), kSourcePieceSize);
            fileDone += count;
            m_done += count;
            if (fileDone > qint64(std::numeric_limits<quint32>::max()))
                throw ECompressionManagerError(
                    QStringLiteral("Soubor: \"%1\" je příliš velký, archív pojme jen soubory menší než 4 GB!")
                        .arg(file.path));
            if (m_manager.OnProgress)
                m_manager.OnProgress(m_manager, m_done, fileDone);
            if (count == 0)
                break;
            m_pool.submit(int(count));
            ++entry.blocks;
        }
        // The header holds the size the file had when it was opened, which
        // unpacking checks: a file that changed meanwhile could not be restored.
        if (fileDone != info.size)
            throw ECompressionManagerError(
                QStringLiteral("Soubor: \"%1\" se během komprimace změnil, archív by jej neobnovil!\r"
                               "Komprimace přerušena!")
                    .arg(file.path));
        m_source.close();
        entry.readDone = true;
    }

    // ---- writing

    // One step of the writing: the next entry's header, its next block, or
    // its end. There is always a step while a block waits in the pool.
    void writeSome()
    {
        TReadEntry &entry = m_entries.front();
        if (!entry.started) {
            entry.started = true;
            startEntry(entry);
        } else if (entry.blocksWritten < entry.blocks) {
            const TCarDeflatePool::TBlock block = m_pool.take();
            if (m_manager.MultiVolume && m_position + 4 + block.size > qint64(m_manager.VolumeSize))
                splitBlock(block.data, block.size);
            else
                writeBlockPart(quint32(block.size), block.data, block.size);
            m_pool.release();
            ++entry.blocksWritten;
        } else if (entry.readDone) {
            // A folder's header is final as written; a file's gets its data count.
            if (!(entry.header.attributes & faDirectory))
                rewriteHeader(m_headerPosition);
            m_entries.pop_front();
        } else {
            // Only the entry being read has nothing to write yet, and then
            // the pool has a free slot: the reading goes on.
            Q_ASSERT(m_pool.canSubmit());
        }
    }

    void startEntry(const TReadEntry &entry)
    {
        m_path = entry.path;
        m_storedPath = storedPathOf(entry.path);
        if (m_manager.MultiVolume &&
            m_position + kEntryHeaderSize + 4 + m_storedPath.toUtf8().size() + 4 >= qint64(m_manager.VolumeSize))
            nextVolume();
        checkVolumeTakes(1);
        m_header = entry.header;
        writeHeaderHere();
    }

    void createVolume(quint32 index)
    {
        m_index = index;
        const QString name = volumeFileName(m_manager.ArchiveFileName, index);
        bool proceed = true;
        if (m_manager.OnBeforeVolume)
            m_manager.OnBeforeVolume(m_manager, name, proceed);
        if (!proceed)
            throw EAbort(QString());
        const QFileInfo existing(name);
        if (!m_manager.OverwriteWithoutAsking && (existing.exists() || existing.isSymLink()) &&
            !m_manager.ask(QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(name),
                           false))
            throw ECompressionManagerError(QStringLiteral("Komprimace přerušena!"));
        // Backups hold the whole database: for this user's eyes only.
        m_set.create(m_volume, name, 0600);
        if (m_manager.OnVolumeOpened)
            m_manager.OnVolumeOpened(m_manager, name, m_total);
    }

    void nextVolume()
    {
        const QByteArray header = volumeHeaderBytes(m_index, true);
        m_volume.seek(0);
        m_volume.write(header.constData(), header.size());
        m_set.add(m_volume.finish());
        createVolume(m_index + 1);
        m_position = writeVolumeHeader(m_volume, m_index, false, QString());
    }

    // Room left in the volume; the volume size is read anew each time, as a
    // volume handler may set it for the medium it was given.
    qint64 room() const { return qint64(m_manager.VolumeSize) - m_position; }

    void rewriteHeader(qint64 at)
    {
        const QByteArray bytes = entryHeaderBytes(m_header);
        m_volume.seek(at);
        m_volume.write(bytes.constData(), bytes.size());
        m_volume.seekToEnd();
    }

    void writeHeaderHere()
    {
        m_headerPosition = m_position;
        m_position += writeEntryHeader(m_volume, m_header, m_storedPath);
    }

    // A volume that holds nothing else must take the header, its path, a
    // length word and the data after it (a byte, or the rest of a split
    // block, which never goes on into a third volume).
    void checkVolumeTakes(qint64 dataBytes)
    {
        const qint64 needed = kEntryHeaderSize + 4 + m_storedPath.toUtf8().size() + 4 + dataBytes;
        if (m_manager.MultiVolume && room() < needed)
            throw ECompressionManagerError(
                QStringLiteral("Velikost svazku (%1 B) nestačí pro uložení souboru: \"%2\" !")
                    .arg(m_manager.VolumeSize)
                    .arg(m_path));
    }

    // A length word and bytes of a block, counted into the entry and the volume.
    void writeBlockPart(quint32 lengthWord, const char *data, qint64 size)
    {
        char raw[4];
        qToLittleEndian(lengthWord, raw);
        m_volume.write(raw, 4);
        m_volume.write(data, size);
        m_header.dataByteCount += quint32(4 + size);
        m_position += 4 + size;
    }

    void splitBlock(const char *block, int size)
    {
        const qint64 left = room();
        qint64 k = 0;
        if (left > 4) {
            k = std::min<qint64>(left - 4, size);
            writeBlockPart(quint32(size), block, k);
        }
        m_header.goesOnInNextVolume = kFlagSet;
        rewriteHeader(m_headerPosition);
        nextVolume();
        checkVolumeTakes(size - k);
        m_header.dataByteCount = 0;
        m_header.continuesPrevious = kFlagSet;
        m_header.beginsWithBlockRest = k > 0 ? kFlagSet : 0;
        m_header.goesOnInNextVolume = 0;
        writeHeaderHere();
        writeBlockPart(quint32(size - k), block + k, size - k);
    }

    TCompressionManager &m_manager;
    const qint64 m_total;
    const TCarOperationGuard &m_guard;
    TCarVolumeSet m_set; // the volumes written, not yet in place
    TCarFile m_volume;
    TCarFile m_source;
    TCarDeflatePool m_pool;
    std::deque<TReadEntry> m_entries; // read, not yet written whole
    qint64 m_done = 0;                // source bytes read in this operation
    // The writing: the volume, and the entry it writes.
    quint32 m_index = 0;
    qint64 m_position = 0; // bytes written to the current volume
    QString m_path;
    QString m_storedPath;
    TEntryHeader m_header;
    qint64 m_headerPosition = 0;
};

} // namespace

void packArchive(TCompressionManager &manager, const std::vector<TFoundFile> &found, qint64 total,
                 const TCarOperationGuard &guard)
{
    TCarPacker(manager, total, guard).run(found);
}
