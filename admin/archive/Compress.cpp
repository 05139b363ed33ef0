#include "Compress.h"

#include "CarOperations.h"
#include "CarVolumeSet.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString folderOf(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = QFileInfo(info.absolutePath()).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absolutePath()) : canonical;
}

} // namespace

// Sets the state for one operation and back to idle when it ends.
class TCompressionManager::TStateScope {
public:
    TStateScope(TCompressionManager &manager, TOperationState state) : m_manager(manager)
    {
        m_manager.m_state.store(state);
    }
    ~TStateScope() { m_manager.m_state.store(TOperationState::Idle); }

private:
    TCompressionManager &m_manager;
};

TCompressionManager::TCompressionManager() = default;

bool TCompressionManager::ask(const QString &text, bool yesIsDefault)
{
    return OnQuestion ? OnQuestion(text, yesIsDefault) : yesIsDefault;
}

void TCompressionManager::collectFiles()
{
    m_found.clear();
    // The archive's volumes, old ones of the same name included, are never
    // packed into it: they are written over while packing.
    const QString archive = car::volumeFileName(ArchiveFileName, 0);
    const QString archiveFolder = folderOf(archive);
    TFileMaskCollector collector([&](const QString &path) {
        return car::isVolumeOf(QFileInfo(archive).fileName(), QFileInfo(path).fileName()) &&
               folderOf(path) == archiveFolder;
    });
    for (const QString &mask : TFileMaskCollector::splitMasks(FileMasks))
        collector.collect(mask, IncludeSubdirectories, m_found);
}

void TCompressionManager::compress()
{
    TStateScope scope(*this, TOperationState::Packing);
    if (ArchiveFileName.isEmpty())
        throw ECompressionManagerError(QStringLiteral("Není zadáno jméno cílového archívu!"));
    m_cancel.store(false);
    // What killed packings of this archive left behind goes first, and a
    // switch of volumes that one of them began is finished.
    const QFileInfo archive(car::volumeFileName(ArchiveFileName, 0));
    removeStaleCarTemporaries(archive.path(), archive.completeBaseName());
    removeStaleVolumeSets(archive.path(), carVolumeSetTag(archive.filePath()));
    finishInterruptedVolumeSwitches(archive.path());
    collectFiles();
    qint64 total = 0;
    for (const TFoundFile &file : m_found)
        total += file.info.size;
    if (m_found.empty())
        throw ECompressionManagerError(QStringLiteral("Nenalezen žádný soubor ke komprimaci!"));
    const TCarOperationGuard guard{&m_cancel, QStringLiteral("Komprimace přerušena!")};
    packArchive(*this, m_found, total, guard);
}

void TCompressionManager::decompress()
{
    TStateScope scope(*this, TOperationState::Unpacking);
    if (ArchiveFileName.isEmpty())
        throw ECompressionManagerError(QStringLiteral("Není zadáno jméno zdrojového archívu!"));
    if (!Directory.isEmpty() && !QFileInfo(Directory).isDir())
        throw ECompressionManagerError(QStringLiteral("Cílový adresář: \"%1\" neexistuje!").arg(Directory));
    m_cancel.store(false);
    // A packing killed while it put its volumes in place left them beside
    // the archive: they become the archive before a volume is read.
    finishInterruptedVolumeSwitches(QFileInfo(ArchiveFileName).path());
    const TCarOperationGuard guard{&m_cancel, QStringLiteral("Dekomprimace přerušena!")};
    unpackArchive(*this, guard);
}
