#pragma once
// A volume, source or target file of a running archive operation, on the
// system's file calls. Every read and write first looks at the operation's
// cancel flag and raises the operation's abort text when it is set; failures
// raise the manager's texts followed by the system's own words.
//
// A file the operation writes never takes the place of an older one before
// it is whole: it is written under a short hidden temporary name beside its
// final name (mode given, volumes 0600) and renamed over the old file only
// when it is complete (commit); a failure or a cancel removes it and leaves
// the old file as it was. The temporary name does not grow with the final
// one, so that any name the file system takes can be written. A process
// killed meanwhile leaves only the hidden temporary.
//
// A committed file is on the disk with its name, unless its writer leaves
// that to a sync of the file systems written (syncIn): the file's writing to
// the disk starts when it is finished, and each file system is synced once
// at the end, which puts every file and name there on the disk at once (one
// commit of the file system's journal for all of them, where a sync of each
// file would commit it again and again).

#include "CarArchiveFormat.h"

#include <QString>
#include <atomic>
#include <sys/types.h>
#include <vector>

// What an operation's files share: its cancel flag and the text a cancel raises.
struct TCarOperationGuard {
    const std::atomic<bool> *cancel = nullptr;
    QString abortText;
    void check() const;
};

struct TCarFileInfo {
    quint32 attributes = 0;
    qint64 size = 0;
    quint64 lastWriteTime = 0; // FILETIME
};

// A folder open for making files in it. Below the folder an operation was
// given, each further folder is reached by name without following a link:
// a link or a file where a folder should be is refused.
class TCarFolder {
public:
    TCarFolder() = default;
    ~TCarFolder();
    TCarFolder(TCarFolder &&other) noexcept;
    TCarFolder &operator=(TCarFolder &&other) noexcept;
    TCarFolder(const TCarFolder &) = delete;
    TCarFolder &operator=(const TCarFolder &) = delete;

    // The folder the caller chose (a link to it is the caller's choice).
    // Raises "Chyba při otevření souboru: ..." when it cannot be opened.
    static TCarFolder open(const QString &path);
    // Takes over an open folder descriptor.
    static TCarFolder adopt(int fd, const QString &path);
    // A folder in this one, made when missing and `create` is set. Raises
    // the refusal text (with the path) for a link, a file or, without
    // `create`, nothing in its place.
    TCarFolder child(const QString &name, bool create, const QString &refusal) const;
    // The same folder on a descriptor of its own.
    TCarFolder duplicate() const;
    // Whether anything, a link (even a dangling one) included, has the name.
    bool holds(const QString &name) const;

    int fd() const { return m_fd; }
    const QString &path() const { return m_path; }
    QString pathOf(const QString &name) const;

private:
    int m_fd = -1;
    QString m_path;
};

// A finished file under its temporary name, waiting to be put in place.
// Destroyed without commit, it is removed.
class TCarPendingFile {
public:
    TCarPendingFile() = default;
    ~TCarPendingFile();
    TCarPendingFile(TCarPendingFile &&other) noexcept;
    TCarPendingFile &operator=(TCarPendingFile &&other) noexcept;
    TCarPendingFile(const TCarPendingFile &) = delete;
    TCarPendingFile &operator=(const TCarPendingFile &) = delete;

    // Renames it over the final name and makes the rename durable (unless
    // its writer leaves that to a sync of the file system).
    void commit();
    void discard();
    const QString &fileName() const { return m_finalPath; }

private:
    friend class TCarFile;
    int m_folderFd = -1;
    bool m_sync = true;
    QByteArray m_temporary;
    QByteArray m_final;
    QString m_finalPath;
};

class TCarFile : public car::TCarStream {
public:
    explicit TCarFile(const TCarOperationGuard &guard) : m_guard(guard) {}
    ~TCarFile() override;
    TCarFile(const TCarFile &) = delete;
    TCarFile &operator=(const TCarFile &) = delete;

    // Read-only, others may read too. Raises "Chyba při otevření souboru: ...".
    void openForReading(const QString &fileName);
    // A new file that will take the place of fileName (or of the name in the
    // folder) when committed. Raises "Chyba při vytvoření souboru: ...".
    void createReplacing(const QString &fileName, mode_t mode);
    void createReplacing(const TCarFolder &folder, const QString &name, mode_t mode);
    // The written file on the disk and closed, still under its temporary name.
    TCarPendingFile finish();
    // finish() and commit() at once.
    void commit();
    // From now on each file written is made durable with the others by a
    // sync of the file systems (which must outlive it): finish() only starts
    // its writing to the disk, and commit() leaves its folder to that sync.
    // The writer adds each folder it writes into to the file systems.
    void syncIn(class TCarFileSystems &systems) { m_syncedBy = &systems; }
    // Closes the file; a file being written is removed.
    void close();
    bool isOpen() const { return m_fd >= 0; }
    // The name the file has or will have.
    const QString &fileName() const { return m_name; }

    qint64 read(char *data, qint64 size) override;
    void write(const char *data, qint64 size) override;
    // Raises "Chyba při nastavování akt. pozice v souboru! ...".
    void seek(qint64 position);
    void seekToEnd();
    // Skips bytes forward without reading them.
    void skip(qint64 count);
    // Raises "Chyba při zjišťování velikosti souboru: ...".
    qint64 size() const;
    // Attributes, size and last-write time of the open file. Raises
    // "Chyba při získávání informací o souboru: ...".
    TCarFileInfo info() const;
    // The last-access and last-write times of the open file.
    void setLastWriteTime(quint64 fileTime);
    // Takes the write permissions away (the read-only attribute).
    void makeReadOnly();

private:
    const TCarOperationGuard &m_guard;
    int m_fd = -1;
    class TCarFileSystems *m_syncedBy = nullptr;
    QString m_name;
    TCarPendingFile m_pending; // the file being written: its folder and names
};

// The file systems an operation wrote to, each synced once at the end.
class TCarFileSystems {
public:
    TCarFileSystems() = default;
    ~TCarFileSystems();
    TCarFileSystems(const TCarFileSystems &) = delete;
    TCarFileSystems &operator=(const TCarFileSystems &) = delete;

    // Remembers the folder's file system (once for each).
    void addFolder(const TCarFolder &folder);
    // Syncs each; raises "Chyba při zápisu do souboru!" with the system's
    // words and a folder on the file system that failed.
    void sync();

private:
    struct TFileSystem {
        dev_t device;
        int fd;
        QString path;
    };
    std::vector<TFileSystem> m_systems;
};

// The attributes and last-write time of a path that is not opened (a folder).
TCarFileInfo carPathInfo(const QString &path, bool *ok = nullptr);

// A new hidden name of this process: ".kvorix-[<tag>-]<pid>-<random>".
QString carHiddenName(const QString &tag = QString());
// The process a hidden name carries (0 when it is not one), whatever follows
// its random part after a dot.
qint64 carOwnerOf(const QString &hiddenName);
// Whether the process of this machine runs (or may: it cannot be told).
bool carProcessRuns(qint64 pid);

// Removes the temporaries that killed packings of older versions left in the
// folder (".<name>.kvorix-<pid>-<random>", for names starting with `prefix`
// + "." or named `prefix`), whose process is gone.
void removeStaleCarTemporaries(const QString &folder, const QString &prefix);
