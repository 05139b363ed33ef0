#pragma once
// A volume, source or target file of a running archive operation, on the
// system's file calls. Every read and write first looks at the operation's
// cancel flag and raises the operation's abort text when it is set; failures
// raise the manager's texts followed by the system's own words.

#include "CarArchiveFormat.h"

#include <QString>
#include <atomic>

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

class TCarFile : public car::TCarStream {
public:
    explicit TCarFile(const TCarOperationGuard &guard) : m_guard(guard) {}
    ~TCarFile() override;
    TCarFile(const TCarFile &) = delete;
    TCarFile &operator=(const TCarFile &) = delete;

    // Read-only, others may read too. Raises "Chyba při otevření souboru: ...".
    void openForReading(const QString &fileName);
    // A new file in place of any old one. Raises "Chyba při vytvoření souboru: ...".
    void create(const QString &fileName);
    void close();
    bool isOpen() const { return m_fd >= 0; }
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
    QString m_name;
};

// The attributes and last-write time of a path that is not opened (a folder).
TCarFileInfo carPathInfo(const QString &path, bool *ok = nullptr);
