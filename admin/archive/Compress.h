#pragma once
// The compression manager: packs the files that path masks select into a
// multi-volume archive (CarArchiveFormat.h) and unpacks such an archive into a
// folder. It has no window: volume changes, the start of each file and the
// progress come out as events, and its questions (replace a file? unpack the
// rest of a file from an earlier volume?) go to OnQuestion. An operation runs
// in the calling thread from start to end (packing deflates on helper
// threads, but every event comes in the calling thread); cancel() may be called from any
// thread (a progress window's "Storno" while the work runs in a worker, see
// TCompressionJob) and stops the operation at its next read or write.
//
// Unpacking never writes outside Directory: a stored path with ".." or a root
// is refused. Packing never takes the archive's own volumes as sources. The
// new volumes replace the older archive in one step (CarVolumeSet.h), unless
// a volume handler places them medium by medium; both operations first
// finish such a step that a killed packing began beside the archive.

#include "CarArchiveFormat.h"
#include "FileMaskCollector.h"

#include <QString>
#include <atomic>
#include <functional>
#include <vector>

using TFoundFileInfo = TCarFileInfo;

class TCompressionManager {
public:
    enum class TOperationState { Idle = 0, Packing = 1, Unpacking = 2 };

    using TVolumeEvent = std::function<void(TCompressionManager &sender, const QString &volumeFileName, bool &Continue)>;
    using TVolumeOpenedEvent =
        std::function<void(TCompressionManager &sender, const QString &volumeFileName, qint64 size)>;
    using TCommentEvent = std::function<void(TCompressionManager &sender, const QString &comment)>;
    using TFileStartEvent = std::function<void(TCompressionManager &sender, const QString &fileName, qint64 size)>;
    using TProgressEvent = std::function<void(TCompressionManager &sender, qint64 total, qint64 fileDone)>;
    // A Yes/No question; answers true for Yes. Unset, the default answer holds.
    using TQuestion = std::function<bool(const QString &text, bool yesIsDefault)>;

    TCompressionManager();
    TCompressionManager(const TCompressionManager &) = delete;
    TCompressionManager &operator=(const TCompressionManager &) = delete;

    // Packs every file FileMasks selects. Raises ECompressionManagerError,
    // EAbort (an OnBeforeVolume answered Continue = false) or EZLibError.
    void compress();
    // Unpacks the archive that begins at ArchiveFileName into Directory.
    void decompress();
    // Stops the running operation at its next read or write.
    void cancel() { m_cancel.store(true); }
    // For an OnBeforeVolume handler of a packing that is about to ask for
    // another medium: the volumes written so far take the place of the older
    // ones of their names now, on the medium that holds them. Without it
    // every volume stays aside until the archive is whole and all take their
    // places in one step.
    void placeWrittenVolumes()
    {
        if (m_placeVolumes)
            m_placeVolumes();
    }
    bool cancelled() const { return m_cancel.load(); }
    TOperationState state() const { return m_state.load(); }

    // The files of the last packing, in the order they were packed.
    const std::vector<TFoundFile> &foundFiles() const { return m_found; }

    // Properties, set before an operation.
    QString ArchiveFileName = QStringLiteral("archiv.CAR");
    QString Comment; // written into volume 0; set from it when unpacking
    QString FileMasks = QStringLiteral("*.*");
    QString Directory = QStringLiteral("./");
    bool IncludeSubdirectories = true;
    bool RestorePaths = true;
    bool OverwriteWithoutAsking = false;
    bool MultiVolume = false;
    quint32 VolumeSize = 1457500;
    // The threads that deflate while packing; 0: one for each core. The
    // archive is the same whatever their number.
    int PackingThreads = 0;

    TVolumeEvent OnBeforeVolume;
    TVolumeOpenedEvent OnVolumeOpened;
    TCommentEvent OnComment;
    TFileStartEvent OnFileStart;
    TProgressEvent OnProgress;
    TQuestion OnQuestion;

    // For the packer and unpacker.
    bool ask(const QString &text, bool yesIsDefault);
    const std::atomic<bool> &cancelFlag() const { return m_cancel; }
    void setVolumePlacer(std::function<void()> placer) { m_placeVolumes = std::move(placer); }

private:
    class TStateScope;
    void collectFiles();

    std::atomic<bool> m_cancel{false};
    std::atomic<TOperationState> m_state{TOperationState::Idle};
    std::vector<TFoundFile> m_found;
    std::function<void()> m_placeVolumes; // while a packing runs
};
