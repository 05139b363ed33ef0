#pragma once
// Appends history records to the history text file (THistoryFileLine.h), in
// the file's code page (Windows-1250). The off-line terminal writes it
// directly; queued, a thread of its own writes and flushes whenever its queue
// has run empty. A missing file is made with mode 0600, and a symbolic link
// in its place is refused (PrivateAppendFile.h).

#include "TThreadObjectList.h"
#include "TThreadedHistoryWriter.h"

#include <QFile>
#include <QStringList>

class TThreadedFileHistoryWriter : public TThreadObjectList<TPendingRecord> {
public:
    // Opens (appends to, or creates) the file; a failure fails the
    // constructor with "Chyba při otevření/vytvoření Log souboru: <file> !".
    TThreadedFileHistoryWriter(bool threaded, const QString &fileName);
    ~TThreadedFileHistoryWriter() override;

    // Queued: to the queue. Direct: written at once (a write error raises).
    void AddRecord(const TPendingRecord &record);
    // One line.
    virtual void WriteRecord(const TPendingRecord &record);

    // Everything written is on the disk (direct writer). Raises on failure.
    void sync();

    QStringList errorLines() const;

protected:
    void writeBatch(std::vector<TPendingRecord> &batch) override;
    void threadFailed(const QString &message) override;

private:
    void OpenFile();

    QString m_fileName;
    QFile m_file;
    bool m_threaded;
    mutable std::mutex m_errorLock;
    QStringList m_errorLines;
};
