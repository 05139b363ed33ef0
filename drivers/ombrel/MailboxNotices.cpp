/*
 * Keeps a small list of notices on disk, with no copy in memory: add() and removeFirst() both load
 * the whole list, change it and save it again. Two objects or processes changing the same file at
 * once could therefore overwrite each other's change. An empty list is stored as no file, which
 * load() reads back as an empty list.
 */
#include "MailboxNotices.h"

#include "DurableFiles.h"
#include "OmbrelParameters.h"
#include "SystemErrorText.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kvorix::driver::ombrel {

namespace {

// Tabs and line breaks would split a notice.
QString oneLine(QString text)
{
    for (QChar &c : text)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return text;
}

} // namespace

MailboxNotices::MailboxNotices(const QString &importPath) : m_path(importPath + QStringLiteral(".log")) {}

std::vector<MailboxNotice> MailboxNotices::load() const
{
    FileDescriptor fd(::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) {
        if (errno == ENOENT)
            return {};
        throw TOmbrelTerminalAPIException(getSystemErrorMessage(errno));
    }
    const QByteArray text = readAll(fd.get());
    std::vector<MailboxNotice> notices;
    for (const QByteArray &line : text.split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        // The empty piece after the last LF has one field and is skipped, as is any line without
        // exactly two tabs.
        if (fields.size() == 3)
            notices.push_back({fields[0], QString::fromUtf8(fields[1]), QString::fromUtf8(fields[2])});
    }
    return notices;
}

void MailboxNotices::add(const MailboxNotice &notice)
{
    std::vector<MailboxNotice> notices = load();
    if (std::any_of(notices.begin(), notices.end(), [&](const MailboxNotice &n) { return n.hash == notice.hash; }))
        return;
    // Cleaning both texts keeps the line at three fields, without which load() would drop the
    // notice. The hash is written as it comes, so it must hold no tab or LF.
    notices.push_back({notice.hash, oneLine(notice.description), oneLine(notice.comment)});
    save(notices);
}

void MailboxNotices::removeFirst(int count)
{
    std::vector<MailboxNotice> notices = load();
    // The clamp keeps the range inside the list: a count of 5 with 3 waiting removes 3, a negative
    // one removes none.
    notices.erase(notices.begin(), notices.begin() + std::clamp<qsizetype>(count, 0, qsizetype(notices.size())));
    save(notices);
}

void MailboxNotices::save(const std::vector<MailboxNotice> &notices)
{
    if (notices.empty()) {
        if (::unlink(QFile::encodeName(m_path).constData()) != 0 && errno != ENOENT)
            throw TOmbrelTerminalAPIException(getSystemErrorMessage(errno));
        return;
    }
    QByteArray text;
    for (const MailboxNotice &n : notices)
        text += n.hash + '\t' + n.description.toUtf8() + '\t' + n.comment.toUtf8() + '\n';
    replaceFile(m_path, text);
}

} // namespace kvorix::driver::ombrel
