/*
 * Turns history records into lines of the log file, in its ANSI code page. Direct, AddRecord
 * writes and flushes each line and raises on an error; queued, the thread writes whole batches and
 * an error ends up in the error lines. The constructor opens the file before the thread starts,
 * and the destructor joins the thread before it closes the file.
 */
#include "TThreadedFileHistoryWriter.h"

#include "AnsiCodePage.h"
#include "GTranslate.h"
#include "PrivateAppendFile.h"
#include "SystemErrorText.h"
#include "THistoryFileLine.h"

#include <cerrno>
#include <unistd.h>

TThreadedFileHistoryWriter::TThreadedFileHistoryWriter(bool threaded, const QString &fileName)
    : m_fileName(fileName), m_file(fileName), m_threaded(threaded)
{
    OpenFile();
    if (m_threaded)
        startThread();
}

TThreadedFileHistoryWriter::~TThreadedFileHistoryWriter()
{
    stopThread();
    m_file.close();
}

void TThreadedFileHistoryWriter::OpenFile()
{
    const auto failed = [this](const QString &reason) {
        return TGException(gtr("Chyba při otevření/vytvoření Log souboru:") + u' ' + m_fileName + QStringLiteral(" !\r")
                           + reason);
    };
    // The punches in it are as private as the spool's.
    QString reason = openPrivateAppend(m_file, m_fileName, true);
    // Both steps hand back a reason as text, empty when they succeeded, so the second one runs
    // only on a file that was opened.
    if (reason.isEmpty())
        reason = endCutOffLine(m_file, "\r\n");
    if (!reason.isEmpty())
        throw failed(reason);
}

void TThreadedFileHistoryWriter::AddRecord(const TPendingRecord &record)
{
    if (m_threaded)
        enqueue(record);
    else
        WriteRecord(record);
}

void TThreadedFileHistoryWriter::WriteRecord(const TPendingRecord &record)
{
    const QByteArray line =
        toAnsi(historyFileLine(record.inTerminalID, record.keyID, record.operationID, record.timeStamp));
    if (m_file.write(line) != line.size() || (!m_threaded && !m_file.flush()))
        throw TGException(QStringLiteral("Chyba zápisu do Log souboru: %1 !\r").arg(m_fileName) + m_file.errorString());
}

void TThreadedFileHistoryWriter::sync()
{
    // flush() empties Qt's buffer into the system; only fsync makes the system put it on the disk.
    if (!m_file.flush())
        throw TGException(QStringLiteral("Chyba zápisu do Log souboru: %1 !\r").arg(m_fileName) + m_file.errorString());
    if (::fsync(m_file.handle()) != 0)
        throw TGException(QStringLiteral("Chyba zápisu do Log souboru: %1 !\r").arg(m_fileName)
                          + systemErrorInWords(errno));
}

void TThreadedFileHistoryWriter::writeBatch(std::vector<TPendingRecord> &batch)
{
    for (const TPendingRecord &record : batch)
        WriteRecord(record);
    // Count() still includes this batch, so a count no larger than the batch means that nothing
    // more waits. With 100 in work and 5 queued, 105 is more than 100 and the flush is left to a
    // later batch.
    if (Count() <= int(batch.size()) && !m_file.flush())
        throw TGException(QStringLiteral("Chyba zápisu do Log souboru: %1 !\r").arg(m_fileName) + m_file.errorString());
}

void TThreadedFileHistoryWriter::threadFailed(const QString &message)
{
    std::lock_guard lock(m_errorLock);
    m_errorLines << QString() << message;
}

QStringList TThreadedFileHistoryWriter::errorLines() const
{
    std::lock_guard lock(m_errorLock);
    return m_errorLines;
}
