// Packing: volumes of at most VolumeSize bytes, an entry started in a new
// volume when its header and first length word would not fit, blocks split
// at the volume's end (only the first k >= 1 bytes stay; a volume with 4 bytes
// or less left takes none) and continued by an entry of the same path in the
// next volume.
//
// Volumes are written under temporary names and put in place only when the
// archive is whole (or, where a volume handler may ask for another medium,
// before it does so): a cancel, a failure or a full disk leaves the older
// archive of the same name as it was.

#include "CarOperations.h"
#include "Compress.h"

#include <QFileInfo>
#include <QtEndian>

#include <limits>
#include <memory>

namespace {

using namespace car;

class TCarPacker {
public:
    TCarPacker(TCompressionManager &manager, qint64 total, const TCarOperationGuard &guard)
        : m_manager(manager), m_total(total), m_guard(guard), m_volume(guard), m_source(guard)
    {
    }

    void run(const std::vector<TFoundFile> &found)
    {
        createVolume(0);
        m_position = writeVolumeHeader(m_volume, 0, false, m_manager.Comment);
        m_buffer = std::make_unique<char[]>(kSourcePieceSize);
        for (const TFoundFile &file : found)
            packEntry(file);
        m_finished.push_back(m_volume.finish());
        // A Storno seen after the last write still stops it.
        m_guard.check();
        putFinishedInPlace();
    }

private:
    void putFinishedInPlace()
    {
        for (TCarPendingFile &volume : m_finished)
            volume.commit();
        m_finished.clear();
    }

    void createVolume(quint32 index)
    {
        m_index = index;
        const QString name = volumeFileName(m_manager.ArchiveFileName, index);
        bool proceed = true;
        if (m_manager.OnBeforeVolume) {
            // The handler may ask for another medium: what lies on this one is finished.
            putFinishedInPlace();
            m_manager.OnBeforeVolume(m_manager, name, proceed);
        }
        if (!proceed)
            throw EAbort(QString());
        const QFileInfo existing(name);
        if (!m_manager.OverwriteWithoutAsking && (existing.exists() || existing.isSymLink()) &&
            !m_manager.ask(QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(name),
                           false))
            throw ECompressionManagerError(QStringLiteral("Komprimace přerušena!"));
        // Backups hold the whole database: for this user's eyes only.
        m_volume.createReplacing(name, 0600);
        if (m_manager.OnVolumeOpened)
            m_manager.OnVolumeOpened(m_manager, name, m_total);
    }

    void nextVolume()
    {
        const QByteArray header = volumeHeaderBytes(m_index, true);
        m_volume.seek(0);
        m_volume.write(header.constData(), header.size());
        m_finished.push_back(m_volume.finish());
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

    void packEntry(const TFoundFile &file)
    {
        m_path = file.path;
        m_storedPath = storedPathOf(file.path);
        if (m_manager.MultiVolume &&
            m_position + kEntryHeaderSize + 4 + m_storedPath.toUtf8().size() + 4 >= qint64(m_manager.VolumeSize))
            nextVolume();
        checkVolumeTakes(1);
        m_header = TEntryHeader();
        m_header.attributes = file.info.attributes;

        if (file.info.attributes & faDirectory) {
            if (m_manager.OnFileStart)
                m_manager.OnFileStart(m_manager, file.path, 0);
            writeHeaderHere();
            return;
        }

        m_source.openForReading(file.path);
        const TCarFileInfo info = m_source.info();
        if (info.size > qint64(std::numeric_limits<quint32>::max()))
            throw ECompressionManagerError(
                QStringLiteral("Soubor: \"%1\" je příliš velký, archív pojme jen soubory menší než 4 GB!")
                    .arg(file.path));
        m_header.attributes = info.attributes;
        m_header.lastWriteTime = info.lastWriteTime;
        m_header.sourceSize = quint32(info.size);
        if (m_manager.OnFileStart)
            m_manager.OnFileStart(m_manager, file.path, info.size);
        writeHeaderHere();

        qint64 fileDone = 0;
        for (;;) {
            const qint64 count = m_source.read(m_buffer.get(), kSourcePieceSize);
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
            const QByteArray block = deflateBlock(m_buffer.get(), int(count));
            if (m_manager.MultiVolume && m_position + 4 + block.size() > qint64(m_manager.VolumeSize))
                splitBlock(block);
            else
                writeBlockPart(block.size(), block.constData(), block.size());
        }
        // The header holds the size the file had when it was opened, which
        // unpacking checks: a file that changed meanwhile could not be restored.
        if (fileDone != info.size)
            throw ECompressionManagerError(
                QStringLiteral("Soubor: \"%1\" se během komprimace změnil, archív by jej neobnovil!\r"
                               "Komprimace přerušena!")
                    .arg(file.path));
        rewriteHeader(m_headerPosition);
        m_source.close();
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

    void splitBlock(const QByteArray &block)
    {
        const qint64 left = room();
        qint64 k = 0;
        if (left > 4) {
            k = std::min<qint64>(left - 4, block.size());
            writeBlockPart(quint32(block.size()), block.constData(), k);
        }
        m_header.goesOnInNextVolume = kFlagSet;
        rewriteHeader(m_headerPosition);
        nextVolume();
        checkVolumeTakes(block.size() - k);
        m_header.dataByteCount = 0;
        m_header.continuesPrevious = kFlagSet;
        m_header.beginsWithBlockRest = k > 0 ? kFlagSet : 0;
        m_header.goesOnInNextVolume = 0;
        writeHeaderHere();
        writeBlockPart(quint32(block.size() - k), block.constData() + k, block.size() - k);
    }

    TCompressionManager &m_manager;
    const qint64 m_total;
    const TCarOperationGuard &m_guard;
    TCarFile m_volume;
    std::vector<TCarPendingFile> m_finished; // whole volumes not yet in place
    TCarFile m_source;
    std::unique_ptr<char[]> m_buffer;
    quint32 m_index = 0;
    qint64 m_position = 0; // bytes written to the current volume
    qint64 m_done = 0;     // source bytes read in this operation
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
