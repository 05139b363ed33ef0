/*
 * Keeps a mailbox import repeatable after it was cut short, by comparing the sizes noted in the
 * journal with the real size of the import file. recover() comes first: it loads what earlier runs
 * took in and undoes a half-finished one. append() then writes a message's lines before its
 * journal entry, and finish() folds the run into plain "H" lines. The sets and m_started describe
 * one run in memory; the journal on disk is what the next run starts from.
 */
#include "MailboxJournal.h"

#include "DurableFiles.h"
#include "HistoryImportFile.h"
#include "OmbrelParameters.h"
#include "SystemError.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvorix::driver::ombrel {

namespace {

QByteArray journalLocalPath(const QString &path) { return QFile::encodeName(path); }

// The file's size; -1 when there is none.
qint64 sizeOf(const QString &path)
{
    struct stat st {};
    if (::lstat(journalLocalPath(path).constData(), &st) != 0) {
        if (errno == ENOENT)
            return -1;
        failWithSystemError(errno);
    }
    return st.st_size;
}

void truncateTo(const QString &path, qint64 size)
{
    FileDescriptor fd(::open(journalLocalPath(path).constData(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen())
        failWithSystemError(errno);
    if (::ftruncate(fd.get(), size) != 0)
        failWithSystemError(errno);
    // The cut must be on disk before recover() rewrites the journal, because the rewrite drops the
    // sizes that tell where to cut.
    syncFile(fd.get());
    fd.close();
}

} // namespace

MailboxJournal::MailboxJournal(const QString &importPath)
    : m_importPath(importPath), m_path(importPath + QStringLiteral(".pop3"))
{
}

QByteArray MailboxJournal::hashOf(const QByteArray &message)
{
    return QCryptographicHash::hash(message, QCryptographicHash::Sha256).toHex();
}

void MailboxJournal::recover()
{
    m_taken.clear();
    m_seen.clear();
    m_takenNow.clear();
    m_started = false;
    FileDescriptor fd(::open(journalLocalPath(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) {
        if (errno == ENOENT)
            return;
        failWithSystemError(errno);
    }
    QByteArray text = readAll(fd.get());
    fd.close();
    // Without any LF lastIndexOf gives -1, so the text is cut to nothing. "H a" LF "M b" keeps its
    // first four bytes.
    text.truncate(text.lastIndexOf('\n') + 1); // a line cut short was never written

    bool unfinished = false;
    qint64 size = 0;
    QSet<QByteArray> inUnfinished;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // split() gives at least one field, even for the empty piece after the last LF, so first()
        // is valid. Lines of another kind or field count are passed over.
        const QByteArray &kind = fields.first();
        if (kind == "H" && fields.size() == 2) {
            m_taken.insert(fields[1]);
        } else if (kind == "S" && fields.size() == 2) {
            unfinished = true;
            size = fields[1].toLongLong();
            inUnfinished.clear();
        } else if (kind == "M" && fields.size() == 3 && unfinished) {
            inUnfinished.insert(fields[1]);
            size = fields[2].toLongLong();
        }
    }
    if (!unfinished)
        return;
    // The import died: what it appended after its last whole message goes,
    // and its messages count as in only when the import file still holds them.
    const qint64 now = sizeOf(m_importPath);
    // With "S 100", "M a 180" and a file of 230 bytes, the file is cut to 180 and a counts as
    // taken. A file shorter than 180, or a missing one (-1), no longer holds those lines, so a is
    // left out and can be imported again.
    if (now >= size) {
        if (now > size)
            truncateTo(m_importPath, size);
        m_taken.unite(inUnfinished);
    }
    // Comes after the cut: if the process dies in between, the old "S" and "M" lines are still
    // there, and the next recover() finds the file at the noted size.
    rewrite(m_taken);
}

void MailboxJournal::append(const QByteArray &hash, const QStringList &lines)
{
    if (!m_started) {
        HistoryImportFile::convertToUtf8(m_importPath);
        // The size is taken after the conversion, which can change it. A missing import file (-1)
        // is noted as 0.
        appendLine("S " + QByteArray::number(qMax<qint64>(sizeOf(m_importPath), 0)));
        m_started = true;
    }
    HistoryImportFile::appendLines(m_importPath, lines);
    appendLine("M " + hash + ' ' + QByteArray::number(sizeOf(m_importPath)));
    m_taken.insert(hash);
    m_takenNow.insert(hash);
}

void MailboxJournal::finish()
{
    // Needs seen() to have been called for the messages met on the server: an earlier hash that
    // was not noted is dropped here, and holds() then no longer knows it.
    QSet<QByteArray> kept = m_takenNow;
    for (const QByteArray &hash : std::as_const(m_taken))
        if (m_seen.contains(hash))
            kept.insert(hash);
    rewrite(kept);
    m_taken = kept;
    m_seen.clear();
    m_takenNow.clear();
    m_started = false;
}

void MailboxJournal::appendLine(const QByteArray &line)
{
    // Asked before the open, since O_CREAT would hide whether the file is new; a new file also
    // needs its folder entry synced.
    const bool existed = sizeOf(m_path) >= 0;
    FileDescriptor fd(::open(journalLocalPath(m_path).constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.isOpen())
        failWithSystemError(errno);
    writeAll(fd.get(), line + '\n');
    syncFile(fd.get());
    fd.close();
    if (!existed)
        syncFolder(QFileInfo(m_path).absolutePath());
}

void MailboxJournal::rewrite(const QSet<QByteArray> &hashes)
{
    if (hashes.isEmpty()) {
        if (::unlink(journalLocalPath(m_path).constData()) != 0) {
            if (errno == ENOENT)
                return;
            failWithSystemError(errno);
        }
        syncFolder(QFileInfo(m_path).absolutePath());
        return;
    }
    QByteArray text;
    for (const QByteArray &hash : hashes)
        text += "H " + hash + '\n';
    replaceFile(m_path, text);
}

} // namespace kvorix::driver::ombrel
