// Unpacking: volume after volume while each says a further one follows,
// entry after entry up to the volume's end. Every count read from the archive
// is bounded by the layout or by the bytes the volume still holds, and every
// stored path is checked before anything is written for it.
//
// Below Directory no link is followed: each folder of a stored path is
// reached by name without following links, and a link in the place of a
// target file counts as an existing file and is replaced by the file itself.
// A target is written under a temporary name and put in place only when it
// is whole and has its declared size; anything more than the declared size
// stops the unpacking at once. The files are not synced one by one: their
// writing to the disk starts as each is finished, and the file systems
// written to are synced once at the end (TCarFileSystems), before the
// unpacking ends: what it reports done is on the disk.

#include "CarOperations.h"
#include "Compress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <memory>
#include <utility>

namespace {

using namespace car;

const QString kAborted = QStringLiteral("\rDekomprimace přerušena!");

class TCarUnpacker {
public:
    TCarUnpacker(TCompressionManager &manager, const TCarOperationGuard &guard)
        : m_manager(manager), m_guard(guard), m_volume(guard), m_target(guard)
    {
        m_target.syncIn(m_written);
        const QString directory = m_manager.Directory.isEmpty() ? QStringLiteral("./") : m_manager.Directory;
        m_prefix = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    }

    void run()
    {
        m_root = TCarFolder::open(m_prefix);
        m_block = std::make_unique<char[]>(kMaxBlockSize);
        m_plain = std::make_unique<char[]>(kSourcePieceSize);
        openVolume(m_manager.ArchiveFileName);
        if (m_header.index == 0) {
            m_manager.Comment = m_header.comment;
            if (m_manager.OnComment)
                m_manager.OnComment(m_manager, m_header.comment);
        }
        for (;;) {
            while (m_position < m_size)
                unpackEntry();
            if (!m_header.continued)
                break;
            openNextVolume();
            // The last entry ended whole: the next volume begins with an entry of its own.
            m_freshVolume = true;
        }
        m_volume.close();
        // A Storno seen after the last read still stops it.
        m_guard.check();
        m_written.sync();
    }

private:
    void openVolume(const QString &name)
    {
        bool proceed = true;
        if (m_manager.OnBeforeVolume)
            m_manager.OnBeforeVolume(m_manager, name, proceed);
        if (!proceed)
            throw EAbort(QString());
        m_volume.openForReading(name);
        m_volumeName = name;
        m_size = m_volume.size();
        if (m_manager.OnVolumeOpened)
            m_manager.OnVolumeOpened(m_manager, name, m_size);
        m_position = readVolumeHeader(m_volume, m_header);
    }

    void openNextVolume()
    {
        const quint32 previous = m_header.index;
        const QString next = volumeFileName(m_manager.ArchiveFileName, previous + 1);
        const QString prefix = QStringLiteral("Chyba návaznosti svazku: \"%1\".\r").arg(next);
        if (!m_header.continued)
            throw ECompressionManagerError(prefix +
                                           QStringLiteral("Hlavička nemá nataven příznak pokračování dalším svazkem!"));
        m_volume.close();
        openVolume(next);
        if (m_header.index != previous + 1)
            throw ECompressionManagerError(prefix +
                                           QStringLiteral("Aktuální index nenavazuje na index předchozího svazku!"));
    }

    QString fileError(const QString &text) const { return text.arg(shownPath(), m_volumeName); }
    // The file's path as this system writes paths (the archive keeps the other form).
    QString shownPath() const { return QString(m_storedPath).replace(QLatin1Char('\\'), QLatin1Char('/')); }
    // The same for a read that came short: a volume that ended before the
    // entry did says so.
    QString shortReadError(const QString &text) const
    {
        QString message = fileError(text);
        if (m_position >= m_size)
            message += endedEarly();
        return message;
    }
    QString endedEarly() const
    {
        return QStringLiteral("\rSvazek: \"%1\" končí předčasně, archív je neúplný.").arg(m_volumeName);
    }

    void progress()
    {
        if (m_manager.OnProgress)
            m_manager.OnProgress(m_manager, m_position, m_dataRead);
    }

    // Passes over bytes of the current entry that are not unpacked.
    void skipData(qint64 count)
    {
        if (count <= 0)
            return;
        if (m_position + count > m_size)
            throw ECompressionManagerError(
                fileError(QStringLiteral("Chyba při čtení souboru: \"%1\" ze svazku: \"%2\" !")) + endedEarly());
        m_volume.skip(count);
        m_position += count;
        m_dataRead += count;
    }

    quint32 readLength(const QString &error)
    {
        char raw[4];
        const qint64 got = m_volume.read(raw, 4);
        m_position += got;
        m_dataRead += got;
        const quint32 length = qFromLittleEndian<quint32>(raw);
        if (got != 4)
            throw ECompressionManagerError(shortReadError(error));
        if (length > quint32(kMaxBlockSize))
            throw ECompressionManagerError(fileError(error));
        return length;
    }

    QString targetOf(const QStringList &names) const
    {
        return m_prefix + (m_manager.RestorePaths ? names.join(QLatin1Char('/')) : names.last());
    }

    void readEntryHeaderHere()
    {
        m_position += readEntryHeader(m_volume, m_entry, m_storedPath);
        m_dataRead = 0;
        if (m_manager.OnFileStart)
            m_manager.OnFileStart(m_manager, m_storedPath, m_entry.dataByteCount);
    }

    // The continuation of the current file at the start of the next volume;
    // withRest: it must begin with the rest of a split block. A continuation
    // repeats the file's header: anything else at the start of the next
    // volume is a volume of another archive of the same name (an older
    // backup left on a medium that a newer one had not reached).
    void readContinuationHeader(bool withRest)
    {
        const QString targetPath = m_targetPath;
        const QString file = shownPath();
        const TEntryHeader continued = m_entry;
        openNextVolume();
        readEntryHeaderHere();
        if (!m_entry.continuesPrevious || (withRest && !m_entry.beginsWithBlockRest) ||
            targetOf(checkedPathNames(m_storedPath)) != targetPath || m_entry.attributes != continued.attributes ||
            m_entry.lastWriteTime != continued.lastWriteTime || m_entry.sourceSize != continued.sourceSize)
            throw ECompressionManagerError(
                QStringLiteral("Ve svazku: \"%1\" nepokračuje soubor: \"%2\" z předchozího svazku, svazek patří k "
                               "jiné záloze.")
                    .arg(m_volumeName, file) +
                kAborted);
    }

    // The folder of the target with the stored names; RestorePaths off puts
    // every file right into Directory. Folders are made when allowed.
    TCarFolder folderOf(const QStringList &names, int depth)
    {
        const QString refusal =
            QStringLiteral("Cílová cesta: \"%1\" není adresářem (je na jejím místě odkaz nebo soubor)!\r"
                           "Dekomprimace přerušena!");
        TCarFolder folder = m_root.duplicate();
        // The file systems of the folders that may get a new name are
        // synced at the end (a folder below may be another one's mount point).
        for (int i = 0; i < depth; ++i) {
            m_written.addFolder(folder);
            folder = folder.child(names[i], true, refusal);
        }
        m_written.addFolder(folder);
        return folder;
    }

    void createTarget(const QStringList &names)
    {
        const TCarFolder folder = folderOf(names, m_manager.RestorePaths ? int(names.size()) - 1 : 0);
        const QString name = names.last();
        if (!m_manager.OverwriteWithoutAsking && folder.holds(name) &&
            !m_manager.ask(
                QStringLiteral("Soubor: \"%1\" již existuje.\r\nMá být tento soubor přepsán?").arg(m_targetPath),
                false))
            throw ECompressionManagerError(QStringLiteral("Dekomprimace přerušena!"));
        m_target.createReplacing(folder, name, 0666);
    }

    void unpackEntry()
    {
        readEntryHeaderHere();
        if (std::exchange(m_freshVolume, false) && m_entry.continuesPrevious)
            throw ECompressionManagerError(
                QStringLiteral("Svazek: \"%1\" začíná zbytkem souboru: \"%2\", který předchozí svazek neobsahuje, "
                               "svazek patří k jiné záloze.")
                    .arg(m_volumeName, shownPath()) +
                kAborted);
        const QStringList names = checkedPathNames(m_storedPath);
        m_targetPath = targetOf(names);

        if (m_entry.isDirectory()) {
            if (m_manager.RestorePaths)
                folderOf(names, int(names.size()));
            skipData(m_entry.dataByteCount); // a folder has no data; a hostile one is passed over
            return;
        }

        bool remainder = false;
        if (m_entry.continuesPrevious) {
            const QString question =
                QStringLiteral("Komprimovaný soubor :\"%1\",\r\nve svazku: \"%2\"\r\nje jen zbytek archivovaného "
                               "souboru z předchozího svazku!\r\nMá být tento zbytek souboru dearchivován?")
                    .arg(shownPath(), m_volumeName);
            if (!m_manager.ask(question, true)) {
                skipData(m_entry.dataByteCount);
                return;
            }
            remainder = true;
            if (m_entry.beginsWithBlockRest) {
                // The rest of a block cannot be inflated without its first part.
                const quint32 rest = readLength(QStringLiteral(
                    "Chyba při čtení velikosti komprimovaného bufferu souboru: \"%1\" ze svazku: \"%2\" !"));
                skipData(rest);
                progress();
            }
        }

        // No block can belong to an empty file: such data is passed over whole.
        if (m_entry.sourceSize == 0 && m_dataRead < qint64(m_entry.dataByteCount)) {
            skipData(qint64(m_entry.dataByteCount) - m_dataRead);
            return;
        }

        createTarget(names);
        qint64 written = 0;
        if (m_entry.sourceSize != 0)
            written = unpackBlocks();
        if (!remainder && m_dataRead > qint64(m_entry.dataByteCount))
            throw ECompressionManagerError(
                fileError(QStringLiteral("Chyba při čtení souboru: \"%1\" ze svazku: \"%2\" !")));
        // A remainder lacks its beginning: its size cannot match.
        if (!remainder && written != qint64(m_entry.sourceSize))
            throw ECompressionManagerError(
                sizeError() + QStringLiteral("\rArchív je neúplný: soubor v něm má jen %1 z %2 bajtů, jeho vytváření "
                                             "nebylo dokončeno.")
                                  .arg(written)
                                  .arg(m_entry.sourceSize));
        m_target.setLastWriteTime(m_entry.lastWriteTime);
        if (m_entry.attributes & faReadOnly)
            m_target.makeReadOnly();
        m_target.commit();
    }

    QString sizeError() const
    {
        return QStringLiteral("Chyba při dekomprimaci souboru: \"%1\".\r\nVelikost souboru neodpovídá původní "
                              "velikosti souboru před komprimací!")
            .arg(m_targetPath);
    }

    // A block inflated, named by its file and volume when it is broken.
    int inflateHere(quint32 length)
    {
        try {
            return inflateBlock(m_block.get(), int(length), m_plain.get(), kSourcePieceSize);
        } catch (const EZLibError &e) {
            throw EZLibError(
                fileError(QStringLiteral("Chyba při dekomprimaci souboru: \"%1\" ze svazku: \"%2\" !\r")) +
                e.message());
        }
    }

    qint64 unpackBlocks()
    {
        qint64 written = 0;
        for (;;) {
            if (m_dataRead >= qint64(m_entry.dataByteCount)) {
                if (m_dataRead == qint64(m_entry.dataByteCount) && m_entry.goesOnInNextVolume) {
                    readContinuationHeader(false);
                    continue;
                }
                break;
            }
            const quint32 length = readLength(
                QStringLiteral("Chyba při čtení velikosti komprimovaného bufferu souboru: \"%1\" ze svazku: \"%2\" !"));
            const qint64 got = m_volume.read(m_block.get(), length);
            m_position += got;
            m_dataRead += got;
            progress();
            if (got < length) {
                if (!m_entry.goesOnInNextVolume)
                    throw ECompressionManagerError(shortReadError(
                        QStringLiteral("Chyba při čtení komprimovaného bufferu souboru: \"%1\" ze svazku: \"%2\" !")));
                readBlockRest(length, got);
            }
            const int plain = inflateHere(length);
            // Never more than the file had: a hostile entry stops here.
            if (written + plain > qint64(m_entry.sourceSize))
                throw ECompressionManagerError(sizeError() +
                                               QStringLiteral("\rData v archívu přesahují původní velikost souboru."));
            m_target.write(m_plain.get(), plain);
            written += plain;
        }
        return written;
    }

    // The rest of a block split at the end of the previous volume.
    void readBlockRest(quint32 length, qint64 got)
    {
        readContinuationHeader(true);
        const qint64 rest = qint64(length) - got;
        char raw[4];
        const qint64 wordGot = m_volume.read(raw, 4);
        m_position += wordGot;
        m_dataRead += wordGot;
        if (wordGot != 4 || qFromLittleEndian<quint32>(raw) != quint32(rest))
            throw ECompressionManagerError(shortReadError(QStringLiteral(
                "Chyba při čtení velikosti zbytku komprimovaného bufferu souboru: \"%1\" ze svazku: \"%2\" !")));
        const qint64 restGot = m_volume.read(m_block.get() + got, rest);
        m_position += restGot;
        m_dataRead += restGot;
        if (restGot != rest)
            throw ECompressionManagerError(shortReadError(
                QStringLiteral("Chyba při čtení zbytku komprimovaného bufferu souboru: \"%1\" ze svazku: \"%2\" !")));
        progress();
    }

    TCompressionManager &m_manager;
    const TCarOperationGuard &m_guard;
    TCarFolder m_root;
    TCarFileSystems m_written; // before m_target, which hands its files to it
    TCarFile m_volume;
    TCarFile m_target;
    std::unique_ptr<char[]> m_block;
    std::unique_ptr<char[]> m_plain;
    QString m_prefix;
    QString m_volumeName;
    TVolumeHeader m_header;
    qint64 m_size = 0;
    qint64 m_position = 0; // bytes read from the current volume
    TEntryHeader m_entry;
    QString m_storedPath;
    QString m_targetPath;
    qint64 m_dataRead = 0; // data bytes of the current entry read in this volume
    bool m_freshVolume = false; // reached after an entry that ended whole, no entry read yet
};

} // namespace

void unpackArchive(TCompressionManager &manager, const TCarOperationGuard &guard)
{
    TCarUnpacker(manager, guard).run();
}
